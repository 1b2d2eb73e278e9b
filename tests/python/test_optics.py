"""velarix.reflectivity and velarix.transmission against velarix-calc's numbers, and their refusals."""

import csv
import io
import os
import subprocess

import numpy as np
import pytest

import velarix

SOURCE = os.environ.get("VELARIX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
CALC = os.environ["VELARIX_CALC"]
STACK = os.path.join(SOURCE, "examples", "oxide-on-silicon.stack")


def calc(*args):
    run = subprocess.run([CALC, *map(str, args)], capture_output=True, text=True, encoding="latin-1")
    assert run.returncode == 0, run.stderr
    rows = list(csv.reader(io.StringIO(run.stdout), delimiter="\t"))
    return {name: np.array([float(row[i]) for row in rows[1:]]) for i, name in enumerate(rows[0])}


@pytest.mark.parametrize("axis, points", [("2theta", "0:4:0.05"), ("omega", "0.1:2:0.1"), ("q", "0:0.3:0.01")])
def test_reflectivity_is_velarix_calcs(axis, points):
    expected = calc("reflectivity", "--layers", STACK, "--axis", axis, "--range", points, "--resolution", "0.005",
                    "--footprint", "10:0.1")
    result = velarix.reflectivity(STACK, expected[axis], axis=axis, resolution=0.005, footprint=(10, 0.1))
    np.testing.assert_allclose(result[axis], expected[axis])
    np.testing.assert_allclose(result["reflectivity"], expected["reflectivity"], rtol=1e-5, atol=1e-8)  # velarix-calc prints 8 decimals or 6 digits


def test_reflectivity_defaults_scale_and_background():
    default = velarix.reflectivity(STACK)
    expected = calc("reflectivity", "--layers", STACK)
    np.testing.assert_allclose(default["2theta"], expected["2theta"])
    np.testing.assert_allclose(default["reflectivity"], expected["reflectivity"], rtol=1e-5, atol=1e-8)  # velarix-calc prints 8 decimals or 6 digits
    scaled = velarix.reflectivity(STACK, default["2theta"], scale=3, background=1e-6)
    np.testing.assert_allclose(scaled["reflectivity"], 3 * default["reflectivity"] + 1e-6, rtol=1e-12)


def test_transmission_is_velarix_calcs():
    expected = calc("transmission", "--filter", "Al:100", "--filter", "C22H10N2O5/1.42:25", "--range", "5:30:0.5")
    result = velarix.transmission(["Al:100", ("C22H10N2O5", 1.42, 25)], expected["energy"])
    np.testing.assert_allclose(result["transmission"], expected["transmission"], rtol=1e-5, atol=1e-8)  # velarix-calc prints 8 decimals or 6 digits
    alone = velarix.transmission(("Al", 100), [10.0])["transmission"][0]
    assert alone == pytest.approx(np.exp(-26.2 * 2.7 * 0.01), rel=0.03)


@pytest.mark.parametrize("arguments, words", [
    (dict(energy=float("nan")), "energy"),
    (dict(energy=2000), "the energy must be"),
    (dict(axis="theta"), "2theta, omega or q"),
    (dict(resolution=-1), "the resolution must be"),
    (dict(resolution=float("inf")), "the resolution must be"),
    (dict(footprint=(0, 1)), "the footprint"),
    (dict(footprint=5), "footprint is (sample length, beam width)"),
    (dict(x=[-1]), "must lie from 0"),
    (dict(x=[float("nan")]), "must lie from 0"),
    (dict(axis="q", x=[9]), "must lie from 0"),
    (dict(scale=float("nan")), "scale"),
    (dict(anomalous="x"), "anomalous"),
])
def test_reflectivity_refusals(arguments, words):
    with pytest.raises(velarix.VelarixError, match=None) as refused:
        velarix.reflectivity(STACK, **arguments)
    assert words in str(refused.value)


@pytest.mark.parametrize("filters, energies, words", [
    ("Al:-1", None, "the thickness"),
    ("Al", None, "a filter is written"),
    ([], None, "at least one filter"),
    ("Unobtainium:5", None, "no crystal"),
    ("Al:5", [0], "the energies must be"),
    ("Al:5", [float("nan")], "the energies must be"),
    ([("SiO2", 0, 5)], None, "the density"),
])
def test_transmission_refusals(filters, energies, words):
    with pytest.raises(velarix.VelarixError) as refused:
        velarix.transmission(filters, energies)
    assert words in str(refused.value)


def test_stack_with_films_is_refused_by_diffraction():
    with pytest.raises(velarix.VelarixError, match="amorphous film SiO2 is for reflectivity"):
        velarix.stack_rocking_curve(STACK, [0, 0, 4])


def test_thickness_and_energies_for_a_wanted_transmission():
    filters = ["Al:100", ("C22H10N2O5", 1.42, 25)]
    thickness = velarix.transmission_thickness(filters, 0, 0.1, energy=10)
    solved = velarix.transmission([f"Al:{thickness!r}", filters[1]], [10])["transmission"][0]
    assert solved == pytest.approx(0.1, rel=1e-9)
    with pytest.raises(velarix.VelarixError, match="other filters alone pass"):
        velarix.transmission_thickness(["Al:1000", "Al:5"], 1, 0.5, energy=8)
    with pytest.raises(velarix.VelarixError, match="which names filter 0 to 1"):
        velarix.transmission_thickness(filters, 2, 0.5)
    # Through 10 µm of copper: up with the energy, down at the K edge (8.98 keV), up again.
    grid = np.arange(5, 20, 0.05)
    crossings = velarix.transmission_energies("Cu/8.96:10", 0.2, grid)
    assert len(crossings) == 3
    assert crossings[1] == pytest.approx(8.98, abs=0.02)
    values = velarix.transmission("Cu/8.96:10", [crossings[0], crossings[2]])["transmission"]
    np.testing.assert_allclose(values, 0.2, rtol=1e-6)
