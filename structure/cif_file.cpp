// The one file of the program that includes gemmi: its CIF parser and its space-group tables
// are heavy to compile, and nothing else needs them. Compiled as C++17 (see CMakeLists.txt).
#include "structure/cif_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <new>

#include <gemmi/cif.hpp>
#include <gemmi/numb.hpp>
#include <gemmi/symmetry.hpp>

#include "base/number_format.h"
#include "base/text_lines.h"
#include "base/windows1252.h"
#include "core/cell_geometry.h"
#include "core/element_symbols.h"
#include "structure/structure_file.h"
#include "structure/symmetry_expansion.h"

namespace velarix {

namespace cif = gemmi::cif;

struct CifFile::Document {
    cif::Document Parsed;
};

struct CifFile::Chosen {
    cif::Block* Block = nullptr;
    std::string Problem;  // when Block is null
};

namespace {

// The ranges a .struct file may hold, so that every structure read here can be saved as one.
constexpr double MIN_LATTICE_CONSTANT = MIN_DEFINED_LATTICE_CONSTANT;  // Å
constexpr double MAX_LATTICE_CONSTANT = 5000;                          // Å
constexpr double MIN_CELL_ANGLE = 0.0001;                              // degrees
constexpr double MAX_CELL_ANGLE = 179.9999;                            // degrees
constexpr std::size_t MAX_NAME_BYTES = 200;
// A file of thousands of blocks (a database export) must not give a message of thousands of names.
constexpr std::size_t MAX_LISTED_BLOCKS = 30;

// Tags in the order of trust. The first spelling of each is the core CIF dictionary's
// current one, then its older name, then the dotted names of newer (DDLm) files.
const std::vector<std::string> SYMMETRY_OPERATION_TAGS = {
    "_space_group_symop_operation_xyz", "_symmetry_equiv_pos_as_xyz", "_space_group_symop.operation_xyz",
    "_symmetry_equiv.pos_as_xyz"};
const std::vector<std::string> HALL_TAGS = {"_space_group_name_Hall", "_symmetry_space_group_name_Hall",
                                            "_space_group.name_Hall", "_symmetry.space_group_name_Hall"};
const std::vector<std::string> HERMANN_MAUGUIN_TAGS = {
    "_space_group_name_H-M_alt", "_symmetry_space_group_name_H-M", "_space_group.name_H-M_alt",
    "_symmetry.space_group_name_H-M"};
const std::vector<std::string> TABLE_NUMBER_TAGS = {"_space_group_IT_number", "_symmetry_Int_Tables_number",
                                                    "_space_group.IT_number", "_symmetry.Int_Tables_number"};
const std::vector<std::string> NAME_TAGS = {"_chemical_name_mineral", "_chemical_name_common",
                                            "_chemical_formula_sum"};
const std::vector<std::string> FORMULA_TAGS = {"_chemical_formula_sum", "_chemical_formula.sum"};
const std::vector<std::string> DEBYE_TEMPERATURE_TAGS = {"_velarix_debye_temperature"};
const std::vector<std::string> THERMAL_EXPANSION_TAGS = {"_velarix_thermal_expansion"};

std::string Quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

bool EqualIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// The first of the tags that the block gives, as a column (one value for a pair, the
// values of a loop); an empty column when none is there.
cif::Column FindColumn(cif::Block& block, const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
        if (tag.empty()) continue;
        cif::Column column = block.find_values(tag);
        if (column.item() != nullptr) return column;
    }
    return {};
}

// The single value of the first tag given with a value that is not ? or .; empty when none.
std::string FindText(cif::Block& block, const std::vector<std::string>& tags) {
    for (const std::string& tag : tags) {
        if (tag.empty()) continue;
        cif::Column column = block.find_values(tag);
        if (column.item() != nullptr && column.length() > 0 && !cif::is_null(column[0])) {
            std::string text = cif::as_string(column[0]);
            if (!text.empty()) return text;
        }
    }
    return {};
}

bool HasAtomSites(cif::Block& block) {
    for (const char* tag : {"_atom_site_fract_x", "_atom_site_label", "_atom_site_type_symbol", "_atom_site.fract_x"})
        if (block.find_values(tag).length() > 0) return true;
    return false;
}

std::string BlockLabel(const cif::Block& block) { return "block " + Quoted(block.name); }

// A failure inside one block, carried to Read as a text.
struct BlockProblem {
    std::string Text;
};

[[noreturn]] void Fail(const cif::Block& block, const std::string& what) {
    throw BlockProblem{BlockLabel(block) + ": " + what};
}

// The element of a type symbol ("O2-", "Fe3+", "BI") or of a site label ("Si1", "O12a"):
// two leading letters if they name an element, else the first. Deuterium and tritium
// scatter X-rays as hydrogen does.
int ElementOf(std::string_view text) {
    std::size_t letters = 0;
    while (letters < text.size() && letters < 2 && std::isalpha(static_cast<unsigned char>(text[letters]))) ++letters;
    if (letters == 2)
        if (const int z = LookupElementSymbol(text.substr(0, 2)); z != 0) return z;
    if (letters == 0) return 0;
    const std::string_view first = text.substr(0, 1);
    if (EqualIgnoringCase(first, "D") || EqualIgnoringCase(first, "T")) {
        // "Ta", "Tb", "Tc", ... were matched above; a lone D or T, or one before a digit, is hydrogen.
        return 1;
    }
    return LookupElementSymbol(first);
}

std::string ElementPart(std::string_view text) {
    std::size_t letters = 0;
    while (letters < text.size() && letters < 2 && std::isalpha(static_cast<unsigned char>(text[letters]))) ++letters;
    return std::string(letters == 0 ? text : text.substr(0, letters));
}

double Number(const cif::Block& block, const std::string& raw, const std::string& what) {
    const double value = cif::as_number(raw);
    if (!std::isfinite(value)) Fail(block, what + " is not a number: '" + cif::as_string(raw) + "'");
    return value;
}

// The value of the first of the tags that the block gives (not ? or .), as a number within
// [lowest, highest]; nothing when none is given, and nothing with a problem noted when the
// value is no such number.
std::optional<double> OptionalNumber(cif::Block& block, const std::vector<std::string>& tags, double lowest,
                                     double highest, std::vector<std::string>& problems) {
    for (const std::string& tag : tags) {
        cif::Column column = block.find_values(tag);
        if (column.item() == nullptr || column.length() == 0 || cif::is_null(column[0])) continue;
        const double value = cif::as_number(column[0]);
        if (!std::isfinite(value)) {
            problems.push_back(tag + ": '" + cif::as_string(column[0]) + "' is not a number");
        } else if (value < lowest || value > highest) {
            problems.push_back(tag + ": " + FormatNumber(value) + " is not from " + FormatNumber(lowest) + " to " +
                               FormatNumber(highest));
        } else {
            return value;
        }
        return std::nullopt;
    }
    return std::nullopt;
}

CellParameters ReadCell(cif::Block& block) {
    const char* names[6] = {"length_a", "length_b", "length_c", "angle_alpha", "angle_beta", "angle_gamma"};
    const char* shown[6] = {"a", "b", "c", "alpha", "beta", "gamma"};
    double values[6] = {};
    for (int i = 0; i < 6; ++i) {
        cif::Column column = FindColumn(block, {std::string("_cell_") + names[i], std::string("_cell.") + names[i]});
        if (column.length() == 0 || cif::is_null(column[0])) {
            if (i < 3) Fail(block, "no cell");
            Fail(block, std::string("no cell angle ") + shown[i]);
        }
        values[i] = Number(block, column[0], std::string("the cell ") + (i < 3 ? "length " : "angle ") + shown[i]);
        const bool inRange = i < 3 ? values[i] >= MIN_LATTICE_CONSTANT && values[i] <= MAX_LATTICE_CONSTANT
                                   : values[i] >= MIN_CELL_ANGLE && values[i] <= MAX_CELL_ANGLE;
        if (!inRange)
            Fail(block, std::string("the cell ") + (i < 3 ? "length " : "angle ") + shown[i] + " = " +
                            FormatNumber(values[i]) +
                            (i < 3 ? " is not from 0.0001 to 5000 angstrom" : " is not from 0.0001 to 179.9999 degrees"));
    }
    const CellParameters cell{values[0], values[1], values[2], values[3], values[4], values[5]};
    if (!CellAnglesFormCell(cell.Alpha, cell.Beta, cell.Gamma)) Fail(block, "the cell angles form no cell");
    return cell;
}

SymmetryOperation FromGemmi(const gemmi::Op& op) {
    SymmetryOperation operation;
    for (std::size_t i = 0; i < 3; ++i) {
        for (std::size_t j = 0; j < 3; ++j) operation.Rotation[i][j] = double(op.rot[i][j]) / gemmi::Op::DEN;
        operation.Translation[i] = double(op.tran[i]) / gemmi::Op::DEN;
    }
    return operation;
}

std::vector<SymmetryOperation> FromGemmi(const gemmi::GroupOps& group) {
    std::vector<SymmetryOperation> operations;
    for (int n = 0; n < group.order(); ++n) operations.push_back(FromGemmi(group.get_op(n)));
    return operations;
}

// Identity first, each operation once; the expansion keeps the first image of a site, so
// the file's own coordinates stay as they were written.
std::vector<SymmetryOperation> Normalized(const std::vector<SymmetryOperation>& operations) {
    std::vector<SymmetryOperation> unique = {SymmetryOperation::Identity()};
    for (const SymmetryOperation& operation : operations)
        if (std::find(unique.begin(), unique.end(), operation) == unique.end()) unique.push_back(operation);
    return unique;
}

std::string Collapsed(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == ' ' || c == '\t') {
            if (!out.empty() && out.back() != ' ') out += ' ';
        } else {
            out += c;
        }
    }
    while (!out.empty() && out.back() == ' ') out.pop_back();
    return out;
}

