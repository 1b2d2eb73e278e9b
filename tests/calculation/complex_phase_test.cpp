#include <cmath>
#include <complex>

#include <gtest/gtest.h>

#include "calculation/complex_phase.h"

namespace velarix {
namespace {

struct PhaseCase {
    double re, im;
    double phase;
};

class PhaseRuleTest : public ::testing::TestWithParam<PhaseCase> {};

// Every quadrant and axis, and numbers whose tiny parts must not decide the quadrant.
TEST_P(PhaseRuleTest, IsTheArgumentInZeroTo360AfterCleaning) {
    const PhaseCase& c = GetParam();
    const double phase = PhaseInDegrees(CleanSmallParts({c.re, c.im}));
    EXPECT_NEAR(phase, c.phase, 1e-12) << c.re << " + i " << c.im;
    EXPECT_GE(phase, 0.0);
    EXPECT_LT(phase, 360.0);
}

INSTANTIATE_TEST_SUITE_P(
    Quadrants, PhaseRuleTest,
    ::testing::Values(PhaseCase{0, 0, 0}, PhaseCase{2, 0, 0}, PhaseCase{-2, 0, 180}, PhaseCase{0, 3, 90},
                      PhaseCase{0, -3, 270}, PhaseCase{1, 1, 45}, PhaseCase{-1, 1, 135}, PhaseCase{-1, -1, 225},
                      PhaseCase{1, -1, 315}, PhaseCase{-2, -0.0, 180}, PhaseCase{-0.0, -0.0, 0},
                      // rounding noise that would otherwise give 359.99999999... or 180.0000001
                      PhaseCase{5, -3e-11, 0}, PhaseCase{-5, -9.9e-11, 180}, PhaseCase{4e-11, -7, 270},
                      PhaseCase{-8e-11, 7, 90}));

TEST(PhaseRule, NegativeRealAndImaginaryAxesAreExact) {
    EXPECT_EQ(PhaseInDegrees(CleanSmallParts({-4, -1e-15})), 180.0);
    EXPECT_EQ(PhaseInDegrees(CleanSmallParts({1e-15, -4})), 270.0);
    EXPECT_EQ(PhaseInDegrees(CleanSmallParts({3, -1e-12})), 0.0);
}

TEST(PhaseRule, StaysBelow360ForAHugeRealPartAndATinyNegativeImaginaryOne) {
    // atan(-1e-18) in degrees added to 360 rounds to 360 itself.
    EXPECT_EQ(PhaseInDegrees({1e8, -1e-10}), 0.0);
}

TEST(CleanSmallParts, CutsBelowOneTenBillionthOnly) {
    EXPECT_EQ(CleanSmallParts({9.99e-11, -9.99e-11}), std::complex<double>(0, 0));
    EXPECT_EQ(CleanSmallParts({1e-10, -1e-10}), std::complex<double>(1e-10, -1e-10));
    // -0 becomes +0, so that no text or sign test can tell them apart later.
    EXPECT_FALSE(std::signbit(CleanSmallParts({-0.0, -0.0}).real()));
    EXPECT_FALSE(std::signbit(CleanSmallParts({-0.0, -0.0}).imag()));
}

}  // namespace
}  // namespace velarix
