#include "layers/filter_transmission.h"

#include <cmath>

#include "base/number_format.h"
#include "base/number_parse.h"
#include "layers/optical_constants.h"
#include "structure/chemical_formula.h"

namespace velarix {
namespace {

template <class T>
std::optional<T> Refuse(std::string* problem, std::string why) {
    if (problem != nullptr) *problem = std::move(why);
    return std::nullopt;
}

constexpr int BISECTION_STEPS = 60;
constexpr double ENERGY_TOLERANCE = 1e-9;  // relative

}  // namespace

std::optional<FilterText> ReadFilterText(std::string_view text, std::string* problem) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos || colon == 0)
        return Refuse<FilterText>(problem, "a filter is written MATERIAL:THICKNESS_UM (Al:100) or "
                                           "FORMULA/DENSITY:THICKNESS_UM (C22H10N2O5/1.42:25), not " + quoted);
    FilterText filter;
    const auto thickness = ReadFiniteNumber(text.substr(colon + 1));
    if (!thickness || !(*thickness >= 0 && *thickness <= MAX_FILTER_THICKNESS_UM))
        return Refuse<FilterText>(problem, "the thickness of " + quoted + " must be a number of micrometres from 0 to " +
                                               FormatNumber(MAX_FILTER_THICKNESS_UM));
    filter.ThicknessUm = *thickness;
    std::string_view material = text.substr(0, colon);
    const std::size_t slash = material.rfind('/');
    // A formula before the last slash takes a density after it; otherwise the slashes belong
    // to the path of a structure file.
    if (slash != std::string_view::npos && ParseCompactFormula(material.substr(0, slash))) {
        const auto density = ReadFiniteNumber(material.substr(slash + 1));
        if (!density || !(*density >= MIN_MATERIAL_DENSITY && *density <= MAX_MATERIAL_DENSITY))
            return Refuse<FilterText>(problem, "the density of " + quoted + " must be a number of g/cm3 from " +
                                                   FormatNumber(MIN_MATERIAL_DENSITY) + " to " +
                                                   FormatNumber(MAX_MATERIAL_DENSITY));
        filter.DensityGcm3 = *density;
        material = material.substr(0, slash);
    }
    if (material.empty()) return Refuse<FilterText>(problem, "the filter " + quoted + " names no material");
    filter.Material = std::string(material);
    return filter;
}

std::optional<Filter> ResolveFilter(const ElementTables& tables, const FilterText& text, const MaterialLookup& lookup,
                                    std::string* problem) {
    Filter filter;
    filter.Name = text.Material;
    filter.ThicknessUm = text.ThicknessUm;
    std::string why;
    std::optional<MaterialComposition> composition;
    if (text.DensityGcm3 > 0) {
        composition = CompositionOfFormula(text.Material, text.DensityGcm3, &why);
    } else if (std::optional<EpitaxialMaterial> material = lookup(text.Material, &why)) {
        material->Structure.CrystalName = text.Material;
        composition = CompositionOfCell(tables, material->Structure, &why);
    }
    if (!composition) return Refuse<Filter>(problem, why);
    filter.Composition = std::move(*composition);
    return filter;
}

std::optional<double> ComputeOpticalDepth(const ElementTables& tables, const std::vector<Filter>& filters,
                                          double energyKev, const AnomalousChoice& anomalous, Reporter& reporter,
                                          std::string* problem) {
    double depth = 0;
    for (const Filter& filter : filters) {
        if (filter.ThicknessUm == 0) continue;
        const std::optional<Attenuation> mu =
            ComputeAttenuation(tables, filter.Composition, energyKev, anomalous, reporter, problem);
        if (!mu) return std::nullopt;
        depth += mu->Total() * filter.ThicknessUm;
    }
    if (!std::isfinite(depth))
        return Refuse<double>(problem, "no attenuation at " + FormatNumber(energyKev) + " keV");
    return depth;
}

std::optional<std::vector<double>> ComputeTransmission(const ElementTables& tables, const std::vector<Filter>& filters,
                                                       const std::vector<double>& energiesKev,
                                                       const AnomalousChoice& anomalous, Reporter& reporter,
                                                       std::string* problem) {
    std::vector<double> transmission;
    transmission.reserve(energiesKev.size());
    for (const double energy : energiesKev) {
        const std::optional<double> depth = ComputeOpticalDepth(tables, filters, energy, anomalous, reporter, problem);
        if (!depth) return std::nullopt;
        transmission.push_back(std::exp(-*depth));
    }
    return transmission;
}

std::optional<double> ThicknessForTransmission(const ElementTables& tables, const std::vector<Filter>& filters,
                                               std::size_t which, double wanted, double energyKev,
                                               const AnomalousChoice& anomalous, Reporter& reporter,
                                               std::string* problem) {
    if (which >= filters.size()) return Refuse<double>(problem, "no such filter");
    if (!(wanted > 0 && wanted <= 1))
        return Refuse<double>(problem, "the wanted transmission must lie above 0 and at most 1");
    std::vector<Filter> others = filters;
    others[which].ThicknessUm = 0;
    const std::optional<double> depth = ComputeOpticalDepth(tables, others, energyKev, anomalous, reporter, problem);
    if (!depth) return std::nullopt;
    const std::optional<Attenuation> mu =
        ComputeAttenuation(tables, filters[which].Composition, energyKev, anomalous, reporter, problem);
    if (!mu) return std::nullopt;
    const double needed = -std::log(wanted) - *depth;
    if (needed < 0)
        return Refuse<double>(problem, "the other filters alone pass " + FormatNumber(std::exp(-*depth)) +
                                           ", less than " + FormatNumber(wanted));
    if (!(mu->Total() > 0)) return Refuse<double>(problem, filters[which].Name + " does not attenuate");
    return needed / mu->Total();
}

std::optional<std::vector<double>> EnergiesForTransmission(const ElementTables& tables,
                                                           const std::vector<Filter>& filters, double wanted,
                                                           const std::vector<double>& gridKev,
                                                           const AnomalousChoice& anomalous, Reporter& reporter,
                                                           std::string* problem) {
    if (!(wanted > 0 && wanted < 1))
        return Refuse<std::vector<double>>(problem, "the wanted transmission must lie between 0 and 1");
    const double wantedDepth = -std::log(wanted);
    auto excess = [&](double energy) -> std::optional<double> {
        const std::optional<double> depth = ComputeOpticalDepth(tables, filters, energy, anomalous, reporter, problem);
        if (!depth) return std::nullopt;
        return *depth - wantedDepth;
    };
    std::vector<double> crossings;
    std::optional<double> previous;
    for (std::size_t i = 0; i < gridKev.size(); ++i) {
        const std::optional<double> here = excess(gridKev[i]);
        if (!here) return std::nullopt;
        if (*here == 0) {
            crossings.push_back(gridKev[i]);
        } else if (i > 0 && previous && *previous != 0 && (*previous < 0) != (*here < 0)) {
            double low = gridKev[i - 1], high = gridKev[i];
            const bool risingAtLow = *previous < 0;
            for (int step = 0; step < BISECTION_STEPS && high - low > ENERGY_TOLERANCE * high; ++step) {
                const double middle = 0.5 * (low + high);
                const std::optional<double> value = excess(middle);
                if (!value) return std::nullopt;
                ((*value < 0) == risingAtLow ? low : high) = middle;
            }
            crossings.push_back(0.5 * (low + high));
        }
        previous = here;
    }
    return crossings;
}

}  // namespace velarix
