#pragma once
// What a film or a filter is made of, for its optics: atoms by element and the density. A
// crystal gives the atoms of its cell and the density of the cell at 293.15 K; an amorphous
// material gives a formula and a density.

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "core/element_tables.h"
#include "structure/crystal_structure.h"

namespace velarix {

// Densities from 1e-6 g/cm^3 (a thin gas) to 30 g/cm^3 (above osmium's 22.6).
inline constexpr double MIN_MATERIAL_DENSITY = 1e-6;  // g/cm^3
inline constexpr double MAX_MATERIAL_DENSITY = 30.0;  // g/cm^3

struct MaterialComposition {
    std::map<int, double> Atoms;  // atoms by atomic number, per formula unit (any common scale)
    double DensityGcm3 = 0;
};

// The atoms of the cell (occupancies summed by element) and its density from the masses of the
// tables and the volume at 293.15 K; nothing, with the reason, for a cell without atoms or
// without a volume.
std::optional<MaterialComposition> CompositionOfCell(const ElementTables& tables, const StructureRecord& cell,
                                                     std::string* problem = nullptr);

// A typed formula ("SiO2", "Co0.5Fe0.5") and a density in g/cm^3, the density within
// MIN_MATERIAL_DENSITY..MAX_MATERIAL_DENSITY; nothing, with the reason, otherwise.
std::optional<MaterialComposition> CompositionOfFormula(std::string_view formula, double densityGcm3,
                                                        std::string* problem = nullptr);

// Atoms of each element per Å^3, from the density and the atomic masses of the tables.
std::map<int, double> AtomDensities(const ElementTables& tables, const MaterialComposition& composition);

}  // namespace velarix
