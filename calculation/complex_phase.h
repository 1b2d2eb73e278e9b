#pragma once
// How the result fields turn a complex number into texts: parts too small to be told from
// rounding noise become exactly zero first, so that a structure factor which cancels by
// symmetry shows a phase of 0 or 180 and never 359.99999999.

#include <complex>

namespace velarix {

inline constexpr double NEGLIGIBLE_PART = 1e-10;

// Each part whose magnitude is below NEGLIGIBLE_PART becomes +0.
std::complex<double> CleanSmallParts(std::complex<double> value);

// The argument in degrees, in [0, 360); 0 for zero. Expects a cleaned value.
double PhaseInDegrees(std::complex<double> value);

}  // namespace velarix
