#include "structure/crystal_library.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <system_error>

#include "base/number_format.h"
#include "structure/chemical_formula.h"
#include "structure/cif_file.h"
#include "structure/structure_file.h"

namespace velarix {
namespace {

std::string Lowered(std::string_view text) {
    std::string lowered(text);
    for (char& c : lowered) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered;
}

std::string WithoutBlanks(std::string_view text) {
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t') out += c;
    return out;
}

bool IsFolder(const std::filesystem::path& path) {
    std::error_code error;
    return std::filesystem::is_directory(path, error);
}

// Levenshtein distance: the fewest letters to insert, delete or replace.
std::size_t EditDistance(std::string_view a, std::string_view b) {
    std::vector<std::size_t> previous(b.size() + 1), current(b.size() + 1);
    for (std::size_t j = 0; j <= b.size(); ++j) previous[j] = j;
    for (std::size_t i = 1; i <= a.size(); ++i) {
        current[0] = i;
        for (std::size_t j = 1; j <= b.size(); ++j)
            current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + (a[i - 1] != b[j - 1])});
        std::swap(previous, current);
    }
    return previous[b.size()];
}

std::size_t CommonBeginning(std::string_view a, std::string_view b) {
    std::size_t n = 0;
    while (n < a.size() && n < b.size() && a[n] == b[n]) ++n;
    return n;
}

// What the library promises beyond a readable CIF, told per file.
void CheckLibraryItems(const LibraryCrystal& crystal, const CifDescription& d, const std::string& where,
                       Reporter& messages) {
    // An item given but not usable has been told already.
    const auto told = [&d](std::string_view what) {
        const auto tag = what.substr(what.find('(') + 1);
        return std::any_of(d.Problems.begin(), d.Problems.end(), [&](const std::string& problem) {
            return problem.compare(0, problem.find(':'), tag.substr(0, tag.find(')'))) == 0;
        });
    };
    const auto missing = [&](bool absent, const char* what) {
        if (absent && !told(what)) messages.Warn(where + "no " + what);
    };
    missing(d.Formula.empty(), "chemical formula (_chemical_formula_sum)");
    missing(!d.FormulaUnits, "formula units per cell (_cell_formula_units_Z)");
    missing(d.SpaceGroup.empty(), "space group (_space_group_name_H-M_alt)");
    missing(!d.MeasuredDensity, "published density (_exptl_crystal_density_meas)");
    missing(d.MeasuredDensity && d.DensityReference.empty(), "reference of the density (_velarix_density_reference)");
    missing(d.Reference.empty(), "reference of the structure (_publ_author_name and _journal_ items)");
    missing(d.StructureType.empty(), "structure type (_velarix_structure_type)");
    missing(!d.DebyeTemperature, "Debye temperature (_velarix_debye_temperature)");
    missing(d.DebyeTemperature && d.DebyeTemperatureReference.empty(),
            "reference of the Debye temperature (_velarix_debye_temperature_reference)");
    missing(!d.ThermalExpansion, "thermal expansion coefficient (_velarix_thermal_expansion)");
    missing(d.ThermalExpansion && d.ThermalExpansionReference.empty(),
            "reference of the thermal expansion coefficient (_velarix_thermal_expansion_reference)");
    const ElasticConstants& c = crystal.Elastic;
    if (c.Any()) {
        const bool hexagonalItems = c.C13 != 0 || c.C33 != 0;
        if (!(hexagonalItems ? c.HasHexagonal() : c.HasCubic()))
            messages.Warn(where + "incomplete elastic constants: C11, C12 and C44 are needed" +
                          (hexagonalItems ? ", and C13 and C33 with them" : ""));
        missing(d.ElasticReference.empty(), "reference of the elastic constants (_velarix_elastic_reference)");
    }
}

