// velarix-calc rocking --layers and dynamical --layers, run in this process on stacks of the
// crystal library in the source tree.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/number_parse.h"
#include "cli/layer_stack_command.h"
#include "cli/velarix_calc.h"
#include "structure/sample_structure.h"
#include "tests/support/calc_run.h"
#include "tests/support/test_paths.h"

namespace velarix::cli {
namespace {

using ::testing::HasSubstr;

using test::CalcRun;
using test::Split;

double Number(const std::string& text) { return ParseNumber(text.c_str()); }

CalcRun Calc(const std::vector<std::string>& args) { return test::RunCalc(args); }

class LayerStackCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VELARIX_CRYSTALS", (test::SourceDir() + "/crystals").c_str(), 1);
        folder.Write("ingaas.stack", "substrate GaAs\nlayer GaAs:InAs:0.1 100\n");
    }
    void TearDown() override { unsetenv("VELARIX_CRYSTALS"); }
    std::string Stack() const { return folder.File("ingaas.stack"); }
    test::TemporaryFolder folder;
};

TEST_F(LayerStackCommandTest, DynamicalListsTheStrainOfEachLayer) {
    const CalcRun run = Calc({"dynamical", "--layers", Stack(), "--hkl", "0", "0", "4"});
    ASSERT_EQ(run.Status, EXIT_DONE) << run.Messages;
    ASSERT_EQ(run.Lines.size(), 3u);
    EXPECT_EQ(run.Lines[0] + "\n", STACK_LAYERS_HEADER);
    const std::vector<std::string> substrate = Split(run.Lines[1], '\t');
    const std::vector<std::string> layer = Split(run.Lines[2], '\t');
    ASSERT_EQ(layer.size(), 9u);
    EXPECT_EQ(substrate[0], "substrate");
    EXPECT_EQ(layer[1], "GaAs:InAs:0.1");
    EXPECT_EQ(substrate[8], "-");
    EXPECT_EQ(layer[8], "Vegard") << "no published bowing for InGaAs";
    EXPECT_EQ(layer[4], substrate[4]) << "pseudomorphic: the substrate's in-plane lattice";
    EXPECT_GT(Number(layer[5]), Number(substrate[5]));
    EXPECT_NEAR(Number(layer[6]), Number(layer[5]) / 4, 1e-6);
    // The layer's larger spacing puts its peak at a lower angle: Bragg's law, to first order.
    const double dd = Number(layer[6]) / Number(substrate[6]) - 1;
    const double theta = std::asin(1.540562 / (2 * Number(substrate[6])));
    EXPECT_NEAR(Number(layer[7]), -dd * std::tan(theta) * 206264.8, 0.05 * dd * std::tan(theta) * 206264.8);
}

