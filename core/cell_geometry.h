#pragma once
// Unit-cell volume, plane spacing and Bragg angle of a triclinic cell at the crystal temperature.

#include "core/thermal_expansion.h"

namespace velarix {

struct CellGeometry {
    double Volume = 0;   // Å^3
    double Spacing = 0;  // d of h k l in Å; 0 for h = k = l = 0
};

// What the spacings of one cell at one temperature share: the lengths at the temperature,
// the cosines and sines of the angles and W = 1 + 2 ca cb cg - ca^2 - cb^2 - cg^2. A table
// works them out once rather than once per reflection.
struct CellShape {
    double A = 0, B = 0, C = 0;  // Å at the temperature
    double CosAlpha = 0, CosBeta = 0, CosGamma = 0;
    double SinAlpha = 0, SinBeta = 0, SinGamma = 0;
    double W = 0;
    // Whole operands of the spacing's formula, worked out as the formula itself works them
    // out, so that every spacing keeps its bits: the squares and products of the lengths and
    // the angular factors of the cross terms. Volume = a b c sqrt(W).
    double AA = 0, BB = 0, CC = 0, BC = 0, AC = 0, AB = 0;
    double CrossKL = 0, CrossHL = 0, CrossHK = 0;  // cb cg - ca, ca cg - cb, ca cb - cg
    double Volume = 0;
};

// a, b, c in Å at 293.15 K; angles in degrees; expansion in 1/K; T in K. The lengths scale by
// CellLengthScale(law, expansion, T).
CellShape ComputeCellShape(double a, double b, double c, double alpha, double beta, double gamma, double expansion,
                           double temperature, ExpansionLaw law = ExpansionLaw::Linear);

// Volume and spacing of h k l; bit for bit the same as from the parameters themselves.
CellGeometry ComputeCellGeometry(const CellShape& cell, double h, double k, double l);

// The same from the cell's parameters (ComputeCellShape's).
CellGeometry ComputeCellGeometry(double a, double b, double c, double alpha, double beta, double gamma,
                                 double expansion, double temperature, double h, double k, double l,
                                 ExpansionLaw law = ExpansionLaw::Linear);

// False when the three angles admit no real cell (1 + 2cαcβcγ - cα² - cβ² - cγ² not above 1e-10).
bool CellAnglesFormCell(double alpha, double beta, double gamma);

// Bragg angle in radians for photon energy E in eV; 0 when d <= 0 or lambda/2d exceeds 1.
double ComputeBraggAngle(double energyEv, double spacing);

}  // namespace velarix
