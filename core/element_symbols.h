#pragma once

#include <array>
#include <string_view>

namespace velarix {

// Index = atomic number; index 0 is a single blank standing for "no element".
extern const std::array<std::string_view, 93> ElementSymbols;

// Case-insensitive exact match against "H".."U"; 0 when nothing matches.
int LookupElementSymbol(std::string_view text);

}  // namespace velarix