TEST_F(LayerStackCommandTest, RockingCurveScansPolarizationAndResolution) {
    const std::vector<std::string> base = {"rocking", "--layers", Stack(), "--hkl", "0", "0", "4"};
    const CalcRun plain = Calc(base);
    ASSERT_EQ(plain.Status, EXIT_DONE) << plain.Messages;
    EXPECT_EQ(plain.Lines[0] + "\n", STACK_ROCKING_HEADER);
    EXPECT_EQ(plain.Lines.size(), 2002u);
    double peak = 0, peakAt = 0;
    for (std::size_t i = 1; i < plain.Lines.size(); ++i) {
        const auto cells = Split(plain.Lines[i], '\t');
        if (Number(cells[1]) > peak) {
            peak = Number(cells[1]);
            peakAt = Number(cells[0]);
        }
    }
    EXPECT_GT(peak, 0.5);
    EXPECT_GT(peakAt, 0);
    EXPECT_LT(peakAt, 20) << "the substrate's peak, at its refraction shift";

    auto at = [](const CalcRun& run, std::size_t row) { return Number(Split(run.Lines.at(row), '\t').at(1)); };
    auto with = [&](std::vector<std::string> extra) {
        std::vector<std::string> args = base;
        args.insert(args.end(), extra.begin(), extra.end());
        return Calc(args);
    };
    const CalcRun sigma = with({"--range", "-20:20:10"});
    const CalcRun pi = with({"--range", "-20:20:10", "--polarization", "pi"});
    const CalcRun mean = with({"--range", "-20:20:10", "--polarization", "unpolarized"});
    const CalcRun omega = with({"--range", "-20:20:10", "--scan", "omega"});

    ASSERT_EQ(sigma.Lines.size(), 6u) << sigma.Messages;
    for (std::size_t row = 1; row < 6; ++row) {
        EXPECT_NEAR(at(mean, row), (at(sigma, row) + at(pi, row)) / 2, 1e-7);
        EXPECT_EQ(at(omega, row), at(sigma, row)) << "0 0 4 is symmetric";
    }
    // A resolution wider than the substrate's peak lowers and widens it.
    const CalcRun sharp = with({"--range", "-40:60:0.5"});
    const CalcRun blurred = with({"--range", "-40:60:0.5", "--resolution", "30"});
    double sharpPeak = 0, blurredPeak = 0;
    for (std::size_t row = 1; row < sharp.Lines.size(); ++row) {
        sharpPeak = std::max(sharpPeak, at(sharp, row));
        blurredPeak = std::max(blurredPeak, at(blurred, row));
    }
    EXPECT_LT(blurredPeak, 0.6 * sharpPeak);

    // The structure file given as well is the substrate: the layer is strained to silicon.
    folder.Write("Sample.struct", std::string(SampleStructureText()));
    const CalcRun replaced =
        Calc({"dynamical", folder.File("Sample.struct"), "--layers", Stack(), "--hkl", "0", "0", "4"});
    ASSERT_EQ(replaced.Status, EXIT_DONE) << replaced.Messages;
    EXPECT_NEAR(Number(Split(replaced.Lines.at(2), '\t').at(4)), 5.4309, 1e-3);
}

// Every example stack reads, strains and reflects: 0 0 4 for the cubic ones, 0 0 2 for the
// wurtzites, with the layer peaks where the examples' comments put them.
TEST_F(LayerStackCommandTest, EveryExampleRuns) {
    const struct {
        const char* File;
        const char* Reflection;
        int Layer;          // the row of the layer whose peak is checked
        double Peak, Tolerance;  // arcsec
    } examples[] = {
        {"algaas-on-gaas.stack", "4", 1, -106, 10},    {"ingaas-on-inp.stack", "4", 1, -487, 10},
        {"sige-on-si.stack", "4", 1, -2793, 30},       {"gaas-alas-superlattice.stack", "4", 2, -346, 10},
        {"algan-on-gan.stack", "2", 1, 848, 20},
    };
    for (const auto& e : examples) {
        const std::string path = test::SourceDir() + "/examples/" + e.File;
        const CalcRun table = Calc({"dynamical", "--layers", path, "--hkl", "0", "0", e.Reflection});
        ASSERT_EQ(table.Status, EXIT_DONE) << e.File << ": " << table.Messages;
        EXPECT_NEAR(Number(Split(table.Lines.at(e.Layer + 1), '\t').at(7)), e.Peak, e.Tolerance) << e.File;
        const CalcRun curve = Calc({"rocking", "--layers", path, "--hkl", "0", "0", e.Reflection, "--range", "-50:50:10"});
        EXPECT_EQ(curve.Status, EXIT_DONE) << e.File << ": " << curve.Messages;
        EXPECT_EQ(curve.Lines.size(), 12u) << e.File;
    }
}

