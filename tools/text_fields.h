#pragma once
// Small readers for the plain-text source tables.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace velarix::databuild {

// The whole file; throws DataSourceError naming the path when it cannot be read.
std::string ReadSourceFile(const std::string& path);

// Lines without their terminators (LF or CR LF).
std::vector<std::string_view> SplitLines(std::string_view text);

// Words separated by blanks or TABs.
std::vector<std::string_view> SplitWords(std::string_view line);

std::string_view TrimBlanks(std::string_view text);

// The whole text must be the number: no trailing characters, no inf or nan.
std::optional<double> ParseReal(std::string_view text);
std::optional<long> ParseInteger(std::string_view text);

}  // namespace velarix::databuild
