// Checks of the Velarix.Data that the build made from the published tables.

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/element_data_file.h"
#include "base/file_replace.h"
#include "core/physical_constants.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

class GeneratedElementData : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        RecordingReporter reporter;
        tables_ = LoadElementData(test::BinDir(), reporter).release();
        for (const Message& message : reporter.Messages) ADD_FAILURE() << message.Text;
    }
    static void TearDownTestSuite() {
        std::unique_ptr<ElementTables> owned(tables_);
        tables_ = nullptr;
    }
    void SetUp() override { ASSERT_NE(tables_, nullptr) << "Velarix.Data did not load"; }

    static const ElementTables& T() { return *tables_; }
    static ElementTables* tables_;
};

ElementTables* GeneratedElementData::tables_ = nullptr;

constexpr int SILICON = 14;

TEST_F(GeneratedElementData, HoldsExactlyNinetyTwoRecords) {
    std::string bytes;
    ASSERT_TRUE(ReadFileContents(test::BinDir() + "/Velarix.Data", bytes));
    std::size_t size = 0;
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        const int orbitals = T().OrbitalCount[z];
        ASSERT_GE(orbitals, 1) << z;
        size += 8 * (29 + orbitals) + 1;
        if (z < 3) continue;
        size += 16;
        for (int k = 1; k <= orbitals; ++k) size += 2 + 16 * T().PointCount[z][k];
    }
    EXPECT_EQ(bytes.size(), size);
    EXPECT_EQ(SerializeElementData(T()), bytes);
}

TEST_F(GeneratedElementData, SiliconFormFactorAndMass) {
    const double expected[] = {6.2915, 2.4386, 3.0353, 32.3337, 1.9891, 0.6785, 1.541, 81.6937, 1.1407};
    for (int j = 1; j <= 9; ++j)
        EXPECT_NEAR(T().FormFactorCoef[SILICON][j], expected[j - 1], 1e-4) << "column " << j;
    EXPECT_DOUBLE_EQ(T().AtomicMass[SILICON], 28.085);
    EXPECT_DOUBLE_EQ(T().FormFactorCoef[1][9], 0.003038);  // H, not the D or H-1 entries
    EXPECT_DOUBLE_EQ(T().FormFactorCoef[92][1], 36.0228);
}

TEST_F(GeneratedElementData, SiliconOrbitals) {
    const auto& t = T();
    EXPECT_EQ(t.OrbitalCount[SILICON], 6);
    EXPECT_DOUBLE_EQ(t.FPrimeCorrection1[SILICON], 0.026);
    EXPECT_DOUBLE_EQ(t.FPrimeCorrection2[SILICON], 0.011);

    EXPECT_EQ(t.PointCount[SILICON][1], 11);
    EXPECT_EQ(t.OrbitalKind[SILICON][1], 0);
    EXPECT_NEAR(t.EdgeEnergy[SILICON][1] * HARTREE_PER_KEV, 67.5783, 5e-4);
    const double energies[] = {80, 26.7, 8.9, 3.0, 1.0, 39.201, 7.9687, 3.6778, 2.3906, 1.9294, 1.8407};
    const double sigmas[] = {2.1864, 71.067, 1984.2, 41782, 0, 21.396, 2740.6, 24229, 75374, 1.3108e5, 1.4254e5};
    for (int p = 1; p <= 11; ++p) {
        EXPECT_NEAR(t.PointEnergy[SILICON][1][p], energies[p - 1], 5e-5 * energies[p - 1]) << "point " << p;
        EXPECT_NEAR(t.PointCrossSection[SILICON][1][p], sigmas[p - 1], 5e-5 * sigmas[p - 1]) << "point " << p;
    }

    EXPECT_EQ(t.PointCount[SILICON][2], 10);
    EXPECT_EQ(t.OrbitalKind[SILICON][2], 2);
    EXPECT_NEAR(t.EdgeEnergy[SILICON][2] * HARTREE_PER_KEV, 5.46462, 5e-5);
}

TEST_F(GeneratedElementData, OrbitalKindsAndCounts) {
    EXPECT_EQ(T().OrbitalCount[92], 24);
    EXPECT_EQ(T().PointCount[79][1], 10);
    EXPECT_EQ(T().OrbitalKind[79][1], 1);
    EXPECT_EQ(T().OrbitalKind[92][1], 1);
    for (int z = 3; z <= MAX_ATOMIC_NUMBER; ++z) {
        for (int k = 1; k <= T().OrbitalCount[z]; ++k) {
            const int points = T().PointCount[z][k];
            const int kind = T().OrbitalKind[z][k];
            ASSERT_TRUE(points == 10 || points == 11) << z << " " << k;
            EXPECT_EQ(kind, points == 11 ? 0 : (z >= 79 && k == 1 ? 1 : 2)) << z << " " << k;
            EXPECT_GT(T().EdgeEnergy[z][k], 0) << z << " " << k;
        }
    }
}

TEST_F(GeneratedElementData, LightElements) {
    const auto& t = T();
    EXPECT_EQ(t.OrbitalCount[1], 1);
    EXPECT_EQ(t.OrbitalCount[2], 1);
    EXPECT_NEAR(t.EdgeEnergy[1][1], 0.0136, 1e-4);
    EXPECT_NEAR(t.EdgeEnergy[2][1], 0.0246, 1e-4);

    constexpr int LITHIUM = 3;
    EXPECT_EQ(t.OrbitalCount[LITHIUM], 1);
    EXPECT_EQ(t.PointCount[LITHIUM][1], 11);
    EXPECT_EQ(t.OrbitalKind[LITHIUM][1], 0);
    EXPECT_EQ(t.FPrimeCorrection1[LITHIUM], 0);
    EXPECT_EQ(t.FPrimeCorrection2[LITHIUM], 0);
    const double binding = t.EdgeEnergy[LITHIUM][1];
    EXPECT_NEAR(binding, 0.0548, 0.001);
    const double nodes[] = {0.04691007703067, 0.23076534494716, 0.5, 0.76923465505284, 0.95308992296933};
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(t.PointEnergy[LITHIUM][1][6 + i], binding / nodes[i]);
    EXPECT_DOUBLE_EQ(t.PointEnergy[LITHIUM][1][11], 1.001 * binding);
    // Photoabsorption falls steeply with energy above the edge.
    for (int p = 1; p <= 11; ++p) EXPECT_GT(t.PointCrossSection[LITHIUM][1][p], 0) << p;
    EXPECT_GT(t.PointCrossSection[LITHIUM][1][5], 100 * t.PointCrossSection[LITHIUM][1][2]);
}

TEST_F(GeneratedElementData, EveryElementHasItsPublishedData) {
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        EXPECT_GT(T().AtomicMass[z], z) << z;
        EXPECT_LT(T().AtomicMass[z], 2.7 * z + 2) << z;
        double f0 = T().FormFactorCoef[z][9];
        for (int g = 0; g < 4; ++g) f0 += T().FormFactorCoef[z][1 + 2 * g];
        EXPECT_NEAR(f0, z, 0.01 * z + 0.01) << "f0 at q = 0 counts the electrons, Z = " << z;
        EXPECT_EQ(T().ReservedValue[z], 0);
        for (int j = 1; j <= 10; ++j) EXPECT_EQ(T().IncoherentCoef[z][j], 0);
    }
}

}  // namespace
}  // namespace velarix
