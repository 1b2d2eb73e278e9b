#include "calculation/atom_table.h"

#include "base/number_format.h"
#include "core/anomalous_scattering.h"

namespace velarix {

AtomRow ComputeAtomRow(const ElementTables& tables, int z, double energyKev, double q, double f0, Reporter& reporter) {
    const double energyEv = energyKev * 1000;
    const AnomalousFactors anomalous = ComputeAnomalousFactors(tables, z, energyEv, reporter);
    return {energyKev, q, f0, anomalous.FPrime, anomalous.FDoublePrime, ComputeCrossSectionTerm(tables, z, energyEv)};
}

std::vector<std::string> AtomRowFields(const AtomRow& row) {
    std::vector<std::string> fields;
    for (const double value :
         {row.EnergyKev, row.ScatteringVector, row.F0, row.FPrime, row.FDoublePrime, row.CrossSectionTerm})
        fields.push_back(FormatNumber(value));
    return fields;
}

void AppendAtomRow(std::string& text, const AtomRow& row) {
    for (const double value : {row.EnergyKev, row.ScatteringVector, row.F0, row.FPrime, row.FDoublePrime}) {
        AppendFormattedNumber(text, value);
        text += '\t';
    }
    AppendFormattedNumber(text, row.CrossSectionTerm);
    text += '\n';
}

void AppendEdgeRows(std::string& text, const std::vector<AbsorptionEdge>& edges) {
    for (const AbsorptionEdge& edge : edges) {
        text += edge.Shell;
        text += '\t';
        AppendFormattedNumber(text, edge.EnergyKev);
        text += '\n';
    }
}

}  // namespace velarix
