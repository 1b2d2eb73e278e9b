#include "requests/scan_alignment.h"

#include <algorithm>
#include <numeric>

#include "core/physical_constants.h"

namespace velarix {

AlignedScan AlignScan(const MeasuredScan& scan, const LayerReflection& substrate, StackScanKind kind) {
    constexpr double ARCSEC_PER_DEGREE = 3600;
    constexpr double ARCSEC_PER_RADIAN = 648000 / PI;
    AlignedScan aligned;
    const std::size_t n = scan.X.size();
    std::vector<double> offsets(n);
    const double scale = scan.AxisUnit == "arcsec" ? 1.0 : ARCSEC_PER_DEGREE;
    switch (scan.Axis) {
    case ScanAxis::Omega: {
        aligned.Kind = StackScanKind::Omega;
        const double omegaB = (substrate.BraggAngle + substrate.Asymmetry) * ARCSEC_PER_RADIAN;
        for (std::size_t i = 0; i < n; ++i) offsets[i] = scan.X[i] * scale - omegaB;
        break;
    }
    case ScanAxis::TwoTheta: {
        aligned.Kind = StackScanKind::OmegaTwoTheta;
        const double thetaB = substrate.BraggAngle * ARCSEC_PER_RADIAN;
        for (std::size_t i = 0; i < n; ++i) offsets[i] = scan.X[i] * scale / 2 - thetaB;
        break;
    }
    case ScanAxis::Offset:
        aligned.Kind = kind;
        for (std::size_t i = 0; i < n; ++i) offsets[i] = scan.X[i] * scale;
        break;
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return offsets[a] < offsets[b]; });
    const bool errors = scan.Errors.size() == n;
    for (const std::size_t i : order) {
        aligned.Offsets.push_back(offsets[i]);
        aligned.Intensity.push_back(scan.Intensity[i]);
        if (errors) aligned.Errors.push_back(scan.Errors[i]);
    }
    return aligned;
}

double AutomaticZero(const AlignedScan& scan, double peakOffset) {
    if (scan.Offsets.empty()) return 0;
    const auto strongest = std::max_element(scan.Intensity.begin(), scan.Intensity.end());
    return scan.Offsets[static_cast<std::size_t>(strongest - scan.Intensity.begin())] - peakOffset;
}

}  // namespace velarix
