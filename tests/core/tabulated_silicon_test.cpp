// Silicon from the generated Velarix.Data: the published figures the tables and the
// Cromer-Liberman computation must meet together.
#include <gtest/gtest.h>

#include <complex>
#include <filesystem>

#include "core/anomalous_scattering.h"
#include "core/cell_geometry.h"
#include "core/element_data_file.h"
#include "core/structure_factor.h"
#include "tests/support/generated_tables.h"
#include "tests/support/test_tables.h"

namespace velarix {
namespace {

constexpr int SILICON = 14;
constexpr double COPPER_K_ALPHA1_EV = 8047.98794;

class TabulatedSilicon : public test::GeneratedTablesTest {};

// f' = 0.2544 as the tables list it for Cu K-alpha1 (0.2529 came with the tail of a pole of
// the quadrature at 7.97 keV, the K shell's second node, 1.5 milli-electrons at this energy).
TEST_F(TabulatedSilicon, AnomalousFactorsAtCopperKAlpha1) {
    RecordingReporter reporter;
    const AnomalousFactors factors = ComputeAnomalousFactors(*tables_, SILICON, COPPER_K_ALPHA1_EV, reporter);
    EXPECT_NEAR(factors.FPrime, 0.2544, 5e-5);
    EXPECT_NEAR(factors.FDoublePrime, 0.3302, 5e-5);
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST_F(TabulatedSilicon, SampleStructureReflection111AndAbsorption) {
    const std::vector<ElementGroup> groups = {test::DiamondGroup(SILICON)};
    RecordingReporter reporter;
    StructureFactorInput input;
    input.Groups = groups;
    input.EnergyEv = COPPER_K_ALPHA1_EV;
    input.Temperature = 293.15;
    input.DebyeTemperature = 532;

    const CellGeometry cell = ComputeCellGeometry(5.4305, 5.4305, 5.4305, 90, 90, 90, 2.56e-6, 293.15, 1, 1, 1);
    input.H = input.K = input.L = 1;
    input.Spacing = cell.Spacing;
    input.BraggAngle = ComputeBraggAngle(COPPER_K_ALPHA1_EV, cell.Spacing);
    input.Volume = cell.Volume;
    const std::optional<StructureFactorResult> result = ComputeStructureFactor(*tables_, input, reporter);
    ASSERT_TRUE(result);
    const std::complex<double> f = result->DispersiveSum + std::complex<double>(0, 1) * result->AbsorptiveSum;
    EXPECT_NEAR(std::abs(f), 60.357, 5e-3);

    // Silicon absorbs Cu K-alpha over about 70 µm (mu = 141 to 148 per cm by the usual tables).
    input.H = input.K = input.L = 0;
    input.Spacing = 0;
    input.BraggAngle = 0;
    const std::optional<StructureFactorResult> forward = ComputeStructureFactor(*tables_, input, reporter);
    ASSERT_TRUE(forward);
    const double imaginaryF = forward->DispersiveSum.imag() + forward->AbsorptiveSum.real();
    const double mu = LinearAbsorptionCoefficient(COPPER_K_ALPHA1_EV, forward->SusceptibilityScale, imaginaryF);
    EXPECT_GT(mu, 0.0138);
    EXPECT_LT(mu, 0.0150);
    EXPECT_TRUE(reporter.Messages.empty());
}

}  // namespace
}  // namespace velarix
