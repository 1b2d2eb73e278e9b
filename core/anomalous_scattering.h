#pragma once
// Anomalous scattering factors f' and f'' by the Cromer-Liberman method.

#include "element_tables.h"
#include "reporter.h"

namespace velarix {

struct AnomalousFactors {
    double FPrime = 0;        // electrons
    double FDoublePrime = 0;  // electrons
};

// Z = 1..92, photon energy in eV. Never fails; the integrand warnings go to the reporter.
AnomalousFactors ComputeAnomalousFactors(const ElementTables& tables, int z, double energyEv, Reporter& reporter);

// The f''-equivalent of CrossSectionFit2 at the energy (eV): the f_compt term added to f''.
double ComputeCrossSectionTerm(const ElementTables& tables, int z, double energyEv);

// Three-point Aitken interpolation in tables x[0..n-1], y[0..n-1] (zero-based here).
double AitkenInterpolate(double x, int n, const double* xs, const double* ys, Reporter& reporter);

}  // namespace velarix
