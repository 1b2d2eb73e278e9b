#include "structure/chemical_formula.h"

#include <cctype>
#include <charconv>
#include <cmath>

#include "core/element_symbols.h"

namespace velarix {

std::optional<std::map<int, double>> ParseFormulaSum(std::string_view formula) {
    std::map<int, double> counts;
    std::size_t i = 0;
    const auto isBlank = [&] { return formula[i] == ' ' || formula[i] == '\t'; };
    while (i < formula.size()) {
        if (isBlank()) {
            ++i;
            continue;
        }
        const std::size_t start = i;
        while (i < formula.size() && i - start < 2 && std::isalpha(static_cast<unsigned char>(formula[i]))) ++i;
        const int z = LookupElementSymbol(formula.substr(start, i - start));
        if (z == 0) return std::nullopt;
        double count = 1;
        if (i < formula.size() && !isBlank()) {
            const auto [end, error] = std::from_chars(formula.data() + i, formula.data() + formula.size(), count);
            if (error != std::errc() || !(count > 0) || !std::isfinite(count)) return std::nullopt;
            i = static_cast<std::size_t>(end - formula.data());
            if (i < formula.size() && !isBlank()) return std::nullopt;
        }
        if (!counts.emplace(z, count).second) return std::nullopt;
    }
    if (counts.empty()) return std::nullopt;
    return counts;
}

}  // namespace velarix

namespace velarix {
namespace {

constexpr int MAX_FORMULA_NESTING = 4;
constexpr double MAX_FORMULA_COUNT = 1e6;

class CompactFormulaReader {
public:
    explicit CompactFormulaReader(std::string_view text) : text_(text) {}

    std::optional<std::map<int, double>> Read(std::string* problem) {
        std::map<int, double> counts;
        if (text_.empty()) return Refuse(problem, "the formula is empty");
        if (text_.size() > MAX_COMPACT_FORMULA_LENGTH)
            return Refuse(problem, "a formula has at most " + std::to_string(MAX_COMPACT_FORMULA_LENGTH) + " characters");
        if (!Group(counts, 1.0, 0) || at_ != text_.size()) {
            if (why_.empty()) why_ = "unexpected \"" + std::string(text_.substr(at_, 1)) + "\"";
            return Refuse(problem, "cannot read the formula \"" + std::string(text_) + "\": " + why_);
        }
        if (counts.empty()) return Refuse(problem, "the formula \"" + std::string(text_) + "\" names no element");
        return counts;
    }

private:
    static std::optional<std::map<int, double>> Refuse(std::string* problem, std::string why) {
        if (problem != nullptr) *problem = std::move(why);
        return std::nullopt;
    }

    bool IsUpper(std::size_t i) const { return i < text_.size() && text_[i] >= 'A' && text_[i] <= 'Z'; }
    bool IsLower(std::size_t i) const { return i < text_.size() && text_[i] >= 'a' && text_[i] <= 'z'; }
    bool IsCountCharacter(std::size_t i) const {
        return i < text_.size() && ((text_[i] >= '0' && text_[i] <= '9') || text_[i] == '.');
    }

    // The count after a symbol or ')': 1 when none is written.
    std::optional<double> Count() {
        const std::size_t start = at_;
        while (IsCountCharacter(at_)) ++at_;
        if (at_ == start) return 1.0;
        double count = 0;
        const auto [end, error] = std::from_chars(text_.data() + start, text_.data() + at_, count);
        if (error != std::errc() || end != text_.data() + at_ || !(count > 0) || !(count <= MAX_FORMULA_COUNT)) {
            why_ = "\"" + std::string(text_.substr(start, at_ - start)) + "\" is no count from above 0 to 1e6";
            return std::nullopt;
        }
        return count;
    }

    // Elements and parenthesised groups up to the end or a ')', each count times factor.
    bool Group(std::map<int, double>& counts, double factor, int depth) {
        while (at_ < text_.size() && text_[at_] != ')') {
            if (text_[at_] == '(') {
                if (depth >= MAX_FORMULA_NESTING) {
                    why_ = "parentheses nest at most " + std::to_string(MAX_FORMULA_NESTING) + " deep";
                    return false;
                }
                ++at_;
                std::map<int, double> inner;
                if (!Group(inner, 1.0, depth + 1)) return false;
                if (at_ >= text_.size()) {
                    why_ = "a \"(\" without its \")\"";
                    return false;
                }
                ++at_;  // ')'
                if (inner.empty()) {
                    why_ = "empty parentheses";
                    return false;
                }
                const std::optional<double> count = Count();
                if (!count) return false;
                for (const auto& [z, n] : inner) counts[z] += n * *count * factor;
                continue;
            }
            if (!IsUpper(at_)) {
                why_ = "an element symbol begins with a capital letter, not \"" + std::string(1, text_[at_]) + "\"";
                return false;
            }
            const std::size_t start = at_++;
            if (IsLower(at_)) ++at_;
            const std::string_view symbol = text_.substr(start, at_ - start);
            const int z = LookupElementSymbol(symbol);
            if (z == 0) {
                why_ = "\"" + std::string(symbol) + "\" is no element symbol (H to U)";
                return false;
            }
            const std::optional<double> count = Count();
            if (!count) return false;
            counts[z] += *count * factor;
        }
        if (depth == 0 && at_ < text_.size()) {
            why_ = "a \")\" without its \"(\"";
            return false;
        }
        return true;
    }

    std::string_view text_;
    std::size_t at_ = 0;
    std::string why_;
};

}  // namespace

std::optional<std::map<int, double>> ParseCompactFormula(std::string_view formula, std::string* problem) {
    return CompactFormulaReader(formula).Read(problem);
}

}  // namespace velarix
