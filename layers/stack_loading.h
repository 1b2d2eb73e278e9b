#pragma once
// A stack file read and its materials found, as velarix-calc and the Python module take it:
// names of the crystal library (found from the program's folder) or structure files, relative
// to the stack file's folder. A structure given apart may stand for the stack's substrate.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "base/reporter.h"
#include "layers/layer_stack.h"
#include "layers/stack_file.h"
#include "layers/stack_materials.h"
#include "structure/crystal_structure.h"

namespace velarix {

// A structure in place of the stack's substrate.
struct SubstrateChoice {
    std::string Name;  // as the rows name it
    StructureRecord Structure;
    // A crystal of the library of this name lends its elastic constants and structure type;
    // empty for none.
    std::string LibraryName;
};

// A stack file as read, with the lookup of its materials: for a caller that changes the
// description (a fit) and resolves it again. The lookup leans on the library it holds.
struct StackSource {
    StackDescription Description;
    std::shared_ptr<const std::vector<LibraryCrystal>> Library;
    MaterialLookup Lookup;
};
std::optional<StackSource> OpenStackSource(const std::string& path, const std::filesystem::path& programFolder,
                                           const std::optional<SubstrateChoice>& substrate, Reporter& messages,
                                           std::string* problem);

// Nothing, with the reason in *problem, when the file cannot be read ("line N: ..." as the
// reader says it) or names what cannot be found or strained ("PATH: line N: ..."). Messages
// of the library and of CIF files go to messages.
std::optional<LayerStack> LoadStackFile(const std::string& path, const std::filesystem::path& programFolder,
                                        const std::optional<SubstrateChoice>& substrate, Reporter& messages,
                                        std::string* problem);

}  // namespace velarix
