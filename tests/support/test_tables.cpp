#include "tests/support/test_tables.h"

#include <stdexcept>

namespace velarix::test {

std::unique_ptr<ElementTables> MakeEmptyTables() { return std::make_unique<ElementTables>(); }

void SetFormFactor(ElementTables& tables, int z, const std::array<double, 9>& coefficients) {
    for (int i = 0; i < 9; ++i) tables.FormFactorCoef[z][i + 1] = coefficients[i];
}

void AddOrbital(ElementTables& tables, int z, const OrbitalFixture& orbital) {
    const int k = tables.OrbitalCount[z] + 1;
    if (k > MAX_ORBITALS || orbital.Points.size() > MAX_POINTS) throw std::out_of_range("orbital fixture too large");
    tables.OrbitalCount[z] = static_cast<std::int8_t>(k);
    tables.EdgeEnergy[z][k] = orbital.EdgeKev;
    tables.OrbitalKind[z][k] = static_cast<std::int8_t>(orbital.Kind);
    tables.PointCount[z][k] = static_cast<std::int8_t>(orbital.Points.size());
    for (std::size_t t = 0; t < orbital.Points.size(); ++t) {
        tables.PointEnergy[z][k][t + 1] = orbital.Points[t].first;
        tables.PointCrossSection[z][k][t + 1] = orbital.Points[t].second;
    }
}

OrbitalFixture SiliconKOrbital() {
    return {67.5783 / 36.751194413818446,
            0,
            {{80, 2.1864},
             {26.7, 71.067},
             {8.9, 1984.2},
             {3.0, 41782},
             {1.0, 0},
             {39.201, 21.396},
             {7.9687, 2740.6},
             {3.6778, 24229},
             {2.3906, 75374},
             {1.9294, 1.3108e5},
             {1.8407, 1.4254e5}}};
}

void SetSilicon(ElementTables& tables) {
    constexpr int SILICON = 14;
    SetFormFactor(tables, SILICON, {6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407});
    tables.AtomicMass[SILICON] = 28.0855;
    tables.FPrimeCorrection1[SILICON] = 0.026;
    tables.FPrimeCorrection2[SILICON] = 0.011;
    AddOrbital(tables, SILICON, SiliconKOrbital());
}

std::unique_ptr<ElementTables> MakeSiliconTables() {
    auto tables = MakeEmptyTables();
    SetSilicon(*tables);
    return tables;
}

ElementGroup DiamondGroup(int z) {
    return {z,
            {{0, 0, 0, 1},
             {0, 0.5, 0.5, 1},
             {0.5, 0, 0.5, 1},
             {0.5, 0.5, 0, 1},
             {0.25, 0.25, 0.25, 1},
             {0.25, 0.75, 0.75, 1},
             {0.75, 0.25, 0.75, 1},
             {0.75, 0.75, 0.25, 1}}};
}

}  // namespace velarix::test
