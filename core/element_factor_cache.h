#pragma once
// f' and f'' + f_compt of an element at one photon energy, from one source of f' and f'',
// kept from one calculation to the next: a program that asks for a few reflections at a time
// (the Python module in a loop) would otherwise work out the Cromer-Liberman integrals again
// on every call, which costs more than the reflections themselves.
//
// The values are keyed by the tables' identities (ElementTables::Identity and, for Chantler,
// ChantlerTables::Identity), the source, the element and the energy's bits: tables read from
// another data file have another identity, so nothing is ever taken from tables that were
// replaced. The messages that working a value out reported are kept with it and reported
// again at every use, in the same order, so a caller sees what it would see without the cache.
// Safe to use from several threads at once.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <unordered_map>
#include <vector>

#include "base/reporter.h"
#include "core/anomalous_source.h"
#include "core/element_tables.h"

namespace velarix {

struct ElementEnergyFactors {
    double FPrime = 0;            // f', electrons
    double AbsorptiveFactor = 0;  // f'' + f_compt, electrons
};

class ElementFactorCache {
public:
    using Compute = std::function<ElementEnergyFactors(Reporter&)>;
    // The factors of element z at energyEv with the tables and source given: kept ones, or those
    // of compute (its messages reported to reporter and kept).
    ElementEnergyFactors Find(const ElementTables& tables, const AnomalousChoice& choice, int z, double energyEv,
                              Reporter& reporter, const Compute& compute);

    // Beyond this many values the cache starts afresh (a scan over many energies).
    static constexpr std::size_t MAX_ENTRIES = 4096;

private:
    struct Key {
        std::uint64_t Tables = 0, Chantler = 0, EnergyBits = 0;
        int Source = 0, Z = 0;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        ElementEnergyFactors Factors;
        std::vector<Message> Messages;
    };
    std::mutex mutex_;
    std::unordered_map<Key, Entry, KeyHash> entries_;
};

// The one cache of the process, for callers that make many small calculations.
ElementFactorCache& SharedElementFactorCache();

}  // namespace velarix
