#include "layers/stack_peaks.h"

#include <algorithm>
#include <cmath>

#include "core/physical_constants.h"
#include "dynamical/two_beam.h"

namespace velarix {
namespace {

constexpr double MICRO = 1e6;
constexpr double ANGSTROM_PER_NM = 10;

double PeakOf(const LayerReflection& layer, StackScanKind kind) {
    return kind == StackScanKind::Omega ? layer.PeakOmega : layer.PeakOmegaTwoTheta;
}

// The distance (arcsec) from the peak of a layer of thickness nm to its first minimum.
double FringePeriod(const LayerReflection& layer, double wavelength, double thicknessNm) {
    const double across = thicknessNm * ANGSTROM_PER_NM * std::sin(2 * layer.BraggAngle);
    if (!(across > 0)) return 0;
    return wavelength * std::fabs(layer.Sigma.GammaH) / across * ARCSECONDS_PER_RADIAN;
}

}  // namespace

std::vector<StackPeak> StackPeaks(const PreparedStack& stack, StackScanKind kind) {
    const double wavelength = HC_KEV_ANGSTROM / stack.Reflection.EnergyKev;
    std::vector<StackPeak> peaks = {
        {StackPeak::Kind::Substrate, stack.Substrate.Name, 0, PeakOf(stack.Substrate, kind), 0}};
    const auto add = [&](StackPeak peak) {
        const bool seen = std::any_of(peaks.begin(), peaks.end(), [&](const StackPeak& p) {
            return std::fabs(p.Offset - peak.Offset) < 0.5 * peak.Width;
        });
        if (!seen && std::isfinite(peak.Offset) && std::isfinite(peak.Width)) peaks.push_back(std::move(peak));
    };

    std::size_t next = 0;
    for (const StackPeriods& sl : stack.Superlattices) {
        for (; next < sl.First && next < stack.Layers.size(); ++next) {
            const LayerReflection& layer = stack.Layers[next];
            add({StackPeak::Kind::Layer, layer.Name, 0, PeakOf(layer, kind),
                 FringePeriod(layer, wavelength, layer.ThicknessNm)});
        }
        const std::size_t end = std::min(stack.Layers.size(), sl.First + sl.LayersPerPeriod);
        double period = 0, weighted = 0;
        for (std::size_t i = sl.First; i < end; ++i) {
            period += stack.Layers[i].ThicknessNm;
            weighted += stack.Layers[i].ThicknessNm * PeakOf(stack.Layers[i], kind);
        }
        next = std::min(stack.Layers.size(), sl.First + sl.LayersPerPeriod * static_cast<std::size_t>(sl.Repeat));
        if (!(period > 0) || sl.First >= end) continue;
        const double zero = weighted / period;
        const LayerReflection& first = stack.Layers[sl.First];
        const double width = FringePeriod(first, wavelength, period * sl.Repeat);
        const double theta = stack.Substrate.BraggAngle;
        const double sineZero = std::sin(theta + zero / ARCSECONDS_PER_RADIAN);
        const double step = wavelength / (2 * period * ANGSTROM_PER_NM * std::cos(first.PlaneTilt));
        for (int order = -SATELLITE_ORDERS; order <= SATELLITE_ORDERS; ++order) {
            const double sine = sineZero + order * step;
            if (!(sine > 0 && sine < 1)) continue;
            add({StackPeak::Kind::Superlattice, {}, order, (std::asin(sine) - theta) * ARCSECONDS_PER_RADIAN, width});
        }
    }
    for (; next < stack.Layers.size(); ++next) {
        const LayerReflection& layer = stack.Layers[next];
        add({StackPeak::Kind::Layer, layer.Name, 0, PeakOf(layer, kind), FringePeriod(layer, wavelength, layer.ThicknessNm)});
    }
    return peaks;
}

StackScanRange DefaultStackRange(const PreparedStack& stack, StackScanKind kind, OffsetUnit unit) {
    const double darwin = ScanDarwinWidth(stack.Substrate.Sigma, ScanKind::Angle) / MICRO * ARCSECONDS_PER_RADIAN;
    const double substrateMargin = std::max(100.0, 10.0 * darwin);
    const double substrate = PeakOf(stack.Substrate, kind);
    double low = substrate - substrateMargin, high = substrate + substrateMargin;
    for (const StackPeak& peak : StackPeaks(stack, kind)) {
        if (peak.Of == StackPeak::Kind::Substrate) continue;
        const double margin = std::max(substrateMargin, std::min(MAX_PEAK_MARGIN, 1.5 * peak.Width));
        low = std::min(low, peak.Offset - margin);
        high = std::max(high, peak.Offset + margin);
    }
    constexpr int POINTS = 2001;
    const double perArcsecond = UnitsPerArcsecond(unit);
    const double start = std::floor(low * perArcsecond), stop = std::ceil(high * perArcsecond);
    return {start, stop, (stop - start) / (POINTS - 1)};
}

}  // namespace velarix
