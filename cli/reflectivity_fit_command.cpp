#include "cli/reflectivity_fit_command.h"

#include <optional>
#include <vector>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "cli/fit_command.h"
#include "cli/measured_command.h"
#include "cli/table_commands.h"
#include "layers/optics_request.h"
#include "layers/reflectivity_stack.h"
#include "layers/stack_file.h"
#include "requests/reflectivity_fit.h"
#include "requests/stack_fit.h"

namespace velarix::cli {
namespace {

struct ReflectivityFitArguments {
    ScanFileOptions Scan;
    ReflectivityFitSettings Settings;
    std::string StackPath;
    std::string Output;
    std::optional<double> EnergyKev;
    AnomalousSource Anomalous = AnomalousSource::CromerLiberman;
};

std::optional<std::string> Parse(std::span<const std::string_view> args, ReflectivityFitArguments& fit) {
    const FitOptionTargets shared{fit.Scan,   fit.Settings.Vary,            fit.Settings.Fix,
                                  fit.Settings.Range, fit.Output, fit.Settings.PoissonWeighted,
                                  fit.Settings.Global, fit.Settings.Seed};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (auto problem = ReadSharedFitOption(args, i, shared)) {
            if (!problem->empty()) return problem;
            continue;
        }
        const bool known = arg == "--reflectivity" || arg == "--footprint" || arg == "--resolution" ||
                           arg == "--energy" || arg == "--anomalous";
        if (!known)
            return arg.size() > 1 && arg.front() == '-' ? "fit --reflectivity: unknown option " + std::string(arg)
                                                        : "unexpected argument \"" + std::string(arg) + "\"";
        if (i + 1 >= args.size()) return "option " + std::string(arg) + " needs a value";
        const std::string value(args[++i]);
        std::string why;
        if (arg == "--reflectivity") {
            if (!fit.StackPath.empty()) return std::string("only one --reflectivity, please");
            if (value.empty()) return std::string("the stack file name is empty");
            fit.StackPath = value;
        } else if (arg == "--footprint") {
            const std::optional<std::pair<double, double>> footprint = ReadFootprint(value, &why);
            if (!footprint) return why;
            fit.Settings.SampleLengthMm = footprint->first;
            fit.Settings.BeamWidthMm = footprint->second;
        } else if (arg == "--resolution") {
            const std::optional<double> resolution = ReadReflectivityResolution(value, &why);
            if (!resolution) return why;
            fit.Settings.ResolutionDegrees = *resolution;
        } else if (arg == "--energy") {
            fit.EnergyKev = ReadOpticsEnergy(value, &why);
            if (!fit.EnergyKev) return why;
        } else {
            const std::optional<AnomalousSource> source = AnomalousSourceFromKeyword(value);
            if (!source) return "--anomalous is cl or chantler, not \"" + value + "\"";
            fit.Anomalous = *source;
        }
    }
    if (fit.Scan.Path.empty()) return std::string("--measured FILE is missing");
    return std::nullopt;
}

}  // namespace

int RunReflectivityFitCommand(std::span<const std::string_view> args, const std::string& moduleDirectory,
                              Output& out, Reporter& messages) {
    ReflectivityFitArguments fit;
    if (const auto problem = Parse(args, fit)) return ReportUsageError(*problem, messages);
    const std::optional<MeasuredScan> scan = ReadMeasuredScan(fit.Scan, messages);
    if (!scan) return EXIT_FAILED;
    TableInputs inputs;
    if (!LoadScatteringData(fit.Anomalous, moduleDirectory, inputs, messages)) return EXIT_FAILED;
    std::string problem;
    StackDescription description;
    const std::optional<CompositionStack> stack =
        LoadCompositionStack(*inputs.Tables, fit.StackPath, moduleDirectory, messages, &problem, &description);
    if (!stack) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    const double energy = fit.EnergyKev ? *fit.EnergyKev : FitEnergyKev(*scan, DEFAULT_OPTICS_ENERGY_KEV);
    const std::unique_ptr<ReflectivityFit> reflectivityFit =
        ReflectivityFit::Prepare(*inputs.Tables, description, *stack, energy, inputs.Anomalous(), *scan,
                                 fit.Settings, messages, &problem);
    if (!reflectivityFit) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    const FitResult result = reflectivityFit->Run(reflectivityFit->DefaultOptions());
    if (!result.Problem.empty()) {
        messages.Warn("velarix-calc: " + result.Problem);
        return EXIT_FAILED;
    }
    WriteFitTable(reflectivityFit->Parameters(), result, out, messages);
    if (const std::optional<double> fringe = reflectivityFit->FringeThicknessNm())
        out.Text() += "# fringe thickness " + FormatNumber(*fringe) + " nm\n";

    if (!fit.Output.empty()) {
        std::vector<double> values;
        for (const FitParameter& p : result.Parameters) values.push_back(p.Value);
        if (WriteStackFile(fit.Output, reflectivityFit->FittedStack(values)) != FileWriteResult::Written) {
            messages.Warn("velarix-calc: " + fit.Output + ": the fitted stack could not be written");
            return FinishOutput(out, messages, EXIT_FAILED);
        }
    }
    return FinishOutput(out, messages, EXIT_DONE);
}

}  // namespace velarix::cli
