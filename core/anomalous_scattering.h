#pragma once
// Anomalous scattering factors f' and f'' by the Cromer-Liberman method.

#include "core/element_tables.h"
#include "base/reporter.h"

namespace velarix {

struct AnomalousFactors {
    double FPrime = 0;        // electrons
    double FDoublePrime = 0;  // electrons
};

// Z = 1..92, photon energy in eV. Never fails; the integrand warnings go to the reporter.
AnomalousFactors ComputeAnomalousFactors(const ElementTables& tables, int z, double energyEv, Reporter& reporter);

// The f''-equivalent of CrossSectionFit2 at the energy (eV): the f_compt term added to f''.
double ComputeCrossSectionTerm(const ElementTables& tables, int z, double energyEv);

// The same f''-equivalent of the coherent (Rayleigh) cross section, CrossSectionFit1: no
// computation of f adds it; the attenuation of a filter does.
double ComputeCoherentCrossSectionTerm(const ElementTables& tables, int z, double energyEv);

// The kind-2 integrand of the f' quadrature at node x, for the node's cross section sigma,
// photon energy and binding energy in hartree and the cross section at the photon energy
// (bohr^2). Its guarded cases report their warning and yield a substitute value; exposed so
// that the guards the fixed nodes never reach can be exercised.
double KindTwoIntegrand(double x, double sigma, double energy, double binding, double sigmaAtEnergy,
                        Reporter& reporter);

// Three-point Aitken interpolation in tables x[0..n-1], y[0..n-1] (zero-based here),
// ascending or descending. Fewer than two points: the warning, then y[0] (0 when n < 1);
// two points: the straight line through them.
double AitkenInterpolate(double x, int n, const double* xs, const double* ys, Reporter& reporter);

}  // namespace velarix
