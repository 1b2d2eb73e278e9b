#include "core/structure_factor.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <stdexcept>
#include <vector>

#include "core/anomalous_scattering.h"
#include "core/cell_geometry.h"
#include "core/form_factor.h"
#include "core/physical_constants.h"
#include "tests/support/test_tables.h"

namespace velarix {
namespace {

constexpr int SILICON = 14;
constexpr double SILICON_A = 5.4305;
constexpr double SILICON_DEBYE_TEMPERATURE = 532;
constexpr double COPPER_K_ALPHA1_EV = 8047.98794;
const std::complex<double> I(0, 1);

// The sample silicon structure at one reflection, with the geometry it implies.
class SampleSilicon : public testing::Test {
protected:
    std::unique_ptr<ElementTables> tables_ = test::MakeSiliconTables();
    std::vector<ElementGroup> groups_ = {test::DiamondGroup(SILICON)};
    RecordingReporter reporter_;

    StructureFactorInput Input(double h, double k, double l, double temperature = 293.15) const {
        const CellGeometry geometry =
            ComputeCellGeometry(SILICON_A, SILICON_A, SILICON_A, 90, 90, 90, 2.56e-6, temperature, h, k, l);
        StructureFactorInput input;
        input.Groups = groups_;
        input.H = h, input.K = k, input.L = l;
        input.Spacing = geometry.Spacing;
        input.BraggAngle = ComputeBraggAngle(COPPER_K_ALPHA1_EV, geometry.Spacing);
        input.EnergyEv = COPPER_K_ALPHA1_EV;
        input.Temperature = temperature;
        input.DebyeTemperature = SILICON_DEBYE_TEMPERATURE;
        input.Volume = geometry.Volume;
        return input;
    }

    StructureFactorResult Compute(const StructureFactorInput& input) {
        const std::optional<StructureFactorResult> result = ComputeStructureFactor(*tables_, input, reporter_);
        EXPECT_TRUE(result);
        return result.value_or(StructureFactorResult{});
    }

