#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "calculation/calculation.h"
#include "core/cell_geometry.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "core/physical_constants.h"
#include "calculation/prepared_calculation.h"
#include "core/structure_factor.h"
#include "tests/support/test_tables.h"

namespace velarix {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr int SILICON = 14;
constexpr const char* CU_KA1_ENERGY = "8.04798794";

CrystalStructure SampleSilicon() {
    CrystalStructure s;
    s.CrystalName = "Silicon";
    s.A = s.B = s.C = 5.4305;
    s.DebyeTemperature = 532;
    s.ExpansionCoefficient = 2.56e-6;
    s.Groups = {test::DiamondGroup(SILICON)};
    return s;
}

double Number(const std::optional<std::string>& text) {
    EXPECT_TRUE(text.has_value());
    return text ? ParseNumber(text->c_str()) : std::nan("");
}

std::vector<std::string> Texts(const RecordingReporter& reporter) {
    std::vector<std::string> texts;
    for (const Message& m : reporter.Messages) texts.push_back(m.Text);
    return texts;
}

class CalculationTest : public ::testing::Test {
protected:
    CalculationResult Run(const CrystalStructure* structure, double h, double k, double l,
                          std::string_view energy = CU_KA1_ENERGY, std::string_view temperature = "293.15",
                          int polarization = 0) {
        return RunCalculation(*tables, {structure, energy, temperature, h, k, l, polarization}, reporter);
    }
    CalculationResult Run(double h, double k, double l) { return Run(&silicon, h, k, l); }

