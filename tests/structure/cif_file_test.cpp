#include <algorithm>
#include <cmath>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "structure/cif_file.h"
#include "structure/structure_file.h"
#include "structure/symmetry_expansion.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

using ::testing::HasSubstr;

constexpr int HYDROGEN = 1, CARBON = 6, OXYGEN = 8, SODIUM = 11, ALUMINIUM = 13, SILICON = 14, CHLORINE = 17,
              POTASSIUM = 19, CALCIUM = 20, TITANIUM = 22, IRON = 26, BISMUTH = 83;

std::string Example(const std::string& name) { return test::SourceDir() + "/examples/" + name; }
std::string Fixture(const std::string& name) { return test::FixturePath("cif/" + name); }

CifReadResult ReadPath(const std::string& path, std::string_view block = {}) {
    CifFile file;
    if (file.Load(path) != CifFile::LoadResult::Loaded) return {std::nullopt, file.Problem()};
    return file.Read(block);
}

CifReadResult ReadText(const std::string& text, std::string_view block = {}) {
    CifFile file;
    if (file.LoadText(text) != CifFile::LoadResult::Loaded) return {std::nullopt, file.Problem()};
    return file.Read(block);
}

std::map<int, int> CountByElement(const StructureRecord& record) {
    std::map<int, int> counts;
    for (const AtomSite& atom : record.Atoms) ++counts[atom.AtomicNumber];
    return counts;
}

// Distance between two fractional positions of a cell with the given metric, nearest images.
double Distance(const StructureRecord& r, const AtomSite& p, const AtomSite& q) {
    const double degree = std::acos(-1.0) / 180;
    double d[3] = {p.X - q.X, p.Y - q.Y, p.Z - q.Z};
    for (double& x : d) x -= std::round(x);
    const double ca = std::cos(r.Alpha * degree), cb = std::cos(r.Beta * degree), cg = std::cos(r.Gamma * degree);
    const double g[3][3] = {{r.A * r.A, r.A * r.B * cg, r.A * r.C * cb},
                            {r.A * r.B * cg, r.B * r.B, r.B * r.C * ca},
                            {r.A * r.C * cb, r.B * r.C * ca, r.C * r.C}};
    double sum = 0;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) sum += g[i][j] * d[i] * d[j];
    return std::sqrt(sum);
}

// What every expansion must give: positions in the cell, no atom twice.
void ExpectSoundCell(const StructureRecord& record) {
    for (const AtomSite& atom : record.Atoms) {
        for (const double x : {atom.X, atom.Y, atom.Z}) {
            EXPECT_GE(x, 0);
            EXPECT_LT(x, 1);
        }
    }
    for (std::size_t i = 0; i < record.Atoms.size(); ++i) {
        for (std::size_t j = i + 1; j < record.Atoms.size(); ++j) {
            if (record.Atoms[i].AtomicNumber != record.Atoms[j].AtomicNumber) continue;
            EXPECT_GT(Distance(record, record.Atoms[i], record.Atoms[j]), 0.5) << "atoms " << i << " and " << j;
        }
    }
}

struct ExampleCase {
    const char* file;
    std::map<int, int> counts;
    const char* name;
    const char* spaceGroup;  // part of the description
};

std::ostream& operator<<(std::ostream& out, const ExampleCase& c) { return out << c.file; }

class CifExampleTest : public ::testing::TestWithParam<ExampleCase> {};

TEST_P(CifExampleTest, ExpandsToTheAtomsOfTheCell) {
    const ExampleCase& c = GetParam();
    const CifReadResult read = ReadPath(Example(c.file));
    ASSERT_TRUE(read.Structure) << read.Problem;
    const StructureRecord& record = read.Structure->Record;
    EXPECT_EQ(CountByElement(record), c.counts);
    EXPECT_EQ(record.CrystalName, c.name);
    EXPECT_THAT(read.Structure->SpaceGroup, HasSubstr(c.spaceGroup));
    EXPECT_TRUE(read.Structure->Notes.empty());
    EXPECT_EQ(record.DebyeTemperature, 0);
    EXPECT_EQ(record.ExpansionCoefficient, 0);
    ExpectSoundCell(record);
}

INSTANTIATE_TEST_SUITE_P(
    Examples, CifExampleTest,
    ::testing::Values(
        ExampleCase{"corundum.cif", {{ALUMINIUM, 12}, {OXYGEN, 18}}, "Corundum", "R -3 c:H (H-M symbol)"},
        ExampleCase{"quartz.cif", {{OXYGEN, 6}, {SILICON, 3}}, "Quartz", "P 32 2 1, 6 operations listed"},
        ExampleCase{"rutile.cif", {{OXYGEN, 4}, {TITANIUM, 2}}, "Rutile", "P 42/m n m (Hall symbol)"},
        ExampleCase{"calcite.cif", {{CARBON, 6}, {OXYGEN, 18}, {CALCIUM, 6}}, "Calcite", "36 operations listed"},
        ExampleCase{"silicon_origin1.cif", {{SILICON, 8}}, "Silicon", "F d -3 m:1 (H-M symbol)"},
        ExampleCase{"silicon_origin2.cif", {{SILICON, 8}}, "Silicon", "F d -3 m:2 (H-M symbol)"}));

