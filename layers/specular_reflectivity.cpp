#include "layers/specular_reflectivity.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double ANGSTROM_PER_NM = 10.0;

// The root with Re >= 0 (and so Im >= 0 for Im w >= 0), without the library's care for
// infinities and overflow, which these small numbers never meet.
inline std::complex<double> Root(std::complex<double> w) {
    const double a = w.real(), b = w.imag();
    const double modulus = std::sqrt(a * a + b * b);
    if (a >= 0) {
        const double re = std::sqrt(0.5 * (modulus + a));
        return re > 0 ? std::complex<double>(re, 0.5 * b / re) : std::complex<double>(0, 0);
    }
    const double im = std::copysign(std::sqrt(0.5 * (modulus - a)), b);
    return {0.5 * b / im, im};
}

inline std::complex<double> Exp(std::complex<double> w) {
    const double magnitude = std::exp(w.real());
    return {magnitude * std::cos(w.imag()), magnitude * std::sin(w.imag())};
}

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
    const double kz2 = kz * kz;
    const std::size_t n = media_.size();
    // From the substrate up: X below the lowest interface is 0.
    std::complex<double> below = Root(kz2 - media_[n - 1].Potential);
    std::complex<double> ratio = 0;
    for (std::size_t j = n; j-- > 0;) {
        const std::complex<double> above = j > 0 ? Root(kz2 - media_[j - 1].Potential) : std::complex<double>(kz, 0);
        const Medium& lower = media_[j];
        const std::complex<double> sum = above + below;
        std::complex<double> r = sum == 0.0 ? std::complex<double>(0) : (above - below) / sum;
        if (lower.RoughnessSquared > 0) r *= Exp(-2.0 * lower.RoughnessSquared * above * below);
        if (j + 1 == n) {
            ratio = r;
        } else {
            const std::complex<double> phase = Exp(std::complex<double>(0, 2 * lower.Thickness) * below);
            const std::complex<double> carried = ratio * phase;
            ratio = (r + carried) / (1.0 + r * carried);
        }
        below = above;
    }
    const double reflectivity = std::norm(ratio);
    return kz > 0 ? reflectivity : 1.0;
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
    std::vector<double> curve;
    curve.reserve(values.size());
    for (const double value : values) {
        const double omega = OmegaOfAxisValue(axis, value, model.WavelengthAngstrom());
        double intensity = 0;
        if (spread > 0) {
            for (int i = 0; i < ResolutionNodes::COUNT; ++i) {
                const double at = std::abs(omega + nodes.Offset[i] * spread);
                intensity += nodes.Weight[i] * model.AtAngle(at) * FootprintFactor(instrument, at);
            }
        } else {
            intensity = model.AtAngle(omega) * FootprintFactor(instrument, omega);
        }
        curve.push_back(instrument.Scale * intensity + instrument.Background);
    }
    return curve;
}

}  // namespace velarix
