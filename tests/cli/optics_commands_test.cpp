// velarix-calc reflectivity and transmission, run in this process: the example stack's curve
// is the model's, the axes name the same points, footprint and resolution act, the filters'
// transmission is exp(-mu t), every option value is checked, and diffraction refuses films.

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/number_parse.h"
#include "cli/velarix_calc.h"
#include "tests/support/calc_run.h"
#include "tests/support/test_paths.h"

namespace velarix::cli {
namespace {

using ::testing::HasSubstr;
using test::CalcRun;
using test::Split;

double Number(const std::string& text) { return ParseNumber(text.c_str()); }

class OpticsCommandsTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("VELARIX_CRYSTALS", (test::SourceDir() + "/crystals").c_str(), 1); }
    void TearDown() override { unsetenv("VELARIX_CRYSTALS"); }
    static std::string Example() { return test::SourceDir() + "/examples/oxide-on-silicon.stack"; }
    static std::vector<double> Column(const CalcRun& run, std::size_t column) {
        std::vector<double> values;
        for (std::size_t i = 1; i < run.Lines.size(); ++i) values.push_back(Number(Split(run.Lines[i], '\t').at(column)));
        return values;
    }
    test::TemporaryFolder folder;
};

TEST_F(OpticsCommandsTest, ReflectivityOfTheExampleOnEachAxis) {
    const CalcRun run = test::RunCalc({"reflectivity", "--layers", Example()});
    ASSERT_EQ(run.Status, EXIT_DONE) << run.Messages;
    EXPECT_EQ(run.Lines.at(0), "2theta\treflectivity");
    ASSERT_EQ(run.Lines.size(), 1202u);  // 0 to 6 degrees in steps of 0.005
    const std::vector<double> r = Column(run, 1);
    EXPECT_EQ(r.front(), 1);
    for (const double value : r) EXPECT_TRUE(value >= 0 && value <= 1) << value;
    EXPECT_LT(r.back(), 1e-4);

    // The same points in omega and q.
    const double k = 2 * M_PI / 1.540562;  // Cu K-alpha1, the default
    const CalcRun omega = test::RunCalc({"reflectivity", "--layers", Example(), "--axis", "omega", "--range",
                                         "0.5:1.5:0.5"});
    const CalcRun twoTheta = test::RunCalc({"reflectivity", "--layers", Example(), "--range", "1:3:1"});
    std::vector<std::string> qs = {"reflectivity", "--layers", Example(), "--axis", "q", "--range"};
    const double q1 = 2 * k * std::sin(0.5 * M_PI / 180);
    ASSERT_EQ(omega.Status, EXIT_DONE) << omega.Messages;
    EXPECT_EQ(omega.Lines.at(0), "omega\treflectivity");
    for (std::size_t i = 0; i < 3; ++i) EXPECT_NEAR(Column(omega, 1).at(i), Column(twoTheta, 1).at(i), 2e-8);
    char text[64];
    std::snprintf(text, sizeof text, "%.17g:%.17g:1", q1, q1);
    qs.push_back(text);
    const CalcRun q = test::RunCalc(qs);
    ASSERT_EQ(q.Status, EXIT_DONE) << q.Messages;
    EXPECT_EQ(q.Lines.at(0), "q\treflectivity");
    EXPECT_NEAR(Column(q, 1).at(0), Column(twoTheta, 1).at(0), 1e-5 * Column(twoTheta, 1).at(0));
}

