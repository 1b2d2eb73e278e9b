// velarix-calc crystals and --crystal NAME, on the small library of tests/data/crystals, whose
// Si holds the numbers of examples/silicon.struct.

#include <filesystem>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "cli/crystals_command.h"
#include "structure/crystal_library.h"
#include "structure/structure_file.h"
#include "tests/support/calc_run.h"
#include "tests/support/scoped_variable.h"
#include "tests/support/split_text.h"
#include "tests/support/test_paths.h"

namespace velarix::cli {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using test::RunCalc;
using test::Split;

std::string Example(const std::string& name) { return test::SourceDir() + "/examples/" + name; }

class CrystalsCommand : public ::testing::Test {
protected:
    test::ScopedVariable library_{CRYSTAL_LIBRARY_VARIABLE, test::FixturePath("crystals")};
};

TEST_F(CrystalsCommand, ListsTheLibraryUnderAHeader) {
    const test::CalcRun run = RunCalc({"crystals"});
    EXPECT_EQ(run.Status, EXIT_DONE) << run.Messages;
    EXPECT_EQ(run.Messages, "");
    std::vector<std::string> lines = Split(run.Out, '\n');
    ASSERT_EQ(lines.back(), "");
    lines.pop_back();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0], CRYSTAL_TABLE_HEADER);
    const std::size_t columns = Split(lines[0], '\t').size();
    for (const std::string& line : lines) EXPECT_EQ(Split(line, '\t').size(), columns) << line;
    EXPECT_EQ(lines[4],
              "Si\tSi\tdiamond\tF d -3 m:1\t5.4305\t5.4305\t5.4305\t90\t90\t90\t8\t2.329\t532\t2.56\t"
              "Fixture, A.; Example, B. (2000) Test Journal 1, 2");
    EXPECT_THAT(lines[3], ::testing::StartsWith("sapphire\tAl2 O3\tcorundum\tR -3 c:H\t4.7602\t4.7602\t12.9933\t90\t90\t120\t6\t"));
}

TEST_F(CrystalsCommand, CrystalGivesTheRowsOfTheSameStructureFromAFile) {
    // Each command that reads a structure, with the library's Si and with the example file.
    const std::vector<std::vector<std::string>> commands = {
        {"reflections", "--max-index", "2", "--temperature", "500"},
        {"reflections", "--d-min", "0.9", "--unique", "--energy", "17.479"},
        {"scan", "--hkl", "4", "0", "0", "--temperatures", "100:900:100"},
        {"dynamical", "--hkl", "1", "1", "1", "--hkl", "4", "0", "0"},
        {"rocking", "--hkl", "1", "1", "1", "--range", "-20:80:5"},
    };
    for (const std::vector<std::string>& command : commands) {
        SCOPED_TRACE(command.front() + " " + command[1]);
        std::vector<std::string> fromLibrary = command, fromFile = command;
        fromLibrary.insert(fromLibrary.begin() + 1, {"--crystal", "si"});
        fromFile.insert(fromFile.begin() + 1, Example("silicon.struct"));
        const test::CalcRun library = RunCalc(fromLibrary), file = RunCalc(fromFile);
        EXPECT_EQ(library.Status, EXIT_DONE) << library.Messages;
        EXPECT_EQ(library.Messages, file.Messages);
        EXPECT_GT(Split(library.Out, '\n').size(), 3u);
        EXPECT_EQ(library.Out, file.Out);
    }
}

