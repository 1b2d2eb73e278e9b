#include "tools/packed_number.h"

#include <cmath>

namespace velarix::databuild {
namespace {

constexpr int DIGIT_OFFSET = 37;     // '%'
constexpr int HIGHEST_CODE = 126;    // '~', digit 89
constexpr int BASE = 90;
constexpr int EXPONENT_BIAS = 45;    // on top of the digit offset

}  // namespace

std::optional<double> DecodePackedNumber(std::string_view packed) {
    if (packed.size() != PACKED_NUMBER_WIDTH) return std::nullopt;
    int digits[PACKED_NUMBER_WIDTH];
    for (std::size_t i = 0; i < PACKED_NUMBER_WIDTH; ++i) {
        const int code = static_cast<unsigned char>(packed[i]);
        if (code < DIGIT_OFFSET || code > HIGHEST_CODE) return std::nullopt;
        digits[i] = code - DIGIT_OFFSET;
    }

    const int exponent = digits[0] - EXPONENT_BIAS;
    const double sign = digits[1] % 2 == 1 ? 1.0 : -1.0;
    // The lead digit sits at BASE^-2; each further character is one base-90 place lower.
    double mantissa = (digits[1] / 2) / double(BASE * BASE);
    double place = double(BASE * BASE);
    for (std::size_t i = 2; i < PACKED_NUMBER_WIDTH; ++i) {
        place *= BASE;
        mantissa += digits[i] / place;
    }
    return 2.0 * sign * BASE * mantissa * std::pow(10.0, exponent);
}

}  // namespace velarix::databuild
