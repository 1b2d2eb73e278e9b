#include "layers/instrument_resolution.h"

#include <algorithm>
#include <cmath>
#include <complex>

#include "core/physical_constants.h"

namespace velarix {
namespace {

// Up to this many neighbours either side each point's sum is worked out directly; a wider
// Gaussian on an even grid goes through the FFT, whose cost does not grow with the width.
constexpr std::size_t MAX_DIRECT_HALF_WIDTH = 64;

// The step of an even grid, as the scans make them (start + i step), or 0 when the offsets are
// not evenly spaced to within a part in 10^9 of the step.
double EvenStep(std::span<const double> offsets, std::size_t n) {
    const double step = (offsets[n - 1] - offsets[0]) / static_cast<double>(n - 1);
    if (!(step > 0)) return 0;
    const double tolerance = 1e-9 * step;
    for (std::size_t i = 0; i < n; ++i)
        if (!(std::fabs(offsets[i] - (offsets[0] + static_cast<double>(i) * step)) <= tolerance)) return 0;
    return step;
}

// In-place radix-2 FFT of a power-of-two length; inverse without the 1/N.
void Fft(std::vector<std::complex<double>>& a, bool inverse) {
    const std::size_t n = a.size();
    for (std::size_t i = 1, j = 0; i < n; ++i) {
        std::size_t bit = n >> 1;
        for (; j & bit; bit >>= 1) j ^= bit;
        j ^= bit;
        if (i < j) std::swap(a[i], a[j]);
    }
    for (std::size_t length = 2; length <= n; length <<= 1) {
        const double angle = (inverse ? 2 : -2) * PI / static_cast<double>(length);
        const std::size_t half = length / 2;
        // The twiddle factors of this stage from sin and cos directly, not by repeated
        // multiplication, so that rounding does not pile up over long transforms.
        std::vector<std::complex<double>> twiddle(half);
        for (std::size_t k = 0; k < half; ++k)
            twiddle[k] = {std::cos(angle * static_cast<double>(k)), std::sin(angle * static_cast<double>(k))};
        for (std::size_t start = 0; start < n; start += length)
            for (std::size_t k = 0; k < half; ++k) {
                const std::complex<double> u = a[start + k];
                const std::complex<double> v = a[start + k + half] * twiddle[k];
                a[start + k] = u + v;
                a[start + k + half] = u - v;
            }
    }
}

}  // namespace

std::vector<double> ConvolveWithGaussian(std::span<const double> offsets, std::span<const double> values,
                                         double fwhm) {
    std::vector<double> result(values.begin(), values.end());
    const std::size_t n = std::min(offsets.size(), values.size());
    result.resize(n);
    if (!(fwhm > 0) || n < 2) return result;
    const double sigma = fwhm / (2.0 * std::sqrt(2.0 * std::log(2.0)));
    const double reach = 4.0 * sigma;
    // The share of the axis each point stands for: half the gaps to its neighbours.
    std::vector<double> share(n);
    for (std::size_t i = 0; i < n; ++i)
        share[i] = 0.5 * (offsets[std::min(i + 1, n - 1)] - offsets[i == 0 ? 0 : i - 1]);

    const double step = EvenStep(offsets, n);
    const double halfWidth = step > 0 ? std::floor(reach / step) : 0;
    if (step > 0 && halfWidth > MAX_DIRECT_HALF_WIDTH) {
        // Numerator and weights of every point at once: both are the (finite) Gaussian's
        // convolution with a sequence, s v and s, carried as the real and imaginary parts of
        // one complex sequence and convolved by FFT, zero-padded so that nothing wraps round.
        const auto m = static_cast<std::size_t>(std::min(halfWidth, static_cast<double>(n - 1)));
        std::size_t length = 1;
        while (length < n + m) length <<= 1;
        std::vector<std::complex<double>> sequence(length), kernel(length);
        for (std::size_t i = 0; i < n; ++i) sequence[i] = {share[i] * values[i], share[i]};
        for (std::size_t k = 0; k <= m; ++k) {
            const double u = static_cast<double>(k) * step / sigma;
            const double g = std::exp(-0.5 * u * u);
            kernel[k] = g;
            if (k > 0) kernel[length - k] = g;
        }
        Fft(sequence, false);
        Fft(kernel, false);
        for (std::size_t i = 0; i < length; ++i) sequence[i] *= kernel[i];
        Fft(sequence, true);
        // A weighted mean lies within the values it averages; the transform's rounding must
        // not take a tiny value below the smallest (a negative reflectivity) or past the largest.
        const auto [lowest, highest] = std::minmax_element(values.begin(), values.begin() + static_cast<std::ptrdiff_t>(n));
        for (std::size_t i = 0; i < n; ++i) {
            const double weights = sequence[i].imag();
            const double mean = weights > 0 ? sequence[i].real() / weights : values[i];
            result[i] = std::clamp(mean, *lowest, *highest);
        }
        return result;
    }

    std::size_t low = 0;
    for (std::size_t i = 0; i < n; ++i) {
        while (offsets[low] < offsets[i] - reach) ++low;
        double sum = 0, weights = 0;
        for (std::size_t j = low; j < n && offsets[j] <= offsets[i] + reach; ++j) {
            const double u = (offsets[j] - offsets[i]) / sigma;
            const double w = std::exp(-0.5 * u * u) * share[j];
            sum += w * values[j];
            weights += w;
        }
        result[i] = weights > 0 ? sum / weights : values[i];
    }
    return result;
}

}  // namespace velarix
