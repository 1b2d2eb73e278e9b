// The fit of a layer stack: parameters named and checked, the scan laid on the offset axis, and
// the recovery of known values from curves made by Velarix with counting noise, started 20 % off.

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/physical_constants.h"
#include "layers/stack_loading.h"
#include "requests/monochromator.h"
#include "requests/stack_fit.h"
#include "tests/support/test_paths.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

using ::testing::HasSubstr;

constexpr double CU_KA1_ANGSTROM = 1.540598;

class StackFitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    void SetUp() override {
        if (tables == nullptr) GTEST_SKIP() << "Velarix.Data not built";
        setenv("VELARIX_CRYSTALS", (test::SourceDir() + "/crystals").c_str(), 1);
    }
    void TearDown() override { unsetenv("VELARIX_CRYSTALS"); }

    StackSource Source(const std::string& text) {
        folder.Write("stack.stack", text);
        std::string problem;
        std::optional<StackSource> source =
            OpenStackSource(folder.File("stack.stack"), test::BinDir(), std::nullopt, messages, &problem);
        EXPECT_TRUE(source) << problem;
        return std::move(*source);
    }

    static StackReflection Reflection004() {
        StackReflection reflection;
        reflection.H = 0;
        reflection.K = 0;
        reflection.L = 4;
        reflection.EnergyKev = HC_KEV_ANGSTROM / CU_KA1_ANGSTROM;
        return reflection;
    }

    // A scan of the stack counted for one second a point: scale * R(offset - zero) + background.
    MeasuredScan Measured(const std::string& stackText, double scale, double background, double zero, unsigned seed,
                          int points) {
        MeasuredScan scan;
        scan.Axis = ScanAxis::Offset;
        scan.AxisUnit = "arcsec";
        for (int i = 0; i < points; ++i) scan.X.push_back(-3000 + 4000.0 * i / (points - 1));
        scan.Intensity.assign(scan.X.size(), 1.0);
        std::string problem;
        const std::unique_ptr<StackFit> truth =
            StackFit::Prepare(*tables, Source(stackText), Reflection004(), scan, {}, messages, &problem);
        EXPECT_TRUE(truth) << problem;
        std::vector<double> values;
        for (const FitParameter& p : truth->Parameters()) values.push_back(p.Value);
        values[SCALE_PARAMETER] = scale;
        values[BACKGROUND_PARAMETER] = background;
        values[ZERO_PARAMETER] = zero;
        std::vector<double> curve;
        EXPECT_TRUE(truth->Curve(values, scan.X, curve));
        std::mt19937_64 random(seed);
        scan.Errors.clear();
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double counts = static_cast<double>(std::poisson_distribution<long>(curve[i])(random));
            scan.Intensity[i] = counts;
            scan.Errors.push_back(std::sqrt(std::max(counts, 1.0)));
        }
        scan.ErrorSource = ScanErrors::Poisson;
        return scan;
    }

    static inline const ElementTables* tables = nullptr;
    test::TemporaryFolder folder;
    RecordingReporter messages;
};

TEST_F(StackFitTest, RecoversThicknessCompositionAndRelaxationFromAStart20PercentOff) {
    struct Case {
        const char* Truth;
        const char* Start;
        std::vector<std::string> Vary;
        std::vector<double> Values;  // of the varied layer values, in Vary's order
        std::vector<double> Tolerance;
    };
    const std::vector<Case> cases = {
        {"substrate GaAs\nlayer GaAs:InAs:0.08 150\n", "substrate GaAs\nlayer GaAs:InAs:0.096 180\n",
         {"1.thickness", "1.x"}, {150, 0.08}, {1.5, 0.005}},
        {"substrate GaAs\nlayer GaAs:InAs:0.06 120 relaxation 0.3\n",
         "substrate GaAs\nlayer GaAs:InAs:0.06 96 relaxation 0.36\n",
         {"1.thickness", "1.relaxation"}, {120, 0.3}, {1.2, 0.05}},
    };
    for (const Case& c : cases) {
        const MeasuredScan scan = Measured(c.Truth, 2e5, 1.5, 12, 3, 500);
        StackFitSettings settings;
        settings.Vary = c.Vary;
        settings.PoissonWeighted = true;
        std::string problem;
        const std::unique_ptr<StackFit> fit =
            StackFit::Prepare(*tables, Source(c.Start), Reflection004(), scan, settings, messages, &problem);
        ASSERT_TRUE(fit) << problem;
        const FitResult result = fit->Run(fit->DefaultOptions());
        ASSERT_TRUE(result.Problem.empty()) << result.Problem;
        for (std::size_t k = 0; k < c.Vary.size(); ++k) {
            const std::size_t i = FIRST_LAYER_PARAMETER + k;
            EXPECT_NEAR(result.Parameters[i].Value, c.Values[k], c.Tolerance[k]) << c.Start << c.Vary[k];
            ASSERT_TRUE(result.Sigma[i]) << c.Vary[k];
            EXPECT_NEAR(result.Parameters[i].Value, c.Values[k], 3 * *result.Sigma[i]) << c.Start << c.Vary[k];
        }
        EXPECT_NEAR(result.Parameters[ZERO_PARAMETER].Value, 12, 3 * result.Sigma[ZERO_PARAMETER].value_or(0));
        EXPECT_NEAR(result.Parameters[SCALE_PARAMETER].Value, 2e5, 0.05 * 2e5);
    }
}

