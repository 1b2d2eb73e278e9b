#pragma once
// Linear least squares for polynomials.

#include <span>
#include <vector>

namespace velarix::databuild {

// Coefficients c0..c_degree minimising sum (y - sum c_j x^j)^2, by a QR factorisation of
// the Vandermonde matrix (better conditioned than the normal equations). Needs more
// points than the degree.
std::vector<double> FitPolynomial(std::span<const double> xs, std::span<const double> ys, int degree);

double EvaluatePolynomial(std::span<const double> coefficients, double x);

}  // namespace velarix::databuild
