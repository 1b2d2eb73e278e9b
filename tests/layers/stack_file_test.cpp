// The layer-stack file: the example read, every refusal with its line, the text
// written back read as the same stack, and names resolved to materials (the crystal library
// of the source tree, test materials for the refusals).

#include "layers/stack_file.h"
#include "layers/stack_materials.h"

#include <string>

#include <gtest/gtest.h>

#include "tests/layers/test_materials.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

constexpr const char* EXAMPLE =
    "# text after '#' is a comment; one item a line, from the substrate up\n"
    "substrate GaAs surface 0 0 1          # a library name or a structure file; surface optional\n"
    "layer GaAs:InAs:0.2 50                # In0.2Ga0.8As (x of the second), 50 nm, pseudomorphic\n"
    "\n"
    "layer AlAs 20 relaxation 0.5          # a plain material, 20 nm, half relaxed\n"
    "repeat 10                             # a superlattice: the layers up to 'end', 10 times\n"
    "layer GaAs 5\r\n"
    "LAYER AlAs, 5\n"
    "end\n";

TEST(StackFileTest, ReadsTheExample) {
    const StackReadResult read = ParseStackText(EXAMPLE);
    ASSERT_TRUE(read.Stack.has_value()) << read.Problem;
    const StackDescription& s = *read.Stack;
    EXPECT_EQ(s.Substrate, "GaAs");
    EXPECT_EQ(s.Surface, (SurfaceIndices{0, 0, 1}));
    EXPECT_EQ(s.SubstrateLine, 2);
    ASSERT_EQ(s.Groups.size(), 3u);
    const StackLayerEntry& ingaas = s.Groups[0].Layers.at(0);
    EXPECT_EQ(ingaas.Material.First, "GaAs");
    EXPECT_EQ(ingaas.Material.Second, "InAs");
    EXPECT_EQ(ingaas.Material.X, 0.2);
    EXPECT_EQ(ingaas.ThicknessNm, 50);
    EXPECT_EQ(ingaas.Relaxation, 0);
    EXPECT_EQ(ingaas.Line, 3);
    EXPECT_EQ(s.Groups[1].Layers.at(0).Relaxation, 0.5);
    EXPECT_EQ(s.Groups[1].Layers.at(0).Line, 5);
    EXPECT_TRUE(s.Groups[2].Repeated);
    EXPECT_EQ(s.Groups[2].Repeat, 10);
    ASSERT_EQ(s.Groups[2].Layers.size(), 2u);
    EXPECT_EQ(s.Groups[2].Layers[1].Material.First, "AlAs");
    EXPECT_EQ(s.Groups[2].Layers[1].Line, 8);
}

TEST(StackFileTest, WrittenTextReadsBackTheSame) {
    StackDescription stack = *ParseStackText(EXAMPLE).Stack;
    stack.Surface = {1, -1, 1};
    stack.Groups[0].Layers[0].Material.X = 0.1 + 0.2;  // 0.30000000000000004 survives
    stack.Groups[0].Layers[0].ThicknessNm = 1.0 / 3;
    const std::string text = StackText(stack);
    const StackReadResult again = ParseStackText(text);
    ASSERT_TRUE(again.Stack.has_value()) << again.Problem << "\n" << text;
    EXPECT_EQ(StackText(*again.Stack), text);
    EXPECT_EQ(again.Stack->Surface, stack.Surface);
    EXPECT_EQ(again.Stack->Groups[0].Layers[0].Material.X, 0.1 + 0.2);
    EXPECT_EQ(again.Stack->Groups[0].Layers[0].ThicknessNm, 1.0 / 3);
    EXPECT_EQ(again.Stack->Groups.size(), 3u);

    test::TemporaryFolder folder;
    const std::string path = folder.File("stack.txt");
    folder.Write("stack.txt", std::string(100000, 'x'));  // a longer file before it
    ASSERT_EQ(WriteStackFile(path, stack), FileWriteResult::Written);
    EXPECT_EQ(folder.Read("stack.txt"), text);
    const StackReadResult read = ReadStackFile(path);
    ASSERT_TRUE(read.Stack.has_value()) << read.Problem;
    EXPECT_EQ(StackText(*read.Stack), text);
    EXPECT_NE(ReadStackFile(folder.File("none.txt")).Problem.find("no such file"), std::string::npos);
}

struct BadStack {
    const char* Text;
    const char* Expected;  // the whole message starts with "line N: " and holds this
};

class BadStackTest : public testing::TestWithParam<BadStack> {};

TEST_P(BadStackTest, RefusedWithTheLine) {
    const StackReadResult read = ParseStackText(GetParam().Text);
    EXPECT_FALSE(read.Stack.has_value());
    EXPECT_NE(read.Problem.find(GetParam().Expected), std::string::npos) << read.Problem;
}

