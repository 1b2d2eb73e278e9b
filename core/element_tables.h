#pragma once
// Per-element data for hydrogen (Z = 1) to uranium (Z = 92), loaded once from
// Velarix.Data and read-only afterwards. Row 0 and index 0 of every inner dimension are
// never used, so row Z belongs to element Z and orbitals, points and columns count from 1.

#include <array>
#include <cstddef>
#include <cstdint>

namespace velarix {

inline constexpr int MAX_ATOMIC_NUMBER = 92;
inline constexpr int MAX_ORBITALS = 24;
inline constexpr int MAX_POINTS = 11;

// A number that no other set of tables made in this process has: what a cache of results
// worked out from tables keys them by (an address may be reused once tables are freed).
std::uint64_t NewTablesIdentity();

struct ElementTables {
    // The tables (half a megabyte) are placed on one huge page where the system allows it:
    // every program start fills them, and on small pages that is more than a hundred page
    // faults, which on a virtual machine cost more than the rest of a small table's work.
    static void* operator new(std::size_t size);
    static void operator delete(void* tables) noexcept;

    template <std::size_t Columns>
    using Rows = std::array<std::array<double, Columns>, MAX_ATOMIC_NUMBER + 1>;
    using PerOrbital = std::array<std::array<double, MAX_ORBITALS + 1>, MAX_ATOMIC_NUMBER + 1>;
    using BytePerOrbital = std::array<std::array<std::int8_t, MAX_ORBITALS + 1>, MAX_ATOMIC_NUMBER + 1>;
    using PerPoint =
        std::array<std::array<std::array<double, MAX_POINTS + 1>, MAX_ORBITALS + 1>, MAX_ATOMIC_NUMBER + 1>;

    Rows<11> IncoherentCoef{};       // columns 1..10, not used by any computation
    Rows<10> FormFactorCoef{};       // a1, b1, a2, b2, a3, b3, a4, b4, c (b in Å^2)
    std::array<double, MAX_ATOMIC_NUMBER + 1> AtomicMass{};     // atomic mass units
    std::array<double, MAX_ATOMIC_NUMBER + 1> ReservedValue{};  // not used
    std::array<std::int8_t, MAX_ATOMIC_NUMBER + 1> OrbitalCount{};
    PerOrbital EdgeEnergy{};         // binding energy, keV
    Rows<5> CrossSectionFit1{};      // ln sigma polynomial in ln(E/keV), sigma in barns
    Rows<5> CrossSectionFit2{};      // ln sigma polynomial in ln(E/keV), sigma in barns
    std::array<double, MAX_ATOMIC_NUMBER + 1> FPrimeCorrection1{};  // subtracted from f'
    std::array<double, MAX_ATOMIC_NUMBER + 1> FPrimeCorrection2{};  // added to f'
    BytePerOrbital OrbitalKind{};    // 0, 1 or 2: integration kind of the f' integral
    BytePerOrbital PointCount{};     // 0..11
    PerPoint PointEnergy{};          // keV
    PerPoint PointCrossSection{};    // barns

    std::uint64_t Identity = NewTablesIdentity();  // a copy shares it, with the same values
};

}  // namespace velarix
