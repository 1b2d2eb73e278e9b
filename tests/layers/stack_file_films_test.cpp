// Amorphous films, amorphous substrates and roughness in the layer-stack file: read, written
// back the same, refused with their line where wrong; the stacks of before read as before;
// diffraction refuses amorphous media; reflectivity resolves every medium to its atoms and
// density (crystals from their cell, alloys from the mixed cell, films from formula and density).

#include <string>

#include <gtest/gtest.h>

#include "layers/reflectivity_stack.h"
#include "layers/stack_file.h"
#include "layers/stack_materials.h"
#include "tests/layers/test_materials.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

constexpr const char* MIRROR =
    "substrate amorphous SiO2 2.2 roughness 0.3   # a glass substrate\n"
    "repeat 20\n"
    "film W 19.3 1.2 roughness 0.35\n"
    "FILM B4C 2.52, 2.1\n"
    "end\n"
    "film Co0.5Fe0.5 8.1 3.5 roughness 0.4\n";

TEST(StackFileFilmsTest, ReadsFilmsAmorphousSubstratesAndRoughness) {
    const StackReadResult read = ParseStackText(MIRROR);
    ASSERT_TRUE(read.Stack) << read.Problem;
    const StackDescription& s = *read.Stack;
    EXPECT_TRUE(s.SubstrateIsAmorphous());
    EXPECT_EQ(s.Substrate, "SiO2");
    EXPECT_EQ(s.SubstrateDensityGcm3, 2.2);
    EXPECT_EQ(s.SubstrateRoughnessNm, 0.3);
    ASSERT_EQ(s.Groups.size(), 2u);
    EXPECT_EQ(s.Groups[0].Repeat, 20);
    const StackLayerEntry& w = s.Groups[0].Layers.at(0);
    EXPECT_TRUE(w.IsAmorphous());
    EXPECT_EQ(w.Material.First, "W");
    EXPECT_EQ(w.DensityGcm3, 19.3);
    EXPECT_EQ(w.ThicknessNm, 1.2);
    EXPECT_EQ(w.RoughnessNm, 0.35);
    EXPECT_EQ(s.Groups[0].Layers.at(1).RoughnessNm, 0);
    EXPECT_EQ(s.Groups[1].Layers.at(0).Material.First, "Co0.5Fe0.5");

    const std::string text = StackText(s);
    const StackReadResult again = ParseStackText(text);
    ASSERT_TRUE(again.Stack) << again.Problem << "\n" << text;
    EXPECT_EQ(StackText(*again.Stack), text);
    EXPECT_NE(text.find("substrate amorphous SiO2 2.2 roughness 0.3\n"), std::string::npos) << text;
    EXPECT_NE(text.find("film W 19.3 1.2 roughness 0.35\n"), std::string::npos) << text;

    // Roughness on crystalline layers and substrates, in either order with the other options.
    const auto read2 = ParseStackText("substrate Si roughness 0.2 surface 1 1 1\nlayer Si:Ge:0.3 50 roughness 0.5 "
                                      "relaxation 0.25\n");
    ASSERT_TRUE(read2.Stack) << read2.Problem;
    EXPECT_EQ(read2.Stack->SubstrateRoughnessNm, 0.2);
    EXPECT_EQ(read2.Stack->Surface, (SurfaceIndices{1, 1, 1}));
    EXPECT_EQ(read2.Stack->Groups[0].Layers[0].RoughnessNm, 0.5);
    EXPECT_EQ(read2.Stack->Groups[0].Layers[0].Relaxation, 0.25);
    EXPECT_EQ(ParseStackText(StackText(*read2.Stack)).Stack->Groups[0].Layers[0].RoughnessNm, 0.5);
}

