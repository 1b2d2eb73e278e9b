// velarix-calc measured and fit, run in this process.

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "cli/fit_command.h"
#include "layers/stack_file.h"
#include "tests/support/calc_run.h"
#include "tests/support/test_paths.h"

namespace velarix::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using test::CalcRun;
using test::Split;

CalcRun Calc(const std::vector<std::string>& args) { return test::RunCalc(args); }
std::string Fixture(const std::string& name) { return test::FixturePath("measured/" + name); }

TEST(MeasuredCommand, PrintsThePointsUnderAHeaderWithUnits) {
    const CalcRun run = Calc({"measured", Fixture("listed_attenuated.xrdml")});
    ASSERT_EQ(run.Status, EXIT_DONE) << run.Messages;
    ASSERT_EQ(run.Lines.size(), 6u);
    EXPECT_EQ(run.Lines[0], "2theta_deg\tintensity_cps\terror_cps");
    EXPECT_EQ(run.Lines[3], "66.05\t90000\t3000");

    const CalcRun second = Calc({"measured", Fixture("start_end.xrdml"), "--scan", "2"});
    ASSERT_EQ(second.Status, EXIT_DONE) << second.Messages;
    EXPECT_EQ(second.Lines.size(), 4u);
}

TEST(MeasuredCommand, APlainTextFileNeedsItsAxisNamed) {
    const CalcRun refused = Calc({"measured", Fixture("columns.txt")});
    EXPECT_EQ(refused.Status, EXIT_FAILED);
    EXPECT_THAT(refused.Messages, HasSubstr("columns.txt: the file does not say what its first column is: give "
                                            "--axis 2theta, omega or offset"));
    const CalcRun read = Calc({"measured", Fixture("columns.txt"), "--axis", "omega"});
    ASSERT_EQ(read.Status, EXIT_DONE) << read.Messages;
    EXPECT_EQ(read.Lines[0], "omega_deg\tintensity_cps");
    // What measured prints states its axis, and reads back the same.
    test::TemporaryFolder folder;
    folder.Write("points.txt", read.Out);
    const CalcRun again = Calc({"measured", folder.File("points.txt")});
    ASSERT_EQ(again.Status, EXIT_DONE) << again.Messages;
    EXPECT_EQ(again.Out, read.Out);

    const CalcRun wrong = Calc({"measured", Fixture("stated_axis.txt"), "--axis", "2theta"});
    EXPECT_EQ(wrong.Status, EXIT_FAILED);
    EXPECT_THAT(wrong.Messages, HasSubstr("the file's points lie on omega, not on 2theta as --axis says"));
    EXPECT_EQ(Calc({"measured"}).Status, EXIT_USAGE);
    EXPECT_EQ(Calc({"measured", Fixture("columns.txt"), "--scan", "0"}).Status, EXIT_USAGE);
}

class FitCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELARIX_CRYSTALS", (test::SourceDir() + "/crystals").c_str(), 1);
        folder.Write("truth.stack", "substrate GaAs\nlayer GaAs:InAs:0.08 150\n");
        folder.Write("start.stack", "substrate GaAs\nlayer GaAs:InAs:0.096 180\n");
        // The truth's curve as a counter would see it without noise: 1e5 per unit of
        // reflectivity on 2 counts per second, 10 arcsec off.
        const CalcRun curve = Calc({"rocking", "--layers", folder.File("truth.stack"), "--hkl", "0", "0", "4",
                                    "--polarization", "unpolarized", "--range", "-3000:1000:10"});
        ASSERT_EQ(curve.Status, EXIT_DONE) << curve.Messages;
        std::string text = "offset_arcsec intensity\n";
        for (std::size_t i = 1; i < curve.Lines.size(); ++i) {
            const std::vector<std::string> cells = Split(curve.Lines[i], '\t');
            text += FormatNumber(ParseNumber(cells[0].c_str()) + 10) + " " +
                    FormatNumber(1e5 * ParseNumber(cells[1].c_str()) + 2) + "\n";
        }
        folder.Write("scan.txt", text);
    }
    void TearDown() override { unsetenv("VELARIX_CRYSTALS"); }
    test::TemporaryFolder folder;
};

