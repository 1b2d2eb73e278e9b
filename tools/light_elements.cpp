#include "tools/light_elements.h"

#include "tools/orbital_points.h"
#include "tools/xraylib_source.h"

namespace velarix::databuild {
namespace {

constexpr int LITHIUM = 3;
// Just above the edge: the point used below the edge must see the edge's own cross section.
constexpr double ABOVE_EDGE_FACTOR = 1.001;
// xraylib's CS_Photo has no data below 0.1 keV, and its lithium CS_Photo_Total collapses
// above about 2 keV; the two agree to 0.01% at 1 keV, where one hands over to the other.
constexpr double PHOTO_HANDOVER_KEV = 1.0;

double LithiumPhotoBarns(double energyKev) {
    const double cm2PerGram = energyKev < PHOTO_HANDOVER_KEV ? XrlTotalPhotoCrossSection(LITHIUM, energyKev)
                                                             : XrlPhotoCrossSection(LITHIUM, energyKev);
    return BarnsPerAtom(LITHIUM, cm2PerGram);
}

}  // namespace

void StoreHydrogenAndHelium(ElementTables& tables) {
    for (int z = 1; z <= 2; ++z) {
        tables.OrbitalCount[z] = 1;
        tables.EdgeEnergy[z][1] = XrlKEdgeEnergy(z);
    }
}

void StoreLithium(ElementTables& tables) {
    const double binding = XrlKEdgeEnergy(LITHIUM);
    auto& energies = tables.PointEnergy[LITHIUM][1];
    auto& sigmas = tables.PointCrossSection[LITHIUM][1];

    tables.OrbitalCount[LITHIUM] = 1;
    tables.EdgeEnergy[LITHIUM][1] = binding;
    tables.PointCount[LITHIUM][1] = MAX_POINTS;
    tables.OrbitalKind[LITHIUM][1] = static_cast<std::int8_t>(OrbitalKind::InverseNode);
    for (std::size_t p = 0; p < FIXED_POINT_ENERGIES_KEV.size(); ++p) energies[1 + p] = FIXED_POINT_ENERGIES_KEV[p];
    for (std::size_t i = 0; i < QUADRATURE_NODES.size(); ++i)
        energies[FIRST_QUADRATURE_POINT + i] = binding / QUADRATURE_NODES[i];
    energies[MAX_POINTS] = ABOVE_EDGE_FACTOR * binding;
    for (int p = 1; p <= MAX_POINTS; ++p) sigmas[p] = LithiumPhotoBarns(energies[p]);

    tables.FPrimeCorrection1[LITHIUM] = 0;
    tables.FPrimeCorrection2[LITHIUM] = 0;
}

}  // namespace velarix::databuild
