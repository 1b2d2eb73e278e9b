#include "core/cell_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "core/physical_constants.h"

namespace velarix {
namespace {

constexpr double SILICON_A = 5.4305;

TEST(CellGeometry, SampleSiliconCell) {
    const CellGeometry geometry = ComputeCellGeometry(SILICON_A, SILICON_A, SILICON_A, 90, 90, 90, 2.56e-6,
                                                      REFERENCE_TEMPERATURE, 1, 1, 1);
    EXPECT_TRUE(CellAnglesFormCell(90, 90, 90));
    EXPECT_NEAR(geometry.Volume, 160.147, 5e-4);
    EXPECT_NEAR(geometry.Volume, SILICON_A * SILICON_A * SILICON_A, 1e-10);
    EXPECT_NEAR(geometry.Spacing, 3.1353, 5e-5);
    EXPECT_NEAR(geometry.Spacing, SILICON_A / std::sqrt(3.0), 1e-13);
}

TEST(CellGeometry, ForwardReflectionHasNoSpacing) {
    const CellGeometry geometry = ComputeCellGeometry(SILICON_A, SILICON_A, SILICON_A, 90, 90, 90, 0, 293.15, 0, 0, 0);
    EXPECT_EQ(geometry.Spacing, 0);
    EXPECT_GT(geometry.Volume, 0);
}

TEST(CellGeometry, ThermalExpansionScalesEveryLength) {
    const CellGeometry reference = ComputeCellGeometry(SILICON_A, SILICON_A, SILICON_A, 90, 90, 90, 0, 293.15, 1, 0, 0);
    const CellGeometry hot = ComputeCellGeometry(SILICON_A, SILICON_A, SILICON_A, 90, 90, 90, 2.56e-6, 393.15, 1, 0, 0);
    const double factor = 1.000256;
    EXPECT_NEAR(hot.Spacing, reference.Spacing * factor, 1e-12);
    EXPECT_NEAR(hot.Volume, reference.Volume * factor * factor * factor, 1e-9);

    // At the reference temperature the coefficient has no effect at all.
    const CellGeometry atReference =
        ComputeCellGeometry(SILICON_A, SILICON_A, SILICON_A, 90, 90, 90, 1e-3, 293.15, 1, 0, 0);
    EXPECT_EQ(atReference.Spacing, reference.Spacing);
    EXPECT_EQ(atReference.Volume, reference.Volume);
}

// 1/d^2 = h^T G^-1 h and V = sqrt(det G) from the metric tensor, an independent route to
// the same numbers for any cell.
struct MetricGeometry {
    double Volume;
    double Spacing;
};

MetricGeometry FromMetricTensor(double a, double b, double c, double alpha, double beta, double gamma, double h,
                                double k, double l) {
    const double ca = std::cos(alpha * PI / 180), cb = std::cos(beta * PI / 180), cg = std::cos(gamma * PI / 180);
    const std::array<std::array<double, 3>, 3> g = {{{a * a, a * b * cg, a * c * cb},
                                                     {a * b * cg, b * b, b * c * ca},
                                                     {a * c * cb, b * c * ca, c * c}}};
    const double det = g[0][0] * (g[1][1] * g[2][2] - g[1][2] * g[2][1]) -
                       g[0][1] * (g[1][0] * g[2][2] - g[1][2] * g[2][0]) +
                       g[0][2] * (g[1][0] * g[2][1] - g[1][1] * g[2][0]);
    std::array<std::array<double, 3>, 3> inverse{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            const int r0 = (j + 1) % 3, r1 = (j + 2) % 3, c0 = (i + 1) % 3, c1 = (i + 2) % 3;
            inverse[i][j] = (g[r0][c0] * g[r1][c1] - g[r0][c1] * g[r1][c0]) / det;
        }
    const std::array<double, 3> v = {h, k, l};
    double q = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) q += v[i] * inverse[i][j] * v[j];
    return {std::sqrt(det), 1 / std::sqrt(q)};
}

TEST(CellGeometry, AgreesWithTheMetricTensorForEveryCrystalSystem) {
    struct Cell {
        double A, B, C, Alpha, Beta, Gamma;
    };
    const Cell cells[] = {
        {5.4305, 5.4305, 5.4305, 90, 90, 90},   // cubic
        {3.21, 3.21, 5.21, 90, 90, 120},        // hexagonal
        {5.1, 7.3, 6.2, 90, 103.5, 90},         // monoclinic
        {4.1, 5.3, 6.7, 78.2, 95.4, 101.3},     // triclinic
        {4.9, 4.9, 4.9, 63.1, 63.1, 63.1},      // rhombohedral
    };
    const std::array<double, 3> reflections[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1},
                                                 {2, -1, 3}, {-3, 2, 1}, {0, 4, -2}};
    for (const Cell& cell : cells)
        for (const auto& hkl : reflections) {
            SCOPED_TRACE(testing::Message() << cell.A << " " << cell.Alpha << " " << cell.Beta << " " << cell.Gamma
                                            << " hkl " << hkl[0] << " " << hkl[1] << " " << hkl[2]);
            const CellGeometry geometry = ComputeCellGeometry(cell.A, cell.B, cell.C, cell.Alpha, cell.Beta,
                                                              cell.Gamma, 0, 293.15, hkl[0], hkl[1], hkl[2]);
            const MetricGeometry expected =
                FromMetricTensor(cell.A, cell.B, cell.C, cell.Alpha, cell.Beta, cell.Gamma, hkl[0], hkl[1], hkl[2]);
            EXPECT_NEAR(geometry.Volume, expected.Volume, 1e-10 * expected.Volume);
            EXPECT_NEAR(geometry.Spacing, expected.Spacing, 1e-12 * expected.Spacing);
        }
}

