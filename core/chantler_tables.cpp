#include "core/chantler_tables.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace velarix {

namespace {

// The values on the line through entries i and j (log-log for f2, lin-log for f1), at energyEv
// between them or beyond them.
AnomalousFactors OnLine(const ChantlerElement& element, std::size_t i, std::size_t j, double energyEv) {
    const std::vector<double>& e = element.EnergyEv;
    const double t = std::log(energyEv / e[i]) / std::log(e[j] / e[i]);
    const double f1 = element.FPrime[i] + t * (element.FPrime[j] - element.FPrime[i]);
    const double a = element.FDoublePrime[i], b = element.FDoublePrime[j];
    const double f2 = a > 0 && b > 0 ? a * std::exp(t * std::log(b / a)) : a + t * (b - a);
    return {f1, std::max(f2, 0.0)};
}

// Whether the table lists an edge (an energy twice) within EDGE_MATCH of energyEv: the known
// edges and the tables' differ by up to a few per cent.
bool TableHasEdgeNear(const std::vector<double>& e, double energyEv) {
    auto at = std::lower_bound(e.begin(), e.end(), energyEv * (1 - EDGE_MATCH));
    for (; at != e.end() && *at <= energyEv * (1 + EDGE_MATCH); ++at)
        if (at + 1 != e.end() && at[1] == at[0]) return true;
    return false;
}

}  // namespace

AnomalousFactors InterpolateChantler(const ChantlerTables& tables, int z, double energyEv,
                                     std::span<const double> edgesEv) {
    constexpr double NOT_A_NUMBER = std::numeric_limits<double>::quiet_NaN();
    if (z < 1 || z > MAX_ATOMIC_NUMBER) return {NOT_A_NUMBER, NOT_A_NUMBER};
    const ChantlerElement& element = tables.Elements[z];
    const std::vector<double>& e = element.EnergyEv;
    if (e.empty() || !(energyEv >= e.front() && energyEv <= e.back())) return {NOT_A_NUMBER, NOT_A_NUMBER};

    // The first energy above energyEv: an edge's energy itself falls to the entry above it.
    const auto above = std::upper_bound(e.begin(), e.end(), energyEv);
    const std::size_t upper = static_cast<std::size_t>(above - e.begin());
    const std::size_t lower = upper - 1;
    if (e[lower] == energyEv || upper == e.size()) return {element.FPrime[lower], element.FDoublePrime[lower]};

    // A known edge inside the interval that the table does not list: each side of it comes
    // from its own side's interval, continued to the energy (or the end value where the
    // neighbouring interval is itself an edge or missing).
    for (const double edge : edgesEv) {
        if (!(edge > e[lower] && edge < e[upper]) || TableHasEdgeNear(e, edge)) continue;
        if (energyEv < edge)
            return lower >= 1 && e[lower - 1] < e[lower] ? OnLine(element, lower - 1, lower, energyEv)
                                                         : AnomalousFactors{element.FPrime[lower], element.FDoublePrime[lower]};
        return upper + 1 < e.size() && e[upper] < e[upper + 1]
                   ? OnLine(element, upper, upper + 1, energyEv)
                   : AnomalousFactors{element.FPrime[upper], element.FDoublePrime[upper]};
    }
    return OnLine(element, lower, upper, energyEv);
}

}  // namespace velarix
