#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "structure/sample_structure.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

namespace fs = std::filesystem;

TEST(SampleFileStep, WritesTheSampleWhenNothingIsThere) {
    test::TemporaryFolder folder;
    EnsureSampleStructureFile(folder.Path());
    EXPECT_EQ(folder.Read("Sample.struct"), std::string(SampleStructureText()));
    EXPECT_EQ(std::distance(fs::directory_iterator(folder.Path()), {}), 1);
}

TEST(SampleFileStep, NeverTouchesWhatIsAlreadyThere) {
    test::TemporaryFolder folder;
    for (const char* content : {"", "damaged \xFF content", "Silicon\n"}) {
        folder.Write("Sample.struct", content);
        EnsureSampleStructureFile(folder.Path());
        EXPECT_EQ(folder.Read("Sample.struct"), content);
    }

    // Unreadable things stay too: a link to nowhere is not followed to create its target,
    // and a folder is not replaced.
    test::TemporaryFolder linked;
    fs::create_symlink(linked.File("elsewhere.struct"), linked.File("Sample.struct"));
    EnsureSampleStructureFile(linked.Path());
    EXPECT_TRUE(fs::is_symlink(linked.File("Sample.struct")));
    EXPECT_FALSE(fs::exists(linked.File("elsewhere.struct")));

    test::TemporaryFolder occupied;
    fs::create_directory(occupied.File("Sample.struct"));
    EnsureSampleStructureFile(occupied.Path());
    EXPECT_TRUE(fs::is_directory(occupied.File("Sample.struct")));
    EXPECT_EQ(std::distance(fs::directory_iterator(occupied.Path()), {}), 1);
}

TEST(SampleFileStep, IsSilentWhenTheFolderIsMissing) {
    test::TemporaryFolder folder;
    EnsureSampleStructureFile(folder.File("no-such-folder"));
    EXPECT_FALSE(fs::exists(folder.File("no-such-folder")));
}

}  // namespace
}  // namespace velarix
