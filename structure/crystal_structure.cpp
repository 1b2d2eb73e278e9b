#include "structure/crystal_structure.h"

#include <array>

#include "core/element_tables.h"

namespace velarix {

std::vector<ElementGroup> GroupByElement(const std::vector<AtomSite>& atoms) {
    std::array<std::size_t, MAX_ATOMIC_NUMBER + 1> counts{};
    for (const AtomSite& atom : atoms)
        if (atom.AtomicNumber >= 1 && atom.AtomicNumber <= MAX_ATOMIC_NUMBER) ++counts[atom.AtomicNumber];

    const auto sameFactor = [](const ElementGroup& group, const AtomSite& atom) {
        return group.DisplacementB == atom.DisplacementB &&
               (atom.DisplacementB == 0 || group.DisplacementTemperature == atom.DisplacementTemperature);
    };
    std::vector<ElementGroup> groups;
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        if (counts[z] == 0) continue;
        const std::size_t first = groups.size();
        for (const AtomSite& atom : atoms) {
            if (atom.AtomicNumber != z) continue;
            auto group = groups.begin() + static_cast<std::ptrdiff_t>(first);
            while (group != groups.end() && !sameFactor(*group, atom)) ++group;
            if (group == groups.end()) {
                ElementGroup added;
                added.AtomicNumber = z;
                added.DisplacementB = atom.DisplacementB;
                added.DisplacementTemperature = atom.DisplacementB != 0 ? atom.DisplacementTemperature : 0;
                groups.push_back(std::move(added));
                group = groups.end() - 1;
            }
            group->Sites.push_back({atom.X, atom.Y, atom.Z, atom.Occupancy});
        }
    }
    return groups;
}

std::vector<AtomSite> FlattenGroups(const std::vector<ElementGroup>& groups) {
    std::vector<AtomSite> atoms;
    for (const ElementGroup& group : groups)
        for (const SitePosition& site : group.Sites)
            atoms.push_back({group.AtomicNumber, site.X, site.Y, site.Z, site.Occupancy, group.DisplacementB,
                             group.DisplacementTemperature});
    return atoms;
}

StructureRecord RecordFromStructure(const CrystalStructure& structure) {
    StructureRecord record;
    record.CrystalName = structure.CrystalName;
    record.A = structure.A;
    record.B = structure.B;
    record.C = structure.C;
    record.Alpha = structure.Alpha;
    record.Beta = structure.Beta;
    record.Gamma = structure.Gamma;
    record.DebyeTemperature = structure.DebyeTemperature;
    record.ExpansionCoefficient = structure.ExpansionCoefficient * EXPANSION_STRUCTURE_TO_RECORD;
    record.ThermalLaw = structure.ThermalLaw;
    record.Atoms = FlattenGroups(structure.Groups);
    return record;
}

CrystalStructure StructureFromRecord(const StructureRecord& record) {
    CrystalStructure structure;
    structure.CrystalName = record.CrystalName;
    structure.A = record.A;
    structure.B = record.B;
    structure.C = record.C;
    structure.Alpha = record.Alpha;
    structure.Beta = record.Beta;
    structure.Gamma = record.Gamma;
    structure.DebyeTemperature = record.DebyeTemperature;
    structure.ExpansionCoefficient = record.ExpansionCoefficient * EXPANSION_RECORD_TO_STRUCTURE;
    structure.ThermalLaw = record.ThermalLaw;
    structure.Groups = GroupByElement(record.Atoms);
    return structure;
}

bool HasAtomTemperatureFactors(const StructureRecord& record) {
    for (const AtomSite& atom : record.Atoms)
        if (atom.DisplacementB != 0) return true;
    return false;
}

void ReplaceTemperatureFactors(StructureRecord& record, double debyeTemperature) {
    record.DebyeTemperature = debyeTemperature;
    for (AtomSite& atom : record.Atoms) atom.DisplacementB = 0, atom.DisplacementTemperature = 0;
}

}  // namespace velarix
