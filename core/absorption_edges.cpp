#include "core/absorption_edges.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string_view>

namespace velarix {
namespace {

// Subshells in the order n, l, j that the Cromer-Liberman orbital tables follow: 1s (K), 2s,
// 2p1/2, 2p3/2 (L1-L3), 3s ... 3d5/2 (M1-M5), 4s ... 4f7/2 (N1-N7), 5s ... 5f7/2 (O1-O7),
// 6s ... 6d5/2 (P1-P5), 7s (Q1).
constexpr std::array<std::string_view, 29> SHELL_NAMES = {
    "K",  "L1", "L2", "L3", "M1", "M2", "M3", "M4", "M5", "N1", "N2", "N3", "N4", "N5", "N6",
    "N7", "O1", "O2", "O3", "O4", "O5", "O6", "O7", "P1", "P2", "P3", "P4", "P5", "Q1"};

// Which of those subshells each element's tables hold (bit i for SHELL_NAMES[i]), read off the
// orbitals' binding energies: not always the atom's whole ground state, as the tables leave
// some outer valence orbitals out (the 4s of potassium and calcium, the 4s and 4p of krypton,
// the 6s of gold) and stop at 24 orbitals. Hydrogen and helium carry their K edge alone.
constexpr std::array<std::uint32_t, MAX_ATOMIC_NUMBER + 1> SHELLS_HELD = {
    0x0,
    0x1, 0x1, 0x1, 0x3, 0x7, 0x7, 0xf, 0xf, 0xf, 0xf,  // Z 1-10
    0xf, 0xf, 0x1f, 0x3f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f, 0x7f,  // Z 11-20
    0x7f, 0x7f, 0xff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff,  // Z 21-30
    0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0x1ff, 0xfff, 0xfff, 0x1fff,  // Z 31-40
    0x1fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x3fff,  // Z 41-50
    0x3fff, 0x3fff, 0x3fff, 0x3fff, 0x73fff, 0x73fff, 0x73fff, 0x77fff, 0x77fff, 0x77fff,  // Z 51-60
    0x77fff, 0x77fff, 0x77fff, 0x7ffff, 0x7ffff, 0x7ffff, 0x7ffff, 0x7ffff, 0x7ffff, 0x7ffff,  // Z 61-70
    0x7ffff, 0xfffff, 0xfffff, 0xfffff, 0x1fffff, 0x1fffff, 0x1fffff, 0x1fffff, 0x1fffff, 0x9fffff,  // Z 71-80
    0x9fffff, 0x19fffff, 0x19fffff, 0x39fffff, 0x39fffff, 0x39fffff, 0x39fffff, 0x39fffff, 0x39fffff, 0x39fffff,  // Z 81-90
    0x39fffff, 0x39fffff,  // Z 91-92
};

}  // namespace

std::vector<AbsorptionEdge> AbsorptionEdges(const ElementTables& tables, int z) {
    std::vector<AbsorptionEdge> edges;
    if (z < 1 || z > MAX_ATOMIC_NUMBER) return edges;
    const int count = std::min<int>(tables.OrbitalCount[z], MAX_ORBITALS);
    // Names only when the tables hold exactly the orbitals the names are for.
    const bool named = std::popcount(SHELLS_HELD[z]) == count;
    std::uint32_t remaining = SHELLS_HELD[z];
    for (int k = 1; k <= count; ++k) {
        AbsorptionEdge edge;
        edge.EnergyKev = tables.EdgeEnergy[z][k];
        if (named) {
            const int shell = std::countr_zero(remaining);
            remaining &= remaining - 1;
            edge.Shell = SHELL_NAMES[shell];
        } else {
            edge.Shell = "orbital " + std::to_string(k);
        }
        edges.push_back(std::move(edge));
    }
    return edges;
}

}  // namespace velarix
