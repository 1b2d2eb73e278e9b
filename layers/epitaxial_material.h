#pragma once
// The material of a substrate or of an epitaxial layer: a structure with its elastic constants
// and structure type, and the alloy A(1-x)B(x) of two materials of one structure type.
//
// An alloy follows Vegard's law: its lattice constants, cell angles, Debye temperature,
// expansion coefficient and elastic constants are the linear interpolation (1-x) A + x B,
// except that the lattice constant of a pair with a published bowing (ALLOY_BOWINGS) bows:
// a = (1-x) a_A + x a_B - beta x (1-x). beta is taken from the published law for the
// difference between it and the straight line through its own end members, and applied to the
// end members' cells as Velarix holds them (at 293.15 K), so the law is kept relative to the
// end members; the alloy then expands with the interpolated coefficient, as its end members
// nearly do. Silicon-germanium: a = 5.431 + 0.20 x + 0.027 x^2 Å (Dismukes, Ekstrom and Paff,
// J. Phys. Chem. 68, 3021 (1964)), the line through 5.431 and 5.658 less 0.027 x (1-x): beta =
// 0.027 Å. Its
// sites are those of A, each paired with the site of B nearest to it (positions interpolated
// too, so the u parameters of two wurtzites mix); a pair of different elements becomes two
// atoms on the shared site with occupancies (1-x) and x.

#include <optional>
#include <string>

#include "structure/elastic_constants.h"
#include "structure/crystal_structure.h"

namespace velarix {

struct EpitaxialMaterial {
    std::string Name;           // as the stack names it: "GaAs", "GaAs:InAs:0.2", a file
    StructureRecord Structure;  // the whole cell at 293.15 K, expansion in 10^-6/K
    ElasticConstants Elastic;   // GPa
    std::string StructureType;  // "zincblende", "wurtzite", "diamond", ...
    // How an alloy's lattice constant was mixed: "Vegard", or the key of a published bowing
    // ("Dismukes1964"); empty for a material that is no alloy.
    std::string LatticeLaw;
};

// A published bowing of the lattice constant of the alloy of two one-element crystals of one
// structure type (either order).
struct AlloyBowing {
    const char* StructureType;
    int FirstElement, SecondElement;  // atomic numbers
    double BetaAngstrom;              // a = (1-x) a_A + x a_B - beta x (1-x)
    const char* Law;                  // the key shown for the layer
    const char* Reference;
};
inline constexpr AlloyBowing ALLOY_BOWINGS[] = {
    {"diamond", 14, 32, 0.027, "Dismukes1964",
     "J. P. Dismukes, L. Ekstrom and R. J. Paff, J. Phys. Chem. 68, 3021 (1964)"},
};
inline constexpr const char* VEGARD_LAW = "Vegard";

// The crystal systems whose strain under biaxial stress is known here.
enum class LatticeFamily { Cubic, Hexagonal, Other };

// From the cell: a = b = c and right angles; a = b, alpha = beta = 90, gamma = 120.
LatticeFamily FamilyOf(const StructureRecord& cell);

// The lattice constants a and c at temperature T (K) with the material's expansion coefficient,
// as the calculation scales them.
double ThermalScale(const StructureRecord& cell, double temperature);

// (1-x) A + x B; nothing, with the reason in *problem, when x lies outside 0..1, the structure
// types differ or the sites of the two cannot be paired.
std::optional<EpitaxialMaterial> MixAlloy(const EpitaxialMaterial& first, const EpitaxialMaterial& second, double x,
                                          std::string* problem);

}  // namespace velarix
