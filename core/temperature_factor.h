#pragma once
// The Debye model of an atom's isotropic temperature (Debye-Waller) factor.
//
// The factor of a reflection of spacing d is exp(-B s^2) with s = sin(theta)/lambda = 1/(2d),
// and B = 8 pi^2 <u^2> (Å^2) from the Debye model of an atom of mass m (u) in a crystal of
// Debye temperature Theta at temperature T:
//     B = (6 h^2 / (m_u k_B)) * T * (phi(x) + x/4) / (m Theta^2),   x = Theta / T,
// where phi is the Debye function below. An atom whose B was measured at one temperature
// carries the Theta that reproduces that B with its own mass (DebyeTemperatureOfB); its
// factor at any other temperature then follows the same model.

namespace velarix {

// phi(x) = (1/x) * integral_0^x t/(e^t - 1) dt.
double DebyeFunction(double x);

// 6h^2/(m_u k_B) * T * (phi(x) + x/4) in Å^2 K^2 u, the numerator of B and of the exponent
// W = numerator / (4 m Theta^2 d^2); the same for every element at one temperature. At T = 0
// it is the limit Theta/4 times the constant.
double DebyeWallerNumerator(double temperature, double debyeTemperature);

// B in Å^2 of an atom of mass atomicMass (u) at temperature (K) for the Debye temperature;
// 0 when the Debye temperature or the mass is not positive (no temperature factor).
double DebyeModelB(double debyeTemperature, double atomicMass, double temperature);

// The Debye temperature (K) that gives B (Å^2) at the temperature (K) for an atom of mass
// atomicMass (u), within 1e-9 relative; 0 when B, the mass or the temperature is not positive
// or when no Debye temperature from 1e-3 to 1e7 K gives it.
double DebyeTemperatureOfB(double b, double atomicMass, double temperature);

}  // namespace velarix
