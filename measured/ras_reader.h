#pragma once
// Rigaku RAS files (text), 1D scans. A file holds one or more blocks
//
//   *RAS_DATA_START
//   *RAS_HEADER_START
//   *HW_XG_WAVE_LENGTH_ALPHA1 "1.540593"     the wavelength, Å
//   *MEAS_SCAN_AXIS_X "TwoThetaOmega"        the scan: TwoThetaOmega, TwoTheta/Omega,
//                                            TwoTheta, 2-Theta/Omega, Omega ...
//   *MEAS_SCAN_MODE "CONTINUOUS"             or "STEP"
//   *MEAS_SCAN_SPEED "1.0"                   continuous: deg/min; step: seconds a point
//   *MEAS_SCAN_SPEED_UNIT "deg/min"
//   *MEAS_SCAN_STEP "0.01"                   deg
//   *MEAS_SCAN_UNIT_X "deg"
//   *MEAS_SCAN_UNIT_Y "cps"                  or "counts"
//   *RAS_HEADER_END
//   *RAS_INT_START
//   60.00 123 1.0                            angle, intensity, attenuation factor
//   *RAS_INT_END
//   *RAS_DATA_END
//
// Each point's intensity is multiplied by its attenuation factor (once). Counts become counts
// per second over the counting time, STEP / SPEED minutes in a continuous scan or SPEED seconds
// in a step scan, with Poisson errors; a file in cps has no errors. The points lie on 2theta for
// 2theta and coupled scans, on omega for omega scans. Header lines other than these are skipped.

#include <map>
#include <string>
#include <string_view>

#include "measured/measured_scan.h"

namespace velarix {

// Whether the bytes begin as a RAS file does (its first line *RAS_DATA_START).
bool LooksLikeRas(std::string_view bytes);

ScanReadResult ParseRas(std::string_view bytes, const std::string& name, int scanIndex = 0);

// The pieces a RASX file's reader shares. One point line (angle, intensity, attenuation
// factor 1 when absent) appended to the columns; what is wrong with it, or empty.
std::string ReadRasPoint(std::string_view line, std::vector<double>& x, std::vector<double>& y, std::vector<double>& factor);
// The scan from a header (keys as above, "*MEAS_SCAN_SPEED" ...) and its points; where names the
// scan in messages ("PATH: scan 1").
ScanReadResult RasScan(const std::map<std::string, std::string>& header, const std::vector<double>& x,
                       const std::vector<double>& y, const std::vector<double>& factor, const std::string& where);

}  // namespace velarix
