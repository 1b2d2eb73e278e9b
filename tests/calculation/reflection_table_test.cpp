// The table engine against the one-reflection calculation: the same bits, the same texts and
// the same messages in the same order, for several structures, energies and reflections,
// including reflections far from the origin where a walk of phase factors could drift.

#include <algorithm>
#include <atomic>
#include <chrono>
#include <bit>
#include <cstdint>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "tests/support/generated_tables.h"
#include "calculation/prepared_calculation.h"
#include "calculation/reflection_rows.h"
#include "calculation/reflection_table.h"
#include "core/element_data_file.h"
#include "core/phase_factors.h"
#include "structure/structure_file.h"
#include "tests/support/test_paths.h"

namespace velarix {
namespace {

CrystalStructure Example(const std::string& name) {
    const StructureReadResult read = ReadStructureFile(test::SourceDir() + "/examples/" + name);
    EXPECT_TRUE(read.Record.has_value()) << name;
    return read.Record ? StructureFromRecord(*read.Record) : CrystalStructure{};
}

// A large triclinic cell whose reflections near |h| = 999 still diffract at 30 keV, with
// coordinates outside 0..1, partial occupancies, and a site count that is no multiple of four.
CrystalStructure LargeTriclinicCell() {
    StructureRecord record;
    record.CrystalName = "Large";
    record.A = 410, record.B = 395, record.C = 420;
    record.Alpha = 87.5, record.Beta = 93.25, record.Gamma = 101;
    record.DebyeTemperature = 300;
    record.ExpansionCoefficient = 4.5;
    const int elements[] = {8, 14, 26, 31, 33, 56, 79};
    for (int i = 0; i < 37; ++i) {
        AtomSite site;
        site.AtomicNumber = elements[i % 7];
        site.X = std::fmod(0.1234567 * i * i + 0.0371, 1.7) - 0.35;
        site.Y = std::fmod(0.7654321 * i + 0.013, 1.0);
        site.Z = std::fmod(0.3183099 * i * 3 + 0.5, 1.25);
        site.Occupancy = i % 5 == 0 ? 0.37 : 1.0;
        record.Atoms.push_back(site);
    }
    return StructureFromRecord(record);
}

std::vector<std::string> Texts(const ReflectionResult& result) {
    std::vector<std::string> texts(RESULT_FIELD_COUNT);
    for (int f = 0; f < RESULT_FIELD_COUNT; ++f) {
        if (!AppendFieldText(texts[f], result, static_cast<ResultField>(f))) texts[f] = "<not written>";
    }
    return texts;
}

std::vector<std::string> MessageTexts(const RecordingReporter& reporter) {
    std::vector<std::string> texts;
    for (const Message& m : reporter.Messages) texts.push_back(m.Text);
    return texts;
}

class ReflectionTableTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        tables_ = test::SharedGeneratedTables();
        ASSERT_NE(tables_, nullptr);
    }

    struct Outcomes {
        int Completed = 0, NoDiffraction = 0, Failed = 0;
    };