TEST(CifFile, QuartzBondsEachSiliconToFourOxygensAt1Point61Angstrom) {
    // Positions that the operations of the wrong setting or hand would scatter give no bonds.
    const CifReadResult read = ReadPath(Example("quartz.cif"));
    ASSERT_TRUE(read.Structure) << read.Problem;
    const StructureRecord& r = read.Structure->Record;
    for (const AtomSite& si : r.Atoms) {
        if (si.AtomicNumber != SILICON) continue;
        int bonds = 0;
        for (const AtomSite& o : r.Atoms)
            if (o.AtomicNumber == OXYGEN && std::abs(Distance(r, si, o) - 1.61) < 0.02) ++bonds;
        EXPECT_EQ(bonds, 4);
    }
}

TEST(CifFile, KeepsTheFileCoordinatesOfEachSiteFirstAndTheSameOrderEveryTime) {
    const CifReadResult first = ReadPath(Example("corundum.cif"));
    const CifReadResult second = ReadPath(Example("corundum.cif"));
    ASSERT_TRUE(first.Structure && second.Structure);
    const std::vector<AtomSite>& atoms = first.Structure->Record.Atoms;
    ASSERT_EQ(atoms.size(), 30u);
    EXPECT_EQ(atoms[0].AtomicNumber, ALUMINIUM);
    EXPECT_EQ(atoms[0].Z, 0.35216);
    EXPECT_EQ(atoms[12].AtomicNumber, OXYGEN);
    EXPECT_EQ(atoms[12].X, 0.30624);
    EXPECT_EQ(atoms[12].Z, 0.25);
    for (std::size_t i = 0; i < atoms.size(); ++i) {
        EXPECT_EQ(atoms[i].X, second.Structure->Record.Atoms[i].X);
        EXPECT_EQ(atoms[i].Y, second.Structure->Record.Atoms[i].Y);
        EXPECT_EQ(atoms[i].Z, second.Structure->Record.Atoms[i].Z);
    }
}

TEST(CifFile, ReadsUncertaintiesAsTheirValue) {
    const CifReadResult read = ReadPath(Example("corundum.cif"));
    ASSERT_TRUE(read.Structure);
    EXPECT_EQ(read.Structure->Record.A, 4.7602);
    EXPECT_EQ(read.Structure->Record.C, 12.9933);
    EXPECT_EQ(read.Structure->Record.Gamma, 120);
}

struct SymmetryCase {
    const char* file;
    std::map<int, int> counts;
    const char* spaceGroup;
};

std::ostream& operator<<(std::ostream& out, const SymmetryCase& c) { return out << c.file; }

class CifSymmetryTest : public ::testing::TestWithParam<SymmetryCase> {};

TEST_P(CifSymmetryTest, TakesTheGroupFromWhatTheFileGives) {
    const SymmetryCase& c = GetParam();
    const CifReadResult read = ReadPath(Fixture(c.file));
    ASSERT_TRUE(read.Structure) << read.Problem;
    EXPECT_EQ(CountByElement(read.Structure->Record), c.counts);
    EXPECT_EQ(read.Structure->SpaceGroup, c.spaceGroup);
    ExpectSoundCell(read.Structure->Record);
}

INSTANTIATE_TEST_SUITE_P(
    Sources, CifSymmetryTest,
    ::testing::Values(SymmetryCase{"hm_only.cif", {{SODIUM, 4}, {CHLORINE, 4}}, "F m -3 m (H-M symbol)"},
                      SymmetryCase{"symops_only.cif", {{OXYGEN, 4}, {TITANIUM, 2}}, "16 operations listed in the file"},
                      SymmetryCase{"hall_only.cif", {{OXYGEN, 18}, {ALUMINIUM, 12}}, "R -3 c:H (Hall symbol)"},
                      SymmetryCase{"partial_occupancy.cif",
                                   {{SODIUM, 4}, {CHLORINE, 4}, {POTASSIUM, 4}},
                                   "F m -3 m (space-group number)"}));

TEST(CifFile, TrustsListedOperationsOverTheHallSymbolOverTheHermannMauguinSymbol) {
    // Each source names a different group; the count of atoms tells which one was used.
    const std::string cell =
        "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n"
        "_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n";
    const std::string site = "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                             "C1 0.1 0.2 0.3\n";
    const std::string ops = "loop_\n_space_group_symop_operation_xyz\n'x,y,z'\n'-x,-y,-z'\n";
    const std::string hall = "_space_group_name_Hall '-P 2 2'\n";  // P m m m, 8 operations
    const std::string hm = "_space_group_name_H-M_alt 'P 4/m m m'\n";  // 16
    const std::string number = "_space_group_IT_number 221\n";  // P m -3 m, 48

    const std::pair<std::string, std::size_t> cases[] = {{ops + hall + hm + number, 2},
                                                         {hall + hm + number, 8},
                                                         {hm + number, 16},
                                                         {number, 48},
                                                         {"", 1}};
    for (const auto& [symmetry, atoms] : cases) {
        const CifReadResult read = ReadText(cell + symmetry + site);
        ASSERT_TRUE(read.Structure) << read.Problem;
        EXPECT_EQ(read.Structure->Record.Atoms.size(), atoms) << symmetry;
    }
}

