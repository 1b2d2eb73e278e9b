#pragma once
// The built-in starting values and drop-down lists: characteristic X-ray lines of nine
// anode elements (the same 30 lines, in the same order, as wavelengths and as energies) and
// a few common crystal temperatures. Items are Windows-1252 display texts (° = 0xB0).

#include <array>
#include <string_view>

namespace velarix {

inline constexpr double DEFAULT_INITIAL_WAVELENGTH = 1.540562;  // Å, Cu Kα1
inline constexpr double DEFAULT_INITIAL_ENERGY = 8.0479879;     // keV, Cu Kα1
inline constexpr double DEFAULT_INITIAL_TEMPERATURE = 293.15;   // K

inline constexpr std::size_t SOURCE_LINE_COUNT = 30;
inline constexpr std::size_t TEMPERATURE_ITEM_COUNT = 7;

extern const std::array<std::string_view, SOURCE_LINE_COUNT> WAVELENGTH_ITEMS;
extern const std::array<std::string_view, SOURCE_LINE_COUNT> ENERGY_ITEMS;
extern const std::array<std::string_view, TEMPERATURE_ITEM_COUNT> TEMPERATURE_ITEMS;

}  // namespace velarix
