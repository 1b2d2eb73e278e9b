#include "measured/measured_scan.h"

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

}  // namespace velarix
