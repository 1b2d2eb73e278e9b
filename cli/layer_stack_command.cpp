#include "cli/layer_stack_command.h"

#include <optional>
#include <vector>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "calculation/value_range.h"
#include "cli/command_line.h"
#include "cli/structure_input.h"
#include "cli/table_commands.h"
#include "layers/stack_diffraction.h"
#include "layers/stack_loading.h"
#include "layers/stack_scan.h"

namespace velarix::cli {
namespace {

constexpr std::string_view END_OF_OPTIONS = "--";
constexpr std::string_view LAYERS_OPTION = "--layers";
// Stands for "no structure file" before the parser of reflections, which wants one.
constexpr std::string_view NO_FILE = "\x01no structure file";

struct StackRequest {
    bool Rocking = false;
    std::string StackPath;
    ReflectionsRequest Reflections;
    bool HaveStructure = false;
    StackScanKind Scan = StackScanKind::OmegaTwoTheta;
    Incidence Side = Incidence::Low;
    StackPolarization Polarization = StackPolarization::Sigma;
    OffsetUnit Unit = OffsetUnit::Arcsecond;
    double Resolution = 0;                       // FWHM, in Unit
    std::optional<std::vector<double>> Offsets;  // --range, in Unit
};

struct Parsed {
    std::optional<StackRequest> Request;
    std::string Problem;
};

Parsed Refuse(std::string problem) { return {std::nullopt, std::move(problem)}; }
std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

Parsed ParseStackCommand(std::span<const std::string_view> args) {
    StackRequest request;
    request.Rocking = args.front() == "rocking";
    bool unpolarized = false;
    // Read once the unit is known, which may come after them.
    std::optional<std::string_view> resolution, range;
    std::vector<std::string_view> rest = {"reflections"};
    for (std::size_t i = 1; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == END_OF_OPTIONS) {
            rest.insert(rest.end(), args.begin() + static_cast<std::ptrdiff_t>(i), args.end());
            break;
        }
        const bool ours = arg == LAYERS_OPTION || arg == "--scan" || arg == "--incidence" || arg == "--unit" ||
                          (arg == "--polarization" && i + 1 < args.size() && args[i + 1] == "unpolarized") ||
                          (request.Rocking && (arg == "--resolution" || arg == "--range"));
        if (!ours) {
            rest.push_back(arg);
            continue;
        }
        if (i + 1 >= args.size()) return Refuse("option " + std::string(arg) + " needs a value");
        const std::string_view value = args[++i];
        if (arg == LAYERS_OPTION) {
            if (!request.StackPath.empty()) return Refuse("only one --layers, please");
            if (value.empty()) return Refuse("the stack file name is empty");
            request.StackPath = value;
        } else if (arg == "--scan") {
            if (value == "omega")
                request.Scan = StackScanKind::Omega;
            else if (value == "omega-2theta")
                request.Scan = StackScanKind::OmegaTwoTheta;
            else
                return Refuse("--scan with --layers is omega or omega-2theta, not " + Quoted(value));
        } else if (arg == "--incidence") {
            if (value == "low")
                request.Side = Incidence::Low;
            else if (value == "high")
                request.Side = Incidence::High;
            else
                return Refuse("--incidence is low or high, not " + Quoted(value));
        } else if (arg == "--unit") {
            const std::optional<OffsetUnit> unit = OffsetUnitFromKeyword(value);
            if (!unit) return Refuse("--unit is arcsec or urad, not " + Quoted(value));
            request.Unit = *unit;
        } else if (arg == "--polarization") {
            unpolarized = true;
        } else if (arg == "--resolution") {
            resolution = value;
        } else {
            range = value;
        }
    }
    if (request.StackPath.empty()) return Refuse("--layers STACK is missing");
    const std::string unitName(OffsetUnitKeyword(request.Unit));
    if (resolution) {
        const auto fwhm = ReadNumber(*resolution);
        if (!fwhm || !IsStackResolution(*fwhm, request.Unit))
            return Refuse("--resolution needs a width in " + unitName + " from 0 to " +
                          FormatNumber(MaxStackResolution(request.Unit)) +
                          ", not " + Quoted(*resolution));
        request.Resolution = *fwhm;
    }
    if (range) {
        RangeReading offsets = ReadRangeText(*range, OFFSET_RANGE);
        if (!offsets.Read()) return Refuse("--range (" + unitName + "): " + offsets.Problem);
        request.Offsets = std::move(offsets.Values);
    }

