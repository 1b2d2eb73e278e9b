"""The Python module against velarix-calc: the same inputs give the same numbers, bad inputs a
ValueError naming them, and threads do not disturb each other.

Run by ctest with PYTHONPATH=<build>/python and VELARIX_CALC=<build>/bin/velarix-calc.
"""

import csv
import io
import os
import signal
import subprocess
import threading
import time
import warnings

import numpy as np
import pytest

import velarix

SOURCE = os.environ.get("VELARIX_SOURCE", os.path.join(os.path.dirname(__file__), "..", ".."))
CALC = os.environ["VELARIX_CALC"]


def example(name):
    return os.path.join(SOURCE, "examples", name)


def calc(*args):
    """velarix-calc's table as a dict of columns of texts."""
    run = subprocess.run([CALC, *map(str, args)], capture_output=True, text=True, encoding="latin-1")
    rows = list(csv.reader(io.StringIO(run.stdout), delimiter="\t"))
    header, body = rows[0], rows[1:]
    return {name: [row[i] for row in body] for i, name in enumerate(header)}


def assert_column(actual, texts):
    """A column of the module against velarix-calc's texts: numbers where it prints numbers,
    masked where it prints none."""
    assert len(actual) == len(texts)
    for value, text in zip(np.ma.getdata(actual), texts):
        try:
            expected = float(text)
        except ValueError:
            expected = None
        if expected is None:
            continue
        # velarix-calc prints 8 decimals, or 6 significant digits with an exponent: compare
        # to the printed precision.
        if "e" in text:
            assert value == pytest.approx(expected, rel=6e-6), (value, text)
        else:
            assert abs(value - expected) <= 5.0001e-9 + 1e-15 * abs(expected), (value, text)
    masked = np.ma.getmaskarray(actual)
    for flag, text in zip(masked, texts):
        try:
            float(text)
            assert not flag
        except ValueError:
            assert flag, text


REFLECTION_CASES = [
    # (structure, reflections(), velarix-calc arguments)
    ("silicon.struct", dict(hkl=[[1, 1, 1], [0, 0, 0], [2, 2, 2], [9, 9, 9]]),
     ["--hkl", 1, 1, 1, "--hkl", 0, 0, 0, "--hkl", 2, 2, 2, "--hkl", 9, 9, 9]),
    ("silicon.struct", dict(hkl=[4, 0, 0], polarization="pi", energy=17.4),
     ["--hkl", 4, 0, 0, "--polarization", "pi", "--energy", 17.4]),
    ("silicon.struct", dict(max_index=2, wavelength=0.7093, temperature=77),
     ["--max-index", 2, "--wavelength", 0.7093, "--temperature", 77]),
    ("silicon.struct", dict(d_min=0.9, unique=True), ["--d-min", 0.9, "--unique"]),
    ("corundum.cif", dict(hkl=[[1, 0, 4], [1, 1, 3]]), ["--hkl", 1, 0, 4, "--hkl", 1, 1, 3]),
    ("gallium_arsenide.struct", dict(hkl=[[2, 0, 0], [1, 1, 1]], energy=2.5, anomalous="chantler"),
     ["--hkl", 2, 0, 0, "--hkl", 1, 1, 1, "--energy", 2.5, "--anomalous", "chantler"]),
]


@pytest.mark.parametrize("name, kwargs, args", REFLECTION_CASES)
def test_reflections_equal_velarix_calc(name, kwargs, args):
    structure = velarix.read_structure(example(name))
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", velarix.VelarixWarning)
        table = structure.reflections(**kwargs)
    expected = calc("reflections", example(name), *args)
    assert set(expected) <= set(table.keys())
    for column, texts in expected.items():
        assert_column(table[column], texts)
    complex_f = table["F"]
    assert np.allclose(complex_f.real, np.ma.getdata(table["ReF"]))