// A Hall symbol as the tables write it: blanks (and '_', which CIF writers use for them)
// single, none inside the parentheses of a change of basis, one before them.
std::string NormalizedHall(std::string_view hall) {
    std::string spaced;
    for (const char c : hall) {
        if (c == '(') spaced += ' ';
        spaced += c == '_' ? ' ' : static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    std::string out = Collapsed(spaced);
    for (std::size_t at; (at = out.find("( ")) != std::string::npos;) out.erase(at + 1, 1);
    for (std::size_t at; (at = out.find(" )")) != std::string::npos;) out.erase(at, 1);
    if (!out.empty() && out.front() == ' ') out.erase(0, 1);
    return out;
}

// Only symbols of the table are taken. gemmi's parser of Hall symbols trusts its input: some
// malformed symbols (a screw subscript on a diagonal axis, "P 21\"") make it write outside an
// array, and generators of no finite group make its closure overflow. Every setting of the
// International Tables is in the table; a file in another setting lists its operations.
const gemmi::SpaceGroup* SpaceGroupOfHall(const std::string& hall) {
    const std::string wanted = NormalizedHall(hall);
    for (const gemmi::SpaceGroup& group : gemmi::spacegroup_tables::main)
        if (NormalizedHall(group.hall) == wanted) return &group;
    return nullptr;
}

// H-M symbols as files write them: "R -3 c", "R -3 c:H", "F d -3 m:2", "Fd-3m", and the
// ICSD's trailing " S", " Z", " H", " R" for origin choice 1, 2 and the two rhombohedral axes.
// settingNamed tells whether the symbol carried such a suffix.
const gemmi::SpaceGroup* SpaceGroupOfName(const std::string& name, const CellParameters& cell, bool& settingNamed) {
    settingNamed = name.find(':') != std::string::npos;
    if (const gemmi::SpaceGroup* group = gemmi::find_spacegroup_by_name(name, cell.Alpha, cell.Gamma)) return group;
    const std::string collapsed = Collapsed(name);
    if (collapsed.size() > 2 && collapsed[collapsed.size() - 2] == ' ') {
        const char setting = static_cast<char>(std::toupper(static_cast<unsigned char>(collapsed.back())));
        const char* suffix = setting == 'S' ? ":1" : setting == 'Z' ? ":2" : setting == 'H' ? ":H" : setting == 'R' ? ":R" : nullptr;
        settingNamed = suffix != nullptr;
        if (suffix != nullptr)
            return gemmi::find_spacegroup_by_name(collapsed.substr(0, collapsed.size() - 2) + suffix, cell.Alpha,
                                                  cell.Gamma);
    }
    return nullptr;
}

// Twenty-four groups have two origin choices, and many files name such a group without
// saying which: the atoms' places depend on it, so the user hears which one was taken.
std::optional<std::string> OriginNote(const cif::Block& block, const gemmi::SpaceGroup& group,
                                      const std::string& named) {
    if (group.ext != '1' && group.ext != '2') return std::nullopt;
    return BlockLabel(block) + ": " + named +
           " has two origin choices and the file names neither: read with origin choice " + group.ext + " (" +
           group.xhm() + ")";
}

struct Symmetry {
    std::vector<SymmetryOperation> Operations;
    std::string Description;
    std::optional<std::string> Note;
};

Symmetry ReadSymmetry(cif::Block& block, const CellParameters& cell) {
    const std::string hermannMauguin = FindText(block, HERMANN_MAUGUIN_TAGS);
    const std::string named = hermannMauguin.empty() ? std::string() : Collapsed(hermannMauguin) + ", ";

    cif::Column listed = FindColumn(block, SYMMETRY_OPERATION_TAGS);
    std::vector<SymmetryOperation> operations;
    for (int row = 0; row < listed.length(); ++row) {
        if (cif::is_null(listed[row])) continue;
        const std::string text = cif::as_string(listed[row]);
        const std::optional<SymmetryOperation> operation = ParseSymmetryOperation(text);
        if (!operation) Fail(block, "cannot read the symmetry operation '" + text + "'");
        operations.push_back(*operation);
        if (operations.size() > MAX_SYMMETRY_OPERATIONS) Fail(block, "more than 192 symmetry operations");
    }
    if (!operations.empty()) {
        operations = Normalized(operations);
        if (operations.size() > MAX_SYMMETRY_OPERATIONS) Fail(block, "more than 192 symmetry operations");
        return {operations, named + std::to_string(operations.size()) + " operations listed in the file", {}};
    }

    const auto fromTable = [](const gemmi::SpaceGroup& group, const std::string& source) {
        return Symmetry{Normalized(FromGemmi(group.operations())), group.xhm() + " (" + source + ")", {}};
    };

    if (const std::string hall = FindText(block, HALL_TAGS); !hall.empty()) {
        if (const gemmi::SpaceGroup* group = SpaceGroupOfHall(hall)) return fromTable(*group, "Hall symbol");
        Fail(block, "unknown Hall symbol '" + hall + "'");
    }

    if (!hermannMauguin.empty()) {
        bool settingNamed = false;
        if (const gemmi::SpaceGroup* group = SpaceGroupOfName(hermannMauguin, cell, settingNamed)) {
            Symmetry symmetry = fromTable(*group, "H-M symbol");
            if (!settingNamed) symmetry.Note = OriginNote(block, *group, "'" + Collapsed(hermannMauguin) + "'");
            return symmetry;
        }
        Fail(block, "unknown space group '" + hermannMauguin + "'");
    }

    if (const std::string number = FindText(block, TABLE_NUMBER_TAGS); !number.empty()) {
        const double value = cif::as_number(number);
        if (!(value >= 1 && value <= 230 && value == std::floor(value)))
            Fail(block, "the space-group number '" + number + "' is not from 1 to 230");
        const gemmi::SpaceGroup* group = &gemmi::get_spacegroup_reference_setting(static_cast<int>(value));
        // The reference setting of a rhombohedral group has hexagonal axes; a cell with
        // rhombohedral axes means the other one, which the table lists next.
        if (group->ext == 'H' && cell.Gamma < 1.125 * cell.Alpha) ++group;
        Symmetry symmetry = fromTable(*group, "space-group number");
        symmetry.Note = OriginNote(block, *group, "space group " + std::to_string(group->number));
        return symmetry;
    }

    return {{SymmetryOperation::Identity()},
            "P 1 (no symmetry given)",
            BlockLabel(block) + " gives no space group and no symmetry operations: read as P 1, the atoms as listed"};
}

std::string CrystalName(cif::Block& block) {
    std::string name = FindText(block, NAME_TAGS);
    if (name.empty()) name = block.name;
    // The .struct reader takes commas and TABs for blanks and cuts at ! and #; a name
    // without them reads back as written.
    std::string cleaned;
    for (const char c : BlankControlCharacters(name)) {
        if (c == '!' || c == '#') continue;
        cleaned += c == ',' ? ' ' : c;
    }
    cleaned = Collapsed(cleaned);
    cleaned.erase(0, cleaned.find_first_not_of(' ') == std::string::npos ? cleaned.size()
                                                                         : cleaned.find_first_not_of(' '));
    if (std::any_of(cleaned.begin(), cleaned.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x80; }))
        cleaned = Utf8ToWindows1252(cleaned);
    if (cleaned.size() > MAX_NAME_BYTES) cleaned.resize(MAX_NAME_BYTES);
    while (!cleaned.empty() && cleaned.back() == ' ') cleaned.pop_back();
    return cleaned.empty() ? std::string("CIF structure") : cleaned;
}

