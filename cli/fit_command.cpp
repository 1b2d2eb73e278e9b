#include "cli/fit_command.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "cli/layer_stack_command.h"
#include "cli/measured_command.h"
#include "cli/reflectivity_fit_command.h"
#include "layers/stack_file.h"
#include "requests/stack_fit.h"

namespace velarix::cli {
namespace {

struct FitArguments {
    ScanFileOptions Scan;
    StackFitSettings Settings;
    std::string Output;
    std::vector<std::string_view> Rest;  // for the stack's parser: rocking --layers ...
    bool EnergyGiven = false;
};

std::optional<std::string> ParseFitArguments(std::span<const std::string_view> args, FitArguments& fit) {
    fit.Rest.push_back("rocking");
    const FitOptionTargets shared{fit.Scan,   fit.Settings.Vary,            fit.Settings.Fix,
                                  fit.Settings.Range, fit.Output, fit.Settings.PoissonWeighted,
                                  fit.Settings.Global, fit.Settings.Seed};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--") {
            fit.Rest.insert(fit.Rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        if (auto problem = ReadSharedFitOption(args, i, shared)) {
            if (!problem->empty()) return problem;
            continue;
        }
        if (arg != "--monochromator") {
            if (arg == "--energy" || arg == "--wavelength") fit.EnergyGiven = true;
            fit.Rest.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) return "option " + std::string(arg) + " needs a value";
        fit.Settings.Monochromator = std::string(args[++i]);
    }
    if (fit.Scan.Path.empty()) return std::string("--measured FILE is missing");
    return std::nullopt;
}

void AppendCell(std::string& text, std::optional<double> value) {
    text += '\t';
    if (value) AppendFormattedNumber(text, *value);
}

}  // namespace

std::optional<std::string> ReadSharedFitOption(std::span<const std::string_view> args, std::size_t& i,
                                               const FitOptionTargets& into) {
    const std::string_view arg = args[i];
    bool matched = false;
    if (auto problem = ReadScanFileOption(args, i, into.Scan, &matched); matched) return problem;
    if (arg == "--poisson") {
        into.Poisson = true;
        return std::string();
    }
    if (arg == "--local-only") {
        into.Global = false;
        return std::string();
    }
    const bool ours = arg == "--measured" || arg == "--vary" || arg == "--fix" || arg == "--range" ||
                      arg == "--output" || arg == "--seed";
    if (!ours) return std::nullopt;
    if (i + 1 >= args.size()) return "option " + std::string(arg) + " needs a value";
    const std::string value(args[++i]);
    if (arg == "--measured") {
        if (!into.Scan.Path.empty()) return std::string("only one --measured, please");
        if (value.empty()) return std::string("the scan file name is empty");
        into.Scan.Path = value;
    } else if (arg == "--vary") {
        into.Vary.push_back(value);
    } else if (arg == "--fix") {
        into.Fix.push_back(value);
    } else if (arg == "--range") {
        into.Range = value;
    } else if (arg == "--output") {
        if (value.empty()) return std::string("the output file name is empty");
        into.Output = value;
    } else {
        const std::optional<int> seed = ReadWholeInteger(value);
        if (!seed || *seed < 0) return "--seed takes a whole number from 0, not \"" + value + "\"";
        into.Seed = static_cast<unsigned>(*seed);
    }
    return std::string();
}

void WriteFitTable(const std::vector<FitParameter>& start, const FitResult& result, Output& out, Reporter& messages) {
    std::string& text = out.Text();
    text += FIT_HEADER;
    for (std::size_t i = 0; i < start.size(); ++i) {
        const FitParameter& fitted = result.Parameters[i];
        text += fitted.Name;
        AppendCell(text, start[i].Value);
        AppendCell(text, fitted.Value);
        AppendCell(text, result.Sigma[i]);
        AppendCell(text, fitted.Varied ? std::optional(fitted.Min) : std::nullopt);
        AppendCell(text, fitted.Varied ? std::optional(fitted.Max) : std::nullopt);
        text += '\n';
    }
    text += "# cost " + FormatNumber(result.Cost) + ", reduced chi-square " + FormatNumber(result.ReducedChiSquare) +
            ", " + std::to_string(result.Points) + " points, " + std::to_string(result.Evaluations) + " curves, " +
            FormatNumber(result.Seconds) + " s\n";
    for (const FitCorrelation& c : result.Correlations)
        text += "# correlation " + result.Parameters[c.First].Name + " " + result.Parameters[c.Second].Name + " " +
                FormatNumber(c.Value) + "\n";
    for (std::size_t i = 0; i < start.size(); ++i)
        if (result.Parameters[i].Varied && !result.Sigma[i])
            messages.Warn("velarix-calc: " + result.Parameters[i].Name +
                          ": no uncertainty (at a bound, or not determined by the points)");
}

int RunFitCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                  Reporter& messages) {
    if (std::find(args.begin(), args.end(), "--reflectivity") != args.end())
        return RunReflectivityFitCommand(args, moduleDirectory, out, messages);
    FitArguments fit;
    if (const auto problem = ParseFitArguments(args, fit)) return ReportUsageError(*problem, messages);
    const std::optional<MeasuredScan> scan = ReadMeasuredScan(fit.Scan, messages);
    if (!scan) return EXIT_FAILED;
    TableInputs data;
    int status = EXIT_DONE;
    std::optional<StackCommandInputs> inputs = ReadStackCommandInputs(fit.Rest, moduleDirectory, data, messages, &status);
    if (!inputs) return status;
    if (!fit.EnergyGiven) inputs->Reflection.EnergyKev = FitEnergyKev(*scan, inputs->Reflection.EnergyKev);
    if (inputs->Unit != OffsetUnit::Arcsecond)
        return ReportUsageError("fit works in arcsec: --unit does not apply", messages);
    fit.Settings.ResolutionArcsec = inputs->Resolution;
    fit.Settings.OffsetScan = inputs->Scan;

    std::string problem;
    const std::optional<StackSource> source =
        OpenStackSource(inputs->StackPath, moduleDirectory, inputs->Substrate, messages, &problem);
    if (!source) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    const std::unique_ptr<StackFit> stackFit =
        StackFit::Prepare(*data.Tables, *source, inputs->Reflection, *scan, fit.Settings, messages, &problem);
    if (!stackFit) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    const FitResult result = stackFit->Run(stackFit->DefaultOptions());
    if (!result.Problem.empty()) {
        messages.Warn("velarix-calc: " + result.Problem);
        return EXIT_FAILED;
    }

    WriteFitTable(stackFit->Parameters(), result, out, messages);

    if (!fit.Output.empty()) {
        std::vector<double> values;
        for (const FitParameter& p : result.Parameters) values.push_back(p.Value);
        const FileWriteResult written = WriteStackFile(fit.Output, stackFit->FittedStack(values));
        if (written != FileWriteResult::Written) {
            messages.Warn("velarix-calc: " + fit.Output + ": the fitted stack could not be written");
            return FinishOutput(out, messages, EXIT_FAILED);
        }
    }
    return FinishOutput(out, messages, EXIT_DONE);
}

}  // namespace velarix::cli