TEST_F(CrystalsCommand, ConvertWritesTheCrystalWithItsDebyeTemperatureAndExpansion) {
    test::TemporaryFolder folder;
    const test::CalcRun run = RunCalc({"convert", "--crystal", "GAAS", folder.File("GaAs.struct")});
    ASSERT_EQ(run.Status, EXIT_DONE) << run.Messages;
    EXPECT_EQ(run.Out, folder.File("GaAs.struct") + ": Ga As, 8 atoms\n");
    const StructureReadResult read = ReadStructureFile(folder.File("GaAs.struct"));
    ASSERT_TRUE(read.Record);
    EXPECT_EQ(read.Record->DebyeTemperature, 360);
    EXPECT_EQ(read.Record->ExpansionCoefficient, 5.73);
    EXPECT_EQ(run.Messages, "");  // this copy's GaAs has no B of its atoms: nothing is lost

    // The installed library's has: the file keeps one Debye temperature, and says so.
    {
        const test::ScopedVariable installed(CRYSTAL_LIBRARY_VARIABLE, test::SourceDir() + "/crystals");
        const test::CalcRun withB = RunCalc({"convert", "--crystal", "GaAs", folder.File("GaAs-B.struct")});
        ASSERT_EQ(withB.Status, EXIT_DONE) << withB.Messages;
        EXPECT_THAT(withB.Messages, HasSubstr("velarix-calc: \"" + folder.File("GaAs-B.struct") +
                                              "\" keeps less than the structure holds"));
        EXPECT_THAT(withB.Messages, HasSubstr("Debye temperature 360 K for every atom"));
        EXPECT_TRUE(ReadStructureFile(folder.File("GaAs-B.struct")).Record);
    }

    // --debye-temperature still replaces the library's value.
    const test::CalcRun replaced =
        RunCalc({"convert", "--crystal", "GaAs", "--debye-temperature", "300", folder.File("x.struct")});
    ASSERT_EQ(replaced.Status, EXIT_DONE) << replaced.Messages;
    EXPECT_EQ(ReadStructureFile(folder.File("x.struct")).Record->DebyeTemperature, 300);
    EXPECT_EQ(replaced.Messages, "");  // the typed value replaced the atoms' B: nothing is lost
}

TEST_F(CrystalsCommand, AnUnknownNameFailsWithTheClosestNames) {
    const test::CalcRun run = RunCalc({"reflections", "--crystal", "GaSa", "--hkl", "1", "1", "1"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_EQ(run.Out, "");
    EXPECT_EQ(run.Messages,
              "velarix-calc: no crystal \"GaSa\" in the library; the closest names: GaAs, NaCl, Si "
              "(velarix-calc crystals lists them all)\n");
}

TEST_F(CrystalsCommand, RefusesAFileAndACrystalTogetherAndOtherMisuse) {
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"reflections", "x.struct", "--crystal", "Si", "--hkl", "1", "1", "1"},
         "give either a structure file or --crystal NAME, not both"},
        {{"scan", "--crystal", "Si", "x.cif", "--hkl", "1", "1", "1", "--energies", "8:9:1"},
         "give either a structure file or --crystal NAME, not both"},
        {{"dynamical", "--crystal", "Si", "x.struct", "--hkl", "1", "1", "1"}, "not both"},
        {{"convert", "--crystal", "Si", "in.cif", "out.struct"}, "not both"},
        {{"reflections", "--crystal", "Si", "--block", "b", "--hkl", "1", "1", "1"},
         "--block is for CIF files (*.cif), not for --crystal"},
        {{"reflections", "--crystal", "Si", "--crystal", "Ge", "--hkl", "1", "1", "1"}, "only one --crystal"},
        {{"reflections", "--crystal", "", "--hkl", "1", "1", "1"}, "--crystal needs the name"},
        {{"reflections", "--hkl", "1", "1", "1", "--crystal"}, "option --crystal needs a value"},
        {{"reflections", "--hkl", "1", "1", "1"}, "the structure is missing: give a structure file or --crystal NAME"},
        {{"convert", "--crystal", "Si"}, "convert needs the file to read (or --crystal NAME)"},
        {{"crystals", "Si"}, "crystals takes no arguments"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args.front() + " " + c.args[1]);
        const test::CalcRun run = RunCalc(c.args);
        EXPECT_EQ(run.Status, EXIT_USAGE);
        EXPECT_THAT(run.Messages, HasSubstr(c.problem));
        EXPECT_EQ(run.Out, "");
    }
}