// The model keeps its prepared layers while only thicknesses change: every curve equals the one
// of a model prepared afresh for the same values, through changes of thickness, of composition
// and back.
TEST_F(StackFitTest, CurvesAfterThicknessStepsEqualFreshlyPreparedOnes) {
    MeasuredScan scan;
    scan.Axis = ScanAxis::Offset;
    scan.AxisUnit = "arcsec";
    for (int i = 0; i < 300; ++i) scan.X.push_back(-3000 + 4000.0 * i / 299);
    scan.Intensity.assign(scan.X.size(), 1.0);
    const StackSource source = Source("substrate GaAs\nlayer GaAs:InAs:0.08 150\nlayer GaAs 50\n");
    StackFitSettings settings;
    settings.Vary = {"1.x", "2.thickness", "1.thickness"};
    std::string problem;
    const std::unique_ptr<StackFit> model =
        StackFit::Prepare(*tables, source, Reflection004(), scan, settings, messages, &problem);
    ASSERT_TRUE(model) << problem;
    std::vector<double> values;
    for (const FitParameter& p : model->Parameters()) values.push_back(p.Value);
    const std::size_t x = FIRST_LAYER_PARAMETER, cap = x + 1, layer = x + 2;
    const std::vector<std::vector<std::pair<std::size_t, double>>> steps = {
        {}, {{cap, 80}}, {{layer, 120}, {cap, 20}}, {{x, 0.1}}, {{layer, 151}}, {{x, 0.08}, {cap, 50}}};
    for (std::size_t s = 0; s < steps.size(); ++s) {
        for (const auto& [index, value] : steps[s]) values[index] = value;
        std::vector<double> kept, fresh;
        ASSERT_TRUE(model->Curve(values, scan.X, kept)) << s;
        const std::unique_ptr<StackFit> again =
            StackFit::Prepare(*tables, source, Reflection004(), scan, settings, messages, &problem);
        ASSERT_TRUE(again->Curve(values, scan.X, fresh)) << s;
        EXPECT_EQ(kept, fresh) << s;
    }
}

