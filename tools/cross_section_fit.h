#pragma once
// The two per-element cross-section fits: ln sigma = c1 + c2 L + c3 L^2 + c4 L^3 with
// L = ln(E/keV) and sigma in barns per atom, fitted to xraylib over 1-200 keV.

#include <array>
#include <functional>

#include "core/element_tables.h"

namespace velarix::databuild {

inline constexpr double FIT_LOWEST_ENERGY_KEV = 1.0;
inline constexpr double FIT_HIGHEST_ENERGY_KEV = 200.0;
inline constexpr int FIT_ENERGY_COUNT = 100;

using CrossSectionFit = std::array<double, 4>;  // c1..c4

// Least squares on FIT_ENERGY_COUNT energies spaced evenly in ln E over the fit range.
// The cross section (barns) must be positive there.
CrossSectionFit FitLogLogCubic(const std::function<double(double energyKev)>& barnsAt);

// sigma in barns from a fit at the energy.
double EvaluateCrossSectionFit(const CrossSectionFit& fit, double energyKev);

// CrossSectionFit1 from the coherent (Rayleigh), CrossSectionFit2 from the incoherent
// (Compton) cross section, for Z = 1..92.
void StoreCrossSectionFits(ElementTables& tables);

}  // namespace velarix::databuild
