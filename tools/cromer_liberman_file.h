#pragma once
// The Cromer-Liberman orbital files of ifeffit (cldata/NN.dat): per orbital its binding
// energy and photoabsorption cross sections, per element the two constant f' corrections.

#include <array>
#include <string>
#include <vector>

#include "core/element_tables.h"

namespace velarix::databuild {

inline constexpr int FIRST_CROMER_LIBERMAN_ELEMENT = 4;
inline constexpr const char* CROMER_LIBERMAN_DIRECTORY = "/usr/share/ifeffit/cldata";

struct CromerLibermanOrbital {
    int PointCount = 0;                    // 10 or 11
    double BindingEnergyHartree = 0;
    std::array<double, 6> TabulatedEnergies{};       // keV, points 6..11 (11 is 0 when 10 points)
    std::array<double, MAX_POINTS> CrossSections{};  // barns, points 1..11
};

struct CromerLibermanElement {
    int AtomicNumber = 0;
    double RelativisticCorrection = 0;  // "relcor", subtracted from f'
    double KissPrattCorrection = 0;     // "kpcor", added to f'
    std::vector<CromerLibermanOrbital> Orbitals;
};

// "NN.dat" in the directory, NN the two-digit atomic number.
std::string CromerLibermanPath(const std::string& directory, int z);

// Throws DataSourceError naming the file when it is missing or not in the expected form,
// including a file that belongs to another element.
CromerLibermanElement ReadCromerLibermanFile(const std::string& path, int z);

// Parses the text of one file; `source` names it in error messages.
CromerLibermanElement ParseCromerLibermanText(std::string_view text, int z, const std::string& source);

// Counts, binding energies (keV), kinds, points and the f' corrections of the element.
void StoreCromerLibermanElement(const CromerLibermanElement& element, ElementTables& tables);

}  // namespace velarix::databuild