// convert --crystal reads the library's own file: no name of that file, nor any .cif name,
// may receive the .struct text, and the file stays as it was.
TEST(CrystalsCommandOnACopiedLibrary, ConvertNeverWritesOverTheLibrarysFile) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.File("crystals"));
    for (const char* name : {"GaAs.cif", "Si.cif"})
        std::filesystem::copy_file(test::FixturePath("crystals/") + name, folder.File("crystals/") + name);
    const test::ScopedVariable library(CRYSTAL_LIBRARY_VARIABLE, folder.File("crystals"));
    const std::string libraryFile = folder.File("crystals/GaAs.cif");
    const std::string before = folder.Read("crystals/GaAs.cif");
    std::filesystem::create_symlink(libraryFile, folder.File("gaas.struct"));

    const struct {
        std::string output;
        const char* problem;
    } cases[] = {
        {libraryFile, "is the name of a CIF, but the structure is written as .struct text: give a name ending in .struct"},
        {folder.File("out.cif"), "is the name of a CIF"},
        {folder.File("gaas.struct"), "\" is the file to convert, \""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.output);
        const test::CalcRun run = RunCalc({"convert", "--crystal", "GaAs", c.output});
        EXPECT_EQ(run.Status, EXIT_FAILED);
        EXPECT_THAT(run.Messages, HasSubstr(c.problem));
        EXPECT_EQ(run.Out, "");
    }
    EXPECT_THAT(RunCalc({"convert", "--crystal", "GaAs", folder.File("gaas.struct")}).Messages,
                HasSubstr(libraryFile + "\", itself"));
    EXPECT_EQ(folder.Read("crystals/GaAs.cif"), before);
    EXPECT_FALSE(std::filesystem::exists(folder.File("out.cif")));
    EXPECT_EQ(RunCalc({"reflections", "--crystal", "GaAs", "--hkl", "0", "0", "4"}).Status, EXIT_DONE);
    EXPECT_EQ(RunCalc({"convert", "--crystal", "GaAs", folder.File("GaAs.struct")}).Status, EXIT_DONE);
}

TEST(CrystalsCommandWithoutLibrary, SaysWhereItLooked) {
    const test::ScopedVariable none(CRYSTAL_LIBRARY_VARIABLE, std::nullopt);
    test::TemporaryFolder program;
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"crystals"}, std::vector<std::string>{"convert", "--crystal", "Si", "x.struct"}}) {
        const test::CalcRun run = RunCalc(args, program.Path());
        EXPECT_EQ(run.Status, EXIT_FAILED);
        EXPECT_EQ(run.Out, "");
        EXPECT_THAT(run.Messages, HasSubstr("velarix-calc: The crystal library was not found: looked for " +
                                            program.Path() + "/crystals"));
    }
}

TEST(CrystalsCommandWithoutLibrary, ListsWhatCanBeReadOfADamagedLibraryAndFails) {
    test::TemporaryFolder folder;
    std::string si;
    {
        const test::ScopedVariable fixtures(CRYSTAL_LIBRARY_VARIABLE, test::FixturePath("crystals"));
        si = RunCalc({"crystals"}).Out;
    }
    const test::ScopedVariable damaged(CRYSTAL_LIBRARY_VARIABLE, folder.Path());
    std::filesystem::copy_file(test::FixturePath("crystals/Si.cif"), folder.File("Si.cif"));
    folder.Write("Ge.cif", "data_Ge\n_cell_length_a 5.6\n");
    const test::CalcRun run = RunCalc({"crystals"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("velarix-calc: Velarix cannot read the CIF file \"" + folder.File("Ge.cif") + "\":\nno atom sites"));
    EXPECT_THAT(Split(run.Out, '\n'), ElementsAre(std::string(CRYSTAL_TABLE_HEADER), Split(si, '\n')[4], ""));

    // A crystal that can be read is still usable.
    const test::CalcRun reflections = RunCalc({"reflections", "--crystal", "Si", "--hkl", "1", "1", "1"});
    EXPECT_EQ(reflections.Status, EXIT_DONE);
    EXPECT_EQ(Split(reflections.Out, '\n').size(), 3u);
}

}  // namespace
}  // namespace velarix::cli