// This file is built as C++17 for the CIF parser, without <numbers>: 8 pi^2, which turns U into B,
// and the temperature that lattice constants are given at (REFERENCE_TEMPERATURE).
constexpr double EIGHT_PI_SQUARED = 78.95683520871486;
constexpr double ROOM_TEMPERATURE = 293.15;  // K

// The temperature at which the atoms' displacement factors were measured: Velarix's own item
// (the library's factors may come from another work than its cell), else the temperature of
// the diffraction measurement, else of the cell, else 293.15 K; with the item it came from.
std::pair<double, std::string> DisplacementTemperature(cif::Block& block) {
    for (const char* tag : {"_velarix_displacement_temperature", "_diffrn_ambient_temperature",
                            "_diffrn.ambient_temperature", "_cell_measurement_temperature",
                            "_cell_measurement.temp"}) {
        std::vector<std::string> ignored;
        if (const std::optional<double> value =
                OptionalNumber(block, {tag}, MIN_DISPLACEMENT_TEMPERATURE, MAX_DISPLACEMENT_TEMPERATURE, ignored);
            value && *value > 0)
            return {*value, tag};
    }
    return {ROOM_TEMPERATURE, {}};
}

// Each site's B_iso (Å^2), from B or from U = B / (8 pi^2); 0 where the file gives none. A
// value that is no displacement (0, negative, beyond MAX_CIF_DISPLACEMENT_B) is left out, as a
// refined structure sometimes fixes one at 0 or lets one run away.
std::vector<double> ReadDisplacementB(cif::Block& block, int count, std::string& source) {
    std::vector<double> values(static_cast<std::size_t>(count), 0.0);
    for (const auto& [tags, toB] : {std::pair{std::vector<std::string>{"_atom_site_B_iso_or_equiv",
                                                                      "_atom_site.B_iso_or_equiv"},
                                              1.0},
                                    std::pair{std::vector<std::string>{"_atom_site_U_iso_or_equiv",
                                                                      "_atom_site.U_iso_or_equiv"},
                                              EIGHT_PI_SQUARED}}) {
        cif::Column column = FindColumn(block, tags);
        if (column.item() == nullptr || column.length() != count) continue;
        bool any = false;
        for (int row = 0; row < count; ++row) {
            if (cif::is_null(column[row])) continue;
            const double b = cif::as_number(column[row]) * toB;
            if (std::isfinite(b) && b > 0 && b <= MAX_CIF_DISPLACEMENT_B) values[static_cast<std::size_t>(row)] = b, any = true;
        }
        if (any) {
            source = *column.get_tag();
            return values;
        }
    }
    return values;
}

