#pragma once
// A measured scan file, its format told by its contents: Philips RD (binary, V3RD or V5RD),
// Rigaku RASX (a zip archive), XRDML (XML with an xrdMeasurements element), Rigaku RAS (its
// first line *RAS_DATA_START), Bruker UXD (its first setting an "_" line before any value),
// Philips UDF (its first line ends in ",/"), else plain text of two or three columns.

#include <optional>
#include <string>

#include "measured/measured_scan.h"

namespace velarix {

// scanIndex from 0 chooses among the scans of a file that holds several (XRDML, RAS, RASX, UXD); a file of one
// scan takes only 0. Files beyond MAX_SCAN_FILE_BYTES are refused.
ScanReadResult ReadScanFile(const std::string& path, int scanIndex = 0);

// As ReadScanFile, the axis of a plain text file given by the caller: a file that does not state
// its axis is refused without it, and one that states another is refused with it.
ScanReadResult ReadScanFile(const std::string& path, int scanIndex, std::optional<ScanAxis> axis);

// The same for bytes already read; name stands for the file in messages.
ScanReadResult ParseScanBytes(std::string_view bytes, const std::string& name, int scanIndex = 0);

}  // namespace velarix
