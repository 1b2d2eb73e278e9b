// --anomalous cl|chantler on every command that calculates: cl is the default, chantler
// changes f' (and with it every figure that depends on it), a bad value is a usage error.

#include <algorithm>
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/number_parse.h"
#include "cli/velarix_calc.h"
#include "tests/support/split_text.h"
#include "tests/support/test_paths.h"

namespace velarix::cli {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;
using velarix::test::Split;

struct CalcRun {
    int Status = -1;
    std::vector<std::string> Lines;  // header first
    std::string Messages;
};

CalcRun Calc(std::vector<std::string> args, const std::string& moduleDirectory = test::BinDir()) {
    const std::vector<std::string_view> views(args.begin(), args.end());
    Output out;
    RecordingReporter messages;
    CalcRun run;
    run.Status = RunVelarixCalc(views, moduleDirectory, out, messages);
    for (const Message& m : messages.Messages) run.Messages += m.Text + "\n";
    run.Lines = Split(out.Text(), '\n');
    if (!run.Lines.empty() && run.Lines.back().empty()) run.Lines.pop_back();
    return run;
}

std::vector<std::string> With(std::vector<std::string> args, std::vector<std::string> more) {
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// The cells of a column, by its name in the header.
std::vector<std::string> Column(const CalcRun& run, const std::string& name) {
    std::vector<std::string> cells;
    if (run.Lines.empty()) return cells;
    const std::vector<std::string> header = Split(run.Lines.front(), '\t');
    const auto at = std::find(header.begin(), header.end(), name) - header.begin();
    for (std::size_t i = 1; i < run.Lines.size(); ++i) cells.push_back(Split(run.Lines[i], '\t').at(at));
    return cells;
}

struct CommandCase {
    const char* what;
    std::vector<std::string> args;
    const char* column;  // one that depends on f'
};

const std::string SILICON = test::SourceDir() + "/examples/silicon.struct";

std::vector<CommandCase> Commands() {
    return {
        {"reflections", {"reflections", SILICON, "--hkl", "1", "1", "1", "--hkl", "0", "0", "0"}, "ReF"},
        {"scan", {"scan", SILICON, "--hkl", "4", "0", "0", "--energies", "8:9:0.25"}, "ReF"},
        {"atom", {"atom", "Au", "--energies", "2.7:3.2:0.1"}, "fp"},
        {"dynamical", {"dynamical", SILICON, "--hkl", "1", "1", "1", "--hkl", "4", "0", "0"}, "shift"},
        {"rocking", {"rocking", SILICON, "--hkl", "1", "1", "1", "--range", "-20:80:5"}, "reflectivity"},
    };
}

TEST(AnomalousOption, ChantlerChangesFPrimeInEveryCommandAndClIsTheDefault) {
    for (const CommandCase& c : Commands()) {
        SCOPED_TRACE(c.what);
        const CalcRun plain = Calc(c.args);
        const CalcRun cl = Calc(With(c.args, {"--anomalous", "cl"}));
        const CalcRun chantler = Calc(With(c.args, {"--anomalous", "chantler"}));
        ASSERT_EQ(plain.Status, 0) << plain.Messages;
        ASSERT_EQ(chantler.Status, 0) << chantler.Messages;
        EXPECT_EQ(cl.Lines, plain.Lines);
        EXPECT_EQ(cl.Status, plain.Status);
        ASSERT_EQ(chantler.Lines.size(), plain.Lines.size());
        EXPECT_EQ(chantler.Lines.front(), plain.Lines.front());
        const std::vector<std::string> before = Column(plain, c.column), after = Column(chantler, c.column);
        ASSERT_EQ(before.size(), after.size());
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NE(before[i], after[i]) << "row " << i + 1;
    }
}

TEST(AnomalousOption, TheComptonTermStaysAsItIs) {
    const std::vector<std::string> args = {"atom", "Cu", "--energies", "5:30:5"};
    const CalcRun cl = Calc(args), chantler = Calc(With(args, {"--anomalous", "chantler"}));
    EXPECT_EQ(Column(chantler, "fcompt"), Column(cl, "fcompt"));
    EXPECT_EQ(Column(chantler, "f0"), Column(cl, "f0"));
}

TEST(AnomalousOption, ABadValueIsAUsageErrorOnEveryCommand) {
    for (const CommandCase& c : Commands()) {
        for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
                 {"--anomalous", "nist"}, {"--anomalous", "CL"}, {"--anomalous", ""}, {"--anomalous"}}) {
            SCOPED_TRACE(std::string(c.what) + " " + (bad.size() > 1 ? bad[1] : "(no value)"));
            const CalcRun run = Calc(With(c.args, bad));
            EXPECT_EQ(run.Status, EXIT_USAGE);
            EXPECT_THAT(run.Messages, HasSubstr("--anomalous"));
            EXPECT_TRUE(run.Lines.empty());
        }
    }
}

