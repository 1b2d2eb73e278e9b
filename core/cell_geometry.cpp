#include "core/cell_geometry.h"

#include <cmath>

#include "core/physical_constants.h"

namespace velarix {
namespace {

// Below this 1/d^2 (Å^-2) the reflection is taken as h = k = l = 0.
constexpr double MIN_INVERSE_SPACING_SQUARED = 1e-12;

// W = 1 + 2 cos(a) cos(b) cos(g) - cos^2(a) - cos^2(b) - cos^2(g) of a triclinic cell.
double AngularVolumeFactor(double cosAlpha, double cosBeta, double cosGamma) {
    return 1.0 + 2.0 * cosAlpha * cosBeta * cosGamma - cosAlpha * cosAlpha - cosBeta * cosBeta -
           cosGamma * cosGamma;
}

}  // namespace

CellShape ComputeCellShape(double a, double b, double c, double alpha, double beta, double gamma, double expansion,
                           double temperature, ExpansionLaw law) {
    const double scale = CellLengthScale(law, expansion, temperature);
    CellShape cell;
    cell.A = a * scale;
    cell.B = b * scale;
    cell.C = c * scale;
    const double alphaRad = alpha * RADIANS_PER_DEGREE;
    const double betaRad = beta * RADIANS_PER_DEGREE;
    const double gammaRad = gamma * RADIANS_PER_DEGREE;
    cell.CosAlpha = std::cos(alphaRad), cell.CosBeta = std::cos(betaRad), cell.CosGamma = std::cos(gammaRad);
    cell.SinAlpha = std::sin(alphaRad), cell.SinBeta = std::sin(betaRad), cell.SinGamma = std::sin(gammaRad);
    cell.W = AngularVolumeFactor(cell.CosAlpha, cell.CosBeta, cell.CosGamma);
    const double ca = cell.CosAlpha, cb = cell.CosBeta, cg = cell.CosGamma;
    cell.AA = cell.A * cell.A, cell.BB = cell.B * cell.B, cell.CC = cell.C * cell.C;
    cell.BC = cell.B * cell.C, cell.AC = cell.A * cell.C, cell.AB = cell.A * cell.B;
    cell.CrossKL = cb * cg - ca, cell.CrossHL = ca * cg - cb, cell.CrossHK = ca * cb - cg;
    cell.Volume = cell.A * cell.B * cell.C * std::sqrt(cell.W);
    return cell;
}

CellGeometry ComputeCellGeometry(const CellShape& cell, double h, double k, double l) {
    const double sa = cell.SinAlpha, sb = cell.SinBeta, sg = cell.SinGamma;
    const double w = cell.W;

    CellGeometry geometry;
    geometry.Volume = cell.Volume;
    // Angles that form no cell give W <= 0 and a NaN or zero volume; a spacing from them
    // would be NaN too, so it stays 0 and the caller's check of the angles speaks instead.
    if (!(w > 0)) return geometry;

    // 1/d^2 = (h^2 sa^2/a^2 + k^2 sb^2/b^2 + l^2 sg^2/c^2 + 2kl (cb cg - ca)/(b c)
    //          + 2hl (ca cg - cb)/(a c) + 2hk (ca cb - cg)/(a b)) / W
    const double inverseSpacingSquared =
        (h * h * sa * sa / cell.AA + k * k * sb * sb / cell.BB + l * l * sg * sg / cell.CC +
         2.0 * k * l * cell.CrossKL / cell.BC + 2.0 * h * l * cell.CrossHL / cell.AC +
         2.0 * h * k * cell.CrossHK / cell.AB) /
        w;
    if (std::fabs(inverseSpacingSquared) > MIN_INVERSE_SPACING_SQUARED)
        geometry.Spacing = std::sqrt(1.0 / inverseSpacingSquared);
    return geometry;
}

CellGeometry ComputeCellGeometry(double a, double b, double c, double alpha, double beta, double gamma,
                                 double expansion, double temperature, double h, double k, double l,
                                 ExpansionLaw law) {
    return ComputeCellGeometry(ComputeCellShape(a, b, c, alpha, beta, gamma, expansion, temperature, law), h, k, l);
}

bool CellAnglesFormCell(double alpha, double beta, double gamma) {
    // Rounding leaves W of order 1e-15 for angles that close the cell flat (120, 120, 120),
    // so the test needs a margin above zero.
    constexpr double MIN_VOLUME_FACTOR = 1e-10;
    const double w = AngularVolumeFactor(std::cos(alpha * RADIANS_PER_DEGREE), std::cos(beta * RADIANS_PER_DEGREE),
                                         std::cos(gamma * RADIANS_PER_DEGREE));
    return w > MIN_VOLUME_FACTOR;
}

double ComputeBraggAngle(double energyEv, double spacing) {
    const double wavelength = HC_EV_ANGSTROM / energyEv;
    if (spacing <= 0) return 0;
    const double sine = wavelength * 0.5 / spacing;
    if (!(std::fabs(sine) <= 1)) return 0;  // also a NaN from a nonsensical energy
    return std::asin(sine);
}

}  // namespace velarix
