#include "layers/electron_density_profile.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double MARGIN_SIGMAS = 4;
constexpr double MIN_MARGIN_NM = 2;

struct Interface {
    double DepthNm = 0;
    double SigmaNm = 0;
    double Step = 0;  // rho below minus rho above
};

double Step(double z, const Interface& at) {
    if (at.SigmaNm <= 0) return z < at.DepthNm ? 0 : at.Step;
    return at.Step * 0.5 * (1 + std::erf((z - at.DepthNm) / (std::numbers::sqrt2 * at.SigmaNm)));
}

}  // namespace

double ElectronDensityOfDelta(double delta, double wavelengthAngstrom) {
    return TWO_PI * delta / (ELECTRON_RADIUS_ANGSTROM * wavelengthAngstrom * wavelengthAngstrom);
}

DensityProfile ComputeDensityProfile(const ReflectingStack& stack, double wavelengthAngstrom, int count) {
    // Interfaces from the top surface down: each film's upper interface, then the substrate's.
    std::vector<Interface> interfaces;
    double depth = 0, above = 0;
    for (auto film = stack.Films.rbegin(); film != stack.Films.rend(); ++film) {
        const double rho = ElectronDensityOfDelta(film->Optics.Delta, wavelengthAngstrom);
        interfaces.push_back({depth, film->RoughnessNm, rho - above});
        above = rho;
        depth += film->ThicknessNm;
    }
    interfaces.push_back({depth, stack.SubstrateRoughnessNm,
                          ElectronDensityOfDelta(stack.Substrate.Delta, wavelengthAngstrom) - above});
    const double top = -std::max(MIN_MARGIN_NM, MARGIN_SIGMAS * interfaces.front().SigmaNm);
    const double bottom = depth + std::max(MIN_MARGIN_NM, MARGIN_SIGMAS * interfaces.back().SigmaNm);
    count = std::max(count, 2);
    DensityProfile profile;
    profile.DepthNm.reserve(count);
    profile.ElectronsPerAngstrom3.reserve(count);
    for (int i = 0; i < count; ++i) {
        const double z = top + (bottom - top) * i / (count - 1);
        double rho = 0;
        for (const Interface& at : interfaces) rho += Step(z, at);
        profile.DepthNm.push_back(z);
        profile.ElectronsPerAngstrom3.push_back(rho);
    }
    return profile;
}

}  // namespace velarix
