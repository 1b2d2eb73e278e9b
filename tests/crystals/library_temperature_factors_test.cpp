// The library's measured temperature factors: each atom's B at the temperature of its
// measurement is what the cited work gives, the calculation carries it through the Debye model
// with the atom's own Debye temperature, and it replaces the crystal's calorimetric one. And the
// library's measured expansion law of silicon.

#include <cmath>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "base/number_format.h"
#include "calculation/prepared_calculation.h"
#include "core/cell_geometry.h"
#include "core/physical_constants.h"
#include "core/structure_factor.h"
#include "structure/crystal_library.h"
#include "tests/support/generated_tables.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

std::optional<StructureRecord> LibraryRecord(const std::string& name) {
    SilentReporter messages;
    static const std::vector<LibraryCrystal> library =
        ReadCrystalLibrary(std::filesystem::path(test::SourceDir()) / "crystals", messages);
    const LibraryCrystal* crystal = FindCrystal(library, name);
    if (crystal == nullptr) return std::nullopt;
    return LoadLibraryCrystal(*crystal, messages);
}

// Sears and Shelley (1991) measured silicon at 295 K; the others are Gao and Peng's (1999) fits
// at 293 K. The Debye model then gives B at any temperature: at 293 K silicon's is 0.4 % lower.
TEST(LibraryTemperatureFactors, TheAtomsCarryTheCitedBAtTheirTemperature) {
    const ElementTables* tables = test::SharedGeneratedTables();
    ASSERT_NE(tables, nullptr);
    const struct {
        const char* crystal;
        int z;
        double b, temperature;
    } cases[] = {{"Si", 14, 0.4632, 295}, {"Ge", 32, 0.612, 293}, {"Cu", 29, 0.562, 293},
                 {"GaAs", 31, 0.631, 293}, {"GaAs", 33, 0.680, 293}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.crystal) + " Z=" + std::to_string(c.z));
        const std::optional<StructureRecord> record = LibraryRecord(c.crystal);
        ASSERT_TRUE(record);
        const CrystalStructure structure = StructureFromRecord(*record);
        SilentReporter messages;
        const std::vector<ElementFactors> factors = PrepareElementFactors(*tables, structure.Groups, 8048, messages);
        int found = 0;
        for (std::size_t g = 0; g < structure.Groups.size(); ++g) {
            if (structure.Groups[g].AtomicNumber != c.z) continue;
            ++found;
            const double theta = factors[g].DebyeTemperature;
            EXPECT_GT(theta, 0);
            EXPECT_NEAR(DebyeModelB(theta, factors[g].AtomicMass, c.temperature), c.b, 1e-6);
            const double at293 = DebyeModelB(theta, factors[g].AtomicMass, 293);
            EXPECT_LE(at293, c.b * (1 + 1e-6));
            EXPECT_GT(at293, c.b * 0.99);
            // Below the calorimetric Debye temperature, which gives too small a B.
            EXPECT_LT(theta, structure.DebyeTemperature);
        }
        EXPECT_EQ(found, 1);
    }
}

double StructureFactorSize(const ElementTables& tables, const CrystalStructure& structure, double temperature,
                           int h, int k, int l, double energyEv) {
    const CellGeometry geometry = ComputeCellGeometry(structure.A, structure.B, structure.C, structure.Alpha,
                                                      structure.Beta, structure.Gamma, 0, temperature, h, k, l);
    StructureFactorInput input;
    input.Groups = structure.Groups;
    input.H = h, input.K = k, input.L = l;
    input.Spacing = geometry.Spacing;
    input.BraggAngle = ComputeBraggAngle(energyEv, geometry.Spacing);
    input.EnergyEv = energyEv;
    input.Temperature = temperature;
    input.DebyeTemperature = structure.DebyeTemperature;
    input.Volume = geometry.Volume;
    SilentReporter messages;
    return std::abs(ComputeStructureFactor(tables, input, messages).value().DispersiveSum);
}

// |F(8 8 0)| of silicon at 17.48 keV (Mo K-alpha): with the measured B the temperature factor is
// exp(-B s^2), s = 1/(2d); the calorimetric 640 K gave B = 0.33 Å^2 and |F| 15 % larger.
TEST(LibraryTemperatureFactors, SiliconEightEightZeroFollowsTheMeasuredB) {
    const ElementTables* tables = test::SharedGeneratedTables();
    ASSERT_NE(tables, nullptr);
    std::optional<StructureRecord> record = LibraryRecord("Si");
    ASSERT_TRUE(record);
    constexpr double T = 295, ENERGY = 17479.3;
    const double measured = StructureFactorSize(*tables, StructureFromRecord(*record), T, 8, 8, 0, ENERGY);

    StructureRecord calorimetric = *record;
    ReplaceTemperatureFactors(calorimetric, record->DebyeTemperature);
    const double withDebye = StructureFactorSize(*tables, StructureFromRecord(calorimetric), T, 8, 8, 0, ENERGY);
    StructureRecord none = *record;
    ReplaceTemperatureFactors(none, 0);
    const double still = StructureFactorSize(*tables, StructureFromRecord(none), T, 8, 8, 0, ENERGY);

    const double d = record->A / std::sqrt(128.0);  // the cell's expansion from 293.15 K is 5e-6
    const double s2 = 1.0 / (4.0 * d * d);
    EXPECT_NEAR(measured / still, std::exp(-0.4632 * s2), 2e-4);
    const double b640 = DebyeModelB(640, tables->AtomicMass[14], T);
    EXPECT_NEAR(b640, 0.33, 0.01);
    EXPECT_NEAR(withDebye / still, std::exp(-b640 * s2), 2e-4);
    EXPECT_NEAR(withDebye / measured, 1.15, 0.01);
}

// Silicon's cell follows Okada and Tokumaru's law within its range, holds its 120 K size below
// it, and the calculation says so there; diamond's follows Jacobson et al.'s Einstein model.
TEST(LibraryExpansionLaws, CellsFollowTheirMeasuredExpansion) {
    const ElementTables* tables = test::SharedGeneratedTables();
    ASSERT_NE(tables, nullptr);
    const struct {
        const char* name;
        ExpansionLaw law;
        double warnsBelow;  // K
    } crystals[] = {{"Si", ExpansionLaw::SiliconOkadaTokumaru1984, 120},
                    {"C-diamond", ExpansionLaw::DiamondJacobsonEinstein, 0}};
    for (const auto& crystal : crystals) {
        SCOPED_TRACE(crystal.name);
        const std::optional<StructureRecord> record = LibraryRecord(crystal.name);
        ASSERT_TRUE(record);
        EXPECT_EQ(record->ThermalLaw, crystal.law);
        const CrystalStructure structure = StructureFromRecord(*record);
        for (const double temperature : {20.0, 77.0, 125.0, 300.0, 1000.0}) {
            SCOPED_TRACE(temperature);
            RecordingReporter messages;
            PreparedCalculation prepared(*tables, &structure, "8047.98794", FormatNumber(temperature), 0, messages);
            ASSERT_EQ(prepared.Outcome(), CalculationOutcome::Completed);
            const double expected = record->A * CellLengthScale(crystal.law, 0, temperature);
            EXPECT_NEAR(ComputeCellGeometry(prepared.Cell(), 0, 0, 4).Spacing, expected / 4, 1e-12);
            EXPECT_EQ(messages.Messages.size(), temperature < crystal.warnsBelow ? 1u : 0u);
        }
    }
}

}  // namespace
}  // namespace velarix