    double FormFactor(double spacing) {
        return ComputeFormFactor(*tables_, SILICON, spacing > 0 ? TWO_PI / spacing : 0, reporter_).value();
    }
    AnomalousFactors Anomalous() { return ComputeAnomalousFactors(*tables_, SILICON, COPPER_K_ALPHA1_EV, reporter_); }
    double CrossSectionTerm() { return ComputeCrossSectionTerm(*tables_, SILICON, COPPER_K_ALPHA1_EV); }
};

void ExpectComplexNear(std::complex<double> actual, std::complex<double> expected, double tolerance) {
    EXPECT_NEAR(actual.real(), expected.real(), tolerance);
    EXPECT_NEAR(actual.imag(), expected.imag(), tolerance);
}

TEST_F(SampleSilicon, Reflection111WithTheDebyeWallerFactor) {
    const StructureFactorInput input = Input(1, 1, 1);
    const StructureFactorResult result = Compute(input);

    // B = 11490.4 T (phi(x) + x/4) / (A Theta^2) with x = 532/293.15 = 1.8148, phi = 0.6317.
    const double x = SILICON_DEBYE_TEMPERATURE / 293.15;
    EXPECT_NEAR(x, 1.8148, 5e-5);
    EXPECT_NEAR(DebyeFunction(x), 0.6317, 5e-5);
    const double b = 11490.4 * 293.15 * (DebyeFunction(x) + x / 4) / (28.0855 * 532 * 532);
    EXPECT_NEAR(b, 0.4599, 5e-5);
    const double debyeWaller = std::exp(-b / (4 * input.Spacing * input.Spacing));

    // Diamond 111: four fcc sites in phase, the other four a quarter turn behind: 4 (1 - i).
    const std::complex<double> phases = 4.0 * (1.0 - I);
    const AnomalousFactors anomalous = Anomalous();
    ExpectComplexNear(result.DispersiveSum, (FormFactor(input.Spacing) + anomalous.FPrime) * debyeWaller * phases,
                      1e-12);
    ExpectComplexNear(result.AbsorptiveSum, (anomalous.FDoublePrime + CrossSectionTerm()) * debyeWaller * phases,
                      1e-12);
    EXPECT_TRUE(reporter_.Messages.empty());
}

TEST_F(SampleSilicon, DensityAndSusceptibilityScale) {
    const StructureFactorInput input = Input(1, 1, 1);
    const StructureFactorResult result = Compute(input);
    EXPECT_NEAR(result.CrystalDensity, 2.3297, 5e-5);
    EXPECT_NEAR(result.CrystalDensity, 8 * 28.0855 / (SILICON_A * SILICON_A * SILICON_A * 0.60221367), 1e-12);
    const double wavelength = 1.540562;
    EXPECT_NEAR(result.SusceptibilityScale, wavelength * wavelength * 2.81794092e-5 / (PI * input.Volume), 1e-15);

    // Half occupancy halves the mass of the cell.
    for (SitePosition& site : groups_[0].Sites) site.Occupancy = 0.5;
    EXPECT_NEAR(Compute(Input(1, 1, 1)).CrystalDensity, result.CrystalDensity / 2, 1e-12);
}

TEST_F(SampleSilicon, Reflection200Cancels) {
    const StructureFactorResult result = Compute(Input(2, 0, 0));
    EXPECT_LT(std::abs(result.DispersiveSum), 1e-12);
    EXPECT_LT(std::abs(result.AbsorptiveSum), 1e-12);
}

TEST_F(SampleSilicon, ForwardScatteringSumsTheWholeCell) {
    const StructureFactorInput input = Input(0, 0, 0);
    ASSERT_EQ(input.Spacing, 0);
    const StructureFactorResult result = Compute(input);
    const AnomalousFactors anomalous = Anomalous();
    const double absorptive = 8 * (anomalous.FDoublePrime + CrossSectionTerm());
    EXPECT_DOUBLE_EQ(result.DispersiveSum.real(), 8 * (FormFactor(0) + anomalous.FPrime));
    EXPECT_EQ(result.DispersiveSum.imag(), 0);
    EXPECT_DOUBLE_EQ(result.AbsorptiveSum.real(), absorptive);
    EXPECT_EQ(result.AbsorptiveSum.imag(), 0);

    // mu = (2 pi / lambda) Gamma Im F, in 1/µm.
    const double wavelength = HC_EV_ANGSTROM / COPPER_K_ALPHA1_EV;
    EXPECT_NEAR(LinearAbsorptionCoefficient(COPPER_K_ALPHA1_EV, result.SusceptibilityScale, absorptive),
                TWO_PI / wavelength * result.SusceptibilityScale * absorptive * 1e4, 1e-15);
}

TEST_F(SampleSilicon, ZeroDebyeTemperatureSwitchesTheTemperatureFactorOff) {
    StructureFactorInput input = Input(1, 1, 1);
    input.DebyeTemperature = 0;
    const StructureFactorResult result = Compute(input);
    ExpectComplexNear(result.DispersiveSum, (FormFactor(input.Spacing) + Anomalous().FPrime) * 4.0 * (1.0 - I), 1e-12);
}

TEST_F(SampleSilicon, ZeroTemperatureTakesTheLimit) {
    StructureFactorInput input = Input(4, 4, 4, 0);
    const StructureFactorResult atZero = Compute(input);
    ASSERT_TRUE(std::isfinite(atZero.DispersiveSum.real()));

    // W = 11490.4 Theta / (4 G), G = 4 A Theta^2 d^2: only zero-point motion is left.
    const double g = 4 * 28.0855 * 532.0 * 532.0 * input.Spacing * input.Spacing;
    const double debyeWaller = std::exp(-11490.4 * 532 / (4 * g));
    ExpectComplexNear(atZero.DispersiveSum, (FormFactor(input.Spacing) + Anomalous().FPrime) * debyeWaller * 8.0,
                      1e-12);

    input.Temperature = 1e-3;
    const StructureFactorResult nearZero = Compute(input);
    ExpectComplexNear(nearZero.DispersiveSum, atZero.DispersiveSum, 1e-9);
}

TEST_F(SampleSilicon, PiPolarizationScalesTheAbsorptivePart) {
    StructureFactorInput sigma = Input(2, 2, 0);
    StructureFactorInput pi = sigma;
    pi.Polarization = 1;
    for (const double theta : {PI / 4, PI / 6, PI / 3}) {
        sigma.BraggAngle = pi.BraggAngle = theta;
        const StructureFactorResult withSigma = Compute(sigma);
        const StructureFactorResult withPi = Compute(pi);
        EXPECT_EQ(withPi.DispersiveSum, withSigma.DispersiveSum);
        ExpectComplexNear(withPi.AbsorptiveSum, std::fabs(std::cos(2 * theta)) * withSigma.AbsorptiveSum, 1e-14);
    }
    pi.BraggAngle = PI / 4;
    EXPECT_LT(std::abs(Compute(pi).AbsorptiveSum), 1e-14);
}

TEST_F(SampleSilicon, PreparedFactorsGiveTheSameResult) {
    const std::vector<ElementFactors> factors =
        PrepareElementFactors(*tables_, groups_, COPPER_K_ALPHA1_EV, reporter_);
    ASSERT_EQ(factors.size(), 1u);
    EXPECT_EQ(factors[0].AtomicMass, 28.0855);
    for (const auto& hkl : {std::array<double, 3>{1, 1, 1}, {0, 0, 0}, {3, 1, -1}, {4, 0, 0}}) {
        const StructureFactorInput input = Input(hkl[0], hkl[1], hkl[2]);
        const StructureFactorResult direct = Compute(input);
        const std::optional<StructureFactorResult> prepared =
            ComputeStructureFactor(*tables_, input, factors, reporter_);
        ASSERT_TRUE(prepared);
        EXPECT_EQ(prepared->DispersiveSum, direct.DispersiveSum);
        EXPECT_EQ(prepared->AbsorptiveSum, direct.AbsorptiveSum);
        EXPECT_EQ(prepared->CrystalDensity, direct.CrystalDensity);
        EXPECT_EQ(prepared->SusceptibilityScale, direct.SusceptibilityScale);
    }
    EXPECT_FALSE(ComputeStructureFactor(*tables_, Input(1, 1, 1), std::span<const ElementFactors>(), reporter_));
}

TEST(StructureFactor, RefusalStopsAtTheFirstGroupAfterItsWarnings) {
    // Two elements whose f' warns five times each ("Factor cancels": zero cross sections).
    auto tables = test::MakeEmptyTables();
    test::OrbitalFixture silent{20.0, 2, std::vector<std::pair<double, double>>(10, {1.0, 0.0})};
    for (const int z : {26, 29}) test::AddOrbital(*tables, z, silent);
    const std::vector<ElementGroup> groups = {{26, {{0, 0, 0, 1}}}, {29, {{0.5, 0.5, 0.5, 1}}}};

    StructureFactorInput input;
    input.Groups = groups;
    input.H = 30;
    input.Spacing = 0.3;  // q = 20.9 per Å
    input.EnergyEv = 8000;
    input.Temperature = 293.15;
    input.Volume = 27;
    RecordingReporter reporter;
    EXPECT_FALSE(ComputeStructureFactor(*tables, input, reporter));
    ASSERT_EQ(reporter.Messages.size(), 6u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(reporter.Messages[i].Text, "Factor cancels");
    EXPECT_EQ(reporter.Messages[5].Text,
              "Currently, Velarix requires that 2PI over d-spacing\n"
              "should not be greater than 18.5. Now it is 20.944.");

    // Prepared factors have said their warnings already; only the refusal is left.
    const std::vector<ElementFactors> factors = PrepareElementFactors(*tables, groups, 8000, reporter);
    EXPECT_EQ(reporter.Messages.size(), 16u);
    EXPECT_FALSE(ComputeStructureFactor(*tables, input, factors, reporter));
    ASSERT_EQ(reporter.Messages.size(), 17u);
    EXPECT_EQ(reporter.Messages.back().Text, reporter.Messages[5].Text);
}

TEST(DebyeFunction, BoundsAndRectangleRule) {
    EXPECT_EQ(DebyeFunction(0.0001), 1);
    EXPECT_EQ(DebyeFunction(0), 1);
    EXPECT_EQ(DebyeFunction(-3), 1);
    EXPECT_EQ(DebyeFunction(7), 1.642 / 7);
    EXPECT_EQ(DebyeFunction(50), 1.642 / 50);
    // Between the bounds a right-endpoint sum a little below the integral; for small x the
    // integrand is 1 - t/2 + ..., so phi(x) is near 1 - x/4.
    EXPECT_NEAR(DebyeFunction(0.01), 1 - 0.01 / 4, 1e-4);
    EXPECT_NEAR(DebyeFunction(1.8148), 0.6317, 5e-5);
    EXPECT_LT(DebyeFunction(6.99), 1.642 / 6.99);
}

// The Debye temperature solved from a measured B gives that B back, on both sides of the
// Debye function's switch to its asymptote (x = 7) and in the classical limit (x small).
TEST(DebyeTemperatureOfB, GivesBackTheMeasuredB) {
    const struct {
        double b, mass, temperature;
    } cases[] = {{0.4632, 28.0855, 295}, {0.138, 12.011, 293}, {0.68, 74.9216, 293},
                 {0.05, 12.011, 20},     {3.0, 207.2, 600},    {0.2, 28.0855, 4}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.b);
        const double theta = DebyeTemperatureOfB(c.b, c.mass, c.temperature);
        ASSERT_GT(theta, 0);
        EXPECT_NEAR(DebyeModelB(theta, c.mass, c.temperature), c.b, 1e-7 * c.b);
    }
    // Silicon at 640 K gives the B of the sample test above, B = 11490.4 T (phi + x/4) / (A Theta^2).
    const double x = 640 / 293.15;
    EXPECT_DOUBLE_EQ(DebyeModelB(640, 28.0855, 293.15),
                     11490.4 * 293.15 * (DebyeFunction(x) + x / 4) / (28.0855 * 640 * 640));
    // The B of a heavier atom needs a lower Debye temperature.
    EXPECT_LT(DebyeTemperatureOfB(0.5, 70, 293), DebyeTemperatureOfB(0.5, 28, 293));
    // Nothing to solve: no B, no mass, no temperature; no factor.
    EXPECT_EQ(DebyeTemperatureOfB(0, 28, 293), 0);
    EXPECT_EQ(DebyeTemperatureOfB(0.5, 0, 293), 0);
    EXPECT_EQ(DebyeTemperatureOfB(0.5, 28, 0), 0);
    EXPECT_EQ(DebyeModelB(0, 28, 293), 0);
}

TEST(LinearAbsorption, TwoPiOverLambdaTimesGammaImF) {
    // lambda = 1 Å at E = hc.
    EXPECT_DOUBLE_EQ(LinearAbsorptionCoefficient(HC_EV_ANGSTROM, 1e-6, 1), TWO_PI * 1e-6 * 1e4);
    EXPECT_DOUBLE_EQ(LinearAbsorptionCoefficient(2 * HC_EV_ANGSTROM, 1e-6, 3), 2 * 3 * TWO_PI * 1e-6 * 1e4);
}

}  // namespace
}  // namespace velarix
