#pragma once
// The directory of the running executable, without a trailing separator. Every file that
// lies beside the executable (Velarix.Data, Velarix.INI, Sample.struct) is addressed through it.

#include <string>
#include <string_view>

namespace velarix {

std::string ModuleDirectory();

// The directory part of an executable path: the text before the last '/', scanning from the
// end down to position 1 (a '/' at position 0 is never taken); empty when there is none.
std::string DirectoryOfExecutable(const std::string& executablePath);

// moduleDirectory + "/" + name.
std::string PathBesideExecutable(const std::string& moduleDirectory, std::string_view name);

}  // namespace velarix