TEST_F(StackFitTest, NamesAreCheckedAgainstTheStack) {
    MeasuredScan scan;
    scan.Axis = ScanAxis::Offset;
    scan.AxisUnit = "arcsec";
    scan.X = {-100, 0, 100};
    scan.Intensity = {1, 10, 1};
    const StackSource source = Source("substrate GaAs\nlayer GaAs 10\nrepeat 3\nlayer AlAs 5\nlayer GaAs:AlAs:0.3 8\nend\n");
    struct Case {
        std::vector<std::string> Vary;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {{"8.thickness"}, "\"8.thickness\": the stack has no layer 8"},
        {{"0.x"}, "\"0.x\" is no parameter"},
        {{"2.depth"}, "\"2.depth\" is no parameter"},
        {{"2.x"}, "\"2.x\": layer 2 (AlAs) is no alloy A:B:x"},
        {{"3.x", "5.x"}, "\"5.x\" and \"3.x\" name the same value (one layer of a repeat block)"},
        {{"1.thickness=5:8"}, "the start 10 lies outside the bounds"},
        {{"1.thickness=8"}, "the bounds are MIN:MAX"},
        {{"3.x=0:1.5"}, "x lies within 0..1"},
        {{"scale=0:10"}, "the scale's bounds are positive"},
    };
    for (const Case& c : cases) {
        StackFitSettings settings;
        settings.Vary = c.Vary;
        std::string problem;
        EXPECT_FALSE(StackFit::Prepare(*tables, source, Reflection004(), scan, settings, messages, &problem));
        EXPECT_THAT(problem, HasSubstr(c.Message));
    }
    // One layer of the repeat block, named by any of its rows, changes every period.
    StackFitSettings settings;
    settings.Vary = {"7.x", "4.thickness=2:9"};
    std::string problem;
    const std::unique_ptr<StackFit> fit =
        StackFit::Prepare(*tables, source, Reflection004(), scan, settings, messages, &problem);
    ASSERT_TRUE(fit) << problem;
    std::vector<double> values;
    for (const FitParameter& p : fit->Parameters()) values.push_back(p.Value);
    values[FIRST_LAYER_PARAMETER] = 0.4;
    values[FIRST_LAYER_PARAMETER + 1] = 7;
    const StackDescription fitted = fit->FittedStack(values);
    EXPECT_EQ(fitted.Groups[1].Repeat, 3);
    EXPECT_EQ(fitted.Groups[1].Layers[1].Material.X, 0.4);
    EXPECT_EQ(fitted.Groups[1].Layers[0].ThicknessNm, 7);
    EXPECT_EQ(fitted.Groups[0].Layers[0].ThicknessNm, 10);
}

TEST(ScanAlignment, AxesBecomeOffsetsFromTheSubstratesAngles) {
    LayerReflection substrate;
    substrate.BraggAngle = 33 * PI / 180;
    substrate.Asymmetry = -2 * PI / 180;
    MeasuredScan scan;
    scan.X = {31.01, 31.0};
    scan.Intensity = {5, 7};
    scan.Axis = ScanAxis::Omega;
    AlignedScan aligned = AlignScan(scan, substrate, StackScanKind::OmegaTwoTheta);
    EXPECT_EQ(aligned.Kind, StackScanKind::Omega);
    ASSERT_EQ(aligned.Offsets.size(), 2u);
    EXPECT_NEAR(aligned.Offsets[0], 0, 1e-6) << "omega - (theta_B + alpha), rising";
    EXPECT_NEAR(aligned.Offsets[1], 36, 1e-6);
    EXPECT_EQ(aligned.Intensity[0], 7);
    scan.X = {66.01, 66.0};
    scan.Axis = ScanAxis::TwoTheta;
    aligned = AlignScan(scan, substrate, StackScanKind::Omega);
    EXPECT_EQ(aligned.Kind, StackScanKind::OmegaTwoTheta);
    EXPECT_NEAR(aligned.Offsets[1], 18, 1e-6) << "2theta/2 - theta_B";
    EXPECT_NEAR(AutomaticZero(aligned, 5), -5, 1e-6) << "the strongest point onto the simulated peak";
}

TEST(Monochromator, ThePiPartKeepsCos2ThetaToThePowerOfTheReflections) {
    // Ge 220 (d = 5.6579 / sqrt 8) at Cu K-alpha1: 2 theta_M = 45.30 degrees.
    const Monochromator* ge = FindMonochromator("ge220x4");
    ASSERT_NE(ge, nullptr);
    const double theta = std::asin(CU_KA1_ANGSTROM / (2 * 5.6579 / std::sqrt(8.0)));
    EXPECT_NEAR(*PiWeight(*ge, CU_KA1_ANGSTROM), std::pow(std::cos(2 * theta), 4), 1e-12);
    EXPECT_NEAR(*PiWeight(*ge, CU_KA1_ANGSTROM), 0.2448, 0.0005);
    EXPECT_EQ(*PiWeight(*FindMonochromator("none"), CU_KA1_ANGSTROM), 1.0);
    EXPECT_FALSE(PiWeight(*FindMonochromator("ge440x4"), 3.0)) << "beyond 2d the crystal reflects nothing";
    EXPECT_EQ(FindMonochromator("ge111"), nullptr);
}

}  // namespace
}  // namespace velarix
