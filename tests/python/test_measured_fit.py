"""read_scan and fit_stack against velarix-calc measured and fit: the same file and request give
the same points and the same fit.

Run by ctest with PYTHONPATH=<build>/python and VELARIX_CALC=<build>/bin/velarix-calc.
"""

import os
import subprocess
import threading

import numpy as np
import pytest

import velarix

SOURCE = os.environ.get("VELARIX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
CALC = os.environ["VELARIX_CALC"]


def fixture(name):
    return os.path.join(SOURCE, "tests", "data", "measured", name)


def run_calc(*args):
    run = subprocess.run([CALC, *map(str, args)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    return [line.split("\t") for line in run.stdout.splitlines()]


@pytest.fixture(scope="module")
def scan_file(tmp_path_factory):
    """A noiseless InGaAs scan on GaAs, 10 arcsec off, as a text file of offsets; the stack to
    start from, 20 % off."""
    folder = tmp_path_factory.mktemp("fit")
    (folder / "truth.stack").write_text("substrate GaAs\nlayer GaAs:InAs:0.08 150\n")
    (folder / "start.stack").write_text("substrate GaAs\nlayer GaAs:InAs:0.096 180\n")
    rows = run_calc("rocking", "--layers", folder / "truth.stack", "--hkl", "0", "0", "4", "--polarization",
                    "unpolarized", "--range", "-3000:1000:10")[1:]
    with open(folder / "scan.txt", "w") as f:
        f.write("offset_arcsec intensity\n")
        for offset, r in rows:
            f.write(f"{float(offset) + 10:.8f} {1e5 * float(r) + 2:.8f}\n")
    return folder


def test_read_scan_gives_the_points_velarix_calc_prints():
    rows = run_calc("measured", fixture("listed_attenuated.xrdml"))
    scan = velarix.read_scan(fixture("listed_attenuated.xrdml"))
    assert rows[0] == ["2theta_deg", "intensity_cps", "error_cps"]
    assert scan["axis"] == "2theta" and scan["unit"] == "deg" and scan["scan_type"] == "Omega-2Theta"
    assert scan["wavelength"] == pytest.approx(1.540598)
    np.testing.assert_allclose(scan["x"], [float(r[0]) for r in rows[1:]], rtol=1e-12)
    np.testing.assert_allclose(scan["intensity"], [float(r[1]) for r in rows[1:]], rtol=1e-9)
    np.testing.assert_allclose(scan["error"], [float(r[2]) for r in rows[1:]], rtol=1e-8)
    second = velarix.read_scan(fixture("start_end.xrdml"), scan=2)
    assert list(second["intensity"]) == [25, 100, 25]


def test_read_scan_refuses_what_velarix_calc_refuses():
    with pytest.raises(velarix.VelarixError, match="does not say what its first column is"):
        velarix.read_scan(fixture("columns.txt"))
    assert velarix.read_scan(fixture("columns.txt"), axis="omega")["error"] is None
    with pytest.raises(velarix.VelarixError, match="bad_count.xrdml: scan 1: element dataPoints/counts"):
        velarix.read_scan(fixture("bad_count.xrdml"))
    with pytest.raises(velarix.VelarixError, match="axis is"):
        velarix.read_scan(fixture("columns.txt"), axis="chi")


def test_fit_stack_gives_the_fit_velarix_calc_prints(scan_file):
    stack, scan = scan_file / "start.stack", scan_file / "scan.txt"
    rows = run_calc("fit", "--layers", stack, "--measured", scan, "--hkl", "0", "0", "4", "--vary", "1.thickness",
                    "--vary", "1.x", "--output", scan_file / "calc.stack")
    fit = velarix.fit_stack(stack, scan, [0, 0, 4], vary=["1.thickness", "1.x"], output=scan_file / "python.stack")
    assert rows[0] == ["name", "start", "value", "sigma", "min", "max"]
    table = rows[1:1 + len(fit["name"])]
    assert [r[0] for r in table] == fit["name"]
    for row, value, sigma in zip(table, fit["value"], fit["sigma"]):
        # velarix-calc prints 8 decimals or 6 significant digits.
        assert value == pytest.approx(float(row[2]), rel=1e-5, abs=1e-8), row
        assert (sigma is None) == (row[3] == "")
    assert fit["value"][4] == pytest.approx(150, abs=0.5)
    assert fit["varied"] == [True, True, True, False, True, True]
    assert (scan_file / "calc.stack").read_text() == (scan_file / "python.stack").read_text()
    assert fit["curve"].shape == fit["offset"].shape == fit["measured"].shape


def test_fits_in_threads_run_together_and_alike(scan_file):
    results = [None, None]

    def work(i):
        results[i] = velarix.fit_stack(scan_file / "start.stack", scan_file / "scan.txt", [0, 0, 4],
                                       vary=["1.thickness"], global_search=False)

    threads = [threading.Thread(target=work, args=(i,)) for i in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    np.testing.assert_array_equal(results[0]["value"], results[1]["value"])


def test_fit_stack_refuses_bad_requests(scan_file):
    with pytest.raises(velarix.VelarixError, match="the stack has no layer 3"):
        velarix.fit_stack(scan_file / "start.stack", scan_file / "scan.txt", [0, 0, 4], vary=["3.thickness"])
    with pytest.raises(velarix.VelarixError, match="the monochromator is none, ge220x2"):
        velarix.fit_stack(scan_file / "start.stack", scan_file / "scan.txt", [0, 0, 4], monochromator="x")
