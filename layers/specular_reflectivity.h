#pragma once
// Specular X-ray reflectivity of films on a substrate: the Parratt recursion, with the
// Névot-Croce factor for the rms roughness of each interface, a Gaussian angular resolution,
// the footprint of the beam on the sample, a scale and a background.
//
// Conventions: the beam comes from vacuum (n = 1) at the grazing angle omega to the surface
// (degrees), the detector at 2theta = 2 omega; q = 4 pi sin(omega) / lambda in 1/Å. Each
// medium has n = 1 - delta + i beta (layers/optical_constants.h) and, below the surface, the
// normal wave vector k_z = k sqrt(n^2 - cos^2 omega) (nearly k sqrt(sin^2 omega - 2 delta +
// 2 i beta)), Im k_z >= 0, k = 2 pi / lambda. The Fresnel coefficient of the interface between medium j (above) and j+1 (below),
//   r = (k_z,j - k_z,j+1) / (k_z,j + k_z,j+1) * exp(-2 k_z,j k_z,j+1 sigma^2),
// and the ratio X_j = (r + X_j+1 p) / (1 + r X_j+1 p), p = exp(2 i k_z,j+1 d_j+1), from X = 0
// in the substrate up to the surface, where R = |X_0|^2. Thicknesses d and roughnesses sigma
// are in nm; a film's roughness is that of its upper interface, the substrate's that of its
// surface under the films.

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "layers/optical_constants.h"

namespace velarix {

struct ReflectingFilm {
    OpticalConstants Optics;
    double ThicknessNm = 0;
    double RoughnessNm = 0;  // rms, of the film's upper interface
};

struct ReflectingStack {
    OpticalConstants Substrate;
    double SubstrateRoughnessNm = 0;  // rms, of the substrate's surface
    std::vector<ReflectingFilm> Films;  // from the substrate up
};

// The stack prepared at one photon energy: each medium's k^2 (1 - n^2), its
// thickness and roughness, from the top down, so that each point costs only the recursion.
class SpecularReflectivity {
public:
    SpecularReflectivity(const ReflectingStack& stack, double energyKev);

    double WavelengthAngstrom() const { return wavelength_; }
    // R at the grazing angle omega (radians, 0 to pi/2); R(0) = 1.
    double AtAngle(double omegaRadians) const;
    // The same at k_z = k sin(omega) in vacuum, 1/Å.
    double AtNormalWaveVector(double kz) const;
    // R at each angle, into reflectivity (as many).
    void AtAngles(std::span<const double> omegaRadians, std::span<double> reflectivity) const;

private:
    static constexpr std::size_t BLOCK = 256;  // points worked on together
    // Made twice by GCC, for AVX2 (four points per instruction, where the processor has it)
    // and for any x86-64; the program picks one when it starts.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
    __attribute__((target_clones("avx2", "default")))
#endif
    void Evaluate(const double* kz, double* reflectivity, std::size_t count) const;

    struct Medium {
        std::complex<double> Potential;  // k^2 (1 - n^2), 1/Å^2
        double Thickness = 0;            // Å
        double RoughnessSquared = 0;     // sigma^2 of the interface above it, Å^2
    };
    double wavelength_ = 0;
    double wavenumber_ = 0;
    std::vector<Medium> media_;  // films from the top down, then the substrate
};

enum class ReflectivityAxis { TwoTheta, Omega, Q };

// The angle omega (radians) of a point of the axis (degrees, or 1/Å for q).
double OmegaOfAxisValue(ReflectivityAxis axis, double value, double wavelengthAngstrom);

struct ReflectivityInstrument {
    double ResolutionDegrees = 0;  // full width at half maximum of a Gaussian in omega; 0: none
    // The sample's length along the beam and the beam's width across it (mm): a uniform beam
    // of that width lights the length w / sin(omega), so the sample catches L sin(omega) / w of
    // it when that is below 1. Either 0: no footprint.
    double SampleLengthMm = 0;
    double BeamWidthMm = 0;
    double Scale = 1;
    double Background = 0;
};

// The share of the beam the sample catches at omega (radians).
double FootprintFactor(const ReflectivityInstrument& instrument, double omegaRadians);

// scale * (R * footprint convolved with the resolution) + background at each axis value. The
// resolution averages over omega' = omega + t s, s = FWHM / (2 sqrt(2 ln 2)), t from -3.5 to 3.5
// in steps of 0.25, Gaussian weights; an omega' below 0 counts as -omega' (the beam above the
// surface sees the same reflection).
std::vector<double> ComputeReflectivityCurve(const SpecularReflectivity& model, ReflectivityAxis axis,
                                             const std::vector<double>& values,
                                             const ReflectivityInstrument& instrument);

}  // namespace velarix
