#include "layers/reflectivity_stack.h"

#include <charconv>
#include <functional>
#include <map>

#include "structure/crystal_library.h"

namespace velarix {
namespace {

std::string AtLine(int line, const std::string& message) {
    return line > 0 ? "line " + std::to_string(line) + ": " + message : message;
}

}  // namespace

std::optional<CompositionStack> ResolveCompositionStack(const ElementTables& tables,
                                                        const StackDescription& description,
                                                        const MaterialLookup& lookup, std::string* problem) {
    auto refuse = [&](int line, const std::string& message) -> std::optional<CompositionStack> {
        if (problem != nullptr) *problem = AtLine(line, message);
        return std::nullopt;
    };
    CompositionStack stack;
    std::map<std::string, std::size_t> known;  // by the stack's text, "amorphous " before formulas
    std::string why;
    // The material of a name, index into stack.Materials; nothing with why set.
    auto add = [&](const std::string& key, const std::string& name,
                   const std::function<std::optional<MaterialComposition>()>& make) -> std::optional<std::size_t> {
        if (auto found = known.find(key); found != known.end()) return found->second;
        std::optional<MaterialComposition> made = make();
        if (!made) return std::nullopt;
        stack.Names.push_back(name);
        stack.Materials.push_back(std::move(*made));
        known.emplace(key, stack.Materials.size() - 1);
        return stack.Materials.size() - 1;
    };
    auto amorphous = [&](const std::string& formula, double density) {
        char digits[32];
        const auto written = std::to_chars(digits, digits + sizeof digits, density);
        const std::string key = "amorphous " + formula + "/" + std::string(digits, written.ptr);
        return add(key, formula, [&] { return CompositionOfFormula(formula, density, &why); });
    };
    auto crystal = [&](const MaterialChoice& choice) {
        const std::string name = MaterialText(choice);
        return add(name, name, [&]() -> std::optional<MaterialComposition> {
            std::optional<EpitaxialMaterial> first = lookup(choice.First, &why);
            if (!first) return std::nullopt;
            if (!choice.IsAlloy()) return CompositionOfCell(tables, first->Structure, &why);
            std::optional<EpitaxialMaterial> second = lookup(choice.Second, &why);
            if (!second) return std::nullopt;
            std::optional<EpitaxialMaterial> alloy = MixAlloy(*first, *second, choice.X, &why);
            if (!alloy) return std::nullopt;
            alloy->Structure.CrystalName = name;
            return CompositionOfCell(tables, alloy->Structure, &why);
        });
    };

    const std::optional<std::size_t> substrate =
        description.SubstrateIsAmorphous() ? amorphous(description.Substrate, description.SubstrateDensityGcm3)
                                           : crystal(MaterialChoice{description.Substrate, {}, 0});
    if (!substrate) return refuse(description.SubstrateLine, why);
    stack.SubstrateRoughnessNm = description.SubstrateRoughnessNm;
    for (const StackGroupEntry& group : description.Groups) {
        std::vector<CompositionFilm> films;
        for (const StackLayerEntry& entry : group.Layers) {
            const std::optional<std::size_t> material =
                entry.IsAmorphous() ? amorphous(entry.Material.First, entry.DensityGcm3) : crystal(entry.Material);
            if (!material) return refuse(entry.Line, why);
            films.push_back({*material, entry.ThicknessNm, entry.RoughnessNm});
        }
        const double total = static_cast<double>(stack.Films.size()) +
                             static_cast<double>(group.Repeat) * static_cast<double>(films.size());
        if (total > static_cast<double>(MAX_REFLECTIVITY_FILMS))
            return refuse(group.Line, "more than " + std::to_string(MAX_REFLECTIVITY_FILMS) +
                                          " films with the repeats written out");
        for (int i = 0; i < group.Repeat; ++i) stack.Films.insert(stack.Films.end(), films.begin(), films.end());
    }
    return stack;
}

std::optional<ReflectingStack> OpticsOfStack(const ElementTables& tables, const CompositionStack& stack,
                                             double energyKev, const AnomalousChoice& anomalous, Reporter& reporter,
                                             std::string* problem) {
    std::vector<OpticalConstants> optics;
    for (const MaterialComposition& material : stack.Materials) {
        std::optional<OpticalConstants> constants =
            ComputeOpticalConstants(tables, material, energyKev, anomalous, reporter, problem);
        if (!constants) return std::nullopt;
        optics.push_back(*constants);
    }
    return ReflectingStackOf(stack, optics);
}

ReflectingStack ReflectingStackOf(const CompositionStack& stack, const std::vector<OpticalConstants>& optics) {
    ReflectingStack reflecting;
    reflecting.Substrate = optics.at(0);
    reflecting.SubstrateRoughnessNm = stack.SubstrateRoughnessNm;
    reflecting.Films.reserve(stack.Films.size());
    for (const CompositionFilm& film : stack.Films)
        reflecting.Films.push_back({optics.at(film.Material), film.ThicknessNm, film.RoughnessNm});
    return reflecting;
}

std::optional<CompositionStack> LoadCompositionStack(const ElementTables& tables, const std::string& path,
                                                     const std::filesystem::path& programFolder,
                                                     Reporter& messages, std::string* problem,
                                                     StackDescription* description) {
    const StackReadResult read = ReadStackFile(path);
    if (!read.Stack) {
        if (problem != nullptr) *problem = read.Problem;
        return std::nullopt;
    }
    std::vector<LibraryCrystal> library;
    if (const auto folder = FindCrystalLibrary(programFolder)) library = ReadCrystalLibrary(*folder, messages);
    const MaterialLookup lookup = LibraryMaterialLookup(library, std::filesystem::path(path).parent_path(), messages);
    std::string why;
    std::optional<CompositionStack> stack = ResolveCompositionStack(tables, *read.Stack, lookup, &why);
    if (!stack && problem != nullptr) *problem = path + ": " + why;
    if (stack && description != nullptr) *description = *read.Stack;
    return stack;
}

}  // namespace velarix
