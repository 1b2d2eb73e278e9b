#pragma once
// Chemical formulas as CIF files write them in _chemical_formula_sum: elements separated by
// blanks, each followed by its count when that is not 1 ("C8 H5 K O4", "Al0.3 Ga0.7 As").

#include <cstddef>
#include <map>
#include <string>
#include <optional>
#include <string_view>

namespace velarix {

// Atoms per formula unit by atomic number; nothing when a part is no element symbol with an
// optional positive count, or an element comes twice.
std::optional<std::map<int, double>> ParseFormulaSum(std::string_view formula);

// Formulas as they are typed: "SiO2", "C22H10N2O5", "Co0.5Fe0.5", "Ca(OH)2". Each element symbol
// (capital letter, optional small letter) is followed by an optional positive count, decimals
// allowed; groups in parentheses take a count after their ')'; an element met again adds up.
// Atoms per formula unit by atomic number; nothing, with the reason in *problem, otherwise.
inline constexpr std::size_t MAX_COMPACT_FORMULA_LENGTH = 200;
std::optional<std::map<int, double>> ParseCompactFormula(std::string_view formula, std::string* problem = nullptr);

}  // namespace velarix
