#include "tools/form_factor_library.h"

#include <optional>
#include <vector>

#include "tools/data_source_error.h"
#include "core/element_symbols.h"
#include "tools/text_fields.h"

namespace velarix::databuild {
namespace {

constexpr std::size_t LINES_PER_ENTRY = 5;
constexpr std::size_t GAUSSIANS = 4;

bool IsComment(std::string_view line) { return line.substr(0, 2) == "AD"; }

std::vector<double> NumbersOf(std::string_view line, std::size_t count, const std::string& where) {
    const auto words = SplitWords(line);
    if (words.size() != count) throw DataSourceError(where, "expected " + std::to_string(count) + " numbers");
    std::vector<double> numbers;
    for (std::string_view word : words) {
        const auto value = ParseReal(word);
        if (!value) throw DataSourceError(where, "malformed number '" + std::string(word) + "'");
        numbers.push_back(*value);
    }
    return numbers;
}

int ElementOfIdentifier(std::string_view identifier) {
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z)
        if (ElementSymbols[z] == identifier) return z;
    return 0;
}

}  // namespace

FormFactorTable ReadFormFactorLibrary(const std::string& path) {
    return ParseFormFactorLibrary(ReadSourceFile(path), path);
}

FormFactorTable ParseFormFactorLibrary(std::string_view text, const std::string& source) {
    struct NumberedLine {
        std::size_t Number;
        std::string_view Text;
    };
    std::vector<NumberedLine> lines;
    const auto all = SplitLines(text);
    for (std::size_t i = 0; i < all.size(); ++i)
        if (!IsComment(all[i]) && !TrimBlanks(all[i]).empty()) lines.push_back({i + 1, all[i]});
    if (lines.size() % LINES_PER_ENTRY != 0)
        throw DataSourceError(source, "entries must be five lines each");

    FormFactorTable table{};
    std::array<bool, MAX_ATOMIC_NUMBER + 1> found{};
    for (std::size_t first = 0; first < lines.size(); first += LINES_PER_ENTRY) {
        auto where = [&](std::size_t offset) {
            return source + ", line " + std::to_string(lines[first + offset].Number);
        };
        const int z = ElementOfIdentifier(TrimBlanks(lines[first].Text));
        const auto header = NumbersOf(lines[first + 1].Text, 3, where(1));
        const auto a = NumbersOf(lines[first + 2].Text, GAUSSIANS, where(2));
        const auto b = NumbersOf(lines[first + 3].Text, GAUSSIANS, where(3));
        NumbersOf(lines[first + 4].Text, GAUSSIANS, where(4));
        if (z == 0 || found[z] || header[0] != z) continue;

        FormFactorCoefficients& coefficients = table[z];
        for (std::size_t i = 0; i < GAUSSIANS; ++i) {
            coefficients[2 * i] = a[i];
            coefficients[2 * i + 1] = b[i];
        }
        coefficients[8] = header[2];
        found[z] = true;
    }
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z)
        if (!found[z])
            throw DataSourceError(source, "no entry for the neutral atom " + std::string(ElementSymbols[z]) +
                                              " (Z = " + std::to_string(z) + ")");
    return table;
}

}  // namespace velarix::databuild
