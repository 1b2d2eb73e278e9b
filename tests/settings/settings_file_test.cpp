#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/file_replace.h"
#include "tests/support/file_size_limit.h"
#include "settings/ini_settings.h"
#include "settings/source_lists.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

std::string ExpectedDefaultFile() {
    std::string bytes;
    EXPECT_TRUE(ReadFileContents(test::FixturePath("settings/default_Velarix.INI"), bytes));
    return bytes;
}

IniSettings Defaults() {
    IniSettings settings;
    RecordingReporter reporter;
    EXPECT_TRUE(BuildDefaultSettings(settings, reporter));
    EXPECT_TRUE(reporter.Messages.empty());
    return settings;
}

void ExpectSameSettings(const IniSettings& actual, const IniSettings& expected) {
    EXPECT_EQ(actual.InitialWavelength, expected.InitialWavelength);
    EXPECT_EQ(actual.InitialEnergy, expected.InitialEnergy);
    EXPECT_EQ(actual.InitialTemperature, expected.InitialTemperature);
    EXPECT_EQ(actual.WavelengthList, expected.WavelengthList);
    EXPECT_EQ(actual.EnergyList, expected.EnergyList);
    EXPECT_EQ(actual.TemperatureList, expected.TemperatureList);
    EXPECT_EQ(actual.InputMode, expected.InputMode);
}

TEST(DefaultSettings, AreTheBuiltInLines) {
    const IniSettings settings = Defaults();
    EXPECT_EQ(settings.InitialWavelength, 1.540562);
    EXPECT_EQ(settings.InitialEnergy, 8.0479879);
    EXPECT_EQ(settings.InitialTemperature, 293.15);
    ASSERT_EQ(settings.WavelengthList.size(), 30u);
    ASSERT_EQ(settings.EnergyList.size(), 30u);
    ASSERT_EQ(settings.TemperatureList.size(), 7u);
    EXPECT_EQ(settings.WavelengthList[15], "1.540562 (Cu-Ka1)");
    EXPECT_EQ(settings.EnergyList[15], "8.0479879 (Cu-Ka1)");
    EXPECT_EQ(settings.EnergyList[29], "5.9468573 (Cr-Kb1)");
    EXPECT_EQ(settings.TemperatureList[0], "1e-006 (min tmp.)");
    EXPECT_EQ(settings.TemperatureList[2], "293.15 (20\xB0" "C)");
    // Each wavelength line and the energy line beside it name the same X-ray line.
    for (std::size_t i = 0; i < settings.WavelengthList.size(); ++i) {
        const std::string& w = settings.WavelengthList[i];
        const std::string& e = settings.EnergyList[i];
        EXPECT_EQ(w.substr(w.find('(')), e.substr(e.find('('))) << i;
    }
}

TEST(DefaultSettings, FileTextIsTheEightyLineFileAndReadsBackAsTheDefaults) {
    const std::string text = DefaultSettingsText();
    EXPECT_EQ(text, ExpectedDefaultFile());
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 80);
    EXPECT_EQ(text.find('\r'), std::string::npos);

    const std::optional<IniSettings> read = ParseSettingsText(text);
    ASSERT_TRUE(read);
    ExpectSameSettings(*read, Defaults());
}

TEST(LoadSettings, AMissingFileIsWrittenWithTheDefaultsAndReadBackUnchanged) {
    test::TemporaryFolder folder;
    IniSettings settings;
    settings.InputMode = 1;
    RecordingReporter reporter;
    ASSERT_TRUE(LoadSettings(folder.Path(), settings, reporter));
    EXPECT_TRUE(reporter.Messages.empty());
    ExpectSameSettings(settings, Defaults());
    EXPECT_EQ(folder.Read("Velarix.INI"), ExpectedDefaultFile());

    IniSettings again;
    ASSERT_TRUE(LoadSettings(folder.Path(), again, reporter));
    EXPECT_TRUE(reporter.Messages.empty());
    ExpectSameSettings(again, settings);
    EXPECT_EQ(folder.Read("Velarix.INI"), ExpectedDefaultFile());
}

