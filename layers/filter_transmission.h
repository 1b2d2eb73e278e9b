#pragma once
// The transmission of a beam through filters, windows or samples: exp(-sum mu_i t_i), mu the
// attenuation coefficient of a narrow beam (layers/optical_constants.h: photoabsorption from f'',
// incoherent and coherent scattering from the cross-section fits of Velarix.Data), t_i the
// thickness of each filter along the beam. And the thickness, or the energies, at which the
// filters pass a wanted share of the beam.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/reporter.h"
#include "core/anomalous_source.h"
#include "core/element_tables.h"
#include "layers/material_composition.h"
#include "layers/stack_materials.h"

namespace velarix {

inline constexpr double MAX_FILTER_THICKNESS_UM = 1e6;  // a metre

// "Al:100" (a crystal of the library, or a structure file, and its thickness in µm) or
// "C22H10N2O5/1.42:25" (a formula, its density in g/cm^3, the thickness), as velarix-calc and
// the Python module take it. A slash after a formula begins its density; any other slash
// belongs to the path of a structure file.
struct FilterText {
    std::string Material;     // the name, or the formula
    double DensityGcm3 = 0;   // above 0 for a formula
    double ThicknessUm = 0;
};
// Nothing, with the reason in *problem, when the text is not of that form or a number is out
// of range (thickness 0 to MAX_FILTER_THICKNESS_UM, density as MaterialComposition allows).
std::optional<FilterText> ReadFilterText(std::string_view text, std::string* problem);

struct Filter {
    std::string Name;  // as given
    MaterialComposition Composition;
    double ThicknessUm = 0;
};

// The filter of a text: a formula read as it is, a name through the lookup; nothing, with the reason.
std::optional<Filter> ResolveFilter(const ElementTables& tables, const FilterText& text, const MaterialLookup& lookup,
                                    std::string* problem);

// sum mu_i t_i, the optical depth of the filters together at the photon energy (keV); nothing,
// with the reason, where an atomic factor is unknown.
std::optional<double> ComputeOpticalDepth(const ElementTables& tables, const std::vector<Filter>& filters,
                                          double energyKev, const AnomalousChoice& anomalous, Reporter& reporter,
                                          std::string* problem = nullptr);

// exp(-depth) at each energy; nothing, with the reason, at the first energy where that fails.
std::optional<std::vector<double>> ComputeTransmission(const ElementTables& tables, const std::vector<Filter>& filters,
                                                       const std::vector<double>& energiesKev,
                                                       const AnomalousChoice& anomalous, Reporter& reporter,
                                                       std::string* problem = nullptr);

// The thickness (µm) of filter `which` at which all the filters together pass `wanted` (0 to 1)
// at the energy, the others as they are; nothing, with the reason, when the others alone pass
// less than wanted, or wanted is not above 0 and at most 1.
std::optional<double> ThicknessForTransmission(const ElementTables& tables, const std::vector<Filter>& filters,
                                               std::size_t which, double wanted, double energyKev,
                                               const AnomalousChoice& anomalous, Reporter& reporter,
                                               std::string* problem = nullptr);

// The energies within the ascending grid at which the transmission passes `wanted`, each found
// between two neighbouring grid energies that lie on either side of it (to a part in 1e9 of the
// energy), ascending; an absorption edge makes a crossing of its own. Nothing, with the reason,
// where a factor is unknown.
std::optional<std::vector<double>> EnergiesForTransmission(const ElementTables& tables,
                                                           const std::vector<Filter>& filters, double wanted,
                                                           const std::vector<double>& gridKev,
                                                           const AnomalousChoice& anomalous, Reporter& reporter,
                                                           std::string* problem = nullptr);

}  // namespace velarix
