#pragma once
// Where f' and f'' come from: one choice for the whole program, Cromer-Liberman (the
// default, computed from the orbital cross sections of Velarix.Data) or the Chantler (NIST)
// tables (Chantler.Data). The cross-section term added to f'' is the same for both.

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "base/reporter.h"
#include "core/anomalous_scattering.h"
#include "core/element_tables.h"

namespace velarix {

struct ChantlerTables;

// The values are those Velarix.INI stores.
enum class AnomalousSource { CromerLiberman = 0, Chantler = 1 };

// The words of velarix-calc's --anomalous: "cl" and "chantler".
std::string_view AnomalousSourceKeyword(AnomalousSource source);
std::optional<AnomalousSource> AnomalousSourceFromKeyword(std::string_view keyword);

// The source and, for Chantler, the tables it reads (owned by the caller, outliving every use).
struct AnomalousChoice {
    AnomalousSource Source = AnomalousSource::CromerLiberman;
    const ChantlerTables* Chantler = nullptr;
};

// f' and f'' of element z (1..92) at energyEv from the chosen source: ComputeAnomalousFactors
// itself for Cromer-Liberman, InterpolateChantler for Chantler (NaN for an energy outside the
// tables, and for a Chantler choice without tables).
AnomalousFactors ComputeChosenAnomalousFactors(const ElementTables& tables, const AnomalousChoice& choice, int z,
                                               double energyEv, Reporter& reporter);

// For a Chantler choice with tables and an energy outside the tables of one of the elements
// (atomic numbers), the one message that says so and names the energies the tables cover
// ("The Chantler tables of f' and f'' for Si cover 0.01 to 433 keV; 2000 keV lies outside
// them."); nothing otherwise. Energies in eV, quoted in keV as the window's energy box.
std::optional<std::string> ChantlerRangeMessage(const AnomalousChoice& choice, std::span<const int> atomicNumbers,
                                                double energyEv);

}  // namespace velarix