std::vector<AtomSite> ReadSites(cif::Block& block, std::string& temperatureFactorSource) {
    cif::Column labels = FindColumn(block, {"_atom_site_label", "_atom_site.label"});
    cif::Column symbols = FindColumn(block, {"_atom_site_type_symbol", "_atom_site.type_symbol"});
    cif::Column xs = FindColumn(block, {"_atom_site_fract_x", "_atom_site.fract_x"});
    cif::Column ys = FindColumn(block, {"_atom_site_fract_y", "_atom_site.fract_y"});
    cif::Column zs = FindColumn(block, {"_atom_site_fract_z", "_atom_site.fract_z"});
    cif::Column occupancies = FindColumn(block, {"_atom_site_occupancy", "_atom_site.occupancy"});

    const int count = std::max({labels.length(), symbols.length(), xs.length()});
    if (count == 0) Fail(block, "no atom sites");
    if (static_cast<std::size_t>(count) > MAX_CIF_ATOMS)
        Fail(block, "more than " + std::to_string(MAX_CIF_ATOMS) + " atom sites; Velarix reads at most " +
                        std::to_string(MAX_CIF_ATOMS) + " atoms");
    if (xs.length() != count || ys.length() != count || zs.length() != count)
        Fail(block, "no fractional coordinates (_atom_site_fract_x, _y, _z) for every atom site");
    for (cif::Column* column : {&labels, &symbols, &occupancies})
        if (column->item() != nullptr && column->length() != count)
            Fail(block, "the atom-site values " + *column->get_tag() + " do not match the sites");

    std::string bSource;
    const std::vector<double> displacementB = ReadDisplacementB(block, count, bSource);
    const auto [measuredAt, temperatureTag] = DisplacementTemperature(block);
    if (!bSource.empty())
        temperatureFactorSource = "the atoms' own temperature factors (" + bSource + ", at " +
                                  FormatNumber(measuredAt) + " K" +
                                  (temperatureTag.empty() ? ", taken as room temperature" : " from " + temperatureTag) +
                                  ")";

    std::vector<AtomSite> sites;
    sites.reserve(static_cast<std::size_t>(count));
    for (int row = 0; row < count; ++row) {
        const std::string label = labels.item() != nullptr && !cif::is_null(labels[row])
                                      ? cif::as_string(labels[row])
                                      : "#" + std::to_string(row + 1);
        const std::string symbol =
            symbols.item() != nullptr && !cif::is_null(symbols[row]) ? cif::as_string(symbols[row]) : label;
        const std::string at = " at site '" + label + "'";

        AtomSite site;
        site.AtomicNumber = ElementOf(symbol);
        if (site.AtomicNumber == 0) Fail(block, "unknown element '" + ElementPart(symbol) + "'" + at);
        double* coordinates[3] = {&site.X, &site.Y, &site.Z};
        cif::Column* columns[3] = {&xs, &ys, &zs};
        for (int axis = 0; axis < 3; ++axis) {
            const std::string& raw = (*columns[axis])[row];
            if (cif::is_null(raw)) Fail(block, std::string("no coordinate ") + "xyz"[axis] + at);
            *coordinates[axis] = Number(block, raw, std::string("the coordinate ") + "xyz"[axis] + at);
        }
        site.Occupancy = 1;
        if (occupancies.item() != nullptr && !cif::is_null(occupancies[row])) {
            site.Occupancy = Number(block, occupancies[row], "the occupancy" + at);
            if (!(site.Occupancy > 0 && site.Occupancy <= 1))
                Fail(block, "the occupancy " + FormatNumber(site.Occupancy) + at + " is not above 0 and at most 1");
        }
        site.DisplacementB = displacementB[static_cast<std::size_t>(row)];
        if (site.DisplacementB > 0) site.DisplacementTemperature = measuredAt;
        sites.push_back(site);
    }
    return sites;
}

