// The refractive index and attenuation of materials from Velarix's own atomic factors: delta
// and beta of Si, SiO2 and Au at 8.048 keV against the closed forms worked out here from f0(0),
// f', f'' and the tables' masses (and near published values); a crystal's n against the chi_0
// of its 0 0 0 reflection; filters' transmission against exp(-mu t) with the absorption
// coefficient of the Calculate action; formulas read as typed.

#include "layers/optical_constants.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "calculation/prepared_calculation.h"
#include "core/anomalous_scattering.h"
#include "core/form_factor.h"
#include "layers/filter_transmission.h"
#include "structure/chemical_formula.h"
#include "tests/layers/test_materials.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

constexpr double ENERGY_KEV = 8.048;
constexpr double AVOGADRO = 6.02214076e23;      // 1/mol
constexpr double ELECTRON_RADIUS_CM = 2.8179403262e-13;

class OpticalConstantsTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    void SetUp() override {
        if (tables == nullptr) GTEST_SKIP() << "Velarix.Data not built";
    }
    static inline const ElementTables* tables = nullptr;
    RecordingReporter messages;
};

struct PublishedIndex {
    const char* Formula;
    double Density;  // g/cm^3
    double Delta, Beta;  // Henke-table values at 8.048 keV, for orientation (a few per cent)
};

TEST_F(OpticalConstantsTest, DeltaAndBetaAreTheClosedForms) {
    for (const PublishedIndex& material : {PublishedIndex{"Si", 2.329, 7.58e-6, 1.73e-7},
                                           PublishedIndex{"SiO2", 2.2, 7.14e-6, 9.2e-8},
                                           PublishedIndex{"Au", 19.32, 4.66e-5, 4.8e-6}}) {
        const auto composition = CompositionOfFormula(material.Formula, material.Density);
        ASSERT_TRUE(composition) << material.Formula;
        // n_e = rho N_A / M per cm^3 and formula unit; delta = r_e lambda^2 / (2 pi) sum c_j n (f0 + f').
        double mass = 0, dispersive = 0, absorptive = 0;
        for (const auto& [z, count] : composition->Atoms) {
            const double energyEv = ENERGY_KEV * 1000;
            const AnomalousFactors f = ComputeAnomalousFactors(*tables, z, energyEv, messages);
            mass += count * tables->AtomicMass[z];
            dispersive += count * (*ComputeFormFactor(*tables, z, 0, messages) + f.FPrime);
            absorptive += count * (f.FDoublePrime + ComputeCrossSectionTerm(*tables, z, energyEv));
        }
        const double lambdaCm = 12.3984198 / ENERGY_KEV * 1e-8;
        const double formulaUnits = material.Density * AVOGADRO / mass;  // per cm^3
        const double scale = ELECTRON_RADIUS_CM * lambdaCm * lambdaCm / (2 * M_PI) * formulaUnits;
        const auto optics = ComputeOpticalConstants(*tables, *composition, ENERGY_KEV, {}, messages);
        ASSERT_TRUE(optics);
        EXPECT_NEAR(optics->Delta, scale * dispersive, 2e-6 * optics->Delta) << material.Formula;
        EXPECT_NEAR(optics->Beta, scale * absorptive, 2e-6 * optics->Beta) << material.Formula;
        EXPECT_NEAR(optics->Delta, material.Delta, 0.03 * material.Delta) << material.Formula;
        EXPECT_NEAR(optics->Beta, material.Beta, 0.08 * material.Beta) << material.Formula;
    }
    EXPECT_TRUE(messages.Messages.empty());
}

