// Placeholder until the data file reader lands.
#include "element_data_file.h"

namespace velarix {

std::unique_ptr<ElementTables> LoadElementData(const std::string&, Reporter&) {
    return std::make_unique<ElementTables>();
}

}  // namespace velarix
