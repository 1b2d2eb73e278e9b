#pragma once
// From the asymmetric unit of a crystal to every atom of its unit cell: symmetry operations
// in the x,y,z notation of crystallographic files, and their application with positions
// wrapped into the cell and sites on special positions counted once.

#include <array>
#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "structure/crystal_structure.h"

namespace velarix {

// x' = R x + t in fractional coordinates.
struct SymmetryOperation {
    std::array<std::array<double, 3>, 3> Rotation{};
    std::array<double, 3> Translation{};

    static SymmetryOperation Identity();
    // Spelled out, not defaulted: the CIF reader includes this header in its C++17 file.
    bool operator==(const SymmetryOperation& other) const {
        return Rotation == other.Rotation && Translation == other.Translation;
    }
};

// "x,y,z", "-y,x-y,z+1/3", "1/2+X, -Y, 0.5-z" and the like: three comma-separated parts, each
// a sum of signed terms (an axis letter with an optional whole factor, a fraction a/b or a
// decimal). Nothing when the text is not such an operation or its rotation part is not one
// of a lattice (whole entries, determinant +1 or -1).
std::optional<SymmetryOperation> ParseSymmetryOperation(std::string_view text);

// A crystallographic space group has at most 192 operations (F m -3 m); more in a file is
// not a space group.
inline constexpr std::size_t MAX_SYMMETRY_OPERATIONS = 192;

// Images of one site closer than this are one atom: the site lies on a special position,
// and the file's coordinates, rounded to a few decimals, place its images a little apart.
// Split sites of disordered atoms lie further apart (0.3 Å and more) and stay separate.
inline constexpr double SPECIAL_POSITION_TOLERANCE = 0.1;  // Å

struct CellParameters {
    double A = 0, B = 0, C = 0;               // Å
    double Alpha = 90, Beta = 90, Gamma = 90;  // degrees
};

enum class ExpansionResult { Expanded, TooManyAtoms };

// Every image of every site under the operations, wrapped into [0, 1); images of one site
// that coincide (SPECIAL_POSITION_TOLERANCE, nearest periodic image) are kept once, as the
// first of them. Sites keep their order and each site's images follow the order of the
// operations, so the same file always gives the same list. Images of different sites are
// never merged: two elements sharing a site with partial occupancies are two atoms.
// Stops with TooManyAtoms as soon as more than maxAtoms would be produced. The cell must
// be a real one (CellAnglesFormCell).
ExpansionResult ExpandAsymmetricUnit(const CellParameters& cell, const std::vector<SymmetryOperation>& operations,
                                     const std::vector<AtomSite>& sites, std::size_t maxAtoms,
                                     std::vector<AtomSite>& atoms);

}  // namespace velarix