def test_scan_and_atom_and_rocking_equal_velarix_calc():
    silicon = velarix.read_structure(example("silicon.struct"))
    energies = np.arange(8.0, 8.1, 0.02)
    table = silicon.scan([4, 0, 0], energies=energies)
    expected = calc("scan", example("silicon.struct"), "--hkl", 4, 0, 0, "--energies", "8:8.08:0.02")
    for column, texts in expected.items():
        assert_column(table[column], texts)

    for source in ("cl", "chantler"):
        factors = velarix.atom("Cu", [8.9, 9.0, 9.1], q=2.5, anomalous=source)
        expected = calc("atom", "Cu", "--energies", "8.9:9.1:0.1", "--q", 2.5, "--anomalous", source)
        for column in ("f0", "fp", "fpp", "fcompt"):
            assert_column(np.asarray(factors[column]), expected[column])
    assert velarix.atom("Au", 2.84, anomalous="chantler")["fp"][0] != velarix.atom("Au", 2.84)["fp"][0]

    curve = silicon.rocking_curve([1, 1, 1], energy=8.048)
    expected = calc("rocking", example("silicon.struct"), "--hkl", 1, 1, 1, "--energy", 8.048)
    for column in ("offset", "reflectivity", "transmission"):
        assert_column(np.asarray(curve[column]), expected[column])

    row = silicon.dynamical([1, 1, 1], energy=8.048)
    expected = calc("dynamical", example("silicon.struct"), "--hkl", 1, 1, 1, "--energy", 8.048)
    for column in ("theta", "shift", "darwin_width", "extinction_length", "peak_reflectivity"):
        assert_column(np.array([row[column]]), expected[column])

    assert velarix.edges("Cu")[0][0] == "K"


def test_structure_built_in_code_matches_the_file():
    a = 5.4305  # the sample file's
    sites = [(x, y, z) for x, y, z in [(0, 0, 0), (0, .5, .5), (.5, 0, .5), (.5, .5, 0)]]
    atoms = [("Si", x, y, z) for x, y, z in sites] + [("Si", x + .25, y + .25, z + .25) for x, y, z in sites]
    built = velarix.Structure("Silicon", a=a, atoms=atoms, debye_temperature=532.0, expansion=2.56)
    read = velarix.read_structure(example("silicon.struct"))
    assert built.reflections(hkl=[1, 1, 1])["absF"][0] == read.reflections(hkl=[1, 1, 1])["absF"][0]
    assert built.density() == pytest.approx(2.329, rel=2e-3)
    assert built.volume() == pytest.approx(a ** 3, rel=1e-9)


def test_write_and_read_back(tmp_path):
    silicon = velarix.read_structure(example("silicon.struct"))
    path = tmp_path / "copy.struct"
    silicon.write(path)
    again = velarix.read_structure(path)
    assert again.cell == silicon.cell and again.atoms == silicon.atoms


def test_shapes_of_hkl():
    silicon = velarix.read_structure(example("silicon.struct"))
    assert len(silicon.reflections(hkl=(1, 1, 1))) == 1
    assert len(silicon.reflections(hkl=np.array([[1, 1, 1], [2, 2, 0], [0, 0, 4]]))) == 3
    assert len(silicon.reflections(hkl=np.zeros((0, 3)))) == 0
    assert silicon.reflections(hkl=[[1, 1, 1]]).hkl.tolist() == [[1, 1, 1]]


