#pragma once
// The beams of one point of a scan, exactly: the direction cosines of the incident and the
// reflected beam in vacuum, the polarization factor of the angle between them, and the
// offset delta of the two-beam dispersion equation at that point, without expanding anything
// in the distance from the Bragg angle. The plate of dynamical/two_beam.h and the layers of
// layers/stack_diffraction.h both take their points from here.
//
// Conventions:
// - Lengths in units of the vacuum wave number k = 2 pi/lambda. n is the inward normal of the
//   entrance surface and x the direction along the surface in the plane of diffraction; the
//   incident beam is K_0/k = (along_0, gamma_0), gamma_0 = K_0.n/k > 0, the reciprocal vector
//   h/k = (h_x, h_n), |h|/k = lambda/d.
// - a = (|K_0 + h|^2 - k^2)/k^2 = (lambda/d)^2 - 2 (lambda/d) sin theta, theta the glancing
//   angle of the incident beam to the reflecting planes: zero at the kinematic Bragg angle,
//   exact at any angle (no expansion in theta - theta_B).
// - The reflected beam in vacuum keeps the tangential part of K_0 + h (the surface is flat):
//   K_h/k = (along_0 + h_x, gamma_h), gamma_h = -sqrt(gamma_h'^2 - a) in the Bragg case
//   (it leaves through the entrance surface) and +sqrt(...) in the Laue case, with
//   gamma_h' = (K_0 + h).n/k = gamma_0 + h_n. At the Bragg angle gamma_h = gamma_h'.
// - Each wavefield in the crystal has the normal wave-vector component x_0 k (forward) and
//   x_h k = x_0 k + h.n (reflected); the uncoupled beams refract to x_0* = sqrt(gamma_0^2 + chi_0)
//   and x_h* = sign(gamma_h) sqrt(gamma_h^2 + chi_0). With u = x_0 - x_0* and v = x_h - x_h* =
//   u + delta, delta = x_0* - x_h* + h_n, the dispersion equation
//   (x_0^2 - x_0*^2)(x_h^2 - x_h*^2) = u (2 x_0* + u) v (2 x_h* + v) = C^2 chi_h chi_-h
//   is taken as 4 G_0 G_h u (u + delta) = C^2 chi_h chi_-h with G_0 = x_0* - delta/2 and
//   G_h = x_h* + delta/2: far from the Bragg angle both roots and both amplitude ratios
//   D_h/D_0 are then those of the uncoupled beams exactly (the forward beam's D_h/D_0 =
//   C chi_h/(v (2 x_h* + v)) at v = delta, the reflected beam's D_0/D_h likewise), near it the
//   equation is the usual one (G = gamma, delta = (gamma_0 a + chi_0 (gamma_h - gamma_0))/
//   (2 gamma_0 gamma_h) to first order, the P/(2 gamma_0 gamma_h) of two_beam.cpp); what is
//   left out is of the order of the coupling times delta, far below the reflectivities'
//   digits.
// - chi_0 in the physicists' convention (Im chi_0 > 0 for absorption), as TwoBeamCase holds it.
// - The polarization factor of the point, C = |K_0.K_h|/k^2 = |cos 2 theta|, 2 theta the angle
//   between the incident and the reflected beam (the pi factor; sigma's is 1).

#include <cmath>
#include <complex>

