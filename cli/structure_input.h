#pragma once
// The structure of a velarix-calc command, read as the window's Import reads it: a .struct
// file, a CIF (by its extension .cif, any case), or a crystal of the library named by
// --crystal NAME, with the options that go with any structure.

#include <optional>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "structure/crystal_structure.h"

namespace velarix::cli {

inline constexpr double MAX_DEBYE_TEMPERATURE = 999999;  // K, as the structure editor allows

struct StructureOptions {
    std::string Crystal;                      // --crystal NAME: a crystal of the library instead of a file
    std::string Block;                        // --block NAME: the CIF data block; empty for the first with atoms
    std::optional<double> DebyeTemperature;  // --debye-temperature K: replaces the file's value and every atom's own factor
};

// True for the options above, which take one value each.
bool IsStructureOption(std::string_view option);
// Stores the option's value; the problem for a usage error when the value is not usable.
std::optional<std::string> SetStructureOption(std::string_view option, std::string_view value,
                                              StructureOptions& options);
// The problem for a usage error when the options do not fit the file (a block for a .struct
// file) or name no structure: a file or --crystal, exactly one of the two. path is empty when
// no file was given.
std::optional<std::string> CheckStructureOptions(const std::string& path, const StructureOptions& options);

// On failure, the window's message and, where the reader can tell, the line and what it
// expected there ("FILE:LINE: expected ..."). Atom lines skipped for a symbol that names no
// element are warned about: the format lets them pass, but a label such as "As1" for
// arsenic silently takes atoms out of the crystal. Nothing when the file cannot be used.
std::optional<StructureRecord> ReadCommandStructure(const std::string& path, Reporter& messages);

// Reads the file as its extension says (a .struct file through ReadCommandStructure), or the
// crystal of the library found from moduleDirectory, then applies the options; failures and
// the CIF reader's notes go to messages. An unknown crystal's message names the closest.
// sourcePath, when given, receives the file read: path, or the library's file of the crystal.
std::optional<StructureRecord> LoadStructureRecord(const std::string& path, const StructureOptions& options,
                                                   const std::string& moduleDirectory, Reporter& messages,
                                                   std::string* sourcePath = nullptr);

}  // namespace velarix::cli
