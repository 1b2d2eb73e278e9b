#include "cli/optics_commands.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "base/grouped_messages.h"
#include "base/number_format.h"
#include "cli/table_commands.h"
#include "layers/filter_transmission.h"
#include "layers/optics_request.h"
#include "layers/reflectivity_stack.h"
#include "structure/crystal_library.h"

namespace velarix::cli {
namespace {

constexpr std::string_view REFLECTIVITY = "reflectivity";
constexpr std::string_view TRANSMISSION = "transmission";

struct OpticsArguments {
    std::string StackPath;
    std::vector<FilterText> Filters;
    std::optional<std::string_view> Range;
    std::optional<double> EnergyKev;
    ReflectivityAxis Axis = ReflectivityAxis::TwoTheta;
    ReflectivityInstrument Instrument;
    AnomalousSource Anomalous = AnomalousSource::CromerLiberman;
};

using Problem = std::optional<std::string>;
using OptionReader = std::function<Problem(std::string_view value)>;

// Every option takes one value; "--" ends nothing here, as no argument stands alone.
Problem ReadOptions(std::span<const std::string_view> args, const std::map<std::string_view, OptionReader>& options) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        const auto option = options.find(arg);
        if (option == options.end())
            return arg.size() > 1 && arg.front() == '-' ? "unknown option " + std::string(arg)
                                                        : "unexpected argument \"" + std::string(arg) + "\"";
        if (i + 1 >= args.size()) return "option " + std::string(arg) + " needs a value";
        if (Problem problem = option->second(args[++i])) return problem;
    }
    return std::nullopt;
}

template <class T>
Problem Take(std::optional<T> read, T& into, const std::string& why) {
    if (!read) return why;
    into = *read;
    return std::nullopt;
}

Problem ReadAnomalousOption(std::string_view value, AnomalousSource& source) {
    const std::optional<AnomalousSource> read = AnomalousSourceFromKeyword(value);
    if (!read) return "--anomalous is cl or chantler, not \"" + std::string(value) + "\"";
    source = *read;
    return std::nullopt;
}

// --range, --energy and --anomalous, which both commands take.
std::map<std::string_view, OptionReader> SharedOptions(OpticsArguments& request, std::string& why) {
    return {{"--range", [&](std::string_view v) -> Problem { request.Range = v; return std::nullopt; }},
            {"--energy",
             [&](std::string_view v) -> Problem {
                 double energy = 0;
                 if (auto p = Take(ReadOpticsEnergy(v, &why), energy, why)) return p;
                 request.EnergyKev = energy;
                 return std::nullopt;
             }},
            {"--anomalous", [&](std::string_view v) { return ReadAnomalousOption(v, request.Anomalous); }}};
}

Problem ParseReflectivity(std::span<const std::string_view> args, OpticsArguments& request) {
    std::optional<std::string_view> axis;
    std::string why;
    std::map<std::string_view, OptionReader> options = SharedOptions(request, why);
    options.insert({{"--layers",
                [&](std::string_view v) -> Problem {
                    if (v.empty()) return "the stack file name is empty";
                    request.StackPath = v;
                    return std::nullopt;
                }},
               {"--axis", [&](std::string_view v) -> Problem { axis = v; return std::nullopt; }},
               {"--resolution",
                [&](std::string_view v) {
                    return Take(ReadReflectivityResolution(v, &why), request.Instrument.ResolutionDegrees, why);
                }},
               {"--footprint",
                [&](std::string_view v) -> Problem {
                    std::pair<double, double> footprint;
                    if (auto p = Take(ReadFootprint(v, &why), footprint, why)) return p;
                    request.Instrument.SampleLengthMm = footprint.first;
                    request.Instrument.BeamWidthMm = footprint.second;
                    return std::nullopt;
                }}});
    if (Problem problem = ReadOptions(args, options)) return problem;
    if (request.StackPath.empty()) return "reflectivity needs --layers STACK";
    if (axis)
        if (auto p = Take(ReadReflectivityAxis(*axis, &why), request.Axis, why)) return p;
    return std::nullopt;
}

Problem ParseTransmission(std::span<const std::string_view> args, OpticsArguments& request) {
    std::string why;
    std::map<std::string_view, OptionReader> options = SharedOptions(request, why);
    options.insert({"--filter", [&](std::string_view v) -> Problem {
                        std::optional<FilterText> filter = ReadFilterText(v, &why);
                        if (!filter) return why;
                        request.Filters.push_back(std::move(*filter));
                        return std::nullopt;
                    }});
    if (Problem problem = ReadOptions(args, options)) return problem;
    if (request.Filters.empty()) return "transmission needs at least one --filter MATERIAL:THICKNESS_UM";
    if (request.Range && request.EnergyKev) return "give either --energy or --range, not both";
    return std::nullopt;
}

void AppendRow(std::string& text, double x, double y) {
    AppendFormattedNumber(text, x);
    text += '\t';
    AppendFormattedNumber(text, y);
    text += '\n';
}

