#pragma once
// Cromer-Mann form-factor coefficients from CCP4's atomsf.lib.

#include <array>
#include <string>
#include <string_view>

#include "core/element_tables.h"

namespace velarix::databuild {

inline constexpr const char* FORM_FACTOR_LIBRARY_PATH = "/usr/share/ccp4/atomsf.lib";

// a1, b1, a2, b2, a3, b3, a4, b4, c: the order of FormFactorCoef's columns 1..9.
using FormFactorCoefficients = std::array<double, 9>;
using FormFactorTable = std::array<FormFactorCoefficients, MAX_ATOMIC_NUMBER + 1>;

// The neutral atom of every element H..U: the entry whose identifier is exactly the
// symbol and whose IWT is the atomic number. Throws DataSourceError naming the file when
// an element has no such entry or an entry is malformed.
FormFactorTable ReadFormFactorLibrary(const std::string& path);
FormFactorTable ParseFormFactorLibrary(std::string_view text, const std::string& source);

}  // namespace velarix::databuild
