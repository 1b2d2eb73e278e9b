#pragma once
// The eight-character packed numbers of the Cromer-Liberman orbital files: base-90 digits
// written as the characters '%' (0) to '~' (89), a decimal exponent and a sign.

#include <optional>
#include <string_view>

namespace velarix::databuild {

inline constexpr std::size_t PACKED_NUMBER_WIDTH = 8;

// Empty when the text is not eight characters of the packed alphabet.
std::optional<double> DecodePackedNumber(std::string_view packed);

}  // namespace velarix::databuild