// One file's crystal; nothing when it cannot be listed (reported).
std::optional<LibraryCrystal> ReadLibraryFile(const std::filesystem::path& path, Reporter& messages) {
    const std::string shown = path.string();
    CifFile file;
    switch (file.Load(shown)) {
    case CifFile::LoadResult::Loaded:
        break;
    case CifFile::LoadResult::CannotOpen:
        messages.Warn(StructureOpenFailureMessage(shown));
        return std::nullopt;
    case CifFile::LoadResult::CannotRead:
        messages.Warn(CifReadFailureMessage(shown, file.Problem()));
        return std::nullopt;
    }
    CifDescribeResult described = file.Describe();
    if (!described.Description) {
        messages.Warn(CifReadFailureMessage(shown, described.Problem));
        return std::nullopt;
    }
    const CifDescription& d = *described.Description;
    const std::string where = shown + ": ";
    for (const std::string& problem : d.Problems) messages.Warn(where + problem);
    if (!d.Cell) return std::nullopt;  // told among the problems

    LibraryCrystal crystal;
    const std::string stem = path.stem().string();
    crystal.Name = d.Name;
    if (crystal.Name.empty()) {
        messages.Warn(where + "no name (_velarix_name); listed as " + stem);
        crystal.Name = stem;
    } else if (crystal.Name != stem) {
        messages.Warn(where + "the name \"" + crystal.Name + "\" is not the file's name \"" + stem + "\"");
    }
    crystal.Formula = d.Formula;
    crystal.SpaceGroup = d.SpaceGroup;
    crystal.StructureType = d.StructureType;
    crystal.A = d.Cell->A;
    crystal.B = d.Cell->B;
    crystal.C = d.Cell->C;
    crystal.Alpha = d.Cell->Alpha;
    crystal.Beta = d.Cell->Beta;
    crystal.Gamma = d.Cell->Gamma;
    crystal.FormulaUnits = d.FormulaUnits.value_or(0);
    crystal.PublishedDensity = d.MeasuredDensity.value_or(0);
    crystal.DebyeTemperature = d.DebyeTemperature.value_or(0);
    crystal.ExpansionCoefficient = d.ThermalExpansion.value_or(0);
    crystal.Reference = d.Reference;
    crystal.DensityReference = d.DensityReference;
    crystal.DebyeTemperatureReference = d.DebyeTemperatureReference;
    crystal.ExpansionReference = d.ThermalExpansionReference;
    crystal.ElasticReference = d.ElasticReference;
    crystal.DisplacementReference = d.DisplacementReference;
    crystal.Path = path;
    crystal.Elastic = d.Elastic;
    CheckLibraryItems(crystal, d, where, messages);
    return crystal;
}

// Atoms of the cell per element against the formula times Z; the problem, or nothing.
std::optional<std::string> CompositionProblem(const LibraryCrystal& crystal, const StructureRecord& record) {
    if (crystal.FormulaUnits <= 0) return std::nullopt;  // told when the library was read
    const std::optional<std::map<int, double>> formula = ParseFormulaSum(crystal.Formula);
    if (!formula) return "the formula \"" + crystal.Formula + "\" cannot be read";
    std::map<int, double> cell;
    for (const AtomSite& atom : record.Atoms) cell[atom.AtomicNumber] += atom.Occupancy;
    std::map<int, double> expected;
    for (const auto& [z, count] : *formula) expected[z] = count * crystal.FormulaUnits;
    // Occupancies are written with a few decimals (0.333); a whole atom more or less is not rounding.
    constexpr double TOLERANCE = 0.01;  // atoms
    bool same = cell.size() == expected.size();
    for (const auto& [z, count] : expected) same = same && cell.count(z) && std::fabs(cell[z] - count) <= TOLERANCE;
    if (same) return std::nullopt;
    double atoms = 0;
    for (const auto& [z, count] : cell) atoms += count;
    return "the cell holds " + FormatNumber(atoms) + " atoms, which is not " + FormatNumber(crystal.FormulaUnits) +
           " times the formula " + crystal.Formula;
}

}  // namespace

std::optional<std::filesystem::path> FindCrystalLibrary(const std::filesystem::path& programFolder) {
    if (const char* named = std::getenv(CRYSTAL_LIBRARY_VARIABLE); named != nullptr && *named != '\0')
        if (IsFolder(named)) return std::filesystem::path(named);
    for (const std::string_view place : {CRYSTAL_LIBRARY_BESIDE_PROGRAMS, CRYSTAL_LIBRARY_INSTALLED}) {
        const std::filesystem::path folder = (programFolder / place).lexically_normal();
        if (IsFolder(folder)) return folder;
    }
    return std::nullopt;
}

std::string CrystalLibraryMissingMessage(const std::filesystem::path& programFolder) {
    return "The crystal library was not found: looked for " +
           (programFolder / CRYSTAL_LIBRARY_BESIDE_PROGRAMS).lexically_normal().string() + " and " +
           (programFolder / CRYSTAL_LIBRARY_INSTALLED).lexically_normal().string() + " (the environment variable " +
           CRYSTAL_LIBRARY_VARIABLE + " may name the folder).";
}

