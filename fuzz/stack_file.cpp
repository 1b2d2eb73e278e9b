// Any bytes through the layer-stack reader. Beyond not crashing: whatever it accepts obeys the
// reader's ranges, and the writer's text of it reads back to the same stack, written the same.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layers/material_composition.h"
#include "layers/stack_file.h"

namespace {

void Require(bool condition) {
    if (!condition) std::abort();
}

bool Printable(std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace velarix;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const StackReadResult read = ParseStackText(text);
    if (!read.Stack) {
        Require(!read.Problem.empty());
        return 0;
    }
    const StackDescription& stack = *read.Stack;
    Require(!stack.Substrate.empty() && Printable(stack.Substrate));
    Require(stack.SubstrateRoughnessNm >= 0 && stack.SubstrateRoughnessNm <= MAX_ROUGHNESS_NM);
    long long layers = 0;
    Require(stack.Surface[0] != 0 || stack.Surface[1] != 0 || stack.Surface[2] != 0);
    for (const StackGroupEntry& group : stack.Groups) {
        Require(group.Repeat >= 1 && group.Repeat <= MAX_REPEAT && !group.Layers.empty());
        for (const StackLayerEntry& layer : group.Layers) {
            Require(layer.ThicknessNm >= 0 && layer.ThicknessNm <= MAX_LAYER_THICKNESS_NM);
            Require(layer.Relaxation >= 0 && layer.Relaxation <= 1);
            Require(Printable(MaterialText(layer.Material)));
            layers += group.Repeat;
            Require(layer.Material.X >= 0 && layer.Material.X <= 1);
            Require(layer.RoughnessNm >= 0 && layer.RoughnessNm <= MAX_ROUGHNESS_NM);
            Require(!layer.IsAmorphous() || (layer.DensityGcm3 >= MIN_MATERIAL_DENSITY &&
                                             layer.DensityGcm3 <= MAX_MATERIAL_DENSITY && layer.Relaxation == 0));
        }
    }
    Require(layers <= MAX_STACK_LAYERS);
    const std::string written = StackText(stack);
    const StackReadResult again = ParseStackText(written);
    Require(again.Stack.has_value());
    Require(StackText(*again.Stack) == written);
    return 0;
}
