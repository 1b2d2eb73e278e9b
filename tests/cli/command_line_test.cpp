#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/installation.h"
#include "cli/command_line.h"

namespace velarix::cli {
namespace {

using Kind = CommandLine::Kind;

CommandLine Parse(std::vector<std::string_view> args) { return ParseCommandLine(args); }

std::vector<Reflection> AllReflections(const ReflectionsRequest& request) {
    std::vector<Reflection> all;
    ForEachReflection(request, [&](int h, int k, int l) { all.push_back({h, k, l}); });
    return all;
}

TEST(CommandLine, ReflectionsDefaultToCuKAlpha1RoomTemperatureAndSigma) {
    const CommandLine c = Parse({"reflections", "si.struct", "--hkl", "1", "1", "1"});
    ASSERT_EQ(c.What, Kind::Reflections) << c.Problem;
    EXPECT_EQ(c.Reflections.StructurePath, "si.struct");
    EXPECT_EQ(c.Reflections.EnergyText, "8.04798794");  // what the window's energy box shows
    EXPECT_EQ(c.Reflections.TemperatureText, "293.15");
    EXPECT_EQ(c.Reflections.Polarization, 0);
    EXPECT_THAT(AllReflections(c.Reflections), ::testing::ElementsAre(Reflection{1, 1, 1}));
}

TEST(CommandLine, AWavelengthBecomesTheEnergyTextTheWindowWouldShow) {
    EXPECT_EQ(Parse({"reflections", "f", "--hkl", "0", "0", "0", "--wavelength", "1"}).Reflections.EnergyText,
              "12.3984244");
    EXPECT_EQ(Parse({"reflections", "f", "--hkl", "0", "0", "0", "--wavelength", "0.7093"}).Reflections.EnergyText,
              "17.47980319");
    EXPECT_EQ(Parse({"reflections", "f", "--hkl", "0", "0", "0", "--energy", "10.50"}).Reflections.EnergyText,
              "10.5");
}

TEST(CommandLine, OptionsMayComeInAnyOrderAndNegativeIndicesAreValues) {
    const CommandLine c = Parse({"reflections", "--hkl", "-1", "-2", "+3", "--temperature", "77", "--polarization",
                                 "pi", "cell.struct", "--hkl", "0", "0", "-999", "--energy", "17.479"});
    ASSERT_EQ(c.What, Kind::Reflections) << c.Problem;
    EXPECT_EQ(c.Reflections.StructurePath, "cell.struct");
    EXPECT_EQ(c.Reflections.TemperatureText, "77");
    EXPECT_EQ(c.Reflections.Polarization, 1);
    EXPECT_EQ(c.Reflections.EnergyText, "17.479");
    EXPECT_THAT(AllReflections(c.Reflections),
                ::testing::ElementsAre(Reflection{-1, -2, 3}, Reflection{0, 0, -999}));
}

TEST(CommandLine, TheGridFollowsTheListedReflectionsWithHSlowestAndLFastest) {
    const CommandLine c = Parse({"reflections", "f", "--max-index", "1", "--hkl", "5", "5", "5"});
    ASSERT_EQ(c.What, Kind::Reflections) << c.Problem;
    const std::vector<Reflection> all = AllReflections(c.Reflections);
    ASSERT_EQ(all.size(), 1u + 27u);
    EXPECT_EQ(all[0], (Reflection{5, 5, 5}));
    EXPECT_EQ(all[1], (Reflection{-1, -1, -1}));
    EXPECT_EQ(all[2], (Reflection{-1, -1, 0}));
    EXPECT_EQ(all[4], (Reflection{-1, 0, -1}));
    EXPECT_EQ(all[1 + 13], (Reflection{0, 0, 0}));
    EXPECT_EQ(all.back(), (Reflection{1, 1, 1}));
    EXPECT_EQ(AllReflections(Parse({"reflections", "f", "--max-index", "0"}).Reflections),
              std::vector<Reflection>{(Reflection{0, 0, 0})});
}

TEST(CommandLine, AtomTakesOneEnergyOrAnInclusiveRange) {
    const CommandLine one = Parse({"atom", "cu"});
    ASSERT_EQ(one.What, Kind::Atom) << one.Problem;
    EXPECT_EQ(one.Atom.AtomicNumber, 29);
    EXPECT_THAT(one.Atom.EnergiesKev, ::testing::ElementsAre(::testing::DoubleNear(8.04798794, 1e-8)));
    EXPECT_EQ(one.Atom.ScatteringVector, 0);

    const CommandLine range = Parse({"atom", "Si", "--energies", "8:8.3:0.1", "--q", "2.5"});
    ASSERT_EQ(range.What, Kind::Atom) << range.Problem;
    EXPECT_THAT(range.Atom.EnergiesKev, ::testing::ElementsAre(8, ::testing::DoubleEq(8.1), ::testing::DoubleEq(8.2),
                                                               ::testing::DoubleEq(8.3)));
    EXPECT_EQ(range.Atom.ScatteringVector, 2.5);
    EXPECT_THAT(Parse({"atom", "Si", "--energies", "8:8:1"}).Atom.EnergiesKev, ::testing::ElementsAre(8));
}

TEST(CommandLine, EnergyRangeKeepsItsEndDespiteRoundingAndRefusesHugeCounts) {
    EXPECT_EQ(EnergyRange(1, 2, 0.1).size(), 11u);
    EXPECT_DOUBLE_EQ(EnergyRange(1, 2, 0.1).back(), 2.0);
    EXPECT_EQ(EnergyRange(1, 1.05, 0.1).size(), 1u);
    EXPECT_TRUE(EnergyRange(1, 1e6, 1e-6).empty());
}

TEST(CommandLine, HelpIsAnswerableFromAnywhere) {
    for (const auto& args : std::vector<std::vector<std::string_view>>{
             {"--help"}, {"-h"}, {"reflections", "--help"}, {"atom", "Si", "-h"}, {"reflections", "f", "--bad", "--help"}})
        EXPECT_EQ(Parse(args).What, Kind::Help) << args.back();
}

// After "--" every argument is a file name or a symbol, also one that looks like an option.
TEST(CommandLine, DoubleDashEndsTheOptions) {
    const struct {
        std::vector<std::string_view> args;
        const char* path;
    } cases[] = {
        {{"reflections", "--hkl", "1", "1", "1", "--", "-odd.struct"}, "-odd.struct"},
        {{"reflections", "--max-index", "1", "--", "--help"}, "--help"},
        {{"reflections", "--max-index", "1", "--", "--"}, "--"},
        {{"reflections", "--", "plain.struct", "--hkl", "1", "1", "1"}, nullptr},  // --hkl is a second file
        {{"reflections", "--max-index", "1", "plain.struct", "--"}, "plain.struct"},
    };
    for (const auto& c : cases) {
        const CommandLine command = Parse(c.args);
        if (c.path == nullptr) {
            EXPECT_EQ(command.What, Kind::UsageError) << c.args.back();
            EXPECT_THAT(command.Problem, ::testing::HasSubstr("only one structure file, please: \"--hkl\""));
            continue;
        }
        ASSERT_EQ(command.What, Kind::Reflections) << command.Problem;
        EXPECT_EQ(command.Reflections.StructurePath, c.path);
    }
    const CommandLine atom = Parse({"atom", "--energy", "9", "--", "Cu"});
    ASSERT_EQ(atom.What, Kind::Atom) << atom.Problem;
    EXPECT_EQ(atom.Atom.AtomicNumber, 29);
    EXPECT_EQ(Parse({"atom", "--", "--q"}).Problem, "unknown element symbol \"--q\"");
}

TEST(CommandLine, TheHelpExplainsEveryOption) {
    for (const char* option : {"--hkl", "--max-index", "--wavelength", "--energy", "--temperature", "--polarization",
                               "--energies", "--q", "reflections", "atom", "Example", "--  ends the options"})
        EXPECT_THAT(std::string(HelpText()), ::testing::HasSubstr(option));
}

// The list of commands is the one place that names them: each listed command is reached, and
// the messages about a missing or unknown command name every one.
TEST(CommandLine, EveryListedCommandIsReachedAndNamedWhereOneIsMissing) {
    const std::string missing = Parse({}).Problem;
    const std::string unknown = Parse({"nosuch"}).Problem;
    for (const std::string_view name : COMMANDS) {
        EXPECT_THAT(missing, ::testing::HasSubstr(std::string(name)));
        EXPECT_THAT(unknown, ::testing::HasSubstr(std::string(name)));
        EXPECT_THAT(std::string(UsageText()), ::testing::ContainsRegex("velarix-calc " + std::string(name) + "[ \n]"));
        EXPECT_THAT(Parse({name}).Problem, ::testing::Not(::testing::HasSubstr("unknown command"))) << name;
    }
}

TEST(CommandLine, VersionIsAnsweredLikeHelp) {
    using Args = std::vector<std::string_view>;
    for (const Args& args : {Args{"--version"}, Args{"reflections", "--version"}, Args{"rocking", "x.cif", "--version"}})
        EXPECT_EQ(Parse(args).What, Kind::Version) << args.back();
    EXPECT_EQ(Parse({"--version", "--help"}).What, Kind::Help);
    EXPECT_EQ(Parse({"atom", "--", "--version"}).What, Kind::UsageError);
    EXPECT_EQ(VersionText(), "velarix-calc " + std::string(ProgramVersion()) + "\n");
    EXPECT_THAT(std::string(ProgramVersion()), ::testing::MatchesRegex("[0-9]+\\.[0-9]+(\\.[0-9]+)?"));
}

struct BadArguments {
    std::vector<std::string_view> args;
    const char* problem;  // a word the explanation must contain
};

class UsageErrorTest : public ::testing::TestWithParam<BadArguments> {};

TEST_P(UsageErrorTest, IsRefusedWithAnExplanation) {
    const CommandLine c = Parse(GetParam().args);
    EXPECT_EQ(c.What, Kind::UsageError);
    EXPECT_THAT(c.Problem, ::testing::HasSubstr(GetParam().problem));
}

using A = std::vector<std::string_view>;
INSTANTIATE_TEST_SUITE_P(
    Cases, UsageErrorTest,
    ::testing::Values(
        BadArguments{A{}, "say what to calculate: reflections, scan, atom, convert, dynamical, rocking, reflectivity, transmission, crystals, measured or fit"},
        BadArguments{A{"reflect"},
                     "unknown command \"reflect\"; the commands are reflections, scan, atom, convert, dynamical, rocking, "
                     "reflectivity, transmission, crystals, measured or fit"},
        BadArguments{A{"reflections", "--hkl", "1", "1", "1"}, "structure file"},
        BadArguments{A{"reflections", "f"}, "--hkl"},
        BadArguments{A{"reflections", "f", "g", "--hkl", "1", "1", "1"}, "one structure file"},
        BadArguments{A{"reflections", "", "--hkl", "1", "1", "1"}, "the structure file name is empty"},
        BadArguments{A{"reflections", "--hkl", "1", "1", "1", "--", ""}, "the structure file name is empty"},
        BadArguments{A{"reflections", "f", "--energy", "--", "8"}, "\"--\""},
        BadArguments{A{"reflections", "f", "--hkl", "1", "1", "--"}, "\"--\""},
        BadArguments{A{"reflections", "f", "--hkl", "1", "1", "1", "--frobnicate"}, "unknown option --frobnicate"},
        BadArguments{A{"reflections", "f", "--hkl", "1", "1"}, "three"},
        BadArguments{A{"reflections", "f", "--hkl", "1000", "0", "0"}, "-999 to 999"},
        BadArguments{A{"reflections", "f", "--hkl", "0", "-1000", "0"}, "-999 to 999"},
        BadArguments{A{"reflections", "f", "--hkl", "1.5", "0", "0"}, "1.5"},
        BadArguments{A{"reflections", "f", "--hkl", "1", "x", "0"}, "\"x\""},
        BadArguments{A{"reflections", "f", "--max-index", "-1"}, "0 to 999"},
        BadArguments{A{"reflections", "f", "--max-index", "1000"}, "0 to 999"},
        BadArguments{A{"reflections", "f", "--max-index"}, "needs a value"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--temperature", "0"}, "1e-6"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--temperature", "9e-7"}, "1e-6"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--temperature", "-5"}, "1e-6"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--temperature", "nan"}, "1e-6"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--energy", "0"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--energy", "-8"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--energy", "8keV"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--energy", "inf"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--energy", "1e999"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--wavelength", "0"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--wavelength", "0x10"}, "positive"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--wavelength", "1", "--energy", "8"}, "not both"},
        BadArguments{A{"reflections", "f", "--max-index", "2", "--polarization", "delta"}, "sigma or pi"},
        BadArguments{A{"atom"}, "element symbol"}, BadArguments{A{"atom", "Xx"}, "unknown element"},
        BadArguments{A{"atom", "Si", "--energies", "9:8:0.1"}, "--energies: The range ends below its start"},
        BadArguments{A{"atom", "Si", "--energies", "8:9"}, "START:STOP:STEP"},
        BadArguments{A{"atom", "Si", "--energies", "8:9:0"}, "The step must be a positive number"},
        BadArguments{A{"atom", "Si", "--energies", "0:9:1"}, "must be positive (keV)"},
        BadArguments{A{"atom", "Si", "--energies", "1:1000000:0.00001"}, "Too many points"},
        BadArguments{A{"atom", "Si", "--energy", "8", "--energies", "8:9:1"}, "not both"},
        BadArguments{A{"atom", "Si", "--q", "-1"}, "at least 0"}, BadArguments{A{"atom", "Si", "--q", "q"}, "\"q\""}));

}  // namespace
}  // namespace velarix::cli
