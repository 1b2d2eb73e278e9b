#include "layers/specular_reflectivity.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double ANGSTROM_PER_NM = 10.0;

// Gaussian weights at t = -3.5, -3.25, ..., 3.5 standard deviations, summing to 1.
struct ResolutionNodes {
    static constexpr int COUNT = 29;
    static constexpr double STEP = 0.25;
    std::array<double, COUNT> Offset{};
    std::array<double, COUNT> Weight{};
    ResolutionNodes() {
        double sum = 0;
        for (int i = 0; i < COUNT; ++i) {
            Offset[i] = (i - COUNT / 2) * STEP;
            Weight[i] = std::exp(-0.5 * Offset[i] * Offset[i]);
            sum += Weight[i];
        }
        for (double& w : Weight) w /= sum;
    }
};

}  // namespace

SpecularReflectivity::SpecularReflectivity(const ReflectingStack& stack, double energyKev) {
    wavelength_ = HC_KEV_ANGSTROM / energyKev;
    wavenumber_ = TWO_PI / wavelength_;
    const double kk = wavenumber_ * wavenumber_;
    auto medium = [&](const OpticalConstants& optics, double thicknessNm, double roughnessNm) {
        const double sigma = roughnessNm * ANGSTROM_PER_NM;
        const std::complex<double> n(1 - optics.Delta, optics.Beta);
        return Medium{kk * (1.0 - n * n), thicknessNm * ANGSTROM_PER_NM, sigma * sigma};
    };
    for (auto film = stack.Films.rbegin(); film != stack.Films.rend(); ++film)
        media_.push_back(medium(film->Optics, film->ThicknessNm, film->RoughnessNm));
    media_.push_back(medium(stack.Substrate, 0, stack.SubstrateRoughnessNm));
}

double SpecularReflectivity::AtAngle(double omegaRadians) const {
    return AtNormalWaveVector(wavenumber_ * std::sin(omegaRadians));
}

double SpecularReflectivity::AtNormalWaveVector(double kz) const {
    double reflectivity = 0;
    Evaluate(&kz, &reflectivity, 1);
    return reflectivity;
}

void SpecularReflectivity::AtAngles(std::span<const double> omegaRadians, std::span<double> reflectivity) const {
    std::array<double, BLOCK> kz;
    for (std::size_t start = 0; start < omegaRadians.size(); start += BLOCK) {
        const std::size_t count = std::min(BLOCK, omegaRadians.size() - start);
#pragma omp simd
        for (std::size_t i = 0; i < count; ++i) kz[i] = wavenumber_ * std::sin(omegaRadians[start + i]);
        Evaluate(kz.data(), reflectivity.data() + start, count);
    }
}

