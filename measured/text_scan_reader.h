#pragma once
// Plain text scans: two or three columns, angle, intensity (counts per second) and its error.
//
// Text after '#', ';' or '!' is a comment; blanks, tabs or commas separate the columns. A first
// line of words names the columns; when its first word is an axis (2theta, omega or offset,
// with _deg or _arcsec after it, as velarix-calc measured writes), the file states its axis,
// else the caller must say which it is. 2theta and omega in degrees, offsets in arcsec, unless
// the header names the other unit.

#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

ScanReadResult ParseTextScan(std::string_view bytes, const std::string& name);

}  // namespace velarix
