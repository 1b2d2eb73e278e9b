// The strain of epitaxial layers: the closed forms of D against the stiffness tensor solved
// for a traction-free surface, the strained cells of the alloys, and the refusals.

#include "layers/biaxial_strain.h"

#include <array>
#include <cmath>
#include <string>

#include <gtest/gtest.h>

#include "core/cell_geometry.h"
#include "tests/layers/test_materials.h"

namespace velarix {
namespace {

using Matrix6 = std::array<std::array<double, 6>, 6>;

Matrix6 CubicStiffness(const ElasticConstants& e) {
    Matrix6 c{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) c[i][j] = i == j ? e.C11 : e.C12;
    for (int i = 3; i < 6; ++i) c[i][i] = e.C44;
    return c;
}

// z along the c axis.
Matrix6 HexagonalStiffness(const ElasticConstants& e) {
    Matrix6 c{};
    c[0][0] = c[1][1] = e.C11;
    c[0][1] = c[1][0] = e.C12;
    c[0][2] = c[2][0] = c[1][2] = c[2][1] = e.C13;
    c[2][2] = e.C33;
    c[3][3] = c[4][4] = e.C44;
    c[5][5] = (e.C11 - e.C12) / 2;
    return c;
}

// Stress of a strain tensor, through Voigt notation (engineering shears).
std::array<std::array<double, 3>, 3> Stress(const Matrix6& c, const std::array<std::array<double, 3>, 3>& e) {
    const std::array<double, 6> v = {e[0][0], e[1][1], e[2][2], 2 * e[1][2], 2 * e[0][2], 2 * e[0][1]};
    std::array<double, 6> s{};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) s[i] += c[i][j] * v[j];
    return {{{s[0], s[5], s[4]}, {s[5], s[1], s[3]}, {s[4], s[3], s[2]}}};
}

// The strain eps_par (1 - n n) + sym(u n) with the traction sigma n = 0 on the surface: three
// linear equations for u, solved by Cramer's rule; returns eps_perp / eps_par and the shear.
struct Solved {
    double Ratio = 0, Shear = 0;
};
Solved SolveTractionFree(const Matrix6& c, const Vector3& n) {
    auto strain = [&](const Vector3& u, double par) {
        std::array<std::array<double, 3>, 3> e{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j)
                e[i][j] = par * ((i == j) - n[i] * n[j]) + 0.5 * (u[i] * n[j] + n[i] * u[j]);
        return e;
    };
    auto traction = [&](const Vector3& u, double par) {
        const auto s = Stress(c, strain(u, par));
        Vector3 t{};
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) t[i] += s[i][j] * n[j];
        return t;
    };
    // Linear: traction(u, 1) = A u + t0.
    const Vector3 t0 = traction({0, 0, 0}, 1);
    double a[3][3];
    for (int j = 0; j < 3; ++j) {
        Vector3 u{0, 0, 0};
        u[j] = 1;
        const Vector3 t = traction(u, 0);
        for (int i = 0; i < 3; ++i) a[i][j] = t[i];
    }
    auto det = [](double m[3][3]) {
        return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) - m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
               m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
    };
    const double d = det(a);
    Vector3 u{};
    for (int j = 0; j < 3; ++j) {
        double m[3][3];
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 3; ++k) m[r][k] = k == j ? -t0[r] : a[r][k];
        u[j] = det(m) / d;
    }
    const auto e = strain(u, 1);
    double perp = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) perp += n[i] * e[i][j] * n[j];
    const double along = Dot(u, n);
    Vector3 inPlane;
    for (int i = 0; i < 3; ++i) inPlane[i] = u[i] - along * n[i];
    return {perp, Norm(inPlane)};
}

struct SurfaceCase {
    const char* Material;
    SurfaceIndices Surface;
};

class StrainRatioTest : public testing::TestWithParam<SurfaceCase> {};