    std::unique_ptr<ElementTables> tables = test::MakeSiliconTables();
    CrystalStructure silicon = SampleSilicon();
    RecordingReporter reporter;
};

void ExpectNoFieldFrom(const CalculationResult& result, int first) {
    for (int f = first; f < RESULT_FIELD_COUNT; ++f) EXPECT_FALSE(result.Fields[f].has_value()) << "field " << f;
}

TEST_F(CalculationTest, ForwardScatteringShowsNoSpacingAngleZeroAndTheAbsorption) {
    const CalculationResult r = Run(0, 0, 0);
    ASSERT_EQ(r.Outcome, CalculationOutcome::Completed);
    EXPECT_TRUE(reporter.Messages.empty());
    for (const auto& field : r.Fields) ASSERT_TRUE(field.has_value());
    EXPECT_EQ(*r.Fields[SPACING_FIELD], " N/A");
    EXPECT_EQ(*r.Fields[BRAGG_ANGLE_FIELD], "0");
    // F(000) is the sum over the cell: eight times f0(0) + f', f0(0) being the sum of the
    // fit's constants and f' a fraction of an electron at this energy.
    EXPECT_NEAR(Number(r.Fields[REAL_F_FIELD]), 8 * 13.9976, 8 * 0.5);
    EXPECT_GT(Number(r.Fields[IMAG_F_FIELD]), 0);
    // Both susceptibility parts are negative reals: their phases are exactly 180.
    EXPECT_EQ(*r.Fields[PHASE_CHI_R_FIELD], "180");
    EXPECT_EQ(*r.Fields[PHASE_CHI_I_FIELD], "180");
    EXPECT_GT(Number(r.Fields[ABSORPTION_FIELD]), 0);
    const double volume = 5.4305 * 5.4305 * 5.4305;
    EXPECT_EQ(*r.Fields[DENSITY_FIELD], FormatNumber(8 * 28.0855 / (volume * 0.60221367)));
}

TEST_F(CalculationTest, AbsorptionOnlyForTheForwardReflectionWhileTheDensityStays) {
    const CalculationResult r = Run(1, 1, 1);
    ASSERT_EQ(r.Outcome, CalculationOutcome::Completed);
    EXPECT_EQ(*r.Fields[SPACING_FIELD], FormatNumber(5.4305 / std::sqrt(3.0)));
    EXPECT_EQ(*r.Fields[ABSORPTION_FIELD], "Only for hkl = 000");
    EXPECT_EQ(*r.Fields[DENSITY_FIELD], *Run(0, 0, 0).Fields[DENSITY_FIELD]);
    // The phase sum of 1 1 1 is 4 - 4i, so both susceptibility parts lie at 135 degrees.
    EXPECT_EQ(*r.Fields[PHASE_CHI_R_FIELD], "135");
    EXPECT_EQ(*r.Fields[PHASE_CHI_I_FIELD], "135");
    // |F| is the modulus of the two parts as shown, and chi = -Gamma F.
    const double re = Number(r.Fields[REAL_F_FIELD]), im = Number(r.Fields[IMAG_F_FIELD]);
    EXPECT_NEAR(Number(r.Fields[ABS_F_FIELD]), std::hypot(re, im), 1e-7);
    EXPECT_NEAR(Number(r.Fields[REAL_CHI_FIELD]) / re, Number(r.Fields[IMAG_CHI_FIELD]) / im, 1e-6);
    EXPECT_LT(Number(r.Fields[REAL_CHI_FIELD]) / re, 0);
}

TEST_F(CalculationTest, AReflectionThatCancelsShowsExactZerosNotRoundingNoise) {
    const CalculationResult r = Run(2, 0, 0);
    ASSERT_EQ(r.Outcome, CalculationOutcome::Completed);
    for (int f = REAL_F_FIELD; f <= PHASE_CHI_I_FIELD; ++f) EXPECT_EQ(*r.Fields[f], "0") << "field " << f;
}

TEST_F(CalculationTest, BeyondTheBraggLimitOnlyTheSpacingAndNoDiffractionAreWritten) {
    const CalculationResult r = Run(9, 9, 9);  // d = 0.348 Å, lambda/2 = 0.770 Å
    EXPECT_EQ(r.Outcome, CalculationOutcome::NoDiffraction);
    EXPECT_NEAR(Number(r.Fields[SPACING_FIELD]), 5.4305 / std::sqrt(243.0), 1e-8);
    EXPECT_EQ(*r.Fields[BRAGG_ANGLE_FIELD], "No diffraction!");
    ExpectNoFieldFrom(r, REAL_F_FIELD);
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST_F(CalculationTest, AFormFactorRefusalReportsFailedAfterItsOwnMessage) {
    // At 100 keV, 30 0 0 diffracts (d = 0.181 Å) but 2 pi/d = 34.7 is beyond the fits.
    const CalculationResult r = Run(&silicon, 30, 0, 0, "100");
    EXPECT_EQ(r.Outcome, CalculationOutcome::Failed);
    ASSERT_EQ(reporter.Messages.size(), 2u);
    EXPECT_THAT(reporter.Messages[0].Text, StartsWith("Currently, Velarix requires that 2PI over d-spacing"));
    EXPECT_EQ(reporter.Messages[1].Text, "Failed!");
    EXPECT_EQ(reporter.Messages[1].Icon, MessageIcon::Warning);
    EXPECT_TRUE(r.Fields[SPACING_FIELD].has_value());
    EXPECT_NEAR(Number(r.Fields[BRAGG_ANGLE_FIELD]), std::asin(12.3984244 / 100 / 2 / (5.4305 / 30)) / PI * 180,
                1e-7);
    ExpectNoFieldFrom(r, REAL_F_FIELD);
}

TEST_F(CalculationTest, WithoutAStructureNothingElseIsChecked) {
    const CrystalStructure undefined;  // a = 0, as at start-up
    for (const CrystalStructure* structure : {static_cast<const CrystalStructure*>(nullptr), &undefined}) {
        reporter.Messages.clear();
        const CalculationResult r = Run(structure, 1, 1, 1, "", "293.15");
        EXPECT_EQ(r.Outcome, CalculationOutcome::NoStructure);
        EXPECT_THAT(Texts(reporter),
                    ElementsAre("Please click on the \"Crystal Structure\" button to define or     \n"
                                "import a structure file before calculation."));
        ExpectNoFieldFrom(r, 0);
    }
}

class EnergyTextTest : public CalculationTest, public ::testing::WithParamInterface<const char*> {};

// The window empties the energy box for anything but a positive number; texts that would still
// slip through (a number too large for a double) count as empty too, instead of giving nan.
TEST_P(EnergyTextTest, NotAPositiveFiniteNumberCountsAsNoEnergy) {
    const CalculationResult r = Run(&silicon, 1, 1, 1, GetParam());
    EXPECT_EQ(r.Outcome, CalculationOutcome::NoEnergy);
    EXPECT_THAT(Texts(reporter), ElementsAre("The wavelength or energy is not defined!   "));
    ExpectNoFieldFrom(r, 0);
}

INSTANTIATE_TEST_SUITE_P(Texts, EnergyTextTest,
                         ::testing::Values("", "0", "-8", "abc", "1e999", "inf", "nan", "  ", "0x1A"));

struct Angles {
    double alpha, beta, gamma;
};

class CellAnglesTest : public CalculationTest, public ::testing::WithParamInterface<Angles> {};

// Angles that close no cell gave a nan volume and nan texts; now they are refused up front.
TEST_P(CellAnglesTest, AnglesThatFormNoCellAreRefusedWithAMessage) {
    silicon.Alpha = GetParam().alpha;
    silicon.Beta = GetParam().beta;
    silicon.Gamma = GetParam().gamma;
    const CalculationResult r = Run(1, 1, 1);
    EXPECT_EQ(r.Outcome, CalculationOutcome::BadCellAngles);
    EXPECT_THAT(Texts(reporter), ElementsAre("The cell angles alpha, beta, gamma do not form a unit cell.   "));
    ExpectNoFieldFrom(r, 0);
}

INSTANTIATE_TEST_SUITE_P(Flat, CellAnglesTest,
                         ::testing::Values(Angles{120, 120, 120}, Angles{130, 130, 130}, Angles{60, 60, 150},
                                           Angles{10, 10, 170}));

TEST_F(CalculationTest, ObliqueAnglesThatFormACellAreCalculated) {
    silicon.Gamma = 120;
    EXPECT_EQ(Run(1, 0, 0).Outcome, CalculationOutcome::Completed);
    silicon.Alpha = silicon.Beta = silicon.Gamma = 119.9;
    EXPECT_EQ(Run(0, 0, 0).Outcome, CalculationOutcome::Completed);
    EXPECT_TRUE(reporter.Messages.empty());
}

// Enter runs Calculate while the temperature box may still hold what was typed; the text is
// read as the box shows it once tidied, "1e-006", instead of reaching the Debye-Waller factor
// as 0 or a negative number (nan texts).
TEST_F(CalculationTest, ATemperatureBelowTheSmallestIsReadAsTheSmallest) {
    const CalculationResult smallest = Run(&silicon, 2, 2, 0, CU_KA1_ENERGY, "1e-006");
    ASSERT_EQ(smallest.Outcome, CalculationOutcome::Completed);
    for (const char* typed : {"0", "-5", "abc", "", "1e-9"}) {
        const CalculationResult r = Run(&silicon, 2, 2, 0, CU_KA1_ENERGY, typed);
        EXPECT_EQ(r.Fields, smallest.Fields) << "temperature text \"" << typed << "\"";
    }
    // At the smallest temperature the Debye-Waller factor is at its zero-point limit, above
    // its value at room temperature.
    EXPECT_GT(Number(smallest.Fields[ABS_F_FIELD]), Number(Run(2, 2, 0).Fields[ABS_F_FIELD]));
}

// The expansion factor 1 + alpha (T - 293.15) reaches zero or below for a strongly negative
// coefficient; the cell then has no volume and the density would be infinite or negative.
TEST_F(CalculationTest, ACellThatShrinksToNothingIsRefused) {
    silicon.ExpansionCoefficient = -0.001;
    for (const char* temperature : {"1293.15", "2000"}) {
        reporter.Messages.clear();
        const CalculationResult r = Run(&silicon, 1, 1, 1, CU_KA1_ENERGY, temperature);
        EXPECT_EQ(r.Outcome, CalculationOutcome::Failed);
        EXPECT_THAT(Texts(reporter), ElementsAre("The results for these inputs are out of range.   ", "Failed!"));
        ExpectNoFieldFrom(r, 0);
    }
}

// A temperature too large for a double is no number, like any other invalid text: the box
// shows it as the smallest temperature once tidied, and that is what is calculated, never inf
// or nan.
TEST_F(CalculationTest, AnInfiniteTemperatureIsCalculatedAsTheSmallestOne) {
    for (const double expansion : {2.56e-6, 0.0}) {
        silicon.ExpansionCoefficient = expansion;
        reporter.Messages.clear();
        const CalculationResult overflowing = Run(&silicon, 1, 1, 1, CU_KA1_ENERGY, "1e999");
        const CalculationResult smallest = Run(&silicon, 1, 1, 1, CU_KA1_ENERGY, "1e-006");
        EXPECT_EQ(overflowing.Outcome, CalculationOutcome::Completed);
        EXPECT_TRUE(reporter.Messages.empty());
        for (int field = 0; field < RESULT_FIELD_COUNT; ++field) EXPECT_EQ(overflowing.Fields[field], smallest.Fields[field]);
    }
}

TEST_F(CalculationTest, ResultsThatOverflowAreRefusedAndNeverShownAsInfOrNan) {
    // lambda = 1.2e298 Å: the susceptibility scale overflows.
    const CalculationResult r = Run(&silicon, 0, 0, 0, "1e-300");
    EXPECT_EQ(r.Outcome, CalculationOutcome::Failed);
    EXPECT_THAT(Texts(reporter), ElementsAre("The results for these inputs are out of range.   ", "Failed!"));
    EXPECT_EQ(*r.Fields[SPACING_FIELD], " N/A");
    EXPECT_EQ(*r.Fields[BRAGG_ANGLE_FIELD], "0");
    ExpectNoFieldFrom(r, REAL_F_FIELD);
}

// Atoms in pairs related by a centre of symmetry at (1/2, 1/2, 1/2): the imaginary parts of
// both phase sums cancel only up to rounding, and the susceptibility phases must still be
// exactly 0 or 180.
TEST_F(CalculationTest, CentrosymmetricPairsGivePhasesOfExactly0Or180) {
    CrystalStructure pairs;
    pairs.A = pairs.B = pairs.C = 10;
    pairs.Groups = {{SILICON,
                     {{0.1, 0.2, 0.3, 1}, {0.9, 0.8, 0.7, 1}, {0.37, 0.11, 0.81, 1}, {0.63, 0.89, 0.19, 1}}}};

    bool roundingLeftAnImaginaryPart = false;
    for (const auto& hkl : std::vector<std::array<double, 3>>{{1, 2, 3}, {3, 5, 7}, {7, 2, 9}, {-4, 6, 1}, {11, 3, 2}}) {
        const auto [h, k, l] = hkl;
        const CalculationResult r = Run(&pairs, h, k, l);
        ASSERT_EQ(r.Outcome, CalculationOutcome::Completed);
        EXPECT_THAT(*r.Fields[PHASE_CHI_R_FIELD], ::testing::AnyOf("0", "180"));
        EXPECT_THAT(*r.Fields[PHASE_CHI_I_FIELD], ::testing::AnyOf("0", "180"));

        const CellGeometry cell = ComputeCellGeometry(10, 10, 10, 90, 90, 90, 0, 293.15, h, k, l);
        StructureFactorInput input;
        input.Groups = pairs.Groups;
        input.H = h, input.K = k, input.L = l;
        input.Spacing = cell.Spacing;
        input.BraggAngle = ComputeBraggAngle(8047.98794, cell.Spacing);
        input.EnergyEv = 8047.98794;
        input.Temperature = 293.15;
        input.Volume = cell.Volume;
        const auto raw = ComputeStructureFactor(*tables, input, reporter);
        ASSERT_TRUE(raw);
        roundingLeftAnImaginaryPart = roundingLeftAnImaginaryPart || raw->DispersiveSum.imag() != 0;
    }
    EXPECT_TRUE(roundingLeftAnImaginaryPart) << "the fixture no longer exercises the cleaning";
}

TEST_F(CalculationTest, PiPolarizationAt45DegreesRemovesTheAbsorptivePart) {
    // A cubic cell whose 1 0 0 spacing puts the Bragg angle at 45 degrees.
    const double wavelength = HC_EV_ANGSTROM / (ParseNumber(CU_KA1_ENERGY) * 1000);
    CrystalStructure cell;
    cell.A = cell.B = cell.C = wavelength / std::sqrt(2.0);
    cell.Groups = {{SILICON, {{0, 0, 0, 1}}}};

    const CalculationResult sigma = Run(&cell, 1, 0, 0, CU_KA1_ENERGY, "293.15", 0);
    const CalculationResult pi = Run(&cell, 1, 0, 0, CU_KA1_ENERGY, "293.15", 1);
    ASSERT_EQ(pi.Outcome, CalculationOutcome::Completed);
    EXPECT_NEAR(Number(pi.Fields[BRAGG_ANGLE_FIELD]), 45, 1e-6);
    EXPECT_GT(Number(sigma.Fields[ABS_CHI_I_FIELD]), 0.01);
    EXPECT_EQ(*pi.Fields[ABS_CHI_I_FIELD], "0");
    EXPECT_EQ(*pi.Fields[PHASE_CHI_I_FIELD], "0");
    EXPECT_EQ(*pi.Fields[REAL_F_FIELD], *sigma.Fields[REAL_F_FIELD]);
    EXPECT_EQ(*pi.Fields[ABS_CHI_R_FIELD], *sigma.Fields[ABS_CHI_R_FIELD]);
}

// An element whose only orbital has one tabulated point makes the f'' interpolation warn.
class ElementWarningTest : public CalculationTest {
protected:
    void SetUp() override {
        test::SetFormFactor(*tables, CALCIUM, {10, 1, 5, 10, 2, 0.5, 1, 50, 2});
        tables->AtomicMass[CALCIUM] = 40.078;
        test::AddOrbital(*tables, CALCIUM, {4.0, 0, {{5.0, 100.0}}});
        crystal.A = crystal.B = crystal.C = 5;
        crystal.Groups = {test::DiamondGroup(SILICON), {CALCIUM, {{0.5, 0.5, 0.5, 1}}}};
    }
    static constexpr int CALCIUM = 20;
    static constexpr const char* WARNING = "Too few points, funct=y(1)";
    CrystalStructure crystal;
};

TEST_F(ElementWarningTest, APreparedCalculationReportsElementWarningsOnceAndOnlyWhenNeeded) {
    PreparedCalculation prepared(*tables, &crystal, CU_KA1_ENERGY, "293.15", 0, reporter);
    ASSERT_EQ(prepared.Outcome(), CalculationOutcome::Completed);
    EXPECT_EQ(prepared.Evaluate(9, 9, 9, reporter).Outcome, CalculationOutcome::NoDiffraction);
    EXPECT_TRUE(reporter.Messages.empty()) << "nothing is worked out for a reflection that does not diffract";
    for (const auto& hkl : std::vector<std::array<double, 3>>{{0, 0, 0}, {1, 1, 1}, {2, 0, 0}})
        EXPECT_EQ(prepared.Evaluate(hkl[0], hkl[1], hkl[2], reporter).Outcome, CalculationOutcome::Completed);
    EXPECT_THAT(Texts(reporter), ElementsAre(WARNING));
}

TEST_F(ElementWarningTest, EachCalculateOfTheWindowReportsThemAgain) {
    Run(&crystal, 1, 1, 1);
    Run(&crystal, 1, 1, 1);
    EXPECT_THAT(Texts(reporter), ElementsAre(WARNING, WARNING));
}

TEST_F(CalculationTest, AfterARefusalEveryReflectionOfThePreparedCalculationIsRefusedSilently) {
    silicon.Alpha = silicon.Beta = silicon.Gamma = 120;
    PreparedCalculation prepared(*tables, &silicon, CU_KA1_ENERGY, "293.15", 0, reporter);
    EXPECT_EQ(prepared.Outcome(), CalculationOutcome::BadCellAngles);
    const ReflectionResult r = prepared.Evaluate(1, 1, 1, reporter);
    EXPECT_EQ(r.Outcome, CalculationOutcome::BadCellAngles);
    EXPECT_EQ(r.WrittenFields, 0);
    EXPECT_EQ(reporter.Messages.size(), 1u);
}

}  // namespace
}  // namespace velarix
