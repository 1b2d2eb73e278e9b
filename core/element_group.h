#pragma once
// The atoms of a unit cell as the structure factor consumes them: one group per element.

#include <vector>

namespace velarix {

struct SitePosition {
    double X = 0, Y = 0, Z = 0;  // fractional coordinates
    double Occupancy = 1;
};

struct ElementGroup {
    int AtomicNumber = 0;             // 1..92
    std::vector<SitePosition> Sites;  // in the order the atoms were listed; never empty
};

}  // namespace velarix
