#pragma once
// The absorption edges of an element: its bound orbitals' binding energies under their X-ray
// shell names (K, L1, L2, L3, M1, ...).

#include <string>
#include <vector>

#include "core/element_tables.h"

namespace velarix {

struct AbsorptionEdge {
    std::string Shell;  // "K", "L1", ...; "orbital N" when the tables hold an unexpected set
    double EnergyKev = 0;
};

// In the order of the element's orbitals (K first); Z = 1..92, empty otherwise.
std::vector<AbsorptionEdge> AbsorptionEdges(const ElementTables& tables, int z);

}  // namespace velarix