    // Every reflection of the runs through the engine and one by one; both must agree in
    // every value's bits, every text and every message. Returns how the rows came out.
    Outcomes ExpectSameAsOneByOne(const CrystalStructure& structure, const std::string& energy,
                              const std::string& temperature, int polarization,
                              const std::vector<ReflectionRun>& runs, unsigned threads, std::size_t blockRows = 0) {
        RecordingReporter engineMessages, singleMessages;
        PreparedCalculation forTable(*tables_, &structure, energy, temperature, polarization, engineMessages);
        PreparedCalculation forSingle(*tables_, &structure, energy, temperature, polarization, singleMessages);
        Outcomes outcomes;
        EXPECT_EQ(forTable.Outcome(), CalculationOutcome::Completed);
        if (forTable.Outcome() != CalculationOutcome::Completed) return outcomes;
        TableControl control;
        control.Threads = threads;
        control.BlockRows = blockRows;
        const std::vector<ReflectionResult> table = EvaluateReflectionRuns(forTable, runs, engineMessages, control);
        EXPECT_EQ(table.size(), CountReflections(runs));
        if (table.size() != CountReflections(runs)) return outcomes;
        std::size_t i = 0;
        for (const ReflectionRun& run : runs)
            for (int l = run.LFirst; l < run.LFirst + run.Count; ++l, ++i) {
                const ReflectionResult single = forSingle.Evaluate(run.H, run.K, l, singleMessages);
                SCOPED_TRACE(structure.CrystalName + " at " + energy + " keV, " + temperature + " K: " +
                             std::to_string(run.H) + " " + std::to_string(run.K) + " " + std::to_string(l));
                EXPECT_EQ(table[i].Outcome, single.Outcome);
                EXPECT_EQ(table[i].WrittenFields, single.WrittenFields);
                for (int f = 0; f < single.WrittenFields; ++f)
                    EXPECT_EQ(std::bit_cast<std::uint64_t>(table[i].Values[f]),
                              std::bit_cast<std::uint64_t>(single.Values[f]))
                        << "field " << f << ": " << table[i].Values[f] << " against " << single.Values[f];
                EXPECT_EQ(Texts(table[i]), Texts(single));
                if (::testing::Test::HasFailure()) return outcomes;
                outcomes.Completed += single.Outcome == CalculationOutcome::Completed;
                outcomes.NoDiffraction += single.Outcome == CalculationOutcome::NoDiffraction;
                outcomes.Failed += single.Outcome == CalculationOutcome::Failed;
            }
        EXPECT_EQ(MessageTexts(engineMessages), MessageTexts(singleMessages));
        return outcomes;
    }

    static const ElementTables* tables_;
};
const ElementTables* ReflectionTableTest::tables_ = nullptr;

TEST_F(ReflectionTableTest, GridsOfTheExamplesMatchTheOneReflectionCalculation) {
    struct Case {
        const char* file;
        const char* energy;
        const char* temperature;
        int polarization;
    };
    const Case cases[] = {
        {"silicon.struct", "8.04798794", "293.15", 0},
        {"silicon.struct", "1.8", "77", 1},           // below the K edge, few reflections diffract
        {"gallium_arsenide.struct", "11.9", "293.15", 0},  // just above the As K edge
        {"germanium.struct", "11.1", "500", 1},
        {"sapphire.struct", "17.479", "293.15", 1},  // 30 sites, trigonal axes
        {"lithium_fluoride.struct", "150", "10", 0},  // far reflections refused by the form factor
        {"diamond.struct", "8.04798794", "1e-006", 0},
    };
    for (const Case& c : cases) {
        const CrystalStructure structure = Example(c.file);
        std::vector<ReflectionRun> runs = GridRuns(6);
        runs.push_back({2, -2, 0, 1});  // listed reflections before or after a grid are runs of one
        runs.push_back({-1, -1, -1, 1});
        // Whole, and in blocks of a few hundred rows (as a huge table is made), where a row's
        // Friedel mate often lies in another block and messages cross the blocks' ends.
        for (const auto& [threads, blockRows] : {std::pair{1u, 0}, std::pair{3u, 0}, std::pair{2u, 300}}) {
            const Outcomes outcomes = ExpectSameAsOneByOne(structure, c.energy, c.temperature, c.polarization,
                                                           runs, threads, static_cast<std::size_t>(blockRows));
            EXPECT_GT(outcomes.Completed, 5) << c.file << " " << c.energy;
        }
    }
}

