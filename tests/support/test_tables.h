#pragma once
// Small ElementTables fixtures with known numbers, for tests that must not depend on the
// generated Velarix.Data.

#include <array>
#include <memory>
#include <utility>
#include <vector>

#include "core/element_group.h"
#include "core/element_tables.h"

namespace velarix::test {

// Every slot zero, as a loaded table holds it beyond the counts.
std::unique_ptr<ElementTables> MakeEmptyTables();

// a1, b1, a2, b2, a3, b3, a4, b4, c into FormFactorCoef[z][1..9].
void SetFormFactor(ElementTables& tables, int z, const std::array<double, 9>& coefficients);

struct OrbitalFixture {
    double EdgeKev = 0;
    int Kind = 0;
    std::vector<std::pair<double, double>> Points;  // points 1..n: energy (keV), cross section (barn)
};

// Appends an orbital to element z (OrbitalCount grows by one).
void AddOrbital(ElementTables& tables, int z, const OrbitalFixture& orbital);

// Silicon as the published tables give it: the Cromer-Mann fit (a 6.2915, 3.0353, 1.9891,
// 1.541; b 2.4386, 32.3337, 0.6785, 81.6937; c 1.1407), mass 28.0855, the f' corrections
// 0.026 and 0.011, and only its 1s orbital (edge 67.5783 hartree, eleven points).
void SetSilicon(ElementTables& tables);
std::unique_ptr<ElementTables> MakeSiliconTables();

// Silicon's 1s orbital alone.
OrbitalFixture SiliconKOrbital();

// The eight sites of the diamond structure (the sample silicon cell), occupancy 1.
ElementGroup DiamondGroup(int z);

}  // namespace velarix::test
