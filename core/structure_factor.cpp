#include "core/structure_factor.h"

#include <cmath>
#include <limits>

#include "core/anomalous_scattering.h"
#include "core/form_factor.h"
#include "core/physical_constants.h"

namespace velarix {
namespace {

ElementFactors FactorsOfElement(const ElementTables& tables, int z, double energyEv, Reporter& reporter) {
    const AnomalousFactors anomalous = ComputeAnomalousFactors(tables, z, energyEv, reporter);
    ElementFactors factors;
    factors.FPrime = anomalous.FPrime;
    factors.AbsorptiveFactor = anomalous.FDoublePrime + ComputeCrossSectionTerm(tables, z, energyEv);
    factors.AtomicMass = z >= 1 && z <= MAX_ATOMIC_NUMBER ? tables.AtomicMass[z] : 0.0;
    return factors;
}

// The numerator of the Debye-Waller exponent, W = numerator / (4 A Theta^2 d^2): the same
// for every element and every reflection at one temperature.
double DebyeWallerNumerator(double temperature, double debyeTemperature) {
    // At T = 0, x = Theta/T is infinite; the limit of T (phi(x) + x/4) is Theta/4.
    if (temperature == 0) return DEBYE_WALLER_CONSTANT * debyeTemperature / 4.0;
    // The Debye function's hundred exponentials cost more than the whole sum of a small
    // cell, and batch work asks for the same temperatures reflection after reflection.
    struct Memo {
        double Temperature = std::numeric_limits<double>::quiet_NaN();
        double DebyeTemperature = std::numeric_limits<double>::quiet_NaN();
        double Numerator = 0;
    };
    thread_local Memo memo;
    if (memo.Temperature == temperature && memo.DebyeTemperature == debyeTemperature) return memo.Numerator;
    const double x = debyeTemperature / temperature;
    memo = {temperature, debyeTemperature, DEBYE_WALLER_CONSTANT * temperature * (DebyeFunction(x) + x / 4.0)};
    return memo.Numerator;
}

// The one sum over groups and sites; factorsOf(g) yields the factors of group g, computed on
// the spot (with their warnings in group order) or taken from a prepared list.
template <class FactorsOf>
std::optional<StructureFactorResult> SumStructureFactor(const ElementTables& tables, const StructureFactorInput& input,
                                                        FactorsOf factorsOf, Reporter& reporter) {
    double q = 0, polarization = 1;
    if (input.Spacing > 0) {
        q = TWO_PI / input.Spacing;
        if (input.Polarization == 1) polarization = std::fabs(std::cos(2.0 * input.BraggAngle));
    }

    StructureFactorResult result;
    double cellMass = 0;
    for (std::size_t g = 0; g < input.Groups.size(); ++g) {
        const ElementGroup& group = input.Groups[g];
        const ElementFactors factors = factorsOf(g);
        const std::optional<double> f0 = ComputeFormFactor(tables, group.AtomicNumber, q, reporter);
        if (!f0) return std::nullopt;

        double occupancy = 0, cosineSum = 0, sineSum = 0;
        for (const SitePosition& site : group.Sites) {
            const double phase = (input.H * site.X + input.K * site.Y + input.L * site.Z) * TWO_PI;
            occupancy += site.Occupancy;
            cosineSum += site.Occupancy * std::cos(phase);
            sineSum += site.Occupancy * std::sin(phase);
        }

        const double theta = input.DebyeTemperature;
        const double denominator = 4.0 * factors.AtomicMass * (theta * theta) * (input.Spacing * input.Spacing);
        const double exponent =
            denominator > 0 ? DebyeWallerNumerator(input.Temperature, theta) / denominator : 0.0;
        const double debyeWaller = std::exp(-exponent);

        const std::complex<double> phaseSum(cosineSum, sineSum);
        result.DispersiveSum += (*f0 + factors.FPrime) * debyeWaller * phaseSum;
        result.AbsorptiveSum += factors.AbsorptiveFactor * debyeWaller * polarization * phaseSum;
        cellMass += occupancy * factors.AtomicMass;
    }

    result.CrystalDensity = cellMass / (input.Volume * AMU_PER_ANGSTROM3_PER_G_CM3);
    const double wavelength = HC_EV_ANGSTROM / input.EnergyEv;
    result.SusceptibilityScale = wavelength * wavelength * ELECTRON_RADIUS_ANGSTROM / (PI * input.Volume);
    return result;
}

}  // namespace

std::optional<StructureFactorResult> ComputeStructureFactor(const ElementTables& tables,
                                                            const StructureFactorInput& input, Reporter& reporter) {
    return SumStructureFactor(
        tables, input,
        [&](std::size_t g) { return FactorsOfElement(tables, input.Groups[g].AtomicNumber, input.EnergyEv, reporter); },
        reporter);
}

std::vector<ElementFactors> PrepareElementFactors(const ElementTables& tables, std::span<const ElementGroup> groups,
                                                  double energyEv, Reporter& reporter) {
    std::vector<ElementFactors> factors;
    factors.reserve(groups.size());
    for (const ElementGroup& group : groups)
        factors.push_back(FactorsOfElement(tables, group.AtomicNumber, energyEv, reporter));
    return factors;
}

std::optional<StructureFactorResult> ComputeStructureFactor(const ElementTables& tables,
                                                            const StructureFactorInput& input,
                                                            std::span<const ElementFactors> factors,
                                                            Reporter& reporter) {
    if (factors.size() != input.Groups.size()) return std::nullopt;
    return SumStructureFactor(tables, input, [&](std::size_t g) { return factors[g]; }, reporter);
}

double DebyeFunction(double x) {
    constexpr double SMALL_ARGUMENT = 0.0001;
    constexpr double LARGE_ARGUMENT = 7;
    constexpr int STEPS = 100;
    constexpr double STEP_PER_ARGUMENT = 0.009999900000999989;  // 1/100.001

    if (x <= SMALL_ARGUMENT) return 1;
    if (x >= LARGE_ARGUMENT) return DEBYE_INTEGRAL_ASYMPTOTE / x;
    const double step = x * STEP_PER_ARGUMENT;
    double sum = 0;
    for (int i = 1; i <= STEPS; ++i) {
        const double t = i * step;
        sum += step * t / (std::exp(t) - 1.0);
    }
    return sum / x;
}

double LinearAbsorptionCoefficient(double energyEv, double susceptibilityScale, double imaginaryF) {
    constexpr double PER_MICROMETRE_PER_PER_ANGSTROM = 1e4;
    return energyEv * susceptibilityScale * TWO_PI * imaginaryF / HC_EV_ANGSTROM * PER_MICROMETRE_PER_PER_ANGSTROM;
}

}  // namespace velarix
