#pragma once
// The binary element data file Velarix.Data: 92 little-endian records, H to U, no header.

#include <cstddef>
#include <memory>
#include <span>
#include <string>
#include <string_view>

#include "core/element_tables.h"
#include "base/reporter.h"

namespace velarix {

inline constexpr std::string_view ELEMENT_DATA_FILE_NAME = "Velarix.Data";

// The longest the 92 records can be: every element with the full 24 orbitals of 11 points.
inline constexpr std::size_t MAX_ELEMENT_DATA_SIZE =
    MAX_ATOMIC_NUMBER * (8 * (29 + MAX_ORBITALS) + 1 + 16 + MAX_ORBITALS * (2 + 16 * MAX_POINTS));

// Loads moduleDirectory + "/Velarix.Data". On failure the fatal message has been reported
// (stop icon) and the result is empty.
std::unique_ptr<ElementTables> LoadElementData(const std::string& moduleDirectory, Reporter& reporter);

// Decodes the records from bytes; empty when the bytes end early or a count exceeds the
// table limits. Bytes after uranium's record are ignored. Throws only std::bad_alloc.
std::unique_ptr<ElementTables> ParseElementData(std::span<const unsigned char> bytes);

// The bytes of the file for the given tables (the inverse of ParseElementData). Counts are
// written as they stand; the items written for them never go beyond the table limits.
std::string SerializeElementData(const ElementTables& tables);

}  // namespace velarix
