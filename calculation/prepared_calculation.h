#pragma once
// The Calculate action split where the reflection comes in. Everything that depends only on
// the structure, the energy, the temperature and the polarization is checked and worked out
// once; each reflection then costs its geometry, its form factors and its phase sums. The
// window builds one for each press of Calculate, velarix-calc one for a whole table, so
// both show the same texts for the same inputs.

#include <array>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "calculation/calculation.h"
#include "core/cell_geometry.h"
#include "structure/crystal_structure.h"
#include "core/element_tables.h"
#include "base/number_format.h"
#include "base/reporter.h"
#include "core/structure_factor.h"

namespace velarix {

inline constexpr std::string_view NO_STRUCTURE_MESSAGE =
    "Please click on the \"Crystal Structure\" button to define or     \nimport a structure file before calculation.";
inline constexpr std::string_view NO_ENERGY_MESSAGE = "The wavelength or energy is not defined!   ";
inline constexpr std::string_view BAD_CELL_ANGLES_MESSAGE =
    "The cell angles alpha, beta, gamma do not form a unit cell.   ";
// Inputs inside every box's range can still leave no sensible cell or overflow a result
// (a negative expansion coefficient that shrinks the cell to nothing, an energy of 1e-300
// keV); such a calculation is refused rather than showing nan or inf.
inline constexpr std::string_view OUT_OF_RANGE_MESSAGE = "The results for these inputs are out of range.   ";
inline constexpr std::string_view FAILED_MESSAGE = "Failed!";

inline constexpr std::string_view NO_SPACING_TEXT = " N/A";
inline constexpr std::string_view NO_DIFFRACTION_TEXT = "No diffraction!";
inline constexpr std::string_view ABSORPTION_ONLY_FORWARD_TEXT = "Only for hkl = 000";

// The largest |h|, |k|, |l|, as the window's boxes take them.
inline constexpr int MAX_MILLER_INDEX = 999;

// The smallest crystal temperature; the temperature box turns anything below it into this.
inline constexpr double MIN_CRYSTAL_TEMPERATURE = 1e-6;  // K

// The temperature that a typed value stands for: itself, or the smallest one for anything
// below it, no number, or a number too large for a double ("1e999"), so that what the box
// shows once tidied is always what is calculated.
inline double CrystalTemperatureOf(double typed) {
    return typed >= MIN_CRYSTAL_TEMPERATURE && typed <= std::numeric_limits<double>::max() ? typed
                                                                                          : MIN_CRYSTAL_TEMPERATURE;
}

// The numbers behind the result fields of one reflection. The fields a calculation writes
// are always the first ones in ResultField order: none, spacing and angle, or all.
struct ReflectionResult {
    CalculationOutcome Outcome = CalculationOutcome::Completed;
    int WrittenFields = 0;
    bool ForwardScattering = false;  // h = k = l = 0
    std::array<double, RESULT_FIELD_COUNT> Values{};
};

// Appends the text the field shows; false, appending nothing, when the field is not written.
bool AppendFieldText(std::string& out, const ReflectionResult& result, ResultField field);

// The longest text of a field: a number, or one of the texts above.
inline constexpr std::size_t MAX_FIELD_TEXT_LENGTH = MAX_FORMATTED_NUMBER_LENGTH;
static_assert(ABSORPTION_ONLY_FORWARD_TEXT.size() <= MAX_FIELD_TEXT_LENGTH &&
              NO_DIFFRACTION_TEXT.size() <= MAX_FIELD_TEXT_LENGTH);

// Writes the same text at out (room for MAX_FIELD_TEXT_LENGTH characters); returns its end,
// out itself when the field is not written.
char* WriteFieldText(char* out, const ReflectionResult& result, ResultField field);

class PreparedCalculation {
public:
    // Runs the checks in the window's order, reporting the first that fails; Outcome() then
    // says which, and every Evaluate returns it with no field written. The tables and the
    // structure must outlive the object, and so must the Chantler tables of a Chantler choice.
    // f' and f'' come from the chosen source; an energy outside its tables is refused as out
    // of range, reflection by reflection, as any result that is not a finite number.
    PreparedCalculation(const ElementTables& tables, const CrystalStructure* structure, std::string_view energyText,
                        std::string_view temperatureText, int polarization, Reporter& reporter,
                        const AnomalousChoice& anomalous = {});

