#pragma once
// f' and f'' from the tables of Chantler (NIST X-ray Form Factor, Attenuation and Scattering
// Tables; C. T. Chantler, J. Phys. Chem. Ref. Data 24, 71 (1995) and 29, 597 (2000)): per
// element, f1 - Z and f2 at the tabulated photon energies, and their interpolation.
//
// Conventions: energies in eV, ascending; f' = f1 - Z (it holds the relativistic and nuclear
// Thomson corrections of the tables) and f'' = f2, both in electrons, the same signs as the
// Cromer-Liberman values (f' negative below and near an edge, f'' >= 0). An energy may stand
// twice in a row: an absorption edge, the first entry the value just below it, the second
// just above.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "core/anomalous_scattering.h"
#include "core/element_tables.h"

namespace velarix {

struct ChantlerElement {
    std::vector<double> EnergyEv;      // ascending; an edge's energy twice
    std::vector<double> FPrime;        // f1 - Z, electrons
    std::vector<double> FDoublePrime;  // f2, electrons, >= 0
};

struct ChantlerTables {
    std::array<ChantlerElement, MAX_ATOMIC_NUMBER + 1> Elements;  // row Z; row 0 empty
    std::uint64_t Identity = NewTablesIdentity();  // as ElementTables::Identity
};

// f' and f'' of element z (1..92) at energyEv, interpolated between the two tabulated energies
// around it:
//   f'' linear in ln f2 against ln E (log-log), or linear in f2 against ln E when either
//       value is 0 (below the first ionization energy of the lightest elements);
//   f'  linear in f1 against ln E (f1 - Z changes sign, so it has no logarithm).
// A tabulated energy gives the tabulated values exactly. Two points are never paired across
// an edge: below an edge's energy the values come from the side below it, above it from the
// side above, and at the edge's energy itself from the side above (the edge belongs to the
// absorbing side, as in the Cromer-Liberman calculation). Outside the element's tabulated
// energies, or for a z without a table, both values are NaN: callers refuse them as out of
// range.
// edgesEv are the element's absorption edges as Velarix knows them (the binding energies of
// its orbitals, in eV). One that falls inside a table interval, where the table lists no edge
// within EDGE_MATCH of it, splits the interval: below it the values continue the interval
// below (the same formulas, beyond its end), above it the interval above, so that no value
// mixes the two sides of an edge. f'' continued that way is kept >= 0.
AnomalousFactors InterpolateChantler(const ChantlerTables& tables, int z, double energyEv,
                                     std::span<const double> edgesEv = {});

// How near (relative) a table's own edge must be to a known edge to be taken for it.
inline constexpr double EDGE_MATCH = 0.05;

}  // namespace velarix
