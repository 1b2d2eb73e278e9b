#include "requests/monochromator.h"

#include <array>
#include <cmath>

namespace velarix {
namespace {

// Lattice constants at room temperature, Å: Ge 5.6579, Si 5.4310.
constexpr double GE_A = 5.6579;
constexpr double SI_A = 5.4310;

const std::array<Monochromator, 5> MONOCHROMATORS = {{
    {"none", "None (unpolarized)", 0, 0},
    {"ge220x2", "Ge 220 x2", GE_A / 2.8284271247461903, 2},
    {"ge220x4", "Ge 220 x4", GE_A / 2.8284271247461903, 4},
    {"ge440x4", "Ge 440 x4", GE_A / 5.6568542494923806, 4},
    {"si111", "Si 111", SI_A / 1.7320508075688772, 1},
}};

}  // namespace

std::span<const Monochromator> Monochromators() { return MONOCHROMATORS; }

const Monochromator* FindMonochromator(std::string_view keyword) {
    for (const Monochromator& m : MONOCHROMATORS)
        if (m.Keyword == keyword) return &m;
    return nullptr;
}

std::string MonochromatorKeywords() {
    std::string list;
    for (const Monochromator& m : MONOCHROMATORS) {
        if (!list.empty()) list += ", ";
        list += m.Keyword;
    }
    return list;
}

std::optional<double> PiWeight(const Monochromator& monochromator, double wavelengthAngstrom) {
    if (monochromator.SpacingAngstrom == 0) return 1.0;
    const double sine = wavelengthAngstrom / (2 * monochromator.SpacingAngstrom);
    if (!(sine > 0 && sine < 1)) return std::nullopt;
    const double theta = std::asin(sine);
    return std::pow(std::abs(std::cos(2 * theta)), monochromator.Reflections);
}

}  // namespace velarix
