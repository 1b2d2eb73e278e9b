#include "measured/measured_scan.h"

#include "base/text_lines.h"

namespace velarix {

const char* ScanAxisKeyword(ScanAxis axis) {
    switch (axis) {
    case ScanAxis::TwoTheta: return "2theta";
    case ScanAxis::Omega: return "omega";
    case ScanAxis::Offset: return "offset";
    }
    return "2theta";
}

std::optional<ScanAxis> ScanAxisFromKeyword(const std::string& keyword) {
    for (const ScanAxis axis : {ScanAxis::TwoTheta, ScanAxis::Omega, ScanAxis::Offset})
        if (keyword == ScanAxisKeyword(axis)) return axis;
    return std::nullopt;
}

std::string ShownText(std::string_view text) {
    constexpr std::size_t MAX_SHOWN = 40;
    std::string shown = BlankControlCharacters(text.substr(0, MAX_SHOWN));
    if (text.size() > MAX_SHOWN) shown += "...";
    return shown;
}

}  // namespace velarix
