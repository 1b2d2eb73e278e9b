"""Velarix: X-ray diffraction by crystals, from Python.

The same calculations as the Velarix window and ``velarix-calc``, with numbers returned as
numpy arrays:

>>> import velarix
>>> si = velarix.read_structure("examples/silicon.struct")
>>> r = si.reflections(hkl=[[1, 1, 1], [2, 2, 0]], energy=8.048)
>>> r["absF"], r["theta"]

Units, as everywhere in Velarix: photon energies in keV, wavelengths and spacings in Å,
angles in degrees, temperatures in K, lengths of the dynamical theory in µm, angular widths
in µrad, densities in g/cm³, the scattering vector q = 4π sin θ/λ in 1/Å, atomic factors in
electrons. Susceptibilities χ follow the window's sign convention (Im χ ≤ 0 for absorption).

Messages: what velarix-calc refuses raises :class:`VelarixError` (a ``ValueError``) with the
same text; what it prints as a warning is issued with :func:`warnings.warn`
(:class:`VelarixWarning`).

The element data file ``Velarix.Data`` is looked for, on first use, in the folder named by
the environment variable ``VELARIX_DATA`` (a folder or the file itself), then where the
build and the installed layout put it; :func:`set_data_file` names another.
"""

import math as _math
import os
import warnings as _warnings

import numpy as _np

from . import _core

__all__ = [
    "VelarixError", "VelarixWarning", "Structure", "ReflectionTable", "read_structure", "crystal", "crystals",
    "atom", "edges", "set_data_file", "data_file", "stack_rocking_curve", "stack_layers", "read_scan", "fit_stack", "fit_reflectivity",
    "reflectivity", "transmission", "transmission_thickness", "transmission_energies",
]

VelarixError = _core.Refused
VelarixError.__doc__ = "A calculation or file that Velarix refuses; a ValueError with velarix-calc's message."


class VelarixWarning(UserWarning):
    """A warning of a calculation (the text velarix-calc prints to standard error)."""


_DATA_NAME = "Velarix.Data"
_data_file = None


def _candidate_folders():
    here = os.path.dirname(os.path.abspath(__file__))
    env = os.environ.get("VELARIX_DATA")
    if env:
        yield env if os.path.isdir(env) else os.path.dirname(env)
        return
    yield os.path.join(here, "..", "..", "bin")                          # build tree: <build>/python/velarix
    yield os.path.join(here, "..", "..", "..", "velarix")                # PREFIX/lib/python3/dist-packages/velarix
    yield os.path.join(here, "..", "..", "..", "..", "lib", "velarix")   # the same from a deeper layout


def data_file():
    """The path of the element data file Velarix.Data that calculations use, or None if none was found."""
    if _data_file:
        return _data_file
    for folder in _candidate_folders():
        path = os.path.normpath(os.path.join(folder, _DATA_NAME))
        if os.path.isfile(path):
            return path
    return None


def set_data_file(path):
    """Use the element data file at path (the file Velarix.Data, or the folder that holds it).

    Safe while another thread calculates: that calculation ends on the tables it began with,
    the next one reads the new file.
    """
    global _data_file
    path = os.fspath(path)
    folder = path if os.path.isdir(path) else os.path.dirname(path) or "."
    if os.path.basename(path) not in ("", _DATA_NAME) and not os.path.isdir(path):
        raise VelarixError(f"the element data file must be named {_DATA_NAME}, not {path!r}")
    _data_file = os.path.join(folder, _DATA_NAME)
    _core.set_data_folder(folder)


def _ensure_data():
    """Hands the data file's folder to _core before a calculation; it reads the file once."""
    global _data_file
    if _data_file is None:
        path = data_file()
        if path is None:
            # An empty folder makes the calculation raise _core's clear error.
            _core.set_data_folder("")
            return
        _data_file = path
        _core.set_data_folder(os.path.dirname(path))


def _warn(messages):
    for text in messages:
        _warnings.warn(text, VelarixWarning, stacklevel=3)


def _optional_float(name, value):
    if value is None:
        return None
    try:
        number = float(value)
    except (TypeError, ValueError):
        raise VelarixError(f"{name} must be a number, not {value!r}") from None
    if not _math.isfinite(number) or number <= 0:
        raise VelarixError(f"{name} must be a positive number, not {value!r}")
    return number


def _float(name, value):
    try:
        return float(value)
    except (TypeError, ValueError):
        raise VelarixError(f"{name} must be a number, not {value!r}") from None


