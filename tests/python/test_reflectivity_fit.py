"""fit_reflectivity against velarix-calc fit --reflectivity: the same file and request give the
same fit, and the film comes back.

Run by ctest with PYTHONPATH=<build>/python and VELARIX_CALC=<build>/bin/velarix-calc.
"""

import os
import subprocess

import numpy as np
import pytest

import velarix

CALC = os.environ["VELARIX_CALC"]


def run_calc(*args):
    run = subprocess.run([CALC, *map(str, args)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return [line.split("\t") for line in run.stdout.splitlines()]


@pytest.fixture(scope="module")
def films(tmp_path_factory):
    """A noiseless 25 nm Ta film on Si against 2theta, 0.01 degrees off; the stack to start from,
    its film 20 % thinner."""
    folder = tmp_path_factory.mktemp("xrr")
    (folder / "truth.stack").write_text("substrate Si roughness 0.3\nfilm Ta 16.6 25 roughness 0.5\n")
    (folder / "start.stack").write_text("substrate Si roughness 0.3\nfilm Ta 16.6 20 roughness 0.5\n")
    rows = run_calc("reflectivity", "--layers", folder / "truth.stack", "--range", "0.1:5:0.02")[1:]
    with open(folder / "scan.txt", "w") as f:
        for angle, r in rows:
            f.write(f"{float(angle) + 0.01:.6f} {1e8 * float(r) + 1:.8g}\n")
    return folder


def test_fit_reflectivity_gives_the_fit_velarix_calc_prints(films):
    stack, scan = films / "start.stack", films / "scan.txt"
    vary = ["1.thickness", "1.density", "1.roughness"]
    rows = run_calc("fit", "--reflectivity", stack, "--measured", scan, "--axis", "2theta",
                    *[a for v in vary for a in ("--vary", v)], "--output", films / "calc.stack")
    fit = velarix.fit_reflectivity(stack, scan, axis="2theta", vary=vary, output=films / "python.stack")
    assert rows[0] == ["name", "start", "value", "sigma", "min", "max"]
    table = rows[1:1 + len(fit["name"])]
    assert [r[0] for r in table] == fit["name"] == ["scale", "background", "zero", "resolution"] + vary
    for row, value in zip(table, fit["value"]):
        assert value == pytest.approx(float(row[2]), rel=1e-5, abs=1e-8), row
    assert rows[-1][0].startswith("# fringe thickness ") and rows[-1][0].endswith(" nm")
    assert float(rows[-1][0].split()[3]) == pytest.approx(fit["fringe_thickness"], rel=1e-7)
    assert fit["fringe_thickness"] == pytest.approx(25, rel=0.02)
    assert fit["value"][4:] == pytest.approx([25, 16.6, 0.5], rel=1e-3, abs=1e-3)
    assert fit["value"][2] == pytest.approx(0.01, abs=1e-4)
    assert (films / "calc.stack").read_text() == (films / "python.stack").read_text()
    assert fit["axis"] == "2theta"
    assert fit["curve"].shape == fit["x"].shape == fit["measured"].shape


def test_fit_reflectivity_refuses_bad_requests(films):
    stack, scan = films / "start.stack", films / "scan.txt"
    with pytest.raises(velarix.VelarixError, match="the stack has no film 2"):
        velarix.fit_reflectivity(stack, scan, axis="2theta", vary=["2.density"])
    with pytest.raises(velarix.VelarixError, match="the substrate has no thickness"):
        velarix.fit_reflectivity(stack, scan, axis="2theta", vary=["0.thickness"])
    with pytest.raises(velarix.VelarixError, match="footprint"):
        velarix.fit_reflectivity(stack, scan, axis="2theta", footprint=(0, 1))
    with pytest.raises(velarix.VelarixError, match="2theta or omega in degrees"):
        velarix.fit_reflectivity(stack, scan, axis="offset")
