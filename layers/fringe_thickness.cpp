#include "layers/fringe_thickness.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <limits>
#include <numbers>
#include <vector>

namespace velarix {
namespace {

constexpr std::size_t MIN_POINTS = 16;
constexpr double MAX_THICKNESS_ANGSTROM = 10000;
constexpr double OVERSAMPLING = 8;
constexpr double MIN_STRENGTH = 3;
constexpr double NOISE_MARGIN = 2;

// Subtracts the least-squares parabola in x from y.
void SubtractParabola(const std::vector<double>& x, std::vector<double>& y) {
    const double mid = 0.5 * (x.front() + x.back());
    const double half = std::max(0.5 * (x.back() - x.front()), 1e-300);
    std::array<std::array<double, 4>, 3> m{};  // normal equations, augmented
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = (x[i] - mid) / half;
        const std::array<double, 3> basis{1, u, u * u};
        for (int r = 0; r < 3; ++r) {
            for (int c = 0; c < 3; ++c) m[r][c] += basis[r] * basis[c];
            m[r][3] += basis[r] * y[i];
        }
    }
    for (int p = 0; p < 3; ++p) {
        if (std::abs(m[p][p]) < 1e-300) return;
        for (int r = 0; r < 3; ++r) {
            if (r == p) continue;
            const double f = m[r][p] / m[p][p];
            for (int c = p; c < 4; ++c) m[r][c] -= f * m[p][c];
        }
    }
    const double a = m[0][3] / m[0][0], b = m[1][3] / m[1][1], c = m[2][3] / m[2][2];
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double u = (x[i] - mid) / half;
        y[i] -= a + b * u + c * u * u;
    }
}

}  // namespace

std::optional<FringeThickness> EstimateFringeThickness(std::span<const double> q, std::span<const double> intensity,
                                                       double background, double qcSubstrate, double qc,
                                                       double qMin) {
    struct Point {
        double Q, Y;
    };
    std::vector<Point> points;
    double floor = std::numeric_limits<double>::infinity();
    for (std::size_t i = 0; i < q.size() && i < intensity.size(); ++i) {
        const double net = intensity[i] - background;
        if (std::isfinite(net) && net > 0) floor = std::min(floor, net);
    }
    if (!std::isfinite(floor)) return std::nullopt;
    for (std::size_t i = 0; i < q.size() && i < intensity.size(); ++i) {
        if (!(q[i] >= qMin) || !(q[i] > qc) || !(q[i] > qcSubstrate) || !std::isfinite(q[i]) ||
            !std::isfinite(intensity[i]))
            continue;
        const double inside = std::sqrt(q[i] * q[i] - qc * qc);
        // Points near the background carry noise rather than fringes.
        if (!(intensity[i] - background > NOISE_MARGIN * background)) continue;
        const double net = std::max(intensity[i] - background, floor);
        const double below = std::sqrt(q[i] * q[i] - qcSubstrate * qcSubstrate);
        const double fresnel = std::pow((q[i] - below) / (q[i] + below), 2);
        points.push_back({inside, std::log(net / fresnel)});
    }
    if (points.size() < MIN_POINTS) return std::nullopt;
    std::sort(points.begin(), points.end(), [](const Point& a, const Point& b) { return a.Q < b.Q; });
    std::vector<double> x, y, steps;
    for (const Point& p : points) {
        if (!x.empty() && p.Q <= x.back()) continue;
        x.push_back(p.Q);
        y.push_back(p.Y);
    }
    if (x.size() < MIN_POINTS) return std::nullopt;
    SubtractParabola(x, y);
    const double span = x.back() - x.front();
    for (std::size_t i = 1; i < x.size(); ++i) steps.push_back(x[i] - x[i - 1]);
    std::nth_element(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(steps.size() / 2), steps.end());
    const double medianStep = steps[steps.size() / 2];

    // Hann window and each point's share of the axis.
    std::vector<double> weighted(x.size());
    for (std::size_t i = 0; i < x.size(); ++i) {
        const double share = 0.5 * (x[std::min(i + 1, x.size() - 1)] - x[i == 0 ? 0 : i - 1]);
        const double window = 0.5 - 0.5 * std::cos(2 * std::numbers::pi * (x[i] - x.front()) / span);
        weighted[i] = y[i] * window * share;
    }
    const double period = 2 * std::numbers::pi / span;  // Å
    const double tMin = 1.5 * period;
    const double tMax = std::min(std::numbers::pi / medianStep, MAX_THICKNESS_ANGSTROM);
    if (!(tMax > tMin)) return std::nullopt;
    const double tStep = period / OVERSAMPLING;
    const std::size_t count = static_cast<std::size_t>((tMax - tMin) / tStep) + 1;
    std::vector<double> power(count);
    for (std::size_t k = 0; k < count; ++k) {
        const double t = tMin + static_cast<double>(k) * tStep;
        std::complex<double> sum = 0;
        for (std::size_t i = 0; i < x.size(); ++i) sum += weighted[i] * std::polar(1.0, x[i] * t);
        power[k] = std::norm(sum);
    }
    // The strongest local maximum (not an edge of the searched range, where a falling tail is largest).
    std::size_t best = 0;
    for (std::size_t k = 1; k + 1 < count; ++k)
        if (power[k] >= power[k - 1] && power[k] >= power[k + 1] && (best == 0 || power[k] > power[best])) best = k;
    if (best == 0) return std::nullopt;
    double mean = 0;
    for (const double p : power) mean += p;
    mean /= static_cast<double>(count);
    const double strength = mean > 0 ? power[best] / mean : 0;
    if (!(strength >= MIN_STRENGTH)) return std::nullopt;
    const double a = power[best - 1], b = power[best], c = power[best + 1];
    const double denominator = a - 2 * b + c;
    const double shift = denominator < 0 ? std::clamp(0.5 * (a - c) / denominator, -0.5, 0.5) : 0.0;
    const double thickness = tMin + (static_cast<double>(best) + shift) * tStep;
    return FringeThickness{thickness / 10, strength};
}

}  // namespace velarix