    // The stack names its substrate; the parser of reflections wants a structure, and says so
    // first when it misses one. Then it reads the rest with a stand-in that is dropped after.
    CommandLine common = ParseCommandLine(rest);
    if (common.What == CommandLine::Kind::UsageError && common.Problem.starts_with("the structure is missing")) {
        rest.push_back(NO_FILE);
        common = ParseCommandLine(rest);
        common.Reflections.StructurePath.clear();
    } else {
        request.HaveStructure = true;
    }
    if (common.What != CommandLine::Kind::Reflections) return Refuse(common.Problem);
    request.Reflections = common.Reflections;
    if (request.Reflections.Listed.size() != 1 || request.Reflections.MaxIndex >= 0 ||
        request.Reflections.MinSpacing > 0)
        return Refuse("a layer stack takes exactly one reflection: --hkl H K L");
    request.Polarization = unpolarized                                  ? StackPolarization::Unpolarized
                           : request.Reflections.Polarization == 1 ? StackPolarization::Pi
                                                                     : StackPolarization::Sigma;
    return {request, {}};
}

// The structure file given on the command line stands for the stack's substrate; a library
// crystal keeps its elastic constants and type. False when it could not be read (reported).
bool ReadSubstrateChoice(const StackRequest& request, const std::string& moduleDirectory,
                         std::optional<SubstrateChoice>& substrate, Reporter& messages) {
    if (!request.HaveStructure) return true;
    const ReflectionsRequest& r = request.Reflections;
    const std::optional<StructureRecord> record =
        LoadStructureRecord(r.StructurePath, r.Structure, moduleDirectory, messages);
    if (!record) return false;
    substrate = SubstrateChoice{r.Structure.Crystal.empty() ? r.StructurePath : r.Structure.Crystal, *record,
                                r.Structure.Crystal};
    return true;
}

void AppendCell(std::string& text, double value) {
    text += '\t';
    AppendFormattedNumber(text, value);
}

void AppendLayerRow(std::string& text, const std::string& index, const LayerReflection& layer, double peakOffset) {
    text += index + "\t" + layer.Name;
    AppendCell(text, layer.ThicknessNm);
    AppendCell(text, layer.Relaxation);
    AppendCell(text, layer.Strain.InPlaneLattice);
    AppendCell(text, layer.Strain.NormalLattice);
    AppendCell(text, layer.Spacing);
    AppendCell(text, peakOffset);
    text += "\t" + (layer.LatticeLaw.empty() ? std::string("-") : layer.LatticeLaw);
    text += '\n';
}

}  // namespace

bool IsLayerStackCommand(std::span<const std::string_view> args) {
    if (args.empty() || (args.front() != "rocking" && args.front() != "dynamical")) return false;
    for (const std::string_view arg : args.subspan(1)) {
        if (arg == END_OF_OPTIONS) return false;
        if (arg == LAYERS_OPTION) return true;
    }
    return false;
}

std::optional<StackCommandInputs> ReadStackCommandInputs(std::span<const std::string_view> args,
                                                         const std::string& moduleDirectory, TableInputs& data,
                                                         Reporter& messages, int* status) {
    const Parsed parsed = ParseStackCommand(args);
    if (!parsed.Request) {
        *status = ReportUsageError(parsed.Problem, messages);
        return std::nullopt;
    }
    const StackRequest& request = *parsed.Request;
    *status = EXIT_FAILED;
    if (!LoadScatteringData(request.Reflections.Anomalous, moduleDirectory, data, messages)) return std::nullopt;
    StackCommandInputs inputs;
    inputs.StackPath = request.StackPath;
    if (!ReadSubstrateChoice(request, moduleDirectory, inputs.Substrate, messages)) return std::nullopt;
    StackReflection& reflection = inputs.Reflection;
    const Reflection& hkl = request.Reflections.Listed.front();
    reflection.H = hkl[0];
    reflection.K = hkl[1];
    reflection.L = hkl[2];
    reflection.EnergyKev = ParseNumber(request.Reflections.EnergyText.c_str());
    reflection.Temperature = ParseNumber(request.Reflections.TemperatureText.c_str());
    reflection.Polarization = request.Polarization;
    reflection.Side = request.Side;
    reflection.Anomalous = data.Anomalous();
    inputs.Scan = request.Scan;
    inputs.Unit = request.Unit;
    inputs.Resolution = request.Resolution;
    inputs.Offsets = request.Offsets;
    *status = EXIT_DONE;
    return inputs;
}

int RunLayerStackCommand(std::span<const std::string_view> args, const std::string& moduleDirectory, Output& out,
                         Reporter& messages) {
    TableInputs data;
    int status = EXIT_DONE;
    const std::optional<StackCommandInputs> inputs =
        ReadStackCommandInputs(args, moduleDirectory, data, messages, &status);
    if (!inputs) return status;
    std::string problem;
    const std::optional<LayerStack> stack =
        LoadStackFile(inputs->StackPath, moduleDirectory, inputs->Substrate, messages, &problem);
    if (!stack) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    const std::optional<PreparedStack> prepared =
        PrepareStack(*data.Tables, *stack, inputs->Reflection, messages, &problem);
    if (!prepared) {
        messages.Warn("velarix-calc: " + problem);
        return EXIT_FAILED;
    }
    const bool rocking = args.front() == "rocking";

    std::string& text = out.Text();
    if (!rocking) {
        text += StackLayersHeader(inputs->Unit);
        const std::vector<double> peaks = StackPeakOffsets(*prepared, inputs->Scan, inputs->Unit);
        AppendLayerRow(text, "substrate", prepared->Substrate, peaks.front());
        for (std::size_t i = 0; i < prepared->Layers.size(); ++i)
            AppendLayerRow(text, std::to_string(i + 1), prepared->Layers[i], peaks[i + 1]);
        return FinishOutput(out, messages, EXIT_DONE);
    }

    const StackScanCurve curve =
        ComputeStackScan(*prepared, {inputs->Scan, inputs->Unit, inputs->Offsets, inputs->Resolution});
    if (!curve.Problem.empty()) {
        messages.Warn("velarix-calc: " + curve.Problem);
        return EXIT_FAILED;
    }
    text += StackRockingHeader(inputs->Unit);
    for (std::size_t i = 0; i < curve.Offsets.size(); ++i) {
        AppendFormattedNumber(text, curve.Offsets[i]);
        AppendCell(text, curve.Reflectivity[i]);
        text += '\n';
        out.FlushIfLarge();
    }
    return FinishOutput(out, messages, EXIT_DONE);
}

}  // namespace velarix::cli
