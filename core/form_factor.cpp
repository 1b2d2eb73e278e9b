#include "core/form_factor.h"

#include <cmath>

#include "base/number_format.h"
#include "core/physical_constants.h"

namespace velarix {

std::optional<double> ComputeFormFactor(const ElementTables& tables, int z, double q, Reporter& reporter) {
    if (q > MAX_SCATTERING_VECTOR) {
        reporter.Warn("Currently, Velarix requires that 2PI over d-spacing\n"
                      "should not be greater than 18.5. Now it is " + FormatG(q) + ".");
        return std::nullopt;
    }
    if (z < 1 || z > MAX_ATOMIC_NUMBER) return 0.0;

    // The fits are in s^2 = (sin(theta)/lambda)^2 = q^2 / (16 pi^2).
    const double exponent = -(q * q / PI / PI * 0.0625);
    const auto& coef = tables.FormFactorCoef[z];
    double f0 = coef[9];
    for (int i = 1; i <= 7; i += 2) f0 += coef[i] * std::exp(coef[i + 1] * exponent);
    return f0;
}

}  // namespace velarix
