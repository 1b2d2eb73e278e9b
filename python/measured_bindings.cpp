#include "python/measured_bindings.h"

#include <memory>
#include <optional>
#include <vector>

#include <pybind11/numpy.h>
#include <pybind11/stl.h>

#include "base/file_replace.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "base/reporter.h"
#include "cli/command_line.h"
#include "core/physical_constants.h"
#include "layers/stack_file.h"
#include "layers/stack_loading.h"
#include "measured/scan_file.h"
#include "requests/stack_fit.h"

namespace py = pybind11;

namespace velarix::python {
namespace {

py::array_t<double> Array(const std::vector<double>& values) {
    py::array_t<double> array(static_cast<py::ssize_t>(values.size()));
    std::copy(values.begin(), values.end(), array.mutable_data());
    return array;
}

std::optional<ScanAxis> ReadAxis(const std::optional<std::string>& axis, const ModuleServices& services) {
    if (!axis) return std::nullopt;
    const std::optional<ScanAxis> read = ScanAxisFromKeyword(*axis);
    if (!read) services.Refuse("axis is \"2theta\", \"omega\" or \"offset\", not \"" + *axis + "\"");
    return read;
}

MeasuredScan ReadScan(const std::string& path, int scan, const std::optional<std::string>& axis,
                      const ModuleServices& services) {
    if (scan < 1) services.Refuse("scan is the number of a scan of the file, from 1, not " + std::to_string(scan));
    ScanReadResult read = ReadScanFile(path, scan - 1, ReadAxis(axis, services));
    if (!read.Scan) services.Refuse(read.Problem);
    return std::move(*read.Scan);
}

class Collector final : public Reporter {
public:
    void Report(const Message& message) override { Texts.push_back(message.Text); }
    std::vector<std::string> Texts;
};

}  // namespace

void BindMeasuredScans(py::module_& m, ModuleServices services) {
    // A fitted stack's text, written through the safe replacement: a good file is never left
    // half written.
    m.def("write_stack_text", [services](const std::string& path, const std::string& text) {
        if (ReplaceFileContents(path, text) != FileWriteResult::Written)
            services.Refuse(path + ": the stack file could not be written");
    });

    m.def(
        "read_scan",
        [services](const std::string& path, int scan, std::optional<std::string> axis) {
            const MeasuredScan read = ReadScan(path, scan, axis, services);
            py::dict out;
            out["x"] = Array(read.X);
            out["intensity"] = Array(read.Intensity);
            out["error"] = read.Errors.empty() ? py::object(py::none()) : py::object(Array(read.Errors));
            out["axis"] = ScanAxisKeyword(read.Axis);
            out["unit"] = read.AxisUnit;
            out["scan_type"] = read.ScanType;
            out["wavelength"] = read.WavelengthAngstrom > 0 ? py::object(py::float_(read.WavelengthAngstrom))
                                                            : py::object(py::none());
            out["warnings"] = read.Warnings;
            return out;
        },
        py::arg("path"), py::arg("scan") = 1, py::arg("axis") = py::none());

    m.def(
        "fit_stack",
        [services](const std::string& stackPath, const std::string& measuredPath, const std::vector<int>& hkl,
                   std::vector<std::string> vary, std::vector<std::string> fix, std::optional<std::string> range,
                   int scan, std::optional<std::string> axis, const std::string& monochromator, double resolution,
                   bool poisson, unsigned seed, bool globalSearch, std::optional<double> energy,
                   std::optional<double> wavelength,
                   double temperature, const std::string& incidence, const std::string& scanKind,
                   const std::string& anomalous) {
            if (hkl.size() != 3) services.Refuse("hkl is three whole numbers");
            const MeasuredScan measured = ReadScan(measuredPath, scan, axis, services);
            std::shared_ptr<const ChantlerTables> chantlerHeld;  // for as long as the fit runs
            StackReflection reflection;
            reflection.H = hkl[0];
            reflection.K = hkl[1];
            reflection.L = hkl[2];
            const double defaultKev = HC_KEV_ANGSTROM / (wavelength ? *wavelength : cli::DEFAULT_WAVELENGTH);
            reflection.EnergyKev = energy || wavelength
                                       ? ParseNumber(FormatNumber(energy ? *energy : defaultKev).c_str())
                                       : FitEnergyKev(measured, ParseNumber(FormatNumber(defaultKev).c_str()));
            if (!(reflection.EnergyKev > 0) || !std::isfinite(reflection.EnergyKev))
                services.Refuse("the energy must be a positive number of keV");
            reflection.Temperature = temperature;
            reflection.Anomalous = services.Anomalous(anomalous, chantlerHeld);
            if (incidence != "low" && incidence != "high")
                services.Refuse("incidence is \"low\" or \"high\", not \"" + incidence + "\"");
            reflection.Side = incidence == "low" ? Incidence::Low : Incidence::High;
            StackFitSettings settings;
            settings.Vary = std::move(vary);
            settings.Fix = std::move(fix);
            settings.Range = range.value_or("");
            settings.Monochromator = monochromator;
            settings.ResolutionArcsec = resolution;
            settings.PoissonWeighted = poisson;
            settings.Seed = seed;
            settings.Global = globalSearch;
            if (scanKind != "omega" && scanKind != "omega-2theta")
                services.Refuse("scan_kind is \"omega\" or \"omega-2theta\", not \"" + scanKind + "\"");
            settings.OffsetScan = scanKind == "omega" ? StackScanKind::Omega : StackScanKind::OmegaTwoTheta;

            const std::shared_ptr<const ElementTables> held = services.Tables();
            const ElementTables& tables = *held;
            Collector messages;
            std::string problem;
            const std::optional<StackSource> source =
                OpenStackSource(stackPath, services.DataFolder(), std::nullopt, messages, &problem);
            if (!source) services.Refuse(problem);
            const std::unique_ptr<StackFit> fit =
                StackFit::Prepare(tables, *source, reflection, measured, settings, messages, &problem);
            if (!fit) services.Refuse(problem);
            FitResult result;
            std::vector<double> values, curve;
            bool curveMade = false;
            {
                py::gil_scoped_release release;
                result = fit->Run(fit->DefaultOptions());
                for (const FitParameter& p : result.Parameters) values.push_back(p.Value);
                curveMade = result.Problem.empty() && fit->Curve(values, fit->Scan().Offsets, curve);
            }
            if (!result.Problem.empty()) services.Refuse(result.Problem);
            if (!curveMade) services.Refuse("the fitted curve could not be worked out");

            py::list names, varied, sigma, minimum, maximum;
            std::vector<double> start, value;
            for (std::size_t i = 0; i < result.Parameters.size(); ++i) {
                const FitParameter& p = result.Parameters[i];
                names.append(p.Name);
                varied.append(p.Varied);
                start.push_back(fit->Parameters()[i].Value);
                value.push_back(p.Value);
                sigma.append(result.Sigma[i] ? py::object(py::float_(*result.Sigma[i])) : py::object(py::none()));
                minimum.append(p.Varied ? py::object(py::float_(p.Min)) : py::object(py::none()));
                maximum.append(p.Varied ? py::object(py::float_(p.Max)) : py::object(py::none()));
            }
            py::list correlations;
            for (const FitCorrelation& c : result.Correlations)
                correlations.append(py::make_tuple(result.Parameters[c.First].Name,
                                                   result.Parameters[c.Second].Name, c.Value));
            py::dict out;
            out["name"] = names;
            out["varied"] = varied;
            out["start"] = Array(start);
            out["value"] = Array(value);
            out["sigma"] = sigma;
            out["min"] = minimum;
            out["max"] = maximum;
            out["correlations"] = correlations;
            out["cost"] = result.Cost;
            out["reduced_chi_square"] = result.ReducedChiSquare;
            out["points"] = result.Points;
            out["evaluations"] = result.Evaluations;
            out["seconds"] = result.Seconds;
            out["offset"] = Array(fit->Scan().Offsets);
            out["measured"] = Array(fit->Scan().Intensity);
            out["curve"] = Array(curve);
            out["stack_text"] = StackText(fit->FittedStack(values));
            out["warnings"] = messages.Texts;
            return out;
        },
        py::arg("stack"), py::arg("measured"), py::arg("hkl"), py::arg("vary") = std::vector<std::string>{},
        py::arg("fix") = std::vector<std::string>{}, py::arg("range") = py::none(), py::arg("scan") = 1,
        py::arg("axis") = py::none(), py::arg("monochromator") = "none", py::arg("resolution") = 0.0,
        py::arg("poisson") = false, py::arg("seed") = 1u, py::arg("global_search") = true,
        py::arg("energy") = py::none(), py::arg("wavelength") = py::none(), py::arg("temperature") = 293.15, py::arg("incidence") = "low",
        py::arg("scan_kind") = "omega-2theta", py::arg("anomalous") = "cl");
}

}  // namespace velarix::python
