#include "base/text_lines.h"

#include <algorithm>

namespace velarix {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void TrimLeading(std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    text.erase(text.begin(), first);
}

}  // namespace

void NormalizeLine(std::string& line) {
    std::replace(line.begin(), line.end(), ',', ' ');
    std::replace(line.begin(), line.end(), '\t', ' ');
    TrimLeading(line);
    const auto comment = line.find_first_of("!#");
    if (comment == std::string::npos) return;
    line.erase(comment);
    while (!line.empty() && IsBlank(line.back())) line.pop_back();
}

void SplitFields(std::string& line, int count, std::string* fields) {
    for (int i = 0; i < count; ++i) fields[i].clear();
    if (count < 1) return;
    for (int i = 0; i < count - 1; ++i) {
        const auto blank = line.find(' ');
        if (blank == std::string::npos) {
            fields[i] = line;
            return;
        }
        fields[i] = line.substr(0, blank);
        line.erase(0, blank + 1);
        TrimLeading(line);
        if (line.empty()) return;
    }
    fields[count - 1] = line;
}

std::string NextValueLine(std::string_view& text) {
    while (!text.empty()) {
        const auto end = text.find('\n');
        std::string_view raw = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
        std::string line(raw);
        NormalizeLine(line);
        if (!line.empty()) return line;
    }
    return {};
}

}  // namespace velarix
