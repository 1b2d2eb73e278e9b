// The peaks a stack's curve shows and the default range that holds them, checked against the
// curve itself.

#include "layers/stack_peaks.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/physical_constants.h"
#include "tests/layers/test_materials.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

constexpr double CU_KA1_KEV = HC_KEV_ANGSTROM / 1.540562;

class StackPeaksTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    void SetUp() override {
        if (tables == nullptr) GTEST_SKIP() << "Velarix.Data not built";
    }

    PreparedStack Prepare(EpitaxialMaterial substrate, std::vector<StackLayer> layers, int repeat = 1) {
        LayerStack stack;
        stack.Substrate = std::move(substrate);
        stack.Groups.push_back({repeat, std::move(layers)});
        StackReflection r;
        r.H = 0;
        r.K = 0;
        r.L = 4;
        r.EnergyKev = CU_KA1_KEV;
        r.Polarization = StackPolarization::Sigma;
        std::string problem;
        auto prepared = PrepareStack(*tables, stack, r, messages, &problem);
        EXPECT_TRUE(prepared.has_value()) << problem;
        return prepared ? *prepared : PreparedStack{};
    }

    // The default range's points and the curve over them.
    static void CurveOverDefaultRange(const PreparedStack& stack, std::vector<double>& x, std::vector<double>& y) {
        const StackScanRange range = DefaultStackRange(stack, StackScanKind::OmegaTwoTheta);
        x.clear();
        for (double at = range.Start; at <= range.Stop + 0.5 * range.Step; at += range.Step) x.push_back(at);
        y = ComputeStackCurve(stack, StackScanKind::OmegaTwoTheta, x);
    }

    static inline const ElementTables* tables = nullptr;
    RecordingReporter messages;
};

std::size_t IndexNear(const std::vector<double>& x, double at) {
    return static_cast<std::size_t>(std::lower_bound(x.begin(), x.end(), at) - x.begin());
}

// The highest point within half a width of a peak, and whether the curve falls below half of it
// on both sides before the range ends: the range holds the peak with its width.
void ExpectWholePeak(const std::vector<double>& x, const std::vector<double>& y, double at, double width,
                     const std::string& what) {
    std::size_t top = IndexNear(x, at - 0.5 * width);
    const std::size_t end = std::min(y.size(), IndexNear(x, at + 0.5 * width));
    for (std::size_t i = top; i < end; ++i)
        if (y[i] > y[top]) top = i;
    ASSERT_GT(top, 0u) << what;
    ASSERT_LT(top + 1, y.size()) << what;
    std::size_t left = top, right = top;
    while (left > 0 && y[left] > 0.5 * y[top]) --left;
    while (right + 1 < y.size() && y[right] > 0.5 * y[top]) ++right;
    EXPECT_LE(y[left], 0.5 * y[top]) << what << ": the range cuts the peak's low side at " << x.front();
    EXPECT_LE(y[right], 0.5 * y[top]) << what << ": the range cuts the peak's high side at " << x.back();
}

// Si0.7Ge0.3, 40 nm on Si: the thin layer's peak is about 430 arcsec wide at half maximum, and
// the range holds all of it (it used to stop at ten substrate Darwin widths beyond its centre).
TEST_F(StackPeaksTest, ThinLayerPeakWithItsWidth) {
    std::string problem;
    const auto sige = MixAlloy(test::Si(), test::Ge(), 0.3, &problem);
    ASSERT_TRUE(sige) << problem;
    for (const double nm : {40.0, 15.0, 400.0}) {
        const PreparedStack stack = Prepare(test::Si(), {{*sige, nm, 0}});
        const std::vector<StackPeak> peaks = StackPeaks(stack, StackScanKind::OmegaTwoTheta);
        ASSERT_EQ(peaks.size(), 2u);
        EXPECT_EQ(peaks[0].Of, StackPeak::Kind::Substrate);
        EXPECT_EQ(peaks[1].Of, StackPeak::Kind::Layer);
        EXPECT_EQ(peaks[1].Material, sige->Name);
        // lambda / (2 t cos theta_B) in a symmetric reflection.
        EXPECT_NEAR(peaks[1].Width,
                    1.540562 / (2 * nm * 10 * std::cos(stack.Layers[0].BraggAngle)) * ARCSECONDS_PER_RADIAN,
                    1e-6 * peaks[1].Width);
        std::vector<double> x, y;
        CurveOverDefaultRange(stack, x, y);
        ExpectWholePeak(x, y, peaks[1].Offset, peaks[1].Width, std::to_string(nm) + " nm");
    }
}

