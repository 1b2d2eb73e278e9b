#include "calculation/complex_phase.h"

#include <cmath>

#include "core/physical_constants.h"

namespace velarix {

std::complex<double> CleanSmallParts(std::complex<double> value) {
    double re = value.real();
    double im = value.imag();
    if (std::fabs(re) < NEGLIGIBLE_PART) re = 0.0;
    if (std::fabs(im) < NEGLIGIBLE_PART) im = 0.0;
    return {re, im};
}

double PhaseInDegrees(std::complex<double> value) {
    const double re = value.real();
    const double im = value.imag();
    if (re == 0.0) {
        if (im > 0.0) return 90.0;
        if (im < 0.0) return 270.0;
        return 0.0;
    }
    // The quadrant is taken from the signs rather than from atan2, whose result for a
    // negative real with a -0 imaginary part would be -180.
    double phase = std::atan(im / re) / PI * 180.0;
    if (re < 0.0)
        phase += 180.0;
    else if (im < 0.0)
        phase += 360.0;
    // atan of a tiny negative ratio can round the sum up to exactly 360.
    if (phase >= 360.0) phase -= 360.0;
    return phase;
}

}  // namespace velarix
