#pragma once
// Puts the published tables together into the element tables of Velarix.Data.

#include <memory>
#include <string>

#include "tools/atomic_masses.h"
#include "tools/cromer_liberman_file.h"
#include "core/element_tables.h"
#include "tools/form_factor_library.h"

namespace velarix::databuild {

struct DataSources {
    std::string CromerLibermanDirectory = CROMER_LIBERMAN_DIRECTORY;
    std::string FormFactorLibrary = FORM_FACTOR_LIBRARY_PATH;
    std::string AtomicMasses = ATOMIC_MASS_PATH;
};

// Throws DataSourceError naming the source that is missing or malformed.
std::unique_ptr<ElementTables> BuildElementTables(const DataSources& sources);

}  // namespace velarix::databuild
