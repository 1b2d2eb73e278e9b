#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "calculation/calculation.h"
#include "core/element_data_file.h"
#include "base/number_parse.h"
#include "structure/sample_structure.h"
#include "structure/structure_file.h"
#include "tests/support/test_paths.h"
#include "cli/velarix_calc.h"

extern char** environ;

namespace velarix::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view HEADER =
    "h\tk\tl\td\ttheta\tReF\tImF\tabsF\tphaseF\tReChi\tImChi\tabsChiR\tphaseChiR\tabsChiI\tphaseChiI\tmu\tdensity";

std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

// Lines of a table, without the empty text after the last line end.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines = Split(text, '\n');
    if (!lines.empty() && lines.back().empty()) lines.pop_back();
    return lines;
}

struct CalcRun {
    int status = -1;
    std::string out;
    std::vector<Message> messages;
    std::string Messages() const {
        std::string all;
        for (const Message& m : messages) all += m.Text + "\n";
        return all;
    }
};

// velarix-calc in this process, with the generated Velarix.Data.
CalcRun Calc(std::vector<std::string> args, const std::string& moduleDirectory = test::BinDir()) {
    std::vector<std::string_view> views(args.begin(), args.end());
    Output out;
    RecordingReporter messages;
    CalcRun run;
    run.status = RunVelarixCalc(views, moduleDirectory, out, messages);
    run.out = out.Text();
    run.messages = messages.Messages;
    return run;
}

class VelarixCalcTest : public ::testing::Test {
protected:
    void SetUp() override { folder.Write("Sample.struct", std::string(SampleStructureText())); }
    std::string Sample() const { return folder.File("Sample.struct"); }
    test::TemporaryFolder folder;
};

TEST_F(VelarixCalcTest, ReflectionsOfTheSampleUnderTheHeader) {
    const CalcRun run = Calc({"reflections", Sample(), "--hkl", "1", "1", "1", "--hkl", "0", "0", "0", "--hkl", "2", "0",
                          "0", "--hkl", "9", "9", "9"});
    ASSERT_EQ(run.status, EXIT_DONE) << run.Messages();
    EXPECT_TRUE(run.messages.empty());
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], HEADER);

    const std::vector<std::string> r111 = Split(lines[1], '\t');
    ASSERT_EQ(r111.size(), 17u);
    EXPECT_THAT(std::vector<std::string>(r111.begin(), r111.begin() + 4), ElementsAre("1", "1", "1", "3.13530064"));
    EXPECT_NEAR(ParseNumber(r111[7].c_str()), 60.35, 0.01);  // |F| of Si 1 1 1 at Cu K-alpha1
    EXPECT_NEAR(ParseNumber(r111[16].c_str()), 2.3297, 0.0001);
    EXPECT_EQ(r111[15], "Only for hkl = 000");

    const std::vector<std::string> r000 = Split(lines[2], '\t');
    EXPECT_EQ(r000[3], " N/A");
    EXPECT_EQ(r000[4], "0");
    EXPECT_GT(ParseNumber(r000[15].c_str()), 0);

    EXPECT_EQ(Split(lines[3], '\t')[7], "0");  // 2 0 0 cancels
    EXPECT_THAT(lines[4], StartsWith("9\t9\t9\t0.34836674\tNo diffraction!\t\t"));
    EXPECT_EQ(Split(lines[4], '\t').size(), 17u);
}

// The table and the window share one calculation: every row must hold exactly the texts that
// RunCalculation gives the window's fields, empty where it writes none.
TEST_F(VelarixCalcTest, EveryRowHoldsTheWindowsFieldTexts) {
    RecordingReporter silent;
    const auto tables = LoadElementData(test::BinDir(), silent);
    ASSERT_TRUE(tables);
    const StructureReadResult read = ReadStructureFile(Sample());
    ASSERT_TRUE(read.Record);
    const CrystalStructure structure = StructureFromRecord(*read.Record);

    const CalcRun run = Calc({"reflections", Sample(), "--max-index", "4", "--wavelength", "0.7093", "--temperature",
                          "77", "--polarization", "pi"});
    ASSERT_EQ(run.status, EXIT_DONE) << run.Messages();
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 1u + 9 * 9 * 9);
    int completed = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Split(lines[i], '\t');
        ASSERT_EQ(cells.size(), 17u) << lines[i];
        const double h = std::stoi(cells[0]), k = std::stoi(cells[1]), l = std::stoi(cells[2]);
        const CalculationResult window =
            RunCalculation(*tables, {&structure, "17.47980319", "77", h, k, l, 1}, silent);
        completed += window.Outcome == CalculationOutcome::Completed;
        for (int f = 0; f < RESULT_FIELD_COUNT; ++f)
            ASSERT_EQ(cells[3 + f], window.Fields[f].value_or("")) << "row " << lines[i] << ", field " << f;
    }
    EXPECT_GT(completed, 100);
    EXPECT_TRUE(silent.Messages.empty());
}