TEST(StackFileFilmsTest, EarlierStacksMeanWhatTheyMeant) {
    // A material named "amorphous" (a file) stays a material, as before.
    for (const char* text : {"substrate amorphous\n", "substrate amorphous surface 1 1 1\n"}) {
        const StackReadResult read = ParseStackText(text);
        ASSERT_TRUE(read.Stack) << read.Problem;
        EXPECT_FALSE(read.Stack->SubstrateIsAmorphous());
        EXPECT_EQ(read.Stack->Substrate, "amorphous");
    }
    const StackReadResult read = ParseStackText("substrate GaN surface 0 0 0 1\nlayer AlN 5 relaxation 1\n");
    ASSERT_TRUE(read.Stack) << read.Problem;
    EXPECT_EQ(read.Stack->Surface, (SurfaceIndices{0, 0, 1}));
    EXPECT_EQ(read.Stack->SubstrateRoughnessNm, 0);
    EXPECT_EQ(read.Stack->Groups[0].Layers[0].RoughnessNm, 0);
    EXPECT_FALSE(read.Stack->Groups[0].Layers[0].IsAmorphous());
    // Written as before: no roughness where there is none.
    EXPECT_EQ(StackText(*read.Stack).find("roughness"), std::string::npos);
}

TEST(StackFileFilmsTest, RefusalsSayWhereAndWhy) {
    const struct {
        const char* Text;
        const char* Expected;
    } cases[] = {
        {"substrate Si\nfilm SiO2 2.2\n", "line 2: film FORMULA DENSITY THICKNESS"},
        {"substrate Si\nfilm sio2 2.2 3\n", "line 2: cannot read the formula"},
        {"substrate Si\nfilm SiO2 0 3\n", "line 2: the density"},
        {"substrate Si\nfilm SiO2 nan 3\n", "line 2: the density"},
        {"substrate Si\nfilm SiO2 31 3\n", "line 2: the density"},
        {"substrate Si\nfilm SiO2 2.2 -3\n", "line 2: the thickness"},
        {"substrate Si\nfilm SiO2 2.2 3 roughness -1\n", "line 2: the roughness"},
        {"substrate Si\nfilm SiO2 2.2 3 roughness 1e999\n", "line 2: the roughness"},
        {"substrate Si\nfilm SiO2 2.2 3 roughness 2000\n", "line 2: the roughness"},
        {"substrate Si\nfilm SiO2 2.2 3 relaxation 1\n", "line 2: after the thickness only: roughness S"},
        {"substrate Si\nfilm SiO2 2.2 3 roughness 1 roughness 2\n", "line 2: after the thickness only"},
        {"substrate Si\nlayer Si 3 roughness\n", "line 2: layer MATERIAL THICKNESS"},
        {"substrate Si roughness x\n", "line 1: the roughness"},
        {"substrate Si roughness 1 roughness 1\n", "line 1: after the substrate only"},
        {"substrate amorphous SiO2 2.2 surface 0 0 1\n", "line 1: after an amorphous substrate only: roughness"},
        {"substrate amorphous SiO2 0 roughness 1\n", "line 1: the density"},
        {"substrate amorphous Quartz 2.6\n", "line 1: cannot read the formula"},
    };
    for (const auto& c : cases) {
        const StackReadResult read = ParseStackText(c.Text);
        EXPECT_FALSE(read.Stack) << c.Text;
        EXPECT_NE(read.Problem.find(c.Expected), std::string::npos) << c.Text << " -> " << read.Problem;
    }
}

MaterialLookup TestLookup() {
    return [](const std::string& name, std::string* problem) -> std::optional<EpitaxialMaterial> {
        for (EpitaxialMaterial (*make)() : {test::GaAs, test::AlAs, test::InAs, test::Si, test::Ge}) {
            EpitaxialMaterial m = make();
            if (m.Name == name) return m;
        }
        *problem = "unknown material \"" + name + "\"";
        return std::nullopt;
    };
}

