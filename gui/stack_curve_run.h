#pragma once
// A layer stack's curve worked out in slices on all cores, so that the Layers page can show how
// far it has come and stop it between two slices: a stack of 10^5 layers takes minutes, and an
// edit or Exit must not wait for the run it makes useless. Every point comes out as
// ComputeStackCurve gives it.

#include <atomic>
#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "layers/stack_diffraction.h"

namespace velarix::ui {

// Shared by the run and the window that watches it.
struct StackCurveProgress {
    std::atomic<bool> Cancel{false};
    std::atomic<std::size_t> Done{0};   // points worked out
    std::atomic<std::size_t> Total{0};  // points of the curve, once known
    // Percent done, 0 before the points are known.
    int Percent() const;
};

// The reflectivity at each offset (arcsec); nothing when progress.Cancel was set before the
// last slice was done.
std::optional<std::vector<double>> ComputeStackCurveInSlices(const PreparedStack& stack, StackScanKind kind,
                                                             std::span<const double> offsetsArcsec,
                                                             StackCurveProgress& progress);

// Roughly how many seconds a curve of points takes on cores cores (0: this machine's) for a
// stack of written-out layers: the work grows with both, each layer of each point one transfer
// per polarization.
double EstimatedStackCurveSeconds(std::size_t layers, std::size_t points, bool bothPolarizations, unsigned cores = 0);

}  // namespace velarix::ui
