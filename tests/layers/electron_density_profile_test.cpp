// The electron-density profile against closed forms: rho_e of delta, sharp steps at sigma 0,
// the error-function value at 1 sigma of a rough interface, the depth of each interface.

#include <cmath>

#include <gtest/gtest.h>

#include "core/physical_constants.h"
#include "layers/electron_density_profile.h"

namespace velarix {
namespace {

constexpr double WAVELENGTH = 1.540562;  // Å

OpticalConstants OfDensity(double electronsPerAngstrom3) {
    return {ELECTRON_RADIUS_ANGSTROM * WAVELENGTH * WAVELENGTH * electronsPerAngstrom3 / TWO_PI, 0};
}

// The profile's value at the point nearest depth (the grid is fine enough for these checks).
double At(const DensityProfile& profile, double depthNm) {
    std::size_t best = 0;
    for (std::size_t i = 0; i < profile.DepthNm.size(); ++i)
        if (std::fabs(profile.DepthNm[i] - depthNm) < std::fabs(profile.DepthNm[best] - depthNm)) best = i;
    return profile.ElectronsPerAngstrom3[best];
}

TEST(ElectronDensityProfile, DeltaOfSiliconGivesItsElectrons) {
    // Silicon: 8 atoms of 14 electrons in 5.431^3 Å^3; delta = r_e lambda^2 rho / 2 pi = 7.44e-6 at Cu
    // K-alpha1 (f' of 0.25 e adds 1.8 per cent to it).
    const double rho = 8 * 14 / std::pow(5.431, 3);
    EXPECT_NEAR(ElectronDensityOfDelta(OfDensity(rho).Delta, WAVELENGTH), rho, 1e-12);
    EXPECT_NEAR(OfDensity(rho).Delta, 7.44e-6, 0.01e-6);
}

TEST(ElectronDensityProfile, SharpFilmIsAStepAtEachInterface) {
    ReflectingStack stack;
    stack.Substrate = OfDensity(0.7);
    stack.Films = {{OfDensity(4.6), 10, 0}, {OfDensity(0.66), 3, 0}};  // from the substrate up
    const DensityProfile profile = ComputeDensityProfile(stack, WAVELENGTH, 3401);
    EXPECT_NEAR(profile.DepthNm.front(), -2, 1e-12);
    EXPECT_NEAR(profile.DepthNm.back(), 15, 1e-12);
    EXPECT_EQ(At(profile, -0.5), 0);
    EXPECT_NEAR(At(profile, 1.5), 0.66, 1e-9);   // the top film
    EXPECT_NEAR(At(profile, 8), 4.6, 1e-9);      // the film below it, 3 to 13 nm
    EXPECT_NEAR(At(profile, 14), 0.7, 1e-9);     // the substrate
}

TEST(ElectronDensityProfile, RoughInterfaceFollowsTheErrorFunction) {
    ReflectingStack stack;
    stack.Substrate = OfDensity(0.7);
    stack.SubstrateRoughnessNm = 0.5;
    const DensityProfile profile = ComputeDensityProfile(stack, WAVELENGTH, 4001);
    EXPECT_NEAR(profile.DepthNm.front(), -2, 1e-12);  // 4 sigma is 2 nm
    EXPECT_NEAR(At(profile, 0), 0.35, 1e-9);
    // One sigma into the substrate: (1 + erf(1/sqrt 2)) / 2 = 0.841345 of it.
    EXPECT_NEAR(At(profile, 0.5), 0.7 * 0.8413447, 1e-6);
    EXPECT_NEAR(At(profile, -0.5), 0.7 * (1 - 0.8413447), 1e-6);
}

}  // namespace
}  // namespace velarix