int RunReflectivity(const OpticsArguments& request, const std::string& moduleDirectory, Output& out,
                    Reporter& messages) {
    const double energy = request.EnergyKev.value_or(DEFAULT_OPTICS_ENERGY_KEV);
    std::vector<double> values;
    if (request.Range) {
        RangeReading range = ReadReflectivityRange(*request.Range, request.Axis, energy);
        if (!range.Read()) return ReportUsageError("--range: " + range.Problem, messages);
        values = std::move(range.Values);
    } else {
        values = DefaultReflectivityRange(request.Axis, energy);
    }
    TableInputs inputs;
    if (!LoadScatteringData(request.Anomalous, moduleDirectory, inputs, messages)) return EXIT_FAILED;
    std::string problem;
    const std::optional<CompositionStack> stack =
        LoadCompositionStack(*inputs.Tables, request.StackPath, moduleDirectory, messages, &problem);
    if (!stack) {
        messages.Warn(problem);
        return EXIT_FAILED;
    }
    const std::optional<ReflectingStack> optics =
        OpticsOfStack(*inputs.Tables, *stack, energy, inputs.Anomalous(), messages, &problem);
    if (!optics) {
        messages.Warn(request.StackPath + ": " + problem);
        return EXIT_FAILED;
    }
    const SpecularReflectivity model(*optics, energy);
    const std::vector<double> curve = ComputeReflectivityCurve(model, request.Axis, values, request.Instrument);
    std::string& text = out.Text();
    text += ReflectivityHeader(request.Axis);
    text += '\n';
    for (std::size_t i = 0; i < values.size(); ++i) {
        AppendRow(text, values[i], curve[i]);
        out.FlushIfLarge();
    }
    return FinishOutput(out, messages, EXIT_DONE);
}

int RunTransmission(const OpticsArguments& request, const std::string& moduleDirectory, Output& out,
                    Reporter& messages) {
    std::vector<double> energies;
    if (request.Range) {
        RangeReading range = ReadOpticsEnergyRange(*request.Range);
        if (!range.Read()) return ReportUsageError("--range: " + range.Problem, messages);
        energies = std::move(range.Values);
    } else {
        energies = {request.EnergyKev.value_or(DEFAULT_OPTICS_ENERGY_KEV)};
    }
    TableInputs inputs;
    if (!LoadScatteringData(request.Anomalous, moduleDirectory, inputs, messages)) return EXIT_FAILED;
    std::vector<LibraryCrystal> library;
    const bool wantsLibrary = std::any_of(request.Filters.begin(), request.Filters.end(),
                                          [](const FilterText& f) { return f.DensityGcm3 == 0; });
    if (wantsLibrary)
        if (const auto folder = FindCrystalLibrary(moduleDirectory)) library = ReadCrystalLibrary(*folder, messages);
    const MaterialLookup lookup = LibraryMaterialLookup(library, std::filesystem::current_path(), messages);
    std::vector<Filter> filters;
    for (const FilterText& text : request.Filters) {
        std::string problem;
        std::optional<Filter> filter = ResolveFilter(*inputs.Tables, text, lookup, &problem);
        if (!filter) {
            messages.Warn("--filter " + text.Material + ": " + problem);
            return EXIT_FAILED;
        }
        filters.push_back(std::move(*filter));
    }
    std::string& text = out.Text();
    text += "energy\ttransmission\n";
    GroupingReporter perEnergy(messages, "energies");
    bool anyFailed = false;
    for (const double energy : energies) {
        perEnergy.NextItem();
        std::string problem;
        const std::optional<double> depth =
            ComputeOpticalDepth(*inputs.Tables, filters, energy, inputs.Anomalous(), perEnergy, &problem);
        if (depth) {
            AppendRow(text, energy, std::exp(-*depth));
        } else {
            // The row keeps its place with the transmission empty, as a refused reflection does.
            AppendFormattedNumber(text, energy);
            text += "\t\n";
            perEnergy.Warn(problem);
            anyFailed = true;
        }
        out.FlushIfLarge();
    }
    perEnergy.Flush();
    return FinishOutput(out, messages, anyFailed ? EXIT_FAILED : EXIT_DONE);
}

}  // namespace

bool IsOpticsCommand(std::string_view name) { return name == REFLECTIVITY || name == TRANSMISSION; }

int RunOpticsCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                     Reporter& messages) {
    OpticsArguments request;
    const bool reflectivity = args.front() == REFLECTIVITY;
    const Problem problem = reflectivity ? ParseReflectivity(args.subspan(1), request)
                                         : ParseTransmission(args.subspan(1), request);
    if (problem) return ReportUsageError(*problem, messages);
    return reflectivity ? RunReflectivity(request, moduleDirectory, out, messages)
                        : RunTransmission(request, moduleDirectory, out, messages);
}

}  // namespace velarix::cli
