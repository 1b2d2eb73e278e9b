// Placeholder until the calculation lands.
#include "calculation.h"

namespace velarix {

CalculationResult RunCalculation(const ElementTables&, const CalculationInput&, Reporter&) {
    return {CalculationOutcome::NoStructure, {}};
}

}  // namespace velarix
