#pragma once
// The atoms of a unit cell as the structure factor consumes them: one group per element and
// temperature factor (an element whose sites carry different measured factors has one group
// for each).

#include <vector>

namespace velarix {

struct SitePosition {
    double X = 0, Y = 0, Z = 0;  // fractional coordinates
    double Occupancy = 1;
};

struct ElementGroup {
    int AtomicNumber = 0;             // 1..92
    std::vector<SitePosition> Sites;  // in the order the atoms were listed; never empty
    // The measured isotropic temperature factor of these atoms: B in Å^2 at the temperature
    // DisplacementTemperature (K; 0 reads as 293.15 K). B = 0: none, the structure's Debye
    // temperature applies.
    double DisplacementB = 0;
    double DisplacementTemperature = 0;
};

}  // namespace velarix