INSTANTIATE_TEST_SUITE_P(
    Refusals, BadStackTest,
    testing::Values(BadStack{"substrate GaAs\nlayer AlAs -5\n", "line 2: the thickness"},
                    BadStack{"substrate GaAs\nlayer AlAs 5nm\n", "line 2: the thickness"},
                    BadStack{"substrate GaAs\n\n# x\nlayer GaAs:InAs:1.5 10\n", "line 4: the fraction x"},
                    BadStack{"substrate GaAs\nlayer GaAs:InAs:-0.1 10\n", "line 2: the fraction x"},
                    BadStack{"substrate GaAs\nlayer GaAs:InAs 10\n", "line 2: an alloy is written A:B:x"},
                    BadStack{"substrate GaAs\nlayer AlAs 5 relaxation 2\n", "line 2: the relaxation"},
                    BadStack{"substrate GaAs\nlayer AlAs 5 strain 2\n", "line 2: after the thickness"},
                    BadStack{"substrate GaAs\nlayer AlAs\n", "line 2: layer MATERIAL THICKNESS"},
                    BadStack{"layer AlAs 5\nsubstrate GaAs\n", "line 1: the stack starts with its substrate"},
                    BadStack{"substrate GaAs\nsubstrate InP\n", "line 2: a second substrate"},
                    BadStack{"substrate GaAs surface 0 0 0\n", "line 1: surface 0 0 0"},
                    BadStack{"substrate GaAs surface 0 0 x\n", "line 1: surface takes whole numbers"},
                    BadStack{"substrate GaN surface 1 0 0 1\n", "line 1: in surface H K I L"},
                    BadStack{"substrate GaAs\nrepeat 3\nlayer AlAs 5\nrepeat 2\n", "line 4: repeat groups do not nest"},
                    BadStack{"substrate GaAs\nrepeat 3\nlayer AlAs 5\n", "line 3: the repeat group begun on line 2"},
                    BadStack{"substrate GaAs\nrepeat 0\n", "line 2: repeat needs a count"},
                    BadStack{"substrate GaAs\nrepeat 2\nend\n", "line 3: the repeat group holds no layer"},
                    BadStack{"substrate GaAs\nend\n", "line 2: end without repeat"},
                    BadStack{"substrate GaAs\nwell AlAs 5\n", "line 2: unknown keyword \"well\""},
                    BadStack{"# nothing\n", "names no substrate"},
                    // nm -> Å of 1e308 overflowed into a curve of NaN
                    BadStack{"substrate GaAs\nlayer AlAs 1e308\n",
                             "line 2: the thickness must be a number of nm from 0 to 1000000000 (1 mm), not \"1e308\""},
                    BadStack{"substrate GaAs\nlayer AlAs 1000000001\n", "line 2: the thickness"},
                    // written out, 10^8 layers ran out of memory after a minute
                    BadStack{"substrate GaAs\nrepeat 100000\nlayer AlAs 5\nlayer GaAs 5\nlayer InAs 5\nlayer InP 5\n"
                             "layer AlAs 5\nlayer GaAs 5\nlayer InAs 5\nlayer InP 5\nlayer AlAs 5\nlayer GaAs 5\n"
                             "layer InP 5\nend\n",
                             "line 13: with its repeats written out the stack holds more than 1000000 layers"}));

TEST(StackFileTest, TakesTheLimitsAndBlanksControlCharacters) {
    std::string text = "substrate GaAs\nlayer AlAs 1e9\nrepeat 100000\n";
    for (int i = 0; i < 9; ++i) text += "layer GaAs 5\n";
    text += "end\nlayer InAs 1\n";
    const StackReadResult read = ParseStackText(text);
    ASSERT_TRUE(read.Stack.has_value()) << read.Problem;
    EXPECT_EQ(read.Stack->Groups.front().Layers.front().ThicknessNm, 1e9);

    // ESC and NUL reach no name: they part words as blanks do.
    const StackReadResult blanked = ParseStackText(std::string("substrate GaAs\x1b\nlayer \0AlAs 5\n", 30));
    ASSERT_TRUE(blanked.Stack.has_value()) << blanked.Problem;
    EXPECT_EQ(blanked.Stack->Substrate, "GaAs");
    EXPECT_EQ(MaterialText(blanked.Stack->Groups.front().Layers.front().Material), "AlAs");
    const StackReadResult refused = ParseStackText("substrate GaAs\nbad\x1b]0;title\x07 1\n");
    EXPECT_EQ(refused.Problem.find('\x1b'), std::string::npos) << refused.Problem;
    EXPECT_EQ(refused.Problem.find('\x07'), std::string::npos) << refused.Problem;
}

// A lookup of the test materials by name.
MaterialLookup TestLookup() {
    return [](const std::string& name, std::string* problem) -> std::optional<EpitaxialMaterial> {
        for (EpitaxialMaterial (*make)() : {test::GaAs, test::AlAs, test::InAs, test::InP, test::Si, test::Ge,
                                            test::GaN, test::AlN}) {
            EpitaxialMaterial m = make();
            if (m.Name == name) return m;
        }
        *problem = "unknown material \"" + name + "\"";
        return std::nullopt;
    };
}

