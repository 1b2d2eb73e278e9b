#pragma once
// Philips RD raw scans (binary, little-endian, records at fixed offsets; one scan a file):
//
//   offset 0     "V3RD" (.rd) or "V5RD" (.sd)
//   offset 94    three doubles: the wavelengths Kα1 and Kα2 (Å) and their ratio
//   offset 214   three doubles: the step, the first and the last 2theta (deg)
//   offset 250   (V3) or 810 (V5): a 16-bit unsigned number a point, the counts being its square
//                over 100
//
// The points lie on 2theta. The file states no counting time: the intensity is the counts of
// each point, without errors, and a warning says so (a fit's scale takes up the missing time).

#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

// Whether the bytes begin as an RD file does ("V3RD" or "V5RD").
bool LooksLikePhilipsRd(std::string_view bytes);

ScanReadResult ParsePhilipsRd(std::string_view bytes, const std::string& name, int scanIndex = 0);

}  // namespace velarix
