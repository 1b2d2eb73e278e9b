// f' of every element from the generated Velarix.Data: smooth in energy away from the
// absorption edges, as a Kramers-Kronig integral of the tabulated cross sections must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "core/absorption_edges.h"
#include "core/anomalous_scattering.h"
#include "core/element_symbols.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

constexpr int GOLD = 79;

class TabulatedElements : public test::GeneratedTablesTest {
protected:
    double FPrime(int z, double energyKev) const {
        RecordingReporter reporter;
        const double value = ComputeAnomalousFactors(*tables_, z, energyKev * 1000, reporter).FPrime;
        EXPECT_TRUE(reporter.Messages.empty()) << ElementSymbols[z] << " at " << energyKev << " keV";
        return value;
    }

    // Within 1% or 30 eV of one of the element's edges f' may change fast.
    bool NearEdge(int z, double energyKev) const {
        for (int k = 1; k <= tables_->OrbitalCount[z]; ++k) {
            const double edge = tables_->EdgeEnergy[z][k];
            if (std::fabs(energyKev - edge) <= std::max(0.01 * edge, 0.030)) return true;
        }
        return false;
    }
};

// Every 10 eV from 3 to 100 keV, no value more than one electron from the median of its ten
// neighbours, edges apart. The quadrature once had poles beside the nodes' energies, about
// 400 such points across the elements. Astatine to radium (85-88) are left out: there the
// three-point interpolation of their tables bends so sharply at a few tabulated energies that
// f' still moves by a few electrons within 1% of them.
TEST_F(TabulatedElements, FPrimeIsSmoothAwayFromTheEdges) {
    constexpr double FIRST_KEV = 3.0, STEP_KEV = 0.01;
    constexpr int COUNT = 9701, HALF = 5;  // to 100 keV; five neighbours on each side
    std::vector<double> values(COUNT);
    for (int z = 3; z <= MAX_ATOMIC_NUMBER; ++z) {
        if (z >= 85 && z <= 88) continue;
        for (int i = 0; i < COUNT; ++i) values[i] = FPrime(z, FIRST_KEV + i * STEP_KEV);
        std::vector<double> rough;
        for (int i = HALF; i < COUNT - HALF; ++i) {
            const double energyKev = FIRST_KEV + i * STEP_KEV;
            if (NearEdge(z, energyKev)) continue;
            std::array<double, 2 * HALF> neighbours;
            std::copy(values.begin() + i - HALF, values.begin() + i, neighbours.begin());
            std::copy(values.begin() + i + 1, values.begin() + i + HALF + 1, neighbours.begin() + HALF);
            std::sort(neighbours.begin(), neighbours.end());
            const double median = 0.5 * (neighbours[HALF - 1] + neighbours[HALF]);
            if (std::fabs(values[i] - median) > 1.0) rough.push_back(energyKev);
        }
        EXPECT_TRUE(rough.empty()) << ElementSymbols[z] << ": " << rough.size() << " energies, the first at "
                                   << (rough.empty() ? 0.0 : rough.front()) << " keV";
    }
}

// Gold just above L3 (13.64 keV, once +83.9 for about -8.7) and above K (92 keV, once -268, a
// pole of the K shell's integrand that had no subtraction).
TEST_F(TabulatedElements, GoldFollowsItsNeighbours) {
    for (const double energyKev : {13.64, 92.0}) {
        const double below = FPrime(GOLD, energyKev - 0.01), above = FPrime(GOLD, energyKev + 0.01);
        const double value = FPrime(GOLD, energyKev);
        EXPECT_NEAR(value, below, 0.3) << energyKev;
        EXPECT_NEAR(value, above, 0.3) << energyKev;
    }
    EXPECT_NEAR(FPrime(GOLD, 13.64), -8.66, 0.05);
}

// Every element's orbitals carry shell names, K first and in the order of the tables; the
// edges land where the published edge energies put them.
TEST_F(TabulatedElements, EdgesCarryTheirShellNames) {
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        const std::vector<AbsorptionEdge> edges = AbsorptionEdges(*tables_, z);
        ASSERT_EQ(edges.size(), static_cast<std::size_t>(tables_->OrbitalCount[z])) << z;
        ASSERT_FALSE(edges.empty()) << z;
        EXPECT_EQ(edges.front().Shell, "K") << z;
        for (const AbsorptionEdge& edge : edges)
            EXPECT_FALSE(edge.Shell.starts_with("orbital")) << ElementSymbols[z] << " " << edge.Shell;
    }
    struct Case {
        int Z;
        const char* Shell;
        double EnergyKev;
    };
    for (const Case c : {Case{26, "K", 7.112}, Case{26, "L3", 0.708}, Case{29, "M5", 0.0016}, Case{GOLD, "L1", 14.353},
                         Case{GOLD, "L2", 13.734}, Case{GOLD, "L3", 11.919}, Case{GOLD, "M5", 2.206},
                         Case{82, "P2", 0.0049}, Case{92, "K", 115.6}, Case{92, "N7", 0.381}}) {
        const std::vector<AbsorptionEdge> edges = AbsorptionEdges(*tables_, c.Z);
        const auto found = std::find_if(edges.begin(), edges.end(),
                                        [&](const AbsorptionEdge& e) { return e.Shell == c.Shell; });
        ASSERT_NE(found, edges.end()) << c.Z << " " << c.Shell;
        EXPECT_NEAR(found->EnergyKev, c.EnergyKev, 0.002 * c.EnergyKev + 1e-4) << c.Z << " " << c.Shell;
    }
}

}  // namespace
}  // namespace velarix
