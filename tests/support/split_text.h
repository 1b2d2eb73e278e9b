#pragma once
// Cells of a tab-separated table and lines of a text, as the command-line tests read them.

#include <string>
#include <vector>

namespace velarix::test {

// Every part between separators, empty ones included ("a\t\tb" has three).
inline std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= text.size(); ++i)
        if (i == text.size() || text[i] == separator) {
            parts.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    return parts;
}

}  // namespace velarix::test
