#include "layers/stack_scan.h"

#include <algorithm>
#include <cmath>

#include "base/number_format.h"
#include "calculation/reflection_rows.h"
#include "layers/instrument_resolution.h"
#include "layers/stack_peaks.h"

namespace velarix {
namespace {

// As many points as a table may hold; the default range has about 2001.
constexpr long long MAX_DEFAULT_POINTS = 10'000'000;

// The header with the unit after the name of its offset column.
std::string WithUnit(std::string_view header, OffsetUnit unit) {
    std::string text(header);
    if (unit == OffsetUnit::Arcsecond) return text;
    const std::size_t column = text.find("offset");
    const std::size_t end = text.find_first_of("\t\n", column);
    return text.insert(end, "_" + std::string(OffsetUnitKeyword(unit)));
}

}  // namespace

std::string StackRockingHeader(OffsetUnit unit) { return WithUnit(STACK_ROCKING_HEADER, unit); }
std::string StackLayersHeader(OffsetUnit unit) { return WithUnit(STACK_LAYERS_HEADER, unit); }

namespace {

// The offsets (in unit) that keep the glancing angle above 0 and at most 90 degrees: above
// the first, at most the second.
std::pair<double, double> OffsetLimits(const PreparedStack& stack, OffsetUnit unit) {
    const double bragg = stack.Substrate.BraggAngle;
    const double perRadian = ARCSECONDS_PER_RADIAN * UnitsPerArcsecond(unit);
    return {-bragg * perRadian, (PI / 2.0 - bragg) * perRadian};
}

}  // namespace

std::string StackOffsetProblem(const PreparedStack& stack, OffsetUnit unit, double low, double high) {
    const double bragg = stack.Substrate.BraggAngle;
    const auto [lowest, highest] = OffsetLimits(stack, unit);
    if (low > lowest && high <= highest) return {};
    const std::string unitName = unit == OffsetUnit::Microradian ? "microradians" : "arcsec";
    // The limits to a tenth of the unit, rounded inwards so that the numbers quoted are allowed.
    const auto inward = [](double limit, double direction) {
        return FormatNumber(direction * std::floor(direction * limit * 10) / 10);
    };
    return "The offsets take the glancing angle outside 0 to 90 degrees: with the substrate's Bragg angle at " +
           FormatG(bragg / RADIANS_PER_DEGREE, 6) + " degrees they must lie above " + inward(lowest, -1) +
           " and at most " + inward(highest, 1) + " " + unitName + ".";
}

StackScanCurve ComputeStackScan(const PreparedStack& stack, const StackScanRequest& request) {
    StackScanCurve scan;
    if (request.Offsets) {
        scan.Offsets = *request.Offsets;
    } else {
        const StackScanRange range = DefaultStackRange(stack, request.Kind, request.Unit);
        scan.Offsets = StepRange(range.Start, range.Stop, range.Step, MAX_DEFAULT_POINTS);
        // Near backscattering the default range stops at 90 degrees, as a plate's does.
        // Not a structured binding: clang before 16 cannot capture one in a lambda.
        const std::pair<double, double> limits = OffsetLimits(stack, request.Unit);
        std::erase_if(scan.Offsets, [&](double offset) { return !(offset > limits.first && offset <= limits.second); });
    }
    if (!scan.Offsets.empty()) {
        const auto [low, high] = std::minmax_element(scan.Offsets.begin(), scan.Offsets.end());
        scan.Problem = StackOffsetProblem(stack, request.Unit, *low, *high);
        if (!scan.Problem.empty()) {
            scan.Offsets.clear();
            return scan;
        }
    }
    std::vector<double> arcseconds = scan.Offsets;
    if (request.Unit != OffsetUnit::Arcsecond)
        for (double& offset : arcseconds) offset /= UnitsPerArcsecond(request.Unit);
    if (request.Cancel == nullptr) {
        scan.Reflectivity = ComputeStackCurve(stack, request.Kind, arcseconds);
    } else {
        // Pieces of about a few million layer-points each, a fraction of a second; every point
        // comes out as in one piece.
        const std::size_t piece = std::max<std::size_t>(64, (std::size_t{1} << 22) / (stack.Layers.size() + 1));
        scan.Reflectivity.reserve(arcseconds.size());
        for (std::size_t begin = 0; begin < arcseconds.size(); begin += piece) {
            if (*request.Cancel) {
                scan = {};
                scan.Cancelled = true;
                return scan;
            }
            const std::vector<double> part = ComputeStackCurve(
                stack, request.Kind,
                std::span<const double>(arcseconds).subspan(begin, std::min(piece, arcseconds.size() - begin)));
            scan.Reflectivity.insert(scan.Reflectivity.end(), part.begin(), part.end());
        }
    }
    if (request.Resolution > 0)
        scan.Reflectivity = ConvolveWithGaussian(scan.Offsets, scan.Reflectivity, request.Resolution);
    // A reflectivity is printed only as a finite number; anything else is a fault to report.
    for (std::size_t i = 0; i < scan.Reflectivity.size(); ++i) {
        if (std::isfinite(scan.Reflectivity[i])) continue;
        scan.Problem = "The reflectivity at the offset " + FormatNumber(scan.Offsets[i]) +
                       " could not be calculated (it came out as no finite number).";
        scan.Offsets.clear();
        scan.Reflectivity.clear();
        break;
    }
    return scan;
}

std::vector<double> StackPeakOffsets(const PreparedStack& stack, StackScanKind kind, OffsetUnit unit) {
    const auto peak = [kind](const LayerReflection& layer) {
        return kind == StackScanKind::Omega ? layer.PeakOmega : layer.PeakOmegaTwoTheta;
    };
    const double substrate = peak(stack.Substrate);
    std::vector<double> offsets = {0.0};
    for (const LayerReflection& layer : stack.Layers)
        offsets.push_back((peak(layer) - substrate) * UnitsPerArcsecond(unit));
    return offsets;
}

}  // namespace velarix
