#pragma once
// The crystal library as velarix-calc reads it: found from the program's folder, its
// messages on standard error with the program's name before them.

#include <optional>
#include <string>
#include <vector>

#include "base/reporter.h"
#include "structure/crystal_library.h"

namespace velarix::cli {

struct ProgramLibrary {
    std::vector<LibraryCrystal> Crystals;
    bool Complete = true;  // false when a file was left out or lacks an item (reported)
};

// Nothing when no library folder is found (reported).
std::optional<ProgramLibrary> ReadProgramLibrary(const std::string& moduleDirectory, Reporter& messages);

// --crystal NAME: the crystal of that name (any case), loaded whole; nothing when the library
// or the name is not there (reported, the name with the closest names of the library).
// sourcePath, when given, receives the path of the crystal's file.
std::optional<StructureRecord> LoadNamedCrystal(const std::string& name, const std::string& moduleDirectory,
                                                Reporter& messages, std::string* sourcePath = nullptr);

}  // namespace velarix::cli
