#include <spawn.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/split_text.h"
#include "base/file_replace.h"
#include "calculation/calculation.h"
#include "core/element_data_file.h"
#include "base/number_parse.h"
#include "structure/sample_structure.h"
#include "structure/structure_file.h"
#include "tests/support/test_paths.h"
#include "base/installation.h"
#include "cli/velarix_calc.h"

extern char** environ;

namespace velarix::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::StartsWith;

constexpr std::string_view HEADER =
    "h\tk\tl\td\ttheta\tReF\tImF\tabsF\tphaseF\tReChi\tImChi\tabsChiR\tphaseChiR\tabsChiI\tphaseChiI\tmu\tdensity";

using velarix::test::Split;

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
    ASSERT_EQ(broken.messages.size(), 2u);
    EXPECT_THAT(broken.messages[0].Text, StartsWith(folder.File("broken.struct") + "\nVelarix cannot read this file."));
}

// Beside the window's message, which points to Sample.struct, the line and what it wanted.
TEST_F(VelarixCalcTest, AnUnreadableFileIsExplainedByLineAndExpectation) {
    const struct {
        const char* text;
        const char* explanation;  // after "velarix-calc: PATH"
    } cases[] = {
        {"Name\n5.43 5.43\n90 90 90\n1\nSi 0 0 0\n",
         ":2: expected the lattice constants a, b, c (angstrom), three numbers from 0.0001 to 5000; found \"5.43 5.43\""},
        {"! head\r\rName\r5 5 5\r90 90 90\r\r1\rSi 3 0 0 ! far\r",
         ":8: expected an atom, an element symbol and x, y, z from -1 to 2 (and an occupancy); found \"Si 3 0 0\""},
        {"Name \xC5\n5 5 5\n90 90 90\nnone\n", ":4: expected the number of atoms, a whole number of at least 1; found \"none\""},
        {"Name\n5 5 5\n90 90 90\n2\nAs1 0 0 0\n",
         ": the file ended; expected at least one atom line with a known element symbol"},
    };
    for (const auto& c : cases) {
        folder.Write("bad.struct", c.text);
        const std::string path = folder.File("bad.struct");
        const CalcRun run = Calc({"reflections", path, "--hkl", "1", "1", "1"});
        EXPECT_EQ(run.status, EXIT_FAILED);
        EXPECT_EQ(run.out, "");
        ASSERT_FALSE(run.messages.empty());
        EXPECT_EQ(run.messages.back().Text, "velarix-calc: " + path + c.explanation);
        EXPECT_THAT(run.Messages(), HasSubstr("You can refer to file \"Sample.struct\" for correct format."));
    }
}

// The format skips atom lines whose symbol names no element; a mistyped label must not
// change the crystal unnoticed.
TEST_F(VelarixCalcTest, SkippedAtomLinesAreWarnedAboutWithTheirLine) {
    folder.Write("gaas.struct", "GaAs\n5.6533 5.6533 5.6533\n90 90 90\n2\nGa 0 0 0\nAs1 0.25\t0.25 0.25 ! arsenic\n");
    const std::string path = folder.File("gaas.struct");
    const CalcRun run = Calc({"reflections", path, "--hkl", "1", "1", "1"});
    EXPECT_EQ(run.status, EXIT_DONE);
    EXPECT_EQ(Lines(run.out).size(), 2u);
    EXPECT_THAT(run.messages.size(), 1u);
    EXPECT_EQ(run.Messages(), "velarix-calc: " + path +
                                  ":6: warning: skipped the atom line \"As1 0.25 0.25 0.25\": \"As1\" is not an element "
                                  "symbol\n");

    std::string many = "Many\n5 5 5\n90 90 90\n40\nSi 0 0 0\n";
    for (int i = 0; i < 25; ++i) many += "X" + std::to_string(i) + " 0 0 0\n";
    folder.Write("many.struct", many);
    const CalcRun manyRun = Calc({"reflections", folder.File("many.struct"), "--hkl", "1", "1", "1"});
    EXPECT_EQ(manyRun.status, EXIT_DONE);
    ASSERT_EQ(manyRun.messages.size(), 21u);
    EXPECT_THAT(manyRun.messages[19].Text, HasSubstr(":25: warning: skipped the atom line \"X19 0 0 0\""));
    EXPECT_EQ(manyRun.messages[20].Text, "velarix-calc: " + folder.File("many.struct") +
                                             ": warning: 5 more atom lines skipped for symbols that are no element "
                                             "symbols");
}

