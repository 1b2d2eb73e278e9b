#include "core/anomalous_source.h"

#include <algorithm>
#include <array>
#include <limits>
#include <span>

#include "core/chantler_tables.h"
#include "core/physical_constants.h"

namespace velarix {

namespace {
constexpr std::string_view CROMER_LIBERMAN_KEYWORD = "cl";
constexpr std::string_view CHANTLER_KEYWORD = "chantler";
}  // namespace

std::string_view AnomalousSourceKeyword(AnomalousSource source) {
    return source == AnomalousSource::Chantler ? CHANTLER_KEYWORD : CROMER_LIBERMAN_KEYWORD;
}

std::optional<AnomalousSource> AnomalousSourceFromKeyword(std::string_view keyword) {
    if (keyword == CROMER_LIBERMAN_KEYWORD) return AnomalousSource::CromerLiberman;
    if (keyword == CHANTLER_KEYWORD) return AnomalousSource::Chantler;
    return std::nullopt;
}

AnomalousFactors ComputeChosenAnomalousFactors(const ElementTables& tables, const AnomalousChoice& choice, int z,
                                               double energyEv, Reporter& reporter) {
    if (choice.Source == AnomalousSource::CromerLiberman) return ComputeAnomalousFactors(tables, z, energyEv, reporter);
    if (choice.Chantler == nullptr) {
        constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
        return {NOT_A_NUMBER, NOT_A_NUMBER};
    }
    std::array<double, MAX_ORBITALS> edges{};
    std::size_t count = 0;
    if (z >= 1 && z <= MAX_ATOMIC_NUMBER)
        for (int k = 1; k <= std::min<int>(tables.OrbitalCount[z], MAX_ORBITALS); ++k)
            edges[count++] = tables.EdgeEnergy[z][k] / KEV_PER_EV;
    return InterpolateChantler(*choice.Chantler, z, energyEv, std::span<const double>(edges.data(), count));
}

}  // namespace velarix