def _indices(hkl):
    """hkl as an int32 array of shape (N, 3): one triple or an N×3 array, whole numbers within ±999."""
    if hkl is None:
        return _np.zeros((0, 3), dtype=_np.int32)
    try:
        array = _np.asarray(hkl, dtype=float)
    except (TypeError, ValueError):
        raise VelarixError(f"hkl must be three integers or an array of shape (N, 3), not {hkl!r}") from None
    if array.ndim == 1 and array.shape[0] == 3:
        array = array.reshape(1, 3)
    elif array.size == 0:
        array = array.reshape(0, 3)
    if array.ndim != 2 or array.shape[1] != 3:
        raise VelarixError(f"hkl must be three integers or an array of shape (N, 3), not shape {array.shape}")
    bad = ~(_np.isfinite(array) & (array == _np.round(array)) & (_np.abs(array) <= 999))
    if bad.any():
        row = int(_np.argwhere(bad)[0][0])
        raise VelarixError(f"h k l must be whole numbers from -999 to 999, not {array[row].tolist()}")
    return array.astype(_np.int32)


def _plain_triple(hkl):
    """One reflection given as three plain ints within ±999, as a tuple; None for anything else."""
    if type(hkl) in (list, tuple) and len(hkl) == 3:
        h, k, l = hkl
        if type(h) is int and type(k) is int and type(l) is int and -999 <= h <= 999 and -999 <= k <= 999 \
                and -999 <= l <= 999:
            return (h, k, l)
    return None


def _triple(hkl):
    array = _indices(hkl)
    if array.shape[0] != 1:
        raise VelarixError("give exactly one reflection h k l")
    return [int(v) for v in array[0]]


def _column(value):
    """A column as handed over: an array, or (values, mask) for a masked array."""
    if isinstance(value, tuple):
        values, mask = value
        return _np.ma.MaskedArray(values, mask=mask)
    return value


class ReflectionTable:
    """The result of :meth:`Structure.reflections` or :meth:`Structure.scan`.

    ``table[name]`` gives a column of ``velarix-calc reflections`` by its header name as a
    numpy array: ``h k l`` (int), ``d`` (Å), ``theta`` (degrees), ``ReF ImF absF`` (electrons),
    ``phaseF`` (degrees), ``ReChi ImChi absChiR phaseChiR absChiI phaseChiI`` (χ in the window's
    units and convention, phases in degrees), ``mu`` (1/µm, 0 0 0 only), ``density`` (g/cm³),
    with ``multiplicity`` for unique lists and ``energy`` (keV) or ``temperature`` (K) for scans;
    ``table["F"]`` and ``table["chi"]`` are complex. A cell that velarix-calc leaves empty or
    fills with a word ("No diffraction!", "Only for hkl = 000") is masked: those columns are
    ``numpy.ma`` masked arrays, never NaN.
    """

    def __init__(self, columns):
        # columns: the compiled rows, whose columns are made when first asked for, or a dict.
        self._columns = {}
        self._rows = None
        if isinstance(columns, dict):
            for name, value in columns.items():
                if name != "warnings":
                    self._columns[name] = _column(value)
        else:
            self._rows = columns

    def __getitem__(self, name):
        value = self._columns.get(name)
        if value is None:
            value = None if self._rows is None or not isinstance(name, str) else self._rows.column(name)
            if value is None:
                raise KeyError(f"no column {name!r}; the columns are {', '.join(self.keys())}")
            value = self._columns[name] = _column(value)
        return value

    def __contains__(self, name):
        return name in self.keys()

    def __len__(self):
        return len(self._rows) if self._rows is not None else len(self._columns["h"])

    def keys(self):
        """The column names."""
        return self._rows.names() if self._rows is not None else list(self._columns)

    @property
    def hkl(self):
        """The reflections as an int array of shape (N, 3)."""
        return _np.stack([self["h"], self["k"], self["l"]], axis=1)

    def __repr__(self):
        return f"<velarix.ReflectionTable: {len(self)} rows, columns {' '.join(self.keys())}>"