// 20 periods of GaAs 4 nm / AlAs 6 nm: marked are the substrate and the superlattice's orders
// -3 to +3, each where the curve has a peak, and the range holds them all.
TEST_F(StackPeaksTest, SuperlatticeOrdersWhereTheCurveHasThem) {
    const PreparedStack stack = Prepare(test::GaAs(), {{test::GaAs(), 4, 0}, {test::AlAs(), 6, 0}}, 20);
    const std::vector<StackPeak> peaks = StackPeaks(stack, StackScanKind::OmegaTwoTheta);
    ASSERT_EQ(peaks.size(), 8u);
    EXPECT_EQ(peaks[0].Of, StackPeak::Kind::Substrate);
    std::vector<double> x, y;
    CurveOverDefaultRange(stack, x, y);
    const double spacing = 1.540562 / (2 * 100 * std::cos(stack.Substrate.BraggAngle)) * ARCSECONDS_PER_RADIAN;
    for (std::size_t i = 1; i < peaks.size(); ++i) {
        const StackPeak& p = peaks[i];
        EXPECT_EQ(p.Of, StackPeak::Kind::Superlattice);
        EXPECT_EQ(p.Order, static_cast<int>(i) - 4);
        ASSERT_GT(p.Offset, x.front()) << p.Order;
        ASSERT_LT(p.Offset, x.back()) << p.Order;
        if (p.Order != 0) EXPECT_NEAR(p.Offset - peaks[4].Offset, p.Order * spacing, 0.05 * spacing) << p.Order;
        // The curve's highest point within a tenth of the spacing is a maximum inside it.
        const std::size_t from = IndexNear(x, p.Offset - 0.1 * spacing), to = IndexNear(x, p.Offset + 0.1 * spacing);
        const auto top = std::max_element(y.begin() + from, y.begin() + to) - y.begin();
        EXPECT_GT(top, static_cast<long>(from)) << p.Order;
        EXPECT_LT(top, static_cast<long>(to) - 1) << p.Order;
    }
    // The first satellites the old range left out (about -2100 and +1700 arcsec).
    EXPECT_LT(x.front(), peaks[3].Offset - peaks[3].Width);
    EXPECT_GT(x.back(), peaks[5].Offset + peaks[5].Width);
}

// A graded buffer of many thin steps shows no peak of each step: steps whose peaks lie within
// half their width of one already marked get no marker of their own.
TEST_F(StackPeaksTest, GradedStepsDoNotFloodTheMarkers) {
    std::vector<StackLayer> steps;
    std::string problem;
    for (int i = 1; i <= 20; ++i) {
        const auto alloy = MixAlloy(test::GaAs(), test::InAs(), 0.005 * i, &problem);
        ASSERT_TRUE(alloy) << problem;
        steps.push_back({*alloy, 10, 0});
    }
    const PreparedStack stack = Prepare(test::GaAs(), steps);
    const std::vector<StackPeak> peaks = StackPeaks(stack, StackScanKind::OmegaTwoTheta);
    EXPECT_LT(peaks.size(), 8u);
    EXPECT_EQ(peaks.front().Of, StackPeak::Kind::Substrate);
}

}  // namespace
}  // namespace velarix