    // Completed when reflections can be evaluated.
    CalculationOutcome Outcome() const { return outcome_; }

    // The rest of the Calculate action for one reflection. The elements' f' and f'' are
    // worked out when the first reflection needs them (not for one that does not diffract,
    // as in the window) and reused for every later one.
    ReflectionResult Evaluate(double h, double k, double l, Reporter& reporter);

    // For work spread over threads: the elements' factors, worked out now if not yet (their
    // warnings reported to reporter) ...
    const std::vector<ElementFactors>& PrepareFactors(Reporter& reporter);
    // ... and the same evaluation as Evaluate with those factors and each group's sum over
    // its sites for this h k l (made with SumPhaseFactors); it changes nothing in the object,
    // so threads may call it at once, each with its own reporter.
    ReflectionResult EvaluateWithSums(int h, int k, int l, std::span<const PhaseSum> sums,
                                      Reporter& reporter) const;
    // The same with the sums asked for only when the reflection needs them (most reflections
    // of a large grid lie beyond the Bragg limit and need none).
    // (A reference to a callable, without std::function's allocation per reflection.)
    class PhaseSumSource {
    public:
        template <class F>
        explicit PhaseSumSource(const F& source)
            : source_(&source),
              call_([](const void* s) { return std::span<const PhaseSum>((*static_cast<const F*>(s))()); }) {}
        std::span<const PhaseSum> operator()() const { return call_(source_); }

    private:
        const void* source_;
        std::span<const PhaseSum> (*call_)(const void*);
    };
    // cache, when given, keeps the groups' f0 and temperature factors by spacing; one per
    // thread, used with this object only.
    ReflectionResult EvaluateWithSums(int h, int k, int l, const PhaseSumSource& sums, Reporter& reporter,
                                      GroupTermCache* cache = nullptr) const;

    // The first step of every evaluation: for a calculation that cannot be made, or an h k l
    // beyond the Bragg limit, the whole result, and true; false when the reflection goes on to
    // its sums. A table takes the many reflections that end here without the rest.
    bool EndsBeforeTheSums(double h, double k, double l, ReflectionResult& result) const;

    const CrystalStructure& Structure() const { return *structure_; }
    // The cell at the prepared temperature, for spacings (ComputeCellGeometry).
    const CellShape& Cell() const { return cell_; }
    double EnergyEv() const { return energyEv_; }
    double Temperature() const { return temperature_; }
    int Polarization() const { return polarization_; }
    const AnomalousChoice& Anomalous() const { return anomalous_; }
    // Takes the elements' f' and f'' from cache (which must outlive the object) where it has
    // them; for callers that make many small calculations at the same energies.
    void UseFactorCache(ElementFactorCache* cache) { factorCache_ = cache; }

private:
    ReflectionResult Refuse(ReflectionResult result, Reporter& reporter) const;
    // EndsBeforeTheSums, with the cell and the Bragg angle (radians) it found.
    bool Begin(double h, double k, double l, ReflectionResult& result, CellGeometry& cell, double& theta) const;
    template <class Sums>
    ReflectionResult EvaluateFrom(double h, double k, double l, Sums sums, Reporter& reporter) const;

    const ElementTables& tables_;
    const CrystalStructure* structure_;
    CalculationOutcome outcome_ = CalculationOutcome::Completed;
    int polarization_ = 0;
    AnomalousChoice anomalous_;
    double energyEv_ = 0;
    double temperature_ = 0;
    CellShape cell_;
    std::optional<std::vector<ElementFactors>> elementFactors_;
    ElementFactorCache* factorCache_ = nullptr;
};

}  // namespace velarix