class Structure:
    """A crystal structure: a cell, atoms, a Debye temperature and an expansion coefficient.

    Build one from a file (:func:`read_structure`), from the library (:func:`crystal`) or in
    code::

        Structure("Silicon", a=5.43102, atoms=[("Si", 0, 0, 0), ("Si", 0.25, 0.25, 0.25), ...],
                  debye_temperature=543, expansion=2.56)

    a, b, c in Å at 293.15 K (b and c default to a), angles in degrees, atoms as
    (symbol or Z, x, y, z[, occupancy]) in fractions of the cell with every atom of the cell
    listed, the Debye temperature in K and the linear expansion coefficient in 10⁻⁶/K.

    The ranges are those of the .struct reader, so that what is built can be written and read
    back: a, b, c from 0.0001 to 5000 Å, angles from 0.0001 to 179.9999°, at least one atom,
    x, y, z from −1 to 2, the Debye temperature from 0 to 999999 K, the expansion coefficient
    within ±999999 10⁻⁶/K. The name is taken as the reader takes it back: control characters
    and commas become blanks, a "!" or "#" and what follows is cut as a comment, and something
    must remain.
    """

    def __init__(self, name="", a=0.0, b=None, c=None, alpha=90.0, beta=90.0, gamma=90.0, atoms=(),
                 debye_temperature=0.0, expansion=0.0):
        record = _core.StructureRecord()
        record.name = _core.clean_structure_name(str(name))
        record.a = _float("a", a)
        record.b = _float("b", a if b is None else b)
        record.c = _float("c", a if c is None else c)
        record.alpha, record.beta, record.gamma = (_float("alpha", alpha), _float("beta", beta),
                                                   _float("gamma", gamma))
        for label, value in (("a", record.a), ("b", record.b), ("c", record.c), ("alpha", record.alpha),
                             ("beta", record.beta), ("gamma", record.gamma)):
            if not _np.isfinite(value) or value <= 0:
                raise VelarixError(f"{label} must be a positive number, not {value!r}")
        record.debye_temperature = _float("debye_temperature", debye_temperature)
        if not 0 <= record.debye_temperature <= 999999:
            raise VelarixError(f"debye_temperature must be from 0 to 999999 K, not {debye_temperature!r}")
        record.expansion = _float("expansion", expansion)
        if not _np.isfinite(record.expansion):
            raise VelarixError(f"expansion must be a finite number, not {expansion!r}")
        sites = []
        for atom in atoms:
            if len(atom) not in (4, 5):
                raise VelarixError(f"an atom is (symbol, x, y, z[, occupancy]), not {atom!r}")
            site = _core.AtomSite()
            element = atom[0]
            z = element if isinstance(element, (int, _np.integer)) else _core.atomic_number(str(element))
            if not 1 <= int(z) <= 92:
                raise VelarixError(f"unknown element {element!r}")
            site.atomic_number = int(z)
            site.x, site.y, site.z = (_float("x", atom[1]), _float("y", atom[2]), _float("z", atom[3]))
            site.occupancy = _float("occupancy", atom[4]) if len(atom) == 5 else 1.0
            if not all(_np.isfinite([site.x, site.y, site.z])) or not 0 < site.occupancy <= 1:
                raise VelarixError(f"an atom needs finite coordinates and an occupancy in (0, 1], not {atom!r}")
            sites.append(site)
        record.atoms = sites
        problem = _core.structure_problem(record)
        if problem:
            raise VelarixError(problem)
        self._record = record
        self._source = ""

    @classmethod
    def _from_record(cls, record, source=""):
        structure = cls.__new__(cls)
        structure._record = record
        structure._source = source  # the file read, never written over
        return structure

    @property
    def name(self):
        """The crystal's name."""
        return self._record.name

    @property
    def cell(self):
        """(a, b, c, alpha, beta, gamma): Å at 293.15 K and degrees."""
        r = self._record
        return (r.a, r.b, r.c, r.alpha, r.beta, r.gamma)

    @property
    def atoms(self):
        """The atoms of the cell as a list of (symbol, x, y, z, occupancy)."""
        return [(_core.element_symbol(s.atomic_number), s.x, s.y, s.z, s.occupancy) for s in self._record.atoms]

    @property
    def debye_temperature(self):
        """The Debye temperature in K (0: no temperature factor)."""
        return self._record.debye_temperature

    @property
    def expansion(self):
        """The linear thermal expansion coefficient in 10⁻⁶/K."""
        return self._record.expansion

    def density(self, temperature=293.15):
        """The density in g/cm³ at a temperature in K, as the main window shows it."""
        _ensure_data()
        return _core.density_and_volume(self._record, _float("temperature", temperature))[0]

    def volume(self, temperature=293.15):
        """The cell volume in Å³ at a temperature in K (the cell expands from its 293.15 K size)."""
        _ensure_data()
        return _core.density_and_volume(self._record, _float("temperature", temperature))[1]

    def write(self, path):
        """Write the structure as a .struct file (safely: an existing file is replaced whole or not at all).

        Refused: a name ending in .cif (the text is a .struct file's), the file the structure
        was read from (a library crystal's file too), and a structure the reader would not take
        back. A failure names the system's reason (disk full, read-only, no such folder).
        A .struct file holds one Debye temperature and one expansion coefficient: a structure
        whose atoms carry their own measured B, or whose cell follows a measured expansion law,
        is written with a warning that says what the file leaves out.
        """
        _warn(_core.write_structure(os.fspath(path), self._record, self._source))

    def __repr__(self):
        return f"<velarix.Structure {self.name!r}: {len(self._record.atoms)} atoms, cell {self.cell}>"

    def reflections(self, hkl=None, max_index=None, d_min=None, unique=False, energy=None, wavelength=None,
                    temperature=293.15, polarization="sigma", anomalous="cl"):
        """The calculation of the main window for many reflections, as ``velarix-calc reflections``.

        Reflections: ``hkl`` (one triple or an N×3 array), then the grid of every h, k, l from
        −max_index to max_index (h slowest, l fastest); or instead every reflection but 0 0 0
        with d ≥ ``d_min`` Å, d falling. ``unique`` merges reflections of equal d and |F| into one
        row with a ``multiplicity``. Conditions: ``energy`` in keV or ``wavelength`` in Å (default
        Cu Kα1, 1.540562 Å), ``temperature`` in K, ``polarization`` "sigma" or "pi",
        ``anomalous`` the source of f′ and f″: "cl" (Cromer–Liberman, the default) or "chantler"
        (the Chantler/NIST tables). Runs on all cores with the GIL released; Ctrl-C stops it.
        The table is held in memory: more than 2,000,000 rows (``max_index`` above 62, or a
        ``d_min`` too small) are refused before the work starts. Returns a
        :class:`ReflectionTable`.
        """
        # One reflection, the call of loops and notebooks, goes to the compiled part as it is.
        indices = _plain_triple(hkl)
        if indices is None:
            indices = _indices(hkl)
        grid = -1
        if max_index is not None:
            number = _float("max_index", max_index)
            if not (0 <= number <= 999 and number == int(number)):
                raise VelarixError(f"max_index must be a whole number from 0 to 999, not {max_index!r}")
            grid = int(number)
        spacing = 0.0
        if d_min is not None:
            spacing = _optional_float("d_min", d_min)
            if len(indices) or grid >= 0:
                raise VelarixError("d_min chooses the reflections itself; give it without hkl and max_index")
        elif hkl is None and grid < 0:
            raise VelarixError("give hkl, max_index or d_min")
        if _data_file is None:
            _ensure_data()
        rows = _core.reflections(self._record, indices, grid, spacing, bool(unique),
                                 None if energy is None else _optional_float("energy", energy),
                                 None if wavelength is None else _optional_float("wavelength", wavelength),
                                 _float("temperature", temperature), str(polarization), str(anomalous))
        messages = rows.warnings
        if messages:
            _warn(messages)
        return ReflectionTable(rows)

    def scan(self, hkl, energies=None, temperatures=None, energy=None, wavelength=None, temperature=293.15,
             polarization="sigma", anomalous="cl"):
        """One reflection over energies (keV) or temperatures (K), as ``velarix-calc scan``.

        Give ``energies`` or ``temperatures`` as an array; the other condition comes from
        ``energy``/``wavelength`` or ``temperature``; ``anomalous`` as for :meth:`reflections`. Returns a :class:`ReflectionTable` with a
        first column ``energy`` or ``temperature``.
        """
        if (energies is None) == (temperatures is None):
            raise VelarixError("give either energies or temperatures")
        values = _np.atleast_1d(_np.asarray(energies if temperatures is None else temperatures, dtype=float))
        _ensure_data()
        columns = _core.scan(self._record, _triple(hkl), values.tolist(), temperatures is None,
                             _optional_float("energy", energy), _optional_float("wavelength", wavelength),
                             _float("temperature", temperature), str(polarization), str(anomalous))
        _warn(columns.warnings)
        return ReflectionTable(columns)

    def dynamical(self, hkl, energy=None, wavelength=None, temperature=293.15, polarization="sigma",
                  geometry="bragg", asymmetry=0.0, thickness=None, anomalous="cl"):
        """Two-beam dynamical diffraction, as ``velarix-calc dynamical``.

        ``hkl`` one triple, or an N×3 array for many reflections. ``geometry`` "bragg" or
        "laue", ``asymmetry`` the angle between planes and surface in degrees, ``thickness`` in
        µm (None: a thick Bragg crystal; Laue needs one), ``anomalous`` the source of f′ and f″
        ("cl" or "chantler"). For one triple, a dict of numbers: theta (degrees), shift,
        darwin_width, integrated_reflectivity, fwhm (µrad), darwin_width_energy (eV),
        extinction_length, absorption_depth (µm), peak_reflectivity, and chi0 (complex, window
        convention); a reflection that has none (0 0 0, beyond the Bragg limit, a plate it
        misses) raises VelarixError. For an N×3 array, the same names as masked arrays
        (numpy.ma), a row masked where velarix-calc leaves its cells empty, its reason issued
        as a warning.
        """
        indices = _indices(hkl)
        arguments = (_optional_float("energy", energy), _optional_float("wavelength", wavelength),
                     _float("temperature", temperature), str(polarization), str(geometry),
                     _float("asymmetry", asymmetry), _optional_float("thickness", thickness), str(anomalous))
        _ensure_data()
        if _np.ndim(hkl) < 2:
            result = _core.dynamical(self._record, _triple(hkl), *arguments)
            _warn(result.pop("warnings"))
            return dict(result)
        rows, refusals = [], {}
        for triple in indices.tolist():
            try:
                row = dict(_core.dynamical(self._record, triple, *arguments))
                _warn(row.pop("warnings"))
            except VelarixError as refusal:
                text = str(refusal)
                refusals[text] = refusals.get(text, 0) + 1
                row = None
            rows.append(row)
        # One refusal for every reflection (a bad energy, a plate no reflection fits) is the call's.
        if rows and all(row is None for row in rows) and len(refusals) == 1:
            raise VelarixError(next(iter(refusals)))
        for text, count in refusals.items():
            _warnings.warn(text if count == 1 else f"{text} (and {count - 1} more reflections alike)",
                           VelarixWarning, stacklevel=2)
        names = ["theta", "shift", "darwin_width", "darwin_width_energy", "extinction_length", "absorption_depth",
                 "peak_reflectivity", "integrated_reflectivity", "fwhm", "chi0"]
        table = {"h": indices[:, 0], "k": indices[:, 1], "l": indices[:, 2]}
        for name in names:
            kind = complex if name == "chi0" else float
            values = _np.array([kind(row[name]) if row else 0 for row in rows], dtype=kind)
            table[name] = _np.ma.MaskedArray(values, mask=[row is None for row in rows])
        return table

    def rocking_curve(self, hkl, offsets=None, scan="angle", energy=None, wavelength=None, temperature=293.15,
                      polarization="sigma", geometry="bragg", asymmetry=0.0, thickness=None, anomalous="cl"):
        """The rocking curve of one reflection, as ``velarix-calc rocking``.

        ``scan`` "angle" (offsets θ − θB in µrad at fixed energy) or "energy" (E − EB in meV at
        fixed angle); ``offsets`` an array (default: five Darwin widths either side of the
        refraction-shifted centre, 1001 points). The plate and ``anomalous`` options as for
        :meth:`dynamical`.
        Returns a dict of arrays offset, reflectivity, transmission (0 for a thick Bragg crystal).
        """
        points = None
        if offsets is not None:
            points = _np.atleast_1d(_np.asarray(offsets, dtype=float)).tolist()
        _ensure_data()
        result = _core.rocking(self._record, _triple(hkl), points, str(scan), _optional_float("energy", energy),
                               _optional_float("wavelength", wavelength), _float("temperature", temperature),
                               str(polarization), str(geometry), _float("asymmetry", asymmetry),
                               _optional_float("thickness", thickness), str(anomalous))
        _warn(result.pop("warnings"))
        return dict(result)


