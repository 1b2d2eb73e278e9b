#pragma once
// Unit-cell volume, plane spacing and Bragg angle of a triclinic cell at the crystal temperature.

namespace velarix {

struct CellGeometry {
    double Volume = 0;   // Å^3
    double Spacing = 0;  // d of h k l in Å; 0 for h = k = l = 0
};

// a, b, c in Å at 293.15 K; angles in degrees; expansion in 1/K; T in K.
CellGeometry ComputeCellGeometry(double a, double b, double c, double alpha, double beta, double gamma,
                                 double expansion, double temperature, double h, double k, double l);

// False when the three angles admit no real cell (1 + 2cαcβcγ - cα² - cβ² - cγ² not above 1e-10).
bool CellAnglesFormCell(double alpha, double beta, double gamma);

// Bragg angle in radians for photon energy E in eV; 0 when d <= 0 or lambda/2d exceeds 1.
double ComputeBraggAngle(double energyEv, double spacing);

}  // namespace velarix
