#include "core/form_factor.h"

#include <gtest/gtest.h>

#include <cmath>

#include "core/physical_constants.h"
#include "tests/support/test_tables.h"

namespace velarix {
namespace {

constexpr int SILICON = 14;

TEST(FormFactor, AtZeroScatteringVectorIsTheSumOfTheFitConstants) {
    const auto tables = test::MakeSiliconTables();
    RecordingReporter reporter;
    const std::optional<double> f0 = ComputeFormFactor(*tables, SILICON, 0, reporter);
    ASSERT_TRUE(f0);
    EXPECT_NEAR(*f0, 6.2915 + 3.0353 + 1.9891 + 1.541 + 1.1407, 1e-12);
    EXPECT_TRUE(reporter.Messages.empty());
}

TEST(FormFactor, GaussiansInSinThetaOverLambdaSquared) {
    const auto tables = test::MakeSiliconTables();
    RecordingReporter reporter;
    for (const double s : {0.1, 0.5, 1.2}) {  // sin(theta)/lambda in 1/Å
        const double expected = 1.1407 + 6.2915 * std::exp(-2.4386 * s * s) + 3.0353 * std::exp(-32.3337 * s * s) +
                                1.9891 * std::exp(-0.6785 * s * s) + 1.541 * std::exp(-81.6937 * s * s);
        const std::optional<double> f0 = ComputeFormFactor(*tables, SILICON, 4 * PI * s, reporter);
        ASSERT_TRUE(f0);
        EXPECT_NEAR(*f0, expected, 1e-12) << s;
    }
}

TEST(FormFactor, RefusesBeyondTheFitsLimit) {
    const auto tables = test::MakeSiliconTables();
    RecordingReporter reporter;
    EXPECT_TRUE(ComputeFormFactor(*tables, SILICON, 18.5, reporter));
    EXPECT_TRUE(reporter.Messages.empty());

    EXPECT_FALSE(ComputeFormFactor(*tables, SILICON, 18.500001, reporter));
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_EQ(reporter.Messages[0].Text,
              "Currently, Velarix requires that 2PI over d-spacing\nshould not be greater than 18.5. Now it is 18.5.");
    EXPECT_EQ(reporter.Messages[0].Icon, MessageIcon::Warning);
    EXPECT_EQ(reporter.Messages[0].Caption, "Velarix");

    reporter.Messages.clear();
    EXPECT_FALSE(ComputeFormFactor(*tables, SILICON, 1.5e7, reporter));
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_NE(reporter.Messages[0].Text.find("Now it is 1.5e+007."), std::string::npos);
}

}  // namespace
}  // namespace velarix