def read_structure(path, block=None, debye_temperature=None):
    """Read a .struct file or a CIF (by its extension, any case), as velarix-calc reads it.

    ``block`` names the CIF data block (default: the first with atom sites);
    ``debye_temperature`` (K, 0 to 999999) replaces the file's (a CIF has none: 0).
    """
    _ensure_data()
    record, messages, source = _core.read_structure(os.fspath(path), "", block,
                                                    None if debye_temperature is None else float(debye_temperature))
    _warn(messages)
    return Structure._from_record(record, os.path.abspath(source) if source else "")


def crystal(name, debye_temperature=None):
    """A crystal of Velarix's library by its name (case-insensitive, exact: "Si", "GaAs", "sapphire").

    The structure comes with the library's Debye temperature and expansion coefficient, and
    its atoms with their measured temperature factors where the library has them (AtomSite
    ``b_iso`` in Å² at ``b_iso_temperature`` K); ``debye_temperature`` (K) replaces the Debye
    temperature and every atom's own factor. An unknown name raises VelarixError naming
    the closest names. :func:`crystals` lists the library.
    """
    _ensure_data()
    record, messages, source = _core.read_structure("", str(name), None,
                                                    None if debye_temperature is None else float(debye_temperature))
    _warn(messages)
    return Structure._from_record(record, os.path.abspath(source) if source else "")


