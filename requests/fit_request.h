#pragma once
// What every fit request reads alike, whatever its model: a --vary entry NAME or NAME=MIN:MAX,
// the --fix names, the range of the points, a layer's parameter L.property with L a row of the
// stack file (from 1, repeats written out; 0 the substrate where the model has one), and the
// starts and checks of the parameters every fit shares (scale, background, zero, resolution,
// the first four of its table).

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "fitting/fit_parameter.h"
#include "layers/stack_file.h"

namespace velarix {

// The indices of the shared parameters in a fit's table; a model's own follow.
inline constexpr std::size_t SCALE_PARAMETER = 0, BACKGROUND_PARAMETER = 1, ZERO_PARAMETER = 2,
                             RESOLUTION_PARAMETER = 3, FIRST_LAYER_PARAMETER = 4;

struct VarySpec {
    std::string Name;
    std::optional<double> Min, Max;  // both or none
};

// "NAME" or "NAME=MIN:MAX" with MIN < MAX; nothing, with the reason in *problem, otherwise.
std::optional<VarySpec> ReadVarySpec(const std::string& text, std::string* problem);

// "A:B" with A < B, in the unit named in the message; nothing, with the reason, otherwise.
std::optional<std::pair<double, double>> ReadFitRange(const std::string& text, const std::string& unit,
                                                      std::string* problem);

struct LayerParameterName {
    long long Row = 0;     // 0: the substrate
    std::string Property;  // after the dot
};
// "L.property" with L a whole number from 0; nothing otherwise.
std::optional<LayerParameterName> ReadLayerParameterName(const std::string& name);

struct NamedLayer {
    std::size_t Group = 0, Layer = 0;
};
// Row (from 1, repeats written out) to its group and layer; nothing past the last row.
std::optional<NamedLayer> LayerOfRow(const StackDescription& stack, long long row);

// The shared parameters' starts and bounds: scale (the strongest measured point over the
// strongest simulated one, bounds start/10 .. start*10), background (the mean of the weakest
// tenth of the points, bounds 0 .. ten times that, the strongest point / 1e4 at least), zero
// (bounds start -+ zeroSpan), resolution (fixed; bounds 0 .. 3 x start, resolutionSpan at least,
// maxResolution at most). Scale, background and zero vary.
std::vector<FitParameter> SharedFitParameters(std::span<const double> measured, double strongestSimulated,
                                              double zero, double zeroSpan, double resolution, double resolutionSpan,
                                              double maxResolution);

// Fixes the named shared parameters; the reason for a name that is none of them, else empty.
std::string FixSharedParameters(std::vector<FitParameter>& parameters, const std::vector<std::string>& fix);

// The index of a shared parameter's name, or nothing.
std::optional<std::size_t> SharedParameterIndex(const std::vector<FitParameter>& parameters, const std::string& name);

// Varies parameters[index] within the spec's bounds where it gives them (checked for the
// shared ones: positive scale, background not negative, resolution within 0..maxResolution;
// and that they hold the start); the reason when refused, else empty. text is the --vary entry.
std::string VaryParameter(std::vector<FitParameter>& parameters, std::size_t index, const VarySpec& spec,
                          const std::string& text, double maxResolution);

}  // namespace velarix
