// The fit of a film stack's reflectivity: known films recovered from noisy curves made by
// Velarix, the thickness read from the fringes, and the parameters named and checked.

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/physical_constants.h"
#include "requests/fit_request.h"
#include "requests/reflectivity_fit.h"
#include "tests/support/generated_tables.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

using ::testing::HasSubstr;

constexpr double ENERGY_KEV = 8.0478;

class ReflectivityFitTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    void SetUp() override {
        if (tables == nullptr) GTEST_SKIP() << "Velarix.Data not built";
        setenv("VELARIX_CRYSTALS", (test::SourceDir() + "/crystals").c_str(), 1);
    }
    void TearDown() override { unsetenv("VELARIX_CRYSTALS"); }

    std::unique_ptr<ReflectivityFit> Prepare(const std::string& text, const MeasuredScan& scan,
                                             const ReflectivityFitSettings& settings, std::string* problem) {
        folder.Write("films.stack", text);
        StackDescription description;
        const std::optional<CompositionStack> stack = LoadCompositionStack(
            *tables, folder.File("films.stack"), test::BinDir(), messages, problem, &description);
        if (!stack) return nullptr;
        return ReflectivityFit::Prepare(*tables, description, *stack, ENERGY_KEV, {}, scan, settings, messages,
                                        problem);
    }

    // 2theta from 0.1 to 6 degrees, scale * R(2theta - zero) + background counted for one second a point.
    MeasuredScan Measured(const std::string& truth, double scale, double background, double zero, int points) {
        MeasuredScan scan;
        for (int i = 0; i < points; ++i) scan.X.push_back(0.1 + 5.9 * i / (points - 1));
        scan.Intensity.assign(scan.X.size(), 1.0);
        std::string problem;
        const std::unique_ptr<ReflectivityFit> model = Prepare(truth, scan, {}, &problem);
        EXPECT_TRUE(model) << problem;
        std::vector<double> values;
        for (const FitParameter& p : model->Parameters()) values.push_back(p.Value);
        values[SCALE_PARAMETER] = scale;
        values[BACKGROUND_PARAMETER] = background;
        values[ZERO_PARAMETER] = zero;
        std::vector<double> curve;
        EXPECT_TRUE(model->Curve(values, scan.X, curve));
        std::mt19937_64 random(7);
        for (std::size_t i = 0; i < curve.size(); ++i) {
            const double counts = static_cast<double>(std::poisson_distribution<long long>(curve[i])(random));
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

TEST_F(ReflectivityFitTest, RecoversFilmsFromNoisyCurvesStartedFromTheirFringes) {
    struct Case {
        const char* Truth;
        const char* Start;  // the film 20 % thinner, 5 % lighter, rougher
        double Thickness, Density, Roughness;
    };
    const std::vector<Case> cases = {
        {"substrate Si roughness 0.3\nfilm SiO2 2.2 30 roughness 0.4\n",
         "substrate Si roughness 0.3\nfilm SiO2 2.09 24 roughness 0.6\n", 30, 2.2, 0.4},
        {"substrate Si roughness 0.3\nfilm Au 19.3 20 roughness 0.5\n",
         "substrate Si roughness 0.3\nfilm Au 18.3 16 roughness 0.8\n", 20, 19.3, 0.5},
    };
    for (const Case& c : cases) {
        const MeasuredScan scan = Measured(c.Truth, 1e8, 1, 0.004, 400);
        ReflectivityFitSettings settings;
        settings.Vary = {"1.thickness", "1.density", "1.roughness"};
        settings.PoissonWeighted = true;
        std::string problem;
        const std::unique_ptr<ReflectivityFit> fit = Prepare(c.Start, scan, settings, &problem);
        ASSERT_TRUE(fit) << problem;
        // The fringes give the thickness before the fit, and it is the start.
        ASSERT_TRUE(fit->FringeThicknessNm()) << c.Truth;
        EXPECT_NEAR(*fit->FringeThicknessNm(), c.Thickness, 0.02 * c.Thickness) << c.Truth;
        EXPECT_EQ(fit->Parameters()[FIRST_LAYER_PARAMETER].Value, *fit->FringeThicknessNm());

        const FitResult result = fit->Run(fit->DefaultOptions());
        ASSERT_TRUE(result.Problem.empty()) << result.Problem;
        const std::vector<double> truth = {c.Thickness, c.Density, c.Roughness};
        const std::vector<double> tolerance = {0.01 * c.Thickness, 0.02 * c.Density, 0.1};
        for (std::size_t k = 0; k < truth.size(); ++k) {
            const std::size_t i = FIRST_LAYER_PARAMETER + k;
            EXPECT_NEAR(result.Parameters[i].Value, truth[k], tolerance[k]) << c.Truth << settings.Vary[k];
            ASSERT_TRUE(result.Sigma[i]) << settings.Vary[k];
            EXPECT_NEAR(result.Parameters[i].Value, truth[k], 3 * *result.Sigma[i]) << c.Truth << settings.Vary[k];
        }
        EXPECT_NEAR(result.Parameters[ZERO_PARAMETER].Value, 0.004, 0.002);
        EXPECT_NEAR(result.Parameters[SCALE_PARAMETER].Value, 1e8, 0.05e8);
    }
}

TEST_F(ReflectivityFitTest, NamesAndBoundsAreCheckedAgainstTheStack) {
    MeasuredScan scan;
    scan.X = {0.2, 0.5, 1, 2};
    scan.Intensity = {1e6, 1e5, 1e3, 10};
    const std::string stack =
        "substrate Si roughness 0.3\nfilm SiO2 2.2 2 roughness 0.3\nrepeat 3\nfilm Mo 10.2 3 roughness 0.3\n"
        "film Si 2.33 4 roughness 0.4\nend\n";
    struct Case {
        std::vector<std::string> Vary;
        std::vector<std::string> Fix;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {{"0.thickness"}, {}, "\"0.thickness\": the substrate has no thickness"},
        {{"8.density"}, {}, "\"8.density\": the stack has no film 8"},
        {{"1.x"}, {}, "\"1.x\" is no parameter"},
        {{"density"}, {}, "\"density\" is no parameter"},
        {{"2.roughness", "6.roughness"}, {}, "\"6.roughness\" and \"2.roughness\" name the same value"},
        {{"1.density=0:3"}, {}, "a density is positive"},
        {{"1.roughness=-1:1"}, {}, "a roughness is not negative"},
        {{"1.thickness=5:8"}, {}, "the start 2 lies outside the bounds"},
        {{"1.thickness=3"}, {}, "the bounds are MIN:MAX"},
        {{"resolution=0:20"}, {}, "the resolution lies within 0..10"},
        {{}, {"1.thickness"}, "--fix takes scale, background, zero or resolution"},
    };
    for (const Case& c : cases) {
        ReflectivityFitSettings settings;
        settings.Vary = c.Vary;
        settings.Fix = c.Fix;
        std::string problem;
        EXPECT_FALSE(Prepare(stack, scan, settings, &problem));
        EXPECT_THAT(problem, HasSubstr(c.Message));
    }
    ReflectivityFitSettings ranged;
    ranged.Range = "3:4";
    std::string problem;
    EXPECT_FALSE(Prepare(stack, scan, ranged, &problem));
    EXPECT_THAT(problem, HasSubstr("the fit range holds none of the scan's points"));
    MeasuredScan offsets = scan;
    offsets.Axis = ScanAxis::Offset;
    EXPECT_FALSE(Prepare(stack, offsets, {}, &problem));
    EXPECT_THAT(problem, HasSubstr("2theta or omega in degrees"));

    // A film of the repeat block, named by any of its rows, changes every period; defaults are
    // -+50 % of a thickness, -+20 % of a density, 0 .. 3 nm of a roughness.
    ReflectivityFitSettings settings;
    settings.Vary = {"5.thickness", "3.density", "0.roughness"};
    const std::unique_ptr<ReflectivityFit> fit = Prepare(stack, scan, settings, &problem);
    ASSERT_TRUE(fit) << problem;
    const std::vector<FitParameter>& p = fit->Parameters();
    EXPECT_DOUBLE_EQ(p[FIRST_LAYER_PARAMETER].Min, 2);
    EXPECT_DOUBLE_EQ(p[FIRST_LAYER_PARAMETER].Max, 6);
    EXPECT_DOUBLE_EQ(p[FIRST_LAYER_PARAMETER + 1].Min, 0.8 * 2.33);
    EXPECT_DOUBLE_EQ(p[FIRST_LAYER_PARAMETER + 2].Max, 3);
    std::vector<double> values;
    for (const FitParameter& q : p) values.push_back(q.Value);
    values[FIRST_LAYER_PARAMETER] = 3.5;
    values[FIRST_LAYER_PARAMETER + 1] = 2.1;
    values[FIRST_LAYER_PARAMETER + 2] = 0.7;
    const StackDescription fitted = fit->FittedStack(values);
    EXPECT_EQ(fitted.Groups[1].Repeat, 3);
    EXPECT_EQ(fitted.Groups[1].Layers[1].ThicknessNm, 3.5);
    EXPECT_EQ(fitted.Groups[1].Layers[0].ThicknessNm, 3);
    EXPECT_EQ(fitted.Groups[1].Layers[1].DensityGcm3, 2.1);
    EXPECT_EQ(fitted.SubstrateRoughnessNm, 0.7);
    // Each period of the block has the fitted film: the curve differs from the file's.
    std::vector<double> start, changed;
    std::vector<double> startValues;
    for (const FitParameter& q : p) startValues.push_back(q.Value);
    ASSERT_TRUE(fit->Curve(startValues, scan.X, start));
    ASSERT_TRUE(fit->Curve(values, scan.X, changed));
    EXPECT_NE(start[3], changed[3]);
}

}  // namespace
}  // namespace velarix