// Without Chantler.Data the default still works; asking for the tables fails as a file that
// cannot be read does.
TEST(AnomalousOption, AMissingChantlerFileFailsOnlyWhenItIsAskedFor) {
    test::TemporaryFolder folder;
    std::filesystem::copy_file(test::BinDir() + "/Velarix.Data", folder.File("Velarix.Data"));
    const std::vector<std::string> args = {"reflections", SILICON, "--hkl", "1", "1", "1"};
    EXPECT_EQ(Calc(args, folder.Path()).Status, EXIT_DONE);
    const CalcRun asked = Calc(With(args, {"--anomalous", "chantler"}), folder.Path());
    EXPECT_EQ(asked.Status, EXIT_FAILED);
    EXPECT_THAT(asked.Messages, HasSubstr("Chantler.Data"));
    EXPECT_TRUE(asked.Lines.empty());
}

// The tables end at about 1 eV and 1 MeV: beyond them the row stays with its factors empty
// and the program's out-of-range message, as a calculation that overflows.
TEST(AnomalousOption, EnergiesOutsideTheTablesAreOutOfRange) {
    const CalcRun atom = Calc({"atom", "Si", "--energy", "2000", "--anomalous", "chantler"});
    EXPECT_EQ(atom.Status, EXIT_FAILED);
    ASSERT_EQ(atom.Lines.size(), 2u);
    EXPECT_EQ(Split(atom.Lines[1], '\t')[3], "");
    EXPECT_THAT(atom.Messages, HasSubstr("The results for these inputs are out of range."));

    const CalcRun reflection = Calc({"reflections", SILICON, "--hkl", "0", "0", "0", "--energy", "2000", "--anomalous",
                                 "chantler"});
    EXPECT_EQ(reflection.Status, EXIT_FAILED);
    // A reflection names the energies the tables cover, in one message.
    EXPECT_THAT(reflection.Messages, HasSubstr("The Chantler tables of f' and f'' for Si cover "));
    EXPECT_THAT(reflection.Messages, HasSubstr(" keV; 2000 keV lies outside them."));
    EXPECT_THAT(reflection.Messages, Not(HasSubstr("Failed!")));
    EXPECT_EQ(Column(reflection, "ReF"), std::vector<std::string>{""});
}

// Gold from 2.7 to 3.2 keV, over its M3 and M2 edges: Cromer-Liberman's f' has kinks here
// from its interpolation windows; the tables' curve is smooth, no value more than 1 e from
// the median of its four neighbours, and so is f''.
TEST(AnomalousOption, GoldInTheTenderRangeIsSmooth) {
    const CalcRun run = Calc({"atom", "Au", "--energies", "2.7:3.2:0.005", "--anomalous", "chantler"});
    ASSERT_EQ(run.Status, 0) << run.Messages;
    for (const char* name : {"fp", "fpp"}) {
        std::vector<double> values;
        for (const std::string& cell : Column(run, name)) values.push_back(ParseNumber(cell.c_str()));
        ASSERT_EQ(values.size(), 101u);
        for (std::size_t i = 2; i + 2 < values.size(); ++i) {
            std::array<double, 4> around = {values[i - 2], values[i - 1], values[i + 1], values[i + 2]};
            std::sort(around.begin(), around.end());
            EXPECT_LE(std::abs(values[i] - (around[1] + around[2]) / 2), 1.0) << name << " row " << i + 1;
        }
    }
}

}  // namespace
}  // namespace velarix::cli
