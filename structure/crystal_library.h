#pragma once
// The crystal library: the standard crystals of X-ray optics and diffraction (monochromator
// and analyser crystals, substrates, calibration standards), one CIF each in the crystals/
// folder. Besides the usual CIF items each file holds Velarix's own numbers in local data
// items with the _velarix_ prefix (see crystals/README.md):
//
//   _velarix_name                    the name --crystal takes (the file is NAME.cif)
//   _velarix_structure_type          diamond, zincblende, wurtzite, rocksalt, ...; alloys mix
//                                    only crystals of one type
//   _velarix_debye_temperature       K, with _velarix_debye_temperature_reference
//   _velarix_thermal_expansion       linear, 10^-6/K near room temperature, with
//                                    _velarix_thermal_expansion_reference
//   _velarix_elastic_C11 ... _C44    GPa (C11 C12 C44; C13 C33 too for hexagonal crystals),
//                                    with _velarix_elastic_reference
//   _exptl_crystal_density_meas      the published density, g/cm^3, with
//                                    _velarix_density_reference
//
// The list reads only these items of each file (a few milliseconds for the whole library);
// the atoms are expanded by the space group when one crystal is loaded.
//
// Nothing here draws: the window's chooser, velarix-calc and the layer stacks all read the
// library through these functions.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/reporter.h"
#include "structure/crystal_structure.h"
#include "structure/elastic_constants.h"

namespace velarix {

// One crystal of the library as its chooser lists it. Texts are UTF-8, as the files hold them.
struct LibraryCrystal {
    std::string Name;           // "Si", "GaAs", "SiC-4H": what --crystal takes
    std::string Formula;        // the CIF's _chemical_formula_sum, e.g. "Ga As"
    std::string SpaceGroup;     // H-M symbol with its setting, e.g. "F d -3 m:1"
    std::string StructureType;  // "zincblende", ...
    double A = 0, B = 0, C = 0;                // Å
    double Alpha = 90, Beta = 90, Gamma = 90;  // degrees
    double FormulaUnits = 0;                   // Z, formula units per cell; 0 when not given
    double PublishedDensity = 0;               // g/cm^3; 0 when not given
    double DebyeTemperature = 0;               // K
    double ExpansionCoefficient = 0;           // 10^-6/K, linear, near room temperature
    std::string Reference;      // of the structure determination: authors, journal, year
    std::string DensityReference, DebyeTemperatureReference, ExpansionReference, ElasticReference;
    // Of the atoms' measured temperature factors; empty when the atoms have none and the Debye
    // temperature holds for all.
    std::string DisplacementReference;
    std::filesystem::path Path;
    ElasticConstants Elastic;
};

// The places FindCrystalLibrary looks, relative to the program's folder: the build tree keeps
// the library beside the programs, an installation keeps the programs in PREFIX/lib/velarix
// and the library in PREFIX/share/velarix/crystals.
inline constexpr std::string_view CRYSTAL_LIBRARY_BESIDE_PROGRAMS = "crystals";
inline constexpr std::string_view CRYSTAL_LIBRARY_INSTALLED = "../../share/velarix/crystals";
inline constexpr const char* CRYSTAL_LIBRARY_VARIABLE = "VELARIX_CRYSTALS";

// The library folder for a program in programFolder: the folder named by the environment
// variable VELARIX_CRYSTALS when that is one, else the build tree's place, else the
// installed layout's.
std::optional<std::filesystem::path> FindCrystalLibrary(const std::filesystem::path& programFolder);

// The message for a program that found no library: where it looked.
std::string CrystalLibraryMissingMessage(const std::filesystem::path& programFolder);

// Every crystal of the folder (its *.cif files), sorted by name, case-insensitive. Files that
// cannot be read, and a second file of a name already taken, are reported and left out; a
// crystal that lacks an item the library promises (density, Debye temperature, expansion)
// or gives one that is not usable is reported and kept.
std::vector<LibraryCrystal> ReadCrystalLibrary(const std::filesystem::path& folder, Reporter& messages);

// Exact name, case-insensitive; nullptr when there is none.
const LibraryCrystal* FindCrystal(const std::vector<LibraryCrystal>& library, std::string_view name);

// The few names closest to a name that matched none, for "did you mean" messages: fewest
// letters to change (case-insensitive) in the name or in the formula written without blanks,
// so that "Al2O3" finds sapphire; ties go to names that share a beginning, then by name.
std::vector<std::string> ClosestCrystalNames(const std::vector<LibraryCrystal>& library, std::string_view name,
                                             std::size_t count = 3);

// The message for a name that matched none, with the closest names.
std::string UnknownCrystalMessage(const std::vector<LibraryCrystal>& library, std::string_view name);

// Whether the filter text of a chooser matches the crystal: part of its name or of its
// formula, case-insensitive, blanks in the formula and in the text ignored ("gaas", "Al2O3").
bool CrystalMatchesFilter(const LibraryCrystal& crystal, std::string_view filter);

// The crystal's structure, expanded to the whole cell, with its Debye temperature and
// expansion coefficient filled in, named as an import names it (the common name, "Silicon");
// nothing (and a message) when the file cannot be used. A cell whose atoms do not add up to
// the formula times Z is reported and still returned.
std::optional<StructureRecord> LoadLibraryCrystal(const LibraryCrystal& crystal, Reporter& messages);

}  // namespace velarix
