#pragma once
// Hydrogen, helium and lithium, which the Cromer-Liberman files do not cover.

#include "core/element_tables.h"

namespace velarix::databuild {

// H and He: one orbital, the K-edge energy, and nothing else (their records carry no
// orbital blocks).
void StoreHydrogenAndHelium(ElementTables& tables);

// Li: its 1s orbital in the Cromer-Liberman layout (11 points, kind 0) from xraylib's
// photoabsorption; both f' corrections 0.
void StoreLithium(ElementTables& tables);

}  // namespace velarix::databuild