TEST_F(ReflectionTableTest, ReflectionsFarFromTheOriginMatchToo) {
    const CrystalStructure large = LargeTriclinicCell();
    const std::vector<ReflectionRun> runs = {
        {999, -998, 990, 10}, {-999, 998, -999, 10},  // Friedel mates of each other
        {0, 0, -999, 4},      {0, 0, 996, 4},         // the c axis alone, both ends
        {5, -7, 930, 70},     {-640, 333, -31, 63},   // across seeds of the phase walk
        {998, 999, -999, 1},  {-3, 0, 0, 7},          // 0 0 0 in the middle of a run
    };
    const Outcomes at30 = ExpectSameAsOneByOne(large, "30", "293.15", 0, runs, 2);
    EXPECT_GT(at30.Completed, 100);
    const Outcomes at80 = ExpectSameAsOneByOne(large, "80", "150", 1, runs, 1);
    EXPECT_GT(at80.Failed, 10);  // refused by the form factor, each with its messages
    EXPECT_GT(at80.Completed, 10);
}

TEST_F(ReflectionTableTest, PhaseFactorsStayAccurateAtTheLargestIndices) {
    // n x is exact in long double (10 + 53 bits), so this reference has only its own rounding.
    double worst = 0;
    for (int i = 0; i < 200; ++i) {
        const double x = std::fmod(0.6180339887 * i + 0.1 / (i + 1), 1.0) * (i % 3 == 0 ? -1.3 : 1.0);
        for (int n : {1, 31, 32, 33, 500, 991, 999, -999, -37}) {
            const long double turns = static_cast<long double>(n) * x;
            const long double fraction = turns - std::nearbyintl(turns);
            const long double angle = fraction * 2 * 3.14159265358979323846264338327950288L;
            const std::complex<double> factor = AxisPhaseFactor(n, x);
            worst = std::max(worst, static_cast<double>(std::fabs(factor.real() - std::cos(angle))));
            worst = std::max(worst, static_cast<double>(std::fabs(factor.imag() - std::sin(angle))));
        }
    }
    // 31 steps from a seed add a few units of rounding each; 2 pi n x in doubles carries 1e-12.
    EXPECT_LT(worst, 2e-14);
}

TEST_F(ReflectionTableTest, ATableOfAxisFactorsIsTheOneByOneFactorBitForBit) {
    std::vector<double> re(1000), im(1000);
    for (const double x : {0.25, 0.123456789, -0.87, 1.4142135623730951}) {
        AxisPhaseFactors(x, 1000, re.data(), im.data());
        for (int n = 0; n < 1000; ++n) {
            const std::complex<double> one = AxisPhaseFactor(n, x);
            ASSERT_EQ(one.real(), re[n]) << x << " " << n;
            ASSERT_EQ(one.imag(), im[n]) << x << " " << n;
            ASSERT_EQ(AxisPhaseFactor(-n, x), std::conj(one));
        }
    }
}

TEST_F(ReflectionTableTest, CancelledTableReturnsNothingAndReportsNothing) {
    const CrystalStructure silicon = Example("silicon.struct");
    RecordingReporter reporter;
    PreparedCalculation prepared(*tables_, &silicon, "8.04798794", "293.15", 0, reporter);
    std::atomic<bool> cancel{true};
    TableControl control;
    control.Cancel = &cancel;
    EXPECT_TRUE(EvaluateReflectionRuns(prepared, GridRuns(4), reporter, control).empty());
    EXPECT_TRUE(reporter.Messages.empty());
}

// Cancelled in a later block, after earlier blocks had rows with messages (reflections that
// the form factor refuses at 150 keV): still nothing reported. Done, the same table reports.
TEST_F(ReflectionTableTest, TableCancelledAfterItsFirstBlocksReportsNothing) {
    const CrystalStructure lithiumFluoride = Example("lithium_fluoride.struct");
    for (const bool cancelling : {true, false}) {
        RecordingReporter reporter;
        PreparedCalculation prepared(*tables_, &lithiumFluoride, "150", "10", 0, reporter);
        std::atomic<bool> cancel{false};
        TableControl control;
        control.Cancel = &cancel;
        control.BlockRows = 300;
        control.Threads = 2;
        const bool finished = EvaluateReflectionRuns(
            prepared, GridRuns(8), reporter,
            [&](std::size_t first, std::span<const MillerIndices>, std::span<const ReflectionResult>) {
                if (cancelling && first >= 3000) cancel = true;
            },
            control);
        EXPECT_EQ(finished, !cancelling);
        EXPECT_EQ(reporter.Messages.empty(), cancelling) << reporter.Messages.size();
    }
}