TEST_F(FitCommandTest, PrintsTheTableAndWritesTheFittedStack) {
    const CalcRun run = Calc({"fit", "--layers", folder.File("start.stack"), "--measured", folder.File("scan.txt"),
                              "--hkl", "0", "0", "4", "--vary", "1.thickness", "--vary", "1.x", "--output",
                              folder.File("fitted.stack")});
    ASSERT_EQ(run.Status, EXIT_DONE) << run.Messages;
    ASSERT_GE(run.Lines.size(), 8u);
    EXPECT_EQ(run.Lines[0] + "\n", FIT_HEADER);
    const std::vector<std::string> names = {"scale", "background", "zero", "resolution", "1.thickness", "1.x"};
    for (std::size_t i = 0; i < names.size(); ++i) EXPECT_THAT(run.Lines[i + 1], StartsWith(names[i] + "\t"));
    const std::vector<std::string> resolution = Split(run.Lines[4], '\t');
    EXPECT_EQ(resolution, (std::vector<std::string>{"resolution", "0", "0", "", "", ""})) << "fixed: no sigma, no bounds";
    const std::vector<std::string> thickness = Split(run.Lines[5], '\t');
    EXPECT_EQ(thickness[1], "180");
    EXPECT_NEAR(ParseNumber(thickness[2].c_str()), 150, 0.5);
    EXPECT_EQ(thickness[4], "90");
    EXPECT_EQ(thickness[5], "270");
    EXPECT_NEAR(ParseNumber(Split(run.Lines[3], '\t')[2].c_str()), 10, 0.5);
    EXPECT_THAT(run.Lines[7], StartsWith("# cost "));
    EXPECT_THAT(run.Lines[7], HasSubstr(", 401 points, "));

    const StackReadResult fitted = ReadStackFile(folder.File("fitted.stack"));
    ASSERT_TRUE(fitted.Stack) << fitted.Problem;
    EXPECT_NEAR(fitted.Stack->Groups[0].Layers[0].ThicknessNm, 150, 0.5);
    EXPECT_NEAR(fitted.Stack->Groups[0].Layers[0].Material.X, 0.08, 0.001);
}

TEST_F(FitCommandTest, RefusesWhatItCannotFit) {
    struct Case {
        std::vector<std::string> Extra;
        int Status;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {{"--vary", "2.x"}, EXIT_FAILED, "\"2.x\": the stack has no layer 2"},
        {{"--range", "5:1"}, EXIT_FAILED, "the fit range is A:B in arcsec with A < B, not \"5:1\""},
        {{"--range", "5000:6000"}, EXIT_FAILED, "the fit range holds none of the scan's points"},
        {{"--monochromator", "ge111"}, EXIT_FAILED, "the monochromator is none, ge220x2, ge220x4, ge440x4, si111"},
        {{"--fix", "1.x"}, EXIT_FAILED, "--fix takes scale, background, zero or resolution"},
        {{"--poisson"}, EXIT_FAILED, "Poisson weights need the points' errors"},
        {{"--seed", "-1"}, EXIT_USAGE, "--seed takes a whole number from 0"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"fit",    "--layers", folder.File("start.stack"), "--measured",
                                         folder.File("scan.txt"), "--hkl", "0", "0", "4"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const CalcRun run = Calc(args);
        EXPECT_EQ(run.Status, c.Status) << c.Message;
        EXPECT_THAT(run.Messages, HasSubstr(c.Message));
    }
    const CalcRun missing = Calc({"fit", "--layers", folder.File("start.stack"), "--hkl", "0", "0", "4"});
    EXPECT_EQ(missing.Status, EXIT_USAGE);
    EXPECT_THAT(missing.Messages, HasSubstr("--measured FILE is missing"));
}

TEST_F(FitCommandTest, ReflectivityFitRefusesWhatItCannotFit) {
    folder.Write("films.stack", "substrate Si roughness 0.3\nfilm SiO2 2.2 30 roughness 0.4\n");
    folder.Write("xrr.txt", "2theta_deg intensity_cps\n0.2 1e6\n0.4 5e5\n0.8 1e4\n1.6 100\n");
    struct Case {
        std::vector<std::string> Extra;
        int Status;
        const char* Message;
    };
    const std::vector<Case> cases = {
        {{"--vary", "2.density"}, EXIT_FAILED, "\"2.density\": the stack has no film 2"},
        {{"--vary", "1.x"}, EXIT_FAILED, "\"1.x\" is no parameter"},
        {{"--range", "2:1"}, EXIT_FAILED, "the fit range is A:B in degrees with A < B"},
        {{"--footprint", "10"}, EXIT_USAGE, "SAMPLE_MM:BEAM_MM"},
        {{"--resolution", "-1"}, EXIT_USAGE, "resolution"},
        {{"--hkl", "0"}, EXIT_USAGE, "fit --reflectivity: unknown option --hkl"},
        {{"--poisson"}, EXIT_FAILED, "Poisson weights need the points' errors"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> args = {"fit", "--reflectivity", folder.File("films.stack"), "--measured",
                                         folder.File("xrr.txt")};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const CalcRun run = Calc(args);
        EXPECT_EQ(run.Status, c.Status) << c.Message;
        EXPECT_THAT(run.Messages, HasSubstr(c.Message));
    }
    // An offset scan is no reflectivity curve.
    const CalcRun offsets =
        Calc({"fit", "--reflectivity", folder.File("films.stack"), "--measured", folder.File("scan.txt")});
    EXPECT_EQ(offsets.Status, EXIT_FAILED);
    EXPECT_THAT(offsets.Messages, HasSubstr("2theta or omega in degrees"));
}

}  // namespace
}  // namespace velarix::cli
