#include "base/number_format.h"

#include <bit>
#include <cmath>
#include <cstdint>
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

// The two digits of n < 100 at out; returns out + 2.
char* WritePair(char* out, unsigned n) {
    static constexpr char PAIRS[] =
        "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
        "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
        "8081828384858687888990919293949596979899";
    std::memcpy(out, PAIRS + 2 * n, 2);
    return out + 2;
}

// ".dddddddd" of decimals (eight digits) at out without its trailing zeros, nothing for 0;
// returns its end.
char* WriteDecimals(char* out, std::uint32_t decimals) {
    if (decimals == 0) return out;
    *out = '.';
    WritePair(WritePair(WritePair(WritePair(out + 1, decimals / 1'000'000), decimals / 10'000 % 100), decimals / 100 % 100),
              decimals % 100);
    char* end = out + 9;
    while (end[-1] == '0') --end;  // a decimal other than zero stops it
    return end;
}

char* WriteFixedEightDecimals(char* out, double value) {
    // |value| = m 2^e with m a 53-bit integer; e < 0 for every value up to 1e7. The scaled value
    // m 10^8 2^e is then exact in 128 bits (m 10^8 < 2^80), and its rounding to an integer is
    // that of the decimal expansion of the double itself: half-way cases to even, as
    // std::to_chars and printf round them.
    const auto bits = std::bit_cast<std::uint64_t>(value);
    const auto biased = static_cast<int>((bits >> 52) & 0x7ff);  // a normal number here
    const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
    const int shift = 1075 - biased;  // |value| = mantissa 2^-shift
    using Wide = unsigned __int128;
    const Wide scaled = static_cast<Wide>(mantissa) * 100'000'000u;
    auto units = static_cast<std::uint64_t>(scaled >> shift);  // shift from 29 (1e7) to 66 (1e-4)
    const Wide rest = scaled - (static_cast<Wide>(units) << shift);
    const Wide half = static_cast<Wide>(1) << (shift - 1);
    if (rest > half || (rest == half && (units & 1) != 0)) ++units;
    if (value < 0) *out++ = '-';
    std::uint64_t whole = units / 100'000'000u;
    const auto decimals = static_cast<std::uint32_t>(units % 100'000'000u);
    if (whole < 10) {
        *out++ = static_cast<char>('0' + whole);  // most spacings and factors: no copy of a digit string
        return WriteDecimals(out, decimals);
    }
    char digits[20];
    char* d = digits + sizeof digits;
    for (; whole >= 100; whole /= 100) d = WritePair(d - 2, static_cast<unsigned>(whole % 100)) - 2;
    if (whole >= 10) d = WritePair(d - 2, static_cast<unsigned>(whole)) - 2;
    else *--d = static_cast<char>('0' + whole);
    const auto length = static_cast<std::size_t>(digits + sizeof digits - d);
    std::memcpy(out, d, length);
    out += length;
    return WriteDecimals(out, decimals);
}

}  // namespace

std::string FormatG(double value, int precision) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*g", precision, value);
    std::string text(buffer);
    WidenExponent(text);
    return text;
}

char* WriteFormattedNumber(char* out, double value) {
    const double magnitude = std::fabs(value);
    if (value == 0.0) {  // also -0.0, which the sums produce for cleaned parts
        *out = '0';
        return out + 1;
    }
    if (magnitude > 1e7 || !(magnitude >= 0.0001)) {
        const std::string text = FormatG(value);
        std::memcpy(out, text.data(), text.size());
        return out + text.size();
    }
    return WriteFixedEightDecimals(out, value);
}

void AppendFormattedNumber(std::string& out, double value) {
    char buffer[MAX_FORMATTED_NUMBER_LENGTH];
    out.append(buffer, WriteFormattedNumber(buffer, value));
}

std::string FormatNumber(double value) {
    std::string text;
    AppendFormattedNumber(text, value);
    return text;
}

}  // namespace velarix
