#include "layers/stack_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

#include "base/number_parse.h"
#include "base/text_lines.h"
#include "layers/material_composition.h"
#include "structure/chemical_formula.h"

namespace velarix {
namespace {

std::vector<std::string> Words(const std::string& line) {
    std::vector<std::string> words;
    std::size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && line[i] == ' ') ++i;
        const std::size_t start = i;
        while (i < line.size() && line[i] != ' ') ++i;
        if (i > start) words.push_back(line.substr(start, i - start));
    }
    return words;
}

std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c); });
    return text;
}

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

// The shortest text that reads back as the same number.
std::string NumberText(double value) {
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    return error == std::errc() ? std::string(text, end) : std::string("0");
}

std::optional<MaterialChoice> ReadMaterial(const std::string& text, std::string& problem) {
    MaterialChoice material;
    const std::size_t first = text.find(':');
    if (first == std::string::npos) {
        material.First = text;
        return material;
    }
    const std::size_t second = text.find(':', first + 1);
    if (second == std::string::npos || text.find(':', second + 1) != std::string::npos) {
        problem = "an alloy is written A:B:x, not " + Quoted(text);
        return std::nullopt;
    }
    material.First = text.substr(0, first);
    material.Second = text.substr(first + 1, second - first - 1);
    const auto x = ReadFiniteNumber(text.substr(second + 1));
    if (material.First.empty() || material.Second.empty() || !x) {
        problem = "an alloy is written A:B:x, not " + Quoted(text);
        return std::nullopt;
    }
    if (!(*x >= 0 && *x <= 1)) {
        problem = "the fraction x of " + Quoted(text) + " must lie between 0 and 1";
        return std::nullopt;
    }
    material.X = *x;
    return material;
}

// "roughness S": S in nm, 0 to MAX_ROUGHNESS_NM.
std::optional<double> ReadRoughness(const std::string& text, std::string& problem) {
    const auto roughness = ReadFiniteNumber(text);
    if (!roughness || !(*roughness >= 0 && *roughness <= MAX_ROUGHNESS_NM)) {
        problem = "the roughness must be a number of nm from 0 to " + NumberText(MAX_ROUGHNESS_NM) + ", not " +
                  Quoted(text);
        return std::nullopt;
    }
    return roughness;
}

// The formula and density of an amorphous material, checked as the optics will read them.
bool ReadAmorphous(const std::string& formula, const std::string& density, double& densityGcm3,
                   std::string& problem) {
    if (!ParseCompactFormula(formula, &problem)) return false;
    const auto value = ReadFiniteNumber(density);
    if (!value || !(*value >= MIN_MATERIAL_DENSITY && *value <= MAX_MATERIAL_DENSITY)) {
        problem = "the density must be a number of g/cm3 from " + NumberText(MIN_MATERIAL_DENSITY) + " to " +
                  NumberText(MAX_MATERIAL_DENSITY) + ", not " + Quoted(density);
        return false;
    }
    densityGcm3 = *value;
    return true;
}

}  // namespace

std::string LayerThicknessProblem(std::string_view thickness) {
    return "the thickness must be a number of nm from 0 to " +
           std::to_string(static_cast<long long>(MAX_LAYER_THICKNESS_NM)) + " (1 mm), not " +
           Quoted(thickness);
}

std::string StackLayerCountProblem() {
    return "with its repeats written out the stack holds more than " + std::to_string(MAX_STACK_LAYERS) +
           " layers, the most a stack may hold";
}

std::string MaterialText(const MaterialChoice& material) {
    if (!material.IsAlloy()) return material.First;
    return material.First + ":" + material.Second + ":" + NumberText(material.X);
}