CifStructure ReadBlock(cif::Block& block) {
    CifStructure result;
    result.BlockName = block.name;
    StructureRecord& record = result.Record;

    const std::vector<AtomSite> sites = ReadSites(block, result.TemperatureFactorSource);
    const CellParameters cell = ReadCell(block);
    record.A = cell.A;
    record.B = cell.B;
    record.C = cell.C;
    record.Alpha = cell.Alpha;
    record.Beta = cell.Beta;
    record.Gamma = cell.Gamma;

    Symmetry symmetry = ReadSymmetry(block, cell);
    result.SpaceGroup = std::move(symmetry.Description);
    if (symmetry.Note) result.Notes.push_back(std::move(*symmetry.Note));

    if (ExpandAsymmetricUnit(cell, symmetry.Operations, sites, MAX_CIF_ATOMS, record.Atoms) ==
        ExpansionResult::TooManyAtoms)
        Fail(block, "more than " + std::to_string(MAX_CIF_ATOMS) + " atoms in the unit cell; Velarix reads at most " +
                        std::to_string(MAX_CIF_ATOMS));

    record.CrystalName = CrystalName(block);
    // Neither is part of the CIF dictionaries: only Velarix's own items give them. Without
    // them 0 switches the temperature factor and the expansion off until the user gives them.
    std::vector<std::string> problems;
    record.DebyeTemperature =
        OptionalNumber(block, DEBYE_TEMPERATURE_TAGS, 0, MAX_CIF_DEBYE_TEMPERATURE, problems).value_or(0);
    record.ExpansionCoefficient =
        OptionalNumber(block, THERMAL_EXPANSION_TAGS, -MAX_CIF_THERMAL_EXPANSION, MAX_CIF_THERMAL_EXPANSION, problems)
            .value_or(0);
    for (const std::string& problem : problems) result.Notes.push_back(BlockLabel(block) + ": " + problem + "; read as 0");
    if (cif::Column law = block.find_values("_velarix_expansion_law");
        law.item() != nullptr && law.length() > 0 && !cif::is_null(law[0])) {
        const std::string name = cif::as_string(law[0]);
        if (const std::optional<ExpansionLaw> known = ExpansionLawFromName(name))
            record.ThermalLaw = *known;
        else
            result.Notes.push_back(BlockLabel(block) + ": _velarix_expansion_law: no law '" + name +
                                   "'; the linear expansion coefficient is used");
    }
    return result;
}


