#pragma once
// Atomic form factor f0 from the four-Gaussian-plus-constant fit.

#include <optional>

#include "core/element_tables.h"
#include "base/reporter.h"

namespace velarix {

inline constexpr double MAX_SCATTERING_VECTOR = 18.5;  // Å^-1, the fits' limit

// f0 at scattering vector q = 2*pi/d (Å^-1). Above the limit the refusal message is
// reported and the result is empty.
std::optional<double> ComputeFormFactor(const ElementTables& tables, int z, double q, Reporter& reporter);

}  // namespace velarix