TEST_F(OpticsCommandsTest, FootprintAndResolutionAct) {
    const std::vector<std::string> base = {"reflectivity", "--layers", Example(), "--range", "0.1:0.5:0.1"};
    auto with = [&](std::vector<std::string> more) {
        std::vector<std::string> args = base;
        args.insert(args.end(), more.begin(), more.end());
        const CalcRun run = test::RunCalc(args);
        EXPECT_EQ(run.Status, EXIT_DONE) << run.Messages;
        return Column(run, 1);
    };
    const std::vector<double> plain = with({});
    const std::vector<double> footprint = with({"--footprint", "10:0.2"});
    for (std::size_t i = 0; i < plain.size(); ++i) {
        const double omega = 0.05 * (i + 1) * M_PI / 180;
        EXPECT_NEAR(footprint[i], plain[i] * std::min(1.0, 10 * std::sin(omega) / 0.2), 1e-6) << i;
    }
    const std::vector<double> blurred = with({"--resolution", "0.02"});
    EXPECT_NE(blurred, plain);
    EXPECT_EQ(with({"--resolution", "0"}), plain);
}

TEST_F(OpticsCommandsTest, TransmissionOfFiltersTogether) {
    const CalcRun al = test::RunCalc({"transmission", "--filter", "Al:100", "--range", "5:20:5"});
    ASSERT_EQ(al.Status, EXIT_DONE) << al.Messages;
    EXPECT_EQ(al.Lines.at(0), "energy\ttransmission");
    EXPECT_EQ(Column(al, 0), (std::vector<double>{5, 10, 15, 20}));
    const CalcRun kapton = test::RunCalc({"transmission", "--filter", "C22H10N2O5/1.42:25", "--range", "5:20:5"});
    const CalcRun both = test::RunCalc(
        {"transmission", "--filter", "Al:100", "--filter", "C22H10N2O5/1.42:25", "--range", "5:20:5"});
    ASSERT_EQ(both.Status, EXIT_DONE) << both.Messages;
    for (std::size_t i = 0; i < 4; ++i)
        EXPECT_NEAR(Column(both, 1)[i], Column(al, 1)[i] * Column(kapton, 1)[i], 1e-6) << i;
    // 100 µm of aluminium at 10 keV: mu/rho about 26.2 cm2/g (photoabsorption, Compton, Rayleigh).
    EXPECT_NEAR(std::log(Column(al, 1)[1]), -26.2 * 2.7 * 0.01, 0.03 * 26.2 * 2.7 * 0.01);
    // The density written with a formula counts: twice as dense, the square.
    const CalcRun dense = test::RunCalc({"transmission", "--filter", "Al/5.4:100", "--energy", "10"});
    const CalcRun light = test::RunCalc({"transmission", "--filter", "Al/2.7:100", "--energy", "10"});
    EXPECT_NEAR(Column(dense, 1)[0], Column(light, 1)[0] * Column(light, 1)[0], 1e-7);
}