StackReadResult ParseStackText(std::string_view text) {
    ValueLineReader reader(text);
    StackDescription stack;
    bool haveSubstrate = false;
    std::optional<StackGroupEntry> open;  // a repeat group up to its 'end'
    auto fail = [&](const std::string& message) {
        return StackReadResult{std::nullopt, "line " + std::to_string(reader.LineNumber()) + ": " + message};
    };

    long long writtenOut = 0;  // layers with the repeats written out
    for (std::string line = reader.Next(); !line.empty(); line = reader.Next()) {
        const std::vector<std::string> words = Words(BlankControlCharacters(line));
        if (words.empty()) continue;  // nothing but control characters
        const std::string keyword = Lower(words.front());
        if (keyword == "substrate") {
            if (haveSubstrate) return fail("a second substrate");
            if (words.size() < 2) return fail("substrate needs a material");
            stack.Substrate = words[1];
            stack.SubstrateLine = reader.LineNumber();
            haveSubstrate = true;
            std::size_t next = 2;
            // "substrate amorphous FORMULA DENSITY": four words or more whose third is no keyword,
            // which no earlier stack file could hold.
            if (Lower(words[1]) == "amorphous" && words.size() >= 4 && Lower(words[2]) != "surface" &&
                Lower(words[2]) != "roughness") {
                std::string problem;
                if (!ReadAmorphous(words[2], words[3], stack.SubstrateDensityGcm3, problem)) return fail(problem);
                stack.Substrate = words[2];
                next = 4;
            }
            bool haveSurface = false, haveRoughness = false;
            while (next < words.size()) {
                const std::string option = Lower(words[next]);
                if (option == "roughness" && !haveRoughness && next + 1 < words.size()) {
                    std::string problem;
                    const auto roughness = ReadRoughness(words[next + 1], problem);
                    if (!roughness) return fail(problem);
                    stack.SubstrateRoughnessNm = *roughness;
                    haveRoughness = true;
                    next += 2;
                    continue;
                }
                if (option != "surface" || haveSurface || stack.SubstrateIsAmorphous())
                    return fail(stack.SubstrateIsAmorphous() ? "after an amorphous substrate only: roughness S"
                                                             : "after the substrate only: surface H K L, roughness S");
                haveSurface = true;
                std::vector<int> indices;
                for (++next; next < words.size() && indices.size() < 4 && Lower(words[next]) != "roughness"; ++next) {
                    const auto index = ReadWholeInteger(words[next]);
                    if (!index || std::abs(*index) > 999)
                        return fail("surface takes whole numbers, not " + Quoted(words[next]));
                    indices.push_back(*index);
                }
                if (indices.size() < 3) return fail("after the substrate only: surface H K L, roughness S");
                if (indices.size() == 4) {
                    // h k i l of a hexagonal cell: i = -(h + k).
                    if (indices[2] != -(indices[0] + indices[1]))
                        return fail("in surface H K I L, I must be -(H + K)");
                    indices.erase(indices.begin() + 2);
                }
                if (indices[0] == 0 && indices[1] == 0 && indices[2] == 0) return fail("surface 0 0 0 has no direction");
                stack.Surface = {indices[0], indices[1], indices[2]};
            }
            continue;
        }
        if (!haveSubstrate) return fail("the stack starts with its substrate");
        if (keyword == "layer" || keyword == "film") {
            const bool film = keyword == "film";
            const std::size_t given = film ? 4 : 3;  // the words before the options
            if (words.size() < given || (words.size() - given) % 2 != 0)
                return fail(film ? "film FORMULA DENSITY THICKNESS [roughness S]"
                                 : "layer MATERIAL THICKNESS [relaxation R] [roughness S]");
            StackLayerEntry layer;
            layer.Line = reader.LineNumber();
            std::string problem;
            if (film) {
                if (!ReadAmorphous(words[1], words[2], layer.DensityGcm3, problem)) return fail(problem);
                layer.Material.First = words[1];
            } else {
                const auto material = ReadMaterial(words[1], problem);
                if (!material) return fail(problem);
                layer.Material = *material;
            }
            const std::string& thicknessText = words[given - 1];
            const auto thickness = ReadFiniteNumber(thicknessText);
            if (!thickness || !(*thickness >= 0 && *thickness <= MAX_LAYER_THICKNESS_NM))
                return fail(LayerThicknessProblem(thicknessText));
            layer.ThicknessNm = *thickness;
            bool haveRelaxation = false, haveRoughness = false;
            for (std::size_t i = given; i < words.size(); i += 2) {
                const std::string option = Lower(words[i]);
                if (option == "relaxation" && !film && !haveRelaxation) {
                    const auto relaxation = ReadFiniteNumber(words[i + 1]);
                    if (!relaxation || !(*relaxation >= 0 && *relaxation <= 1))
                        return fail("the relaxation must lie between 0 and 1, not " + Quoted(words[i + 1]));
                    layer.Relaxation = *relaxation;
                    haveRelaxation = true;
                } else if (option == "roughness" && !haveRoughness) {
                    const auto roughness = ReadRoughness(words[i + 1], problem);
                    if (!roughness) return fail(problem);
                    layer.RoughnessNm = *roughness;
                    haveRoughness = true;
                } else {
                    return fail(film ? "after the thickness only: roughness S"
                                     : "after the thickness only: relaxation R, roughness S");
                }
            }
            writtenOut += open ? open->Repeat : 1;
            if (writtenOut > MAX_STACK_LAYERS) return fail(StackLayerCountProblem());
            if (open)
                open->Layers.push_back(layer);
            else
                stack.Groups.push_back({false, 1, {layer}, layer.Line});
        } else if (keyword == "repeat") {
            if (open) return fail("repeat groups do not nest; end the one begun on line " + std::to_string(open->Line));
            const auto count = words.size() == 2 ? ReadWholeInteger(words[1]) : std::nullopt;
            if (!count || *count < 1 || *count > MAX_REPEAT)
                return fail("repeat needs a count from 1 to " + std::to_string(MAX_REPEAT));
            open = StackGroupEntry{true, *count, {}, reader.LineNumber()};
        } else if (keyword == "end") {
            if (words.size() != 1) return fail("end stands alone");
            if (!open) return fail("end without repeat");
            if (open->Layers.empty()) return fail("the repeat group holds no layer");
            stack.Groups.push_back(std::move(*open));
            open.reset();
        } else {
            return fail("unknown keyword " + Quoted(words.front()) + " (substrate, layer, film, repeat, end)");
        }
    }
    if (open) return fail("the repeat group begun on line " + std::to_string(open->Line) + " has no end");
    if (!haveSubstrate) return {std::nullopt, "the stack names no substrate"};
    return {std::move(stack), {}};
}

