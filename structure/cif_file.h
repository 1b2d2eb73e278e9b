#pragma once
// Crystal structures from CIF files (Crystallographic Information File, as journals, the
// Crystallography Open Database and ICSD exports give them): the cell, the space group and
// the asymmetric unit of one data block, expanded to every atom of the unit cell.
//
// A CIF comes from outside: every limit below holds for any bytes, and every failure is a
// text for the user, never a crash or an exception.

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/reporter.h"
#include "structure/crystal_structure.h"
#include "structure/elastic_constants.h"
#include "structure/symmetry_expansion.h"

namespace velarix {

// Larger files are refused unread: the largest CIFs of single crystals, with their
// reflections embedded, stay below a few MiB, and parsing keeps the whole file in memory
// several times over.
inline constexpr std::size_t MAX_CIF_FILE_BYTES = 16u << 20;
// Atoms of one unit cell after expansion; a block that would give more is refused. Far
// above the inorganic crystals the program is for, and still a list the editor can show.
inline constexpr std::size_t MAX_CIF_ATOMS = 100'000;

// Names ending in ".cif", in any case.
bool IsCifPath(std::string_view path);

// One data block read into a structure. Debye temperature and expansion coefficient come
// from Velarix's own items (_velarix_debye_temperature, _velarix_thermal_expansion) when the
// block has them, as the files of the crystal library do; other CIFs hold neither, and they
// are 0 for the user to fill in. Atoms whose site gives _atom_site_B_iso_or_equiv or
// _atom_site_U_iso_or_equiv (U = B / 8 pi^2; an anisotropic site's equivalent) carry that B,
// measured at the temperature of _velarix_displacement_temperature, _diffrn_ambient_temperature
// or _cell_measurement_temperature (the first given; else 293.15 K); the Debye temperature then
// applies to the other atoms only.
struct CifStructure {
    StructureRecord Record;
    std::string BlockName;
    // The space group used and where it came from, e.g. "R -3 c:H (H-M symbol)".
    std::string SpaceGroup;
    // What the user should know although the block was read (no symmetry given: P 1).
    std::vector<std::string> Notes;
    // Where the atoms' temperature factors come from when the block gives them, e.g. "the
    // atoms' own temperature factors (_atom_site_U_iso_or_equiv, at 295 K from
    // _diffrn_ambient_temperature)"; empty when it gives none.
    std::string TemperatureFactorSource;
};

// What a block says about its crystal besides the atoms: the items a list of crystals shows,
// read without expanding the structure. Texts are as the file writes them (UTF-8, blanks
// collapsed); an item the block does not give is empty or nothing.
struct CifDescription {
    std::string Formula;     // _chemical_formula_sum, e.g. "Ga As"
    std::string SpaceGroup;  // H-M symbol as written, else the table's for the Hall symbol or number
    std::optional<CellParameters> Cell;
    std::optional<double> FormulaUnits;      // _cell_formula_units_Z
    std::optional<double> MeasuredDensity;   // _exptl_crystal_density_meas, g/cm^3
    // Of the structure determination: authors, journal, volume, first page, year, from the
    // _publ_author_name and _journal_ items or the primary _citation_.
    std::string Reference;

    // Velarix's local items (see the crystal library).
    std::string Name;                         // _velarix_name
    std::string StructureType;                // _velarix_structure_type
    std::optional<double> DebyeTemperature;   // K
    std::string DebyeTemperatureReference;
    std::optional<double> ThermalExpansion;   // 10^-6/K
    std::string ThermalExpansionReference;
    std::string DensityReference;
    ElasticConstants Elastic;                 // GPa
    std::string ElasticReference;
    // The source of the atoms' displacement factors (_atom_site_B_iso_or_equiv, _U_iso_or_equiv)
    std::string DisplacementReference;        // _velarix_displacement_reference

    // Items given but not usable ("_velarix_debye_temperature: 'abc' is not a number"); the
    // item reads as not given.
    std::vector<std::string> Problems;
};

// The ranges of the structure editor: a value outside them is not used.
inline constexpr double MAX_CIF_DEBYE_TEMPERATURE = 999999;  // K
inline constexpr double MAX_CIF_THERMAL_EXPANSION = 999999;  // 10^-6/K, either sign
// A site's B beyond this is no vibration of an atom in a crystal (liquids' atoms move less).
inline constexpr double MAX_CIF_DISPLACEMENT_B = 100;  // Å^2
// The temperatures at which displacements may have been measured.
inline constexpr double MIN_DISPLACEMENT_TEMPERATURE = 0;
inline constexpr double MAX_DISPLACEMENT_TEMPERATURE = 10000;  // K

struct CifReadResult {
    std::optional<CifStructure> Structure;
    std::string Problem;  // set exactly when Structure is empty, e.g. "block \"x\": no cell"
};

struct CifDescribeResult {
    std::optional<CifDescription> Description;
    std::string Problem;  // set exactly when Description is empty
};

class CifFile {
public:
    CifFile();
    ~CifFile();
    CifFile(CifFile&&) noexcept;
    CifFile& operator=(CifFile&&) noexcept;

    enum class LoadResult { Loaded, CannotOpen, CannotRead };

    // Reads and parses the whole file. CannotOpen: nothing readable at the path;
    // CannotRead: Problem() says why (too large, not a regular file, a syntax error and its line).
    LoadResult Load(const std::string& path);
    // The same for text in memory (tests, the fuzzer); never CannotOpen.
    LoadResult LoadText(std::string_view text);
    const std::string& Problem() const { return problem_; }

    // The names of the blocks that hold atom sites, in file order.
    std::vector<std::string> StructureBlocks() const;

    // The named block (case-insensitive), or with an empty name the first block with atom sites.
    CifReadResult Read(std::string_view blockName = {}) const;

    // The description of the block Read would read, without its atoms.
    CifDescribeResult Describe(std::string_view blockName = {}) const;

private:
    struct Document;
    struct Chosen;  // the parser's block, or why there is none
    Chosen ChooseBlock(std::string_view blockName) const;

    std::unique_ptr<Document> document_;
    std::string problem_;
};

// The message for a CIF that could not be read: the path, then the problem.
std::string CifReadFailureMessage(const std::string& path, const std::string& problem);

// Load and Read in one, for callers without a user to ask for a block: failures and notes
// go to the reporter (the notes as warnings, the structure still returned).
std::optional<CifStructure> ReadCifFile(const std::string& path, std::string_view blockName, Reporter& reporter);

}  // namespace velarix
