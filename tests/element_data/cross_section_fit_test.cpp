// The two cross-section fits of the generated Velarix.Data against xraylib, over the range
// they were fitted on. A cubic in ln E cannot follow the cross sections exactly: it wanders
// a few per cent about them, most at the ends of the range and for the lightest elements.

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "tools/cross_section_fit.h"
#include "core/element_data_file.h"
#include "tools/polynomial_fit.h"
#include "tests/support/test_paths.h"
#include "tools/xraylib_source.h"

namespace velarix::databuild {
namespace {

struct Deviation {
    double rms = 0;
    double largest = 0;
};

Deviation Compare(const CrossSectionFit& fit, int z, double (*cm2PerGram)(int, double)) {
    constexpr int SAMPLES = 241;  // not the fit's own energies
    double sum = 0;
    Deviation d;
    for (int i = 0; i < SAMPLES; ++i) {
        const double energy = std::exp(std::log(FIT_HIGHEST_ENERGY_KEV) * i / (SAMPLES - 1));
        const double relative = EvaluateCrossSectionFit(fit, energy) / BarnsPerAtom(z, cm2PerGram(z, energy)) - 1;
        sum += relative * relative;
        d.largest = std::max(d.largest, std::fabs(relative));
    }
    d.rms = std::sqrt(sum / SAMPLES);
    return d;
}

CrossSectionFit Columns(const std::array<double, 5>& row) { return {row[1], row[2], row[3], row[4]}; }

TEST(CrossSectionFits, FollowXraylibFromOneToTwoHundredKeV) {
    RecordingReporter reporter;
    const auto tables = LoadElementData(test::BinDir(), reporter);
    ASSERT_TRUE(tables);
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        const Deviation compton = Compare(Columns(tables->CrossSectionFit2[z]), z, XrlComptonCrossSection);
        const Deviation rayleigh = Compare(Columns(tables->CrossSectionFit1[z]), z, XrlRayleighCrossSection);
        EXPECT_LT(compton.rms, 0.04) << "Z = " << z;
        EXPECT_LT(compton.largest, 0.10) << "Z = " << z;
        EXPECT_LT(rayleigh.rms, 0.05) << "Z = " << z;
        EXPECT_LT(rayleigh.largest, 0.14) << "Z = " << z;
    }
    // Where the program works (5-30 keV) the fit it uses is closer still for silicon.
    const CrossSectionFit silicon = Columns(tables->CrossSectionFit2[14]);
    for (double energy : {5.0, 8.04798794, 17.4793, 30.0})
        EXPECT_NEAR(EvaluateCrossSectionFit(silicon, energy) / BarnsPerAtom(14, XrlComptonCrossSection(14, energy)), 1,
                    0.03)
            << energy;
}

TEST(PolynomialFit, RecoversAnExactCubicAndAveragesNoise) {
    std::vector<double> xs, ys;
    for (int i = 0; i < 100; ++i) {
        const double x = 5.3 * i / 99;
        xs.push_back(x);
        ys.push_back(2.5 - 1.25 * x + 0.5 * x * x - 0.0625 * x * x * x + (i % 2 == 0 ? 1e-3 : -1e-3));
    }
    const std::vector<double> c = FitPolynomial(xs, ys, 3);
    ASSERT_EQ(c.size(), 4u);
    EXPECT_NEAR(c[0], 2.5, 1e-3);
    EXPECT_NEAR(c[1], -1.25, 1e-3);
    EXPECT_NEAR(c[2], 0.5, 1e-3);
    EXPECT_NEAR(c[3], -0.0625, 1e-4);
    EXPECT_NEAR(EvaluatePolynomial(c, 2.0), 2.5 - 2.5 + 2.0 - 0.5, 2e-3);
}

}  // namespace
}  // namespace velarix::databuild
