#pragma once
// Structure factor of one reflection, with the Debye-Waller factor, the density and the
// susceptibility scale.

#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "core/anomalous_source.h"
#include "core/element_group.h"
#include "core/element_tables.h"
#include "core/phase_factors.h"
#include "core/temperature_factor.h"
#include "base/reporter.h"

namespace velarix {

class ElementFactorCache;

struct StructureFactorResult {
    std::complex<double> DispersiveSum;  // sum of (f0 + f') DW occ exp(i phi)
    std::complex<double> AbsorptiveSum;  // sum of (f'' + f_compt) DW P occ exp(i phi)
    double CrystalDensity = 0;           // g/cm^3
    double SusceptibilityScale = 0;      // r_e lambda^2 / (pi V)
};

struct StructureFactorInput {
    std::span<const ElementGroup> Groups;
    double H = 0, K = 0, L = 0;
    double Spacing = 0;       // Å
    double BraggAngle = 0;    // radians
    int Polarization = 0;     // 0 sigma, 1 pi
    double EnergyEv = 0;
    double Temperature = 0;   // K
    // K; 0 switches the temperature factor off for the groups without a measured B of their own
    double DebyeTemperature = 0;
    double Volume = 0;        // Å^3
};

// Empty when the form factor refuses (its message already reported). f' and f'' come from
// the chosen source (Cromer-Liberman unless told otherwise).
std::optional<StructureFactorResult> ComputeStructureFactor(const ElementTables& tables,
                                                            const StructureFactorInput& input, Reporter& reporter,
                                                            const AnomalousChoice& anomalous = {});

// What one element group contributes that depends only on its element and the photon energy,
// not on the reflection.
struct ElementFactors {
    double FPrime = 0;            // f', electrons
    double AbsorptiveFactor = 0;  // f'' + f_compt, electrons
    double AtomicMass = 0;        // u
    double Occupancy = 0;         // the sum over the group's sites (GroupOccupancy)
    // The Debye temperature (K) that reproduces the group's measured B at its temperature
    // with its mass (DebyeTemperatureOfB); 0 when the group has none, and the structure's
    // Debye temperature applies.
    double DebyeTemperature = 0;
};

// The factors of each group at one photon energy (eV), in group order, for work over many
// reflections at that energy: f' and f'' from the chosen source, resolved here once per
// element. The warnings of f' and f'' are reported here. With a cache, f' and f'' + f_compt are
// taken from it where it has them (the same values and messages).
std::vector<ElementFactors> PrepareElementFactors(const ElementTables& tables, std::span<const ElementGroup> groups,
                                                  double energyEv, Reporter& reporter,
                                                  const AnomalousChoice& anomalous = {},
                                                  ElementFactorCache* cache = nullptr);

// The same result from factors that PrepareElementFactors made for input.Groups at
// input.EnergyEv; only the form factor's refusal is reported. Factors that do not match the
// groups one for one are a caller's mistake: the result is then empty, with nothing reported.
std::optional<StructureFactorResult> ComputeStructureFactor(const ElementTables& tables,
                                                            const StructureFactorInput& input,
                                                            std::span<const ElementFactors> factors,
                                                            Reporter& reporter);

// Each group's form factor f0 and temperature factor at the spacings met so far, for work over
// many reflections of one structure at one temperature: reflections of equal spacing (the
// equivalent ones of a symmetric cell, up to 48) then share them, bit for bit. One per thread
// and table; a spacing whose form factor was refused is never kept.
class GroupTermCache {
public:
    explicit GroupTermCache(std::size_t groups) : groups_(groups), keys_(SLOTS, EMPTY), terms_(SLOTS * 2 * groups) {}
    struct Entry {
        double* Terms = nullptr;  // f0, then the temperature factor, per group
        bool Known = false;
    };
    // The slot of this spacing: its terms when known, else room for them (FillIn then marks them known).
    Entry Find(double spacing);
    void FillIn(double spacing);

private:
    static constexpr std::size_t SLOTS = 1024;
    static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};  // the bits of no spacing (a NaN)
    std::size_t Slot(std::uint64_t key) const;
    std::size_t groups_;
    std::vector<std::uint64_t> keys_;
    std::vector<double> terms_;
};

// The same result from each group's sum over its sites, made with SumPhaseFactors for the
// whole-numbered h k l of input (work over many reflections makes them itself, faster), with
// the groups' f0 and temperature factors taken from cache when it knows the spacing.
std::optional<StructureFactorResult> ComputeStructureFactorFromPhaseSums(const ElementTables& tables,
                                                                         const StructureFactorInput& input,
                                                                         std::span<const ElementFactors> factors,
                                                                         std::span<const PhaseSum> sums,
                                                                         Reporter& reporter,
                                                                         GroupTermCache* cache = nullptr);

// The sum of the occupancies of the group's sites, in site order.
double GroupOccupancy(const ElementGroup& group);

// In 1/µm, from the energy (eV), the susceptibility scale and Im F.
double LinearAbsorptionCoefficient(double energyEv, double susceptibilityScale, double imaginaryF);

}  // namespace velarix
