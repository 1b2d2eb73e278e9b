#pragma once
// The refractive index of a material for X-rays and its attenuation coefficient, from its atoms
// and density with the program's own atomic factors.
//
// Conventions: n = 1 - delta + i beta, delta > 0 and beta >= 0 away from absorption edges; a
// wave exp(i (k n z - w t)) decays as it travels. With r_e the classical electron radius,
// lambda the wavelength and n_j the atoms of element j per volume,
//   delta = r_e lambda^2 / (2 pi) sum_j n_j (f0_j(0) + f'_j),
//   beta  = r_e lambda^2 / (2 pi) sum_j n_j (f''_j + fcompt_j),
// f' and f'' from the chosen source (Cromer-Liberman or Chantler) and fcompt the incoherent
// (Compton) term that the calculation adds to f'' too: so n = 1 + chi_0 / 2 with the chi_0 of
// a crystal's 0 0 0 reflection.
//
// The attenuation coefficient of a narrow beam, mu = 4 pi beta_total / lambda, in 1/µm, by parts:
// photoabsorption (from f''), incoherent (Compton) and coherent (Rayleigh) scattering (from the
// cross-section fits of Velarix.Data, made for 1 to 200 keV); the sum of the first two is the
// absorption coefficient the Calculate action shows for 0 0 0.

#include <optional>
#include <string>

#include "base/reporter.h"
#include "core/anomalous_source.h"
#include "core/element_tables.h"
#include "layers/material_composition.h"

namespace velarix {

struct OpticalConstants {
    double Delta = 0;
    double Beta = 0;
};

struct Attenuation {
    double Photoabsorption = 0;  // 1/µm
    double Incoherent = 0;       // 1/µm
    double Coherent = 0;         // 1/µm
    double Total() const { return Photoabsorption + Incoherent + Coherent; }
};

// delta and beta at the photon energy (keV); nothing, with the reason in *problem, where the
// factors are not finite numbers (an energy outside the Chantler tables). The integrand
// warnings of f' go to the reporter.
std::optional<OpticalConstants> ComputeOpticalConstants(const ElementTables& tables,
                                                        const MaterialComposition& composition, double energyKev,
                                                        const AnomalousChoice& anomalous, Reporter& reporter,
                                                        std::string* problem = nullptr);

// The attenuation at the photon energy (keV); nothing, with the reason, as above.
std::optional<Attenuation> ComputeAttenuation(const ElementTables& tables, const MaterialComposition& composition,
                                              double energyKev, const AnomalousChoice& anomalous, Reporter& reporter,
                                              std::string* problem = nullptr);

}  // namespace velarix