@pytest.mark.parametrize("call, words", [
    (lambda s: s.reflections(hkl=[1, 1]), "shape"),
    (lambda s: s.reflections(hkl=[[1, 1, 1, 1]]), "shape"),
    (lambda s: s.reflections(hkl="abc"), "hkl"),
    (lambda s: s.reflections(hkl=[1.5, 1, 1]), "1.5"),
    (lambda s: s.reflections(hkl=[1, 1, 1], energy=float("nan")), "nan"),
    (lambda s: s.reflections(hkl=[1, 1, 1], energy=-8), "-8"),
    (lambda s: s.reflections(hkl=[1, 1, 1], energy=8, wavelength=1.5), "not both"),
    (lambda s: s.reflections(hkl=[1, 1, 1], temperature=0), "temperature"),
    (lambda s: s.reflections(hkl=[1, 1, 1], polarization="x"), '"x"'),
    (lambda s: s.reflections(hkl=[1, 1, 1], anomalous="nist"), '"nist"'),
    (lambda s: s.reflections(), "give"),
    (lambda s: s.reflections(max_index=-1), "-1"),
    (lambda s: s.reflections(max_index=float("inf")), "inf"),
    (lambda s: s.reflections(max_index=float("nan")), "nan"),
    (lambda s: s.rocking_curve([0, 0, 0]), "forward"),
    (lambda s: s.dynamical([[1, 1, 1], [2, 2, 0]], energy=-1), "-1"),
    (lambda s: s.rocking_curve([1, 1, 1], offsets=[-1e9, 1e9]), "0 to 90"),
    (lambda s: s.rocking_curve([1, 1, 1], thickness=1e304), "thickness"),
    (lambda s: s.rocking_curve([1, 1, 1], geometry="laue"), "thickness"),
    (lambda s: velarix.atom("Xx", 8), "Xx"),
    (lambda s: velarix.atom("Cu", -1), "-1"),
    (lambda s: velarix.Structure("x", a=5, atoms=[("Qq", 0, 0, 0)]), "Qq"),
])
def test_bad_inputs_raise_value_error(call, words):
    silicon = velarix.read_structure(example("silicon.struct"))
    with pytest.raises(ValueError) as raised:
        call(silicon)
    assert words in str(raised.value)


def test_refusals_carry_velarix_calc_text(tmp_path):
    with pytest.raises(velarix.VelarixError, match="nosuch"):
        velarix.read_structure(tmp_path / "nosuch.struct")
    silicon = velarix.read_structure(example("silicon.struct"))
    with pytest.raises(ValueError, match="No diffraction"):
        silicon.dynamical([9, 9, 9])