TEST_P(StrainRatioTest, ClosedFormIsTheTractionFreeSolution) {
    const SurfaceCase& c = GetParam();
    const std::string name = c.Material;
    const EpitaxialMaterial m = name == "GaN"  ? test::GaN()
                                : name == "Si" ? test::Si()
                                : name == "InAs" ? test::InAs()
                                               : test::GaAs();
    std::string problem;
    const std::optional<double> ratio = BiaxialStrainRatio(m, c.Surface, &problem);
    ASSERT_TRUE(ratio.has_value()) << problem;
    const bool hexagonal = FamilyOf(m.Structure) == LatticeFamily::Hexagonal;
    const Matrix6 stiffness = hexagonal ? HexagonalStiffness(m.Elastic) : CubicStiffness(m.Elastic);
    // The cubic frame of CartesianCell is the crystal's; the hexagonal one has z along c.
    const Solved solved = SolveTractionFree(stiffness, SurfaceNormal(m.Structure, c.Surface));
    EXPECT_NEAR(-*ratio, solved.Ratio, 1e-12);
    EXPECT_NEAR(solved.Shear, 0, 1e-12) << "the surface would shear the layer";
}

INSTANTIATE_TEST_SUITE_P(Surfaces, StrainRatioTest,
                         testing::Values(SurfaceCase{"GaAs", {0, 0, 1}}, SurfaceCase{"GaAs", {1, 0, 0}},
                                         SurfaceCase{"GaAs", {0, -2, 0}}, SurfaceCase{"GaAs", {1, 1, 1}},
                                         SurfaceCase{"InAs", {1, -1, 1}}, SurfaceCase{"Si", {0, 1, 1}},
                                         SurfaceCase{"Si", {1, 1, 0}}, SurfaceCase{"GaAs", {-1, 0, 1}},
                                         SurfaceCase{"GaN", {0, 0, 1}}));

// Three alloys, pseudomorphic on their substrates, against the formulas with the constants
// mixed linearly (the lattice constant of SiGe with the Dismukes bowing, 0.027 x (1-x) Å below
// the line); the strained cell's spacing along the normal must follow a_perp.
struct AlloyCase {
    const char* Label;
    EpitaxialMaterial (*Substrate)();
    EpitaxialMaterial (*First)();
    EpitaxialMaterial (*Second)();
    double X;
    double Bowing;                // Å, of the lattice constant
    double PerpendicularLattice;  // Å, worked out by hand from the constants above
};

class AlloyStrainTest : public testing::TestWithParam<AlloyCase> {};