namespace velarix {

struct PointBeams {
    double Gamma0 = 0;               // incident beam, > 0
    double GammaH = 0;               // reflected beam in vacuum: < 0 Bragg, > 0 Laue
    double InverseGamma0 = 0, InverseGammaH = 0;
    double PiFactor = 0;             // |cos 2 theta| of the two beams
    std::complex<double> Delta;      // delta of the dispersion equation
    std::complex<double> Refraction; // x_0* - gamma_0, the forward beam's refraction
    std::complex<double> Weight0, WeightH;                // G_0 and G_h
    std::complex<double> InverseWeight0, InverseWeightH;  // 1/G_0 and 1/G_h
    // Both beams cross the surface: the incident one enters, the reflected one leaves (it is a
    // travelling wave, not an evanescent one).
    bool Valid() const { return Gamma0 > 0 && GammaH != 0; }
};

// The principal square root, without the library's handling of infinities and signed zeros,
// which the finite, modest numbers of a curve never need; the curve of a layer stack takes
// several per layer and point.
[[gnu::always_inline]] inline std::complex<double> PrincipalRoot(std::complex<double> z) {
    const double x = z.real(), y = z.imag();
    if (x == 0 && y == 0) return 0.0;
    const double t = std::sqrt((std::sqrt(x * x + y * y) + std::fabs(x)) / 2.0);
    return x >= 0 ? std::complex<double>(t, y / (2.0 * t)) : std::complex<double>(std::fabs(y) / (2.0 * t), std::copysign(t, y));
}

// sqrt(g^2 + chi) - |g| from g and 1/g, written so that it keeps its digits when chi << g^2: away
// from grazing (|chi| < g^2/1000) its series |g| (x/2 - x^2/8 + x^3/16), x = chi/g^2, within
// 1e-10 of it there, in real arithmetic: it spares each layer at each point of a curve two
// square roots and a division.
[[gnu::always_inline]] inline std::complex<double> RefractionOf(double g, double inverse, std::complex<double> chi) {
    const double square = g * g;
    if (std::norm(chi) < 1e-6 * square * square) {
        const double q = inverse * inverse, cr = chi.real() * q, ci = chi.imag() * q;  // x
        const double pr = 0.5 - 0.125 * cr + 0.0625 * (cr * cr - ci * ci), pi = -0.125 * ci + 0.125 * cr * ci;
        const double scale = std::fabs(inverse);
        return {scale * (chi.real() * pr - chi.imag() * pi), scale * (chi.real() * pi + chi.imag() * pr)};
    }
    return chi / (PrincipalRoot(square + chi) + std::fabs(g));
}

// G_0 = x_0* - delta/2 and G_h = x_h* + delta/2 and their inverses, from the refraction
// x_h* - gamma_h of the reflected beam.
[[gnu::always_inline]] inline void SetWeights(PointBeams& beams, std::complex<double> reflectedRefraction) {
    beams.Weight0 = beams.Gamma0 + beams.Refraction - 0.5 * beams.Delta;
    beams.WeightH = beams.GammaH + reflectedRefraction + 0.5 * beams.Delta;
    beams.InverseWeight0 = std::conj(beams.Weight0) * (1.0 / std::norm(beams.Weight0));
    beams.InverseWeightH = std::conj(beams.WeightH) * (1.0 / std::norm(beams.WeightH));
}

// The beams at one point: gamma0 and along0 of the incident beam, h_x and h_n of the reciprocal
// vector (all over k), a as above, reflectedSign -1 (Bragg) or +1 (Laue). Not Valid() when the
// incident beam does not enter the surface or the reflected one cannot leave it.
[[gnu::always_inline]] inline PointBeams BeamsAt(double gamma0, double along0, double hAlong, double hNormal, double a,
                                                 double reflectedSign, std::complex<double> chi0) {
    PointBeams beams;
    beams.Gamma0 = gamma0;
    const double inside = gamma0 + hNormal;  // gamma_h'
    const double square = inside * inside - a;
    if (!(gamma0 > 0) || !(square > 0)) return beams;
    const double gammaH = reflectedSign * std::sqrt(square);
    beams.GammaH = gammaH;
    beams.InverseGamma0 = 1.0 / gamma0;
    beams.InverseGammaH = 1.0 / gammaH;
    beams.PiFactor = std::fabs(along0 * (along0 + hAlong) + gamma0 * gammaH);
    // gamma_h' - gamma_h, as a/(gamma_h' + gamma_h) where the two share their sign (no digits lost).
    const double mismatch = inside * gammaH > 0 ? a / (inside + gammaH) : inside - gammaH;
    beams.Refraction = RefractionOf(gamma0, beams.InverseGamma0, chi0);
    const std::complex<double> reflected = reflectedSign * RefractionOf(gammaH, beams.InverseGammaH, chi0);
    // delta = (x_0* - gamma_0) + (gamma_h' - gamma_h) - (x_h* - gamma_h).
    beams.Delta = beams.Refraction + mismatch - reflected;
    SetWeights(beams, reflected);
    return beams;
}

// The beams of a reflection whose reciprocal vector differs from that of `shared` only along
// the normal, by what gives it the deviation a: the same incident and reflected beams in vacuum
// (and polarization factor), its own refraction with chi0. Not Valid() when no such vector
// exists (gamma_h^2 + a <= 0).
[[gnu::always_inline]] inline PointBeams BeamsSharingExit(const PointBeams& shared, double a, double reflectedSign,
                                                          std::complex<double> chi0) {
    PointBeams beams = shared;
    const double square = shared.GammaH * shared.GammaH + a;
    if (!shared.Valid() || !(square > 0)) {
        beams.GammaH = 0;
        return beams;
    }
    const double inside = reflectedSign * std::sqrt(square);  // gamma_h' of this vector
    beams.Refraction = RefractionOf(shared.Gamma0, shared.InverseGamma0, chi0);
    const std::complex<double> reflected = reflectedSign * RefractionOf(shared.GammaH, shared.InverseGammaH, chi0);
    beams.Delta = beams.Refraction + a / (inside + shared.GammaH) - reflected;
    SetWeights(beams, reflected);
    return beams;
}

}  // namespace velarix
