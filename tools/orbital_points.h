#pragma once
// How an orbital's tabulated points are laid out in the element tables.

#include <array>
#include <cstdint>

namespace velarix::databuild {

// Points 1 to 5 of every orbital lie at these photon energies, well above any edge of
// interest, so the interpolation table reaches from the quadrature points up to 80 keV.
inline constexpr std::array<double, 5> FIXED_POINT_ENERGIES_KEV = {80.0, 26.7, 8.9, 3.0, 1.0};
inline constexpr int FIRST_QUADRATURE_POINT = 6;

// Five-point Gauss-Legendre nodes on (0, 1); the quadrature points of a kind-0 orbital lie
// at B/x for these x, in this order.
inline constexpr std::array<double, 5> QUADRATURE_NODES = {0.04691007703067, 0.23076534494716, 0.5,
                                                           0.76923465505284, 0.95308992296933};

// Where the quadrature points sit relative to the binding energy B: B/x, B/sqrt(x), B/x^2.
enum class OrbitalKind : std::int8_t { InverseNode = 0, InverseRootNode = 1, InverseSquareNode = 2 };

}  // namespace velarix::databuild