TEST_F(OpticalConstantsTest, CrystalIndexIsHalfTheForwardSusceptibility) {
    for (EpitaxialMaterial (*make)() : {test::Si, test::GaAs, test::InP}) {
        const EpitaxialMaterial m = make();
        const auto composition = CompositionOfCell(*tables, m.Structure);
        ASSERT_TRUE(composition) << m.Name;
        const CrystalStructure structure = StructureFromRecord(m.Structure);
        PreparedCalculation calculation(*tables, &structure, "8.048", "293.15", 0, messages);
        const ReflectionResult forward = calculation.Evaluate(0, 0, 0, messages);
        ASSERT_EQ(forward.Outcome, CalculationOutcome::Completed) << m.Name;
        EXPECT_NEAR(composition->DensityGcm3, forward.Values[DENSITY_FIELD], 1e-9 * composition->DensityGcm3);
        const auto optics = ComputeOpticalConstants(*tables, *composition, ENERGY_KEV, {}, messages);
        ASSERT_TRUE(optics);
        // The result fields hold chi in units of 1e-6; n = 1 + chi_0 / 2.
        EXPECT_NEAR(2 * optics->Delta * 1e6, -forward.Values[REAL_CHI_FIELD], 1e-7 * optics->Delta * 1e6) << m.Name;
        EXPECT_NEAR(2 * optics->Beta * 1e6, std::abs(forward.Values[IMAG_CHI_FIELD]), 1e-7 * optics->Beta * 1e6)
            << m.Name;

        // The filter of the crystal: photoabsorption and incoherent scattering are the Calculate
        // action's mu; coherent scattering adds a few per cent at 8 keV.
        const auto mu = ComputeAttenuation(*tables, *composition, ENERGY_KEV, {}, messages);
        ASSERT_TRUE(mu);
        const double calculated = forward.Values[ABSORPTION_FIELD];
        EXPECT_NEAR(mu->Photoabsorption + mu->Incoherent, calculated, 1e-9 * calculated) << m.Name;
        EXPECT_GT(mu->Coherent, 0.01 * calculated);
        EXPECT_LT(mu->Coherent, 0.2 * calculated);
        const double thickness = 30;  // µm
        const std::vector<Filter> filters = {{m.Name, *composition, thickness}};
        const auto transmission = ComputeTransmission(*tables, filters, {ENERGY_KEV}, {}, messages);
        ASSERT_TRUE(transmission);
        EXPECT_NEAR(transmission->at(0), std::exp(-(calculated + mu->Coherent) * thickness),
                    1e-9 * transmission->at(0));
    }
}

TEST_F(OpticalConstantsTest, FiltersAddAndSolveForThicknessAndEnergy) {
    const Filter aluminium{"Al", *CompositionOfFormula("Al", 2.699), 100};
    const Filter kapton{"C22H10N2O5", *CompositionOfFormula("C22H10N2O5", 1.42), 50};
    const auto al = ComputeTransmission(*tables, {aluminium}, {ENERGY_KEV}, {}, messages);
    const auto both = ComputeTransmission(*tables, {aluminium, kapton}, {ENERGY_KEV}, {}, messages);
    const auto alone = ComputeTransmission(*tables, {kapton}, {ENERGY_KEV}, {}, messages);
    ASSERT_TRUE(al && both && alone);
    EXPECT_NEAR(both->at(0), al->at(0) * alone->at(0), 1e-12);
    // 100 µm of aluminium pass about 0.8 % of Cu K-alpha (mu/rho = 50 cm^2/g).
    EXPECT_NEAR(std::log(al->at(0)), -50.2 * 2.699 * 0.01, 0.05 * 50.2 * 2.699 * 0.01);

    const auto thickness = ThicknessForTransmission(*tables, {aluminium, kapton}, 0, 0.1, ENERGY_KEV, {}, messages);
    ASSERT_TRUE(thickness);
    Filter solved = aluminium;
    solved.ThicknessUm = *thickness;
    EXPECT_NEAR(ComputeTransmission(*tables, {solved, kapton}, {ENERGY_KEV}, {}, messages)->at(0), 0.1, 1e-12);
    std::string problem;
    EXPECT_FALSE(ThicknessForTransmission(*tables, {aluminium, kapton}, 1, 0.5, ENERGY_KEV, {}, messages, &problem));
    EXPECT_NE(problem.find("other filters alone pass"), std::string::npos) << problem;

    // Through a copper foil the transmission rises with energy, falls at the K edge (8.98 keV)
    // and rises again: three crossings of 20 %.
    const Filter copper{"Cu", *CompositionOfFormula("Cu", 8.96), 10};
    std::vector<double> grid;
    for (int i = 0; i <= 300; ++i) grid.push_back(5 + 0.05 * i);
    const auto crossings = EnergiesForTransmission(*tables, {copper}, 0.2, grid, {}, messages);
    ASSERT_TRUE(crossings);
    ASSERT_EQ(crossings->size(), 3u);
    EXPECT_NEAR((*crossings)[1], 8.98, 0.02);
    for (const double e : {(*crossings)[0], (*crossings)[2]})
        EXPECT_NEAR(ComputeTransmission(*tables, {copper}, {e}, {}, messages)->at(0), 0.2, 1e-6);
}