std::vector<LibraryCrystal> ReadCrystalLibrary(const std::filesystem::path& folder, Reporter& messages) {
    std::vector<std::filesystem::path> paths;
    std::error_code error;
    for (std::filesystem::directory_iterator entry(folder, error), end; !error && entry != end;
         entry.increment(error)) {
        std::error_code typeError;
        if (IsCifPath(entry->path().filename().string()) && entry->is_regular_file(typeError))
            paths.push_back(entry->path());
    }
    if (error) {
        messages.Warn("The crystal library " + folder.string() + " cannot be read: " + error.message());
        return {};
    }
    std::sort(paths.begin(), paths.end());

    std::vector<LibraryCrystal> library;
    for (const std::filesystem::path& path : paths) {
        std::optional<LibraryCrystal> crystal = ReadLibraryFile(path, messages);
        if (!crystal) continue;
        if (const LibraryCrystal* taken = FindCrystal(library, crystal->Name)) {
            messages.Warn(path.string() + ": the name \"" + crystal->Name + "\" is taken by " + taken->Path.string() +
                          "; this file is left out");
            continue;
        }
        library.push_back(std::move(*crystal));
    }
    std::sort(library.begin(), library.end(), [](const LibraryCrystal& a, const LibraryCrystal& b) {
        const std::string la = Lowered(a.Name), lb = Lowered(b.Name);
        return la != lb ? la < lb : a.Name < b.Name;
    });
    return library;
}

const LibraryCrystal* FindCrystal(const std::vector<LibraryCrystal>& library, std::string_view name) {
    const std::string wanted = Lowered(name);
    for (const LibraryCrystal& crystal : library)
        if (Lowered(crystal.Name) == wanted) return &crystal;
    return nullptr;
}

std::vector<std::string> ClosestCrystalNames(const std::vector<LibraryCrystal>& library, std::string_view name,
                                             std::size_t count) {
    struct Candidate {
        std::size_t Distance, Shared;
        std::string Lowered, Name;
    };
    const std::string wanted = Lowered(name);
    std::vector<Candidate> candidates;
    for (const LibraryCrystal& crystal : library) {
        const std::string lowered = Lowered(crystal.Name);
        const std::size_t distance =
            std::min(EditDistance(wanted, lowered), EditDistance(wanted, Lowered(WithoutBlanks(crystal.Formula))));
        candidates.push_back({distance, CommonBeginning(wanted, lowered), lowered, crystal.Name});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
        if (a.Distance != b.Distance) return a.Distance < b.Distance;
        if (a.Shared != b.Shared) return a.Shared > b.Shared;
        return a.Lowered < b.Lowered;
    });
    std::vector<std::string> names;
    for (std::size_t i = 0; i < candidates.size() && i < count; ++i) names.push_back(candidates[i].Name);
    return names;
}

std::string UnknownCrystalMessage(const std::vector<LibraryCrystal>& library, std::string_view name) {
    std::string text = "no crystal \"" + std::string(name) + "\" in the library";
    const std::vector<std::string> closest = ClosestCrystalNames(library, name);
    if (closest.empty()) return text + ", which holds no crystals";
    text += "; the closest names: ";
    for (std::size_t i = 0; i < closest.size(); ++i) text += (i == 0 ? "" : ", ") + closest[i];
    return text;
}

bool CrystalMatchesFilter(const LibraryCrystal& crystal, std::string_view filter) {
    const std::string wanted = Lowered(WithoutBlanks(filter));
    return Lowered(crystal.Name).find(wanted) != std::string::npos ||
           Lowered(WithoutBlanks(crystal.Formula)).find(wanted) != std::string::npos;
}

std::optional<StructureRecord> LoadLibraryCrystal(const LibraryCrystal& crystal, Reporter& messages) {
    std::optional<CifStructure> read = ReadCifFile(crystal.Path.string(), {}, messages);
    if (!read) return std::nullopt;
    StructureRecord& record = read->Record;
    if (const std::optional<std::string> problem = CompositionProblem(crystal, record))
        messages.Warn(crystal.Path.string() + ": " + *problem);
    return std::move(record);
}

}  // namespace velarix
