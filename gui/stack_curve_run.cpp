#include "gui/stack_curve_run.h"

#include <algorithm>
#include <thread>

#include "calculation/reflection_table.h"

namespace velarix::ui {
namespace {

// Layer-points per slice: about a tenth of a second of one core, the longest an edit or Exit
// waits for a run to stop.
constexpr std::size_t LAYER_POINTS_PER_SLICE = 4'000'000;
// Seconds per layer, point and polarization on one core (velarix-calc rocking --layers: 40,000
// layers, 4001 points, both polarizations in 2.4 s on two cores).
constexpr double SECONDS_PER_LAYER_POINT = 15e-9;

}  // namespace

int StackCurveProgress::Percent() const {
    const std::size_t total = Total.load();
    return total == 0 ? 0 : static_cast<int>(100.0 * static_cast<double>(Done.load()) / static_cast<double>(total));
}

std::optional<std::vector<double>> ComputeStackCurveInSlices(const PreparedStack& stack, StackScanKind kind,
                                                             std::span<const double> offsetsArcsec,
                                                             StackCurveProgress& progress) {
    const std::size_t count = offsetsArcsec.size();
    progress.Total = count;
    progress.Done = 0;
    const std::size_t layers = std::max<std::size_t>(1, stack.Layers.size());
    const std::size_t slice = std::clamp<std::size_t>(LAYER_POINTS_PER_SLICE / layers, 1, 500);
    std::vector<double> curve(count, 0.0);
    ParallelSlices(count, slice, 0, [&](std::size_t begin, std::size_t end) {
        if (progress.Cancel.load()) return;
        const std::vector<double> part = ComputeStackCurve(stack, kind, offsetsArcsec.subspan(begin, end - begin), 1);
        std::copy(part.begin(), part.end(), curve.begin() + static_cast<std::ptrdiff_t>(begin));
        progress.Done += end - begin;
    });
    if (progress.Cancel.load()) return std::nullopt;
    return curve;
}

double EstimatedStackCurveSeconds(std::size_t layers, std::size_t points, bool bothPolarizations, unsigned cores) {
    if (cores == 0) cores = std::max(1u, std::thread::hardware_concurrency());
    return static_cast<double>(layers) * static_cast<double>(points) * (bothPolarizations ? 2 : 1) *
           SECONDS_PER_LAYER_POINT / static_cast<double>(cores);
}

}  // namespace velarix::ui