TEST(ResolveStackTest, MaterialsAndRefusalsWithTheirLines) {
    std::string problem;
    const auto stack = ResolveStack(*ParseStackText(EXAMPLE).Stack, TestLookup(), &problem);
    ASSERT_TRUE(stack.has_value()) << problem;
    EXPECT_EQ(ExpandLayers(*stack).size(), 22u);
    EXPECT_EQ(stack->Groups[0].Layers[0].Material.Name, "GaAs:InAs:0.2");
    EXPECT_NEAR(stack->Groups[0].Layers[0].Material.Structure.A, 0.8 * 5.65325 + 0.2 * 6.0583, 1e-12);

    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"substrate GaAs\nlayer AlAs 5\nlayer InSb 5\n", "line 3: unknown material \"InSb\""},
        {"substrate GaSb\nlayer AlAs 5\n", "line 1: unknown material \"GaSb\""},
        {"substrate GaAs\nlayer GaAs:Si:0.5 5\n", "line 2: An alloy mixes two crystals of one structure type"},
        {"substrate GaAs\nrepeat 2\nlayer AlAs 5\nlayer GaN 5\nend\n", "line 4: GaN is not of the substrate's"},
        {"substrate GaAs surface 1 1 2\nlayer AlAs 5\n", "line 1: The strain of a cubic layer is known for"},
        {"substrate GaN surface 1 0 -1 1\nlayer GaN:AlN:0.3 5\n", "line 1: The strain of a hexagonal layer"},
    };
    for (const auto& c : cases) {
        const StackReadResult read = ParseStackText(c.Text);
        ASSERT_TRUE(read.Stack.has_value()) << read.Problem;
        EXPECT_FALSE(ResolveStack(*read.Stack, TestLookup(), &problem));
        EXPECT_NE(problem.find(c.Expected), std::string::npos) << problem;
    }
    // A bare substrate on any surface is fine: nothing has to be strained.
    EXPECT_TRUE(ResolveStack(*ParseStackText("substrate GaAs surface 1 1 2\n").Stack, TestLookup(), &problem));
}

// The library of the source tree: InGaAs on GaAs and SiGe on Si strained with its constants.
TEST(ResolveStackTest, LibraryNamesAndStructureFiles) {
    RecordingReporter messages;
    const std::vector<LibraryCrystal> library = ReadCrystalLibrary(test::SourceDir() + "/crystals", messages);
    const LibraryCrystal* gaas = FindCrystal(library, "GaAs");
    const LibraryCrystal* inas = FindCrystal(library, "InAs");
    if (gaas == nullptr || inas == nullptr) GTEST_SKIP() << "the library lacks GaAs or InAs";
    const MaterialLookup lookup = LibraryMaterialLookup(library, test::SourceDir() + "/examples", messages);
    std::string problem;
    // A structure file serves as a layer, but without elastic constants it cannot be strained.
    const auto stack = ResolveStack(*ParseStackText("substrate gaas\nlayer silicon.struct 10\n").Stack, lookup, &problem);
    ASSERT_TRUE(stack.has_value()) << problem;
    const EpitaxialMaterial& silicon = stack->Groups[0].Layers[0].Material;
    EXPECT_EQ(silicon.StructureType, "");
    EXPECT_FALSE(StrainCell(silicon, {0, 0, 1}, 293.15, gaas->A, 0, &problem));
    EXPECT_NE(problem.find("needs its elastic constants C11, C12"), std::string::npos) << problem;

    const auto ingaas = ResolveStack(*ParseStackText("substrate GaAs\nlayer GaAs:InAs:0.2 50\n").Stack, lookup, &problem);
    ASSERT_TRUE(ingaas.has_value()) << problem;
    const EpitaxialMaterial& layer = ingaas->Groups[0].Layers[0].Material;
    EXPECT_EQ(layer.StructureType, "zincblende");
    const double a = 0.8 * gaas->A + 0.2 * inas->A;
    const double d = 2 * (0.8 * gaas->Elastic.C12 + 0.2 * inas->Elastic.C12) /
                     (0.8 * gaas->Elastic.C11 + 0.2 * inas->Elastic.C11);
    const auto strained = StrainCell(layer, {0, 0, 1}, 293.15,
                                     ingaas->Substrate.Structure.A * ThermalScale(ingaas->Substrate.Structure, 293.15),
                                     0, &problem);
    ASSERT_TRUE(strained.has_value()) << problem;
    const double parallel = gaas->A / a - 1;
    EXPECT_NEAR(strained->NormalLattice, a * (1 - d * parallel), 1e-9);

    // A structure file as the substrate; a name neither in the library nor a file.
    EXPECT_TRUE(ResolveStack(*ParseStackText("substrate silicon.struct\n").Stack, lookup, &problem)) << problem;
    EXPECT_FALSE(ResolveStack(*ParseStackText("substrate Unobtainium\n").Stack, lookup, &problem));
    EXPECT_NE(problem.find("line 1: no crystal \"Unobtainium\" in the library"), std::string::npos) << problem;
    EXPECT_NE(problem.find("no structure file"), std::string::npos) << problem;
}

}  // namespace
}  // namespace velarix
