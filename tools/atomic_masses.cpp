#include "tools/atomic_masses.h"

#include <optional>

#include "tools/data_source_error.h"
#include "core/element_symbols.h"
#include "tools/text_fields.h"

namespace velarix::databuild {
namespace {

// The text content of the <scalar> element carrying dictRef="<dictRef>" inside the atom
// element, or empty when the atom has none.
std::optional<std::string_view> ScalarText(std::string_view atom, std::string_view dictRef) {
    const std::string attribute = "dictRef=\"" + std::string(dictRef) + "\"";
    const std::size_t at = atom.find(attribute);
    if (at == std::string_view::npos) return std::nullopt;
    const std::size_t open = atom.rfind('<', at);
    if (open == std::string_view::npos || atom.substr(open, 7) != "<scalar") return std::nullopt;
    const std::size_t contentStart = atom.find('>', at);
    if (contentStart == std::string_view::npos || atom[contentStart - 1] == '/') return std::nullopt;
    const std::size_t contentEnd = atom.find("</scalar>", contentStart);
    if (contentEnd == std::string_view::npos) return std::nullopt;
    return TrimBlanks(atom.substr(contentStart + 1, contentEnd - contentStart - 1));
}

}  // namespace

AtomicMassTable ReadAtomicMasses(const std::string& path) { return ParseAtomicMasses(ReadSourceFile(path), path); }

AtomicMassTable ParseAtomicMasses(std::string_view text, const std::string& source) {
    AtomicMassTable masses{};
    std::array<bool, MAX_ATOMIC_NUMBER + 1> found{};
    for (std::size_t start = text.find("<atom"); start != std::string_view::npos; start = text.find("<atom", start)) {
        const std::size_t nameEnd = start + 5;
        if (nameEnd >= text.size() || (text[nameEnd] != ' ' && text[nameEnd] != '>' && text[nameEnd] != '\n')) {
            start = nameEnd;  // <atomArray> and the like
            continue;
        }
        const std::size_t end = text.find("</atom>", start);
        if (end == std::string_view::npos) throw DataSourceError(source, "an <atom> element is not closed");
        const std::string_view atom = text.substr(start, end - start);
        start = end;

        const auto numberText = ScalarText(atom, "bo:atomicNumber");
        const auto number = numberText ? ParseInteger(*numberText) : std::nullopt;
        if (!number || *number < 1 || *number > MAX_ATOMIC_NUMBER || found[*number]) continue;
        const auto massText = ScalarText(atom, "bo:mass");
        const auto mass = massText ? ParseReal(*massText) : std::nullopt;
        if (!mass || !(*mass > 0))
            throw DataSourceError(source, "no valid bo:mass for atomic number " + std::to_string(*number));
        masses[*number] = *mass;
        found[*number] = true;
    }
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z)
        if (!found[z])
            throw DataSourceError(source, "no atom with bo:atomicNumber " + std::to_string(z) + " (" +
                                              std::string(ElementSymbols[z]) + ")");
    return masses;
}

}  // namespace velarix::databuild