def crystals():
    """The crystal library as a list of dicts, sorted by name.

    Each: name, formula, space_group, structure_type, cell (a, b, c in Å at room temperature,
    angles in degrees), density (published, g/cm³), debye_temperature (K), expansion
    (10⁻⁶/K), reference (of the structure determination), elastic (C11 ... in GPa, where
    the library has them) and path (the CIF file).
    """
    _ensure_data()
    entries, messages = _core.crystals()
    _warn(messages)
    return entries


def atom(symbol, energies, q=0.0, anomalous="cl"):
    """Atomic scattering factors of an element, as ``velarix-calc atom``.

    f0 at the scattering vector ``q`` = 4π sin θ/λ (1/Å), and f′, f″ and the cross-section
    term fcompt at each photon energy of ``energies`` (keV, a number or an array); all in
    electrons, f′ and f″ from ``anomalous``: "cl" (Cromer–Liberman, the default) or
    "chantler" (the Chantler/NIST tables). The complex factor is (f0 + f′) + i (f″ + fcompt). Returns a dict of arrays
    energy, f0, fp, fpp, fcompt (f0 repeated per energy) and the number q.
    """
    values = _np.atleast_1d(_np.asarray(energies, dtype=float))
    _ensure_data()
    result = _core.atom(str(symbol), values.tolist(), _float("q", q), str(anomalous))
    _warn(result.pop("warnings"))
    result = dict(result)
    result["f0"] = _np.asarray(result["f0"])
    return result


