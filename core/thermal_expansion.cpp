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

// Jacobson et al.'s oscillators of diamond: strength X (1e-6/K) and Einstein temperature (K).
constexpr struct {
    double Strength, Theta;
} DIAMOND_OSCILLATORS[] = {{0.0096, 159.3}, {0.2656, 548.5}, {2.6799, 1237.9}, {2.3303, 2117.8}};
constexpr double DIAMOND_HIGHEST = 1000;  // K

// The integral of diamond's alpha from 0 K to T (dimensionless); 0 at and below 0 K.
double DiamondIntegral(double t) {
    if (!(t > 0)) return 0;
    double sum = 0;
    for (const auto& oscillator : DIAMOND_OSCILLATORS)
        sum += oscillator.Strength * oscillator.Theta / std::expm1(oscillator.Theta / t);
    return 1e-6 * sum;
}

constexpr ExpansionLaw ALL_LAWS[] = {ExpansionLaw::Linear, ExpansionLaw::SiliconOkadaTokumaru1984,
                                     ExpansionLaw::DiamondJacobsonEinstein};

}  // namespace

double CellLengthScale(ExpansionLaw law, double linearCoefficient, double temperature) {
    switch (law) {
    case ExpansionLaw::SiliconOkadaTokumaru1984: {
        const double t = std::max(temperature, OT_LOWEST);
        return std::exp(OkadaTokumaruIntegral(t) - OkadaTokumaruIntegral(REFERENCE_TEMPERATURE));
    }
    case ExpansionLaw::DiamondJacobsonEinstein:
        return std::exp(DiamondIntegral(temperature) - DiamondIntegral(REFERENCE_TEMPERATURE));
    case ExpansionLaw::Linear:
        break;
    }
    return 1.0 + linearCoefficient * (temperature - REFERENCE_TEMPERATURE);
}

std::string_view ExpansionLawName(ExpansionLaw law) {
    switch (law) {
    case ExpansionLaw::SiliconOkadaTokumaru1984:
        return "okada-tokumaru-1984";
    case ExpansionLaw::DiamondJacobsonEinstein:
        return "jacobson-diamond-einstein";
    case ExpansionLaw::Linear:
        break;
    }
    return "linear";
}

std::optional<ExpansionLaw> ExpansionLawFromName(std::string_view name) {
    for (const ExpansionLaw law : ALL_LAWS)
        if (name == ExpansionLawName(law)) return law;
    return std::nullopt;
}

std::string_view ExpansionLawDescription(ExpansionLaw law) {
    if (law == ExpansionLaw::SiliconOkadaTokumaru1984)
        return "silicon's measured expansion, Okada and Tokumaru, J. Appl. Phys. 56, 314 (1984), 120 to 1500 K";
    if (law == ExpansionLaw::DiamondJacobsonEinstein)
        return "diamond's measured expansion, Jacobson et al.'s multi-frequency Einstein model, 10 to 1000 K";
    return "";
}

std::optional<std::string> ExpansionLawWarning(ExpansionLaw law, double temperature) {
    if (law == ExpansionLaw::DiamondJacobsonEinstein && temperature > DIAMOND_HIGHEST)
        return "The crystal temperature " + FormatNumber(temperature) +
               " K lies above the range of diamond's expansion law (Jacobson et al., up to 1000 K): the law is "
               "continued beyond it.";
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
