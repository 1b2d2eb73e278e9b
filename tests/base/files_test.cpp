#include <sys/stat.h>

#include <string>

#include <gtest/gtest.h>

#include "base/file_replace.h"
#include "base/module_directory.h"
#include "tests/support/test_paths.h"
#include "base/windows1252.h"

namespace velarix {
namespace {

TEST(ReplaceFileContents, WritesAndReplacesWholeFiles) {
    test::TemporaryFolder folder;
    const std::string path = folder.File("a.txt");
    ASSERT_EQ(ReplaceFileContents(path, "first"), FileWriteResult::Written);
    ASSERT_EQ(ReplaceFileContents(path, "second"), FileWriteResult::Written);
    EXPECT_EQ(folder.Read("a.txt"), "second");
    std::string read;
    ASSERT_TRUE(ReadFileContents(path, read));
    EXPECT_EQ(read, "second");
}

TEST(ReplaceFileContents, LeavesTheOldFileWhenTheFolderCannotTakeANewOne) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into read-only folders";
    test::TemporaryFolder folder;
    folder.Write("good.struct", "good");
    ::chmod(folder.Path().c_str(), 0555);
    EXPECT_EQ(ReplaceFileContents(folder.File("good.struct"), "bad"), FileWriteResult::CannotCreate);
    ::chmod(folder.Path().c_str(), 0755);
    EXPECT_EQ(folder.Read("good.struct"), "good");
}

TEST(ReplaceFileContents, WritesThroughALinkAndKeepsIt) {
    test::TemporaryFolder folder;
    folder.Write("target.struct", "old");
    std::filesystem::create_symlink("target.struct", folder.File("link.struct"));
    ASSERT_EQ(ReplaceFileContents(folder.File("link.struct"), "new"), FileWriteResult::Written);
    EXPECT_TRUE(std::filesystem::is_symlink(folder.File("link.struct")));
    EXPECT_EQ(folder.Read("target.struct"), "new");
}

TEST(ReplaceFileContents, RefusesAFileThatMayNotBeWritten) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may write read-only files";
    test::TemporaryFolder folder;
    folder.Write("kept.struct", "kept");
    ::chmod(folder.File("kept.struct").c_str(), 0444);
    EXPECT_EQ(ReplaceFileContents(folder.File("kept.struct"), "lost"), FileWriteResult::CannotCreate);
    EXPECT_EQ(folder.Read("kept.struct"), "kept");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(ReplaceFileContents, FailsCleanlyWhenTheTargetIsAFolder) {
    test::TemporaryFolder folder;
    std::filesystem::create_directory(folder.File("dir"));
    EXPECT_EQ(ReplaceFileContents(folder.File("dir"), "x"), FileWriteResult::WriteError);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 1);
}

TEST(ModuleDirectory, CutsBeforeTheLastSeparator) {
    EXPECT_EQ(DirectoryOfExecutable("/opt/velarix/bin/velarix"), "/opt/velarix/bin");
    EXPECT_EQ(DirectoryOfExecutable("/velarix"), "");
    EXPECT_EQ(DirectoryOfExecutable("velarix"), "");
    EXPECT_EQ(PathBesideExecutable("/opt/v", "Velarix.Data"), "/opt/v/Velarix.Data");
    EXPECT_FALSE(ModuleDirectory().empty());
}

TEST(Windows1252, ConvertsTheProgramsSpecialCharactersBothWays) {
    EXPECT_EQ(Windows1252ToUtf8("\xC5\xB0\x80"), "\xC3\x85\xC2\xB0\xE2\x82\xAC");
    EXPECT_EQ(Utf8ToWindows1252("\xC3\x85\xC2\xB0\xE2\x82\xAC"), "\xC5\xB0\x80");
    EXPECT_EQ(Utf8ToWindows1252("\xCE\xB1"), "?");  // Greek alpha has no code
    EXPECT_EQ(Utf8ToWindows1252("\xFF"), "?");
}

TEST(Windows1252, EveryByteSurvivesTheWayThroughUtf8) {
    std::string bytes;
    for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
    EXPECT_EQ(Utf8ToWindows1252(Windows1252ToUtf8(bytes)), bytes);
    EXPECT_EQ(Utf8ToWindows1252("\xC2\x80"), "?");  // U+0080 is not the euro sign's byte
}

}  // namespace
}  // namespace velarix
