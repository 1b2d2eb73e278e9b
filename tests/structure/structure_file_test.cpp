#include <algorithm>
#include <optional>
#include <ostream>
#include <utility>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/file_replace.h"
#include "tests/support/file_size_limit.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "core/thermal_expansion.h"
#include "structure/sample_structure.h"
#include "structure/structure_file.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

constexpr int SILICON = 14;
constexpr int OXYGEN = 8;

std::string Fixture(const std::string& name) {
    std::string bytes;
    EXPECT_TRUE(ReadFileContents(test::FixturePath("structure/" + name), bytes)) << name;
    return bytes;
}

std::string WithCrLf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        if (c == '\n') out += '\r';
        out += c;
    }
    return out;
}

// Line ends of the classic Mac OS, and of some editors still.
std::string WithCrOnly(std::string text) {
    std::replace(text.begin(), text.end(), '\n', '\r');
    return text;
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The fixture as each kind of line end gives it, and with a byte-order mark before it.
std::vector<std::pair<std::string, std::string>> Variants(const std::string& text) {
    return {{"LF", text},
            {"CR LF", WithCrLf(text)},
            {"CR", WithCrOnly(text)},
            {"BOM and CR LF", std::string(BYTE_ORDER_MARK) + WithCrLf(text)}};
}

void ExpectSilicon(const StructureRecord& record) {
    EXPECT_EQ(record.CrystalName, "Silicon");
    EXPECT_EQ(record.A, 5.4305);
    EXPECT_EQ(record.B, 5.4305);
    EXPECT_EQ(record.C, 5.4305);
    EXPECT_EQ(record.Alpha, 90);
    EXPECT_EQ(record.Beta, 90);
    EXPECT_EQ(record.Gamma, 90);
    EXPECT_EQ(record.DebyeTemperature, 532);
    EXPECT_EQ(record.ExpansionCoefficient, 2.56);
    const double expected[8][3] = {{0, 0, 0},         {0.5, 0.5, 0},       {0.5, 0, 0.5},       {0, 0.5, 0.5},
                                   {0.25, 0.25, 0.25}, {0.75, 0.75, 0.25}, {0.75, 0.25, 0.75}, {0.25, 0.75, 0.75}};
    ASSERT_EQ(record.Atoms.size(), 8u);
    for (std::size_t i = 0; i < 8; ++i) {
        EXPECT_EQ(record.Atoms[i].AtomicNumber, SILICON);
        EXPECT_EQ(record.Atoms[i].X, expected[i][0]);
        EXPECT_EQ(record.Atoms[i].Y, expected[i][1]);
        EXPECT_EQ(record.Atoms[i].Z, expected[i][2]);
        EXPECT_EQ(record.Atoms[i].Occupancy, 1);
    }
}

TEST(SampleStructure, IsTheTwentySevenLinesOfTheSiliconSample) {
    const std::string text(SampleStructureText());
    EXPECT_EQ(text, Fixture("Sample.struct"));
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 26);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    EXPECT_NE(text.back(), '\n');
    EXPECT_NE(text.find("a, b, c (\xC5)"), std::string::npos);
}

TEST(StructureRoundTrip, SampleReadsWritesAndReadsBackAsSilicon) {
    const std::optional<StructureRecord> sample = ParseStructureText(SampleStructureText());
    ASSERT_TRUE(sample);
    ExpectSilicon(*sample);

    const std::string written = FormatStructureText(*sample);
    EXPECT_EQ(written, Fixture("silicon_written.struct"));

    const std::optional<StructureRecord> again = ParseStructureText(written);
    ASSERT_TRUE(again);
    ExpectSilicon(*again);
}

