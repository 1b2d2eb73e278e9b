#pragma once
// A measured scan laid on the offset axis of a layer stack's curve (arcsec from the
// substrate's omega_B = theta_B + alpha, the incidence angle at its Bragg angle):
//   an omega scan:           offset = omega - omega_B;
//   a 2theta or coupled scan: offset = 2theta/2 - theta_B (omega and 2theta/2 move together in
//                            an omega-2theta scan, so this is its omega's offset too);
//   an offset axis:          as it stands (degrees turned into arcsec).
// The points come out with rising offsets. A scan's zero error is the shift of its axis:
// the curve at (offset - zero) is compared with the point at offset.

#include <optional>
#include <string>
#include <vector>

#include "layers/stack_diffraction.h"
#include "measured/measured_scan.h"

namespace velarix {

struct AlignedScan {
    StackScanKind Kind = StackScanKind::OmegaTwoTheta;
    std::vector<double> Offsets;  // arcsec, rising
    std::vector<double> Intensity;
    std::vector<double> Errors;  // empty for none
};

// kind: the scan's kind where the file does not tell it (an offset axis); an omega axis is an
// omega scan, a 2theta axis an omega-2theta one.
AlignedScan AlignScan(const MeasuredScan& scan, const LayerReflection& substrate, StackScanKind kind);

// The zero that puts the strongest measured point on the substrate's simulated peak
// (peakOffset, arcsec, on the scan's axis): the substrate peak is the strongest of a wafer's scan.
double AutomaticZero(const AlignedScan& scan, double peakOffset);

}  // namespace velarix