// The recursion for up to BLOCK points at once, each step over all the points in plain arrays
// of real and imaginary parts, so that the compiler may work on several points per instruction.
void SpecularReflectivity::Evaluate(const double* kz, double* reflectivity, std::size_t count) const {
    struct Complexes {
        std::array<double, BLOCK> Re, Im;
    };
    Complexes media[2], ratio;
    Complexes* below = &media[0];
    Complexes* above = &media[1];
    std::array<double, BLOCK> kz2;
    for (std::size_t i = 0; i < count; ++i) kz2[i] = kz[i] * kz[i];

    // k_z of a medium: the root with Re >= 0 (and so Im >= 0 for absorbing media) of
    // kz^2 - potential, from the larger of its parts' roots, the other by division (no cancellation).
    const auto root = [&](const Medium& medium, Complexes& out) {
        const double pr = medium.Potential.real(), pi = medium.Potential.imag();
#pragma omp simd
        for (std::size_t i = 0; i < count; ++i) {
            const double a = kz2[i] - pr, b = -pi;
            const double modulus = std::sqrt(a * a + b * b);
            const double t = std::max(std::sqrt(0.5 * (modulus + std::abs(a))), 1e-300);
            const double other = 0.5 * b / t;
            out.Re[i] = a >= 0 ? t : std::abs(other);
            out.Im[i] = a >= 0 ? other : std::copysign(t, b);
        }
    };

    // exp(i phi) for the points' phases, by sines alone: the vector sine of libmvec serves,
    // where a sine and a cosine of one angle would be merged into a scalar sincos.
    std::array<double, BLOCK> re, im;
    const auto turn = [&](const std::array<double, BLOCK>& logMagnitude, const std::array<double, BLOCK>& phase) {
#pragma omp simd
        for (std::size_t i = 0; i < count; ++i) {
            const double magnitude = std::exp(logMagnitude[i]);
            re[i] = magnitude * std::sin(phase[i] + 0.5 * PI);
            im[i] = magnitude * std::sin(phase[i]);
        }
    };
    std::array<double, BLOCK> logMagnitude, phase, rr, ri;

    const std::size_t n = media_.size();
    root(media_[n - 1], *below);
    for (std::size_t j = n; j-- > 0;) {
        if (j > 0) {
            root(media_[j - 1], *above);
        } else {
            for (std::size_t i = 0; i < count; ++i) above->Re[i] = kz[i], above->Im[i] = 0;
        }
        const Medium& lower = media_[j];
        // r = (above - below) / (above + below) ...
#pragma omp simd
        for (std::size_t i = 0; i < count; ++i) {
            const double dr = above->Re[i] - below->Re[i], di = above->Im[i] - below->Im[i];
            const double sr = above->Re[i] + below->Re[i], si = above->Im[i] + below->Im[i];
            const double norm = std::max(sr * sr + si * si, 1e-300);
            rr[i] = (dr * sr + di * si) / norm;
            ri[i] = (di * sr - dr * si) / norm;
        }
        // ... times the Névot-Croce factor exp(-2 sigma^2 above below).
        if (const double sigma2 = lower.RoughnessSquared; sigma2 > 0) {
#pragma omp simd
            for (std::size_t i = 0; i < count; ++i) {
                logMagnitude[i] = -2 * sigma2 * (above->Re[i] * below->Re[i] - above->Im[i] * below->Im[i]);
                phase[i] = -2 * sigma2 * (above->Re[i] * below->Im[i] + above->Im[i] * below->Re[i]);
            }
            turn(logMagnitude, phase);
#pragma omp simd
            for (std::size_t i = 0; i < count; ++i) {
                const double tr = rr[i] * re[i] - ri[i] * im[i];
                ri[i] = rr[i] * im[i] + ri[i] * re[i];
                rr[i] = tr;
            }
        }
        if (j + 1 == n) {
            ratio.Re = rr;
            ratio.Im = ri;
        } else {
            // X = (r + X' p) / (1 + r X' p), p = exp(2 i k_z d) of the medium below->
            const double twiceThickness = 2 * lower.Thickness;
#pragma omp simd
            for (std::size_t i = 0; i < count; ++i) {
                logMagnitude[i] = -twiceThickness * below->Im[i];
                phase[i] = twiceThickness * below->Re[i];
            }
            turn(logMagnitude, phase);
#pragma omp simd
            for (std::size_t i = 0; i < count; ++i) {
                const double cr = ratio.Re[i] * re[i] - ratio.Im[i] * im[i];
                const double ci = ratio.Re[i] * im[i] + ratio.Im[i] * re[i];
                const double nr = rr[i] + cr, ni = ri[i] + ci;
                const double er = 1 + rr[i] * cr - ri[i] * ci, ei = rr[i] * ci + ri[i] * cr;
                const double denominator = er * er + ei * ei;
                ratio.Re[i] = (nr * er + ni * ei) / denominator;
                ratio.Im[i] = (ni * er - nr * ei) / denominator;
            }
        }
        std::swap(below, above);
    }
    for (std::size_t i = 0; i < count; ++i)
        reflectivity[i] = kz[i] > 0 ? ratio.Re[i] * ratio.Re[i] + ratio.Im[i] * ratio.Im[i] : 1.0;
}

double OmegaOfAxisValue(ReflectivityAxis axis, double value, double wavelengthAngstrom) {
    switch (axis) {
    case ReflectivityAxis::TwoTheta:
        return 0.5 * value * RADIANS_PER_DEGREE;
    case ReflectivityAxis::Omega:
        return value * RADIANS_PER_DEGREE;
    case ReflectivityAxis::Q:
        return std::asin(std::clamp(value * wavelengthAngstrom / (2 * TWO_PI), -1.0, 1.0));
    }
    return 0;
}

double FootprintFactor(const ReflectivityInstrument& instrument, double omegaRadians) {
    if (!(instrument.SampleLengthMm > 0 && instrument.BeamWidthMm > 0)) return 1.0;
    return std::min(1.0, instrument.SampleLengthMm * std::sin(std::abs(omegaRadians)) / instrument.BeamWidthMm);
}

std::vector<double> ComputeReflectivityCurve(const SpecularReflectivity& model, ReflectivityAxis axis,
                                             const std::vector<double>& values,
                                             const ReflectivityInstrument& instrument) {
    static const ResolutionNodes nodes;
    constexpr double FWHM_PER_SIGMA = 2.3548200450309493;  // 2 sqrt(2 ln 2)
    const double spread = instrument.ResolutionDegrees / FWHM_PER_SIGMA * RADIANS_PER_DEGREE;
    const int perPoint = spread > 0 ? ResolutionNodes::COUNT : 1;
    std::vector<double> angles;
    angles.reserve(values.size() * perPoint);
    for (const double value : values) {
        const double omega = OmegaOfAxisValue(axis, value, model.WavelengthAngstrom());
        if (spread > 0)
            for (int i = 0; i < ResolutionNodes::COUNT; ++i) angles.push_back(std::abs(omega + nodes.Offset[i] * spread));
        else
            angles.push_back(omega);
    }
    std::vector<double> reflectivity(angles.size());
    model.AtAngles(angles, reflectivity);
    std::vector<double> curve(values.size());
    for (std::size_t point = 0; point < values.size(); ++point) {
        double intensity = 0;
        for (int i = 0; i < perPoint; ++i) {
            const std::size_t at = point * perPoint + i;
            const double weight = spread > 0 ? nodes.Weight[i] : 1.0;
            intensity += weight * reflectivity[at] * FootprintFactor(instrument, angles[at]);
        }
        curve[point] = instrument.Scale * intensity + instrument.Background;
    }
    return curve;
}

}  // namespace velarix