// A text of the file on one line: a description is shown in lists and table cells.
std::string OneLine(std::string text) {
    for (char& c : text)
        if (c == '\n' || c == '\r' || c == '\t') c = ' ';
    std::string collapsed = Collapsed(text);
    collapsed.erase(0, collapsed.find_first_not_of(' ') == std::string::npos ? collapsed.size()
                                                                               : collapsed.find_first_not_of(' '));
    return collapsed;
}

// The values of a column, each as a string, nulls left out.
std::vector<std::string> Texts(cif::Column column) {
    std::vector<std::string> texts;
    for (int row = 0; row < column.length(); ++row)
        if (!cif::is_null(column[row])) texts.push_back(OneLine(cif::as_string(column[row])));
    return texts;
}

// "Authors (year) journal volume, pages, doi:..." from whichever parts are given.
std::string CitationText(const std::vector<std::string>& authors, const std::string& journal,
                         const std::string& volume, const std::string& firstPage, const std::string& lastPage,
                         const std::string& year, const std::string& doi) {
    std::string text;
    for (std::size_t i = 0; i < authors.size(); ++i) text += (i == 0 ? "" : "; ") + authors[i];
    const auto add = [&text](const std::string& separator, const std::string& part) {
        if (part.empty()) return;
        if (!text.empty()) text += separator;
        text += part;
    };
    if (!year.empty()) add(" ", "(" + year + ")");
    add(" ", journal);
    add(" ", volume);
    add(", ", lastPage.empty() || lastPage == firstPage ? firstPage : firstPage + "-" + lastPage);
    if (!doi.empty()) add(", ", "doi:" + doi);
    return text;
}

// The primary citation of a block: the _publ_author_name and _journal_ items of a paper's
// own file, else the _citation_ loop's row with id "primary" (or its first row) and its authors.
std::string StructureReference(cif::Block& block) {
    const auto text = [&block](const char* tag) { return OneLine(FindText(block, {tag})); };
    std::vector<std::string> authors = Texts(block.find_values("_publ_author_name"));
    std::string journal = text("_journal_name_full");
    if (journal.empty()) journal = text("_journal_coden_ASTM");
    if (!authors.empty() || !journal.empty())
        return CitationText(authors, journal, text("_journal_volume"), text("_journal_page_first"),
                            text("_journal_page_last"), text("_journal_year"), text("_journal_paper_doi"));

    cif::Column ids = block.find_values("_citation_id");
    if (ids.length() == 0) return {};
    int chosen = 0;
    for (int row = 0; row < ids.length(); ++row)
        if (EqualIgnoringCase(cif::as_string(ids[row]), "primary")) {
            chosen = row;
            break;
        }
    const auto cell = [&block, chosen](const char* tag) {
        cif::Column column = block.find_values(tag);
        return column.length() > chosen && !cif::is_null(column[chosen]) ? OneLine(cif::as_string(column[chosen]))
                                                                        : std::string();
    };
    const std::string id = cif::as_string(ids[chosen]);
    cif::Column authorIds = block.find_values("_citation_author_citation_id");
    cif::Column names = block.find_values("_citation_author_name");
    for (int row = 0; row < names.length(); ++row) {
        const bool ofThisCitation = authorIds.length() != names.length() || cif::as_string(authorIds[row]) == id;
        if (ofThisCitation && !cif::is_null(names[row])) authors.push_back(OneLine(cif::as_string(names[row])));
    }
    journal = cell("_citation_journal_full");
    if (journal.empty()) journal = cell("_citation_journal_abbrev");
    return CitationText(authors, journal, cell("_citation_journal_volume"), cell("_citation_page_first"),
                        cell("_citation_page_last"), cell("_citation_year"), cell("_citation_DOI"));
}

std::string DescribedSpaceGroup(cif::Block& block, const CellParameters* cell) {
    if (const std::string name = FindText(block, HERMANN_MAUGUIN_TAGS); !name.empty()) {
        // "F d -3 m :1" as "F d -3 m:1", the tables' spelling.
        std::string collapsed = OneLine(name);
        if (const auto colon = collapsed.find(" :"); colon != std::string::npos) collapsed.erase(colon, 1);
        return collapsed;
    }
    if (const std::string hall = FindText(block, HALL_TAGS); !hall.empty()) {
        if (const gemmi::SpaceGroup* group = SpaceGroupOfHall(hall)) return group->xhm();
        return "Hall " + OneLine(hall);
    }
    if (const std::string number = FindText(block, TABLE_NUMBER_TAGS); !number.empty()) {
        const double value = cif::as_number(number);
        if (value >= 1 && value <= 230 && value == std::floor(value)) {
            const gemmi::SpaceGroup* group = &gemmi::get_spacegroup_reference_setting(static_cast<int>(value));
            if (group->ext == 'H' && cell != nullptr && cell->Gamma < 1.125 * cell->Alpha) ++group;
            return group->xhm();
        }
    }
    return {};
}