def edges(symbol):
    """The absorption edges of an element as a list of (shell, energy in keV), K first."""
    _ensure_data()
    return list(_core.edges(str(symbol)))


def stack_rocking_curve(stack, hkl, offsets=None, scan="omega-2theta", incidence="low", energy=None,
                        wavelength=None, temperature=293.15, polarization="sigma", resolution=None,
                        anomalous="cl", unit="arcsec"):
    """The rocking curve of a layer stack file, as ``velarix-calc rocking --layers STACK``.

    ``stack`` is a stack file (its materials: names of the crystal library or structure files
    beside it); each layer is strained to the one below it. ``scan`` "omega-2theta" or
    "omega"; ``incidence`` "low" or "high" for asymmetric reflections; ``polarization``
    "sigma", "pi" or "unpolarized"; ``anomalous`` the source of f′ and f″ as for
    :meth:`Structure.reflections`. ``unit`` "arcsec" (the default) or "urad" (µrad;
    1 arcsec = π/648000 rad = 4.8481368 µrad) is the unit of ``offsets``, of ``resolution``
    (a Gaussian instrument resolution, FWHM) and of the offsets returned. ``offsets`` are
    measured from the substrate's kinematic Bragg angle (default: every layer peak and its
    surroundings); with a resolution they must rise, and the Bragg angle plus any offset must
    lie above 0 and at most 90°. A layer is at most 10⁹ nm thick, a stack at most 1,000,000
    layers with its repeats written out. Ctrl-C stops the calculation. Returns a dict of arrays
    offset and reflectivity.
    """
    points = None if offsets is None else _np.atleast_1d(_np.asarray(offsets, dtype=float)).tolist()
    _ensure_data()
    result = _core.stack_curve(os.fspath(stack), _triple(hkl), points, str(scan), str(incidence),
                               _optional_float("energy", energy), _optional_float("wavelength", wavelength),
                               _float("temperature", temperature), str(polarization),
                               None if resolution is None else _float("resolution", resolution),
                               str(anomalous), str(unit))
    _warn(result.pop("warnings"))
    return dict(result)


def stack_layers(stack, hkl, scan="omega-2theta", incidence="low", energy=None, wavelength=None, temperature=293.15,
                 anomalous="cl", unit="arcsec"):
    """The layers of a stack file, as ``velarix-calc dynamical --layers STACK``, substrate first.

    Returns a dict: material (names), thickness (nm), relaxation, a_parallel and
    a_perpendicular (Å, the strained cell in the surface and along its normal), d (Å, the
    spacing of h k l), peak_offset (from the substrate's peak, in the scan given, in
    ``unit``: "arcsec" or "urad") and lattice_law (how an alloy's lattice constant was mixed:
    "Vegard", or the published bowing used, "Dismukes1964" for SiGe; "-" for no alloy).
    ``anomalous`` as for :func:`stack_rocking_curve`.
    """
    _ensure_data()
    result = _core.stack_layers(os.fspath(stack), _triple(hkl), str(scan), str(incidence),
                                _optional_float("energy", energy), _optional_float("wavelength", wavelength),
                                _float("temperature", temperature), str(anomalous), str(unit))
    _warn(result.pop("warnings"))
    return dict(result)


def read_scan(path, scan=1, axis=None):
    """The points of a measured scan file, as ``velarix-calc measured FILE``.

    ``path`` is a PANalytical XRDML file, a Rigaku RAS or RASX file, a Bruker UXD file, a Philips UDF or RD file or plain text of two or
    three columns (angle, intensity in counts per second, error). ``scan`` chooses the scan of a file that holds
    several (from 1). ``axis`` ("2theta", "omega" or "offset") says what the first column of a
    text file is; a text file whose first line does not name it is refused without it. Returns
    a dict: x (degrees, or arcsec for offsets), intensity (counts per second), error (Poisson
    where counts and times are known, else the file's, else None), axis, unit, scan_type,
    wavelength (Å, None when the file states none) and warnings.
    """
    result = _core.read_scan(os.fspath(path), int(scan), None if axis is None else str(axis))
    _warn(result.pop("warnings"))
    return dict(result)