TEST(StackFileFilmsTest, DiffractionRefusesAmorphousMedia) {
    std::string problem;
    EXPECT_FALSE(ResolveStack(*ParseStackText("substrate GaAs\nlayer AlAs 5\nfilm SiO2 2.2 3\n").Stack, TestLookup(),
                              &problem));
    EXPECT_NE(problem.find("line 3: the amorphous film SiO2 is for reflectivity"), std::string::npos) << problem;
    EXPECT_FALSE(ResolveStack(*ParseStackText("substrate amorphous SiO2 2.2\n").Stack, TestLookup(), &problem));
    EXPECT_NE(problem.find("line 1: the amorphous substrate SiO2"), std::string::npos) << problem;
    // Roughness is reflectivity's: diffraction reads past it.
    EXPECT_TRUE(ResolveStack(*ParseStackText("substrate GaAs roughness 1\nlayer AlAs 5 roughness 0.5\n").Stack,
                             TestLookup(), &problem))
        << problem;
}

class CompositionStackTest : public testing::Test {
protected:
    static void SetUpTestSuite() { tables = test::SharedGeneratedTables(); }
    void SetUp() override {
        if (tables == nullptr) GTEST_SKIP() << "Velarix.Data not built";
    }
    static inline const ElementTables* tables = nullptr;
};

TEST_F(CompositionStackTest, MediaFromCellsAlloysAndFormulas) {
    std::string problem;
    const auto stack = ResolveCompositionStack(
        *tables,
        *ParseStackText("substrate GaAs roughness 0.3\nrepeat 3\nlayer GaAs:InAs:0.2 10 roughness 0.2\n"
                        "film SiO2 2.2 1\nend\nfilm SiO2 2.2 2 roughness 0.5\nlayer Si 4\n")
             .Stack,
        TestLookup(), &problem);
    ASSERT_TRUE(stack) << problem;
    // GaAs, the alloy, SiO2 (once, though named twice), Si.
    ASSERT_EQ(stack->Materials.size(), 4u);
    EXPECT_EQ(stack->Names[1], "GaAs:InAs:0.2");
    ASSERT_EQ(stack->Films.size(), 8u);
    EXPECT_EQ(stack->SubstrateRoughnessNm, 0.3);
    EXPECT_EQ(stack->Films[0].Material, 1u);
    EXPECT_EQ(stack->Films[0].RoughnessNm, 0.2);
    EXPECT_EQ(stack->Films[5].Material, 2u);
    EXPECT_EQ(stack->Films[6].Material, 2u);
    EXPECT_EQ(stack->Films[6].ThicknessNm, 2);
    EXPECT_EQ(stack->Films[6].RoughnessNm, 0.5);
    // GaAs 5.32 g/cm3; In0.2Ga0.8As, of the Vegard cell, denser.
    EXPECT_NEAR(stack->Materials[0].DensityGcm3, 5.317, 0.005);
    EXPECT_GT(stack->Materials[1].DensityGcm3, stack->Materials[0].DensityGcm3);
    EXPECT_EQ(stack->Materials[2].DensityGcm3, 2.2);

    RecordingReporter messages;
    const auto optics = OpticsOfStack(*tables, *stack, 8.048, {}, messages, &problem);
    ASSERT_TRUE(optics) << problem;
    EXPECT_EQ(optics->Films.size(), 8u);
    EXPECT_EQ(optics->Films[5].Optics.Delta, optics->Films[6].Optics.Delta);
    EXPECT_GT(optics->Substrate.Delta, optics->Films[5].Optics.Delta);

    EXPECT_FALSE(ResolveCompositionStack(*tables, *ParseStackText("substrate GaAs\nlayer GaAs:Si:0.5 5\n").Stack,
                                         TestLookup(), &problem));
    EXPECT_NE(problem.find("line 2: "), std::string::npos) << problem;
    EXPECT_FALSE(ResolveCompositionStack(*tables, *ParseStackText("substrate GaSb\n").Stack, TestLookup(), &problem));
    EXPECT_NE(problem.find("line 1: unknown material"), std::string::npos) << problem;
    EXPECT_FALSE(ResolveCompositionStack(
        *tables, *ParseStackText("substrate Si\nrepeat 100000\nfilm C 2 1\nfilm Si 2.3 1\nend\n").Stack, TestLookup(),
        &problem));
    EXPECT_NE(problem.find("line 2: more than 100000 films"), std::string::npos) << problem;
}

}  // namespace
}  // namespace velarix