TEST_P(AlloyStrainTest, PseudomorphicAndRelaxed) {
    const AlloyCase& c = GetParam();
    const EpitaxialMaterial substrate = c.Substrate();
    std::string problem;
    const auto alloy = MixAlloy(c.First(), c.Second(), c.X, &problem);
    ASSERT_TRUE(alloy.has_value()) << problem;
    const bool hexagonal = FamilyOf(substrate.Structure) == LatticeFamily::Hexagonal;
    const StructureRecord& a = c.First().Structure;
    const StructureRecord& b = c.Second().Structure;
    const double relaxedA = (1 - c.X) * a.A + c.X * b.A - c.Bowing * c.X * (1 - c.X);
    const double relaxedNormal = hexagonal ? (1 - c.X) * a.C + c.X * b.C : relaxedA;
    const ElasticConstants& e1 = c.First().Elastic;
    const ElasticConstants& e2 = c.Second().Elastic;
    auto mix = [&](double p, double q) { return (1 - c.X) * p + c.X * q; };
    const double d = hexagonal ? 2 * mix(e1.C13, e2.C13) / mix(e1.C33, e2.C33)
                               : 2 * mix(e1.C12, e2.C12) / mix(e1.C11, e2.C11);
    const double parallelStrain = substrate.Structure.A / relaxedA - 1;

    const auto strained = StrainCell(*alloy, {0, 0, 1}, 293.15, substrate.Structure.A, 0, &problem);
    ASSERT_TRUE(strained.has_value()) << problem;
    EXPECT_NEAR(strained->InPlaneLattice, substrate.Structure.A, 1e-12);
    EXPECT_NEAR(strained->InPlaneStrain, parallelStrain, 1e-12);
    EXPECT_NEAR(strained->NormalStrain, -d * parallelStrain, 1e-12);
    EXPECT_NEAR(strained->NormalLattice, relaxedNormal * (1 - d * parallelStrain), 1e-12);
    EXPECT_NEAR(strained->NormalLattice, c.PerpendicularLattice, 5e-5) << c.Label;
    // The cell: a and b in the plane, c along the normal.
    EXPECT_NEAR(strained->Cell.A, substrate.Structure.A, 1e-12);
    EXPECT_NEAR(strained->Cell.B, substrate.Structure.A, 1e-12);
    EXPECT_NEAR(strained->Cell.C, strained->NormalLattice, 1e-12);
    EXPECT_NEAR(strained->Cell.Gamma, hexagonal ? 120 : 90, 1e-9);

    const auto relaxed = StrainCell(*alloy, {0, 0, 1}, 293.15, substrate.Structure.A, 1, &problem);
    ASSERT_TRUE(relaxed.has_value());
    EXPECT_DOUBLE_EQ(relaxed->InPlaneLattice, relaxedA);
    EXPECT_EQ(relaxed->InPlaneStrain, 0);
    EXPECT_DOUBLE_EQ(relaxed->NormalLattice, relaxedNormal);
    EXPECT_DOUBLE_EQ(relaxed->Cell.C, hexagonal ? relaxedNormal : relaxedA);

    const auto half = StrainCell(*alloy, {0, 0, 1}, 293.15, substrate.Structure.A, 0.5, &problem);
    ASSERT_TRUE(half.has_value());
    EXPECT_NEAR(half->InPlaneLattice, (substrate.Structure.A + relaxedA) / 2, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(
    Alloys, AlloyStrainTest,
    testing::Values(AlloyCase{"In0.2Ga0.8As on GaAs (001)", test::GaAs, test::GaAs, test::InAs, 0.2, 0, 5.81124},
                    AlloyCase{"Si0.7Ge0.3 on Si (001)", test::Si, test::Si, test::Ge, 0.3, 0.027, 5.54127},
                    AlloyCase{"Al0.3Ga0.7N on GaN (0001)", test::GaN, test::GaN, test::AlN, 0.3, 0, 5.10369}));

// The deformed cells of the three cubic surfaces: the planes parallel to the surface are spaced
// by a_perp, those of the normal direction only.
TEST(StrainedCellTest, SpacingAlongTheNormalFollowsThePerpendicularLattice) {
    const EpitaxialMaterial inas = test::InAs();
    const double substrateA = test::GaAs().Structure.A;
    struct Case {
        SurfaceIndices Surface;
        double Multiplicity;  // |h k l| of the surface in units of 1/a
    };
    for (const Case& c : {Case{{0, 0, 1}, 1}, Case{{1, 1, 1}, std::sqrt(3.0)}, Case{{0, 1, 1}, std::sqrt(2.0)}}) {
        std::string problem;
        const auto strained = StrainCell(inas, c.Surface, 293.15, substrateA, 0, &problem);
        ASSERT_TRUE(strained.has_value()) << problem;
        const StructureRecord& cell = strained->Cell;
        const CellGeometry g = ComputeCellGeometry(cell.A, cell.B, cell.C, cell.Alpha, cell.Beta, cell.Gamma, 0, 293.15,
                                                   c.Surface[0], c.Surface[1], c.Surface[2]);
        EXPECT_NEAR(g.Spacing, strained->NormalLattice / c.Multiplicity, 1e-10);
        // The volume is that of a stretched cube.
        EXPECT_NEAR(g.Volume, std::pow(strained->InPlaneLattice, 2) * strained->NormalLattice, 1e-8);
    }
}

TEST(StrainedCellTest, ThermalExpansionScalesBeforeTheMismatch) {
    // GaAs on GaAs stays unstrained at any temperature; InAs on GaAs meets the mismatch of the
    // two expanded cells.
    std::string problem;
    const EpitaxialMaterial gaas = test::GaAs();
    const double hot = 600;
    const double scale = 1 + 5.73e-6 * (hot - 293.15);
    const auto own = StrainCell(gaas, {0, 0, 1}, hot, gaas.Structure.A * scale, 0, &problem);
    ASSERT_TRUE(own.has_value());
    EXPECT_EQ(own->InPlaneStrain, 0);
    EXPECT_DOUBLE_EQ(own->Cell.A, gaas.Structure.A * scale);
    const auto inas = StrainCell(test::InAs(), {0, 0, 1}, hot, gaas.Structure.A * scale, 0, &problem);
    ASSERT_TRUE(inas.has_value());
    EXPECT_NEAR(inas->RelaxedInPlane, 6.0583 * (1 + 4.52e-6 * (hot - 293.15)), 1e-12);
}

TEST(StrainedCellTest, RefusalsNameWhatIsMissing) {
    std::string problem;
    EXPECT_FALSE(StrainCell(test::InAs(), {1, 1, 2}, 293.15, 5.65325, 0, &problem));
    EXPECT_NE(problem.find("(001), (111) and (011)"), std::string::npos) << problem;
    EXPECT_NE(problem.find("1 1 2"), std::string::npos) << problem;

    EXPECT_FALSE(StrainCell(test::AlN(), {1, 0, 1}, 293.15, 3.189, 0, &problem));
    EXPECT_NE(problem.find("(0001)"), std::string::npos) << problem;

    EpitaxialMaterial bare = test::InAs();
    bare.Elastic.C44 = 0;
    EXPECT_TRUE(StrainCell(bare, {0, 0, 1}, 293.15, 5.65325, 0, &problem)) << "C44 is not needed on (001)";
    EXPECT_FALSE(StrainCell(bare, {1, 1, 1}, 293.15, 5.65325, 0, &problem));
    EXPECT_NE(problem.find("C44"), std::string::npos) << problem;
    EXPECT_NE(problem.find("InAs"), std::string::npos) << problem;
    bare.Elastic = {};
    EXPECT_FALSE(StrainCell(bare, {0, 0, 1}, 293.15, 5.65325, 0, &problem));
    EXPECT_NE(problem.find("C11, C12"), std::string::npos) << problem;
    // Unstrained, no constant is needed.
    EXPECT_TRUE(StrainCell(bare, {0, 0, 1}, 293.15, 6.0583, 0, &problem));

    EpitaxialMaterial monoclinic = test::GaAs();
    monoclinic.Structure.Beta = 100;
    EXPECT_FALSE(StrainCell(monoclinic, {0, 0, 1}, 293.15, 5.6, 0, &problem));
    EXPECT_NE(problem.find("neither cubic nor hexagonal"), std::string::npos) << problem;
}

TEST(AlloyTest, SitesMixAndTypesMustAgree) {
    std::string problem;
    const auto ingaas = MixAlloy(test::GaAs(), test::InAs(), 0.2, &problem);
    ASSERT_TRUE(ingaas.has_value()) << problem;
    double gallium = 0, indium = 0, arsenic = 0;
    for (const AtomSite& site : ingaas->Structure.Atoms) {
        if (site.AtomicNumber == 31) gallium += site.Occupancy;
        if (site.AtomicNumber == 49) indium += site.Occupancy;
        if (site.AtomicNumber == 33) arsenic += site.Occupancy;
    }
    EXPECT_NEAR(gallium, 3.2, 1e-12);
    EXPECT_NEAR(indium, 0.8, 1e-12);
    EXPECT_NEAR(arsenic, 4, 1e-12);
    EXPECT_EQ(ingaas->Structure.Atoms.size(), 12u) << "As is one site, not two";
    EXPECT_NEAR(ingaas->Elastic.C11, 0.8 * 122.1 + 0.2 * 83.29, 1e-12);
    EXPECT_NEAR(ingaas->Structure.DebyeTemperature, 0.8 * 344 + 0.2 * 247, 1e-12);

    // The wurtzites' u parameters mix too.
    const auto algan = MixAlloy(test::GaN(), test::AlN(), 0.3, &problem);
    ASSERT_TRUE(algan.has_value()) << problem;
    bool found = false;
    for (const AtomSite& site : algan->Structure.Atoms)
        if (site.AtomicNumber == 7 && site.Z < 0.5) {
            EXPECT_NEAR(site.Z, 0.7 * 0.377 + 0.3 * 0.382, 1e-12);
            found = true;
        }
    EXPECT_TRUE(found);

    // x = 0 and x = 1 are the end members themselves.
    const auto none = MixAlloy(test::GaAs(), test::InAs(), 0, &problem);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->Structure.A, test::GaAs().Structure.A);
    EXPECT_EQ(none->Structure.Atoms.size(), 8u);

    EXPECT_FALSE(MixAlloy(test::GaAs(), test::InAs(), 1.2, &problem));
    EXPECT_NE(problem.find("between 0 and 1"), std::string::npos);
    EXPECT_FALSE(MixAlloy(test::GaAs(), test::Si(), 0.5, &problem));
    EXPECT_NE(problem.find("zincblende"), std::string::npos) << problem;
    EXPECT_NE(problem.find("diamond"), std::string::npos) << problem;
    EXPECT_FALSE(MixAlloy(test::GaAs(), test::GaN(), 0.5, &problem));
}

}  // namespace
}  // namespace velarix
