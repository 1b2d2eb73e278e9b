#pragma once
// The program's one number-to-text routine, and the printf-style "%g" that the few
// places which bypass it use. Both write exponents with at least three digits
// (1e-006, 1.23457e+007), as users of the program have always seen them.

#include <string>

namespace velarix {

// "%.*g" of the value with the given precision, exponent of at least three digits.
std::string FormatG(double value, int precision = 6);

// Display text of a number: "%g" outside 0.0001 <= |v| <= 1e7 (and for zero and NaN),
// otherwise fixed point with eight decimals, trailing zeros and a trailing point dropped.
std::string FormatNumber(double value);

// Appends FormatNumber(value) to out without building a temporary string on the
// common (fixed-point) path; the batch output of velarix-calc uses it.
void AppendFormattedNumber(std::string& out, double value);

}  // namespace velarix
