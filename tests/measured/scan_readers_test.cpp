// The scan readers on small files written from the formats' descriptions, and on malformed
// ones, whose messages must name the file and the place.

#include <cmath>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "measured/scan_file.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

using ::testing::DoubleNear;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::Pointwise;

std::string Fixture(const std::string& name) { return test::FixturePath("measured/" + name); }

TEST(XrdmlReader, ListedPositionsTimesAndAttenuationGiveCountsPerSecond) {
    const ScanReadResult read = ReadScanFile(Fixture("listed_attenuated.xrdml"));
    ASSERT_TRUE(read.Scan) << read.Problem;
    const MeasuredScan& scan = *read.Scan;
    EXPECT_EQ(scan.Axis, ScanAxis::TwoTheta) << "a coupled scan lies on its 2theta positions";
    EXPECT_EQ(scan.ScanType, "Omega-2Theta");
    EXPECT_THAT(scan.X, ElementsAre(65.9, 66.0, 66.05, 66.1, 66.3));
    // counts x attenuation factor / counting time, the factor applied once.
    EXPECT_THAT(scan.Intensity, ElementsAre(4, 200, 90000, 1600, 0));
    EXPECT_EQ(scan.ErrorSource, ScanErrors::Poisson);
    EXPECT_THAT(scan.Errors, ElementsAre(std::sqrt(8.0) / 2, 10, 3000, 400, 0));
    EXPECT_DOUBLE_EQ(scan.WavelengthAngstrom, 1.540598);
}

