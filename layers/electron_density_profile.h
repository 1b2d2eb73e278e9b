#pragma once
// The electron-density profile of a reflecting stack against depth, from the same optical
// constants the reflectivity takes: rho_e = 2 pi delta / (r_e lambda^2) in electrons per Å^3
// (delta of layers/optical_constants.h, so f' near an edge counts in it as it counts in the
// curve). Depth z in nm, 0 at the top surface of the stack (sharp), growing into the sample.
// Each interface i at depth z_i, between rho_above and rho_below, with rms roughness sigma_i,
// adds (rho_below - rho_above) (1 + erf((z - z_i) / (sqrt 2 sigma_i))) / 2: an error-function
// step, the interface of Gaussian heights that the Névot-Croce factor stands for in the curve;
// sigma 0 a sharp step.

#include <vector>

#include "layers/specular_reflectivity.h"

namespace velarix {

inline constexpr char ELECTRON_DENSITY_HEADER[] = "depth\telectron_density";

struct DensityProfile {
    std::vector<double> DepthNm;
    std::vector<double> ElectronsPerAngstrom3;
};

// rho_e of delta at the wavelength (Å), electrons per Å^3.
double ElectronDensityOfDelta(double delta, double wavelengthAngstrom);

// count points (at least 2) from above the surface (vacuum) to inside the substrate, with a
// margin of 4 sigma or 2 nm, whichever is more, beyond the outer interfaces.
DensityProfile ComputeDensityProfile(const ReflectingStack& stack, double wavelengthAngstrom, int count);

}  // namespace velarix
