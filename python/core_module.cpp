// velarix._core: the UI-free calculations of Velarix for Python. The pure-Python package
// around it (python/velarix/) gives the public names, their docstrings and the result
// objects; this file turns numbers into numpy arrays and messages into exceptions and
// warnings.
//
// Messages: a calculation that velarix-calc refuses raises velarix._core.Refused (a
// ValueError) with the very text velarix-calc prints; what it prints as a warning comes back
// in the result's "warnings" list, which the Python side hands to warnings.warn. Long
// calculations release the GIL; the element tables are loaded once and then only read. Each
// calculation holds its own share of the tables it uses, so that a switch of the data folder
// in another thread (set_data_file) never frees tables still in use: the next calculation
// reads the new folder, the running one ends on the old tables.

#include <pybind11/complex.h>
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <exception>
#include <thread>
#include <complex>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/file_replace.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/reporter.h"
#include "calculation/atom_table.h"
#include "calculation/prepared_calculation.h"
#include "calculation/reflection_rows.h"
#include "calculation/reflection_table.h"
#include "cli/structure_input.h"
#include "core/absorption_edges.h"
#include "core/element_data_file.h"
#include "core/element_symbols.h"
#include "core/form_factor.h"
#include "core/cell_geometry.h"
#include "dynamical/dynamical_reflection.h"
#include "dynamical/two_beam.h"
#include "structure/crystal_library.h"
#include "structure/crystal_structure.h"
#include "structure/structure_file.h"
#include "layers/offset_unit.h"
#include "layers/stack_diffraction.h"
#include "layers/stack_loading.h"
#include "layers/stack_scan.h"
#include "core/physical_constants.h"
#include "core/anomalous_source.h"
#include "core/chantler_data_file.h"
#include "core/chantler_tables.h"
#include "core/element_factor_cache.h"
#include "cli/command_line.h"
#include "python/reflection_columns.h"
#include "python/measured_bindings.h"
#include "python/optics_module.h"

namespace py = pybind11;