def fit_stack(stack, measured, hkl, vary=(), fix=(), range=None, scan=1, axis=None, monochromator="none",
              resolution=0.0, poisson=False, seed=1, global_search=True, energy=None, wavelength=None,
              temperature=293.15, incidence="low", scan_kind="omega-2theta", anomalous="cl", output=None):
    """A layer stack fitted to a measured scan, as ``velarix-calc fit``; the same fit for the
    same input.

    ``vary`` names the values to vary, each "NAME" or "NAME=MIN:MAX": scale, background, zero,
    resolution, or L.thickness, L.x, L.relaxation with L the layer's row as
    :func:`stack_layers` counts it (from 1). scale, background and zero vary by default;
    ``fix`` keeps some of them at their starts. ``range`` "A:B" fits the points within those
    offsets (arcsec). ``monochromator``: none, ge220x2, ge220x4, ge440x4 or si111.
    ``resolution`` the start of the Gaussian resolution (FWHM, arcsec). ``poisson`` weighs the
    points by their Poisson errors; ``seed`` makes another repeatable search;
    ``global_search=False`` refines from the start alone. The wavelength is the file's unless
    ``energy`` or ``wavelength`` gives one. ``scan_kind`` is the scan of a file of offsets.
    The fit runs without the interpreter lock.

    Returns a dict: name, varied, start, value, sigma (1σ; None where there is none), min and
    max (None for fixed values), correlations (pairs above 0.9), cost, reduced_chi_square,
    points, evaluations, seconds, offset, measured and curve (arrays on the offset axis, arcsec)
    and stack_text (the fitted stack file). ``output`` also writes that stack file.
    """
    _ensure_data()
    result = _core.fit_stack(os.fspath(stack), os.fspath(measured), list(_triple(hkl)), [str(v) for v in vary],
                             [str(f) for f in fix], None if range is None else str(range), int(scan),
                             None if axis is None else str(axis), str(monochromator), _float("resolution", resolution),
                             bool(poisson), int(seed), bool(global_search), _optional_float("energy", energy),
                             _optional_float("wavelength", wavelength), _float("temperature", temperature),
                             str(incidence), str(scan_kind), str(anomalous))
    _warn(result.pop("warnings"))
    if output is not None:
        _core.write_stack_text(os.fspath(output), result["stack_text"])
    return dict(result)
def _footprint(footprint):
    """(sample length, beam width) in mm as floats, or None."""
    if footprint is None:
        return None
    try:
        length, width = footprint
    except (TypeError, ValueError):
        raise VelarixError(f"footprint is (sample length, beam width) in mm, not {footprint!r}") from None
    return (_float("footprint", length), _float("footprint", width))


def fit_reflectivity(stack, measured, vary=(), fix=(), range=None, scan=1, axis=None, resolution=0.0,
                     footprint=None, poisson=False, seed=1, global_search=True, energy=None, anomalous="cl",
                     output=None):
    """A stack file's specular reflectivity fitted to a measured scan, as ``velarix-calc fit
    --reflectivity``; the same fit for the same input.

    ``measured`` is a scan file against 2θ or ω in degrees (``axis`` for a plain text file).
    ``vary`` names the values to vary, each "NAME" or "NAME=MIN:MAX": scale, background, zero
    (degrees of the scan's axis), resolution (FWHM, degrees of ω), or L.thickness (nm),
    L.density (g/cm³), L.roughness (nm) with L a film's row as :func:`stack_layers` counts it
    (from 1) and 0 the substrate. scale, background and zero vary by default; ``fix`` keeps
    some of them at their starts. ``range`` "A:B" fits the points within those degrees.
    ``footprint`` is (sample length, beam width) in mm. ``poisson`` weighs the points by their
    Poisson errors; ``seed`` makes another repeatable search; ``global_search=False`` refines
    from the start alone. The energy is that of the file's wavelength unless ``energy`` (keV)
    gives one. The fit runs without the interpreter lock.

    Returns the dict of :func:`fit_stack` (name, varied, start, value, sigma, min, max,
    correlations, cost, reduced_chi_square, points, evaluations, seconds, measured, curve,
    stack_text) with the points' axis ("2theta" or "omega") and x (degrees) in place of offset,
    and fringe_thickness: the thickness (nm) the Fourier transform of the fringes shows, None
    where none stands out; with a single film whose thickness varies without bounds it is
    that thickness's start. ``output`` also writes the fitted stack file.
    """
    area = _footprint(footprint)
    _ensure_data()
    result = _core.fit_reflectivity(os.fspath(stack), os.fspath(measured), [str(v) for v in vary],
                                    [str(f) for f in fix], None if range is None else str(range), int(scan),
                                    None if axis is None else str(axis), _float("resolution", resolution), area,
                                    bool(poisson), int(seed), bool(global_search),
                                    _optional_float("energy", energy), str(anomalous))
    _warn(result.pop("warnings"))
    if output is not None:
        _core.write_stack_text(os.fspath(output), result["stack_text"])
    return dict(result)


