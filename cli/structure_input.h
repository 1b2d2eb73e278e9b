#pragma once
// The structure file of a velarix-calc command, read as the window's Import reads it.

#include <optional>
#include <string>

#include "base/reporter.h"
#include "structure/crystal_structure.h"

namespace velarix::cli {

// On failure, the window's message and, where the reader can tell, the line and what it
// expected there ("FILE:LINE: expected ..."). Atom lines skipped for a symbol that names no
// element are warned about: the format lets them pass, but a label such as "As1" for
// arsenic silently takes atoms out of the crystal. Nothing when the file cannot be used.
std::optional<StructureRecord> ReadCommandStructure(const std::string& path, Reporter& messages);

}  // namespace velarix::cli