// A byte-order mark and lines ending in CR alone read as the plain file does.
TEST_F(VelarixCalcTest, AByteOrderMarkAndCrLineEndsReadLikeThePlainFile) {
    std::string text(SampleStructureText());
    std::replace(text.begin(), text.end(), '\n', '\r');
    folder.Write("mac.struct", "\xEF\xBB\xBF" + text);
    const std::vector<std::string> options{"--max-index", "2", "--energy", "17.479"};
    std::vector<std::string> plain{"reflections", Sample()}, mac{"reflections", folder.File("mac.struct")};
    plain.insert(plain.end(), options.begin(), options.end());
    mac.insert(mac.end(), options.begin(), options.end());
    const CalcRun expected = Calc(plain);
    const CalcRun run = Calc(mac);
    ASSERT_EQ(run.status, EXIT_DONE) << run.Messages();
    EXPECT_TRUE(run.messages.empty());
    EXPECT_EQ(Lines(run.out).size(), 1u + 5 * 5 * 5);
    EXPECT_TRUE(run.out == expected.out);
}

// What is no file, or too large, is refused before any reading, and named as given.
TEST_F(VelarixCalcTest, WhatIsNoFileOrTooLargeIsRefusedByName) {
    ASSERT_EQ(::mkfifo(folder.File("pipe.struct").c_str(), 0600), 0);
    folder.Write("huge.struct", std::string(SampleStructureText()));
    std::filesystem::resize_file(folder.File("huge.struct"), MAX_READ_FILE_BYTES + 1);  // sparse
    std::filesystem::create_directory(folder.File("dir"));
    const struct {
        std::string path;
        std::string message;
    } cases[] = {
        {"/dev/zero", "Velarix cannot read \"/dev/zero\": it is a device, a pipe or a socket, not a file.  "},
        {folder.File("pipe.struct"),
         "Velarix cannot read \"" + folder.File("pipe.struct") + "\": it is a device, a pipe or a socket, not a file.  "},
        {folder.File("huge.struct"),
         "Velarix cannot read \"" + folder.File("huge.struct") + "\": the file is larger than 256 MiB.  "},
        {folder.File("dir/"), "Velarix cannot read \"" + folder.File("dir/") + "\": it is a folder, not a file.  "},
        {folder.File("gone/"), "Velarix cannot open the file \"" + folder.File("gone/") + "\" !  "},
    };
    for (const auto& c : cases) {
        const CalcRun run = Calc({"reflections", c.path, "--hkl", "1", "1", "1"});
        EXPECT_EQ(run.status, EXIT_FAILED) << c.path;
        EXPECT_EQ(run.out, "") << c.path;
        EXPECT_EQ(run.Messages(), c.message + "\n");
    }
    const Process p = RunProgram({"reflections", "/dev/zero", "--hkl", "1", "1", "1"}, folder);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "velarix-calc: Velarix cannot read \"/dev/zero\": it is a device, a pipe or a socket, not a file.\n");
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

// Far outside the tables' energies the factors overflow: the row keeps its place with the
// factors empty, the out-of-range message goes to standard error, and the run fails.
TEST_F(VelarixCalcTest, AtomEnergiesWhoseFactorsAreNotFiniteFailTheRun) {
    const struct {
        std::vector<std::string> args;
        std::size_t rows;
        const char* note;  // the count that follows each message; empty for one energy
    } cases[] = {
        {{"atom", "Cu", "--energy", "1e300"}, 1, ""},
        {{"atom", "Si", "--energy", "1e308"}, 1, ""},
        {{"atom", "U", "--energy", "1e-40"}, 1, ""},
        {{"atom", "Cu", "--energies", "1e307:1.5e308:1e307"}, 15, "\n(for 15 energies)"},
    };
    for (const auto& c : cases) {
        const CalcRun run = Calc(c.args);
        EXPECT_EQ(run.status, EXIT_FAILED) << c.args[3];
        const std::vector<std::string> lines = Lines(run.out);
        ASSERT_EQ(lines.size(), 1u + c.rows) << c.args[3];
        for (std::size_t i = 1; i < lines.size(); ++i) {
            const std::vector<std::string> cells = Split(lines[i], '\t');
            ASSERT_EQ(cells.size(), 6u) << lines[i];
            EXPECT_NE(cells[2], "") << lines[i];
            EXPECT_EQ(cells[3] + cells[4] + cells[5], "") << lines[i];
        }
        EXPECT_THAT(run.Messages(), HasSubstr(std::string("The results for these inputs are out of range.   ") + c.note +
                                              "\nFailed!" + c.note + "\n"))
            << c.args[3];
    }
    // Finite factors are no failure, however far out.
    EXPECT_EQ(Calc({"atom", "Cu", "--energy", "1e-10"}).status, EXIT_DONE);
}

