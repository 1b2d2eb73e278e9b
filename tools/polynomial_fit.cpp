#include "tools/polynomial_fit.h"

#include <cmath>
#include <stdexcept>

namespace velarix::databuild {

std::vector<double> FitPolynomial(std::span<const double> xs, std::span<const double> ys, int degree) {
    const std::size_t rows = xs.size();
    const std::size_t columns = static_cast<std::size_t>(degree) + 1;
    if (ys.size() != rows || rows < columns) throw std::invalid_argument("FitPolynomial: too few points");

    // Modified Gram-Schmidt: A = Q R with Q's columns orthonormal, then R c = Q^T y.
    std::vector<std::vector<double>> q(columns, std::vector<double>(rows));
    for (std::size_t i = 0; i < rows; ++i) {
        double power = 1;
        for (std::size_t j = 0; j < columns; ++j, power *= xs[i]) q[j][i] = power;
    }
    std::vector<std::vector<double>> r(columns, std::vector<double>(columns, 0.0));
    for (std::size_t j = 0; j < columns; ++j) {
        for (std::size_t k = 0; k < j; ++k) {
            double dot = 0;
            for (std::size_t i = 0; i < rows; ++i) dot += q[k][i] * q[j][i];
            r[k][j] = dot;
            for (std::size_t i = 0; i < rows; ++i) q[j][i] -= dot * q[k][i];
        }
        double norm = 0;
        for (std::size_t i = 0; i < rows; ++i) norm += q[j][i] * q[j][i];
        norm = std::sqrt(norm);
        if (norm == 0) throw std::invalid_argument("FitPolynomial: points do not determine the polynomial");
        r[j][j] = norm;
        for (std::size_t i = 0; i < rows; ++i) q[j][i] /= norm;
    }

    std::vector<double> c(columns);
    for (std::size_t j = columns; j-- > 0;) {
        double sum = 0;
        for (std::size_t i = 0; i < rows; ++i) sum += q[j][i] * ys[i];
        for (std::size_t k = j + 1; k < columns; ++k) sum -= r[j][k] * c[k];
        c[j] = sum / r[j][j];
    }
    return c;
}

double EvaluatePolynomial(std::span<const double> coefficients, double x) {
    double value = 0;
    for (std::size_t j = coefficients.size(); j-- > 0;) value = value * x + coefficients[j];
    return value;
}

}  // namespace velarix::databuild