TEST_F(VelarixCalcTest, StructuresTheReaderRefusesEndTheRunWithItsMessage) {
    folder.Write("broken.struct", "Name\n5.43 5.43\n");
    const CalcRun missing = Calc({"reflections", folder.File("none.struct"), "--hkl", "1", "1", "1"});
    EXPECT_EQ(missing.status, EXIT_FAILED);
    EXPECT_EQ(missing.out, "");
    EXPECT_THAT(missing.Messages(), HasSubstr("Velarix cannot open the file \"none.struct\" !  "));

    const CalcRun broken = Calc({"reflections", folder.File("broken.struct"), "--hkl", "1", "1", "1"});
    EXPECT_EQ(broken.status, EXIT_FAILED);
    EXPECT_EQ(broken.out, "");
    ASSERT_EQ(broken.messages.size(), 1u);
    EXPECT_THAT(broken.messages[0].Text, StartsWith(folder.File("broken.struct") + "\nVelarix cannot read this file."));
}

TEST_F(VelarixCalcTest, CellAnglesThatFormNoCellEndTheRunWithTheMessage) {
    std::string text(SampleStructureText());
    text.replace(text.find("90\t90\t90"), 8, "120\t120\t120");
    folder.Write("flat.struct", text);
    const CalcRun run = Calc({"reflections", folder.File("flat.struct"), "--hkl", "1", "1", "1"});
    EXPECT_EQ(run.status, EXIT_FAILED);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.Messages(), "The cell angles alpha, beta, gamma do not form a unit cell.   \n");
}

TEST_F(VelarixCalcTest, AMissingDataFileEndsTheRunWithTheFatalMessage) {
    const CalcRun run = Calc({"reflections", Sample(), "--hkl", "1", "1", "1"}, folder.Path());
    EXPECT_EQ(run.status, EXIT_FAILED);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_THAT(run.messages[0].Text, HasSubstr("Velarix.Data"));
    EXPECT_EQ(Calc({"atom", "Si"}, folder.Path()).status, EXIT_FAILED);
}

// A row the form factor refuses keeps its place in the table with the fields the window
// would show, but the run does not claim success.
TEST_F(VelarixCalcTest, RowsTheFormFactorRefusesAreWrittenAndTheRunFails) {
    const CalcRun run = Calc({"reflections", Sample(), "--energy", "100", "--hkl", "1", "1", "1", "--hkl", "30", "0", "0",
                          "--hkl", "2", "2", "0"});
    EXPECT_EQ(run.status, EXIT_FAILED);
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    const std::vector<std::string> refused = Split(lines[2], '\t');
    ASSERT_EQ(refused.size(), 17u);
    EXPECT_EQ(refused[3], "0.18101667");
    EXPECT_NE(refused[4], "");
    for (std::size_t i = 5; i < refused.size(); ++i) EXPECT_EQ(refused[i], "");
    EXPECT_NE(Split(lines[3], '\t')[7], "");  // the run goes on after the refusal
    ASSERT_EQ(run.messages.size(), 2u);
    EXPECT_THAT(run.messages[0].Text, HasSubstr("should not be greater than 18.5. Now it is 34.7105."));
    EXPECT_EQ(run.messages[1].Text, "Failed!");
}

TEST_F(VelarixCalcTest, AtomRowsPerEnergy) {
    const CalcRun run = Calc({"atom", "Si", "--energies", "8:8.02:0.01", "--q", "0"});
    ASSERT_EQ(run.status, EXIT_DONE) << run.Messages();
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], "energy\tq\tf0\tfp\tfpp\tfcompt");
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::vector<std::string> cells = Split(lines[i], '\t');
        ASSERT_EQ(cells.size(), 6u);
        EXPECT_EQ(cells[0], (std::vector<std::string>{"", "8", "8.01", "8.02"})[i]);
        EXPECT_EQ(cells[1], "0");
        EXPECT_NEAR(ParseNumber(cells[2].c_str()), 14, 0.1);  // f0(0) is about Z
        EXPECT_GT(ParseNumber(cells[4].c_str()), 0.2);        // above the K edge at 1.84 keV
    }
}

