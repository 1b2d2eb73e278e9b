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

// Jacobson et al.'s alpha(T) of diamond, 1/K: four Einstein functions as the model writes them.
double DiamondAlpha(double t) {
    const double strength[] = {0.0096, 0.2656, 2.6799, 2.3303}, theta[] = {159.3, 548.5, 1237.9, 2117.8};
    double sum = 0;
    for (int i = 0; i < 4; ++i) {
        const double x = theta[i] / t;
        sum += strength[i] * x * x * std::exp(x) / ((std::exp(x) - 1) * (std::exp(x) - 1));
    }
    return sum * 1e-6;
}

// exp of the integral of alpha from 293.15 K to t, by Simpson's rule: independent of the
// closed forms that the program integrates.
double IntegratedScale(double t, double (*alpha)(double) = SiliconAlpha) {
    constexpr int STEPS = 2000;
    const double from = 293.15, h = (t - from) / STEPS;
    double sum = alpha(from) + alpha(t);
    for (int i = 1; i < STEPS; ++i) sum += (i % 2 == 1 ? 4 : 2) * alpha(from + i * h);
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

TEST(DiamondExpansionLaw, FollowsJacobsonsEinsteinModel) {
    const ExpansionLaw law = ExpansionLaw::DiamondJacobsonEinstein;
    const struct {
        double temperature;
        bool warns;
    } cases[] = {{20, false}, {77, false}, {125, false}, {300, false}, {1000, false}, {1200, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.temperature);
        EXPECT_NEAR(CellLengthScale(law, 99e-6, c.temperature), IntegratedScale(c.temperature, DiamondAlpha), 1e-12);
        const std::optional<std::string> warning = ExpansionLawWarning(law, c.temperature);
        EXPECT_EQ(warning.has_value(), c.warns);
        if (c.warns) EXPECT_THAT(*warning, HasSubstr("above the range of diamond's expansion law"));
    }
    // The length at 0 K: 8.2e-5 below room temperature's, 7.6e-5 of it between 150 K and room
    // temperature; at 1000 K it is 2.16e-3 above.
    EXPECT_NEAR(CellLengthScale(law, 0, 0) - 1, -8.16e-5, 0.01e-5);
    EXPECT_NEAR(CellLengthScale(law, 0, 150) - 1, -7.60e-5, 0.01e-5);
    EXPECT_NEAR(CellLengthScale(law, 0, 1000) - 1, 2.159e-3, 0.001e-3);
    EXPECT_NEAR(CellLengthScale(law, 0, 1e-3), CellLengthScale(law, 0, 0), 1e-15);
    // alpha near room temperature, as the finite difference of the scale: 1.02e-6/K at 293.15 K.
    EXPECT_NEAR((CellLengthScale(law, 0, 293.65) - CellLengthScale(law, 0, 292.65)), 1.02e-6, 0.01e-6);
}

TEST(ExpansionLaw, LinearAndNames) {
    EXPECT_DOUBLE_EQ(CellLengthScale(ExpansionLaw::Linear, 1e-5, 393.15), 1.001);
    EXPECT_FALSE(ExpansionLawWarning(ExpansionLaw::Linear, 5000));
    for (const ExpansionLaw law :
         {ExpansionLaw::Linear, ExpansionLaw::SiliconOkadaTokumaru1984, ExpansionLaw::DiamondJacobsonEinstein})
        EXPECT_EQ(ExpansionLawFromName(ExpansionLawName(law)), law);
    EXPECT_FALSE(ExpansionLawFromName("Okada"));
}

}  // namespace
}  // namespace velarix