namespace velarix::python {
namespace {

// Raised for everything velarix-calc refuses; a ValueError on the Python side.
struct Refused : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Collects messages while the GIL is released; joined into one text for a refusal.
class Collector final : public Reporter {
public:
    void Report(const Message& message) override { Texts.push_back(message.Text); }
    std::string Joined() const {
        std::string text;
        for (const std::string& t : Texts) {
            if (!text.empty()) text += '\n';
            text += TrimmedMessage(t);
        }
        return text;
    }
    static std::string TrimmedMessage(std::string text) {
        // velarix-calc's messages name the program first; the exception says where it came from.
        constexpr std::string_view PROGRAM_PREFIX = "velarix-calc: ";
        if (text.rfind(PROGRAM_PREFIX, 0) == 0) text.erase(0, PROGRAM_PREFIX.size());
        // The window's texts end in blanks (they pad message boxes); Python messages do not.
        while (!text.empty() && (text.back() == ' ' || text.back() == '\n')) text.pop_back();
        return text;
    }
    std::vector<std::string> Texts;
};

// --- Long calculations -------------------------------------------------------------------

// Runs work on a thread of its own while the calling thread, the GIL released, looks for a
// signal (Ctrl-C) every tenth of a second. A signal sets cancel, which the work polls; once
// the work has stopped, Python's exception (KeyboardInterrupt) is raised. An exception of the
// work itself is raised as it is.
constexpr auto SIGNAL_CHECK_INTERVAL = std::chrono::milliseconds(100);

template <class Work>
void RunInterruptibly(std::atomic<bool>& cancel, Work&& work) {
    std::exception_ptr failure;
    bool interrupted = false;
    {
        py::gil_scoped_release release;
        std::mutex mutex;
        std::condition_variable finished;
        bool done = false;
        std::thread worker([&] {
            try {
                work();
            } catch (...) {
                failure = std::current_exception();
            }
            std::lock_guard lock(mutex);
            done = true;
            finished.notify_all();
        });
        std::unique_lock lock(mutex);
        while (!finished.wait_for(lock, SIGNAL_CHECK_INTERVAL, [&] { return done; })) {
            if (interrupted) continue;
            lock.unlock();
            {
                py::gil_scoped_acquire acquire;
                interrupted = PyErr_CheckSignals() != 0;  // the error stays set for the raise below
            }
            if (interrupted) cancel = true;
            lock.lock();
        }
        lock.unlock();
        worker.join();
    }
    if (interrupted) throw py::error_already_set();
    if (failure) std::rethrow_exception(failure);
}

// --- Element tables --------------------------------------------------------------------

std::mutex tablesMutex;
std::shared_ptr<const ElementTables> tables;
std::string tablesFolder;  // the folder the tables came from
std::shared_ptr<const ChantlerTables> chantler;  // read when first chosen

// The folder given by the package (or by the user) is read the first time a calculation
// needs it, not at import, so that `import velarix` never fails for a data file.
void SetDataFolder(const std::string& folder) {
    std::lock_guard lock(tablesMutex);
    if (folder != tablesFolder) {
        tables.reset();
        chantler.reset();
    }
    tablesFolder = folder;
}

// A share of the tables: whoever uses them keeps the pointer until done.
std::shared_ptr<const ElementTables> Tables() {
    std::lock_guard lock(tablesMutex);
    if (!tables) {
        if (tablesFolder.empty())
            throw Refused("Velarix.Data was not found: set VELARIX_DATA or call velarix.set_data_file(path)");
        Collector messages;
        tables = LoadElementData(tablesFolder, messages);
        if (!tables) throw Refused(messages.Joined());
    }
    return tables;
}

// The chosen source of f' and f''; Chantler.Data is read the first time it is chosen. held
// keeps the Chantler tables the choice points to alive.
AnomalousChoice Anomalous(const std::string& keyword, std::shared_ptr<const ChantlerTables>& held) {
    const std::optional<AnomalousSource> source = AnomalousSourceFromKeyword(keyword);
    if (!source) throw Refused("anomalous is \"cl\" or \"chantler\", not \"" + keyword + "\"");
    AnomalousChoice choice;
    choice.Source = *source;
    if (*source == AnomalousSource::Chantler) {
        Tables();  // the folder, and a clear error when there is none
        std::lock_guard lock(tablesMutex);
        if (!chantler) {
            Collector messages;
            chantler = LoadChantlerData(tablesFolder, messages);
            if (!chantler) throw Refused(messages.Joined());
        }
        held = chantler;
        choice.Chantler = held.get();
    }
    return choice;
}

// --- Structures -------------------------------------------------------------------------

CrystalStructure ToStructure(const StructureRecord& record) { return StructureFromRecord(record); }

std::string DataFolder() {
    std::lock_guard lock(tablesMutex);
    return tablesFolder;
}

// A structure file, or with an empty path the library crystal named by crystal.
StructureRecord ReadStructure(const std::string& path, const std::string& crystal, std::optional<std::string> block,
                              std::optional<double> debyeTemperature, std::vector<std::string>& warnings,
                              std::string& source) {
    cli::StructureOptions options;
    options.Crystal = crystal;
    if (block) options.Block = *block;
    if (debyeTemperature) {
        if (!(*debyeTemperature >= 0 && *debyeTemperature <= cli::MAX_DEBYE_TEMPERATURE))
            throw Refused("the Debye temperature must be a number from 0 to 999999 K, not " +
                          FormatNumber(*debyeTemperature));
        options.DebyeTemperature = debyeTemperature;
    }
    if (auto problem = cli::CheckStructureOptions(path, options)) throw Refused(*problem);
    Collector messages;
    std::optional<StructureRecord> record = cli::LoadStructureRecord(path, options, DataFolder(), messages, &source);
    if (!record) throw Refused(messages.Joined());
    for (const std::string& text : messages.Texts) warnings.push_back(Collector::TrimmedMessage(text));
    return *record;
}

// --- Reflections --------------------------------------------------------------------------

struct Conditions {
    std::string EnergyText, TemperatureText;
    int Polarization = 0;
    AnomalousChoice Anomalous;
    std::shared_ptr<const ChantlerTables> ChantlerHeld;  // what Anomalous points to
};

// The energy reaches the calculation as the text the window's energy box would hold, as in
// velarix-calc, so that both give the same bits.
Conditions ReadConditions(std::optional<double> energy, std::optional<double> wavelength, double temperature,
                          const std::string& polarization, const std::string& anomalous = "cl") {
    if (energy && wavelength) throw Refused("give either energy or wavelength, not both");
    if (energy && !(*energy > 0 && std::isfinite(*energy)))
        throw Refused("the energy must be a positive number, not " + FormatNumber(*energy));
    if (wavelength && !(*wavelength > 0 && std::isfinite(*wavelength)))
        throw Refused("the wavelength must be a positive number, not " + FormatNumber(*wavelength));
    if (!(temperature >= MIN_CRYSTAL_TEMPERATURE && std::isfinite(temperature)))
        throw Refused("the temperature must be a number of at least 1e-6 K, not " + FormatNumber(temperature));
    Conditions c;
    if (polarization == "sigma")
        c.Polarization = 0;
    else if (polarization == "pi")
        c.Polarization = 1;
    else
        throw Refused("polarization is \"sigma\" or \"pi\", not \"" + polarization + "\"");
    const double energyKev = energy ? *energy : HC_KEV_ANGSTROM / wavelength.value_or(cli::DEFAULT_WAVELENGTH);
    c.EnergyText = FormatNumber(energyKev);
    c.TemperatureText = FormatNumber(temperature);
    c.Anomalous = Anomalous(anomalous, c.ChantlerHeld);
    return c;
}


template <class T>
py::array_t<T> Array(const std::vector<T>& values) {
    py::array_t<T> a(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), a.mutable_data());
    return a;
}

struct TableOutcome {
    std::vector<MillerIndices> Hkl;
    std::vector<ReflectionResult> Results;
    std::vector<int> Multiplicity;
    bool Unique = false;
    std::vector<std::string> Warnings;
};

std::vector<std::string> Trimmed(const std::vector<std::string>& texts) {
    std::vector<std::string> out;
    for (const std::string& t : texts) out.push_back(Collector::TrimmedMessage(t));
    return out;
}

// At most this many listed reflections are evaluated one by one, the GIL held.
constexpr std::size_t FEW_REFLECTIONS = 16;

// Evaluates the reflections of the request with the table engine, the GIL released.
TableOutcome EvaluateTable(const StructureRecord& record, const std::vector<MillerIndices>& listed, int maxIndex,
                           double minSpacing, bool unique, const Conditions& conditions) {
    const std::shared_ptr<const ElementTables> held = Tables();
    const ElementTables& elementTables = *held;
    TableOutcome outcome;
    outcome.Unique = unique;
    // A table is held whole in memory here (velarix-calc streams it): a grid is refused up
    // front beyond the rows a list down to d_min may have, not when memory runs out.
    if (maxIndex >= 0) {
        const auto side = static_cast<std::size_t>(2 * maxIndex + 1);
        const std::size_t count = listed.size() + side * side * side;
        if (count > MAX_LISTED_REFLECTIONS)
            throw Refused("the reflections up to max_index " + std::to_string(maxIndex) + " are " +
                          std::to_string(count) + ", more than " + std::to_string(MAX_LISTED_REFLECTIONS) +
                          ": please choose a smaller max_index");
    }
    std::atomic<bool> cancel = false;
    TableControl control;
    control.Cancel = &cancel;
    // A few listed reflections cost less than handing the GIL over to a worker and setting up the
    // table engine; they are evaluated here, the GIL held (a Ctrl-C has nothing to stop).
    const bool few = minSpacing <= 0 && maxIndex < 0 && listed.size() <= FEW_REFLECTIONS;
    Collector messages;
    const auto work = [&] {
    const CrystalStructure structure = ToStructure(record);
    PreparedCalculation prepared(elementTables, &structure, conditions.EnergyText, conditions.TemperatureText,
                                 conditions.Polarization, messages, conditions.Anomalous);
    prepared.UseFactorCache(&SharedElementFactorCache());
    if (prepared.Outcome() != CalculationOutcome::Completed) throw Refused(messages.Joined());
    if (few) {
        // The same results and messages as the table engine's, which gives each reflection
        // Evaluate's bits and reports in the order of the reflections.
        outcome.Hkl = listed;
        outcome.Results.reserve(listed.size());
        for (const MillerIndices& hkl : listed)
            outcome.Results.push_back(prepared.Evaluate(hkl[0], hkl[1], hkl[2], messages));
    } else if (minSpacing > 0) {
        const std::size_t count = CountReflections(SpacingRuns(prepared, minSpacing));
        if (count > MAX_LISTED_REFLECTIONS) throw Refused(Collector::TrimmedMessage(TooManyReflectionsMessage(count)));
        ReflectionListOptions options;
        options.MinSpacing = minSpacing;
        options.Unique = unique;
        std::vector<ReflectionListRow> rows = ListReflections(prepared, options, messages, control);
        for (ReflectionListRow& row : rows) {
            outcome.Hkl.push_back(row.Hkl);
            outcome.Results.push_back(row.Result);
            outcome.Multiplicity.push_back(row.Multiplicity);
        }
    } else {
        std::vector<ReflectionRun> runs;
        for (const MillerIndices& hkl : listed) runs.push_back({hkl[0], hkl[1], hkl[2], 1});
        if (maxIndex >= 0)
            for (const ReflectionRun& run : GridRuns(maxIndex)) runs.push_back(run);
        outcome.Results = EvaluateReflectionRuns(prepared, runs, messages, control);
        outcome.Hkl.reserve(outcome.Results.size());
        for (const ReflectionRun& run : runs)
            for (int i = 0; i < run.Count; ++i) outcome.Hkl.push_back({run.H, run.K, run.LFirst + i});
    }
    if (unique && minSpacing <= 0) {
        std::vector<ReflectionListRow> rows;
        for (std::size_t i = 0; i < outcome.Results.size(); ++i) {
            ReflectionListRow row;
            row.Hkl = outcome.Hkl[i];
            row.Result = outcome.Results[i];
            rows.push_back(std::move(row));
        }
        rows = MergeEqualRows(std::move(rows));
        outcome.Hkl.clear();
        outcome.Results.clear();
        for (const ReflectionListRow& row : rows) {
            outcome.Hkl.push_back(row.Hkl);
            outcome.Results.push_back(row.Result);
            outcome.Multiplicity.push_back(row.Multiplicity);
        }
    }
    };
    if (few)
        work();
    else
        RunInterruptibly(cancel, work);
    outcome.Warnings = Trimmed(messages.Texts);
    return outcome;
}

std::vector<MillerIndices> ReadIndices(const py::object& given) {
    // One reflection comes as a tuple of three ints (the package has checked them), without
    // the cost of an array.
    if (PyTuple_CheckExact(given.ptr()) && PyTuple_GET_SIZE(given.ptr()) == 3) {
        const py::tuple triple = py::reinterpret_borrow<py::tuple>(given);
        return {{triple[0].cast<int>(), triple[1].cast<int>(), triple[2].cast<int>()}};
    }
    const auto hkl = given.cast<py::array_t<int, py::array::c_style | py::array::forcecast>>();
    std::vector<MillerIndices> listed;
    if (hkl.ndim() != 2 || hkl.shape(1) != 3) throw Refused("hkl must be an array of shape (N, 3)");
    const auto view = hkl.unchecked<2>();
    for (py::ssize_t i = 0; i < view.shape(0); ++i) listed.push_back({view(i, 0), view(i, 1), view(i, 2)});
    return listed;
}

ReflectionRows Reflections(const StructureRecord& record, const py::object& hkl, int maxIndex,
                           double minSpacing, bool unique, std::optional<double> energy,
                           std::optional<double> wavelength, double temperature, const std::string& polarization,
                           const std::string& anomalous) {
    const Conditions conditions = ReadConditions(energy, wavelength, temperature, polarization, anomalous);
    const std::vector<MillerIndices> listed = ReadIndices(hkl);
    TableOutcome table = EvaluateTable(record, listed, maxIndex, minSpacing, unique, conditions);
    ReflectionRows rows;
    rows.Hkl = std::move(table.Hkl);
    rows.Results = std::move(table.Results);
    if (table.Unique) rows.Multiplicity = std::move(table.Multiplicity);
    rows.Warnings = std::move(table.Warnings);
    return rows;
}

// velarix-calc scan: the reflection at every energy (keV) or temperature (K) of values.
ReflectionRows Scan(const StructureRecord& record, const std::array<int, 3>& hkl, const std::vector<double>& values,
                    bool overEnergies, std::optional<double> energy, std::optional<double> wavelength, double temperature,
                    const std::string& polarization, const std::string& anomalous) {
    const Conditions conditions = ReadConditions(energy, wavelength, temperature, polarization, anomalous);
    for (const double v : values)
        if (!(std::isfinite(v) && v > 0))
            throw Refused(std::string(overEnergies ? "energies" : "temperatures") +
                          " must be positive numbers, not " + FormatNumber(v));
    const std::shared_ptr<const ElementTables> held = Tables();
    const ElementTables& elementTables = *held;
    std::vector<ScanPoint> points;
    Collector messages;
    std::atomic<bool> cancel = false;
    TableControl control;
    control.Cancel = &cancel;
    RunInterruptibly(cancel, [&] {
        const CrystalStructure structure = ToStructure(record);
        ScanRequest request;
        request.Structure = &structure;
        request.Hkl = hkl;
        request.Variable = overEnergies ? ScanVariable::Energy : ScanVariable::Temperature;
        request.Values = values;
        request.EnergyText = conditions.EnergyText;
        request.TemperatureText = conditions.TemperatureText;
        request.Polarization = conditions.Polarization;
        request.Anomalous = conditions.Anomalous;
        points = ScanReflection(elementTables, request, messages, control);
    });
    ReflectionRows rows;
    rows.Hkl.assign(points.size(), hkl);
    for (const ScanPoint& point : points) {
        rows.Results.push_back(point.Result);
        rows.Scanned.push_back(point.Value);
    }
    rows.ScannedName = overEnergies ? "energy" : "temperature";
    rows.Warnings = Trimmed(messages.Texts);
    return rows;
}

// velarix-calc atom: f0 at q, f', f'' and the cross-section term at each energy (keV).
py::dict Atom(const std::string& symbol, const std::vector<double>& energies, double q, const std::string& anomalous) {
    const int z = LookupElementSymbol(symbol);
    if (z == 0) throw Refused("unknown element symbol \"" + symbol + "\"");
    if (!(q >= 0 && std::isfinite(q))) throw Refused("q must be a number of at least 0, not " + FormatNumber(q));
    for (const double e : energies)
        if (!(std::isfinite(e) && e > 0)) throw Refused("energies must be positive numbers, not " + FormatNumber(e));
    const std::shared_ptr<const ElementTables> held = Tables();
    const ElementTables& elementTables = *held;
    std::shared_ptr<const ChantlerTables> chantlerHeld;
    const AnomalousChoice choice = Anomalous(anomalous, chantlerHeld);
    Collector messages;
    std::optional<std::vector<AtomRow>> rows;
    {
        py::gil_scoped_release release;
        rows = ComputeAtomRows(elementTables, z, energies, q, messages, choice);
    }
    if (!rows) throw Refused(messages.Joined());
    const std::size_t n = rows->size();
    std::vector<double> f0(n), fp(n), fpp(n), fcompt(n);
    for (std::size_t i = 0; i < n; ++i) {
        const AtomRow& row = (*rows)[i];
        if (!AtomRowIsFinite(row))
            throw Refused(Collector::TrimmedMessage(std::string(OUT_OF_RANGE_MESSAGE)) + " (" +
                          FormatNumber(row.EnergyKev) + " keV)");
        f0[i] = row.F0;
        fp[i] = row.FPrime;
        fpp[i] = row.FDoublePrime;
        fcompt[i] = row.CrossSectionTerm;
    }
    py::dict out;
    out["energy"] = Array(energies);
    out["q"] = q;
    out["f0"] = Array(f0);
    out["fp"] = Array(fp);
    out["fpp"] = Array(fpp);
    out["fcompt"] = Array(fcompt);
    out["warnings"] = Trimmed(messages.Texts);
    return out;
}

std::vector<std::pair<std::string, double>> Edges(const std::string& symbol) {
    const int z = LookupElementSymbol(symbol);
    if (z == 0) throw Refused("unknown element symbol \"" + symbol + "\"");
    std::vector<std::pair<std::string, double>> edges;
    const std::shared_ptr<const ElementTables> held = Tables();
    for (const AbsorptionEdge& edge : AbsorptionEdges(*held, z)) edges.emplace_back(edge.Shell, edge.EnergyKev);
    return edges;
}

CrystalPlate ReadPlate(const std::string& geometry, double asymmetry, std::optional<double> thickness) {
    CrystalPlate plate;
    if (geometry == "bragg")
        plate.Geometry = DiffractionGeometry::Bragg;
    else if (geometry == "laue")
        plate.Geometry = DiffractionGeometry::Laue;
    else
        throw Refused("geometry is \"bragg\" or \"laue\", not \"" + geometry + "\"");
    if (!(std::fabs(asymmetry) < 90))
        throw Refused("the asymmetry needs an angle in degrees between -90 and 90, not " + FormatNumber(asymmetry));
    plate.AsymmetryDegrees = asymmetry;
    if (thickness) {
        if (!(*thickness > 0 && std::isfinite(*thickness)))
            throw Refused("the thickness needs a positive number of micrometres, not " + FormatNumber(*thickness));
        plate.ThicknessUm = thickness;
    }
    if (plate.Geometry == DiffractionGeometry::Laue && !plate.ThicknessUm)
        throw Refused("the Laue geometry needs a thickness");
    return plate;
}

std::string HklText(const MillerIndices& hkl) {
    return std::to_string(hkl[0]) + " " + std::to_string(hkl[1]) + " " + std::to_string(hkl[2]);
}

// The two-beam case of one reflection, or the refusal velarix-calc gives for it.
TwoBeamCase PrepareReflection(const StructureRecord& record, const MillerIndices& hkl, const CrystalPlate& plate,
                              const Conditions& conditions, Collector& messages) {
    if (hkl == MillerIndices{0, 0, 0}) throw Refused("0 0 0 is the forward beam, not a reflection");
    const std::shared_ptr<const ElementTables> held = Tables();
    const ElementTables& elementTables = *held;
    const CrystalStructure structure = ToStructure(record);
    DynamicalCalculation calculation(elementTables, &structure, conditions.EnergyText, conditions.TemperatureText,
                                     messages, conditions.Anomalous);
    if (calculation.Outcome() != CalculationOutcome::Completed) throw Refused(messages.Joined());
    const DynamicalReflection reflection =
        calculation.Evaluate(hkl[0], hkl[1], hkl[2], plate, conditions.Polarization, messages);
    if (reflection.Reflection.Outcome == CalculationOutcome::NoDiffraction) {
        std::string spacing;
        AppendFieldText(spacing, reflection.Reflection, SPACING_FIELD);
        throw Refused(HklText(hkl) + ": No diffraction! (d = " + spacing + " angstrom)");
    }
    if (!reflection.Input) throw Refused(messages.Joined());
    std::string problem;
    const std::optional<TwoBeamCase> twoBeam = PrepareTwoBeam(*reflection.Input, &problem);
    if (!twoBeam) throw Refused(HklText(hkl) + ": " + problem);
    if (const std::string grazing = GrazingWarning(*twoBeam); !grazing.empty())
        messages.Warn(HklText(hkl) + ": " + grazing);
    return *twoBeam;
}

// velarix-calc dynamical for one reflection: theta (degrees) and the quantities in the units
// of its columns.
py::dict Dynamical(const StructureRecord& record, const MillerIndices& hkl, std::optional<double> energy,
                   std::optional<double> wavelength, double temperature, const std::string& polarization,
                   const std::string& geometry, double asymmetry, std::optional<double> thickness,
                   const std::string& anomalous) {
    const Conditions conditions = ReadConditions(energy, wavelength, temperature, polarization, anomalous);
    const CrystalPlate plate = ReadPlate(geometry, asymmetry, thickness);
    Collector messages;
    const TwoBeamCase twoBeam = PrepareReflection(record, hkl, plate, conditions, messages);
    const DynamicalQuantities q = ComputeDynamicalQuantities(twoBeam);
    py::dict out;
    out["theta"] = twoBeam.BraggAngle * 180 / M_PI;
    out["shift"] = q.ShiftMicroradians;
    out["darwin_width"] = q.DarwinWidthMicroradians;
    out["darwin_width_energy"] = q.DarwinWidthEnergyEv;
    out["extinction_length"] = q.ExtinctionLengthUm;
    out["absorption_depth"] = q.AbsorptionDepthUm;
    out["peak_reflectivity"] = q.PeakReflectivity;
    out["integrated_reflectivity"] = q.IntegratedReflectivityMicroradians;
    out["fwhm"] = q.FwhmMicroradians;
    out["chi0"] = std::conj(twoBeam.Chi0);
    out["warnings"] = Trimmed(messages.Texts);
    return out;
}

// velarix-calc rocking: reflectivity and transmission at each offset (µrad for an angle scan,
// meV for an energy scan); no offsets: the default range of velarix-calc.
py::dict Rocking(const StructureRecord& record, const MillerIndices& hkl, std::optional<std::vector<double>> offsets,
                 const std::string& scan, std::optional<double> energy, std::optional<double> wavelength,
                 double temperature, const std::string& polarization, const std::string& geometry, double asymmetry,
                 std::optional<double> thickness, const std::string& anomalous) {
    const Conditions conditions = ReadConditions(energy, wavelength, temperature, polarization, anomalous);
    const CrystalPlate plate = ReadPlate(geometry, asymmetry, thickness);
    ScanKind kind;
    if (scan == "angle")
        kind = ScanKind::Angle;
    else if (scan == "energy")
        kind = ScanKind::Energy;
    else
        throw Refused("scan is \"angle\" or \"energy\", not \"" + scan + "\"");
    if (offsets)
        for (const double o : *offsets)
            if (!std::isfinite(o)) throw Refused("offsets must be finite numbers, not " + FormatNumber(o));
    Collector messages;
    const TwoBeamCase twoBeam = PrepareReflection(record, hkl, plate, conditions, messages);
    std::vector<double> x;
    if (offsets) {
        x = *offsets;
    } else {
        const ScanRange range = DefaultScanRange(twoBeam, kind);
        x = PointRange(range.Start, range.Stop, DEFAULT_SCAN_POINTS);
    }
    if (!x.empty()) {
        const auto [low, high] = std::minmax_element(x.begin(), x.end());
        if (const std::string problem = ScanOffsetProblem(twoBeam, kind, *low, *high); !problem.empty())
            throw Refused(problem);
    }
    std::vector<CurvePoint> points;
    std::atomic<bool> cancel = false;
    RunInterruptibly(cancel, [&] {
        // In pieces, so that a Ctrl-C is followed within a piece's time.
        constexpr std::size_t PIECE = 4096;
        points.reserve(x.size());
        for (std::size_t begin = 0; begin < x.size() && !cancel; begin += PIECE) {
            const std::vector<CurvePoint> piece = ComputeRockingCurve(
                twoBeam, kind, std::span<const double>(x).subspan(begin, std::min(PIECE, x.size() - begin)));
            points.insert(points.end(), piece.begin(), piece.end());
        }
    });
    std::vector<double> r(points.size()), t(points.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
        r[i] = points[i].Reflectivity;
        t[i] = points[i].Transmission;
    }
    py::dict out;
    out["offset"] = Array(x);
    out["reflectivity"] = Array(r);
    out["transmission"] = Array(t);
    out["warnings"] = Trimmed(messages.Texts);
    return out;
}

// Density (g/cm^3) and cell volume (Å^3) at a temperature, as the main window shows them for 0 0 0.
std::pair<double, double> DensityAndVolume(const StructureRecord& record, double temperature) {
    const Conditions conditions = ReadConditions(std::nullopt, std::nullopt, temperature, "sigma");
    const CrystalStructure structure = ToStructure(record);
    Collector messages;
    const std::shared_ptr<const ElementTables> held = Tables();
    PreparedCalculation prepared(*held, &structure, conditions.EnergyText, conditions.TemperatureText, 0, messages);
    if (prepared.Outcome() != CalculationOutcome::Completed) throw Refused(messages.Joined());
    const ReflectionResult result = prepared.Evaluate(0, 0, 0, messages);
    if (!HasNumber(result, DENSITY_FIELD)) throw Refused(messages.Joined());
    const CellGeometry cell = ComputeCellGeometry(structure.A, structure.B, structure.C, structure.Alpha,
                                                  structure.Beta, structure.Gamma, structure.ExpansionCoefficient,
                                                  prepared.Temperature(), 0, 0, 0, structure.ThermalLaw);
    return {result.Values[DENSITY_FIELD], cell.Volume};
}

// A layer stack file prepared for one reflection, its materials found in the crystal library
// or beside the stack file, as velarix-calc rocking --layers reads it.
PreparedStack PrepareStackFile(const std::string& path, const MillerIndices& hkl, const Conditions& conditions,
                               const std::string& polarization, const std::string& incidence,
                               Collector& messages) {
    const std::shared_ptr<const ElementTables> held = Tables();
    const ElementTables& elementTables = *held;
    StackReflection reflection;
    reflection.H = hkl[0], reflection.K = hkl[1], reflection.L = hkl[2];
    reflection.EnergyKev = ParseNumber(conditions.EnergyText.c_str());
    reflection.Temperature = ParseNumber(conditions.TemperatureText.c_str());
    reflection.Polarization = polarization == "unpolarized" ? StackPolarization::Unpolarized
                              : polarization == "pi"        ? StackPolarization::Pi
                                                            : StackPolarization::Sigma;
    reflection.Anomalous = conditions.Anomalous;
    if (incidence == "low")
        reflection.Side = Incidence::Low;
    else if (incidence == "high")
        reflection.Side = Incidence::High;
    else
        throw Refused("incidence is \"low\" or \"high\", not \"" + incidence + "\"");
    std::string problem;
    const std::optional<LayerStack> stack = LoadStackFile(path, DataFolder(), std::nullopt, messages, &problem);
    if (!stack) throw Refused(problem);
    std::optional<PreparedStack> prepared = PrepareStack(elementTables, *stack, reflection, messages, &problem);
    if (!prepared) throw Refused(problem);
    return std::move(*prepared);
}

StackScanKind ReadStackScan(const std::string& scan) {
    if (scan == "omega") return StackScanKind::Omega;
    if (scan == "omega-2theta") return StackScanKind::OmegaTwoTheta;
    throw Refused("scan is \"omega\" or \"omega-2theta\", not \"" + scan + "\"");
}

OffsetUnit ReadOffsetUnit(const std::string& unit) {
    if (const std::optional<OffsetUnit> read = OffsetUnitFromKeyword(unit)) return *read;
    throw Refused("unit is \"arcsec\" or \"urad\", not \"" + unit + "\"");
}

// velarix-calc rocking --layers: the reflectivity at each offset from the substrate's Bragg
// angle, with an optional Gaussian resolution (FWHM), both in the unit (arcsec or µrad).
py::dict StackCurve(const std::string& path, const MillerIndices& hkl, std::optional<std::vector<double>> offsets,
                    const std::string& scan, const std::string& incidence, std::optional<double> energy,
                    std::optional<double> wavelength, double temperature, const std::string& polarization,
                    std::optional<double> resolution, const std::string& anomalous, const std::string& unit) {
    const bool unpolarized = polarization == "unpolarized";
    const Conditions conditions =
        ReadConditions(energy, wavelength, temperature, unpolarized ? std::string("sigma") : polarization, anomalous);
    StackScanRequest request;
    request.Kind = ReadStackScan(scan);
    request.Unit = ReadOffsetUnit(unit);
    if (resolution && !IsStackResolution(*resolution, request.Unit))
        throw Refused("the resolution must be a number of " + unit + " from 0 to " +
                      FormatNumber(MaxStackResolution(request.Unit)) + ", not " +
                      FormatNumber(*resolution));
    request.Resolution = resolution.value_or(0);
    if (offsets) {
        for (const double o : *offsets)
            if (!std::isfinite(o)) throw Refused("offsets must be finite numbers, not " + FormatNumber(o));
        // The resolution weighs each point by its share of the axis: the points must be in order.
        if (request.Resolution > 0 && !std::is_sorted(offsets->begin(), offsets->end()))
            throw Refused("with a resolution the offsets must rise");
    }
    request.Offsets = std::move(offsets);
    Collector messages;
    const PreparedStack prepared = PrepareStackFile(path, hkl, conditions, polarization, incidence, messages);
    StackScanCurve curve;
    std::atomic<bool> cancel = false;
    request.Cancel = &cancel;
    RunInterruptibly(cancel, [&] { curve = ComputeStackScan(prepared, request); });
    if (!curve.Problem.empty()) throw Refused(curve.Problem);
    py::dict out;
    out["offset"] = Array(curve.Offsets);
    out["reflectivity"] = Array(curve.Reflectivity);
    out["warnings"] = Trimmed(messages.Texts);
    return out;
}

// velarix-calc dynamical --layers: each layer's strained cell, spacing and peak offset (arcsec
// or µrad).
py::dict StackLayers(const std::string& path, const MillerIndices& hkl, const std::string& scan,
                     const std::string& incidence, std::optional<double> energy, std::optional<double> wavelength,
                     double temperature, const std::string& anomalous, const std::string& unit) {
    const Conditions conditions = ReadConditions(energy, wavelength, temperature, "sigma", anomalous);
    const StackScanKind kind = ReadStackScan(scan);
    const OffsetUnit offsetUnit = ReadOffsetUnit(unit);
    Collector messages;
    const PreparedStack prepared = PrepareStackFile(path, hkl, conditions, "sigma", incidence, messages);
    py::list names, laws;
    std::vector<double> thickness, relaxation, inPlane, normal, spacing;
    const auto add = [&](const LayerReflection& layer) {
        names.append(layer.Name);
        laws.append(layer.LatticeLaw.empty() ? std::string("-") : layer.LatticeLaw);
        thickness.push_back(layer.ThicknessNm);
        relaxation.push_back(layer.Relaxation);
        inPlane.push_back(layer.Strain.InPlaneLattice);
        normal.push_back(layer.Strain.NormalLattice);
        spacing.push_back(layer.Spacing);
    };
    add(prepared.Substrate);
    for (const LayerReflection& layer : prepared.Layers) add(layer);
    py::dict out;
    out["material"] = names;
    out["thickness"] = Array(thickness);
    out["relaxation"] = Array(relaxation);
    out["a_parallel"] = Array(inPlane);
    out["a_perpendicular"] = Array(normal);
    out["d"] = Array(spacing);
    out["peak_offset"] = Array(StackPeakOffsets(prepared, kind, offsetUnit));
    out["lattice_law"] = laws;
    out["warnings"] = Trimmed(messages.Texts);
    return out;
}

}  // namespace
}  // namespace velarix::python