CifDescription DescribeBlock(cif::Block& block) {
    CifDescription d;
    std::vector<std::string>& problems = d.Problems;
    const auto text = [&block](const char* tag) { return OneLine(FindText(block, {tag})); };
    d.Formula = OneLine(FindText(block, FORMULA_TAGS));
    try {
        d.Cell = ReadCell(block);
    } catch (const BlockProblem& problem) {
        problems.push_back(problem.Text.substr(BlockLabel(block).size() + 2));
    }
    d.SpaceGroup = DescribedSpaceGroup(block, d.Cell ? &*d.Cell : nullptr);
    d.FormulaUnits = OptionalNumber(block, {"_cell_formula_units_Z", "_cell.formula_units_Z"}, 1, 1e6, problems);
    d.MeasuredDensity =
        OptionalNumber(block, {"_exptl_crystal_density_meas", "_exptl_crystal.density_meas"}, 1e-6, 1e3, problems);
    d.Reference = StructureReference(block);

    d.Name = text("_velarix_name");
    d.StructureType = text("_velarix_structure_type");
    d.DebyeTemperature = OptionalNumber(block, DEBYE_TEMPERATURE_TAGS, 0, MAX_CIF_DEBYE_TEMPERATURE, problems);
    d.DebyeTemperatureReference = text("_velarix_debye_temperature_reference");
    d.ThermalExpansion = OptionalNumber(block, THERMAL_EXPANSION_TAGS, -MAX_CIF_THERMAL_EXPANSION,
                                        MAX_CIF_THERMAL_EXPANSION, problems);
    d.ThermalExpansionReference = text("_velarix_thermal_expansion_reference");
    d.DensityReference = text("_velarix_density_reference");
    // Stiffnesses of real crystals lie far below 10^4 GPa (diamond's C11 is about 1080).
    constexpr double MAX_STIFFNESS = 1e4;  // GPa
    const std::pair<const char*, double*> stiffnesses[] = {{"_velarix_elastic_C11", &d.Elastic.C11},
                                                          {"_velarix_elastic_C12", &d.Elastic.C12},
                                                          {"_velarix_elastic_C13", &d.Elastic.C13},
                                                          {"_velarix_elastic_C33", &d.Elastic.C33},
                                                          {"_velarix_elastic_C44", &d.Elastic.C44}};
    for (const auto& [tag, value] : stiffnesses)
        *value = OptionalNumber(block, {tag}, -MAX_STIFFNESS, MAX_STIFFNESS, problems).value_or(0);
    d.ElasticReference = text("_velarix_elastic_reference");
    d.DisplacementReference = text("_velarix_displacement_reference");
    return d;
}

std::string NoMemory() { return std::string(STRUCTURE_NO_MEMORY_MESSAGE); }

}  // namespace

bool IsCifPath(std::string_view path) { return path.size() >= 4 && EqualIgnoringCase(path.substr(path.size() - 4), ".cif"); }

CifFile::CifFile() = default;
CifFile::~CifFile() = default;
CifFile::CifFile(CifFile&&) noexcept = default;
CifFile& CifFile::operator=(CifFile&&) noexcept = default;

CifFile::LoadResult CifFile::Load(const std::string& path) {
    document_.reset();
    problem_.clear();
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (descriptor < 0) return LoadResult::CannotOpen;
    struct Closer {
        int descriptor;
        ~Closer() { ::close(descriptor); }
    } closer{descriptor};

    struct stat status {};
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        problem_ = S_ISDIR(status.st_mode) ? "it is a folder, not a file" : "it is not a regular file";
        return LoadResult::CannotRead;
    }
    const auto tooLarge = [this] {
        problem_ = "the file is larger than " + std::to_string(MAX_CIF_FILE_BYTES >> 20) +
                   " MiB; Velarix reads CIF files up to that size";
        return LoadResult::CannotRead;
    };
    if (static_cast<unsigned long long>(status.st_size) > MAX_CIF_FILE_BYTES) return tooLarge();

    std::string bytes;
    try {
        bytes.resize(static_cast<std::size_t>(status.st_size) + 1);
        std::size_t filled = 0;
        // The size may change while reading; never take more than the limit.
        for (;;) {
            if (filled == bytes.size()) {
                if (bytes.size() > MAX_CIF_FILE_BYTES) return tooLarge();
                bytes.resize(std::min(bytes.size() * 2, MAX_CIF_FILE_BYTES + 1));
            }
            const ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                problem_ = "it cannot be read";
                return LoadResult::CannotRead;
            }
            if (got == 0) break;
            filled += static_cast<std::size_t>(got);
        }
        bytes.resize(filled);
    } catch (const std::bad_alloc&) {
        problem_ = NoMemory();
        return LoadResult::CannotRead;
    }
    return LoadText(bytes);
}

