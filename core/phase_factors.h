#pragma once
// The phase factors exp(2 pi i (h x + k y + l z)) of the structure factor, made the same way
// for one reflection and for a table of them, so that both give the same bits.
//
// exp(2 pi i h x) of one axis starts from a "seed" at the multiple of PHASE_SEED_SPACING
// next below |h|, whose angle is reduced to (-1/2, 1/2] turns before the sine and cosine are
// taken, and walks up to |h| by multiplying with exp(2 pi i x). Rounding then stays near
// 1e-15 even at |h| = 999, where the angle 2 pi h x itself carries about 1e-12 of rounding;
// and a table walks along an axis with one complex multiplication per index instead of
// a sine and a cosine. Negative indices take the complex conjugate of the positive one, so
// the factors of -h -k -l are the conjugates of those of h k l bit for bit.
//
// A site's factor is (ex * ey) * ez; the sum over the sites of a group multiplies it by the
// occupancy first, (occ * (ex * ey)) * ez, and adds the products in four interleaved partial
// sums (sites 0, 4, 8, ... in the first) that are added at the end as (s0 + s1) + (s2 + s3).
// That order is part of the definition: every caller gets it through SumPhaseFactors.

#include <complex>
#include <cstddef>

namespace velarix {

inline constexpr int PHASE_SEED_SPACING = 32;

// exp(2 pi i index coordinate).
std::complex<double> AxisPhaseFactor(int index, double coordinate);

// AxisPhaseFactor(i, coordinate) for i = 0, 1, ..., count - 1 (bit for bit), into re[i], im[i].
void AxisPhaseFactors(double coordinate, int count, double* re, double* im);

// a * b with the one rounding order used everywhere: (ar br - ai bi) + i (ar bi + ai br).
inline std::complex<double> MultiplyPhases(std::complex<double> a, std::complex<double> b) {
    return {a.real() * b.real() - a.imag() * b.imag(), a.real() * b.imag() + a.imag() * b.real()};
}

struct PhaseSum {
    double Cos = 0, Sin = 0;  // sum of occ cos(phi), sum of occ sin(phi)
};

// Sum over n sites of (bRe + i bIm) * (zRe + i zIm), where b = occ * (ex * ey) and z = ez.
PhaseSum SumPhaseFactors(const double* bRe, const double* bIm, const double* zRe, const double* zIm, std::size_t n);

}  // namespace velarix