TEST(XrdmlReader, StartAndEndSpreadThePointsEvenlyAndScansAreChosenByIndex) {
    const ScanReadResult first = ReadScanFile(Fixture("start_end.xrdml"));
    ASSERT_TRUE(first.Scan) << first.Problem;
    EXPECT_EQ(first.Scan->Axis, ScanAxis::Omega);
    ASSERT_EQ(first.Scan->X.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(first.Scan->X[i], 32.9 + 0.05 * i, 1e-12);
    EXPECT_THAT(first.Scan->Intensity, ElementsAre(2, 8, 18, 8, 2));
    EXPECT_DOUBLE_EQ(first.Scan->WavelengthAngstrom, 1.54056);

    const ScanReadResult second = ReadScanFile(Fixture("start_end.xrdml"), 1);
    ASSERT_TRUE(second.Scan) << second.Problem;
    EXPECT_EQ(second.Scan->Axis, ScanAxis::TwoTheta);
    EXPECT_THAT(second.Scan->Intensity, ElementsAre(25, 100, 25));

    const ScanReadResult third = ReadScanFile(Fixture("start_end.xrdml"), 2);
    EXPECT_FALSE(third.Scan);
    EXPECT_THAT(third.Problem, HasSubstr("scan 3 asked for, the file holds 2"));
}

TEST(RasReader, CountsOverTheirTimeWithAttenuationAndScansChosenByIndex) {
    const ScanReadResult first = ReadScanFile(Fixture("two_scans.ras"));
    ASSERT_TRUE(first.Scan) << first.Problem;
    EXPECT_EQ(first.Scan->Axis, ScanAxis::TwoTheta);
    EXPECT_EQ(first.Scan->ScanType, "TwoThetaOmega");
    EXPECT_THAT(first.Scan->X, ElementsAre(65.9, 65.905, 65.91, 65.915));
    // A continuous scan counts step / speed = 0.005 / 0.6 min = 0.5 s a point.
    EXPECT_THAT(first.Scan->Intensity, ElementsAre(8, 200, 20000, 0));
    EXPECT_THAT(first.Scan->Errors, ElementsAre(4, 20, 4000, 0));
    EXPECT_DOUBLE_EQ(first.Scan->WavelengthAngstrom, 1.540593);

    const ScanReadResult second = ReadScanFile(Fixture("two_scans.ras"), 1);
    ASSERT_TRUE(second.Scan) << second.Problem;
    EXPECT_EQ(second.Scan->Axis, ScanAxis::Omega);
    EXPECT_THAT(second.Scan->Intensity, ElementsAre(10, 300, 10)) << "already in counts per second";
    EXPECT_TRUE(second.Scan->Errors.empty());
}

TEST(TextScanReader, CommentsSeparatorsAndAStatedAxis) {
    const ScanReadResult plain = ReadScanFile(Fixture("columns.txt"));
    ASSERT_TRUE(plain.Scan) << plain.Problem;
    EXPECT_FALSE(plain.Scan->AxisStated) << "two bare columns do not say what the angle is";
    EXPECT_THAT(plain.Scan->X, ElementsAre(65.9, 65.95, 66.0, 66.05));
    EXPECT_THAT(plain.Scan->Intensity, ElementsAre(10, 20, 1000, 20));
    EXPECT_EQ(plain.Scan->ErrorSource, ScanErrors::None);

    const ScanReadResult stated = ReadScanFile(Fixture("stated_axis.txt"));
    ASSERT_TRUE(stated.Scan) << stated.Problem;
    EXPECT_TRUE(stated.Scan->AxisStated);
    EXPECT_EQ(stated.Scan->Axis, ScanAxis::Omega);
    EXPECT_THAT(stated.Scan->Errors, ElementsAre(1, 10, 1));
    EXPECT_EQ(stated.Scan->ErrorSource, ScanErrors::FromFile);
}

TEST(RasxReader, TheArchivesProfileAndConditionsReadAsARasScan) {
    const ScanReadResult first = ReadScanFile(Fixture("two_scans.rasx"));
    ASSERT_TRUE(first.Scan) << first.Problem;
    EXPECT_EQ(first.Scan->Axis, ScanAxis::TwoTheta);
    EXPECT_EQ(first.Scan->ScanType, "TwoThetaOmega");
    EXPECT_THAT(first.Scan->X, ElementsAre(65.9, 65.91, 65.92, 65.93));
    // 0.01 deg at 1 deg/min: 0.6 s a point; the third point behind an attenuator of 10.
    EXPECT_THAT(first.Scan->Intensity, Pointwise(DoubleNear(1e-9), {10.0, 100.0, 10000.0, 40.0}));
    EXPECT_EQ(first.Scan->ErrorSource, ScanErrors::Poisson);
    EXPECT_THAT(first.Scan->Errors, Pointwise(DoubleNear(1e-9), {std::sqrt(6.0) / 0.6, std::sqrt(60.0) / 0.6,
                                                                 std::sqrt(600.0) * 10 / 0.6, std::sqrt(24.0) / 0.6}));
    EXPECT_DOUBLE_EQ(first.Scan->WavelengthAngstrom, 1.540593);

    const ScanReadResult second = ReadScanFile(Fixture("two_scans.rasx"), 1);
    ASSERT_TRUE(second.Scan) << second.Problem;
    EXPECT_EQ(second.Scan->Axis, ScanAxis::Omega);
    EXPECT_THAT(second.Scan->Intensity, ElementsAre(1.5, 2.5));
    EXPECT_TRUE(second.Scan->Errors.empty());
    EXPECT_DOUBLE_EQ(second.Scan->WavelengthAngstrom, 1.5406);

    const ScanReadResult third = ReadScanFile(Fixture("two_scans.rasx"), 2);
    EXPECT_FALSE(third.Scan);
    EXPECT_THAT(third.Problem, HasSubstr("scan 3 asked for, the archive has no Data2/"));
}

TEST(UdfReader, CountsFromTheRangesStartByTheStepOverTheStepTime) {
    const ScanReadResult read = ReadScanFile(Fixture("scan.udf"));
    ASSERT_TRUE(read.Scan) << read.Problem;
    EXPECT_EQ(read.Scan->Axis, ScanAxis::TwoTheta);
    EXPECT_EQ(read.Scan->ScanType, "STEP");
    ASSERT_EQ(read.Scan->X.size(), 6u);
    for (int i = 0; i < 6; ++i) EXPECT_NEAR(read.Scan->X[i], 65.9 + 0.01 * i, 1e-12);
    EXPECT_THAT(read.Scan->Intensity, ElementsAre(4, 9, 100, 400, 25, 1));
    EXPECT_THAT(read.Scan->Errors, ElementsAre(std::sqrt(8.0) / 2, std::sqrt(18.0) / 2, std::sqrt(200.0) / 2, std::sqrt(800.0) / 2,
                                               std::sqrt(50.0) / 2, std::sqrt(2.0) / 2));
    EXPECT_DOUBLE_EQ(read.Scan->WavelengthAngstrom, 1.5406);
    EXPECT_THAT(ReadScanFile(Fixture("scan.udf"), 1).Problem, HasSubstr("a UDF file holds one scan"));
}

TEST(PhilipsRdReader, PackedCountsFromTheRangeWithAWarningForTheMissingTime) {
    const ScanReadResult read = ReadScanFile(Fixture("scan.rd"));
    ASSERT_TRUE(read.Scan) << read.Problem;
    EXPECT_EQ(read.Scan->Axis, ScanAxis::TwoTheta);
    ASSERT_EQ(read.Scan->X.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(read.Scan->X[i], 65.9 + 0.01 * i, 1e-12);
    EXPECT_THAT(read.Scan->Intensity, ElementsAre(1, 4, 100, 10000, 0));
    EXPECT_EQ(read.Scan->ErrorSource, ScanErrors::None);
    EXPECT_DOUBLE_EQ(read.Scan->WavelengthAngstrom, 1.540598);
    EXPECT_THAT(read.Scan->Warnings, ElementsAre(HasSubstr("no counting time")));
}

TEST(UxdReader, RangesFromStartAndStepOrAsPairsCountsOverTheStepTime) {
    const ScanReadResult first = ReadScanFile(Fixture("two_ranges.uxd"));
    ASSERT_TRUE(first.Scan) << first.Problem;
    EXPECT_EQ(first.Scan->Axis, ScanAxis::TwoTheta);
    EXPECT_EQ(first.Scan->ScanType, "COUPLED");
    ASSERT_EQ(first.Scan->X.size(), 4u);
    for (int i = 0; i < 4; ++i) EXPECT_NEAR(first.Scan->X[i], 65.9 + 0.01 * i, 1e-12);
    EXPECT_THAT(first.Scan->Intensity, ElementsAre(4, 9, 100, 400));
    EXPECT_EQ(first.Scan->ErrorSource, ScanErrors::Poisson);
    EXPECT_THAT(first.Scan->Errors, ElementsAre(std::sqrt(8.0) / 2, std::sqrt(18.0) / 2, std::sqrt(200.0) / 2, std::sqrt(800.0) / 2));
    EXPECT_DOUBLE_EQ(first.Scan->WavelengthAngstrom, 1.54056);

    // The second range keeps the file's wavelength and step time, gives its own drive and step.
    const ScanReadResult second = ReadScanFile(Fixture("two_ranges.uxd"), 1);
    ASSERT_TRUE(second.Scan) << second.Problem;
    EXPECT_EQ(second.Scan->Axis, ScanAxis::Omega);
    ASSERT_EQ(second.Scan->X.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(second.Scan->X[i], 33.1 - 0.005 * i, 1e-12);
    EXPECT_THAT(second.Scan->Intensity, ElementsAre(1.5, 12.25, 3));
    EXPECT_EQ(second.Scan->ErrorSource, ScanErrors::None) << "intensities in cps carry no counts";
    EXPECT_TRUE(second.Scan->Errors.empty());

    const ScanReadResult third = ReadScanFile(Fixture("two_ranges.uxd"), 2);
    EXPECT_FALSE(third.Scan);
    EXPECT_THAT(third.Problem, HasSubstr("scan 3 asked for, the file holds 2"));

    // Pairs of 2theta and counts lie on 2theta whatever the drive.
    const ScanReadResult pairs = ReadScanFile(Fixture("pairs.uxd"));
    ASSERT_TRUE(pairs.Scan) << pairs.Problem;
    EXPECT_EQ(pairs.Scan->Axis, ScanAxis::TwoTheta);
    EXPECT_THAT(pairs.Scan->X, ElementsAre(66.0, 66.02, 66.04));
    EXPECT_THAT(pairs.Scan->Intensity, ElementsAre(4, 25, 1));
    EXPECT_THAT(pairs.Scan->Errors, ElementsAre(1, 2.5, 0.5));
}

TEST(ScanReaders, MalformedFilesAreRefusedWithTheFileAndThePlace) {
    struct Case {
        const char* File;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {"bad_count.xrdml", "scan 1: element dataPoints/counts: value 3 \"9x0\" is not a number"},
        {"no_times.xrdml", "scan 1: element dataPoints: neither commonCountingTime nor countingTimes"},
        {"short_positions.xrdml", "listPositions: 4 positions for 5 intensities"},
        {"truncated.xrdml", "truncated.xrdml: byte "},
        {"bad_column.txt", "bad_column.txt: line 3: column 2 \"1O0\" is not a number"},
        {"mixed_columns.txt", "mixed_columns.txt: line 2: 2 columns where the lines before have 3"},
        {"no_such_file.xrdml", "no_such_file.xrdml: no such file"},
        {"bad_value.ras", "bad_value.ras: line 17: column 2 \"1OO\" is not a number"},
        {"bad_value.rasx", "bad_value.rasx: entry Data0/Profile0.txt: line 2: column 2 \"six\" is not a number"},
        {"bad_conditions.rasx", "bad_conditions.rasx: entry Data0/MesurementConditions0.xml: byte "},
        {"truncated.rasx", "truncated.rasx: not a readable zip archive"},
        {"short.rd", "short.rd: 5 points from byte 250, the file ends at byte 256"},
        {"bad_value.udf", "bad_value.udf: line 7: \"5O\" is not a number"},
        {"no_key.udf", "no_key.udf: line 2: a header line without a key"},
        {"bad_value.uxd", "bad_value.uxd: line 8: \"2O\" is not a number"},
    };
    for (const Case& c : cases) {
        const ScanReadResult read = ReadScanFile(Fixture(c.File));
        EXPECT_FALSE(read.Scan) << c.File;
        EXPECT_THAT(read.Problem, HasSubstr(c.Message)) << c.File;
        EXPECT_THAT(read.Problem, HasSubstr(Fixture(c.File))) << "the message names the file";
    }
}

TEST(ScanReaders, BytesThatAreNoScanAreRefused) {
    struct Case {
        std::string Bytes;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {"", "fewer than two points"},
        {"<html><body/></html>", "no xrdMeasurements element"},
        {"<xrdMeasurements><xrdMeasurement/></xrdMeasurements>", "the file holds no scan"},
        {"66 1e400\n67 1\n", "line 1: column 2 \"1e400\" is not a number"},
        {"66 -1\n67 1\n", "line 1: the intensity is negative"},
        {"66 1 2 3\n", "line 1: more than three columns"},
        {"*RAS_DATA_START\n*RAS_INT_START\n1 2\n", "the scan from line 1 does not end"},
        {"*RAS_DATA_START\n1 2\n", "line 2: a value outside *RAS_INT_START ... *RAS_INT_END"},
        {"*RAS_DATA_START\n*RAS_INT_START\n1 2\n2 3\n*RAS_INT_END\n*RAS_DATA_END\n",
         "scan 1: counts need the counting time"},
        {"_DRIVE='PHI'\n_START=1\n_STEPSIZE=1\n_CPS\n1 2\n", "scan 1 (line 4): _DRIVE \"PHI\" is not a 2theta, coupled or omega scan"},
        {"_START=1\n_STEPSIZE=1\n_COUNTS\n1 2\n", "counts need the counting time, and _STEPTIME gives none"},
        {"_START=1\n_CPS\n1 2\n", "need a _STEPSIZE other than 0"},
        {"_2THETACPS\n1 2 3\n", "an angle without its intensity"},
        {"A,1,/\nRawScan\n1, 2,\n", "the scan does not end (no closing \"/\")"},
        {"A,1,/\nB 2\nRawScan\n1, 2/\n", "line 2: a header line that does not end in \",/\""},
        {"ScanStepSize,1,/\nScanStepTime,1,/\nRawScan\n1, 2/\n", "the points' positions need DataAngleRange"},
        {"DataAngleRange,1,2,/\nScanStepSize,1,/\nRawScan\n1, 2/\n", "ScanStepTime gives none"},
        {"A,1,/\nRawScan\n1, 2/\n3\n", "line 4: text after the scan's closing"},
        {"V3RD", "4 bytes, shorter than the header's 250"},
        {std::string("V3RD") + std::string(246, '\0'), "byte 214: the step, first and last angle are not finite numbers, the step not 0"},
        {"_WL1=1.5\n1 2\n", "line 2: a value before the data keyword"},
        {"; nothing\n_WL1=1.5\n", "the file holds no scan"},
        {"_STEPTIME=1\n_2THETACOUNTS\n1 -2\n2 3\n", "point 1 has a negative intensity"},
    };
    for (const Case& c : cases) {
        const ScanReadResult read = ParseScanBytes(c.Bytes, "scan.dat");
        EXPECT_FALSE(read.Scan) << c.Bytes;
        EXPECT_THAT(read.Problem, HasSubstr(c.Message)) << c.Bytes;
    }
}

}  // namespace
}  // namespace velarix