TEST(LoadSettings, AFileThatCannotBeCreatedOrWrittenIsReportedAndLeavesNothingBehind) {
    test::TemporaryFolder folder;
    IniSettings settings;
    RecordingReporter reporter;
    ASSERT_TRUE(LoadSettings(folder.File("no-such-folder"), settings, reporter));
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_EQ(reporter.Messages[0].Text, "Failed to create file \"Velarix.INI\" !");
    EXPECT_EQ(reporter.Messages[0].Icon, MessageIcon::Warning);
    ExpectSameSettings(settings, Defaults());

    // A half-written file would be reported as unreadable at every later start.
    reporter.Messages.clear();
    {
        test::FileSizeLimit limit(100);
        ASSERT_TRUE(LoadSettings(folder.Path(), settings, reporter));
    }
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_EQ(reporter.Messages[0].Text, "Failed to create file \"Velarix.INI\" !");
    EXPECT_TRUE(fs::is_empty(folder.Path()));
    ExpectSameSettings(settings, Defaults());
}

TEST(LoadSettings, AnUnreadableFileIsReportedLeftAloneAndTheDefaultsUsed) {
    const std::string message =
        "Velarix cannot read file VELARIX.INI. Default data used.  \n\nYou can either correct the file format using a "
        "text editor, or just delete it\nso that Velarix can generate a new default .INI file for you.";

    const auto load = [](const test::TemporaryFolder& folder) {
        IniSettings settings;
        settings.InputMode = 1;
        RecordingReporter reporter;
        EXPECT_TRUE(LoadSettings(folder.Path(), settings, reporter));
        EXPECT_EQ(settings.InputMode, 0);
        ExpectSameSettings(settings, Defaults());
        return reporter.Messages;
    };

    test::TemporaryFolder malformed;
    const std::string content = "1.5\n-3 ! a negative count\n";
    malformed.Write("Velarix.INI", content);
    for (int start = 0; start < 2; ++start) {
        const std::vector<Message> messages = load(malformed);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].Text, message);
        EXPECT_EQ(messages[0].Icon, MessageIcon::Warning);
        EXPECT_EQ(malformed.Read("Velarix.INI"), content);
    }

    test::TemporaryFolder dangling;
    fs::create_symlink(dangling.File("elsewhere.INI"), dangling.File("Velarix.INI"));
    ASSERT_EQ(load(dangling).size(), 1u);
    EXPECT_TRUE(fs::is_symlink(dangling.File("Velarix.INI")));
    EXPECT_FALSE(fs::exists(dangling.File("elsewhere.INI")));

    test::TemporaryFolder occupied;
    fs::create_directory(occupied.File("Velarix.INI"));
    ASSERT_EQ(load(occupied).size(), 1u);
    EXPECT_TRUE(fs::is_directory(occupied.File("Velarix.INI")));

    // A pipe without a writer must neither be waited on nor replaced.
    test::TemporaryFolder piped;
    ASSERT_EQ(::mkfifo(piped.File("Velarix.INI").c_str(), 0600), 0);
    ASSERT_EQ(load(piped).size(), 1u);
    EXPECT_TRUE(fs::is_fifo(piped.File("Velarix.INI")));
}

// A small valid file; cases below change one thing in it.
constexpr const char* SMALL =
    "1.5 ! wavelength\n"
    "2\n"
    "1.5 (A)\n"
    "2.5 (B)\n"
    "8 ! energy\n"
    "1\n"
    "8 (A)\n"
    "300\n"
    "1\n"
    "300\n"
    "1\n";

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const auto at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

TEST(ParseSettingsText, ReadsValuesCountsItemsAndMode) {
    const std::optional<IniSettings> small = ParseSettingsText(SMALL);
    ASSERT_TRUE(small);
    EXPECT_EQ(small->InitialWavelength, 1.5);
    EXPECT_EQ(small->WavelengthList, (std::vector<std::string>{"1.5 (A)", "2.5 (B)"}));
    EXPECT_EQ(small->InitialEnergy, 8);
    EXPECT_EQ(small->EnergyList, std::vector<std::string>{"8 (A)"});
    EXPECT_EQ(small->InitialTemperature, 300);
    EXPECT_EQ(small->TemperatureList, std::vector<std::string>{"300"});
    EXPECT_EQ(small->InputMode, 1);
}

struct ParseCase {
    const char* what;
    std::string text;
    bool readable;
    // Checked only when readable.
    double wavelength = 1.5;
    std::size_t wavelengthItems = 2;
    double energy = 8;
    double temperature = 300;
    std::vector<std::string> temperatureItems = {"300"};
    int mode = 1;
};

