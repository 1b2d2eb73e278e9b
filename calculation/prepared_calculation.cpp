#include "calculation/prepared_calculation.h"

#include <cmath>
#include <string>

#include "core/cell_geometry.h"
#include "calculation/complex_phase.h"
#include "base/number_format.h"
#include "base/number_parse.h"
#include "core/physical_constants.h"

namespace velarix {
namespace {

bool AllFinite(const std::array<double, RESULT_FIELD_COUNT>& values) {
    for (const double value : values)
        if (!std::isfinite(value)) return false;
    return true;
}

}  // namespace

char* WriteFieldText(char* out, const ReflectionResult& result, ResultField field) {
    const auto text = [&](std::string_view fixed) {
        fixed.copy(out, fixed.size());
        return out + fixed.size();
    };
    if (field >= result.WrittenFields) return out;
    if (field == SPACING_FIELD && !(result.Values[SPACING_FIELD] > 0)) return text(NO_SPACING_TEXT);
    if (field == BRAGG_ANGLE_FIELD && result.Outcome == CalculationOutcome::NoDiffraction)
        return text(NO_DIFFRACTION_TEXT);
    if (field == ABSORPTION_FIELD && !result.ForwardScattering) return text(ABSORPTION_ONLY_FORWARD_TEXT);
    return WriteFormattedNumber(out, result.Values[field]);
}

bool AppendFieldText(std::string& out, const ReflectionResult& result, ResultField field) {
    if (field >= result.WrittenFields) return false;
    char buffer[MAX_FIELD_TEXT_LENGTH];
    out.append(buffer, WriteFieldText(buffer, result, field));
    return true;
}

PreparedCalculation::PreparedCalculation(const ElementTables& tables, const CrystalStructure* structure,
                                         std::string_view energyText, std::string_view temperatureText,
                                         int polarization, Reporter& reporter, const AnomalousChoice& anomalous)
    : tables_(tables), structure_(structure), polarization_(polarization), anomalous_(anomalous) {
    if (structure == nullptr || !structure->IsDefined()) {
        outcome_ = CalculationOutcome::NoStructure;
        reporter.Warn(std::string(NO_STRUCTURE_MESSAGE));
        return;
    }

    // An energy text that reads as no positive finite number ("0", "abc", "1e999") is as good
    // as an empty box: the window's tidying would have emptied it.
    const std::string energy(energyText);
    energyEv_ = ParseNumber(energy.c_str()) * 1000;
    if (!(energyEv_ > 0) || !std::isfinite(energyEv_)) {
        outcome_ = CalculationOutcome::NoEnergy;
        reporter.Warn(std::string(NO_ENERGY_MESSAGE));
        return;
    }

    // Calculate can run while the temperature box still holds what was typed (Enter does not
    // take the focus away); read it as the box would show it once tidied.
    const std::string temperature(temperatureText);
    temperature_ = CrystalTemperatureOf(ParseNumber(temperature.c_str()));

    const CrystalStructure& s = *structure;
    if (!CellAnglesFormCell(s.Alpha, s.Beta, s.Gamma)) {
        outcome_ = CalculationOutcome::BadCellAngles;
        reporter.Warn(std::string(BAD_CELL_ANGLES_MESSAGE));
        return;
    }

    if (const std::optional<std::string> warning = ExpansionLawWarning(s.ThermalLaw, temperature_))
        reporter.Warn(*warning);
    cell_ = ComputeCellShape(s.A, s.B, s.C, s.Alpha, s.Beta, s.Gamma, s.ExpansionCoefficient, temperature_,
                             s.ThermalLaw);
    const double volume = ComputeCellGeometry(cell_, 0, 0, 0).Volume;
    if (!(volume > 0) || !std::isfinite(volume)) {
        outcome_ = CalculationOutcome::Failed;
        reporter.Warn(std::string(OUT_OF_RANGE_MESSAGE));
        reporter.Warn(std::string(FAILED_MESSAGE));
    }
}

ReflectionResult PreparedCalculation::Refuse(ReflectionResult result, Reporter& reporter) const {
    reporter.Warn(std::string(OUT_OF_RANGE_MESSAGE));
    reporter.Warn(std::string(FAILED_MESSAGE));
    result.Outcome = CalculationOutcome::Failed;
    return result;
}

const std::vector<ElementFactors>& PreparedCalculation::PrepareFactors(Reporter& reporter) {
    if (!elementFactors_)
        elementFactors_ = PrepareElementFactors(tables_, structure_->Groups, energyEv_, reporter, anomalous_, factorCache_);
    return *elementFactors_;
}

ReflectionResult PreparedCalculation::Evaluate(double h, double k, double l, Reporter& reporter) {
    // The factors are asked for only once the reflection is known to diffract, so that their
    // warnings come where the window shows them.
    return EvaluateFrom(
        h, k, l,
        [&](const StructureFactorInput& input, Reporter& r) {
            if (!elementFactors_) PrepareFactors(r);
            return ComputeStructureFactor(tables_, input, *elementFactors_, r);
        },
        reporter);
}

ReflectionResult PreparedCalculation::EvaluateWithSums(int h, int k, int l, std::span<const PhaseSum> sums,
                                                       Reporter& reporter) const {
    const auto given = [&] { return sums; };
    return EvaluateWithSums(h, k, l, PhaseSumSource(given), reporter);
}

ReflectionResult PreparedCalculation::EvaluateWithSums(int h, int k, int l, const PhaseSumSource& sums,
                                                       Reporter& reporter, GroupTermCache* cache) const {
    return EvaluateFrom(
        h, k, l,
        [&](const StructureFactorInput& input, Reporter& r) -> std::optional<StructureFactorResult> {
            if (!elementFactors_) return std::nullopt;
            return ComputeStructureFactorFromPhaseSums(tables_, input, *elementFactors_, sums(), r, cache);
        },
        reporter);
}

bool PreparedCalculation::Begin(double h, double k, double l, ReflectionResult& result, CellGeometry& cell,
                                double& theta) const {
    result.Outcome = outcome_;
    if (outcome_ != CalculationOutcome::Completed) return true;
    result.ForwardScattering = h == 0 && k == 0 && l == 0;
    cell = ComputeCellGeometry(cell_, h, k, l);
    theta = cell.Spacing > 0 ? ComputeBraggAngle(energyEv_, cell.Spacing) : 0.0;
    result.Values[SPACING_FIELD] = cell.Spacing;
    result.WrittenFields = BRAGG_ANGLE_FIELD + 1;
    if (theta == 0 && !result.ForwardScattering) {
        result.Outcome = CalculationOutcome::NoDiffraction;
        return true;
    }
    result.Values[BRAGG_ANGLE_FIELD] = theta / RADIANS_PER_DEGREE;
    return false;
}

bool PreparedCalculation::EndsBeforeTheSums(double h, double k, double l, ReflectionResult& result) const {
    CellGeometry cell;
    double theta = 0;
    return Begin(h, k, l, result, cell, theta);
}

template <class Sums>
ReflectionResult PreparedCalculation::EvaluateFrom(double h, double k, double l, Sums structureSums,
                                                   Reporter& reporter) const {
    ReflectionResult result;
    CellGeometry cell;
    double theta = 0;
    if (Begin(h, k, l, result, cell, theta)) return result;
    const CrystalStructure& s = *structure_;

    StructureFactorInput input;
    input.Groups = s.Groups;
    input.H = h;
    input.K = k;
    input.L = l;
    input.Spacing = cell.Spacing;
    input.BraggAngle = theta;
    input.Polarization = polarization_;
    input.EnergyEv = energyEv_;
    input.Temperature = temperature_;
    input.DebyeTemperature = s.DebyeTemperature;
    input.Volume = cell.Volume;
    const std::optional<StructureFactorResult> sums = structureSums(input, reporter);
    if (!sums) {
        reporter.Warn(std::string(FAILED_MESSAGE));
        result.Outcome = CalculationOutcome::Failed;
        return result;
    }

    const double scale = sums->SusceptibilityScale;
    const std::complex<double> dispersive = sums->DispersiveSum;
    const std::complex<double> absorptive = sums->AbsorptiveSum;
    const std::complex<double> f = CleanSmallParts(
        {dispersive.real() - absorptive.imag(), dispersive.imag() + absorptive.real()});
    auto& v = result.Values;
    v[REAL_F_FIELD] = f.real();
    v[IMAG_F_FIELD] = f.imag();
    v[ABS_F_FIELD] = std::sqrt(f.real() * f.real() + f.imag() * f.imag());
    v[PHASE_F_FIELD] = PhaseInDegrees(f);
    v[REAL_CHI_FIELD] = f.real() * scale * -1e6;
    v[IMAG_CHI_FIELD] = f.imag() * scale * -1e6;
    const std::complex<double> chiR = CleanSmallParts(-dispersive);
    v[ABS_CHI_R_FIELD] = std::sqrt(chiR.real() * chiR.real() + chiR.imag() * chiR.imag()) * scale * 1e6;
    v[PHASE_CHI_R_FIELD] = PhaseInDegrees(chiR);
    const std::complex<double> chiI = CleanSmallParts(-absorptive);
    v[ABS_CHI_I_FIELD] = std::sqrt(chiI.real() * chiI.real() + chiI.imag() * chiI.imag()) * scale * 1e6;
    v[PHASE_CHI_I_FIELD] = PhaseInDegrees(chiI);
    v[ABSORPTION_FIELD] =
        result.ForwardScattering ? LinearAbsorptionCoefficient(energyEv_, scale, f.imag()) : 0.0;
    v[DENSITY_FIELD] = sums->CrystalDensity;

    if (!AllFinite(v)) return Refuse(result, reporter);
    result.WrittenFields = RESULT_FIELD_COUNT;
    return result;
}

}  // namespace velarix
