#pragma once
// Philips UDF files (text): a header of "Key, value [, value ...] ,/" lines, then the line
// RawScan and the counts, separated by commas, the last followed by "/":
//
//   SampleIdent,GaAs wafer ,/
//   LabdaAlpha1, 1.54060,/          the wavelength (Kα1), Å
//   DataAngleRange, 65.9000, 66.1000,/   first and last 2theta, deg
//   ScanStepSize, 0.010,/           deg
//   ScanStepTime, 1.00,/            seconds a point
//   RawScan
//       12,     18,    200,    800,
//      150,     20/
//
// One scan a file, on 2theta from the range's first angle by the step. Counts become counts
// per second over ScanStepTime with Poisson errors.

#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

// Whether the bytes begin as a UDF file does: the first line that is not blank ends in ",/".
bool LooksLikeUdf(std::string_view bytes);

ScanReadResult ParseUdf(std::string_view bytes, const std::string& name, int scanIndex = 0);

}  // namespace velarix
