// Placeholder until the sample file step lands.
#include "sample_structure.h"

namespace velarix {

void EnsureSampleStructureFile(const std::string&) {}

}  // namespace velarix