TEST_F(VelarixCalcTest, AtomEdgesListShellAndEnergy) {
    const CalcRun run = Calc({"atom", "Au", "--edges"});
    ASSERT_EQ(run.status, EXIT_DONE) << run.Messages();
    const std::vector<std::string> lines = Lines(run.out);
    ASSERT_EQ(lines.size(), 22u);  // the header and gold's 21 orbitals
    EXPECT_EQ(lines[0], "shell\tenergy");
    EXPECT_THAT(lines[1], StartsWith("K\t80.7"));
    EXPECT_THAT(lines[4], StartsWith("L3\t11.91"));
    EXPECT_THAT(lines[21], StartsWith("O5\t"));

    const CalcRun mixed = Calc({"atom", "Au", "--edges", "--energy", "10"});
    EXPECT_EQ(mixed.status, EXIT_USAGE);
    EXPECT_EQ(mixed.out, "");
    EXPECT_THAT(mixed.Messages(), HasSubstr("--edges lists the absorption edges alone"));
}

TEST_F(VelarixCalcTest, AtomBeyondTheFormFactorsRangeFailsWithItsMessage) {
    const CalcRun run = Calc({"atom", "Si", "--q", "18.6"});
    EXPECT_EQ(run.status, EXIT_FAILED);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_THAT(run.messages[0].Text, HasSubstr("Now it is 18.6."));
    EXPECT_EQ(Calc({"atom", "Si", "--q", "18.5"}).status, EXIT_DONE);
}

TEST_F(VelarixCalcTest, UsageErrorsPrintTheProblemAndTheUsage) {
    const CalcRun run = Calc({"reflections", Sample(), "--hkl", "1", "1", "1000"});
    EXPECT_EQ(run.status, EXIT_USAGE);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_THAT(run.messages[0].Text, StartsWith("velarix-calc: h, k and l must be whole numbers from -999 to 999"));
    EXPECT_THAT(run.messages[0].Text, HasSubstr("usage: velarix-calc reflections FILE.struct"));
}

// The program itself: arguments, the data file beside it, standard output and error, status.
struct Process {
    int status = -1;
    std::string out, err;
};

Process RunProgram(const std::vector<std::string>& args, const test::TemporaryFolder& folder,
                   const std::string& stdoutPath = "") {
    const std::string program = test::BinDir() + "/velarix-calc";
    const std::string outPath = stdoutPath.empty() ? folder.File("stdout") : stdoutPath;
    const std::string errPath = folder.File("stderr");
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    Process result;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) == 0) {
        int status = 0;
        waitpid(pid, &status, 0);
        result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    if (stdoutPath.empty()) result.out = folder.Read("stdout");
    result.err = folder.Read("stderr");
    return result;
}

TEST_F(VelarixCalcTest, TheProgramWritesTheTableToStandardOutput) {
    const Process p = RunProgram({"reflections", Sample(), "--hkl", "1", "1", "1"}, folder);
    EXPECT_EQ(p.status, 0);
    EXPECT_EQ(p.err, "");
    const std::vector<std::string> lines = Lines(p.out);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], HEADER);
    EXPECT_NEAR(ParseNumber(Split(lines[1], '\t')[7].c_str()), 60.35, 0.01);
}

// A table of several mebibytes leaves the program in several writes; none may be lost or
// repeated.
TEST_F(VelarixCalcTest, ALargeTableReachesStandardOutputWhole) {
    const std::vector<std::string> args{"reflections", Sample(), "--max-index", "20"};
    const Process p = RunProgram(args, folder);
    EXPECT_EQ(p.status, 0);
    const CalcRun inProcess = Calc(args);
    ASSERT_GT(inProcess.out.size(), 3u << 20);
    EXPECT_EQ(Lines(inProcess.out).size(), 1u + 41 * 41 * 41);
    EXPECT_TRUE(p.out == inProcess.out);
}

TEST_F(VelarixCalcTest, TheProgramsStatusesAndStandardError) {
    const Process usage = RunProgram({"reflections", Sample(), "--polarization", "circular", "--hkl", "1", "1", "1"},
                                     folder);
    EXPECT_EQ(usage.status, 2);
    EXPECT_EQ(usage.out, "");
    EXPECT_THAT(usage.err, HasSubstr("usage:"));

    const Process missing = RunProgram({"reflections", folder.File("nothing.struct"), "--hkl", "1", "1", "1"}, folder);
    EXPECT_EQ(missing.status, 1);
    EXPECT_EQ(missing.out, "");
    EXPECT_EQ(missing.err, "Velarix cannot open the file \"nothing.struct\" !  \n");

    const Process help = RunProgram({"--help"}, folder);
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--max-index N"));
}

TEST_F(VelarixCalcTest, AnOutputThatCannotBeWrittenIsAFailure) {
    const Process p = RunProgram({"reflections", Sample(), "--max-index", "3"}, folder, "/dev/full");
    EXPECT_EQ(p.status, 1);
    EXPECT_THAT(p.err, HasSubstr("could not be written"));
}

}  // namespace
}  // namespace velarix::cli