TEST(ParseSettingsText, EdgeCases) {
    std::string crlf;
    for (const char c : std::string(SMALL)) {
        if (c == '\n') crlf += '\r';
        crlf += c;
    }
    std::string cr = SMALL;
    std::replace(cr.begin(), cr.end(), '\n', '\r');
    const ParseCase cases[] = {
        {"CR LF line ends", crlf, true},
        {"CR line ends", cr, true},
        {"a byte-order mark before the first value", "\xEF\xBB\xBF" + std::string(SMALL), true},
        {"a byte-order mark before a comment", "\xEF\xBB\xBF! settings\r\n" + crlf, true},
        {"comments and blanks between items", Replace(SMALL, "2.5 (B)\n", "\n# a comment\n  ! another\n\n2.5 (B)\n"), true},
        {"no wavelength items", Replace(SMALL, "2\n1.5 (A)\n2.5 (B)\n", "0\n"), true, 1.5, 0},
        {"a comma ends the initial value", Replace(SMALL, "1.5 ! wavelength", "1.25, 3.5 ! two numbers"), true, 1.25},
        {"negative wavelength", Replace(SMALL, "1.5 ! wavelength", "-1.5"), true, 0},
        {"negative energy", Replace(SMALL, "8 ! energy", "-8"), true, 1.5, 2, 0},
        {"negative temperature", Replace(SMALL, "300\n1\n300", "-4\n1\n300"), true, 1.5, 2, 8, 293.15},
        // Beyond every double reads as infinity: no value, so the built-in default, never "inf".
        {"overflowing wavelength", Replace(SMALL, "1.5 ! wavelength", "1e999"), true, 1.540562},
        {"negative overflowing wavelength", Replace(SMALL, "1.5 ! wavelength", "-1e999"), true, 1.540562},
        {"overflowing energy", Replace(SMALL, "8 ! energy", "1e999 ! energy"), true, 1.5, 2, 8.0479879},
        {"overflowing temperature", Replace(SMALL, "300\n1\n300", "1e999\n1\n300"), true, 1.5, 2, 8, 293.15},
        {"largest finite wavelength stays", Replace(SMALL, "1.5 ! wavelength", "1.7976931348623157e308"), true,
         1.7976931348623157e308},
        {"hash and comma inside an item", Replace(SMALL, "1\n300\n1\n", "1\n300,5 (x) # cut here\n1\n"), true, 1.5, 2, 8,
         300, {"300 5 (x)"}},
        {"ends after the last temperature item", Replace(SMALL, "300\n1\n300\n1\n", "300\n1\n300\n"), true, 1.5, 2, 8, 300,
         {"300"}, 0},
        {"mode 2", Replace(SMALL, "300\n1\n300\n1\n", "300\n1\n300\n2\n"), true},
        {"mode -1", Replace(SMALL, "300\n1\n300\n1\n", "300\n1\n300\n-1\n"), true},
        {"mode 0", Replace(SMALL, "300\n1\n300\n1\n", "300\n1\n300\n0 ! wavelength\n"), true, 1.5, 2, 8, 300, {"300"}, 0},
        // One too many: the mode line becomes the last temperature item and the file ends.
        {"temperature count one too large", Replace(SMALL, "300\n1\n300\n1\n", "300\n2\n300\n1\n"), true, 1.5, 2, 8, 300,
         {"300", "1"}, 0},
        // One too many earlier: every later value shifts by a line until a needed line is missing.
        {"wavelength count one too large", Replace(SMALL, "2\n1.5 (A)", "3\n1.5 (A)"), false},
        {"negative count", Replace(SMALL, "2\n1.5 (A)", "-2\n1.5 (A)"), false},
        {"a count without digits is 0", Replace(SMALL, "1\n8 (A)\n", "none\n"), true},
        {"huge count", Replace(SMALL, "1\n8 (A)", "2000000000\n8 (A)"), false},
        {"empty", "", false},
        {"only comments", "! nothing\n# here\n\n", false},
        {"ends before the temperature count", "1.5\n0\n8\n0\n300\n", false},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.what);
        const std::optional<IniSettings> read = ParseSettingsText(c.text);
        ASSERT_EQ(read.has_value(), c.readable);
        if (!read) continue;
        EXPECT_EQ(read->InitialWavelength, c.wavelength);
        EXPECT_EQ(read->WavelengthList.size(), c.wavelengthItems);
        EXPECT_EQ(read->InitialEnergy, c.energy);
        EXPECT_EQ(read->InitialTemperature, c.temperature);
        EXPECT_EQ(read->TemperatureList, c.temperatureItems);
        EXPECT_EQ(read->InputMode, c.mode);
    }
}

}  // namespace
}  // namespace velarix