def test_two_threads_give_the_results_of_one():
    silicon = velarix.read_structure(example("silicon.struct"))
    alone = silicon.reflections(max_index=6, energy=12.0)
    results = []

    def work():
        results.append(silicon.reflections(max_index=6, energy=12.0))

    threads = [threading.Thread(target=work) for _ in range(2)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for result in results:
        for column in ("absF", "phaseF", "theta"):
            assert np.ma.allequal(result[column], alone[column])


def test_library_crystal_equals_velarix_calc_crystal():
    names = [entry["name"] for entry in velarix.crystals()]
    assert "GaAs" in names and names == sorted(names, key=str.lower)
    gaas = velarix.crystal("gaas")
    assert gaas.debye_temperature > 0 and gaas.expansion > 0
    table = gaas.reflections(hkl=[0, 0, 4], energy=8.048)
    expected = calc("reflections", "--crystal", "GaAs", "--hkl", 0, 0, 4, "--energy", 8.048)
    for column, texts in expected.items():
        assert_column(table[column], texts)
    with pytest.raises(ValueError, match="GaAs"):
        velarix.crystal("GaA")


def test_library_atoms_carry_their_measured_temperature_factors():
    # Si 8 8 0 at 17.48 keV: the measured B (0.4632 Å² at 295 K) against the calorimetric 640 K,
    # which --debye-temperature puts back for every atom: |F| 15 % larger with the latter.
    measured = velarix.crystal("Si").reflections(hkl=[8, 8, 0], energy=17.48, temperature=295)
    calorimetric = velarix.crystal("Si", debye_temperature=640).reflections(hkl=[8, 8, 0], energy=17.48,
                                                                           temperature=295)
    assert calorimetric["absF"][0] / measured["absF"][0] == pytest.approx(1.15, abs=0.01)
    expected = calc("reflections", "--crystal", "Si", "--hkl", 8, 8, 0, "--energy", 17.48, "--temperature", 295)
    assert_column(measured["absF"], expected["absF"])


def test_write_warns_when_the_struct_file_drops_the_atoms_b(tmp_path):
    # A .struct file holds one Debye temperature: Si's measured B and its expansion law are not
    # written, which the warning says; with a typed Debye temperature there is no B to lose.
    with pytest.warns(velarix.VelarixWarning, match="measured B are not written.*Okada and Tokumaru"):
        velarix.crystal("Si").write(tmp_path / "si.struct")
    assert velarix.read_structure(tmp_path / "si.struct").debye_temperature == 640
    with warnings.catch_warnings():
        warnings.simplefilter("error", velarix.VelarixWarning)
        velarix.read_structure(example("silicon.struct")).write(tmp_path / "plain.struct")


def test_layer_stacks_equal_velarix_calc():
    stack = example("ingaas-on-inp.stack")
    curve = velarix.stack_rocking_curve(stack, [0, 0, 4], resolution=12, polarization="unpolarized")
    expected = calc("rocking", "--layers", stack, "--hkl", 0, 0, 4, "--resolution", 12,
                    "--polarization", "unpolarized")
    for column in ("offset", "reflectivity"):
        assert_column(np.asarray(curve[column]), expected[column])
    layers = velarix.stack_layers(example("sige-on-si.stack"), [2, 2, 4], scan="omega")
    expected = calc("dynamical", "--layers", example("sige-on-si.stack"), "--hkl", 2, 2, 4, "--scan", "omega")
    assert layers["material"] == expected["material"]
    assert layers["lattice_law"] == expected["lattice_law"] == ["-", "Dismukes1964", "-"]
    for column in ("a_parallel", "a_perpendicular", "d", "peak_offset"):
        assert_column(np.asarray(layers[column]), expected[column])
    with pytest.raises(ValueError, match="omega"):
        velarix.stack_rocking_curve(stack, [0, 0, 4], scan="theta")


def test_layer_stacks_in_microradians_and_from_chantler_equal_velarix_calc():
    stack = example("ingaas-on-inp.stack")
    per_arcsec = np.pi / 648000 * 1e6  # µrad
    arcsec = np.array([-600.0, -487.5, -100.0, 0.0, 3.25, 50.0])
    in_arcsec = velarix.stack_rocking_curve(stack, [0, 0, 4], offsets=arcsec, polarization="unpolarized")
    in_urad = velarix.stack_rocking_curve(stack, [0, 0, 4], offsets=arcsec * per_arcsec, polarization="unpolarized",
                                          unit="urad")
    np.testing.assert_array_equal(in_urad["offset"], arcsec * per_arcsec)
    np.testing.assert_allclose(in_urad["reflectivity"], in_arcsec["reflectivity"], rtol=1e-9)

    # The default range, a resolution in µrad and the Chantler tables, as velarix-calc gives them.
    curve = velarix.stack_rocking_curve(stack, [0, 0, 4], unit="urad", resolution=50, anomalous="chantler")
    expected = calc("rocking", "--layers", stack, "--hkl", 0, 0, 4, "--unit", "urad", "--resolution", 50,
                    "--anomalous", "chantler")
    assert_column(np.asarray(curve["offset"]), expected["offset_urad"])
    assert_column(np.asarray(curve["reflectivity"]), expected["reflectivity"])
    cl = velarix.stack_rocking_curve(stack, [0, 0, 4], unit="urad", resolution=50)
    assert np.max(np.abs(cl["reflectivity"] / curve["reflectivity"] - 1)) > 1e-3
    layers = velarix.stack_layers(stack, [0, 0, 4], unit="urad", anomalous="chantler")
    expected = calc("dynamical", "--layers", stack, "--hkl", 0, 0, 4, "--unit", "urad", "--anomalous", "chantler")
    assert_column(np.asarray(layers["peak_offset"]), expected["peak_offset_urad"])

    with pytest.raises(ValueError, match="urad"):
        velarix.stack_layers(stack, [0, 0, 4], unit="mrad")
    with pytest.raises(ValueError, match="chantler"):
        velarix.stack_rocking_curve(stack, [0, 0, 4], anomalous="nist")
    with pytest.raises(ValueError, match="rise"):
        velarix.stack_rocking_curve(stack, [0, 0, 4], offsets=[10, 0, -10], resolution=5)
    # The widths velarix-calc --resolution refuses, refused here too.
    for width in (float("nan"), float("inf"), -1.0, 1e300):
        with pytest.raises(ValueError, match="from 0 to 174532.92519943"):
            velarix.stack_rocking_curve(stack, [0, 0, 4], unit="urad", resolution=width)


def test_dynamical_of_many_reflections_equals_velarix_calc():
    silicon = velarix.read_structure(example("silicon.struct"))
    hkl = [[1, 1, 1], [2, 2, 0], [0, 0, 0], [9, 9, 9]]
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always")
        table = silicon.dynamical(hkl, energy=8.048)
    assert caught
    expected = calc("dynamical", example("silicon.struct"), *sum((["--hkl", *row] for row in hkl), []),
                    "--energy", 8.048)
    for column in ("shift", "darwin_width", "extinction_length", "peak_reflectivity", "fwhm"):
        assert_column(table[column], expected[column])


# --- Files are never lost, and what is written reads back ---------------------------------

def test_write_refuses_its_source_and_cif_names(tmp_path):
    source = tmp_path / "c.cif"
    source.write_bytes(open(example("corundum.cif"), "rb").read())
    before = source.read_bytes()
    os.symlink(source, tmp_path / "link.struct")
    corundum = velarix.read_structure(source)
    for target, words in [(source, "is the name of a CIF"), (tmp_path / "other.CIF", "is the name of a CIF"),
                          (tmp_path / "link.struct", "is the file this structure was read from")]:
        with pytest.raises(velarix.VelarixError, match=words):
            corundum.write(target)
    assert source.read_bytes() == before and not (tmp_path / "other.CIF").exists()
    # The library's file of a crystal is its source too, whatever the name leads there.
    gaas_file = next(entry["path"] for entry in velarix.crystals() if entry["name"] == "GaAs")
    os.symlink(gaas_file, tmp_path / "gaas.struct")
    library_bytes = open(gaas_file, "rb").read()
    with pytest.raises(velarix.VelarixError, match="read from"):
        velarix.crystal("GaAs").write(tmp_path / "gaas.struct")
    assert open(gaas_file, "rb").read() == library_bytes
    corundum.write(tmp_path / "c.struct")
    assert velarix.read_structure(tmp_path / "c.struct").cell == corundum.cell


SI_ATOMS = [("Si", 0, 0, 0), ("Si", 0.25, 0.25, 0.25)]


@pytest.mark.parametrize("kwargs, words", [
    (dict(alpha=270), "the cell angles alpha, beta, gamma (degrees), three numbers from 0.0001 to 179.9999; found 270 90 90"),
    (dict(alpha=450), "found 450 90 90"),
    (dict(alpha=359, beta=359, gamma=359), "cell angles"),
    (dict(a=6000), "the lattice constants a, b, c (angstrom), three numbers from"),
    (dict(atoms=[]), "expected the number of atoms, a whole number of at least 1; found 0"),
    (dict(atoms=[("Si", 5, 0, 0)]), "x, y, z from -1 to 2 (and an occupancy); found Si 5 0 0"),
    (dict(name="# comment"), "expected the crystal name"),
    (dict(name="!"), "expected the crystal name"),
    (dict(name=""), "expected the crystal name"),
    (dict(name="\n\x1b"), "expected the crystal name"),
    (dict(expansion=1e6), "the thermal expansion coefficient (10^-6/K) from -999999 to 999999; found 1000000"),
])
def test_structure_takes_the_readers_ranges(kwargs, words):
    arguments = dict(name="Si", a=5.43, atoms=SI_ATOMS)
    arguments.update(kwargs)
    with pytest.raises(velarix.VelarixError) as raised:
        velarix.Structure(**arguments)
    assert words in str(raised.value)


def test_names_are_cleaned_as_the_reader_reads_them(tmp_path):
    built = velarix.Structure("Si\nlicon,\x1b[31m red ! note", a=5.43, atoms=SI_ATOMS, expansion=-999999)
    assert built.name == "Si licon  [31m red"
    built.write(tmp_path / "s.struct")
    again = velarix.read_structure(tmp_path / "s.struct")
    assert again.name == built.name and again.expansion == -999999 and again.atoms == built.atoms


def test_write_failures_name_the_system_reason_and_keep_the_old_file(tmp_path):
    silicon = velarix.read_structure(example("silicon.struct"))
    with pytest.raises(velarix.VelarixError, match="No such file or directory"):
        silicon.write(tmp_path / "missing" / "si.struct")
    # Beyond the file-size limit (a full disk, as far as the writer can tell): the reason, and
    # the old file whole.
    old = tmp_path / "old.struct"
    silicon.write(old)
    before = old.read_bytes()
    script = (
        "import resource, sys, velarix\n"
        "big = velarix.Structure('Big', a=50, atoms=[('Si', i / 5000, 0, 0) for i in range(5000)])\n"
        "resource.setrlimit(resource.RLIMIT_FSIZE, (4096, 4096))\n"
        "try:\n"
        "    big.write(sys.argv[1])\n"
        "except velarix.VelarixError as error:\n"
        "    print(error)\n")
    run = subprocess.run([os.sys.executable, "-c", script, str(old)], capture_output=True, text=True)
    assert run.returncode == 0, run.stderr
    assert "File too large" in run.stdout and str(old) in run.stdout
    assert old.read_bytes() == before


# --- Threads, signals and sizes -------------------------------------------------------------

def test_switching_the_data_file_while_another_thread_calculates(tmp_path):
    # Run apart: the fault was a segmentation fault, which would end pytest itself.
    data = velarix.data_file()
    for name in ("Velarix.Data", "Chantler.Data"):
        os.symlink(os.path.join(os.path.dirname(data), name), tmp_path / name)
    script = (
        "import sys, threading, velarix\n"
        "first, second = sys.argv[1], sys.argv[2]\n"
        "silicon = velarix.read_structure(sys.argv[3])\n"
        "expected = silicon.reflections(max_index=12, anomalous='chantler')['absF']\n"
        "done, failures = threading.Event(), []\n"
        "def work():\n"
        "    for _ in range(6):\n"
        "        for anomalous in ('chantler', 'cl'):\n"
        "            r = silicon.reflections(max_index=12, anomalous=anomalous)['absF']\n"
        "            if anomalous == 'chantler' and not (r == expected).all(): failures.append('changed')\n"
        "    done.set()\n"
        "threads = [threading.Thread(target=work) for _ in range(2)]\n"
        "for t in threads: t.start()\n"
        "switches = 0\n"
        "while not done.is_set():\n"
        "    velarix.set_data_file(first if switches % 2 else second)\n"
        "    switches += 1\n"
        "for t in threads: t.join()\n"
        "print(switches, failures)\n")
    run = subprocess.run([os.sys.executable, "-c", script, data, str(tmp_path / "Velarix.Data"),
                          example("silicon.struct")], capture_output=True, text=True, timeout=300)
    assert run.returncode == 0, run.stderr
    switches, failures = run.stdout.split(" ", 1)
    assert int(switches) > 10 and failures.strip() == "[]"


def test_ctrl_c_stops_a_long_calculation(tmp_path):
    # 100,000 layers over 1,000,001 points: minutes of work, ended by the first Ctrl-C.
    stack = tmp_path / "long.stack"
    stack.write_text("substrate GaAs\nrepeat 25000\nlayer GaAs:InAs:0.1 5\nlayer GaAs 5\nlayer AlAs 3\n"
                     "layer GaAs 2\nend\n")
    script = (
        "import sys, time, numpy, velarix\n"
        "print('started', flush=True)\n"
        "try:\n"
        "    velarix.stack_rocking_curve(sys.argv[1], [0, 0, 4], offsets=numpy.linspace(-3000, 3000, 1000001))\n"
        "    print('finished')\n"
        "except KeyboardInterrupt:\n"
        "    print('interrupted')\n")
    process = subprocess.Popen([os.sys.executable, "-c", script, str(stack)], stdout=subprocess.PIPE, text=True)
    assert process.stdout.readline().strip() == "started"
    time.sleep(3)
    process.send_signal(signal.SIGINT)
    out, _ = process.communicate(timeout=60)
    assert out.strip() == "interrupted"


def test_sizes_are_checked_before_the_work():
    silicon = velarix.read_structure(example("silicon.struct"))
    with pytest.raises(velarix.VelarixError, match="up to max_index 999 are 7988005999, more than 2000000"):
        silicon.reflections(max_index=999)
    assert len(silicon.reflections(max_index=2)) == 125


def test_stack_offsets_beyond_the_quarter_circle_and_control_characters(tmp_path):
    stack = example("ingaas-on-inp.stack")
    for offsets in ([1e308], [-1e6, 0]):
        with pytest.raises(velarix.VelarixError, match="outside 0 to 90 degrees"):
            velarix.stack_rocking_curve(stack, [0, 0, 4], offsets=offsets)
    thick = tmp_path / "thick.stack"
    thick.write_text("substrate GaAs\nlayer AlAs 1e308\n")
    with pytest.raises(velarix.VelarixError, match="from 0 to 1000000000"):
        velarix.stack_rocking_curve(thick, [0, 0, 4])
    marked = tmp_path / "marked.stack"
    marked.write_bytes(b"substrate GaAs\x1b\nlayer \x00AlAs\x07 10\n")
    layers = velarix.stack_layers(marked, [0, 0, 4])
    assert layers["material"] == ["GaAs", "AlAs"]


def test_few_reflections_equal_those_of_a_large_table():
    """A few reflections are evaluated one by one and their columns made when asked for: the
    same numbers, masks, columns and warnings as the same reflections within a large table."""
    silicon = velarix.read_structure(example("silicon.struct"))
    few = [[1, 1, 1], [0, 0, 0], [9, 9, 9], [2, 0, 0]]
    filler = [[h, 1, 1] for h in range(21, 41)]  # none equal to the few, so unique merges none in
    for kwargs in ({"energy": 8.048}, {"energy": 1.8395, "unique": True}, {"wavelength": 1.1}):
        with warnings.catch_warnings(record=True) as small_warnings:
            warnings.simplefilter("always")
            small = silicon.reflections(hkl=few, **kwargs)
            single = silicon.reflections(hkl=tuple(few[0]), **kwargs)
        with warnings.catch_warnings(record=True) as large_warnings:
            warnings.simplefilter("always")
            large = silicon.reflections(hkl=few + filler, **kwargs)
        n = len(small)
        assert small.keys() == large.keys() and "absF" in small and "x" not in small
        for name in small.keys():
            expected = large[name][:n]
            assert np.array_equal(np.ma.getdata(small[name]), np.ma.getdata(expected)), name
            assert np.array_equal(np.ma.getmaskarray(small[name]), np.ma.getmaskarray(expected)), name
            assert np.array_equal(np.ma.getdata(single[name]), np.ma.getdata(expected)[:1]), name
        assert [str(w.message) for w in small_warnings][:1] == [str(w.message) for w in large_warnings][:1]
    with pytest.raises(KeyError, match="absF"):
        small["x"]
