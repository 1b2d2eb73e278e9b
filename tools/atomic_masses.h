#pragma once
// Atomic masses from the Blue Obelisk element repository (bodr's elements.xml).

#include <array>
#include <string>
#include <string_view>

#include "core/element_tables.h"

namespace velarix::databuild {

inline constexpr const char* ATOMIC_MASS_PATH = "/usr/share/bodr/elements.xml";

using AtomicMassTable = std::array<double, MAX_ATOMIC_NUMBER + 1>;

// The bo:mass scalar of every element H..U, matched by its bo:atomicNumber. Throws
// DataSourceError naming the file when an element is missing or its mass is malformed.
AtomicMassTable ReadAtomicMasses(const std::string& path);
AtomicMassTable ParseAtomicMasses(std::string_view text, const std::string& source);

}  // namespace velarix::databuild