// A CIF with Velarix's items beside the stack file stands for a crystal outside the library: its
// elastic constants and structure type come along, so it strains and alloys as the library's own
// AlAs does. Without those items the same cell cannot enter an alloy.
TEST_F(LayerStackCommandTest, ACifWithVelarixItemsStrainsAndAlloysLikeTheLibrarysCrystal) {
    std::ifstream in(test::SourceDir() + "/crystals/AlAs.cif");
    std::stringstream text;
    text << in.rdbuf();
    ASSERT_FALSE(text.str().empty());
    folder.Write("Barrier.cif", text.str());
    folder.Write("library.stack", "substrate GaAs surface 0 0 1\nlayer GaAs:AlAs:0.3 500\n");
    folder.Write("file.stack", "substrate GaAs surface 0 0 1\nlayer GaAs:Barrier.cif:0.3 500\n");
    const CalcRun library = Calc({"dynamical", "--layers", folder.File("library.stack"), "--hkl", "0", "0", "4"});
    const CalcRun file = Calc({"dynamical", "--layers", folder.File("file.stack"), "--hkl", "0", "0", "4"});
    ASSERT_EQ(library.Status, EXIT_DONE) << library.Messages;
    ASSERT_EQ(file.Status, EXIT_DONE) << file.Messages;
    ASSERT_EQ(file.Lines.size(), 3u);
    const std::vector<std::string> fromLibrary = Split(library.Lines[2], '\t');
    const std::vector<std::string> fromFile = Split(file.Lines[2], '\t');
    ASSERT_EQ(fromFile.size(), fromLibrary.size());
    for (std::size_t column = 2; column < fromFile.size(); ++column)
        EXPECT_EQ(fromFile[column], fromLibrary[column]) << "column " << column;

    std::string bare = text.str();
    const std::size_t type = bare.find("_velarix_structure_type");
    ASSERT_NE(type, std::string::npos);
    bare.erase(type, bare.find('\n', type) - type);
    folder.Write("Bare.cif", bare);
    folder.Write("bare.stack", "substrate GaAs surface 0 0 1\nlayer GaAs:Bare.cif:0.3 500\n");
    const CalcRun refused = Calc({"dynamical", "--layers", folder.File("bare.stack"), "--hkl", "0", "0", "4"});
    EXPECT_EQ(refused.Status, EXIT_FAILED);
    EXPECT_THAT(refused.Messages, HasSubstr("one structure type"));
}