TEST(CifFile, ReadsAFileWithoutSymmetryAsP1AndSaysSo) {
    const CifReadResult read = ReadText(
        "data_bare\n_cell_length_a 4\n_cell_length_b 4\n_cell_length_c 4\n_cell_angle_alpha 90\n"
        "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_atom_site_label\n_atom_site_fract_x\n"
        "_atom_site_fract_y\n_atom_site_fract_z\nFe1 0 0 0\nFe2 0.5 0.5 0.5\n");
    ASSERT_TRUE(read.Structure) << read.Problem;
    EXPECT_EQ(read.Structure->Record.Atoms.size(), 2u);
    EXPECT_EQ(read.Structure->SpaceGroup, "P 1 (no symmetry given)");
    ASSERT_EQ(read.Structure->Notes.size(), 1u);
    EXPECT_EQ(read.Structure->Notes[0],
              "block \"bare\" gives no space group and no symmetry operations: read as P 1, the atoms as listed");
    EXPECT_EQ(read.Structure->Record.CrystalName, "bare");
}

TEST(CifFile, FindsElementsBehindChargesCapitalsAndLabels) {
    const struct {
        const char* symbol;  // "" for none: the label decides
        const char* label;
        int element;
    } cases[] = {{"O2-", "X1", OXYGEN},  {"Fe3+", "X1", IRON},     {"BI", "X1", BISMUTH},  {"NA1+", "X1", SODIUM},
                 {"CL1-", "X1", CHLORINE}, {"Si4+", "X1", SILICON}, {"", "Si1", SILICON},  {"", "O12a", OXYGEN},
                 {"", "Ca2", CALCIUM},   {"", "C3", CARBON},       {"", "D1", HYDROGEN}, {"?", "Fe1", IRON}};
    for (const auto& c : cases) {
        std::string text = "data_t\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
                           "_cell_angle_beta 90\n_cell_angle_gamma 90\nloop_\n_atom_site_label\n";
        if (*c.symbol) text += "_atom_site_type_symbol\n";
        text += "_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n";
        text += std::string(c.label) + " " + (*c.symbol ? std::string(c.symbol) + " " : "") + "0 0 0\n";
        const CifReadResult read = ReadText(text);
        ASSERT_TRUE(read.Structure) << c.symbol << " " << c.label << ": " << read.Problem;
        EXPECT_EQ(read.Structure->Record.Atoms.at(0).AtomicNumber, c.element) << c.symbol << " " << c.label;
    }
}

TEST(CifFile, KeepsPartialOccupanciesAndBothAtomsOfASharedSite) {
    const CifReadResult read = ReadPath(Fixture("partial_occupancy.cif"));
    ASSERT_TRUE(read.Structure) << read.Problem;
    const std::vector<AtomSite>& atoms = read.Structure->Record.Atoms;
    ASSERT_EQ(atoms.size(), 12u);
    for (const AtomSite& atom : atoms) {
        const double expected = atom.AtomicNumber == SODIUM ? 0.75 : atom.AtomicNumber == POTASSIUM ? 0.25 : 1.0;
        EXPECT_EQ(atom.Occupancy, expected);
    }
    // The first sodium and the first potassium share the origin.
    EXPECT_EQ(atoms[0].AtomicNumber, SODIUM);
    EXPECT_EQ(atoms[4].AtomicNumber, POTASSIUM);
    EXPECT_EQ(atoms[0].X, atoms[4].X);
}

TEST(CifFile, ReadsTheFirstBlockWithAtomsOrTheOneAskedFor) {
    CifFile file;
    ASSERT_EQ(file.Load(Fixture("multi_block.cif")), CifFile::LoadResult::Loaded) << file.Problem();
    EXPECT_EQ(file.StructureBlocks(), (std::vector<std::string>{"silicon", "halite"}));

    const CifReadResult first = file.Read();
    ASSERT_TRUE(first.Structure) << first.Problem;
    EXPECT_EQ(first.Structure->BlockName, "silicon");
    EXPECT_EQ(first.Structure->Record.CrystalName, "Silicon");
    EXPECT_EQ(first.Structure->Record.Atoms.size(), 8u);

    const CifReadResult chosen = file.Read("HALITE");
    ASSERT_TRUE(chosen.Structure) << chosen.Problem;
    EXPECT_EQ(chosen.Structure->BlockName, "halite");
    EXPECT_EQ(CountByElement(chosen.Structure->Record), (std::map<int, int>{{SODIUM, 4}, {CHLORINE, 4}}));

    const CifReadResult missing = file.Read("quartz");
    EXPECT_FALSE(missing.Structure);
    EXPECT_EQ(missing.Problem, "no data block \"quartz\"; the blocks with atoms are \"silicon\", \"halite\"");
    const CifReadResult withoutAtoms = file.Read("global");
    EXPECT_EQ(withoutAtoms.Problem, "block \"global\": no atom sites");
}

