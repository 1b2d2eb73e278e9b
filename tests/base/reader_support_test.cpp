#include <climits>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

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
    EXPECT_EQ(AllValueLines("Silicon\r"), std::vector<std::string>{"Silicon"});
    // Only a CR that ends a line goes; one inside a line is the line's own.
    EXPECT_EQ(AllValueLines("a\rb\n"), std::vector<std::string>{"a\rb"});
    EXPECT_TRUE(AllValueLines("").empty());
    EXPECT_TRUE(AllValueLines("\n\n! only\n#comments\n").empty());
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
    EXPECT_EQ(ReadWholeFile(folder.File("dir"), bytes), FileReadResult::ReadError);
    EXPECT_TRUE(bytes.empty());

    folder.Write("file", std::string("a\0b\r\n", 5));
    EXPECT_EQ(ReadWholeFile(folder.File("file"), bytes), FileReadResult::Read);
    EXPECT_EQ(bytes, std::string("a\0b\r\n", 5));
}

}  // namespace
}  // namespace velarix