// On the terminal every message names the program and no line ends in the window's padding:
// the out-of-range message of energies beyond the Chantler tables came bare, with four blanks.
TEST_F(VelarixCalcTest, PrintedMessagesNameTheProgramWithoutTrailingBlanks) {
    const Process p = RunProgram({"atom", "Si", "--energies", "1e4:1.1e4:1e3", "--anomalous", "chantler"}, folder);
    EXPECT_EQ(p.status, 1);
    EXPECT_EQ(p.err, "velarix-calc: The results for these inputs are out of range.\n(for 2 energies)\n"
                     "velarix-calc: Failed!\n(for 2 energies)\n");
    EXPECT_EQ(TerminalMessage("velarix-calc: kept  \n  as is \n"), "velarix-calc: kept\n  as is\n");
}

// A table whose every reflection is refused prints each message once with its count, not
// three lines per reflection.
TEST_F(VelarixCalcTest, MessagesOfManyReflectionsArePrintedOnceWithTheirCount) {
    const std::vector<std::string> args{"reflections", Sample(), "--max-index", "12", "--energy", "60"};
    const CalcRun run = Calc(args);
    EXPECT_EQ(run.status, EXIT_FAILED);
    std::size_t refused = 0;
    for (const std::string& line : Lines(run.out)) {
        const std::vector<std::string> cells = Split(line, '\t');
        refused += cells[4] != "No diffraction!" && cells[4] != "theta" && cells[7].empty();
    }
    ASSERT_GT(refused, 1000u);
    const std::string count = std::to_string(refused);
    ASSERT_EQ(run.messages.size(), 2u) << run.Messages();
    EXPECT_THAT(run.messages[0].Text, StartsWith("Currently, Velarix requires that 2PI over d-spacing\n"));
    EXPECT_THAT(run.messages[0].Text,
                testing::EndsWith(".\n(for " + count + " reflections; their numbers differ, the first is shown)"));
    EXPECT_EQ(run.messages[1].Text, "Failed!\n(for " + count + " reflections)");

    const Process p = RunProgram(args, folder);
    EXPECT_EQ(p.status, 1);
    EXPECT_LT(p.err.size(), 300u);
    EXPECT_THAT(p.err, HasSubstr("Failed!\n(for " + count + " reflections)\n"));
}

TEST_F(VelarixCalcTest, UsageErrorsPrintTheProblemAndTheUsage) {
    const CalcRun run = Calc({"reflections", Sample(), "--hkl", "1", "1", "1000"});
    EXPECT_EQ(run.status, EXIT_USAGE);
    EXPECT_EQ(run.out, "");
    ASSERT_EQ(run.messages.size(), 1u);
    EXPECT_THAT(run.messages[0].Text, StartsWith("velarix-calc: h, k and l must be whole numbers from -999 to 999"));
    EXPECT_THAT(run.messages[0].Text, HasSubstr("usage: velarix-calc reflections FILE.struct"));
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
    EXPECT_EQ(missing.err, "velarix-calc: Velarix cannot open the file \"nothing.struct\" !\n");

    const Process help = RunProgram({"--help"}, folder);
    EXPECT_EQ(help.status, 0);
    EXPECT_THAT(help.out, HasSubstr("--max-index N"));
    // In the build, where nothing is installed, the help says where an installation puts the examples.
    EXPECT_THAT(help.out, HasSubstr("PREFIX/share/velarix/examples"));

    const Process version = RunProgram({"--version"}, folder);
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.out, "velarix-calc " + std::string(ProgramVersion()) + "\n");
    EXPECT_EQ(version.err, "");

    const Process none = RunProgram({}, folder);
    EXPECT_EQ(none.status, 2);
    EXPECT_THAT(none.err, HasSubstr("reflections, scan, atom, convert, dynamical, rocking, reflectivity, transmission, crystals, measured or fit"));
}

// Standard output into a file beyond the file-size limit (ulimit -f): the default action of
// SIGXFSZ would end the program without a word; it must end with the message and status 1.
TEST_F(VelarixCalcTest, AnOutputBeyondTheFileSizeLimitIsAFailureWithAMessage) {
    const std::string program = test::BinDir() + "/velarix-calc";
    const std::string sample = Sample(), out = folder.File("table"), err = folder.File("stderr");
    const pid_t child = ::fork();
    if (child == 0) {
        std::signal(SIGXFSZ, SIG_DFL);
        const rlimit limit{4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        const int outFd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int errFd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(outFd, 1);
        ::dup2(errFd, 2);
        ::execl(program.c_str(), program.c_str(), "reflections", sample.c_str(), "--max-index", "4", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_THAT(folder.Read("stderr"), HasSubstr("could not be written"));
}

TEST_F(VelarixCalcTest, AnOutputThatCannotBeWrittenIsAFailure) {
    const Process p = RunProgram({"reflections", Sample(), "--max-index", "3"}, folder, "/dev/full");
    EXPECT_EQ(p.status, 1);
    EXPECT_THAT(p.err, HasSubstr("could not be written"));
}

}  // namespace
}  // namespace velarix::cli
