#include "core/thermal_expansion.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "core/physical_constants.h"

namespace velarix {
namespace {

// Okada and Tokumaru's coefficients (alpha in 1e-6/K).
constexpr double OT_STEP = 3.725;
constexpr double OT_RATE = 5.88e-3;  // 1/K
constexpr double OT_ONSET = 124;     // K
constexpr double OT_SLOPE = 5.548e-4;  // 1e-6/K^2
constexpr double OT_LOWEST = 120, OT_HIGHEST = 1500;  // K

// The integral of alpha from a fixed origin to T (dimensionless).
double OkadaTokumaruIntegral(double t) {
    return 1e-6 * (OT_STEP * (t + std::exp(-OT_RATE * (t - OT_ONSET)) / OT_RATE) + OT_SLOPE * t * t / 2.0);
}

}  // namespace

double CellLengthScale(ExpansionLaw law, double linearCoefficient, double temperature) {
    switch (law) {
    case ExpansionLaw::SiliconOkadaTokumaru1984: {
        const double t = std::max(temperature, OT_LOWEST);
        return std::exp(OkadaTokumaruIntegral(t) - OkadaTokumaruIntegral(REFERENCE_TEMPERATURE));
    }
    case ExpansionLaw::Linear:
        break;
    }
    return 1.0 + linearCoefficient * (temperature - REFERENCE_TEMPERATURE);
}

std::string_view ExpansionLawName(ExpansionLaw law) {
    return law == ExpansionLaw::SiliconOkadaTokumaru1984 ? "okada-tokumaru-1984" : "linear";
}

std::optional<ExpansionLaw> ExpansionLawFromName(std::string_view name) {
    for (const ExpansionLaw law : {ExpansionLaw::Linear, ExpansionLaw::SiliconOkadaTokumaru1984})
        if (name == ExpansionLawName(law)) return law;
    return std::nullopt;
}

std::string_view ExpansionLawDescription(ExpansionLaw law) {
    if (law == ExpansionLaw::SiliconOkadaTokumaru1984)
        return "silicon's measured expansion, Okada and Tokumaru, J. Appl. Phys. 56, 314 (1984), 120 to 1500 K";
    return "";
}

std::optional<std::string> ExpansionLawWarning(ExpansionLaw law, double temperature) {
    if (law != ExpansionLaw::SiliconOkadaTokumaru1984) return std::nullopt;
    if (temperature < OT_LOWEST)
        return "The crystal temperature " + FormatNumber(temperature) +
               " K lies below the range of silicon's expansion law (Okada and Tokumaru, 120 to 1500 K): the cell "
               "is taken at its size at 120 K.";
    if (temperature > OT_HIGHEST)
        return "The crystal temperature " + FormatNumber(temperature) +
               " K lies above the range of silicon's expansion law (Okada and Tokumaru, 120 to 1500 K): the law "
               "is continued beyond it.";
    return std::nullopt;
}

}  // namespace velarix