CifFile::LoadResult CifFile::LoadText(std::string_view text) {
    document_.reset();
    problem_.clear();
    if (text.size() > MAX_CIF_FILE_BYTES) {
        problem_ = "the text is larger than " + std::to_string(MAX_CIF_FILE_BYTES >> 20) + " MiB";
        return LoadResult::CannotRead;
    }
    // Editors on some systems put a byte-order mark before the text.
    if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    try {
        auto document = std::make_unique<Document>();
        tao::pegtl::memory_input<> input(text.data(), text.size(), "CIF");
        cif::parse_input(document->Parsed, input);
        document_ = std::move(document);
        return LoadResult::Loaded;
    } catch (const tao::pegtl::parse_error& error) {
        const auto& positions = error.positions();
        problem_ = positions.empty() ? std::string() : "line " + std::to_string(positions.front().line) + ": ";
        problem_ += "syntax error: " + BlankControlCharacters(error.message());
    } catch (const std::bad_alloc&) {
        problem_ = NoMemory();
    } catch (const std::exception& error) {
        problem_ = "syntax error: " + BlankControlCharacters(error.what());
    }
    return LoadResult::CannotRead;
}

std::vector<std::string> CifFile::StructureBlocks() const {
    std::vector<std::string> names;
    if (!document_) return names;
    for (cif::Block& block : document_->Parsed.blocks)
        if (HasAtomSites(block)) names.push_back(block.name);
    return names;
}

CifFile::Chosen CifFile::ChooseBlock(std::string_view blockName) const {
    Chosen chosen;
    if (!document_) {
        chosen.Problem = problem_.empty() ? "nothing was read" : problem_;
        return chosen;
    }
    std::vector<cif::Block>& blocks = document_->Parsed.blocks;
    for (cif::Block& block : blocks) {
        if (blockName.empty() ? HasAtomSites(block) : EqualIgnoringCase(block.name, blockName)) {
            chosen.Block = &block;
            return chosen;
        }
    }
    if (blockName.empty()) {
        chosen.Problem = blocks.empty() ? "no data block" : "no atom sites";
    } else {
        chosen.Problem = "no data block " + Quoted(BlankControlCharacters(blockName));
        const std::vector<std::string> names = StructureBlocks();
        const std::size_t listed = std::min(names.size(), MAX_LISTED_BLOCKS);
        for (std::size_t i = 0; i < listed; ++i)
            chosen.Problem += (i == 0 ? "; the blocks with atoms are " : ", ") + Quoted(names[i]);
        if (listed < names.size()) chosen.Problem += " ... and " + std::to_string(names.size() - listed) + " more";
    }
    return chosen;
}

CifReadResult CifFile::Read(std::string_view blockName) const {
    CifReadResult result;
    const Chosen chosen = ChooseBlock(blockName);
    if (chosen.Block == nullptr) {
        result.Problem = chosen.Problem;
        return result;
    }
    try {
        result.Structure = ReadBlock(*chosen.Block);
    } catch (const BlockProblem& problem) {
        result.Problem = problem.Text;
    } catch (const std::bad_alloc&) {
        result.Problem = NoMemory();
    } catch (const std::exception& error) {
        result.Problem = BlockLabel(*chosen.Block) + ": " + error.what();
    }
    // Problems and notes quote values of the file, which may hold control characters.
    result.Problem = BlankControlCharacters(result.Problem);
    if (result.Structure) {
        for (std::string& note : result.Structure->Notes) note = BlankControlCharacters(note);
        result.Structure->TemperatureFactorSource = BlankControlCharacters(result.Structure->TemperatureFactorSource);
    }
    return result;
}

CifDescribeResult CifFile::Describe(std::string_view blockName) const {
    CifDescribeResult result;
    const Chosen chosen = ChooseBlock(blockName);
    if (chosen.Block == nullptr) {
        result.Problem = chosen.Problem;
        return result;
    }
    try {
        result.Description = DescribeBlock(*chosen.Block);
    } catch (const std::bad_alloc&) {
        result.Problem = NoMemory();
    } catch (const std::exception& error) {
        result.Problem = BlockLabel(*chosen.Block) + ": " + error.what();
    }
    // Problems quote values of the file, which may hold control characters.
    result.Problem = BlankControlCharacters(result.Problem);
    return result;
}

std::string CifReadFailureMessage(const std::string& path, const std::string& problem) {
    return "Velarix cannot read the CIF file \"" + path + "\":\n" + problem;
}

std::optional<CifStructure> ReadCifFile(const std::string& path, std::string_view blockName, Reporter& reporter) {
    CifFile file;
    switch (file.Load(path)) {
    case CifFile::LoadResult::Loaded:
        break;
    case CifFile::LoadResult::CannotOpen:
        reporter.Warn(StructureOpenFailureMessage(path));
        return std::nullopt;
    case CifFile::LoadResult::CannotRead:
        reporter.Warn(CifReadFailureMessage(path, file.Problem()));
        return std::nullopt;
    }
    CifReadResult read = file.Read(blockName);
    if (!read.Structure) {
        reporter.Warn(CifReadFailureMessage(path, read.Problem));
        return std::nullopt;
    }
    for (const std::string& note : read.Structure->Notes) reporter.Warn(path + ": " + note);
    return std::move(read.Structure);
}

}  // namespace velarix
