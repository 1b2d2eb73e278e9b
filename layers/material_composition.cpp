#include "layers/material_composition.h"

#include <cmath>

#include "base/number_format.h"
#include "core/cell_geometry.h"
#include "core/physical_constants.h"
#include "structure/chemical_formula.h"

namespace velarix {
namespace {

std::optional<MaterialComposition> Refuse(std::string* problem, std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
}

double FormulaMass(const ElementTables& tables, const std::map<int, double>& atoms) {
    double mass = 0;
    for (const auto& [z, count] : atoms)
        if (z >= 1 && z <= MAX_ATOMIC_NUMBER) mass += count * tables.AtomicMass[z];
    return mass;
}

}  // namespace

std::optional<MaterialComposition> CompositionOfCell(const ElementTables& tables, const StructureRecord& cell,
                                                     std::string* problem) {
    MaterialComposition composition;
    for (const AtomSite& atom : cell.Atoms)
        if (atom.AtomicNumber >= 1 && atom.AtomicNumber <= MAX_ATOMIC_NUMBER && atom.Occupancy > 0)
            composition.Atoms[atom.AtomicNumber] += atom.Occupancy;
    const std::string name = cell.CrystalName.empty() ? std::string("the crystal") : cell.CrystalName;
    if (composition.Atoms.empty()) return Refuse(problem, name + " has no atoms");
    const double volume = CellAnglesFormCell(cell.Alpha, cell.Beta, cell.Gamma)
                              ? ComputeCellGeometry(cell.A, cell.B, cell.C, cell.Alpha, cell.Beta, cell.Gamma, 0,
                                                    REFERENCE_TEMPERATURE, 0, 0, 0)
                                    .Volume
                              : 0.0;
    if (!(volume > 0) || !std::isfinite(volume)) return Refuse(problem, name + " has no cell volume");
    composition.DensityGcm3 = FormulaMass(tables, composition.Atoms) / (volume * AMU_PER_ANGSTROM3_PER_G_CM3);
    if (!(composition.DensityGcm3 >= MIN_MATERIAL_DENSITY && composition.DensityGcm3 <= MAX_MATERIAL_DENSITY))
        return Refuse(problem, name + ": the density of its cell, " + FormatNumber(composition.DensityGcm3) +
                                   " g/cm3, is not that of a solid");
    return composition;
}

std::optional<MaterialComposition> CompositionOfFormula(std::string_view formula, double densityGcm3,
                                                        std::string* problem) {
    MaterialComposition composition;
    std::string why;
    std::optional<std::map<int, double>> atoms = ParseCompactFormula(formula, &why);
    if (!atoms) return Refuse(problem, why);
    if (!(densityGcm3 >= MIN_MATERIAL_DENSITY && densityGcm3 <= MAX_MATERIAL_DENSITY))
        return Refuse(problem, "the density of " + std::string(formula) + " must lie between " +
                                   FormatNumber(MIN_MATERIAL_DENSITY) + " and " + FormatNumber(MAX_MATERIAL_DENSITY) +
                                   " g/cm3, not " + FormatNumber(densityGcm3));
    composition.Atoms = std::move(*atoms);
    composition.DensityGcm3 = densityGcm3;
    return composition;
}

std::map<int, double> AtomDensities(const ElementTables& tables, const MaterialComposition& composition) {
    // rho [g/cm^3] * 0.6022 = rho [u/Å^3]; divided by the formula's mass, formula units per Å^3.
    const double mass = FormulaMass(tables, composition.Atoms);
    const double formulaUnits = mass > 0 ? composition.DensityGcm3 * AMU_PER_ANGSTROM3_PER_G_CM3 / mass : 0.0;
    std::map<int, double> densities;
    for (const auto& [z, count] : composition.Atoms) densities[z] = count * formulaUnits;
    return densities;
}

}  // namespace velarix