TEST(CellGeometry, AnglesThatCloseTheCellFlatFormNoCell) {
    struct Case {
        double Alpha, Beta, Gamma;
        bool FormsCell;
    };
    const Case cases[] = {
        {90, 90, 90, true},   {60, 60, 60, true},    {119, 119, 119, true}, {90, 90, 120, true},
        {120, 120, 120, false},  // W is about 1e-15 by rounding, not a real cell
        {130, 130, 130, false}, {0, 0, 0, false},     {90, 90, 180, false},  {30, 40, 100, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CellAnglesFormCell(c.Alpha, c.Beta, c.Gamma), c.FormsCell)
            << c.Alpha << " " << c.Beta << " " << c.Gamma;

    // Such angles still give a result without a NaN spacing.
    const CellGeometry flat = ComputeCellGeometry(5, 5, 5, 130, 130, 130, 0, 293.15, 1, 1, 1);
    EXPECT_EQ(flat.Spacing, 0);
    EXPECT_FALSE(flat.Volume > 0);
}

TEST(BraggAngle, FromEnergyAndSpacing) {
    const double copperKAlpha1 = 8047.9879;  // eV, wavelength 1.540562 Å
    const double wavelength = HC_EV_ANGSTROM / copperKAlpha1;
    EXPECT_NEAR(wavelength, 1.540562, 1e-6);

    EXPECT_NEAR(ComputeBraggAngle(copperKAlpha1, 3.1353), std::asin(1.540562 / (2 * 3.1353)), 1e-8);
    EXPECT_EQ(ComputeBraggAngle(copperKAlpha1, 0.5), 0);           // lambda/2d > 1: no diffraction
    EXPECT_EQ(ComputeBraggAngle(copperKAlpha1, wavelength / 2), PI / 2);
    EXPECT_EQ(ComputeBraggAngle(copperKAlpha1, 0), 0);
    EXPECT_EQ(ComputeBraggAngle(copperKAlpha1, -1), 0);
    EXPECT_EQ(ComputeBraggAngle(0, 3.1353), 0);                    // infinite wavelength
}

}  // namespace
}  // namespace velarix
