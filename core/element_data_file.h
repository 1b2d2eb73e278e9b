#pragma once
// The binary element data file Velarix.Data: 92 little-endian records, H to U, no header.

#include <memory>
#include <optional>
#include <span>
#include <string>

#include "element_tables.h"
#include "reporter.h"

namespace velarix {

inline constexpr std::string_view ELEMENT_DATA_FILE_NAME = "Velarix.Data";

// Loads moduleDirectory + "/Velarix.Data". On failure the fatal message has been reported
// (stop icon) and the result is empty.
std::unique_ptr<ElementTables> LoadElementData(const std::string& moduleDirectory, Reporter& reporter);

// Decodes the records from bytes; empty when the bytes end early or a count exceeds the
// table limits. Bytes after uranium's record are ignored.
std::unique_ptr<ElementTables> ParseElementData(std::span<const unsigned char> bytes);

// The bytes of the file for the given tables (the inverse of ParseElementData).
std::string SerializeElementData(const ElementTables& tables);

}  // namespace velarix
