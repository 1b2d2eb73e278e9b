#include "tools/element_data_builder.h"

#include "tools/cross_section_fit.h"
#include "tools/light_elements.h"

namespace velarix::databuild {

std::unique_ptr<ElementTables> BuildElementTables(const DataSources& sources) {
    // Zero-filled: the incoherent fit and the reserved value are written as zeros.
    auto tables = std::make_unique<ElementTables>();

    const FormFactorTable formFactors = ReadFormFactorLibrary(sources.FormFactorLibrary);
    const AtomicMassTable masses = ReadAtomicMasses(sources.AtomicMasses);
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        for (std::size_t j = 0; j < formFactors[z].size(); ++j) tables->FormFactorCoef[z][j + 1] = formFactors[z][j];
        tables->AtomicMass[z] = masses[z];
    }

    for (int z = FIRST_CROMER_LIBERMAN_ELEMENT; z <= MAX_ATOMIC_NUMBER; ++z)
        StoreCromerLibermanElement(ReadCromerLibermanFile(CromerLibermanPath(sources.CromerLibermanDirectory, z), z),
                                   *tables);
    StoreHydrogenAndHelium(*tables);
    StoreLithium(*tables);
    StoreCrossSectionFits(*tables);
    return tables;
}

}  // namespace velarix::databuild