TEST_F(LayerStackCommandTest, RefusalsAndUsage) {
    folder.Write("bad.stack", "substrate GaAs\nlayer GaAs:InAs:1.3 10\n");
    CalcRun run = Calc({"rocking", "--layers", folder.File("bad.stack"), "--hkl", "0", "0", "4"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("bad.stack: line 2: the fraction x"));

    folder.Write("odd.stack", "substrate GaAs surface 1 1 2\nlayer InAs 10\n");
    run = Calc({"rocking", "--layers", folder.File("odd.stack"), "--hkl", "2", "2", "4"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("line 1: The strain of a cubic layer is known for (001), (111) and (011)"));

    run = Calc({"rocking", "--layers", Stack(), "--hkl", "0", "0", "4", "--scan", "angle"});
    EXPECT_EQ(run.Status, EXIT_USAGE);
    EXPECT_THAT(run.Messages, HasSubstr("omega or omega-2theta"));
    run = Calc({"rocking", "--layers", Stack(), "--hkl", "0", "0", "4", "--hkl", "0", "0", "2"});
    EXPECT_EQ(run.Status, EXIT_USAGE);
    run = Calc({"dynamical", "--layers", Stack(), "--hkl", "0", "0", "4", "--resolution", "5"});
    EXPECT_EQ(run.Status, EXIT_USAGE) << "a table has no resolution";
    run = Calc({"rocking", "--layers", Stack(), "--hkl", "1", "1", "1"});
    EXPECT_EQ(run.Status, EXIT_FAILED);
    EXPECT_THAT(run.Messages, HasSubstr("miss"));

    const std::vector<std::string_view> afterEnd = {"rocking", "--hkl", "0", "0", "4", "--", "--layers"};
    EXPECT_FALSE(IsLayerStackCommand(afterEnd));
}

// One arcsec is pi/648000 rad = 4.8481368 µrad: the same scan asked for in either unit gives
// the same curve and peaks, its offsets and header in the unit asked for.
// Stacks that used to print NaN, run out of memory, scan round the circle or put control
// characters on the terminal: each is refused with a message naming the limit, and no
// non-finite number is ever printed.
TEST_F(LayerStackCommandTest, ThicknessLayersRangeAndControlCharactersAreRefusedOrBlanked) {
    folder.Write("thick.stack", "substrate GaAs\nlayer AlAs 1e308\n");
    std::string huge = "substrate GaAs\nrepeat 100000\n";
    for (int i = 0; i < 1000; ++i) huge += "layer GaAs 5\n";
    folder.Write("huge.stack", huge + "end\n");
    folder.Write("escape.stack", "substrate GaAs\n\x1b[2Jwell\x1b[0m AlAs 100\n");
    const struct {
        std::vector<std::string> args;
        const char* problem;
    } cases[] = {
        {{"rocking", "--layers", folder.File("thick.stack"), "--hkl", "0", "0", "4"},
         "thick.stack: line 2: the thickness must be a number of nm from 0 to 1000000000 (1 mm), not \"1e308\""},
        {{"dynamical", "--layers", folder.File("huge.stack"), "--hkl", "0", "0", "4"},
         "huge.stack: line 13: with its repeats written out the stack holds more than 1000000 layers, the most a "
         "stack may hold"},
        {{"rocking", "--layers", Stack(), "--hkl", "0", "0", "4", "--range", "-1e6:1e6:1e5"},
         "The offsets take the glancing angle outside 0 to 90 degrees: with the substrate's Bragg angle at 33.0"},
        {{"rocking", "--layers", Stack(), "--hkl", "0", "0", "4", "--unit", "urad", "--range", "-1:1e7:1e6"},
         "microradians."},
        {{"rocking", "--layers", folder.File("escape.stack"), "--hkl", "0", "0", "4"}, "escape.stack: line 2: unknown keyword \"[2Jwell\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.args[2]);
        const CalcRun run = Calc(c.args);
        EXPECT_EQ(run.Status, EXIT_FAILED);
        EXPECT_EQ(run.Out, "");
        EXPECT_THAT(run.Messages, HasSubstr(c.problem));
        EXPECT_EQ(run.Messages.find('\x1b'), std::string::npos);
    }
    // Near backscattering (theta_B = 89.461 degrees: 90 degrees lie 1940 arcsec above) the
    // default range stops at 90 degrees instead of being refused.
    const CalcRun near90 = Calc({"rocking", "--layers", Stack(), "--hkl", "0", "0", "4", "--wavelength", "2.8265"});
    ASSERT_EQ(near90.Status, EXIT_DONE) << near90.Messages;
    ASSERT_GT(near90.Lines.size(), 100u);
    const double last = Number(Split(near90.Lines.back(), '\t').at(0));
    EXPECT_GT(last, 1900);
    EXPECT_LT(last, 1940);
    // Within the limits: the thickest layer gives finite numbers.
    folder.Write("thickest.stack", "substrate GaAs\nlayer GaAs:InAs:0.01 1e9\n");
    const CalcRun thickest = Calc({"rocking", "--layers", folder.File("thickest.stack"), "--hkl", "0", "0", "4"});
    ASSERT_EQ(thickest.Status, EXIT_DONE) << thickest.Messages;
    for (std::size_t i = 1; i < thickest.Lines.size(); ++i) {
        const double r = Number(Split(thickest.Lines[i], '\t').at(1));
        ASSERT_TRUE(std::isfinite(r) && r >= 0) << thickest.Lines[i];
    }
}

TEST_F(LayerStackCommandTest, MicroradiansAndArcsecondsGiveTheSameScan) {
    const double perArcsec = 4.8481368110953599;
    auto urad = [&](double arcsec) {
        char text[40];
        std::snprintf(text, sizeof text, "%.17g", arcsec * perArcsec);
        return std::string(text);
    };
    const std::string sige = test::SourceDir() + "/examples/sige-on-si.stack";
    const struct {
        const char* What;
        std::vector<std::string> Args;
        double Start, Stop, Step, Resolution;  // arcsec
    } cases[] = {
        {"symmetric", {"--layers", Stack(), "--hkl", "0", "0", "4"}, -600, 100, 25, 0},
        {"asymmetric omega", {"--layers", sige, "--hkl", "2", "2", "4", "--scan", "omega"}, -6000, 500, 250, 0},
        {"high incidence, pi, resolution",
         {"--layers", sige, "--hkl", "2", "2", "4", "--incidence", "high", "--polarization", "pi"}, -5000, 200, 20, 40},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.What);
        std::vector<std::string> arcsec = {"rocking"}, micro = {"rocking"};
        arcsec.insert(arcsec.end(), c.Args.begin(), c.Args.end());
        micro.insert(micro.end(), c.Args.begin(), c.Args.end());
        arcsec.insert(arcsec.end(), {"--range", urad(c.Start / perArcsec) + ":" + urad(c.Stop / perArcsec) + ":" +
                                                    urad(c.Step / perArcsec)});
        micro.insert(micro.end(),
                     {"--unit", "urad", "--range", urad(c.Start) + ":" + urad(c.Stop) + ":" + urad(c.Step)});
        if (c.Resolution > 0) {
            arcsec.insert(arcsec.end(), {"--resolution", urad(c.Resolution / perArcsec)});
            micro.insert(micro.end(), {"--resolution", urad(c.Resolution)});
        }
        const CalcRun inArcsec = Calc(arcsec), inMicro = Calc(micro);
        ASSERT_EQ(inArcsec.Status, EXIT_DONE) << inArcsec.Messages;
        ASSERT_EQ(inMicro.Status, EXIT_DONE) << inMicro.Messages;
        EXPECT_EQ(inArcsec.Lines.front(), "offset\treflectivity");
        EXPECT_EQ(inMicro.Lines.front(), "offset_urad\treflectivity");
        ASSERT_EQ(inMicro.Lines.size(), inArcsec.Lines.size());
        for (std::size_t row = 1; row < inArcsec.Lines.size(); ++row) {
            const auto a = Split(inArcsec.Lines[row], '\t'), u = Split(inMicro.Lines[row], '\t');
            EXPECT_NEAR(Number(u[0]), Number(a[0]) * perArcsec, 1e-6 * (1 + std::fabs(Number(u[0])))) << row;
            EXPECT_NEAR(Number(u[1]), Number(a[1]), 2e-8) << row;
        }

        // The layers' peaks, on the scan's axis.
        std::vector<std::string> table = {"dynamical"};
        table.insert(table.end(), c.Args.begin(), c.Args.end());
        const CalcRun peaks = Calc(table);
        table.insert(table.end(), {"--unit", "urad"});
        const CalcRun microPeaks = Calc(table);
        ASSERT_EQ(microPeaks.Status, EXIT_DONE) << microPeaks.Messages;
        EXPECT_EQ(Split(microPeaks.Lines.front(), '\t').at(7), "peak_offset_urad");
        ASSERT_EQ(microPeaks.Lines.size(), peaks.Lines.size());
        for (std::size_t row = 1; row < peaks.Lines.size(); ++row)
            EXPECT_NEAR(Number(Split(microPeaks.Lines[row], '\t').at(7)),
                        Number(Split(peaks.Lines[row], '\t').at(7)) * perArcsec, 1e-6);
    }

    // The default range covers the same peaks, its ends whole numbers of microradians (of
    // arcsec in arcsec).
    const CalcRun arcsec = Calc({"rocking", "--layers", Stack(), "--hkl", "0", "0", "4"});
    const CalcRun micro = Calc({"rocking", "--layers", Stack(), "--hkl", "0", "0", "4", "--unit", "urad"});
    ASSERT_EQ(micro.Status, EXIT_DONE) << micro.Messages;
    const double first = Number(Split(micro.Lines.at(1), '\t')[0]), last = Number(Split(micro.Lines.back(), '\t')[0]);
    EXPECT_EQ(first, std::floor(first));
    EXPECT_NEAR(last, std::ceil(last), 1e-6);
    EXPECT_NEAR(first, Number(Split(arcsec.Lines.at(1), '\t')[0]) * perArcsec, perArcsec + 1);
    EXPECT_NEAR(last, Number(Split(arcsec.Lines.back(), '\t')[0]) * perArcsec, perArcsec + 1);
}

// The strained layers' susceptibilities take f' and f'' from the source chosen.
TEST_F(LayerStackCommandTest, AnomalousSourceReachesEveryLayer) {
    const std::string inp = test::SourceDir() + "/examples/ingaas-on-inp.stack";
    const struct {
        std::vector<std::string> Args;
        std::size_t Column;  // one that depends on f'
        std::size_t Changed;  // in at least this many rows: the curve's, or the InGaAs layer's peak
    } commands[] = {
        {{"rocking", "--layers", inp, "--hkl", "0", "0", "4", "--range", "-600:100:50"}, 1, 12},
        {{"dynamical", "--layers", inp, "--hkl", "0", "0", "4"}, 7, 1},
    };
    for (const auto& c : commands) {
        SCOPED_TRACE(c.Args.front());
        auto with = [&](std::vector<std::string> extra) {
            std::vector<std::string> args = c.Args;
            args.insert(args.end(), extra.begin(), extra.end());
            return Calc(args);
        };
        const CalcRun plain = with({}), cl = with({"--anomalous", "cl"}), chantler = with({"--anomalous", "chantler"});
        ASSERT_EQ(chantler.Status, EXIT_DONE) << chantler.Messages;
        EXPECT_EQ(cl.Lines, plain.Lines);
        ASSERT_EQ(chantler.Lines.size(), plain.Lines.size());
        std::size_t changed = 0;
        for (std::size_t row = 1; row < plain.Lines.size(); ++row)
            changed += Split(chantler.Lines[row], '\t').at(c.Column) != Split(plain.Lines[row], '\t').at(c.Column);
        EXPECT_GE(changed, c.Changed);
        const CalcRun bad = with({"--anomalous", "nist"});
        EXPECT_EQ(bad.Status, EXIT_USAGE);
        EXPECT_THAT(bad.Messages, HasSubstr("--anomalous is cl or chantler"));
    }
}

TEST_F(LayerStackCommandTest, BadUnitsAndRangesAreUsageErrors) {
    const struct {
        std::vector<std::string> Extra;
        const char* Message;
    } cases[] = {
        {{"--unit", "mrad"}, "--unit is arcsec or urad, not \"mrad\""},
        {{"--unit", "URAD"}, "--unit is arcsec or urad, not \"URAD\""},
        {{"--unit"}, "option --unit needs a value"},
        {{"--range", "5:1:1"}, "--range (arcsec): The range ends below its start: from 5 to 1."},
        {{"--range", "1:5"}, "--range (arcsec): The offsets need START:STOP:STEP, not \"1:5\"."},
        {{"--range", "-1:1:0", "--unit", "urad"}, "--range (urad): The step must be a positive number, not \"0\"."},
        {{"--range", "nan:1:1"}, "--range (arcsec): The start of the range, \"nan\", is not a finite number."},
        {{"--range", "-1e6:1e6:1e-4"}, "--range (arcsec): Too many points"},
        {{"--resolution", "36001"}, "--resolution needs a width in arcsec from 0 to 36000, not \"36001\""},
        {{"--unit", "urad", "--resolution", "200000"},
         "--resolution needs a width in urad from 0 to 174532.92519943, not \"200000\""},
    };
    for (const auto& c : cases) {
        std::vector<std::string> args = {"rocking", "--layers", Stack(), "--hkl", "0", "0", "4"};
        args.insert(args.end(), c.Extra.begin(), c.Extra.end());
        const CalcRun run = Calc(args);
        EXPECT_EQ(run.Status, EXIT_USAGE) << c.Message;
        EXPECT_THAT(run.Messages, HasSubstr(c.Message));
        EXPECT_TRUE(run.Lines.empty()) << c.Message;
    }
    // A table of layers has no range, but its offsets have a unit.
    const CalcRun table = Calc({"dynamical", "--layers", Stack(), "--hkl", "0", "0", "4", "--range", "0:1:1"});
    EXPECT_EQ(table.Status, EXIT_USAGE);
    const CalcRun unit = Calc({"dynamical", "--layers", Stack(), "--hkl", "0", "0", "4", "--unit", "deg"});
    EXPECT_THAT(unit.Messages, HasSubstr("--unit is arcsec or urad"));
}

}  // namespace
}  // namespace velarix::cli
