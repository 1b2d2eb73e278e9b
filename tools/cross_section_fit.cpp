#include "tools/cross_section_fit.h"

#include <cmath>
#include <string>
#include <vector>

#include "tools/data_source_error.h"
#include "tools/polynomial_fit.h"
#include "tools/xraylib_source.h"

namespace velarix::databuild {

CrossSectionFit FitLogLogCubic(const std::function<double(double energyKev)>& barnsAt) {
    const double first = std::log(FIT_LOWEST_ENERGY_KEV);
    const double step = (std::log(FIT_HIGHEST_ENERGY_KEV) - first) / (FIT_ENERGY_COUNT - 1);
    std::vector<double> logEnergies(FIT_ENERGY_COUNT);
    std::vector<double> logSigmas(FIT_ENERGY_COUNT);
    for (int i = 0; i < FIT_ENERGY_COUNT; ++i) {
        logEnergies[i] = first + step * i;
        const double energy = std::exp(logEnergies[i]);
        const double sigma = barnsAt(energy);
        if (!(sigma > 0) || !std::isfinite(sigma))
            throw DataSourceError(XRAYLIB_SOURCE, "cross section not positive at " + std::to_string(energy) + " keV");
        logSigmas[i] = std::log(sigma);
    }
    const std::vector<double> c = FitPolynomial(logEnergies, logSigmas, 3);
    return {c[0], c[1], c[2], c[3]};
}

double EvaluateCrossSectionFit(const CrossSectionFit& fit, double energyKev) {
    return std::exp(EvaluatePolynomial(fit, std::log(energyKev)));
}

void StoreCrossSectionFits(ElementTables& tables) {
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        const CrossSectionFit coherent =
            FitLogLogCubic([z](double e) { return BarnsPerAtom(z, XrlRayleighCrossSection(z, e)); });
        const CrossSectionFit incoherent =
            FitLogLogCubic([z](double e) { return BarnsPerAtom(z, XrlComptonCrossSection(z, e)); });
        for (std::size_t m = 0; m < coherent.size(); ++m) {
            tables.CrossSectionFit1[z][m + 1] = coherent[m];
            tables.CrossSectionFit2[z][m + 1] = incoherent[m];
        }
    }
}

}  // namespace velarix::databuild
