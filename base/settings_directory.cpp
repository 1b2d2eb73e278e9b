#include "base/settings_directory.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <pwd.h>
#include <unistd.h>

namespace velarix {
namespace {

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    return value != nullptr ? std::string(value) : std::string();
}

std::string HomeDirectory() {
    std::string home = Environment("HOME");
    if (!home.empty()) return home;
    // A service or a scrubbed environment may lack HOME; the password database still knows.
    if (const passwd* entry = ::getpwuid(::getuid()); entry != nullptr && entry->pw_dir != nullptr)
        home = entry->pw_dir;
    return home;
}

}  // namespace

std::string UserConfigDirectory() {
    std::string base = Environment("XDG_CONFIG_HOME");
    if (base.empty() || base.front() != '/') {
        const std::string home = HomeDirectory();
        if (home.empty()) return {};
        base = home + "/.config";
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return base + '/' + APP_CONFIG_FOLDER_NAME;
}

bool IsWritableDirectory(const std::string& directory) {
    return !directory.empty() && ::access(directory.c_str(), W_OK) == 0;
}

std::string ChooseSettingsDirectory(const std::string& moduleDirectory,
                                    const std::function<bool(const std::string&)>& isWritable) {
    if (isWritable(moduleDirectory)) return moduleDirectory;
    std::string user = UserConfigDirectory();
    return user.empty() ? moduleDirectory : user;
}

std::string PrepareSettingsDirectory(const std::string& moduleDirectory,
                                     const std::function<bool(const std::string&)>& isWritable) {
    std::string directory = ChooseSettingsDirectory(moduleDirectory, isWritable);
    if (directory != moduleDirectory) {
        std::error_code error;
        std::filesystem::create_directories(directory, error);
    }
    return directory;
}

}  // namespace velarix