const std::string CELL = "_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 90\n"
                         "_cell_angle_beta 90\n_cell_angle_gamma 90\n";
const std::string SITES_HEAD = "loop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n"
                               "_atom_site_fract_y\n_atom_site_fract_z\n";

TEST(CifFile, NamesTheBlockAndWhatIsWrong) {
    const struct {
        std::string text;
        const char* problem;
    } cases[] = {
        {"data_a\n" + SITES_HEAD + "Si1 Si 0 0 0\n", "block \"a\": no cell"},
        {"data_a\n" + CELL, "no atom sites"},
        {"", "no data block"},
        {"data_a\n" + CELL + SITES_HEAD + "Xx1 Xx 0 0 0\n", "block \"a\": unknown element 'Xx' at site 'Xx1'"},
        {"data_a\n" + CELL + SITES_HEAD + "Q1 7 0 0 0\n", "block \"a\": unknown element '7' at site 'Q1'"},
        {"data_a\n" + CELL + "_cell_measurement_temperature 293\n" + "loop_\n_atom_site_label\n_atom_site_fract_x\n"
                                                                       "_atom_site_fract_y\n_atom_site_fract_z\nSi1 0 0\n",
         "line 9: syntax error: Wrong number of values in the loop"},
        {"data_a\n_cell_length_a 'five\n", "line 2: syntax error: unterminated 'string'"},
        {"data_a\n_cell_length_a five\n_cell_length_b 5\n_cell_length_c 5\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": the cell length a is not a number: 'five'"},
        {"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": no cell angle alpha"},
        {"data_a\n_cell_length_a 6000\n_cell_length_b 5\n_cell_length_c 5\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": the cell length a = 6000 is not from 0.0001 to 5000 angstrom"},
        {"data_a\n_cell_length_a 5\n_cell_length_b 5\n_cell_length_c 5\n_cell_angle_alpha 120\n"
         "_cell_angle_beta 120\n_cell_angle_gamma 120\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": the cell angles form no cell"},
        {"data_a\n" + CELL + "_space_group_name_H-M_alt 'Q 7'\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": unknown space group 'Q 7'"},
        {"data_a\n" + CELL + "_space_group_name_Hall 'Q 9'\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": unknown Hall symbol 'Q 9'"},
        {"data_a\n" + CELL + "_space_group_IT_number 231\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": the space-group number '231' is not from 1 to 230"},
        {"data_a\n" + CELL + "loop_\n_symmetry_equiv_pos_as_xyz\n'x,y,z'\n'x,y'\n" + SITES_HEAD + "Si1 Si 0 0 0\n",
         "block \"a\": cannot read the symmetry operation 'x,y'"},
        {"data_a\n" + CELL + SITES_HEAD + "Si1 Si ? 0 0\n", "block \"a\": no coordinate x at site 'Si1'"},
        {"data_a\n" + CELL + SITES_HEAD + "Si1 Si 0 zero 0\n",
         "block \"a\": the coordinate y at site 'Si1' is not a number: 'zero'"},
        {"data_a\n" + CELL + "loop_\n_atom_site_label\n_atom_site_fract_x\n_atom_site_fract_y\n_atom_site_fract_z\n"
                             "_atom_site_occupancy\nSi1 0 0 0 1.5\n",
         "block \"a\": the occupancy 1.5 at site 'Si1' is not above 0 and at most 1"},
        {"data_a\n" + CELL + "loop_\n_atom_site_label\n_atom_site_type_symbol\nSi1 Si\n",
         "block \"a\": no fractional coordinates (_atom_site_fract_x, _y, _z) for every atom site"},
    };
    for (const auto& c : cases) {
        const CifReadResult read = ReadText(c.text);
        EXPECT_FALSE(read.Structure) << c.text;
        EXPECT_EQ(read.Problem, c.problem) << c.text;
    }
}

TEST(CifFile, TakesHallSymbolsOfTheTableAsFilesSpellThemAndRefusesTheRest) {
    const std::string head = "data_h\n" + CELL;
    const std::string site = SITES_HEAD + "Si1 Si 0.1 0.2 0.3\n";
    const struct {
        const char* hall;
        const char* group;  // empty: refused as an unknown Hall symbol
    } cases[] = {
        {"-P 2ybc", "P 1 21/c 1 (Hall symbol)"},
        {"-p_2ybc", "P 1 21/c 1 (Hall symbol)"},
        {"  -P  2YBC ", "P 1 21/c 1 (Hall symbol)"},
        {"P 31 2(0 0 4)", "P 31 1 2 (Hall symbol)"},
        {"P 31 2 ( 0 0 4 )", "P 31 1 2 (Hall symbol)"},
        // Malformed: screw subscripts on diagonal axes or without an axis, which gemmi's own
        // parser turns into writes outside an array.
        {"P 21\"", ""},
        {"P 31*", ""},
        {"-R 24\"c", ""},
        {"P 3 21'", ""},
        {"P 2 11", ""},
        // Well formed, but outside the table: no symbol is built by the parser.
        {"P 6 4x", ""},
        {"P 2 2 (x,y,z+1/4)", ""},
        {"-", ""},
        {"P 2 (", ""},
    };
    for (const auto& c : cases) {
        const std::string quoted = std::string(c.hall).find('\'') == std::string::npos
                                       ? "'" + std::string(c.hall) + "'"
                                       : "\"" + std::string(c.hall) + "\"";
        const CifReadResult read = ReadText(head + "_space_group_name_Hall " + quoted + "\n" + site);
        if (*c.group) {
            ASSERT_TRUE(read.Structure) << c.hall << ": " << read.Problem;
            EXPECT_EQ(read.Structure->SpaceGroup, c.group) << c.hall;
        } else {
            EXPECT_FALSE(read.Structure) << c.hall;
            EXPECT_EQ(read.Problem, "block \"h\": unknown Hall symbol '" + std::string(c.hall) + "'") << c.hall;
        }
    }
}

// Values of a CIF reach the terminal, message boxes and .struct files: no control character
// may act there.
TEST(CifFile, ControlCharactersInNamesAndQuotedValuesBecomeBlanks) {
    const auto withName = [](const std::string& name) {
        return "data_c\n_chemical_name_common '" + name + "'\n" + CELL + SITES_HEAD + "Si1 Si 0 0 0\n";
    };
    const struct {
        std::string name;
        const char* read;
    } cases[] = {
        {"Si\x1b[2J\x1b]0;owned\x07", "Si [2J ]0;owned"},
        {std::string("Ga\0As", 5), "Ga As"},
        {"Ge\x7f\x01\x1f", "Ge"},
        {"\x1b\x1b", "CIF structure"},  // nothing left
        {"Quartz\tlow", "Quartz low"},
    };
    for (const auto& c : cases) {
        const CifReadResult read = ReadText(withName(c.name));
        ASSERT_TRUE(read.Structure) << c.name << ": " << read.Problem;
        EXPECT_EQ(read.Structure->Record.CrystalName, c.read);
    }
    // Problems quote the file's values.
    const CifReadResult label = ReadText("data_c\n" + CELL + SITES_HEAD + "'Xx\x1b[31m' 'Xx\x1b' 0 0 0\n");
    EXPECT_EQ(label.Problem, "block \"c\": unknown element 'Xx' at site 'Xx [31m'");
    const CifReadResult hall = ReadText("data_c\n" + CELL + "_space_group_name_Hall '-P\x1b 1'\n" + SITES_HEAD +
                                        "Si1 Si 0 0 0\n");
    EXPECT_EQ(hall.Problem, "block \"c\": unknown Hall symbol '-P  1'");
}

TEST(CifFile, AMissingBlockListsAFewDozenOfTheOthers) {
    const auto blocks = [](int count) {
        std::string text;
        for (int i = 1; i <= count; ++i) text += "data_b" + std::to_string(i) + "\n" + CELL + SITES_HEAD + "Si1 Si 0 0 0\n";
        return text;
    };
    const auto names = [](int first, int last) {
        std::string list;
        for (int i = first; i <= last; ++i) list += (i == first ? "" : ", ") + std::string("\"b") + std::to_string(i) + "\"";
        return list;
    };
    const struct {
        int count;
        std::string problem;
    } cases[] = {
        {2, "no data block \"nosuch\"; the blocks with atoms are " + names(1, 2)},
        {30, "no data block \"nosuch\"; the blocks with atoms are " + names(1, 30)},
        {31, "no data block \"nosuch\"; the blocks with atoms are " + names(1, 30) + " ... and 1 more"},
        {2000, "no data block \"nosuch\"; the blocks with atoms are " + names(1, 30) + " ... and 1970 more"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReadText(blocks(c.count), "nosuch").Problem, c.problem) << c.count;
}

// Twenty-four groups have two origin choices; a symbol or number without one is read with
// one of them, and the user is told which.
TEST(CifFile, SaysWhichOriginWasTakenWhereTheFileNamesNone) {
    const std::string silicon = SITES_HEAD + "Si1 Si 0.125 0.125 0.125\n";
    const struct {
        std::string symmetry;
        const char* group;
        const char* note;  // empty: none
    } cases[] = {
        {"_space_group_name_H-M_alt 'F d -3 m'\n", "F d -3 m:1 (H-M symbol)",
         "block \"o\": 'F d -3 m' has two origin choices and the file names neither: read with origin choice 1 "
         "(F d -3 m:1)"},
        {"_symmetry_space_group_name_H-M 'Fd-3m'\n", "F d -3 m:1 (H-M symbol)",
         "block \"o\": 'Fd-3m' has two origin choices and the file names neither: read with origin choice 1 "
         "(F d -3 m:1)"},
        {"_space_group_IT_number 227\n", "F d -3 m:2 (space-group number)",
         "block \"o\": space group 227 has two origin choices and the file names neither: read with origin "
         "choice 2 (F d -3 m:2)"},
        {"_space_group_name_H-M_alt 'F d -3 m:2'\n", "F d -3 m:2 (H-M symbol)", ""},
        {"_space_group_name_H-M_alt 'F d -3 m S'\n", "F d -3 m:1 (H-M symbol)", ""},
        {"_space_group_name_H-M_alt 'F m -3 m'\n", "F m -3 m (H-M symbol)", ""},
        {"_space_group_name_Hall '-F 4vw 2vw 3'\n", "F d -3 m:2 (Hall symbol)", ""},
    };
    for (const auto& c : cases) {
        const CifReadResult read = ReadText("data_o\n" + CELL + c.symmetry + silicon);
        ASSERT_TRUE(read.Structure) << c.symmetry << read.Problem;
        EXPECT_EQ(read.Structure->SpaceGroup, c.group) << c.symmetry;
        if (*c.note == '\0') {
            EXPECT_TRUE(read.Structure->Notes.empty()) << c.symmetry;
        } else {
            EXPECT_EQ(read.Structure->Notes, std::vector<std::string>{c.note}) << c.symmetry;
        }
    }
}

TEST(CifFile, RefusesABlockThatExpandsToMoreAtomsThanTheLimit) {
    // 600 sites on general positions of F m -3 m claim 115200 atoms.
    std::string text = "data_huge\n" + CELL + "_space_group_name_H-M_alt 'F m -3 m'\n" + SITES_HEAD;
    for (int i = 0; i < 600; ++i)
        text += "C" + std::to_string(i) + " C 0.0" + std::to_string(1000 + i) + " 0.17 0.29\n";
    const CifReadResult read = ReadText(text);
    EXPECT_FALSE(read.Structure);
    EXPECT_EQ(read.Problem,
              "block \"huge\": more than 100000 atoms in the unit cell; Velarix reads at most 100000");
}

TEST(CifFile, RefusesAFileAboveTheSizeLimitUnread) {
    test::TemporaryFolder folder;
    std::string text = "data_big\n" + CELL + SITES_HEAD + "Si1 Si 0 0 0\n";
    text += "#" + std::string(MAX_CIF_FILE_BYTES, 'x') + "\n";
    folder.Write("big.cif", text);
    CifFile file;
    EXPECT_EQ(file.Load(folder.File("big.cif")), CifFile::LoadResult::CannotRead);
    EXPECT_EQ(file.Problem(), "the file is larger than 16 MiB; Velarix reads CIF files up to that size");
}

TEST(CifFile, TellsAMissingFileFromAFolder) {
    test::TemporaryFolder folder;
    CifFile file;
    EXPECT_EQ(file.Load(folder.File("missing.cif")), CifFile::LoadResult::CannotOpen);
    EXPECT_EQ(file.Load(folder.Path()), CifFile::LoadResult::CannotRead);
    EXPECT_EQ(file.Problem(), "it is a folder, not a file");
}

TEST(CifFile, ReportsFailuresAndNotesThroughTheReporter) {
    RecordingReporter reporter;
    EXPECT_FALSE(ReadCifFile(Fixture("multi_block.cif"), "nothing", reporter));
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_EQ(reporter.Messages[0].Text, "Velarix cannot read the CIF file \"" + Fixture("multi_block.cif") +
                                             "\":\nno data block \"nothing\"; the blocks with atoms are \"silicon\", "
                                             "\"halite\"");
    reporter.Messages.clear();
    EXPECT_FALSE(ReadCifFile("/nonexistent/x.cif", "", reporter));
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_EQ(reporter.Messages[0].Text, StructureOpenFailureMessage("/nonexistent/x.cif"));
}

TEST(CifFile, NamesTheCrystalByMineralCommonNameFormulaOrBlock) {
    const std::string tail = CELL + SITES_HEAD + "Si1 Si 0 0 0\n";
    const std::pair<std::string, const char*> cases[] = {
        {"_chemical_name_mineral Quartz\n_chemical_name_common 'silicon dioxide'\n_chemical_formula_sum 'O2 Si'\n",
         "Quartz"},
        {"_chemical_name_mineral ?\n_chemical_name_common 'silicon dioxide'\n_chemical_formula_sum 'O2 Si'\n",
         "silicon dioxide"},
        {"_chemical_formula_sum 'O2 Si'\n", "O2 Si"},
        {"", "sio2_block"},
        // What the .struct reader would cut or change goes: it must read back as shown.
        {"_chemical_name_common\n;\n  Silica, #low!\n  form\n;\n", "Silica low form"},
    };
    for (const auto& [tags, name] : cases) {
        const CifReadResult read = ReadText("data_sio2_block\n" + tags + tail);
        ASSERT_TRUE(read.Structure) << read.Problem;
        EXPECT_EQ(read.Structure->Record.CrystalName, name);
    }
}

TEST(CifFile, TakesDebyeTemperatureExpansionAndNameFromVelarixItems) {
    const std::string tail = CELL + "_space_group_IT_number 1\n" + SITES_HEAD + "Si1 Si 0 0 0\n";
    const struct {
        std::string items;
        double debye, expansion;
        const char* name;
        const char* note;  // part of the one note, or nothing
    } cases[] = {
        {"_velarix_name Si\n_chemical_name_common Silicon\n_velarix_debye_temperature 645(5)\n"
         "_velarix_thermal_expansion 2.6\n",
         645, 2.6, "Silicon", nullptr},
        {"_velarix_thermal_expansion -0.5\n", 0, -0.5, "b", nullptr},
        {"_velarix_debye_temperature ?\n", 0, 0, "b", nullptr},
        // Values the editor would refuse are not taken, and the user hears why.
        {"_velarix_debye_temperature 1e7\n", 0, 0, "b", "_velarix_debye_temperature: 10000000 is not from 0 to 999999"},
        {"_velarix_debye_temperature -1\n", 0, 0, "b", "is not from 0 to 999999"},
        {"_velarix_thermal_expansion warm\n", 0, 0, "b", "_velarix_thermal_expansion: 'warm' is not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        const CifReadResult read = ReadText("data_b\n" + c.items + tail);
        ASSERT_TRUE(read.Structure) << read.Problem;
        EXPECT_EQ(read.Structure->Record.DebyeTemperature, c.debye);
        EXPECT_EQ(read.Structure->Record.ExpansionCoefficient, c.expansion);
        EXPECT_EQ(read.Structure->Record.CrystalName, c.name);
        if (c.note == nullptr) {
            EXPECT_TRUE(read.Structure->Notes.empty());
        } else {
            ASSERT_EQ(read.Structure->Notes.size(), 1u);
            EXPECT_THAT(read.Structure->Notes[0], HasSubstr(c.note));
            EXPECT_THAT(read.Structure->Notes[0], HasSubstr("read as 0"));
        }
    }
}

// B or U = B / (8 pi^2) of each site, carried to every atom the site expands to, with the
// temperature of the measurement; sites without a usable value keep none.
TEST(CifFile, TakesEachSitesIsotropicDisplacementWithItsTemperature) {
    const std::string sites = "_space_group_name_H-M_alt 'F m -3 m'\n" + SITES_HEAD;
    const double u = 0.01 * 8 * std::numbers::pi * std::numbers::pi;
    const struct {
        std::string items, column, na, cl;
        double naB, clB, temperature;
        const char* source;  // part of the source text, or nothing when no site has a factor
    } cases[] = {
        {"_diffrn_ambient_temperature 100\n", "_atom_site_U_iso_or_equiv\n", "0.01", "0.02", u, 2 * u, 100,
         "_atom_site_U_iso_or_equiv, at 100 K from _diffrn_ambient_temperature"},
        {"_cell_measurement_temperature 295\n", "_atom_site_B_iso_or_equiv\n", "1.5", "?", 1.5, 0, 295,
         "at 295 K from _cell_measurement_temperature"},
        {"_diffrn_ambient_temperature 90\n_velarix_displacement_temperature 293\n", "_atom_site_B_iso_or_equiv\n",
         "0.6", "0.7", 0.6, 0.7, 293, "from _velarix_displacement_temperature"},
        {"", "_atom_site_B_iso_or_equiv\n", "0.5", "0.5", 0.5, 0.5, 293.15, "taken as room temperature"},
        // No displacement: fixed at 0, negative, absurd or not a number.
        {"", "_atom_site_B_iso_or_equiv\n", "0", "-0.2", 0, 0, 0, nullptr},
        {"", "_atom_site_U_iso_or_equiv\n", "2", "x", 0, 0, 0, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items + c.column);
        const CifReadResult read = ReadText("data_b\n" + c.items + CELL + sites + c.column + "Na1 Na 0 0 0 " + c.na +
                                            "\nCl1 Cl 0.5 0.5 0.5 " + c.cl + "\n");
        ASSERT_TRUE(read.Structure) << read.Problem;
        const StructureRecord& record = read.Structure->Record;
        ASSERT_EQ(record.Atoms.size(), 8u);
        for (const AtomSite& atom : record.Atoms) {
            const double b = atom.AtomicNumber == SODIUM ? c.naB : c.clB;
            EXPECT_NEAR(atom.DisplacementB, b, 1e-12);
            EXPECT_EQ(atom.DisplacementTemperature, b > 0 ? c.temperature : 0);
        }
        if (c.source == nullptr) EXPECT_EQ(read.Structure->TemperatureFactorSource, "");
        else EXPECT_THAT(read.Structure->TemperatureFactorSource, HasSubstr(c.source));
        EXPECT_TRUE(read.Structure->Notes.empty());
    }
}

TEST(CifFile, DescribesABlockWithoutItsAtoms) {
    CifFile file;
    ASSERT_EQ(file.Load(Example("corundum.cif")), CifFile::LoadResult::Loaded);
    const CifDescribeResult described = file.Describe();
    ASSERT_TRUE(described.Description) << described.Problem;
    const CifDescription& d = *described.Description;
    EXPECT_EQ(d.Formula, "Al2 O3");
    EXPECT_EQ(d.SpaceGroup, "R -3 c:H");
    ASSERT_TRUE(d.Cell);
    EXPECT_EQ(d.Cell->C, 12.9933);
    EXPECT_EQ(d.Cell->Gamma, 120);
    EXPECT_EQ(d.FormulaUnits, 6);
    EXPECT_FALSE(d.MeasuredDensity);
    EXPECT_FALSE(d.DebyeTemperature);
    EXPECT_TRUE(d.Problems.empty());

    // The space group from the Hall symbol or the number when no H-M symbol is given; the
    // reference from the paper's own items or from the primary citation.
    const struct {
        std::string items;
        const char* spaceGroup;
        const char* reference;
    } cases[] = {
        {"_space_group_name_Hall '-F 4 2 3'\nloop_\n_publ_author_name\n'Smith, A.'\n'Jones, B.'\n"
         "_journal_name_full 'Acta Cryst.'\n_journal_volume B40\n_journal_page_first 1\n_journal_page_last 9\n"
         "_journal_year 1984\n",
         "F m -3 m", "Smith, A.; Jones, B. (1984) Acta Cryst. B40, 1-9"},
        {"_space_group_IT_number 227\nloop_\n_citation_id\n_citation_journal_full\n_citation_year\n"
         "_citation_DOI\n1 'J. One' 1950 ?\nprimary 'J. Two' 1960 10.1000/x\n"
         "loop_\n_citation_author_citation_id\n_citation_author_name\n1 'Old, O.'\nprimary 'New, N.'\n",
         "F d -3 m:2", "New, N. (1960) J. Two, doi:10.1000/x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.items);
        CifFile text;
        ASSERT_EQ(text.LoadText("data_x\n" + CELL + c.items + SITES_HEAD + "Na1 Na 0 0 0\n"),
                  CifFile::LoadResult::Loaded);
        const CifDescribeResult result = text.Describe();
        ASSERT_TRUE(result.Description) << result.Problem;
        EXPECT_EQ(result.Description->SpaceGroup, c.spaceGroup);
        EXPECT_EQ(result.Description->Reference, c.reference);
    }
}

TEST(CifFile, RecognisesCifNamesInAnyCase) {
    EXPECT_TRUE(IsCifPath("a/corundum.cif"));
    EXPECT_TRUE(IsCifPath("CORUNDUM.CIF"));
    EXPECT_TRUE(IsCifPath("x.Cif"));
    EXPECT_FALSE(IsCifPath("corundum.struct"));
    EXPECT_FALSE(IsCifPath("cif"));
    EXPECT_FALSE(IsCifPath("a.cifx"));
}

TEST(SymmetryOperation, ReadsTheNotationsOfFiles) {
    const struct {
        const char* text;
        std::array<std::array<double, 3>, 3> rotation;
        std::array<double, 3> translation;
    } cases[] = {
        {"x,y,z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
        {"-y,x-y,z+1/3", {{{0, -1, 0}, {1, -1, 0}, {0, 0, 1}}}, {0, 0, 1.0 / 3}},
        {" 1/2+X , -Y , 0.5-z ", {{{1, 0, 0}, {0, -1, 0}, {0, 0, -1}}}, {0.5, 0, 0.5}},
        {"x-1/4,y+5/4,-z", {{{1, 0, 0}, {0, 1, 0}, {0, 0, -1}}}, {0.75, 0.25, 0}},
        {"-x+y,y,1*z", {{{-1, 1, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::optional<SymmetryOperation> op = ParseSymmetryOperation(c.text);
        ASSERT_TRUE(op) << c.text;
        EXPECT_EQ(op->Rotation, c.rotation) << c.text;
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(op->Translation[i], c.translation[i], 1e-15) << c.text;
    }
    for (const char* bad : {"", "x,y", "x,y,z,", "x,y,w", "x,,z", "x y,y,z", "x,y,z+", "x,y,1/0", "2x,y,z",
                            "x,x,z", "x,y,0.5*z", "x,y,z+123456789012345", "+-x,y,z"})
        EXPECT_FALSE(ParseSymmetryOperation(bad)) << bad;
}

}  // namespace
}  // namespace velarix
