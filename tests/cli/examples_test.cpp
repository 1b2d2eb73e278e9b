// The crystals in examples/: each must read, and its cell must give the published density,
// which checks the lattice constants and the atom count together. Reflections that the space
// group forbids must cancel, which checks the positions.

#include <string>

#include <gtest/gtest.h>

#include "tests/support/generated_tables.h"
#include "core/element_data_file.h"
#include "base/file_replace.h"
#include "base/number_parse.h"
#include "calculation/prepared_calculation.h"
#include "structure/sample_structure.h"
#include "structure/structure_file.h"
#include "tests/support/test_paths.h"
#include "cli/velarix_calc.h"

namespace velarix::cli {
namespace {

struct Example {
    const char* file;
    double density;          // g/cm^3, published
    int atoms;
    std::array<int, 3> forbidden;  // extinct by the lattice centring or a glide
    std::array<int, 3> strong;
};

std::ostream& operator<<(std::ostream& out, const Example& e) { return out << e.file; }

class ExampleTest : public ::testing::TestWithParam<Example> {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    static inline const ElementTables* tables = nullptr;
};

TEST_P(ExampleTest, ReadsAndGivesThePublishedDensity) {
    ASSERT_NE(tables, nullptr);
    const Example& e = GetParam();
    const StructureReadResult read = ReadStructureFile(test::SourceDir() + "/examples/" + e.file);
    ASSERT_TRUE(read.Record) << "the reader refuses it";
    EXPECT_EQ(static_cast<int>(read.Record->Atoms.size()), e.atoms);
    EXPECT_GT(read.Record->DebyeTemperature, 0);
    const CrystalStructure structure = StructureFromRecord(*read.Record);

    RecordingReporter messages;
    PreparedCalculation prepared(*tables, &structure, "8.04798794", "293.15", 0, messages);
    const ReflectionResult forward = prepared.Evaluate(0, 0, 0, messages);
    ASSERT_EQ(forward.Outcome, CalculationOutcome::Completed);
    EXPECT_NEAR(forward.Values[DENSITY_FIELD], e.density, 0.015 * e.density);

    const auto [h0, k0, l0] = e.forbidden;
    const ReflectionResult forbidden = prepared.Evaluate(h0, k0, l0, messages);
    ASSERT_EQ(forbidden.Outcome, CalculationOutcome::Completed);
    EXPECT_LT(forbidden.Values[ABS_F_FIELD], 1e-6);

    const auto [h1, k1, l1] = e.strong;
    const ReflectionResult strong = prepared.Evaluate(h1, k1, l1, messages);
    ASSERT_EQ(strong.Outcome, CalculationOutcome::Completed);
    EXPECT_GT(strong.Values[ABS_F_FIELD], 0.2 * forward.Values[ABS_F_FIELD]);
    EXPECT_TRUE(messages.Messages.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Crystals, ExampleTest,
    ::testing::Values(Example{"silicon.struct", 2.329, 8, {2, 0, 0}, {2, 2, 0}},
                      Example{"germanium.struct", 5.323, 8, {2, 0, 0}, {2, 2, 0}},
                      Example{"diamond.struct", 3.515, 8, {2, 0, 0}, {1, 1, 1}},
                      Example{"gallium_arsenide.struct", 5.3176, 8, {1, 1, 0}, {2, 2, 0}},
                      Example{"lithium_fluoride.struct", 2.635, 8, {1, 0, 0}, {2, 0, 0}},
                      Example{"sapphire.struct", 3.987, 30, {0, 0, 3}, {1, 1, 3}}));

TEST(Examples, SiliconIsTheSampleFile) {
    std::string text;
    ASSERT_TRUE(ReadFileContents(test::SourceDir() + "/examples/silicon.struct", text));
    EXPECT_EQ(text, SampleStructureText());
}

}  // namespace
}  // namespace velarix::cli
