#pragma once
// PANalytical XRDML files (XML), 1D scans.
//
//   xrdMeasurements / xrdMeasurement / usedWavelength / kAlpha1     the wavelength, Å
//   xrdMeasurements / xrdMeasurement / scan [@scanAxis]             one scan each; several allowed
//     dataPoints / positions [@axis, @unit]                         startPosition + endPosition (even
//                                                                   steps) or listPositions
//     dataPoints / commonCountingTime or countingTimes              seconds, one or one per point
//     dataPoints / beamAttenuationFactors                           one per point, optional
//     dataPoints / counts or intensities [@unit]                    counts, one per point
//
// The points lie on the 2Theta positions for 2theta and coupled scans (Omega-2Theta,
// 2Theta-Omega, Gonio), on the Omega positions for omega scans. Counts become counts per second:
// times the attenuation factor (once: the file's counts are those behind the attenuator), over the
// counting time; their Poisson error goes the same way. A file whose intensities are already
// per second (@unit "cps" or "counts/s") has no Poisson error.

#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

// scanIndex counts the file's scans from 0 in document order. name is how messages name the file.
ScanReadResult ParseXrdml(std::string_view bytes, const std::string& name, int scanIndex = 0);

}  // namespace velarix
