#pragma once
// The crystal structure as the calculation holds it (atoms grouped by element) and the flat
// form that the editor and structure files use.

#include <string>
#include <vector>

#include "core/element_group.h"
#include "core/thermal_expansion.h"

namespace velarix {

struct AtomSite {
    int AtomicNumber = 0;  // 1..92
    double X = 0, Y = 0, Z = 0;
    double Occupancy = 1;
    // The atom's measured isotropic temperature factor B (Å^2) at DisplacementTemperature (K;
    // 0 reads as 293.15 K), from a CIF's _atom_site_B_iso_or_equiv or _U_iso_or_equiv. B = 0:
    // none given, and the structure's Debye temperature applies to the atom. .struct files
    // do not hold it.
    double DisplacementB = 0;
    double DisplacementTemperature = 0;
};

// The editor's working form and the content of a .struct file. Texts are Windows-1252.
struct StructureRecord {
    std::string CrystalName;
    double A = 0, B = 0, C = 0;              // Å
    double Alpha = 90, Beta = 90, Gamma = 90;  // degrees
    double DebyeTemperature = 0;             // K
    double ExpansionCoefficient = 0;         // 10^-6 / K, as typed and stored in files
    // A measured law of the cell against temperature (library crystals); .struct files and the
    // editor know only the linear coefficient.
    ExpansionLaw ThermalLaw = ExpansionLaw::Linear;
    std::vector<AtomSite> Atoms;
};

inline constexpr double MIN_DEFINED_LATTICE_CONSTANT = 0.0001;  // Å

struct CrystalStructure {
    std::string CrystalName;
    double A = 0, B = 0, C = 0;
    double Alpha = 90, Beta = 90, Gamma = 90;
    double DebyeTemperature = 0;
    double ExpansionCoefficient = 0;  // 1/K
    ExpansionLaw ThermalLaw = ExpansionLaw::Linear;  // when not Linear, it replaces the coefficient
    std::vector<ElementGroup> Groups;  // strictly ascending atomic number

    bool IsDefined() const { return !(A < MIN_DEFINED_LATTICE_CONSTANT); }
};

// Ascending atomic number; the atoms of one element with one temperature factor form a group,
// in the order their factors first appear.
std::vector<ElementGroup> GroupByElement(const std::vector<AtomSite>& atoms);
std::vector<AtomSite> FlattenGroups(const std::vector<ElementGroup>& groups);

// The editor and files speak 10^-6 / K, the calculation 1/K. Both directions multiply, so
// a typed 2.56 comes back as 2.56.
inline constexpr double EXPANSION_RECORD_TO_STRUCTURE = 1e-6;
inline constexpr double EXPANSION_STRUCTURE_TO_RECORD = 1e6;

// Between the two forms: atoms flattened or grouped, expansion coefficient rescaled.
StructureRecord RecordFromStructure(const CrystalStructure& structure);
CrystalStructure StructureFromRecord(const StructureRecord& record);

// Whether any atom carries a measured temperature factor of its own.
bool HasAtomTemperatureFactors(const StructureRecord& record);
// A Debye temperature given for the whole structure (--debye-temperature, the editor's field):
// it replaces every atom's own factor; 0 means no temperature factor at all.
void ReplaceTemperatureFactors(StructureRecord& record, double debyeTemperature);

}  // namespace velarix
