#pragma once
// The crystal structure as the calculation holds it (atoms grouped by element) and the flat
// form that the editor and structure files use.

#include <string>
#include <vector>

#include "core/element_group.h"

namespace velarix {

struct AtomSite {
    int AtomicNumber = 0;  // 1..92
    double X = 0, Y = 0, Z = 0;
    double Occupancy = 1;
};

// The editor's working form and the content of a .struct file. Texts are Windows-1252.
struct StructureRecord {
    std::string CrystalName;
    double A = 0, B = 0, C = 0;              // Å
    double Alpha = 90, Beta = 90, Gamma = 90;  // degrees
    double DebyeTemperature = 0;             // K
    double ExpansionCoefficient = 0;         // 10^-6 / K, as typed and stored in files
    std::vector<AtomSite> Atoms;
};

inline constexpr double MIN_DEFINED_LATTICE_CONSTANT = 0.0001;  // Å

struct CrystalStructure {
    std::string CrystalName;
    double A = 0, B = 0, C = 0;
    double Alpha = 90, Beta = 90, Gamma = 90;
    double DebyeTemperature = 0;
    double ExpansionCoefficient = 0;  // 1/K
    std::vector<ElementGroup> Groups;  // strictly ascending atomic number

    bool IsDefined() const { return !(A < MIN_DEFINED_LATTICE_CONSTANT); }
};

std::vector<ElementGroup> GroupByElement(const std::vector<AtomSite>& atoms);
std::vector<AtomSite> FlattenGroups(const std::vector<ElementGroup>& groups);

// The editor and files speak 10^-6 / K, the calculation 1/K. Both directions multiply, so
// a typed 2.56 comes back as 2.56.
inline constexpr double EXPANSION_RECORD_TO_STRUCTURE = 1e-6;
inline constexpr double EXPANSION_STRUCTURE_TO_RECORD = 1e6;

// Between the two forms: atoms flattened or grouped, expansion coefficient rescaled.
StructureRecord RecordFromStructure(const CrystalStructure& structure);
CrystalStructure StructureFromRecord(const StructureRecord& record);

}  // namespace velarix
