#pragma once
// Bruker (Siemens) Diffrac-AT UXD files (text). Lines are "_KEY=value" settings, ";" comments,
// and after a data keyword the points of one range:
//
//   _FILEVERSION=1
//   _WL1=1.540560              the wavelength (Kα1), Å
//   ; (Data for Range number 1)
//   _DRIVE='COUPLED'           COUPLED, 2THETA, TWOTHETA: the points lie on 2theta;
//                              THETA, OMEGA: on omega
//   _STEPTIME=1.0              seconds a point
//   _STEPSIZE=0.02             deg
//   _START=60.0                deg, the first point on the driven axis
//   _COUNTS                    then counts, any number to a line, from _START by _STEPSIZE;
//                              _CPS the same in counts per second;
//                              _2THETACOUNTS / _2THETACPS pairs of angle and intensity a line
//
// A file may hold several ranges, each its own settings and data keyword; a setting given before
// the first range holds for all that do not give their own. Counts become counts per second over
// _STEPTIME with Poisson errors; intensities in cps have no errors.

#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

// Whether the bytes begin as a UXD file does: the first line that is neither blank nor a ";"
// comment is an "_" setting.
bool LooksLikeUxd(std::string_view bytes);

ScanReadResult ParseUxd(std::string_view bytes, const std::string& name, int scanIndex = 0);

}  // namespace velarix
