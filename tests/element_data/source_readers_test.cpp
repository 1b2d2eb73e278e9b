// The readers of the published tables, and the builder's refusal of missing or broken ones.

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "tools/atomic_masses.h"
#include "tools/cromer_liberman_file.h"
#include "tools/data_source_error.h"
#include "core/element_symbols.h"
#include "tools/form_factor_library.h"
#include "tools/packed_number.h"
#include "tests/support/test_paths.h"

namespace velarix::databuild {
namespace {

// Fails the test unless the statement throws with a message that names `source` and says `problem`.
#define EXPECT_SOURCE_ERROR(statement, source, problem)                                   \
    try {                                                                                \
        statement;                                                                       \
        ADD_FAILURE() << "no error";                                                     \
    } catch (const DataSourceError& error) {                                             \
        EXPECT_NE(std::string(error.what()).find(source), std::string::npos) << error.what(); \
        EXPECT_NE(std::string(error.what()).find(problem), std::string::npos) << error.what(); \
    }

TEST(PackedNumber, DecodesTheCromerLibermanAlphabet) {
    struct Case {
        const char* packed;
        double value;
    };
    const Case cases[] = {
        {"T.zR%%%%", 11.0},  // a point count
        {"T.R%%%%%", 10.0},
        {"R&%%%%%%", 0.0},     // an absent point
        {"T-R%%%%%", -10.0},   // even second character: negative
    };
    for (const Case& c : cases) {
        const auto value = DecodePackedNumber(c.packed);
        ASSERT_TRUE(value) << c.packed;
        EXPECT_NEAR(*value, c.value, 1e-9) << c.packed;
    }
    for (const char* bad : {"T.zR%%%", "T.zR%%%%%", "T.zR %%%", "T.zR%%\x7f%"})
        EXPECT_FALSE(DecodePackedNumber(bad)) << bad;
}

constexpr const char* SILICON_ORBITAL_LINES =
    "!T.zR%%%%TbIx(B;%TH^\\y6RqSlrB2==0SFVRmd>aS:i4pSduS6bIz1jaS6>QxxY'S8pP1T{xTd}9GvnF\n"
    "!V6xZ@*G~WJm4:%F9R&%%%%%%T8]TJ(pEV>Bx|f\\wW:v=EcY'Whwa)f;QX0utsY0(X2J=80R>\n";

std::string OneOrbitalFile(const std::string& header) {
    return "# Si  CL data / PAD Format npack = 8\n" + header + "\n" + SILICON_ORBITAL_LINES;
}

TEST(CromerLibermanFile, ReadsAnOrbital) {
    const auto element = ParseCromerLibermanText(OneOrbitalFile("  14  1  .26E-01 .11E-01"), 14, "14.dat");
    ASSERT_EQ(element.Orbitals.size(), 1u);
    EXPECT_DOUBLE_EQ(element.RelativisticCorrection, 0.026);
    EXPECT_DOUBLE_EQ(element.KissPrattCorrection, 0.011);
    EXPECT_EQ(element.Orbitals[0].PointCount, 11);
    EXPECT_NEAR(element.Orbitals[0].BindingEnergyHartree, 67.5783, 1e-4);
    EXPECT_NEAR(element.Orbitals[0].TabulatedEnergies[0], 39.201, 1e-3);
    EXPECT_NEAR(element.Orbitals[0].CrossSections[10], 1.4254e5, 10);

    ElementTables tables;
    StoreCromerLibermanElement(element, tables);
    EXPECT_EQ(tables.OrbitalCount[14], 1);
    EXPECT_EQ(tables.PointEnergy[14][1][1], 80);
    EXPECT_EQ(tables.PointEnergy[14][1][5], 1.0);
    EXPECT_NEAR(tables.EdgeEnergy[14][1], 1.83881, 1e-5);
}

TEST(CromerLibermanFile, RefusesMalformedText) {
    struct Case {
        std::string text;
        const char* problem;
    };
    const std::string orbital = SILICON_ORBITAL_LINES;
    const Case cases[] = {
        {"", "PAD"},
        {"Si data\n  14  1  .26E-01 .11E-01\n" + orbital, "PAD"},
        {OneOrbitalFile("  14  1  .26E-01"), "relcor"},
        {OneOrbitalFile("  14  1  .26E-01 1.1.1"), "malformed"},
        {OneOrbitalFile("  15  1  .26E-01 .11E-01"), "not 14"},
        {OneOrbitalFile("  14  25  .26E-01 .11E-01"), "orbital count"},
        {OneOrbitalFile("  14  2  .26E-01 .11E-01"), "two lines"},
        {OneOrbitalFile("  14  1  .26E-01 .11E-01").substr(0, 120) + "\n!abc\n", "packed numbers"},
        {"# PAD\n  14  1  .26E-01 .11E-01\n!" + orbital.substr(2), "packed numbers"},
    };
    for (const Case& c : cases) EXPECT_SOURCE_ERROR(ParseCromerLibermanText(c.text, 14, "cldata/14.dat"), "14.dat", c.problem);

    // A point count other than 10 or 11 (here 12).
    std::string twelve = OneOrbitalFile("  14  1  .26E-01 .11E-01");
    twelve.replace(twelve.find("!T.zR%%%%") + 1, 8, "T0I%%%%%");
    EXPECT_SOURCE_ERROR(ParseCromerLibermanText(twelve, 14, "14.dat"), "14.dat, line 3", "10 or 11");
}

constexpr const char* ATOMSF_SAMPLE =
    "AD  comment\n"
    "H     \n"
    "         1         1        0.003038\n"
    "        0.493002        0.322912        0.140191        0.040810\n"
    "       10.510900       26.125700        3.142360       57.799698\n"
    "        0.000000        0.000000        0.000000        0.000000\n";

TEST(FormFactorLibrary, TakesTheNeutralAtomsAndNamesMissingOnes) {
    std::string text = ATOMSF_SAMPLE;
    for (int z = 2; z <= MAX_ATOMIC_NUMBER; ++z) {
        // An ion before the neutral atom, and an entry with the symbol but another IWT.
        text += std::string(ElementSymbols[z]) + "+1\n " + std::to_string(z) + " 0 9\n1 1 1 1\n1 1 1 1\n0 0 0 0\n";
        text += std::string(ElementSymbols[z]) + "\n 0 0 9\n1 1 1 1\n1 1 1 1\n0 0 0 0\n";
        text += std::string(ElementSymbols[z]) + "   \n " + std::to_string(z) + " " + std::to_string(z) +
                " 0.5\n1 2 3 4\n5 6 7 8\n0 0 0 0\n";
    }
    const FormFactorTable table = ParseFormFactorLibrary(text, "atomsf.lib");
    EXPECT_DOUBLE_EQ(table[1][0], 0.493002);
    EXPECT_DOUBLE_EQ(table[1][1], 10.5109);
    EXPECT_DOUBLE_EQ(table[1][8], 0.003038);
    const FormFactorCoefficients iron = {1, 5, 2, 6, 3, 7, 4, 8, 0.5};
    EXPECT_EQ(table[26], iron);

    EXPECT_SOURCE_ERROR(ParseFormFactorLibrary(ATOMSF_SAMPLE, "atomsf.lib"), "atomsf.lib", "He (Z = 2)");
    EXPECT_SOURCE_ERROR(ParseFormFactorLibrary(std::string(ATOMSF_SAMPLE) + "He\n", "atomsf.lib"), "atomsf.lib",
                        "five lines");
    std::string broken = ATOMSF_SAMPLE;
    broken.replace(broken.find("26.125700"), 9, "26,125700");
    EXPECT_SOURCE_ERROR(ParseFormFactorLibrary(broken, "atomsf.lib"), "atomsf.lib, line 5", "26,125700");
}

TEST(AtomicMasses, MatchesMassesToAtomicNumbers) {
    std::string text = "<list>\n<atom id=\"Xx\">\n<scalar dictRef=\"bo:atomicNumber\">0</scalar>"
                       "<scalar dictRef=\"bo:mass\">0.0</scalar></atom>\n";
    for (int z = MAX_ATOMIC_NUMBER; z >= 1; --z) {
        text += "  <atom id=\"E\">\n    <scalar dataType=\"xsd:Integer\" dictRef=\"bo:atomicNumber\">" +
                std::to_string(z) + "</scalar>\n";
        text += "    <scalar dataType=\"xsd:float\" dictRef=\"bo:exactMass\" units=\"units:atmass\">1</scalar>\n";
        text += "    <scalar dataType=\"xsd:float\" dictRef=\"bo:mass\" units=\"units:atmass\" errorValue=\"2\">" +
                std::to_string(2 * z + 0.5) + "</scalar>\n  </atom>\n";
    }
    const AtomicMassTable masses = ParseAtomicMasses(text + "</list>\n", "elements.xml");
    EXPECT_DOUBLE_EQ(masses[14], 28.5);
    EXPECT_DOUBLE_EQ(masses[92], 184.5);

    std::string noUranium = text;
    noUranium.replace(noUranium.find(">92<"), 4, ">93<");
    EXPECT_SOURCE_ERROR(ParseAtomicMasses(noUranium, "elements.xml"), "elements.xml", "92 (U)");
    std::string badMass = text;
    badMass.replace(badMass.find("184.5"), 5, "heavy");
    EXPECT_SOURCE_ERROR(ParseAtomicMasses(badMass, "elements.xml"), "elements.xml", "atomic number 92");
}

struct RunResult {
    int exitCode = -1;
    std::string output;
};

RunResult RunBuilder(const std::string& arguments) {
    const std::string tool = test::BinDir() + "/../tools/velarix-databuild";
    RunResult result;
    std::FILE* pipe = ::popen(("'" + tool + "' " + arguments + " 2>&1").c_str(), "r");
    if (pipe == nullptr) return result;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) result.output += buffer;
    const int status = ::pclose(pipe);
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

TEST(DataBuilder, MissingOrBrokenSourcesStopWithoutAFile) {
    test::TemporaryFolder folder;
    folder.Write("14.dat", "# Si  CL data / PAD Format npack = 8\n  14  6  .26E-01 .11E-01\n!garbage\n");
    std::filesystem::create_directory(folder.File("cldata"));
    for (int z = 4; z <= MAX_ATOMIC_NUMBER; ++z) {
        const std::string name = CromerLibermanPath(folder.File("cldata"), z);
        std::filesystem::copy_file(CromerLibermanPath(CROMER_LIBERMAN_DIRECTORY, z), name);
    }
    std::filesystem::copy_file(folder.File("14.dat"), folder.File("cldata/14.dat"),
                               std::filesystem::copy_options::overwrite_existing);

    const std::string output = folder.File("Velarix.Data");
    struct Case {
        std::string options;
        std::string named;
    };
    const Case cases[] = {
        {"--atomsf '" + folder.File("none.lib") + "'", folder.File("none.lib")},
        {"--elements '" + folder.File("14.dat") + "'", folder.File("14.dat")},
        {"--cldata '" + folder.File("nowhere") + "'", folder.File("nowhere") + "/04.dat"},
        {"--cldata '" + folder.File("cldata") + "'", folder.File("cldata") + "/14.dat"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunBuilder("'" + output + "' " + c.options);
        EXPECT_NE(run.exitCode, 0) << c.options;
        EXPECT_NE(run.output.find(c.named), std::string::npos) << run.output;
    }
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder.Path()), {}), 2) << "no output, no temporary";

    folder.Write("Velarix.Data", "previous");
    RunBuilder("'" + output + "' --atomsf /nonexistent");
    EXPECT_EQ(folder.Read("Velarix.Data"), "previous");
}

}  // namespace
}  // namespace velarix::databuild
