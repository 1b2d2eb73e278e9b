#include "layers/stack_materials.h"

#include "base/file_replace.h"
#include "structure/cif_file.h"
#include "structure/structure_file.h"

namespace velarix {
namespace {

std::string AtLine(int line, const std::string& message) {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

}  // namespace

std::optional<LayerStack> ResolveStack(const StackDescription& description, const MaterialLookup& lookup,
                                       std::string* problem) {
    auto refuse = [&](int line, const std::string& message) -> std::optional<LayerStack> {
        if (problem != nullptr) *problem = AtLine(line, message);
        return std::nullopt;
    };
    std::map<std::string, EpitaxialMaterial> known;
    std::string why;
    auto material = [&](const std::string& name) -> const EpitaxialMaterial* {
        if (auto found = known.find(name); found != known.end()) return &found->second;
        std::optional<EpitaxialMaterial> looked = lookup(name, &why);
        if (!looked) return nullptr;
        return &known.emplace(name, std::move(*looked)).first->second;
    };

    // Amorphous media reflect X-rays but diffract none, and what their absorption does to the
    // crystal's curve is not modelled: refused rather than left out unseen.
    if (description.SubstrateIsAmorphous())
        return refuse(description.SubstrateLine, "the amorphous substrate " + description.Substrate +
                                                     " has no Bragg reflection; diffraction takes a crystal substrate");
    for (const StackGroupEntry& group : description.Groups)
        for (const StackLayerEntry& entry : group.Layers)
            if (entry.IsAmorphous())
                return refuse(entry.Line, "the amorphous film " + entry.Material.First +
                                              " is for reflectivity; diffraction takes crystalline layers only");

    LayerStack stack;
    stack.Surface = description.Surface;
    const EpitaxialMaterial* substrate = material(description.Substrate);
    if (substrate == nullptr) return refuse(description.SubstrateLine, why);
    stack.Substrate = *substrate;
    const LatticeFamily family = FamilyOf(stack.Substrate.Structure);
    bool anyLayer = false;
    for (const StackGroupEntry& group : description.Groups) {
        LayerGroup resolved;
        resolved.Repeat = group.Repeat;
        for (const StackLayerEntry& entry : group.Layers) {
            anyLayer = true;
            const EpitaxialMaterial* first = material(entry.Material.First);
            if (first == nullptr) return refuse(entry.Line, why);
            StackLayer layer{*first, entry.ThicknessNm, entry.Relaxation};
            if (entry.Material.IsAlloy()) {
                const EpitaxialMaterial* second = material(entry.Material.Second);
                if (second == nullptr) return refuse(entry.Line, why);
                std::optional<EpitaxialMaterial> alloy = MixAlloy(*first, *second, entry.Material.X, &why);
                if (!alloy) return refuse(entry.Line, why);
                layer.Material = std::move(*alloy);
            }
            layer.Material.Name = MaterialText(entry.Material);
            if (FamilyOf(layer.Material.Structure) != family)
                return refuse(entry.Line, layer.Material.Name + " is not of the substrate's crystal system and cannot "
                                                                "grow on " + stack.Substrate.Name + ".");
            resolved.Layers.push_back(std::move(layer));
        }
        stack.Groups.push_back(std::move(resolved));
    }
    if (anyLayer)
        if (auto unsupported = UnsupportedSurface(family, stack.Surface))
            return refuse(description.SubstrateLine, *unsupported);
    return stack;
}

MaterialLookup LibraryMaterialLookup(const std::vector<LibraryCrystal>& library, std::filesystem::path folder,
                                     Reporter& messages) {
    return [&library, folder = std::move(folder), &messages](const std::string& name,
                                                              std::string* problem) -> std::optional<EpitaxialMaterial> {
        auto refuse = [&](std::string message) -> std::optional<EpitaxialMaterial> {
            if (problem != nullptr) *problem = std::move(message);
            return std::nullopt;
        };
        EpitaxialMaterial material;
        material.Name = name;
        if (const LibraryCrystal* crystal = FindCrystal(library, name)) {
            RecordingReporter loading;
            std::optional<StructureRecord> record = LoadLibraryCrystal(*crystal, loading);
            for (const Message& message : loading.Messages) messages.Report(message);
            if (!record) return refuse("the library's " + crystal->Name + " cannot be read.");
            material.Structure = std::move(*record);
            material.Elastic = crystal->Elastic;
            material.StructureType = crystal->StructureType;
            return material;
        }
        std::filesystem::path path(name);
        if (path.is_relative()) path = folder / path;
        if (!PathExists(path.string()))
            return refuse(library.empty() ? "unknown material \"" + name + "\": no crystal library, and no structure file "
                                                                        "of that name"
                                          : UnknownCrystalMessage(library, name) + "; and no structure file of that name");
        if (IsCifPath(path.string())) {
            // A CIF with Velarix's own items, as the library's files have them, brings its
            // elastic constants and structure type along.
            CifFile file;
            if (file.Load(path.string()) != CifFile::LoadResult::Loaded)
                return refuse(CifReadFailureMessage(path.string(), file.Problem()));
            CifReadResult read = file.Read();
            if (!read.Structure) return refuse(CifReadFailureMessage(path.string(), read.Problem));
            for (const std::string& note : read.Structure->Notes) messages.Warn(path.string() + ": " + note);
            material.Structure = std::move(read.Structure->Record);
            if (const CifDescribeResult described = file.Describe(); described.Description) {
                material.Elastic = described.Description->Elastic;
                material.StructureType = described.Description->StructureType;
            }
            return material;
        }
        StructureReadResult read = ReadStructureFile(path.string());
        if (!read.Record) return refuse(name + ": not a structure file that can be read.");
        material.Structure = std::move(*read.Record);
        return material;
    };
}

}  // namespace velarix