def reflectivity(stack, x=None, axis="2theta", energy=None, resolution=0.0, footprint=None, scale=1.0,
                 background=0.0, anomalous="cl"):
    """The specular X-ray reflectivity of a stack file's films, as ``velarix-calc reflectivity``.

    ``stack`` is a stack file: crystalline layers (names of the crystal library, structure files,
    alloys A:B:x, with the density of their cell), amorphous films (``film SiO2 2.2 3.5
    roughness 0.4``: formula, density g/cm³, thickness nm, rms roughness nm) and the roughness
    of every interface. ``x`` are the points on ``axis``: "2theta" or "omega" in degrees (ω the
    grazing angle, 2θ = 2ω), or "q" = 4π sin ω / λ in 1/Å (default: 0 to 6 degrees of 2θ in steps
    of 0.005). ``energy`` in keV (default Cu Kα1), ``resolution`` the FWHM of a Gaussian in
    degrees of ω, ``footprint`` (sample length, beam width) in mm, ``scale`` and ``background``
    as in scale × R + background; ``anomalous`` the source of f′ and f″ ("cl" or "chantler").
    Returns a dict of arrays: the axis (named as ``axis``) and reflectivity.
    """
    points = None if x is None else _np.atleast_1d(_np.asarray(x, dtype=float)).tolist()
    area = _footprint(footprint)
    _ensure_data()
    result = _core.reflectivity(os.fspath(stack), points, str(axis), _optional_float("energy", energy),
                                _float("resolution", resolution), area, _float("scale", scale),
                                _float("background", background), str(anomalous))
    _warn(result.pop("warnings"))
    return dict(result)


def _filter_texts(filters):
    """Filters as the texts of --filter: "Al:100", or tuples (material, µm), (formula, density, µm)."""
    if isinstance(filters, (str, tuple)):
        filters = [filters]
    texts = []
    for f in filters:
        if isinstance(f, str):
            texts.append(f)
        elif isinstance(f, tuple) and len(f) == 2:
            texts.append(f"{f[0]}:{_float('thickness', f[1])!r}")
        elif isinstance(f, tuple) and len(f) == 3:
            texts.append(f"{f[0]}/{_float('density', f[1])!r}:{_float('thickness', f[2])!r}")
        else:
            raise VelarixError(f"a filter is a text MATERIAL:THICKNESS_UM or a tuple, not {f!r}")
    return texts


def transmission(filters, energies=None, anomalous="cl"):
    """The transmission of filters together, as ``velarix-calc transmission``.

    ``filters`` is one filter or a list of them, each the text of ``--filter`` ("Al:100": a
    crystal of the library and its thickness in µm; "C22H10N2O5/1.42:25": a formula, its density
    in g/cm³ and the thickness) or a tuple (material, thickness_um) or (formula, density,
    thickness_um). ``energies`` in keV (default Cu Kα1). The attenuation is photoabsorption plus
    incoherent and coherent scattering. Returns a dict of arrays energy and transmission.
    """
    texts = _filter_texts(filters)
    values = None if energies is None else _np.atleast_1d(_np.asarray(energies, dtype=float)).tolist()
    _ensure_data()
    result = _core.transmission(texts, values, str(anomalous))
    _warn(result.pop("warnings"))
    return dict(result)


def transmission_thickness(filters, which, wanted, energy=None, anomalous="cl"):
    """The thickness in µm of filter number ``which`` (from 0) at which all the filters together
    pass the share ``wanted`` (above 0, at most 1) at ``energy`` keV (default Cu Kα1), the other
    filters as given. ``filters`` as for :func:`transmission`.
    """
    texts = _filter_texts(filters)
    _ensure_data()
    thickness, messages = _core.transmission_thickness(texts, int(which), _float("wanted", wanted),
                                                       _optional_float("energy", energy), str(anomalous))
    _warn(messages)
    return thickness


def transmission_energies(filters, wanted, energies, anomalous="cl"):
    """The energies (keV) within the rising grid ``energies`` at which the filters together pass
    the share ``wanted`` (between 0 and 1), each found between two neighbouring grid energies on
    either side of it; an absorption edge inside the grid makes a crossing of its own.
    """
    texts = _filter_texts(filters)
    grid = _np.atleast_1d(_np.asarray(energies, dtype=float)).tolist()
    _ensure_data()
    found, messages = _core.transmission_energies(texts, _float("wanted", wanted), grid, str(anomalous))
    _warn(messages)
    return found
