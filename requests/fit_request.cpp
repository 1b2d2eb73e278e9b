#include "requests/fit_request.h"

#include <algorithm>

#include "base/number_format.h"
#include "base/number_parse.h"

namespace velarix {
namespace {

// "A:B" as two finite numbers with A < B.
std::optional<std::pair<double, double>> ReadPair(std::string_view text) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    const std::optional<double> a = ReadFiniteNumber(text.substr(0, colon));
    const std::optional<double> b = ReadFiniteNumber(text.substr(colon + 1));
    if (!a || !b || !(*a < *b)) return std::nullopt;
    return std::pair(*a, *b);
}

}  // namespace

std::optional<VarySpec> ReadVarySpec(const std::string& text, std::string* problem) {
    VarySpec spec;
    const std::size_t equals = text.find('=');
    spec.Name = text.substr(0, equals);
    if (spec.Name.empty()) {
        *problem = "--vary \"" + text + "\": the name is missing";
        return std::nullopt;
    }
    if (equals == std::string::npos) return spec;
    const std::optional<std::pair<double, double>> bounds = ReadPair(std::string_view(text).substr(equals + 1));
    if (!bounds) {
        *problem = "--vary \"" + text + "\": the bounds are MIN:MAX, two numbers with MIN < MAX";
        return std::nullopt;
    }
    spec.Min = bounds->first;
    spec.Max = bounds->second;
    return spec;
}

std::optional<std::pair<double, double>> ReadFitRange(const std::string& text, const std::string& unit,
                                                      std::string* problem) {
    std::optional<std::pair<double, double>> range = ReadPair(text);
    if (!range) *problem = "the fit range is A:B in " + unit + " with A < B, not \"" + text + "\"";
    return range;
}

std::optional<LayerParameterName> ReadLayerParameterName(const std::string& name) {
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos) return std::nullopt;
    const std::optional<int> row = ReadWholeInteger(std::string_view(name).substr(0, dot));
    if (!row || *row < 0) return std::nullopt;
    return LayerParameterName{*row, name.substr(dot + 1)};
}

std::optional<NamedLayer> LayerOfRow(const StackDescription& stack, long long row) {
    if (row < 1) return std::nullopt;
    long long first = 1;
    for (std::size_t g = 0; g < stack.Groups.size(); ++g) {
        const StackGroupEntry& group = stack.Groups[g];
        const long long size = static_cast<long long>(group.Layers.size());
        const long long rows = size * group.Repeat;
        if (row < first + rows) return NamedLayer{g, static_cast<std::size_t>((row - first) % size)};
        first += rows;
    }
    return std::nullopt;
}

std::vector<FitParameter> SharedFitParameters(std::span<const double> measured, double strongestSimulated,
                                              double zero, double zeroSpan, double resolution, double resolutionSpan,
                                              double maxResolution) {
    std::vector<double> sorted(measured.begin(), measured.end());
    std::sort(sorted.begin(), sorted.end());
    const double strongest = sorted.empty() ? 0 : sorted.back();
    const std::size_t tenth = std::max<std::size_t>(1, sorted.size() / 10);
    double background = 0;
    for (std::size_t i = 0; i < tenth && i < sorted.size(); ++i) background += sorted[i];
    background /= static_cast<double>(tenth);
    const double scale = strongestSimulated > 0 && strongest > 0 ? strongest / strongestSimulated : 1.0;
    std::vector<FitParameter> p;
    p.push_back({"scale", scale, true, scale / 10, scale * 10});
    p.push_back({"background", background, true, 0, std::max(background * 10, strongest * 1e-4)});
    p.push_back({"zero", zero, true, zero - zeroSpan, zero + zeroSpan});
    p.push_back({"resolution", resolution, false, 0, std::min(maxResolution, std::max(3 * resolution, resolutionSpan))});
    if (!(p[BACKGROUND_PARAMETER].Max > 0)) p[BACKGROUND_PARAMETER].Max = 1;
    return p;
}

std::optional<std::size_t> SharedParameterIndex(const std::vector<FitParameter>& parameters, const std::string& name) {
    for (std::size_t i = 0; i < FIRST_LAYER_PARAMETER && i < parameters.size(); ++i)
        if (parameters[i].Name == name) return i;
    return std::nullopt;
}

std::string FixSharedParameters(std::vector<FitParameter>& parameters, const std::vector<std::string>& fix) {
    for (const std::string& name : fix) {
        const std::optional<std::size_t> index = SharedParameterIndex(parameters, name);
        if (!index) return "--fix takes scale, background, zero or resolution, not \"" + name + "\"";
        parameters[*index].Varied = false;
    }
    return {};
}

std::string VaryParameter(std::vector<FitParameter>& parameters, std::size_t index, const VarySpec& spec,
                          const std::string& text, double maxResolution) {
    FitParameter& parameter = parameters.at(index);
    parameter.Varied = true;
    if (!spec.Min) return {};
    if (index == SCALE_PARAMETER && !(*spec.Min > 0)) return "\"" + text + "\": the scale's bounds are positive";
    if (index == BACKGROUND_PARAMETER && *spec.Min < 0) return "\"" + text + "\": the background is not negative";
    if (index == RESOLUTION_PARAMETER && (*spec.Min < 0 || *spec.Max > maxResolution))
        return "\"" + text + "\": the resolution lies within 0.." + FormatNumber(maxResolution);
    parameter.Min = *spec.Min;
    parameter.Max = *spec.Max;
    if (parameter.Value < parameter.Min || parameter.Value > parameter.Max)
        return "\"" + text + "\": the start " + FormatNumber(parameter.Value) + " lies outside the bounds";
    return {};
}

}  // namespace velarix
