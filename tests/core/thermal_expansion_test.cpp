#include <cmath>
#include <optional>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "core/thermal_expansion.h"

namespace velarix {
namespace {

using ::testing::HasSubstr;

// Okada and Tokumaru's alpha(T) of silicon, 1/K, as the paper writes it.
double SiliconAlpha(double t) { return (3.725 * (1 - std::exp(-5.88e-3 * (t - 124))) + 5.548e-4 * t) * 1e-6; }

// exp of the integral of alpha from 293.15 K to t, by Simpson's rule: independent of the
// closed form that the program integrates.
double IntegratedScale(double t) {
    constexpr int STEPS = 2000;
    const double from = 293.15, h = (t - from) / STEPS;
    double sum = SiliconAlpha(from) + SiliconAlpha(t);
    for (int i = 1; i < STEPS; ++i) sum += (i % 2 == 1 ? 4 : 2) * SiliconAlpha(from + i * h);
    return std::exp(sum * h / 3);
}

TEST(SiliconExpansionLaw, FollowsOkadaTokumaruAndHoldsItsSizeBelowTheRange) {
    const ExpansionLaw law = ExpansionLaw::SiliconOkadaTokumaru1984;
    const struct {
        double temperature, expected;
        const char* warning;  // part of the warning, or nothing inside the range
    } cases[] = {
        {20, IntegratedScale(120), "below the range"},  // the size at 120 K
        {77, IntegratedScale(120), "below the range"},
        {125, IntegratedScale(125), nullptr},
        {293.15, 1, nullptr},
        {300, IntegratedScale(300), nullptr},
        {1000, IntegratedScale(1000), nullptr},
        {1600, IntegratedScale(1600), "above the range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        // The linear coefficient plays no part in a law.
        EXPECT_NEAR(CellLengthScale(law, 99e-6, c.temperature), c.expected, 1e-12);
        const std::optional<std::string> warning = ExpansionLawWarning(law, c.temperature);
        if (c.warning == nullptr) EXPECT_FALSE(warning);
        else EXPECT_THAT(warning.value_or(""), HasSubstr(c.warning));
    }
    // Against the one linear coefficient of 2.6e-6/K: 1.9e-4 larger at 125 K, 8.2e-4 at 1000 K,
    // 3.1e-4 at 77 K (46" at Si 0 0 4 and 8 keV); equal near room temperature.
    const auto linear = [](double t) { return CellLengthScale(ExpansionLaw::Linear, 2.6e-6, t); };
    EXPECT_NEAR(CellLengthScale(law, 0, 125) - linear(125), 1.87e-4, 0.01e-4);
    EXPECT_NEAR(CellLengthScale(law, 0, 1000) - linear(1000), 8.22e-4, 0.01e-4);
    EXPECT_NEAR(CellLengthScale(law, 0, 77) - linear(77), 3.11e-4, 0.01e-4);
    EXPECT_NEAR(CellLengthScale(law, 0, 300) - linear(300), 0, 1e-6);
}

TEST(ExpansionLaw, LinearAndNames) {
    EXPECT_DOUBLE_EQ(CellLengthScale(ExpansionLaw::Linear, 1e-5, 393.15), 1.001);
    EXPECT_FALSE(ExpansionLawWarning(ExpansionLaw::Linear, 5000));
    for (const ExpansionLaw law : {ExpansionLaw::Linear, ExpansionLaw::SiliconOkadaTokumaru1984})
        EXPECT_EQ(ExpansionLawFromName(ExpansionLawName(law)), law);
    EXPECT_FALSE(ExpansionLawFromName("Okada"));
}

}  // namespace
}  // namespace velarix
