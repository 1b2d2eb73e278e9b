#include "python/optics_module.h"

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "base/number_format.h"
#include "layers/filter_transmission.h"
#include "layers/optics_request.h"
#include "layers/reflectivity_stack.h"
#include "structure/crystal_library.h"

namespace py = pybind11;

namespace velarix::python {
namespace {

class Collector final : public Reporter {
public:
    void Report(const Message& message) override { Texts.push_back(message.Text); }
    std::vector<std::string> Texts;
};

py::array_t<double> Array(const std::vector<double>& values) {
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

py::list Trimmed(const ModuleServices& support, const std::vector<std::string>& texts) {
    py::list list;
    for (const std::string& text : texts) list.append(support.Trim(text));
    return list;
}

// The filters of --filter texts: a formula with its density, or a crystal of the library (or a
// structure file, relative to the working folder).
std::vector<Filter> ResolveFilters(const ModuleServices& s, const std::vector<std::string>& filterTexts,
                                   Reporter& messages) {
    if (filterTexts.empty()) s.Refuse("give at least one filter");
    std::vector<FilterText> texts;
    std::string problem;
    for (const std::string& text : filterTexts) {
        std::optional<FilterText> read = ReadFilterText(text, &problem);
        if (!read) s.Refuse(problem);
        texts.push_back(std::move(*read));
    }
    const std::shared_ptr<const ElementTables> held = s.Tables();
    const ElementTables& tables = *held;
    std::vector<LibraryCrystal> library;
    if (const auto folder = FindCrystalLibrary(s.DataFolder())) library = ReadCrystalLibrary(*folder, messages);
    const MaterialLookup lookup = LibraryMaterialLookup(library, std::filesystem::current_path(), messages);
    std::vector<Filter> filters;
    for (const FilterText& text : texts) {
        std::optional<Filter> filter = ResolveFilter(tables, text, lookup, &problem);
        if (!filter) s.Refuse(text.Material + ": " + problem);
        filters.push_back(std::move(*filter));
    }
    return filters;
}

void CheckEnergies(const ModuleServices& s, const std::vector<double>& energies) {
    for (const double energy : energies)
        if (!(energy > 0 && energy <= MAX_OPTICS_ENERGY_KEV))
            s.Refuse("the energies must be numbers of keV above 0 and at most " + FormatNumber(MAX_OPTICS_ENERGY_KEV) +
                     ", not " + FormatNumber(energy));
}

}  // namespace

void RegisterOptics(py::module_& module, ModuleServices support) {
    auto shared = std::make_shared<ModuleServices>(std::move(support));

    // velarix-calc reflectivity --layers STACK: values on the axis (None: the default range).
    module.def("reflectivity", [shared](const std::string& path, std::optional<std::vector<double>> values,
                                        const std::string& axisName, std::optional<double> energy, double resolution,
                                        std::optional<std::pair<double, double>> footprint, double scale,
                                        double background, const std::string& anomalous) {
        const ModuleServices& s = *shared;
        std::string problem;
        const std::optional<ReflectivityAxis> axis = ReadReflectivityAxis(axisName, &problem);
        if (!axis) s.Refuse(problem);
        const double energyKev = energy.value_or(DEFAULT_OPTICS_ENERGY_KEV);
        if (!ReadOpticsEnergy(FormatG(energyKev, 17), &problem)) s.Refuse(problem);
        if (!ReadReflectivityResolution(FormatG(resolution, 17), &problem)) s.Refuse(problem);
        ReflectivityInstrument instrument;
        instrument.ResolutionDegrees = resolution;
        if (footprint) {
            if (!ReadFootprint(FormatG(footprint->first, 17) + ":" + FormatG(footprint->second, 17), &problem))
                s.Refuse(problem);
            instrument.SampleLengthMm = footprint->first;
            instrument.BeamWidthMm = footprint->second;
        }
        if (!(std::isfinite(scale) && scale >= 0)) s.Refuse("scale must be a finite number of 0 or more");
        if (!std::isfinite(background)) s.Refuse("background must be a finite number");
        instrument.Scale = scale;
        instrument.Background = background;
        std::vector<double> points = values ? *values : DefaultReflectivityRange(*axis, energyKev);
        if (const std::string bad = CheckReflectivityValues(points, *axis, energyKev); !bad.empty()) s.Refuse(bad);

        std::shared_ptr<const ChantlerTables> chantlerHeld;
        const AnomalousChoice choice = s.Anomalous(anomalous, chantlerHeld);
        const std::shared_ptr<const ElementTables> held = s.Tables();
        const ElementTables& tables = *held;
        Collector messages;
        const std::optional<CompositionStack> stack =
            LoadCompositionStack(tables, path, s.DataFolder(), messages, &problem);
        if (!stack) s.Refuse(problem);
        const std::optional<ReflectingStack> optics =
            OpticsOfStack(tables, *stack, energyKev, choice, messages, &problem);
        if (!optics) s.Refuse(path + ": " + problem);
        std::vector<double> curve;
        {
            py::gil_scoped_release release;
            const SpecularReflectivity model(*optics, energyKev);
            curve = ComputeReflectivityCurve(model, *axis, points, instrument);
        }
        py::dict out;
        out[py::str(std::string(ReflectivityAxisName(*axis)))] = Array(points);
        out["reflectivity"] = Array(curve);
        out["warnings"] = Trimmed(s, messages.Texts);
        return out;
    });

    // velarix-calc transmission --filter ...: filters as "MATERIAL:THICKNESS_UM" texts.
    module.def("transmission", [shared](const std::vector<std::string>& filterTexts,
                                        std::optional<std::vector<double>> given, const std::string& anomalous) {
        const ModuleServices& s = *shared;
        const std::vector<double> energies = given.value_or(std::vector<double>{DEFAULT_OPTICS_ENERGY_KEV});
        CheckEnergies(s, energies);
        Collector messages;
        std::string problem;
        const std::vector<Filter> filters = ResolveFilters(s, filterTexts, messages);
        std::shared_ptr<const ChantlerTables> chantlerHeld;
        const AnomalousChoice choice = s.Anomalous(anomalous, chantlerHeld);
        const std::shared_ptr<const ElementTables> held = s.Tables();
        const ElementTables& tables = *held;
        std::optional<std::vector<double>> transmission;
        {
            py::gil_scoped_release release;
            transmission = ComputeTransmission(tables, filters, energies, choice, messages, &problem);
        }
        if (!transmission) s.Refuse(problem);
        py::dict out;
        out["energy"] = Array(energies);
        out["transmission"] = Array(*transmission);
        out["warnings"] = Trimmed(s, messages.Texts);
        return out;
    });

    // The thickness (µm) of filter `which` that makes the filters pass `wanted` at the energy.
    module.def("transmission_thickness", [shared](const std::vector<std::string>& filterTexts, std::size_t which,
                                                  double wanted, std::optional<double> energy,
                                                  const std::string& anomalous) {
        const ModuleServices& s = *shared;
        const double energyKev = energy.value_or(DEFAULT_OPTICS_ENERGY_KEV);
        CheckEnergies(s, {energyKev});
        Collector messages;
        const std::vector<Filter> filters = ResolveFilters(s, filterTexts, messages);
        if (which >= filters.size()) s.Refuse("which names filter 0 to " + std::to_string(filters.size() - 1));
        std::string problem;
        std::shared_ptr<const ChantlerTables> chantlerHeld;
        const std::optional<double> thickness = ThicknessForTransmission(
            *s.Tables(), filters, which, wanted, energyKev, s.Anomalous(anomalous, chantlerHeld), messages, &problem);
        if (!thickness) s.Refuse(problem);
        return py::make_tuple(*thickness, Trimmed(s, messages.Texts));
    });

    // The energies within the ascending grid at which the filters pass `wanted`.
    module.def("transmission_energies", [shared](const std::vector<std::string>& filterTexts, double wanted,
                                                 const std::vector<double>& grid, const std::string& anomalous) {
        const ModuleServices& s = *shared;
        CheckEnergies(s, grid);
        if (!std::is_sorted(grid.begin(), grid.end())) s.Refuse("the energies must rise");
        Collector messages;
        const std::vector<Filter> filters = ResolveFilters(s, filterTexts, messages);
        std::string problem;
        std::shared_ptr<const ChantlerTables> chantlerHeld;
        const std::optional<std::vector<double>> energies = EnergiesForTransmission(
            *s.Tables(), filters, wanted, grid, s.Anomalous(anomalous, chantlerHeld), messages, &problem);
        if (!energies) s.Refuse(problem);
        return py::make_tuple(Array(*energies), Trimmed(s, messages.Texts));
    });
}

}  // namespace velarix::python
