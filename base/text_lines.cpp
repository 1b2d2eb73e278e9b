#include "base/text_lines.h"

#include <algorithm>

namespace velarix {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

void TrimLeading(std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), IsBlank);
    text.erase(text.begin(), first);
}

constexpr std::string_view BYTE_ORDER_MARK = "\xEF\xBB\xBF";

// The next line as it stands, without its line end, removed from the front of text.
std::string_view TakeLine(std::string_view& text) {
    const auto end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        const bool crLf = text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n';
        text.remove_prefix(end + (crLf ? 2 : 1));
    }
    return line;
}

// The next line that is not blank after NormalizeLine; lines counts every line taken.
std::string TakeValueLine(std::string_view& text, int& lines) {
    while (!text.empty()) {
        std::string line(TakeLine(text));
        ++lines;
        NormalizeLine(line);
        if (!line.empty()) return line;
    }
    return {};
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

std::string BlankControlCharacters(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == '\x7F') c = ' ';
    return out;
}

std::string_view WithoutByteOrderMark(std::string_view text) {
    if (text.starts_with(BYTE_ORDER_MARK)) text.remove_prefix(BYTE_ORDER_MARK.size());
    return text;
}

std::string NextValueLine(std::string_view& text) {
    int lines = 0;
    return TakeValueLine(text, lines);
}

std::string ValueLineReader::Next() { return TakeValueLine(rest_, lineNumber_); }

std::string_view TakeRawLine(std::string_view& text) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    if (end == std::string_view::npos) {
        text = {};
    } else {
        text.remove_prefix(end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1));
    }
    return line;
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

}  // namespace velarix
