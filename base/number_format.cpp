#include "base/number_format.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace velarix {
namespace {

// glibc writes at least two exponent digits, the program's texts at least three.
void WidenExponent(std::string& text) {
    const auto e = text.find('e');
    if (e == std::string::npos || e + 1 >= text.size()) return;
    const std::size_t digits = text.size() - (e + 2);
    if (digits < 3) text.insert(e + 2, 3 - digits, '0');
}

}  // namespace

std::string FormatG(double value, int precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    std::string text(buffer);
    WidenExponent(text);
    return text;
}

void AppendFormattedNumber(std::string& out, double value) {
    const double magnitude = std::fabs(value);
    if (value == 0.0) {  // also -0.0, which the sums produce for cleaned parts
        out += '0';
        return;
    }
    if (magnitude > 1e7 || !(magnitude >= 0.0001)) {
        out += FormatG(value);
        return;
    }
    char buffer[48];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 8);
    const char* end = result.ptr;
    while (end[-1] == '0') --end;  // eight decimals always leave a point before the zeros
    if (end[-1] == '.') --end;
    out.append(static_cast<const char*>(buffer), end);
}

std::string FormatNumber(double value) {
    std::string text;
    AppendFormattedNumber(text, value);
    return text;
}

}  // namespace velarix