namespace vp = velarix::python;
using velarix::AtomSite;
using velarix::StructureRecord;

PYBIND11_MODULE(_core, m) {
    m.doc() = "Velarix's calculations (compiled part); use the velarix package.";
    py::register_exception<vp::Refused>(m, "Refused", PyExc_ValueError);
    vp::RegisterReflectionRows(m);

    m.def("set_data_folder", &vp::SetDataFolder, py::arg("folder"));

    py::class_<AtomSite>(m, "AtomSite")
        .def(py::init<>())
        .def_readwrite("atomic_number", &AtomSite::AtomicNumber)
        .def_readwrite("x", &AtomSite::X)
        .def_readwrite("y", &AtomSite::Y)
        .def_readwrite("z", &AtomSite::Z)
        .def_readwrite("occupancy", &AtomSite::Occupancy)
        .def_readwrite("b_iso", &AtomSite::DisplacementB)
        .def_readwrite("b_iso_temperature", &AtomSite::DisplacementTemperature);

    py::class_<StructureRecord>(m, "StructureRecord")
        .def(py::init<>())
        .def_readwrite("name", &StructureRecord::CrystalName)
        .def_readwrite("a", &StructureRecord::A)
        .def_readwrite("b", &StructureRecord::B)
        .def_readwrite("c", &StructureRecord::C)
        .def_readwrite("alpha", &StructureRecord::Alpha)
        .def_readwrite("beta", &StructureRecord::Beta)
        .def_readwrite("gamma", &StructureRecord::Gamma)
        .def_readwrite("debye_temperature", &StructureRecord::DebyeTemperature)
        .def_readwrite("expansion", &StructureRecord::ExpansionCoefficient)
        .def_readwrite("atoms", &StructureRecord::Atoms);

    m.def("read_structure", [](const std::string& path, const std::string& crystal, std::optional<std::string> block,
                               std::optional<double> debye) {
        std::vector<std::string> warnings;
        std::string source;
        StructureRecord record = vp::ReadStructure(path, crystal, block, debye, warnings, source);
        return py::make_tuple(record, warnings, source);
    });
    m.def("crystals", [] {
        const std::string folder = vp::DataFolder();
        const auto library = velarix::FindCrystalLibrary(folder);
        if (!library) throw vp::Refused(velarix::CrystalLibraryMissingMessage(folder));
        vp::Collector messages;
        py::list out;
        for (const velarix::LibraryCrystal& c : velarix::ReadCrystalLibrary(*library, messages)) {
            py::dict entry;
            entry["name"] = c.Name;
            entry["formula"] = c.Formula;
            entry["space_group"] = c.SpaceGroup;
            entry["structure_type"] = c.StructureType;
            entry["cell"] = py::make_tuple(c.A, c.B, c.C, c.Alpha, c.Beta, c.Gamma);
            entry["density"] = c.PublishedDensity;
            entry["debye_temperature"] = c.DebyeTemperature;
            entry["expansion"] = c.ExpansionCoefficient;
            entry["reference"] = c.Reference;
            py::dict elastic;
            for (const auto& [name, value] : {std::pair{"C11", c.Elastic.C11}, {"C12", c.Elastic.C12},
                                              {"C13", c.Elastic.C13}, {"C33", c.Elastic.C33}, {"C44", c.Elastic.C44}})
                if (value > 0) elastic[name] = value;
            entry["elastic"] = elastic;
            entry["path"] = c.Path.string();
            out.append(entry);
        }
        return py::make_tuple(out, messages.Texts);
    });
    m.def("write_structure", [](const std::string& path, const StructureRecord& record, const std::string& source) {
        if (std::string problem = velarix::StructureOutputNameProblem(path); !problem.empty())
            throw vp::Refused(problem);
        if (!source.empty() && velarix::IsSameFile(source, path))
            throw vp::Refused("\"" + path + "\" is the file this structure was read from, \"" + source +
                              "\"; write a new file and leave that one as it is");
        if (std::string problem = velarix::StructureRecordProblem(record); !problem.empty())
            throw vp::Refused(path + ": the structure would not read back: " + problem);
        vp::Collector messages;
        int systemError = 0;
        const auto failure = velarix::WriteStructureFile(path, record, &systemError);
        if (failure != velarix::StructureWriteFailure::None) {
            velarix::ReportStructureWriteFailure(failure, path, messages, systemError);
            throw vp::Refused(messages.Joined());
        }
        std::vector<std::string> warnings;
        if (std::string loss = velarix::StructureWriteLossMessage(path, record); !loss.empty())
            warnings.push_back(std::move(loss));
        return warnings;
    });
    m.def("structure_problem", &velarix::StructureRecordProblem);
    m.def("clean_structure_name", [](const std::string& name) { return velarix::CleanStructureName(name); });
    m.def("structure_text", &velarix::FormatStructureText);
    m.def("element_symbol", [](int z) { return std::string(velarix::ElementSymbols.at(z)); });
    m.def("atomic_number", [](const std::string& symbol) { return velarix::LookupElementSymbol(symbol); });
    m.def("reflections", &vp::Reflections);
    m.def("scan", &vp::Scan);
    m.def("atom", &vp::Atom);
    m.def("edges", &vp::Edges);
    m.def("dynamical", &vp::Dynamical);
    m.def("rocking", &vp::Rocking);
    m.def("density_and_volume", &vp::DensityAndVolume);
    m.def("stack_curve", &vp::StackCurve);
    m.def("stack_layers", &vp::StackLayers);
    const vp::ModuleServices services{&vp::Tables, &vp::DataFolder, &vp::Anomalous,
                                      [](const std::string& problem) { throw vp::Refused(problem); },
                                      &vp::Collector::TrimmedMessage};
    vp::BindMeasuredScans(m, services);
    vp::RegisterOptics(m, services);
}
