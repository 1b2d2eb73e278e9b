#include "tools/xraylib_source.h"

#include <xraylib.h>

#include <cmath>
#include <memory>
#include <string>

#include "tools/data_source_error.h"

namespace velarix::databuild {
namespace {

struct ErrorFree {
    void operator()(xrl_error* error) const { xrl_error_free(error); }
};

template <class Call>
double Checked(const std::string& description, Call call) {
    xrl_error* raw = nullptr;
    const double value = call(&raw);
    const std::unique_ptr<xrl_error, ErrorFree> error(raw);
    if (error) {
        throw DataSourceError(XRAYLIB_SOURCE,
                              description + ": " + (error->message != nullptr ? error->message : "error"));
    }
    if (!std::isfinite(value)) throw DataSourceError(XRAYLIB_SOURCE, description + ": no finite value");
    return value;
}

std::string Describe(const char* function, int z) { return std::string(function) + "(" + std::to_string(z) + ")"; }

std::string Describe(const char* function, int z, double energyKev) {
    return std::string(function) + "(" + std::to_string(z) + ", " + std::to_string(energyKev) + " keV)";
}

}  // namespace

double XrlAtomicWeight(int z) {
    return Checked(Describe("AtomicWeight", z), [&](xrl_error** e) { return AtomicWeight(z, e); });
}

double XrlKEdgeEnergy(int z) {
    return Checked(Describe("EdgeEnergy", z), [&](xrl_error** e) { return EdgeEnergy(z, K_SHELL, e); });
}

double XrlPhotoCrossSection(int z, double energyKev) {
    return Checked(Describe("CS_Photo", z, energyKev), [&](xrl_error** e) { return CS_Photo(z, energyKev, e); });
}

double XrlTotalPhotoCrossSection(int z, double energyKev) {
    return Checked(Describe("CS_Photo_Total", z, energyKev),
                   [&](xrl_error** e) { return CS_Photo_Total(z, energyKev, e); });
}

double XrlComptonCrossSection(int z, double energyKev) {
    return Checked(Describe("CS_Compt", z, energyKev), [&](xrl_error** e) { return CS_Compt(z, energyKev, e); });
}

double XrlRayleighCrossSection(int z, double energyKev) {
    return Checked(Describe("CS_Rayl", z, energyKev), [&](xrl_error** e) { return CS_Rayl(z, energyKev, e); });
}

double BarnsPerAtom(int z, double cm2PerGram) { return cm2PerGram * XrlAtomicWeight(z) / AVOGADRO_CM2_PER_BARN_MOL; }

}  // namespace velarix::databuild
