#include <climits>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "base/file_replace.h"
#include "base/number_parse.h"
#include "tests/support/test_paths.h"
#include "base/text_lines.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

TEST(ParseLeadingInteger, FollowsAtoiAndSaturatesBeyondInt) {
    const struct {
        const char* text;
        int value;
    } cases[] = {
        {"8", 8},           {"  -12abc", -12}, {"+7 ! count", 7},       {"\t 3.9", 3},
        {"eight", 0},       {"", 0},           {"- 5", 0},              {"2000000000", 2000000000},
        {"2147483647", INT_MAX},               {"2147483648", INT_MAX}, {"99999999999999999999", INT_MAX},
        {"-2147483648", INT_MIN},              {"-99999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseLeadingInteger(c.text), c.value) << c.text;
    EXPECT_EQ(ParseLeadingInteger(nullptr), 0);
}

std::vector<std::string> AllValueLines(std::string_view text) {
    std::vector<std::string> lines;
    for (std::string line = NextValueLine(text); !line.empty(); line = NextValueLine(text)) lines.push_back(line);
    EXPECT_TRUE(text.empty());
    return lines;
}

TEST(NextValueLine, SkipsBlankAndCommentLinesWithEitherLineEnd) {
    const std::vector<std::string> expected = {"Silicon", "5.43  5.43 5.43", "last"};
    EXPECT_EQ(AllValueLines("! head\n\nSilicon\t! name\n   \n5.43, 5.43\t5.43 # c\n# x\nlast"), expected);
    EXPECT_EQ(AllValueLines("! head\r\n\r\nSilicon\t! name\r\n   \r\n5.43, 5.43\t5.43 # c\r\n# x\r\nlast\r\n"), expected);
    EXPECT_EQ(AllValueLines("! head\r\rSilicon\t! name\r   \r5.43, 5.43\t5.43 # c\r# x\rlast\r"), expected);
    EXPECT_EQ(AllValueLines("Silicon\r"), std::vector<std::string>{"Silicon"});
    // A CR alone ends a line as LF does; CR LF is one line end, LF CR two.
    EXPECT_EQ(AllValueLines("a\rb\n"), (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(AllValueLines("").empty());
    EXPECT_TRUE(AllValueLines("\n\n! only\n#comments\n").empty());
}

// Line numbers count every line end as the user's editor does, blank and comment lines too.
TEST(ValueLineReader, NumbersLinesAlikeForEveryLineEndAndSkipsAByteOrderMark) {
    const struct {
        const char* name;
        std::string_view text;
    } cases[] = {
        {"LF", "! c\n\nfirst\n  \nsecond, 2\n# end\n"},
        {"CR LF", "! c\r\n\r\nfirst\r\n  \r\nsecond, 2\r\n# end\r\n"},
        {"CR", "! c\r\rfirst\r  \rsecond, 2\r# end\r"},
        {"BOM and LF", "\xEF\xBB\xBF! c\n\nfirst\n  \nsecond, 2\n# end"},
        {"BOM and CR", "\xEF\xBB\xBF! c\r\rfirst\r  \rsecond, 2\r# end\r"},
    };
    for (const auto& c : cases) {
        ValueLineReader reader(c.text);
        EXPECT_EQ(reader.Next(), "first") << c.name;
        EXPECT_EQ(reader.LineNumber(), 3) << c.name;
        EXPECT_EQ(reader.Next(), "second  2") << c.name;
        EXPECT_EQ(reader.LineNumber(), 5) << c.name;
        EXPECT_EQ(reader.Next(), "") << c.name;
        EXPECT_EQ(reader.LineNumber(), 6) << c.name;
        EXPECT_EQ(reader.RemainingBytes(), 0u) << c.name;
    }
    // Only at the very start is the mark no part of the text.
    EXPECT_EQ(ValueLineReader("\xEF\xBB\xBFSi").Next(), "Si");
    EXPECT_EQ(ValueLineReader("x\n\xEF\xBB\xBFSi").LineNumber(), 0);
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBB\xBF\xEF\xBB\xBFSi"), "\xEF\xBB\xBFSi");
    EXPECT_EQ(WithoutByteOrderMark("\xEF\xBBSi"), "\xEF\xBBSi");
}

TEST(ReadWholeFile, TellsAMissingFileFromOneThatCannotBeRead) {
    test::TemporaryFolder folder;
    std::string bytes = "stale";
    EXPECT_EQ(ReadWholeFile(folder.File("none"), bytes), FileReadResult::Missing);
    EXPECT_EQ(ReadWholeFile(folder.File("none/below"), bytes), FileReadResult::Missing);
    EXPECT_FALSE(PathExists(folder.File("none")));

    fs::create_symlink(folder.File("gone"), folder.File("dangling"));
    EXPECT_EQ(ReadWholeFile(folder.File("dangling"), bytes), FileReadResult::CannotOpen);
    EXPECT_TRUE(PathExists(folder.File("dangling")));

    fs::create_directory(folder.File("dir"));
    EXPECT_EQ(ReadWholeFile(folder.File("dir"), bytes), FileReadResult::Folder);
    EXPECT_TRUE(bytes.empty());

    folder.Write("file", std::string("a\0b\r\n", 5));
    EXPECT_EQ(ReadWholeFile(folder.File("file"), bytes), FileReadResult::Read);
    EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
}

// Only regular files are read, and none beyond the limit: a device, a pipe or a huge file
// would be read until memory runs out, or, for a pipe without a writer, wait for ever.
TEST(ReadWholeFile, RefusesWhatIsNoRegularFileAndFilesBeyondTheLimit) {
    test::TemporaryFolder folder;
    ASSERT_EQ(::mkfifo(folder.File("pipe").c_str(), 0600), 0);
    folder.Write("ten", "0123456789");
    // Sparse: as large as that to the reader, without taking the disk.
    folder.Write("huge", "");
    fs::resize_file(folder.File("huge"), MAX_READ_FILE_BYTES + 1);

    const struct {
        std::string path;
        std::uint64_t limit;
        FileReadResult expected;
    } cases[] = {
        {"/dev/zero", MAX_READ_FILE_BYTES, FileReadResult::NotAFile},
        {"/dev/null", MAX_READ_FILE_BYTES, FileReadResult::NotAFile},
        {folder.File("pipe"), MAX_READ_FILE_BYTES, FileReadResult::NotAFile},
        {folder.Path(), MAX_READ_FILE_BYTES, FileReadResult::Folder},
        {folder.File("huge"), MAX_READ_FILE_BYTES, FileReadResult::TooLarge},
        {folder.File("ten"), 10, FileReadResult::Read},
        {folder.File("ten"), 9, FileReadResult::TooLarge},
    };
    for (const auto& c : cases) {
        std::string bytes = "stale";
        EXPECT_EQ(ReadWholeFile(c.path, bytes, c.limit), c.expected) << c.path << " " << c.limit;
        EXPECT_EQ(bytes.empty(), c.expected != FileReadResult::Read) << c.path;
    }
    EXPECT_EQ(MAX_READ_FILE_BYTES, 256u * 1024 * 1024);
}

}  // namespace
}  // namespace velarix
