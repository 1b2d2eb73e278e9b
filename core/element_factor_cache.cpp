#include "core/element_factor_cache.h"

#include <bit>

#include "core/chantler_tables.h"

namespace velarix {

std::size_t ElementFactorCache::KeyHash::operator()(const Key& key) const {
    std::uint64_t h = key.EnergyBits * 0x9E3779B97F4A7C15ULL;
    h ^= (key.Tables + 0x632BE59BD9B4E019ULL * key.Chantler) + (h << 6) + (h >> 2);
    h ^= static_cast<std::uint64_t>(key.Z * 4 + key.Source) * 0xBF58476D1CE4E5B9ULL;
    return static_cast<std::size_t>(h ^ (h >> 31));
}

ElementEnergyFactors ElementFactorCache::Find(const ElementTables& tables, const AnomalousChoice& choice, int z,
                                              double energyEv, Reporter& reporter, const Compute& compute) {
    Key key;
    key.Tables = tables.Identity;
    key.Chantler = choice.Source == AnomalousSource::Chantler && choice.Chantler != nullptr
                       ? choice.Chantler->Identity
                       : 0;
    key.EnergyBits = std::bit_cast<std::uint64_t>(energyEv);
    key.Source = static_cast<int>(choice.Source);
    key.Z = z;
    Entry entry;
    bool found = false;
    {
        std::lock_guard lock(mutex_);
        if (const auto it = entries_.find(key); it != entries_.end()) {
            entry = it->second;
            found = true;
        }
    }
    if (found) {
        for (const Message& message : entry.Messages) reporter.Report(message);
        return entry.Factors;
    }
    // Worked out without the lock: two threads may both do it, with the same result.
    RecordingReporter recorded;
    entry.Factors = compute(recorded);
    entry.Messages = std::move(recorded.Messages);
    for (const Message& message : entry.Messages) reporter.Report(message);
    const ElementEnergyFactors factors = entry.Factors;
    std::lock_guard lock(mutex_);
    if (entries_.size() >= MAX_ENTRIES) entries_.clear();
    entries_.emplace(key, std::move(entry));
    return factors;
}

ElementFactorCache& SharedElementFactorCache() {
    static ElementFactorCache cache;
    return cache;
}

}  // namespace velarix
