#include "layers/stack_loading.h"

#include <vector>

#include "layers/stack_file.h"
#include "layers/stack_materials.h"
#include "structure/crystal_library.h"

namespace velarix {

std::optional<StackSource> OpenStackSource(const std::string& path, const std::filesystem::path& programFolder,
                                           const std::optional<SubstrateChoice>& substrate, Reporter& messages,
                                           std::string* problem) {
    const StackReadResult read = ReadStackFile(path);
    if (!read.Stack) {
        if (problem != nullptr) *problem = read.Problem;
        return std::nullopt;
    }
    auto library = std::make_shared<std::vector<LibraryCrystal>>();
    if (const auto folder = FindCrystalLibrary(programFolder)) *library = ReadCrystalLibrary(*folder, messages);
    StackSource source{*read.Stack, library, {}};
    MaterialLookup lookup = LibraryMaterialLookup(*library, std::filesystem::path(path).parent_path(), messages);
    if (substrate) {
        EpitaxialMaterial given{substrate->Name, substrate->Structure, {}, {}};
        const LibraryCrystal* crystal =
            substrate->LibraryName.empty() ? nullptr : FindCrystal(*library, substrate->LibraryName);
        if (crystal != nullptr) {
            given.Elastic = crystal->Elastic;
            given.StructureType = crystal->StructureType;
        }
        source.Description.Substrate = given.Name;
        lookup = [given = std::move(given), files = std::move(lookup)](
                     const std::string& name, std::string* why) -> std::optional<EpitaxialMaterial> {
            return name == given.Name ? std::optional(given) : files(name, why);
        };
    }
    source.Lookup = std::move(lookup);
    return source;
}

std::optional<LayerStack> LoadStackFile(const std::string& path, const std::filesystem::path& programFolder,
                                        const std::optional<SubstrateChoice>& substrate, Reporter& messages,
                                        std::string* problem) {
    const std::optional<StackSource> source = OpenStackSource(path, programFolder, substrate, messages, problem);
    if (!source) return std::nullopt;
    std::string why;
    std::optional<LayerStack> stack = ResolveStack(source->Description, source->Lookup, &why);
    if (!stack) {
        if (problem != nullptr) *problem = path + ": " + why;
        return std::nullopt;
    }
    return stack;
}

}  // namespace velarix
