#include "core/structure_factor.h"

#include <array>
#include <bit>
#include <cmath>
#include <limits>

#include "core/anomalous_scattering.h"
#include "core/anomalous_source.h"
#include "core/element_factor_cache.h"
#include "core/form_factor.h"
#include "core/phase_factors.h"
#include "core/physical_constants.h"
#include "core/temperature_factor.h"

namespace velarix {
namespace {

// The Debye temperature of a group's measured B, solved once for each B, temperature and mass
// met lately: structure factors one at a time ask for the same few again and again.
double GroupDebyeTemperature(const ElementGroup& group, double atomicMass) {
    if (!(group.DisplacementB > 0)) return 0;
    struct Solved {
        double B = 0, Temperature = 0, Mass = 0, DebyeTemperature = 0;
    };
    constexpr std::size_t ENTRIES = 8;
    thread_local std::array<Solved, ENTRIES> solved;
    thread_local std::size_t next = 0;
    for (const Solved& entry : solved)
        if (entry.B == group.DisplacementB && entry.Temperature == group.DisplacementTemperature &&
            entry.Mass == atomicMass)
            return entry.DebyeTemperature;
    const double measuredAt =
        group.DisplacementTemperature > 0 ? group.DisplacementTemperature : REFERENCE_TEMPERATURE;
    const double theta = DebyeTemperatureOfB(group.DisplacementB, atomicMass, measuredAt);
    solved[next] = {group.DisplacementB, group.DisplacementTemperature, atomicMass, theta};
    next = (next + 1) % ENTRIES;
    return theta;
}

ElementEnergyFactors EnergyFactorsOfElement(const ElementTables& tables, const AnomalousChoice& choice, int z,
                                            double energyEv, Reporter& reporter) {
    const AnomalousFactors anomalous = ComputeChosenAnomalousFactors(tables, choice, z, energyEv, reporter);
    return {anomalous.FPrime, anomalous.FDoublePrime + ComputeCrossSectionTerm(tables, z, energyEv)};
}

ElementFactors FactorsOfElement(const ElementTables& tables, const AnomalousChoice& choice, const ElementGroup& group,
                                double energyEv, Reporter& reporter, ElementFactorCache* cache = nullptr) {
    const int z = group.AtomicNumber;
    const ElementEnergyFactors energyFactors =
        cache == nullptr ? EnergyFactorsOfElement(tables, choice, z, energyEv, reporter)
                         : cache->Find(tables, choice, z, energyEv, reporter, [&](Reporter& r) {
                               return EnergyFactorsOfElement(tables, choice, z, energyEv, r);
                           });
    ElementFactors factors;
    factors.FPrime = energyFactors.FPrime;
    factors.AbsorptiveFactor = energyFactors.AbsorptiveFactor;
    factors.AtomicMass = z >= 1 && z <= MAX_ATOMIC_NUMBER ? tables.AtomicMass[z] : 0.0;
    factors.Occupancy = GroupOccupancy(group);
    factors.DebyeTemperature = GroupDebyeTemperature(group, factors.AtomicMass);
    return factors;
}

// The sum over the sites of one group for the reflection of input, in the order that
// SumPhaseFactors defines.
PhaseSum GroupPhaseSum(const ElementGroup& group, const StructureFactorInput& input) {
    const auto h = static_cast<int>(input.H), k = static_cast<int>(input.K), l = static_cast<int>(input.L);
    const std::size_t n = group.Sites.size();
    std::vector<double> values(4 * n);
    double* bRe = values.data();
    double* bIm = bRe + n;
    double* zRe = bIm + n;
    double* zIm = zRe + n;
    for (std::size_t i = 0; i < n; ++i) {
        const SitePosition& site = group.Sites[i];
        const std::complex<double> b =
            site.Occupancy * MultiplyPhases(AxisPhaseFactor(h, site.X), AxisPhaseFactor(k, site.Y));
        const std::complex<double> z = AxisPhaseFactor(l, site.Z);
        bRe[i] = b.real(), bIm[i] = b.imag(), zRe[i] = z.real(), zIm[i] = z.imag();
    }
    return SumPhaseFactors(bRe, bIm, zRe, zIm, n);
}

// Reflections whose indices are not whole numbers have no place in a lattice; the window and
// velarix-calc never ask for them. They keep the plain formula.
bool WholeIndices(const StructureFactorInput& input) {
    const auto whole = [](double v) { return std::fabs(v) <= 1e6 && v == std::trunc(v); };
    return whole(input.H) && whole(input.K) && whole(input.L);
}

PhaseSum GroupPhaseSumOfAnyIndices(const ElementGroup& group, const StructureFactorInput& input) {
    if (WholeIndices(input)) return GroupPhaseSum(group, input);
    PhaseSum sum;
    for (const SitePosition& site : group.Sites) {
        const double phase = (input.H * site.X + input.K * site.Y + input.L * site.Z) * TWO_PI;
        sum.Cos += site.Occupancy * std::cos(phase);
        sum.Sin += site.Occupancy * std::sin(phase);
    }
    return sum;
}

// The one sum over groups; factorsOf(g) yields the factors of group g, computed on the spot
// (with their warnings in group order) or taken from a prepared list, and phaseSumOf(g) the
// sum over its sites.
template <class FactorsOf, class PhaseSumOf>
std::optional<StructureFactorResult> SumStructureFactor(const ElementTables& tables, const StructureFactorInput& input,
                                                        FactorsOf factorsOf, PhaseSumOf phaseSumOf,
                                                        Reporter& reporter, GroupTermCache* cache = nullptr) {
    double q = 0, polarization = 1;
    if (input.Spacing > 0) {
        q = TWO_PI / input.Spacing;
        if (input.Polarization == 1) polarization = std::fabs(std::cos(2.0 * input.BraggAngle));
    }

    StructureFactorResult result;
    double cellMass = 0;
    const GroupTermCache::Entry known = cache != nullptr ? cache->Find(input.Spacing) : GroupTermCache::Entry{};
    for (std::size_t g = 0; g < input.Groups.size(); ++g) {
        const ElementGroup& group = input.Groups[g];
        const ElementFactors factors = factorsOf(g);
        double f0 = 0, debyeWaller = 0;
        if (known.Known) {
            f0 = known.Terms[2 * g], debyeWaller = known.Terms[2 * g + 1];
        } else {
            const std::optional<double> formFactor = ComputeFormFactor(tables, group.AtomicNumber, q, reporter);
            if (!formFactor) return std::nullopt;
            f0 = *formFactor;
            const double theta = factors.DebyeTemperature > 0 ? factors.DebyeTemperature : input.DebyeTemperature;
            const double denominator = 4.0 * factors.AtomicMass * (theta * theta) * (input.Spacing * input.Spacing);
            const double exponent =
                denominator > 0 ? DebyeWallerNumerator(input.Temperature, theta) / denominator : 0.0;
            debyeWaller = std::exp(-exponent);
            if (known.Terms != nullptr) known.Terms[2 * g] = f0, known.Terms[2 * g + 1] = debyeWaller;
        }

        const PhaseSum sum = phaseSumOf(g);
        const std::complex<double> phaseSum(sum.Cos, sum.Sin);
        result.DispersiveSum += (f0 + factors.FPrime) * debyeWaller * phaseSum;
        result.AbsorptiveSum += factors.AbsorptiveFactor * debyeWaller * polarization * phaseSum;
        cellMass += factors.Occupancy * factors.AtomicMass;
    }

    if (known.Terms != nullptr && !known.Known) cache->FillIn(input.Spacing);
    result.CrystalDensity = cellMass / (input.Volume * AMU_PER_ANGSTROM3_PER_G_CM3);
    const double wavelength = HC_EV_ANGSTROM / input.EnergyEv;
    result.SusceptibilityScale = wavelength * wavelength * ELECTRON_RADIUS_ANGSTROM / (PI * input.Volume);
    return result;
}

}  // namespace

std::optional<StructureFactorResult> ComputeStructureFactor(const ElementTables& tables,
                                                            const StructureFactorInput& input, Reporter& reporter,
                                                            const AnomalousChoice& anomalous) {
    return SumStructureFactor(
        tables, input,
        [&](std::size_t g) { return FactorsOfElement(tables, anomalous, input.Groups[g], input.EnergyEv, reporter); },
        [&](std::size_t g) { return GroupPhaseSumOfAnyIndices(input.Groups[g], input); }, reporter);
}

std::vector<ElementFactors> PrepareElementFactors(const ElementTables& tables, std::span<const ElementGroup> groups,
                                                  double energyEv, Reporter& reporter,
                                                  const AnomalousChoice& anomalous, ElementFactorCache* cache) {
    std::vector<ElementFactors> factors;
    factors.reserve(groups.size());
    for (const ElementGroup& group : groups)
        factors.push_back(FactorsOfElement(tables, anomalous, group, energyEv, reporter, cache));
    return factors;
}

std::optional<StructureFactorResult> ComputeStructureFactor(const ElementTables& tables,
                                                            const StructureFactorInput& input,
                                                            std::span<const ElementFactors> factors,
                                                            Reporter& reporter) {
    if (factors.size() != input.Groups.size()) return std::nullopt;
    return SumStructureFactor(
        tables, input, [&](std::size_t g) { return factors[g]; },
        [&](std::size_t g) { return GroupPhaseSumOfAnyIndices(input.Groups[g], input); }, reporter);
}

std::optional<StructureFactorResult> ComputeStructureFactorFromPhaseSums(const ElementTables& tables,
                                                                         const StructureFactorInput& input,
                                                                         std::span<const ElementFactors> factors,
                                                                         std::span<const PhaseSum> sums,
                                                                         Reporter& reporter, GroupTermCache* cache) {
    if (factors.size() != input.Groups.size() || sums.size() != input.Groups.size()) return std::nullopt;
    return SumStructureFactor(
        tables, input, [&](std::size_t g) { return factors[g]; }, [&](std::size_t g) { return sums[g]; }, reporter,
        cache);
}

std::size_t GroupTermCache::Slot(std::uint64_t key) const {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ULL) >> 54) % SLOTS;  // the top ten bits
}

GroupTermCache::Entry GroupTermCache::Find(double spacing) {
    const auto key = std::bit_cast<std::uint64_t>(spacing);
    const std::size_t slot = Slot(key);
    double* terms = terms_.data() + slot * 2 * groups_;
    if (keys_[slot] == key) return {terms, true};
    keys_[slot] = EMPTY;  // until FillIn: a refusal half-way leaves nothing behind
    return {terms, false};
}

void GroupTermCache::FillIn(double spacing) {
    const auto key = std::bit_cast<std::uint64_t>(spacing);
    keys_[Slot(key)] = key;
}

double GroupOccupancy(const ElementGroup& group) {
    double occupancy = 0;
    for (const SitePosition& site : group.Sites) occupancy += site.Occupancy;
    return occupancy;
}

double LinearAbsorptionCoefficient(double energyEv, double susceptibilityScale, double imaginaryF) {
    constexpr double PER_MICROMETRE_PER_PER_ANGSTROM = 1e4;
    return energyEv * susceptibilityScale * TWO_PI * imaginaryF / HC_EV_ANGSTROM * PER_MICROMETRE_PER_PER_ANGSTROM;
}

}  // namespace velarix
