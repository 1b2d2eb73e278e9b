// The Gaussian resolution: a narrow peak takes the instrument's width, the area stays, a
// constant stays constant up to the ends, uneven steps weigh right.

#include "layers/instrument_resolution.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gtest/gtest.h>

namespace velarix {
namespace {

double Fwhm(const std::vector<double>& x, const std::vector<double>& y) {
    std::size_t peak = 0;
    for (std::size_t i = 0; i < y.size(); ++i)
        if (y[i] > y[peak]) peak = i;
    const double half = y[peak] / 2;
    std::size_t l = peak, r = peak;
    while (y[l] > half) --l;
    while (y[r] > half) ++r;
    const double left = x[l] + (half - y[l]) / (y[l + 1] - y[l]) * (x[l + 1] - x[l]);
    const double right = x[r - 1] + (y[r - 1] - half) / (y[r - 1] - y[r]) * (x[r] - x[r - 1]);
    return right - left;
}

TEST(InstrumentResolutionTest, NarrowPeakTakesTheInstrumentsWidth) {
    std::vector<double> x, y;
    for (int i = -2000; i <= 2000; ++i) {
        x.push_back(i * 0.1);
        y.push_back(std::exp(-0.5 * std::pow(i * 0.1 / 0.5, 2)));  // sigma 0.5 arcsec
    }
    const std::vector<double> wide = ConvolveWithGaussian(x, y, 12);
    // Two Gaussians: the widths add in quadrature.
    EXPECT_NEAR(Fwhm(x, wide), std::sqrt(144 + std::pow(0.5 * 2.35482, 2)), 0.02);
    double before = 0, after = 0;
    for (std::size_t i = 0; i < y.size(); ++i) {
        before += y[i];
        after += wide[i];
    }
    EXPECT_NEAR(after, before, 1e-6 * before);
    EXPECT_EQ(ConvolveWithGaussian(x, y, 0), y);
}

TEST(InstrumentResolutionTest, ConstantsStayAndUnevenStepsWeighRight) {
    // A ramp sampled densely on the left and sparsely on the right: its convolution is the ramp.
    std::vector<double> x, y;
    for (int i = 0; i < 200; ++i) x.push_back(i * 0.05);
    for (int i = 1; i < 60; ++i) x.push_back(10 + i * 0.5);
    for (double v : x) y.push_back(3 + 0.1 * v);
    const std::vector<double> smooth = ConvolveWithGaussian(x, y, 2);
    for (std::size_t i = 0; i < x.size(); ++i)
        if (x[i] > 4 && x[i] < 35) EXPECT_NEAR(smooth[i], y[i], 2e-3) << x[i];
    const std::vector<double> flat(x.size(), 0.25);
    for (double v : ConvolveWithGaussian(x, flat, 5)) EXPECT_NEAR(v, 0.25, 1e-14);
}

// The weighted mean of the neighbours within four sigma, summed point by point: what the
// fast path must give.
std::vector<double> DirectConvolution(const std::vector<double>& x, const std::vector<double>& y, double fwhm) {
    const double sigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    const std::size_t n = x.size();
    std::vector<double> out(n);
    for (std::size_t i = 0; i < n; ++i) {
        double sum = 0, weights = 0;
        for (std::size_t j = 0; j < n; ++j) {
            if (std::fabs(x[j] - x[i]) > 4 * sigma) continue;
            const double share = 0.5 * (x[std::min(j + 1, n - 1)] - x[j == 0 ? 0 : j - 1]);
            const double u = (x[j] - x[i]) / sigma;
            sum += std::exp(-0.5 * u * u) * share * y[j];
            weights += std::exp(-0.5 * u * u) * share;
        }
        out[i] = sum / weights;
    }
    return out;
}

// Wide resolutions on even grids cost as much as narrow ones (no longer points x width) and
// give the direct sum's numbers, also in the far tails of a curve that spans ten decades and
// at the ends of the range.
TEST(InstrumentResolutionTest, WideResolutionsMatchTheDirectSum) {
    std::vector<double> x, y;
    for (int i = -3000; i <= 3000; ++i) {
        x.push_back(-250.0 + (i + 3000) * (500.0 / 6000));  // start + i step, as the scans make them
        const double t = x.back();
        y.push_back(1e-10 + 0.9 / (1 + std::pow(t / 0.8, 2)) * (1 + 0.3 * std::cos(t)) + 0.01 * std::exp(-std::fabs(t - 60)));
    }
    for (const double fwhm : {1.7, 12.0, 97.3, 400.0, 3600.0}) {
        const std::vector<double> fast = ConvolveWithGaussian(x, y, fwhm);
        const std::vector<double> direct = DirectConvolution(x, y, fwhm);
        ASSERT_EQ(fast.size(), direct.size());
        for (std::size_t i = 0; i < x.size(); ++i)
            ASSERT_NEAR(fast[i], direct[i], 1e-9 * direct[i]) << "fwhm " << fwhm << " at " << x[i];
    }
}

}  // namespace
}  // namespace velarix