TEST(CompactFormulaTest, ReadsTypedFormulas) {
    struct Case {
        const char* Text;
        std::map<int, double> Atoms;
    };
    for (const Case& c : {Case{"SiO2", {{14, 1}, {8, 2}}}, Case{"Co0.5Fe0.5", {{27, 0.5}, {26, 0.5}}},
                          Case{"Ir0.2Mn0.8", {{77, 0.2}, {25, 0.8}}},
                          Case{"C22H10N2O5", {{6, 22}, {1, 10}, {7, 2}, {8, 5}}},
                          Case{"Ca(OH)2", {{20, 1}, {8, 2}, {1, 2}}}, Case{"CH3COOH", {{6, 2}, {1, 4}, {8, 2}}},
                          Case{"Al2(SO4)3", {{13, 2}, {16, 3}, {8, 12}}}}) {
        std::string problem;
        const auto atoms = ParseCompactFormula(c.Text, &problem);
        ASSERT_TRUE(atoms) << c.Text << ": " << problem;
        EXPECT_EQ(*atoms, c.Atoms) << c.Text;
    }
    for (const char* bad : {"", "sio2", "SiO-2", "Xx", "Si O2", "(SiO2", "SiO2)", "()2", "Si0", "Si1e3", "Si.",
                            "((((((H))))))", "H:2", "Si1000001"}) {
        std::string problem;
        EXPECT_FALSE(ParseCompactFormula(bad, &problem)) << bad;
        EXPECT_FALSE(problem.empty()) << bad;
    }
    std::string problem;
    EXPECT_FALSE(CompositionOfFormula("SiO2", 0, &problem));
    EXPECT_NE(problem.find("density"), std::string::npos);
    EXPECT_FALSE(CompositionOfFormula("SiO2", std::nan(""), &problem));
    EXPECT_FALSE(CompositionOfFormula("SiO2", 1e300, &problem));
}

TEST(FilterTextTest, ReadsMaterialsAndThicknesses) {
    std::string problem;
    auto filter = ReadFilterText("Al:100", &problem);
    ASSERT_TRUE(filter) << problem;
    EXPECT_EQ(filter->Material, "Al");
    EXPECT_EQ(filter->DensityGcm3, 0);
    EXPECT_EQ(filter->ThicknessUm, 100);
    filter = ReadFilterText("C22H10N2O5/1.42:25", &problem);
    ASSERT_TRUE(filter) << problem;
    EXPECT_EQ(filter->Material, "C22H10N2O5");
    EXPECT_EQ(filter->DensityGcm3, 1.42);
    EXPECT_EQ(filter->ThicknessUm, 25);
    filter = ReadFilterText("crystals/my.cif:3", &problem);
    ASSERT_TRUE(filter) << problem;
    EXPECT_EQ(filter->Material, "crystals/my.cif");
    for (const char* bad : {"Al", "Al:", ":5", "Al:-1", "Al:nan", "Al:1e999", "Al:2e6", "SiO2/0:5", "SiO2/-2:5",
                            "SiO2/inf:5", "SiO2/:5"}) {
        EXPECT_FALSE(ReadFilterText(bad, &problem)) << bad;
        EXPECT_FALSE(problem.empty());
    }
}

}  // namespace
}  // namespace velarix
