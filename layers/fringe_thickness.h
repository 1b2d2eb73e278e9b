#pragma once
// A film's thickness read from the Kiessig fringes of a measured reflectivity curve: the
// Fourier transform of the fringes against the normal wave vector inside the film, whose
// strongest component lies at the thickness (a film of thickness t adds a term cos(q' t) to the
// curve, q' = sqrt(q^2 - qc^2), q = 4 pi sin(omega) / lambda the normal momentum transfer in
// vacuum and qc that at the film's critical angle, qc = 4 pi sqrt(2 delta) / lambda).
//
// The curve is prepared so that the fringes alone remain: the points less than twice the
// background above it left out (their noise would fill the transform), the background taken off, the Fresnel
// fall multiplied out (intensity times q^4), the logarithm taken (a roughness's factor
// exp(-q^2 sigma^2) becomes a parabola in q) and the best parabola in q' subtracted, the rest
// under a Hann window. Its transform |sum_i s_i exp(i q'_i t) dq'_i|^2 is worked out directly at
// thicknesses t from 1.5 periods of the range (2 pi / span of q') up to the sampling's limit
// (pi / the median step of q'), 1 µm at most, on a grid eight times finer than the transform's
// resolution, and the strongest maximum is refined by a parabola through its neighbours.
//
// With several films the strongest component is the film (or the sum of films) whose
// interfaces reflect most; a multilayer shows its period and its total thickness.

#include <optional>
#include <span>

namespace velarix {

struct FringeThickness {
    double ThicknessNm = 0;
    double Strength = 0;  // the transform's maximum over its mean across the thicknesses searched
};

// q (1/Å, any order, each above 0) and the measured intensity at it; the points with
// q >= qMin (and above qc and qcSubstrate) count. Nothing where fewer than 16 points remain or no component
// stands out (a maximum less than three times the mean).
std::optional<FringeThickness> EstimateFringeThickness(std::span<const double> q, std::span<const double> intensity,
                                                       double background, double qcSubstrate, double qc,
                                                       double qMin);

}  // namespace velarix
