#include "base/module_directory.h"

#include <climits>
#include <unistd.h>

namespace velarix {

std::string DirectoryOfExecutable(const std::string& executablePath) {
    for (std::size_t i = executablePath.size(); i-- > 1;)
        if (executablePath[i] == '/') return executablePath.substr(0, i);
    return {};
}

std::string ModuleDirectory() {
    char buffer[PATH_MAX + 1];
    const ssize_t n = ::readlink("/proc/self/exe", buffer, PATH_MAX);
    if (n <= 0) return {};
    return DirectoryOfExecutable(std::string(buffer, static_cast<std::size_t>(n)));
}

std::string PathBesideExecutable(const std::string& moduleDirectory, std::string_view name) {
    std::string path = moduleDirectory;
    path += '/';
    path += name;
    return path;
}

}  // namespace velarix