// Rows turned into text on four threads while the writing is held up at its first chunk, so
// that the other threads get far ahead of it and must wait for it: the text is the same as
// from one thread, in order and whole. Cancelled while they wait, the table ends.
TEST_F(ReflectionTableTest, WrittenTextKeepsItsOrderWhenTheWritingFallsBehind) {
    const CrystalStructure silicon = Example("silicon.struct");
    const auto text = [&](unsigned threads, std::atomic<bool>* cancel, bool* finished) {
        RecordingReporter reporter;
        PreparedCalculation prepared(*tables_, &silicon, "8.04798794", "293.15", 0, reporter);
        TableControl control;
        control.Threads = threads;
        control.Cancel = cancel;
        std::string out;
        int writes = 0;
        *finished = WriteReflectionRuns(
            prepared, GridRuns(10), reporter, MAX_REFLECTION_ROW_LENGTH + 1,
            [](std::span<const MillerIndices> indices, std::span<const ReflectionResult> results, char* end) {
                for (std::size_t i = 0; i < results.size(); ++i) {
                    end = WriteReflectionRow(end, indices[i], results[i]);
                    *end++ = '\n';
                }
                return end;
            },
            [&](std::string_view rows) {
                if (writes++ == 0) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(200));
                    if (cancel != nullptr) *cancel = true;
                }
                out += rows;
            },
            control);
        return out;
    };
    bool finished = false;
    const std::string one = text(1, nullptr, &finished);
    EXPECT_TRUE(finished);
    EXPECT_EQ(std::count(one.begin(), one.end(), '\n'), 21 * 21 * 21);
    EXPECT_EQ(text(4, nullptr, &finished), one);
    EXPECT_TRUE(finished);
    std::atomic<bool> cancel{false};
    text(4, &cancel, &finished);
    EXPECT_FALSE(finished);
}

// A d min far below any sensible one (the Loop window's box and --d-min both reach this) is
// refused at once from the size of the sphere, with the estimate in the message; near the
// limit the exact count decides. The end of each interval of l used to be cast to int before
// it was bounded, which overflowed for 1e-9 Å and then walked millions of l one by one.
TEST_F(ReflectionTableTest, ListsFarTooLongAreRefusedAtOnceAndNearTheLimitByTheirCount) {
    const CrystalStructure silicon = Example("silicon.struct");
    struct Case {
        double minSpacing;
        const char* message;  // part of the refusal
    } cases[] = {
        {1e-9, "are about 8e+009, more than 2000000"},  // the whole box of indices up to 999
        {1e-300, "are about 8e+009, more than 2000000"},
        {0.02, "are about 8.4e+007, more than 2000000"},
        {0.06, "are 3"},  // some 3.1 million: counted, not estimated
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.minSpacing);
        RecordingReporter reporter;
        PreparedCalculation prepared(*tables_, &silicon, "8.04798794", "293.15", 0, reporter);
        EXPECT_TRUE(ListReflections(prepared, {c.minSpacing, false, 0}, reporter).empty());
        ASSERT_EQ(reporter.Messages.size(), 1u);
        EXPECT_THAT(reporter.Messages[0].Text, ::testing::HasSubstr(c.message));
        EXPECT_THAT(reporter.Messages[0].Text, ::testing::HasSubstr("please choose a larger d min"));
    }
    // Just inside the limit: listed.
    RecordingReporter reporter;
    PreparedCalculation prepared(*tables_, &silicon, "8.04798794", "293.15", 0, reporter);
    EXPECT_FALSE(ReflectionListRefusal(prepared, 0.5).has_value());
}

}  // namespace
}  // namespace velarix
