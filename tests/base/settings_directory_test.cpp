#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include <gtest/gtest.h>

#include "base/settings_directory.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

// Sets or unsets one environment variable for the life of the object.
class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value)
            ::setenv(name, value->c_str(), 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnvironment() {
        if (old_)
            ::setenv(name_, old_->c_str(), 1);
        else
            ::unsetenv(name_);
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    const char* name_;
    std::optional<std::string> old_;
};

struct ConfigCase {
    const char* Name;
    std::optional<std::string> XdgConfigHome;
    std::string Expected;
};

TEST(UserConfigDirectory, FollowsTheXdgBaseDirectoryRule) {
    const ScopedEnvironment home("HOME", "/home/ada");
    const ConfigCase cases[] = {
        {"XDG_CONFIG_HOME set", "/srv/config", "/srv/config/Velarix"},
        {"trailing slashes dropped", "/srv/config//", "/srv/config/Velarix"},
        {"unset", std::nullopt, "/home/ada/.config/Velarix"},
        {"empty", "", "/home/ada/.config/Velarix"},
        // A relative path would name another folder from every working directory.
        {"relative ignored", "config", "/home/ada/.config/Velarix"},
    };
    for (const ConfigCase& c : cases) {
        const ScopedEnvironment xdg("XDG_CONFIG_HOME", c.XdgConfigHome);
        EXPECT_EQ(UserConfigDirectory(), c.Expected) << c.Name;
    }
}

TEST(ChooseSettingsDirectory, KeepsTheProgramFolderWhileItCanBeWritten) {
    const test::TemporaryFolder config;
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.Path());
    std::string asked;
    const auto writable = [&](const std::string& folder) { asked = folder; return true; };
    EXPECT_EQ(ChooseSettingsDirectory("/opt/velarix", writable), "/opt/velarix");
    EXPECT_EQ(asked, "/opt/velarix");
    EXPECT_EQ(ChooseSettingsDirectory("/opt/velarix", [](const std::string&) { return false; }),
              config.Path() + "/Velarix");
}

TEST(PrepareSettingsDirectory, CreatesTheUserFolderOnlyWhenItIsChosen) {
    const test::TemporaryFolder config;
    const test::TemporaryFolder program;
    const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.File("nested"));

    EXPECT_EQ(PrepareSettingsDirectory(program.Path()), program.Path());
    EXPECT_FALSE(std::filesystem::exists(config.File("nested")));

    const std::string chosen = PrepareSettingsDirectory(program.Path(), [](const std::string&) { return false; });
    EXPECT_EQ(chosen, config.File("nested") + "/Velarix");
    EXPECT_TRUE(std::filesystem::is_directory(chosen));
}

TEST(IsWritableDirectory, AsksTheFileSystem) {
    const test::TemporaryFolder folder;
    EXPECT_TRUE(IsWritableDirectory(folder.Path()));
    EXPECT_FALSE(IsWritableDirectory(folder.File("missing")));
    EXPECT_FALSE(IsWritableDirectory(""));
    // Root writes anywhere but on a read-only mount; the install test checks that case.
    if (::geteuid() == 0) GTEST_SKIP() << "root may write into a folder without write permission";
    ::chmod(folder.Path().c_str(), 0555);
    EXPECT_FALSE(IsWritableDirectory(folder.Path()));
    ::chmod(folder.Path().c_str(), 0755);
}

}  // namespace
}  // namespace velarix