TEST(StructureRoundTrip, ValuesComeBackAsTheWriterRoundedThem) {
    StructureRecord record;
    record.CrystalName = "Odd numbers";
    record.A = 1.0 / 3;
    record.B = 4999.999999999;
    record.C = 0.00012345678;
    record.Alpha = 89.123456789;
    record.Beta = 179.9999;
    record.Gamma = 0.0001;
    record.DebyeTemperature = 999999;
    record.ExpansionCoefficient = -0.000015;
    record.Atoms = {{OXYGEN, -1, 2, 1.0 / 7, 1e-30}, {92, 0.000099, 1e-9, -0.5, 0.123456789}};

    const std::optional<StructureRecord> back = ParseStructureText(FormatStructureText(record));
    ASSERT_TRUE(back);
    const auto rounded = [](double v) { return ParseNumber(FormatNumber(v).c_str()); };
    EXPECT_EQ(back->CrystalName, record.CrystalName);
    EXPECT_EQ(back->A, rounded(record.A));
    EXPECT_EQ(back->B, 5000);
    EXPECT_EQ(back->C, rounded(record.C));
    EXPECT_EQ(back->Alpha, 89.12345679);
    EXPECT_EQ(back->Beta, record.Beta);
    EXPECT_EQ(back->Gamma, record.Gamma);
    EXPECT_EQ(back->DebyeTemperature, record.DebyeTemperature);
    EXPECT_EQ(back->ExpansionCoefficient, -1.5e-5);
    ASSERT_EQ(back->Atoms.size(), 2u);
    EXPECT_EQ(back->Atoms[0].AtomicNumber, OXYGEN);
    EXPECT_EQ(back->Atoms[0].Z, rounded(1.0 / 7));
    EXPECT_EQ(back->Atoms[0].Occupancy, 1e-30);
    EXPECT_EQ(back->Atoms[1].AtomicNumber, 92);
    EXPECT_EQ(back->Atoms[1].X, 9.9e-5);
    EXPECT_EQ(back->Atoms[1].Y, 1e-9);
    EXPECT_EQ(back->Atoms[1].Occupancy, 0.12345679);
}

// What a fixture reads to; failures carry no values.
struct ReadCase {
    const char* file;
    bool readable;
    std::size_t atoms = 0;
    double debye = 0;
    double expansion = 0;
};

void PrintTo(const ReadCase& c, std::ostream* out) { *out << c.file; }

class StructureReaderTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(StructureReaderTest, ReadsTheFixtureAlikeWithEveryLineEndAndAByteOrderMark) {
    const ReadCase& c = GetParam();
    const std::string text = Fixture(c.file);
    std::optional<std::string> name;
    for (const auto& [kind, variant] : Variants(text)) {
        const std::optional<StructureRecord> record = ParseStructureText(variant);
        ASSERT_EQ(record.has_value(), c.readable) << c.file << ", " << kind;
        if (!record) continue;
        EXPECT_EQ(record->Atoms.size(), c.atoms) << c.file << ", " << kind;
        EXPECT_EQ(record->DebyeTemperature, c.debye) << c.file << ", " << kind;
        EXPECT_EQ(record->ExpansionCoefficient, c.expansion) << c.file << ", " << kind;
        if (!name) name = record->CrystalName;
        EXPECT_EQ(record->CrystalName, *name) << c.file << ", " << kind;
        EXPECT_EQ(record->CrystalName.find('\r'), std::string::npos) << c.file;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, StructureReaderTest,
    ::testing::Values(ReadCase{"Sample.struct", true, 8, 532, 2.56},
                      ReadCase{"lattice_with_commas.struct", true, 1},
                      ReadCase{"lattice_two_numbers.struct", false},
                      ReadCase{"lattice_at_bounds.struct", true, 1},
                      ReadCase{"lattice_too_small.struct", false},
                      ReadCase{"lattice_too_large.struct", false},
                      ReadCase{"angle_180.struct", false},
                      ReadCase{"occupancy_replaced.struct", true, 4},
                      ReadCase{"symbol_case.struct", true, 3, 100, 3},
                      ReadCase{"coordinate_out_of_range.struct", false},
                      ReadCase{"count_above_lines.struct", true, 8, 0, 0},
                      ReadCase{"count_below_lines.struct", true, 7, 0, 532},
                      ReadCase{"ends_after_atoms.struct", true, 1, 0, 0},
                      ReadCase{"debye_negative.struct", true, 1, 0, 0},
                      ReadCase{"debye_too_large.struct", true, 1, 0, -999999},
                      ReadCase{"count_zero.struct", false},
                      ReadCase{"count_without_digits.struct", false},
                      ReadCase{"no_known_atom.struct", false},
                      ReadCase{"empty.struct", false},
                      ReadCase{"only_comments.struct", false},
                      ReadCase{"ends_before_count.struct", false},
                      ReadCase{"comments_everywhere.struct", true, 2, 300, -0.5},
                      ReadCase{"huge_count.struct", true, 2},
                      ReadCase{"count_beyond_int.struct", true, 1}),
    [](const auto& info) {
        std::string name = info.param.file;
        name = name.substr(0, name.find('.'));
        for (char& ch : name)
            if (ch == '-') ch = '_';
        return name;
    });

TEST(StructureReader, FieldValuesFollowTheGrammar) {
    const auto read = [](const char* file) {
        std::optional<StructureRecord> record = ParseStructureText(Fixture(file));
        EXPECT_TRUE(record) << file;
        return record.value_or(StructureRecord{});
    };

    const StructureRecord commas = read("lattice_with_commas.struct");
    EXPECT_EQ(commas.C, 5.43);

    const StructureRecord bounds = read("lattice_at_bounds.struct");
    EXPECT_EQ(bounds.A, 0.0001);
    EXPECT_EQ(bounds.B, 5000);
    EXPECT_EQ(bounds.Beta, 179.9999);
    ASSERT_EQ(bounds.Atoms.size(), 1u);
    EXPECT_EQ(bounds.Atoms[0].X, -1);
    EXPECT_EQ(bounds.Atoms[0].Y, 2);

    const StructureRecord occupancies = read("occupancy_replaced.struct");
    ASSERT_EQ(occupancies.Atoms.size(), 4u);
    EXPECT_EQ(occupancies.Atoms[0].Occupancy, 1);
    EXPECT_EQ(occupancies.Atoms[1].Occupancy, 1);
    EXPECT_EQ(occupancies.Atoms[2].Occupancy, 1);
    EXPECT_EQ(occupancies.Atoms[3].Occupancy, 0.25);

    const StructureRecord symbols = read("symbol_case.struct");
    ASSERT_EQ(symbols.Atoms.size(), 3u);
    for (const AtomSite& atom : symbols.Atoms) EXPECT_EQ(atom.AtomicNumber, SILICON);
    EXPECT_EQ(symbols.Atoms[1].X, 0.5);
    EXPECT_EQ(symbols.Atoms[2].Z, 0.5);

    const StructureRecord commented = read("comments_everywhere.struct");
    EXPECT_EQ(commented.CrystalName, "Quartz-like name with words");
    EXPECT_EQ(commented.C, 5.4052);
    EXPECT_EQ(commented.Gamma, 120);
    ASSERT_EQ(commented.Atoms.size(), 2u);
    EXPECT_EQ(commented.Atoms[0].AtomicNumber, OXYGEN);
    EXPECT_EQ(commented.Atoms[0].Occupancy, 0.5);
    EXPECT_EQ(commented.Atoms[1].X, 0.4697);
}

// Where the reader stopped and what it wanted there, for messages that point at the line.
TEST(StructureReader, NotesTheLineAndWhatItExpectedThere) {
    const struct {
        const char* file;
        int line;  // 0: the file ended
        const char* expected;
        const char* found;
    } cases[] = {
        {"lattice_two_numbers.struct", 3, "the lattice constants a, b, c (angstrom), three numbers from 0.0001 to 5000",
         "5.43 5.43"},
        {"angle_180.struct", 3, "the cell angles alpha, beta, gamma (degrees), three numbers from 0.0001 to 179.9999",
         "90 90 180"},
        {"count_zero.struct", 4, "the number of atoms, a whole number of at least 1", "0"},
        {"count_without_digits.struct", 4, "the number of atoms, a whole number of at least 1", "eight"},
        {"coordinate_out_of_range.struct", 5, "an atom, an element symbol and x, y, z from -1 to 2 (and an occupancy)",
         "Si 2.5 0 0 1"},
        {"ends_before_count.struct", 0, "the number of atoms, a whole number of at least 1", ""},
        {"no_known_atom.struct", 0, "at least one atom line with a known element symbol", ""},
        {"empty.struct", 0, "the crystal name", ""},
        {"only_comments.struct", 0, "the crystal name", ""},
    };
    for (const auto& c : cases)
        for (const auto& [kind, variant] : Variants(Fixture(c.file))) {
            StructureTextNotes notes;
            EXPECT_FALSE(ParseStructureText(variant, notes)) << c.file;
            EXPECT_EQ(notes.Problem.Number, c.line) << c.file << ", " << kind;
            EXPECT_EQ(notes.Problem.Text, c.found) << c.file << ", " << kind;
            EXPECT_EQ(notes.Expected, c.expected) << c.file << ", " << kind;
        }

    StructureTextNotes notes;
    notes.Expected = "stale";
    ASSERT_TRUE(ParseStructureText(SampleStructureText(), notes));
    EXPECT_EQ(notes.Expected, "");
    EXPECT_EQ(notes.SkippedAtomLineCount, 0);
}

// Atom lines whose symbol names no element are skipped, as the format allows, but noted.
TEST(StructureReader, NotesTheAtomLinesItSkips) {
    using Line = std::pair<int, std::string>;
    const auto skipped = [](const std::string& text) {
        StructureTextNotes notes;
        EXPECT_TRUE(ParseStructureText(text, notes));
        std::vector<Line> lines;
        for (const auto& line : notes.SkippedAtomLines) lines.emplace_back(line.Number, line.Text);
        return std::make_pair(lines, notes.SkippedAtomLineCount);
    };
    EXPECT_EQ(skipped(Fixture("symbol_case.struct")),
              std::make_pair(std::vector<Line>{{7, "Si1 0.1 0.1 0.1 1"}, {9, "Q 0.2 0.2 0.2 1"}}, 2LL));
    // A count above the atom lines takes the Debye and expansion lines for atoms.
    EXPECT_EQ(skipped(WithCrOnly(Fixture("count_above_lines.struct"))),
              std::make_pair(std::vector<Line>{{14, "532"}, {15, "2.56"}}, 2LL));
    EXPECT_EQ(skipped(Fixture("Sample.struct")).second, 0);

    // Many skipped lines: all counted, the first twenty kept, long texts shortened.
    std::string text = "Many\n5 5 5\n90 90 90\n100\nSi 0 0 0\n";
    for (int i = 0; i < 30; ++i) text += "As" + std::to_string(i) + " 0.25 0.25 0.25 " + std::string(100, '1') + "\n";
    StructureTextNotes notes;
    ASSERT_TRUE(ParseStructureText(text, notes));
    EXPECT_EQ(notes.SkippedAtomLineCount, 30);
    ASSERT_EQ(notes.SkippedAtomLines.size(), 20u);
    EXPECT_EQ(notes.SkippedAtomLines[19].Number, 25);
    EXPECT_EQ(notes.SkippedAtomLines[19].Text, ("As19 0.25 0.25 0.25 " + std::string(100, '1')).substr(0, 80) + "...");
}

// Control characters in a name would act on the terminal or the next file instead of showing.
TEST(StructureReader, ControlCharactersInTheNameBecomeBlanks) {
    const struct {
        std::string nameLine;
        const char* name;  // empty: refused for want of a name
    } cases[] = {
        {"Si\x1b[31m red", "Si [31m red"},
        {std::string("Ga\0As", 5), "Ga As"},
        {"Ge\x7f\x01\x1f", "Ge"},
        {"\x07 Diamond\x08", "Diamond"},
        {"Caf\xe9 \x80\x9d", "Caf\xe9 \x80\x9d"},  // Windows-1252 letters stay
        {"\x1b\x1b", ""},
    };
    for (const auto& c : cases) {
        const std::string text = c.nameLine + "\n5 5 5\n90 90 90\n1\nSi 0 0 0\n";
        StructureTextNotes notes;
        const std::optional<StructureRecord> record = ParseStructureText(text, notes);
        if (*c.name == '\0') {
            EXPECT_FALSE(record) << c.nameLine;
            EXPECT_EQ(notes.Expected, "the crystal name");
            EXPECT_EQ(notes.Problem.Text, "  ");
            continue;
        }
        ASSERT_TRUE(record) << c.nameLine;
        EXPECT_EQ(record->CrystalName, c.name);
        EXPECT_EQ(ParseStructureText(FormatStructureText(*record))->CrystalName, c.name);
    }
    // Skipped atom lines are quoted in messages: without their controls.
    StructureTextNotes notes;
    ASSERT_TRUE(ParseStructureText("Si\n5 5 5\n90 90 90\n2\nSi 0 0 0\nXx\x1b]0;title\x07 0 0 0\n", notes));
    ASSERT_EQ(notes.SkippedAtomLines.size(), 1u);
    EXPECT_EQ(notes.SkippedAtomLines[0].Text, "Xx ]0;title  0 0 0");
}

TEST(StructureReader, AClaimedCountReservesNoMoreThanTheFileCanHold) {
    const std::optional<StructureRecord> record = ParseStructureText(Fixture("huge_count.struct"));
    ASSERT_TRUE(record);
    EXPECT_LT(record->Atoms.capacity(), 1000u);
}

TEST(StructureFile, ReadFailuresTellOpeningFromReading) {
    test::TemporaryFolder folder;
    EXPECT_EQ(ReadStructureFile(folder.File("none.struct")).Failure, StructureReadFailure::CannotOpen);
    std::filesystem::create_symlink(folder.File("gone"), folder.File("dangling.struct"));
    EXPECT_EQ(ReadStructureFile(folder.File("dangling.struct")).Failure, StructureReadFailure::CannotOpen);
    std::filesystem::create_directory(folder.File("folder.struct"));
    EXPECT_EQ(ReadStructureFile(folder.File("folder.struct")).Failure, StructureReadFailure::Folder);
    EXPECT_EQ(ReadStructureFile(folder.File("folder.struct/")).Failure, StructureReadFailure::Folder);
    EXPECT_EQ(ReadStructureFile("/dev/zero").Failure, StructureReadFailure::NotAFile);
    folder.Write("huge.struct", std::string(SampleStructureText()));
    std::filesystem::resize_file(folder.File("huge.struct"), MAX_READ_FILE_BYTES + 1);  // sparse
    EXPECT_EQ(ReadStructureFile(folder.File("huge.struct")).Failure, StructureReadFailure::TooLarge);

    const StructureReadResult bad = ReadStructureFile(test::FixturePath("structure/count_zero.struct"));
    EXPECT_EQ(bad.Failure, StructureReadFailure::CannotRead);
    EXPECT_FALSE(bad.Record);
    EXPECT_EQ(bad.Notes.Problem.Number, 4);

    const StructureReadResult good = ReadStructureFile(test::FixturePath("structure/Sample.struct"));
    ASSERT_EQ(good.Failure, StructureReadFailure::None);
    ASSERT_TRUE(good.Record);
    ExpectSilicon(*good.Record);
}

TEST(StructureFile, WritesTheWritersBytesAndReplacesAnExistingFile) {
    test::TemporaryFolder folder;
    const std::string path = folder.File("si.struct");
    folder.Write("si.struct", "an older and much longer file that must be replaced as a whole\n");
    const StructureRecord silicon = *ParseStructureText(SampleStructureText());
    ASSERT_EQ(WriteStructureFile(path, silicon), StructureWriteFailure::None);
    EXPECT_EQ(folder.Read("si.struct"), Fixture("silicon_written.struct"));
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

// A .struct file holds one Debye temperature and one expansion coefficient: what it cannot keep
// is told by one message, and nothing when it keeps everything.
TEST(StructureFile, TellsWhatTheTextCannotKeep) {
    const StructureRecord silicon = *ParseStructureText(SampleStructureText());
    StructureRecord ownB = silicon;
    ownB.Atoms.front().DisplacementB = 0.4632;
    ownB.Atoms.front().DisplacementTemperature = 295;
    StructureRecord ownBNoDebye = ownB;
    ownBNoDebye.DebyeTemperature = 0;
    StructureRecord law = silicon;
    law.ThermalLaw = ExpansionLaw::SiliconOkadaTokumaru1984;
    StructureRecord both = ownB;
    both.ThermalLaw = law.ThermalLaw;
    const struct {
        const char* what;
        const StructureRecord& record;
        std::vector<std::string> words, absent;
    } cases[] = {
        {"nothing lost", silicon, {}, {}},
        {"own B", ownB, {"\"x.struct\"", "atoms' own measured B are not written",
                         "Debye temperature " + FormatNumber(silicon.DebyeTemperature) + " K for every atom"},
         {"expansion"}},
        {"own B, no Debye temperature", ownBNoDebye, {"no temperature factor at all"}, {"every atom"}},
        {"law", law, {"Okada and Tokumaru", FormatNumber(silicon.ExpansionCoefficient) + " x 10^-6/K"}, {" B "}},
        {"both", both, {"measured B", "; it holds one linear expansion coefficient"}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string message = StructureWriteLossMessage("x.struct", c.record);
        if (c.words.empty()) EXPECT_EQ(message, "");
        for (const std::string& word : c.words) EXPECT_THAT(message, HasSubstr(word));
        for (const std::string& word : c.absent) EXPECT_THAT(message, Not(HasSubstr(word)));
    }
}

TEST(StructureFile, AFailedWriteLeavesTheOldFileAndGivesItsMessage) {
    test::TemporaryFolder folder;
    const StructureRecord silicon = *ParseStructureText(SampleStructureText());

    const std::string missingFolder = folder.File("missing/si.struct");
    EXPECT_EQ(WriteStructureFile(missingFolder, silicon), StructureWriteFailure::CannotCreate);

    // A folder in the way: the new file cannot take its place, and the folder keeps its content.
    std::filesystem::create_directory(folder.File("taken.struct"));
    folder.Write("taken.struct/inside", "kept");
    EXPECT_EQ(WriteStructureFile(folder.File("taken.struct"), silicon), StructureWriteFailure::WriteError);
    EXPECT_EQ(folder.Read("taken.struct/inside"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);

    // Creating works, writing does not: the old file must survive whole.
    folder.Write("si.struct", "old content");
    {
        test::FileSizeLimit limit(64);
        EXPECT_EQ(WriteStructureFile(folder.File("si.struct"), silicon), StructureWriteFailure::WriteError);
    }
    EXPECT_EQ(folder.Read("si.struct"), "old content");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2);

    RecordingReporter reporter;
    ReportStructureWriteFailure(StructureWriteFailure::CannotCreate, missingFolder, reporter);
    ReportStructureWriteFailure(StructureWriteFailure::WriteError, "/data/si.struct", reporter);
    ReportStructureWriteFailure(StructureWriteFailure::NoMemory, "/data/si.struct", reporter);
    ReportStructureWriteFailure(StructureWriteFailure::None, "/data/si.struct", reporter);
    ASSERT_EQ(reporter.Messages.size(), 3u);
    const std::vector<Message> withoutReasons = reporter.Messages;
    EXPECT_EQ(reporter.Messages[0].Text, "Velarix cannot create the file \"" + missingFolder + "\" !");
    EXPECT_EQ(reporter.Messages[0].Icon, MessageIcon::Warning);
    EXPECT_EQ(reporter.Messages[1].Text, "Error occurred in saving the structure into file\n\n /data/si.struct !   ");
    EXPECT_EQ(reporter.Messages[1].Caption, "Velarix");
    EXPECT_EQ(reporter.Messages[2].Text, "There is no enough memory!  ");
    EXPECT_EQ(reporter.Messages[2].Icon, MessageIcon::Stop);

    // The system's reason follows the message: the writer hands it out with the failure.
    const struct {
        std::string path;
        StructureWriteFailure failure;
        std::string reason;
    } cases[] = {
        {missingFolder, StructureWriteFailure::CannotCreate, "No such file or directory"},
        {folder.File(std::string(300, 's') + ".struct"), StructureWriteFailure::WriteError, "File name too long"},
        {folder.File("taken.struct"), StructureWriteFailure::WriteError, "Is a directory"},
    };
    for (const auto& c : cases) {
        int systemError = 0;
        ASSERT_EQ(WriteStructureFile(c.path, silicon, &systemError), c.failure) << c.path;
        RecordingReporter explained;
        ReportStructureWriteFailure(c.failure, c.path, explained, systemError);
        ASSERT_EQ(explained.Messages.size(), 1u);
        const std::string plain = c.failure == StructureWriteFailure::CannotCreate ? withoutReasons[0].Text
                                                                                   : StructureWriteFailureMessage(c.path);
        EXPECT_EQ(explained.Messages[0].Text, plain + "\n\n" + c.reason + ".") << c.path;
    }
}

TEST(StructureFile, ReadFailureMessagesNameTheFile) {
    RecordingReporter reporter;
    ReportStructureReadFailure(StructureReadFailure::CannotOpen, "/home/u/my si.struct", reporter);
    ReportStructureReadFailure(StructureReadFailure::CannotRead, "/home/u/my si.struct", reporter);
    ReportStructureReadFailure(StructureReadFailure::None, "/home/u/my si.struct", reporter);
    ASSERT_EQ(reporter.Messages.size(), 2u);
    EXPECT_EQ(reporter.Messages[0].Text, "Velarix cannot open the file \"my si.struct\" !  ");
    EXPECT_EQ(reporter.Messages[0].Caption, "Velarix");
    EXPECT_EQ(reporter.Messages[1].Text,
              "/home/u/my si.struct\nVelarix cannot read this file.\n\nPlease use a text editor to correct possible "
              "wrong format in this file.     \nYou can refer to file \"Sample.struct\" for correct format.");
    EXPECT_EQ(reporter.Messages[1].Caption, "Error in Reading Structure File");
    EXPECT_EQ(reporter.Messages[1].Icon, MessageIcon::Warning);
}

// What no file name can be cut from, and what is no file, is named by the path as given.
TEST(StructureFile, MessagesForWhatIsNoFileNameThePathAsGiven) {
    const struct {
        StructureReadFailure failure;
        const char* path;
        const char* text;
    } cases[] = {
        {StructureReadFailure::CannotOpen, "data/", "Velarix cannot open the file \"data/\" !  "},
        {StructureReadFailure::CannotOpen, "/", "Velarix cannot open the file \"/\" !  "},
        {StructureReadFailure::Folder, "data/", "Velarix cannot read \"data/\": it is a folder, not a file.  "},
        {StructureReadFailure::NotAFile, "/dev/zero",
         "Velarix cannot read \"/dev/zero\": it is a device, a pipe or a socket, not a file.  "},
        {StructureReadFailure::TooLarge, "/data/big.struct",
         "Velarix cannot read \"/data/big.struct\": the file is larger than 256 MiB.  "},
    };
    for (const auto& c : cases) {
        RecordingReporter reporter;
        ReportStructureReadFailure(c.failure, c.path, reporter);
        ASSERT_EQ(reporter.Messages.size(), 1u) << c.path;
        EXPECT_EQ(reporter.Messages[0].Text, c.text);
        EXPECT_EQ(reporter.Messages[0].Caption, "Velarix");
        EXPECT_EQ(reporter.Messages[0].Icon, MessageIcon::Warning);
    }
}

}  // namespace
}  // namespace velarix
