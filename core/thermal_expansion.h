#pragma once
// The size of a cell against temperature: the ratio L(T) / L(293.15 K) of every length of the
// cell (lattice constants are given at 293.15 K), from one linear expansion coefficient or from
// a measured law of the expansion coefficient over a range of temperatures.
//
// Linear: L(T)/L(T0) = 1 + alpha (T - T0), alpha in 1/K, at any temperature.
// Silicon, Okada and Tokumaru, J. Appl. Phys. 56, 314 (1984), from 120 to 1500 K:
//     alpha(T) = (3.725 [1 - exp(-5.88e-3 (T - 124))] + 5.548e-4 T) x 1e-6 / K,
//     L(T)/L(T0) = exp(integral from T0 to T of alpha), integrated in closed form.
// Below the law's range the cell stays at its size at the lowest temperature of the range
// (silicon's expansion coefficient is below 1e-6/K there, and its length changes by a few 1e-6
// from 120 K down to 0 K); above it the law is continued. Both are told (ExpansionLawWarning).
// Diamond, P. Jacobson et al., "Thermal expansion coefficient of diamond in a wide temperature
// range": a multi-frequency Einstein model fitted to the selected measurements from 10 K to about
// 1000 K,
//     alpha(T) = sum_i X_i E(theta_i / T),  E(x) = x^2 e^x / (e^x - 1)^2 (Einstein's function),
//     X = 0.0096, 0.2656, 2.6799, 2.3303 (1e-6/K), theta = 159.3, 548.5, 1237.9, 2117.8 K,
// whose integral is closed: integral of X E(theta/T) dT = X theta / (exp(theta/T) - 1). Below
// 10 K the model's length change is below 1e-12 and it holds down to 0 K without a word; above
// 1000 K it is continued and told (the paper finds the measurements rising above it there).

#include <optional>
#include <string>
#include <string_view>

namespace velarix {

enum class ExpansionLaw {
    Linear,                     // the structure's linear coefficient
    SiliconOkadaTokumaru1984,   // silicon's law above
    DiamondJacobsonEinstein,    // diamond's law above
};

// L(T) / L(293.15 K) for the law; linearCoefficient (1/K) serves ExpansionLaw::Linear only.
double CellLengthScale(ExpansionLaw law, double linearCoefficient, double temperature);

// The law's name in a crystal file (_velarix_expansion_law), and back; nothing for an unknown name.
std::string_view ExpansionLawName(ExpansionLaw law);
std::optional<ExpansionLaw> ExpansionLawFromName(std::string_view name);

// The law's source and range, for help texts and the crystals list ("" for Linear).
std::string_view ExpansionLawDescription(ExpansionLaw law);

// What to tell the user when the temperature lies outside the law's range; nothing inside it.
std::optional<std::string> ExpansionLawWarning(ExpansionLaw law, double temperature);

}  // namespace velarix