StackReadResult ReadStackFile(const std::string& path) {
    std::string bytes;
    switch (ReadWholeFile(path, bytes)) {
    case FileReadResult::Read:
        break;
    case FileReadResult::Missing:
        return {std::nullopt, path + ": no such file"};
    case FileReadResult::Folder:
        return {std::nullopt, path + ": a folder, not a stack file"};
    case FileReadResult::NotAFile:
        return {std::nullopt, path + ": not a regular file"};
    case FileReadResult::TooLarge:
        return {std::nullopt, path + ": too large for a stack file"};
    case FileReadResult::CannotOpen:
    case FileReadResult::ReadError:
        return {std::nullopt, path + ": cannot be read"};
    }
    StackReadResult result = ParseStackText(bytes);
    if (!result.Stack) result.Problem = path + ": " + result.Problem;
    return result;
}

std::string StackText(const StackDescription& stack) {
    std::string text = "# Velarix layer stack: from the substrate up; thicknesses in nm\n";
    const SurfaceIndices& s = stack.Surface;
    const auto roughness = [](double nm) { return nm != 0 ? " roughness " + NumberText(nm) : std::string(); };
    if (stack.SubstrateIsAmorphous())
        text += "substrate amorphous " + stack.Substrate + " " + NumberText(stack.SubstrateDensityGcm3);
    else
        text += "substrate " + stack.Substrate + " surface " + std::to_string(s[0]) + " " + std::to_string(s[1]) +
                " " + std::to_string(s[2]);
    text += roughness(stack.SubstrateRoughnessNm) + "\n";
    for (const StackGroupEntry& group : stack.Groups) {
        const bool repeated = group.Repeated || group.Repeat != 1 || group.Layers.size() != 1;
        if (repeated) text += "repeat " + std::to_string(group.Repeat) + "\n";
        for (const StackLayerEntry& layer : group.Layers) {
            if (layer.IsAmorphous())
                text += "film " + layer.Material.First + " " + NumberText(layer.DensityGcm3) + " " +
                        NumberText(layer.ThicknessNm);
            else
                text += "layer " + MaterialText(layer.Material) + " " + NumberText(layer.ThicknessNm);
            if (layer.Relaxation != 0) text += " relaxation " + NumberText(layer.Relaxation);
            text += roughness(layer.RoughnessNm) + "\n";
        }
        if (repeated) text += "end\n";
    }
    return text;
}

FileWriteResult WriteStackFile(const std::string& path, const StackDescription& stack, int* systemError) {
    return ReplaceFileContents(path, StackText(stack), systemError);
}

}  // namespace velarix
