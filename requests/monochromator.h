#pragma once
// The polarization of the incident beam as the instrument makes it. A tube's beam is
// unpolarized; behind a crystal monochromator of n reflections at the Bragg angle theta_M, the
// pi part of the beam keeps |cos 2 theta_M|^n of the sigma part's intensity (each reflection
// in the plane of the diffractometer, the kinematical ratio). The curve of the sample is then
// (R_sigma + K R_pi) / (1 + K), K = |cos 2 theta_M|^n.

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace velarix {

struct Monochromator {
    std::string_view Keyword;  // as --monochromator and monochromator= take it
    std::string_view Label;    // as a window names it
    double SpacingAngstrom;    // d of the reflection used; 0: none (unpolarized)
    int Reflections;
};

// none, ge220x2, ge220x4, ge440x4, si111.
std::span<const Monochromator> Monochromators();
const Monochromator* FindMonochromator(std::string_view keyword);
// "none, ge220x2, ..." for messages.
std::string MonochromatorKeywords();

// K for the wavelength; nothing when the reflection cannot be used at it (lambda > 2d).
std::optional<double> PiWeight(const Monochromator& monochromator, double wavelengthAngstrom);

}  // namespace velarix
