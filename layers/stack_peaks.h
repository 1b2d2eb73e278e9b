#pragma once
// The peaks a layer stack's curve shows, and the default scan that holds them: the substrate's,
// each layer's with the width its thickness gives it, and for a superlattice (a repeat group of
// two or more layers) its zero-order peak and satellites instead of its single layers' peaks.
//
// Conventions: offsets in arcsec from the substrate's Bragg angle on the scan's axis (as
// LayerReflection::PeakOmega); a width is the distance from a peak to its first minimum, the
// period of a thin layer's thickness fringes, lambda |gamma_h| / (t sin 2 theta_B) (in a
// symmetric reflection lambda / (2 t cos theta_B); the half maximum lies at 0.443 of it). A
// superlattice of period Lambda and N periods has its zero order at the thickness-weighted mean
// of its layers' peaks and its satellites n where 2 sin(theta) / lambda grows by
// n / (Lambda cos phi) (phi the tilt of the planes to the surface), each as wide as a layer of
// N Lambda.

#include <string>
#include <vector>

#include "layers/offset_unit.h"
#include "layers/stack_diffraction.h"

namespace velarix {

// The satellites either side of a superlattice's zero order that the default range holds and
// that are marked.
inline constexpr int SATELLITE_ORDERS = 3;

struct StackPeak {
    enum class Kind { Substrate, Layer, Superlattice };
    Kind Of = Kind::Layer;
    std::string Material;  // the substrate's or layer's material; empty for a superlattice
    int Order = 0;         // a superlattice's satellite order, 0 for the zero order
    double Offset = 0;     // arcsec, on the scan's axis
    double Width = 0;      // arcsec, to the first minimum; 0 for the substrate
};

// In the order substrate, then from the substrate up; a superlattice's orders from -3 to +3.
// A layer or a superlattice order whose peak lies within half its width of an earlier peak is
// left out (graded layers, or a layer of the substrate's own lattice, show no peak of their
// own).
std::vector<StackPeak> StackPeaks(const PreparedStack& stack, StackScanKind kind);

// A default scan: every peak of StackPeaks with one and a half times its width either side (a
// width at most MAX_PEAK_MARGIN), and the substrate's with ten of its Darwin widths (at least
// 100 arcsec); its ends whole numbers of the unit; 2001 points.
struct StackScanRange {
    double Start = 0, Stop = 0, Step = 0;  // in the unit asked for
};
inline constexpr double MAX_PEAK_MARGIN = 20000;  // arcsec
StackScanRange DefaultStackRange(const PreparedStack& stack, StackScanKind kind,
                                 OffsetUnit unit = OffsetUnit::Arcsecond);

}  // namespace velarix