TEST_F(OpticsCommandsTest, RefusalsAreUsageErrorsWithClearWords) {
    const struct {
        std::vector<std::string> Args;
        const char* Expected;
    } cases[] = {
        {{"reflectivity"}, "reflectivity needs --layers STACK"},
        {{"reflectivity", "--layers"}, "option --layers needs a value"},
        {{"reflectivity", "--layers", "s", "--energy", "nan"}, "the energy must be a number of keV"},
        {{"reflectivity", "--layers", "s", "--energy", "1e999"}, "the energy must be"},
        {{"reflectivity", "--layers", "s", "--energy", "0"}, "the energy must be"},
        {{"reflectivity", "--layers", "s", "--energy", "-8"}, "the energy must be"},
        {{"reflectivity", "--layers", "s", "--energy", "1e6"}, "the energy must be"},
        {{"reflectivity", "--layers", "s", "--axis", "theta"}, "the axis is 2theta, omega or q"},
        {{"reflectivity", "--layers", "s", "--resolution", "-0.1"}, "the resolution must be"},
        {{"reflectivity", "--layers", "s", "--resolution", "inf"}, "the resolution must be"},
        {{"reflectivity", "--layers", "s", "--resolution", "11"}, "the resolution must be"},
        {{"reflectivity", "--layers", "s", "--footprint", "20"}, "the footprint is SAMPLE_MM:BEAM_MM"},
        {{"reflectivity", "--layers", "s", "--footprint", "20:0"}, "the footprint is"},
        {{"reflectivity", "--layers", "s", "--footprint", "-1:0.1"}, "the footprint is"},
        {{"reflectivity", "--layers", "s", "--footprint", "1e999:0.1"}, "the footprint is"},
        {{"reflectivity", "--layers", "s", "--anomalous", "x"}, "--anomalous is cl or chantler"},
        {{"reflectivity", "--layers", "s", "extra"}, "unexpected argument \"extra\""},
        {{"transmission"}, "transmission needs at least one --filter"},
        {{"transmission", "--filter", "Al"}, "a filter is written MATERIAL:THICKNESS_UM"},
        {{"transmission", "--filter", "Al:-5"}, "the thickness of \"Al:-5\""},
        {{"transmission", "--filter", "Al:nan"}, "the thickness"},
        {{"transmission", "--filter", "SiO2/0:5"}, "the density of \"SiO2/0:5\""},
        {{"transmission", "--filter", "sio2/2.2:5"}, "no crystal \"sio2/2.2\" in the library"},
        {{"transmission", "--filter", "Al:5", "--energy", "8", "--range", "5:6:1"}, "either --energy or --range"},
        {{"transmission", "--filter", "Al:5", "--bogus", "1"}, "unknown option --bogus"},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = c.Args;
        const CalcRun run = test::RunCalc(args);
        std::string joined;
        for (const auto& a : args) joined += a + " ";
        if (std::string(c.Expected).find("no crystal") != std::string::npos) {
            EXPECT_EQ(run.Status, EXIT_FAILED) << joined;
        } else {
            EXPECT_EQ(run.Status, EXIT_USAGE) << joined;
        }
        EXPECT_THAT(run.Messages, HasSubstr(c.Expected)) << joined;
        EXPECT_TRUE(run.Out.empty()) << joined;
    }
    // Ranges beyond the axis: 2theta to 180, omega to 90, q to 4 pi / lambda.
    for (const auto& [axis, range] : std::vector<std::pair<std::string, std::string>>{
             {"2theta", "0:181:1"}, {"omega", "0:91:1"}, {"q", "0:8.2:0.1"}, {"2theta", "-1:1:1"}}) {
        const CalcRun run = test::RunCalc({"reflectivity", "--layers", Example(), "--axis", axis, "--range", range});
        EXPECT_EQ(run.Status, EXIT_USAGE) << axis << " " << range;
        EXPECT_THAT(run.Messages, HasSubstr("--range: ")) << run.Messages;
    }
}

TEST_F(OpticsCommandsTest, FilesAndMaterialsThatCannotBeUsed) {
    folder.Write("unknown.stack", "substrate Si\nfilm SiO2 2.2 3\nlayer Unobtainium 5\n");
    CalcRun run = test::RunCalc({"reflectivity", "--layers", folder.File("unknown.stack")});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("unknown.stack: line 3: no crystal \"Unobtainium\""));
    run = test::RunCalc({"reflectivity", "--layers", folder.File("none.stack")});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("no such file"));
    // Diffraction takes crystalline layers only.
    run = test::RunCalc({"rocking", "--layers", Example(), "--hkl", "0", "0", "4"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("line 4: the amorphous film SiO2 is for reflectivity"));
    // Chantler's tables end at 1 MeV... and begin at about 1 eV; below Velarix.Data's fits' reach
    // the transmission row stays, empty, with one message.
    run = test::RunCalc({"transmission", "--filter", "Al:1", "--energy", "1e-9", "--anomalous", "chantler"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    ASSERT_EQ(run.Lines.size(), 2u);
    EXPECT_EQ(run.Lines[1], "1e-009\t");
}

TEST_F(OpticsCommandsTest, HelpNamesTheCommands) {
    const CalcRun run = test::RunCalc({"--help"});
    EXPECT_THAT(run.Out, HasSubstr("velarix-calc reflectivity --layers STACK [options]"));
    EXPECT_THAT(run.Out, HasSubstr("velarix-calc transmission --filter MATERIAL:THICKNESS_UM ... [options]"));
}

}  // namespace
}  // namespace velarix::cli
