#include "layers/optical_constants.h"

#include <cmath>

#include "base/number_format.h"
#include "core/anomalous_scattering.h"
#include "core/form_factor.h"
#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double PER_MICROMETRE_PER_PER_ANGSTROM = 1e4;

// Sums over the atoms of n_j times each factor, per Å^3.
struct FactorSums {
    double Dispersive = 0;  // f0(0) + f'
    double Photoabsorption = 0;  // f''
    double Incoherent = 0;  // fcompt
    double Coherent = 0;    // the Rayleigh term
};

std::optional<FactorSums> SumFactors(const ElementTables& tables, const MaterialComposition& composition,
                                     double energyKev, const AnomalousChoice& anomalous, bool coherent,
                                     Reporter& reporter, std::string* problem) {
    const double energyEv = energyKev / KEV_PER_EV;
    FactorSums sums;
    for (const auto& [z, density] : AtomDensities(tables, composition)) {
        const AnomalousFactors factors = ComputeChosenAnomalousFactors(tables, anomalous, z, energyEv, reporter);
        const double f0 = ComputeFormFactor(tables, z, 0.0, reporter).value_or(0.0);
        const double compton = ComputeCrossSectionTerm(tables, z, energyEv);
        const double rayleigh = coherent ? ComputeCoherentCrossSectionTerm(tables, z, energyEv) : 0.0;
        if (!std::isfinite(factors.FPrime) || !std::isfinite(factors.FDoublePrime) || !std::isfinite(compton) ||
            !std::isfinite(rayleigh)) {
            if (problem != nullptr)
                *problem = "no atomic factors of element " + std::to_string(z) + " at " + FormatNumber(energyKev) +
                           " keV";
            return std::nullopt;
        }
        sums.Dispersive += density * (f0 + factors.FPrime);
        sums.Photoabsorption += density * factors.FDoublePrime;
        sums.Incoherent += density * compton;
        sums.Coherent += density * rayleigh;
    }
    return sums;
}

}  // namespace

std::optional<OpticalConstants> ComputeOpticalConstants(const ElementTables& tables,
                                                        const MaterialComposition& composition, double energyKev,
                                                        const AnomalousChoice& anomalous, Reporter& reporter,
                                                        std::string* problem) {
    const std::optional<FactorSums> sums =
        SumFactors(tables, composition, energyKev, anomalous, false, reporter, problem);
    if (!sums) return std::nullopt;
    const double wavelength = HC_KEV_ANGSTROM / energyKev;
    const double scale = ELECTRON_RADIUS_ANGSTROM * wavelength * wavelength / TWO_PI;
    return OpticalConstants{scale * sums->Dispersive, scale * (sums->Photoabsorption + sums->Incoherent)};
}

std::optional<Attenuation> ComputeAttenuation(const ElementTables& tables, const MaterialComposition& composition,
                                              double energyKev, const AnomalousChoice& anomalous, Reporter& reporter,
                                              std::string* problem) {
    const std::optional<FactorSums> sums =
        SumFactors(tables, composition, energyKev, anomalous, true, reporter, problem);
    if (!sums) return std::nullopt;
    // mu = 4 pi beta / lambda = 2 r_e lambda sum_j n_j f_j (the optical theorem).
    const double wavelength = HC_KEV_ANGSTROM / energyKev;
    const double scale = 2.0 * ELECTRON_RADIUS_ANGSTROM * wavelength * PER_MICROMETRE_PER_PER_ANGSTROM;
    return Attenuation{scale * sums->Photoabsorption, scale * sums->Incoherent, scale * sums->Coherent};
}

}  // namespace velarix
