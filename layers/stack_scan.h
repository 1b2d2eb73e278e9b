#pragma once
// A layer stack's scan as velarix-calc and the Python module give it: the rocking curve at
// offsets in the unit chosen (or over the default range), with the instrument's resolution,
// and each layer's peak offset from the substrate's.

#include <atomic>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "layers/offset_unit.h"
#include "layers/stack_diffraction.h"

namespace velarix {

// The headers of the tables of a curve and of the layers, offsets in arcsec. Offsets in µrad
// name their unit: offset_urad, peak_offset_urad.
inline constexpr std::string_view STACK_ROCKING_HEADER = "offset\treflectivity\n";
inline constexpr std::string_view STACK_LAYERS_HEADER =
    "layer\tmaterial\tthickness\trelaxation\ta_parallel\ta_perpendicular\td\tpeak_offset\tlattice_law\n";
std::string StackRockingHeader(OffsetUnit unit);
std::string StackLayersHeader(OffsetUnit unit);

// The widest instrument resolution a scan takes: ten degrees (FWHM), far beyond any instrument.
inline constexpr double MAX_RESOLUTION_ARCSEC = 36000;
// The same in unit, as the messages that refuse a wider one give it.
inline double MaxStackResolution(OffsetUnit unit) { return MAX_RESOLUTION_ARCSEC * UnitsPerArcsecond(unit); }
// Whether fwhm (in unit) is a resolution a scan takes: a finite width from 0 (none) to the widest.
inline bool IsStackResolution(double fwhm, OffsetUnit unit) { return fwhm >= 0 && fwhm <= MaxStackResolution(unit); }

struct StackScanRequest {
    StackScanKind Kind = StackScanKind::OmegaTwoTheta;
    OffsetUnit Unit = OffsetUnit::Arcsecond;
    // In Unit from the substrate's Bragg angle; none: DefaultStackRange. With a resolution
    // they must rise.
    std::optional<std::vector<double>> Offsets;
    double Resolution = 0;  // the Gaussian's FWHM in Unit; 0: none
    // Set from elsewhere to stop early: the curve is worked out in pieces and comes back
    // empty, with Cancelled set.
    const std::atomic<bool>* Cancel = nullptr;
};

struct StackScanCurve {
    std::vector<double> Offsets;  // in the request's unit
    std::vector<double> Reflectivity;
    // Why there is no curve: offsets outside StackOffsetProblem's range, or a point whose
    // reflectivity came out as no finite number. Empty with a curve.
    std::string Problem;
    bool Cancelled = false;
};

StackScanCurve ComputeStackScan(const PreparedStack& stack, const StackScanRequest& request);

// Offsets from low to high (in unit, from the substrate's Bragg angle theta_B) must keep the
// glancing angle theta_B + offset on the substrate's planes above 0 and at most 90 degrees,
// as a plate's scan must: beyond, the angle turns round and the curve repeats itself or
// means nothing. Empty when they do, else why not. The default range stops at these limits.
std::string StackOffsetProblem(const PreparedStack& stack, OffsetUnit unit, double low, double high);

// The substrate's (0) and then each layer's peak offset from the substrate's peak, in unit,
// on the axis of the scan.
std::vector<double> StackPeakOffsets(const PreparedStack& stack, StackScanKind kind, OffsetUnit unit);

}  // namespace velarix
