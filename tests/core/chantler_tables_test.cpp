// f' and f'' from the Chantler tables: the generated Chantler.Data against values read
// independently from python3-xraydb's database, the interpolation rules on small tables, the
// smoothness of every element's curves, and the file's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "core/absorption_edges.h"
#include "core/anomalous_source.h"
#include "core/chantler_data_file.h"
#include "core/chantler_tables.h"
#include "core/element_symbols.h"
#include "tests/support/generated_tables.h"

namespace velarix {
namespace {

struct TabulatedCase {
    int Z;
    double EnergyEv;
    double FPrime;        // f1 - Z
    double FDoublePrime;  // f2
};

// Read with sqlite3 from the table Chantler of /usr/lib/python3/dist-packages/xraydb/xraydb.sqlite
// (python3-xraydb 4.4.7): the JSON lists energy, f1 and f2 at the same index.
constexpr TabulatedCase TABULATED[] = {
    {1, 1007.748, 0.00010545999999992501, 0.0001628},
    {14, 8063.4002, 0.2462433000000004, 0.32864},
    {29, 8980.1839, -8.677177, 3.3474},              // the K edge's steepest point
    {79, 2836.4665, -19.1446902, 30.581},            // where Cromer-Liberman gives -57 e
    {79, 11925.303, -17.2067621, 9.3245},            // just above the L3 edge
    {92, 100959.25, -2.5326169999999975, 0.86599},
    {16, 2472.1353000000004, -10.060756590000002, 2.7777},  // sulfur's K edge, tender range
};

TEST(ChantlerTables, EqualTheDatabaseAtTabulatedEnergies) {
    const ChantlerTables* tables = test::SharedChantlerTables();
    ASSERT_NE(tables, nullptr);
    for (const TabulatedCase& c : TABULATED) {
        SCOPED_TRACE(std::string(ElementSymbols[c.Z]) + " at " + std::to_string(c.EnergyEv) + " eV");
        const AnomalousFactors f = InterpolateChantler(*tables, c.Z, c.EnergyEv);
        EXPECT_EQ(f.FPrime, c.FPrime);
        EXPECT_EQ(f.FDoublePrime, c.FDoublePrime);
    }
}

// Cesium's table gives 11.4 eV twice, as an edge: -145.38 e and f2 8.464 below, -97.33 e
// and 8.4882 above. The edge's own energy takes the value above; just below it, the segment
// that ends in the value below.
TEST(ChantlerTables, AnEdgeRepeatedInTheTableIsNeverInterpolatedAcross) {
    const ChantlerTables* tables = test::SharedChantlerTables();
    ASSERT_NE(tables, nullptr);
    constexpr int CESIUM = 55;
    const AnomalousFactors at = InterpolateChantler(*tables, CESIUM, 11.4);
    EXPECT_EQ(at.FPrime, -97.3278414);
    EXPECT_EQ(at.FDoublePrime, 8.4882);
    const AnomalousFactors below = InterpolateChantler(*tables, CESIUM, 11.4 * (1 - 1e-9));
    EXPECT_NEAR(below.FPrime, -145.38392839999997, 0.01);
    const AnomalousFactors above = InterpolateChantler(*tables, CESIUM, 11.4 * (1 + 1e-9));
    EXPECT_NEAR(above.FPrime, -97.3278414, 0.01);
}

ChantlerTables SmallTables() {
    ChantlerTables tables;
    // Iron stands in for any element: 1, 4 and 9 keV, with an edge at 4 keV.
    tables.Elements[26] = {{1000, 4000, 4000, 9000}, {-2, -8, -6, 1}, {16, 1, 4, 1}};
    // Hydrogen's f2 is 0 below its ionization energy.
    tables.Elements[1] = {{10, 20}, {0, 1}, {0, 2}};
    return tables;
}

TEST(ChantlerInterpolation, FollowsTheStatedRules) {
    const ChantlerTables tables = SmallTables();
    struct Case {
        const char* what;
        int z;
        double energyEv;
        double fPrime, fDoublePrime;
    };
    const double half = std::sqrt(1000.0 * 4000.0);  // halfway in ln E between 1 and 4 keV
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const Case cases[] = {
        {"tabulated energy", 26, 1000, -2, 16},
        {"halfway in ln E: f1 the mean, f2 the geometric mean", 26, half, -5, 4},
        {"just below the edge: the side below", 26, 3999.999, -8, 1},
        {"at the edge: the side above", 26, 4000, -6, 4},
        {"halfway above the edge", 26, std::sqrt(4000.0 * 9000.0), -2.5, 2},
        {"last tabulated energy", 26, 9000, 1, 1},
        {"f2 of 0 at one end: linear in ln E", 1, std::sqrt(10.0 * 20.0), 0.5, 1},
        {"below the table", 26, 999.999, nan, nan},
        {"above the table", 26, 9000.001, nan, nan},
        {"an element without a table", 30, 2000, nan, nan},
        {"no element", 0, 2000, nan, nan},
        {"beyond uranium", 93, 2000, nan, nan},
        {"not a number", 26, nan, nan, nan},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const AnomalousFactors f = InterpolateChantler(tables, c.z, c.energyEv);
        if (std::isnan(c.fPrime)) {
            EXPECT_TRUE(std::isnan(f.FPrime));
            EXPECT_TRUE(std::isnan(f.FDoublePrime));
        } else {
            EXPECT_NEAR(f.FPrime, c.fPrime, 1e-5);
            EXPECT_NEAR(f.FDoublePrime, c.fDoublePrime, 1e-5);
        }
    }
}

// A known edge inside a table interval that lists none splits it: each side continues its own
// neighbouring interval (f1 linear, f2 a power of E), and nothing mixes the two sides. An edge
// that the table lists nearby (within 5 %) is left to the table.
TEST(ChantlerInterpolation, SplitsAnIntervalAtAKnownEdgeTheTableDoesNotList) {
    ChantlerTables tables = SmallTables();
    tables.Elements[29] = {{1000, 2000, 4000, 8000}, {-1, -2, -4, -3}, {8, 4, 2, 8}};
    const double edges[] = {3000, 500};  // 500 eV lies outside the table: no part in it
    const double below = 3000 * (1 - 1e-12), above = 3000 * (1 + 1e-12);
    // Below: the line through 1 and 2 keV at 3 keV, t = ln 3 / ln 2; above: through 4 and 8 keV, t = ln(3/4) / ln 2.
    const double tBelow = std::log(3.0) / std::log(2.0), tAbove = std::log(0.75) / std::log(2.0);
    const AnomalousFactors justBelow = InterpolateChantler(tables, 29, below, edges);
    EXPECT_NEAR(justBelow.FPrime, -1 - tBelow, 1e-9);
    EXPECT_NEAR(justBelow.FDoublePrime, 8.0 / 3.0, 1e-9);  // 8 (1/2)^t = 8/3
    const AnomalousFactors justAbove = InterpolateChantler(tables, 29, above, edges);
    EXPECT_NEAR(justAbove.FPrime, -4 + tAbove, 1e-9);
    EXPECT_NEAR(justAbove.FDoublePrime, 2 * std::pow(4.0, tAbove), 1e-9);
    // The rest of the interval and the table's own points as before; without edges, the plain interval.
    EXPECT_NEAR(InterpolateChantler(tables, 29, 4000, edges).FDoublePrime, 2, 1e-12);
    EXPECT_NEAR(InterpolateChantler(tables, 29, std::sqrt(2000.0 * 4000.0)).FDoublePrime, std::sqrt(8.0), 1e-9);
    EXPECT_NEAR(InterpolateChantler(tables, 29, std::sqrt(1000.0 * 2000.0), edges).FDoublePrime, std::sqrt(32.0),
                1e-9);

    // Iron's table lists its edge at 4 keV: a known edge at 3.9 keV is that one, and the interval
    // below stays whole; one at 2 keV splits it, where a side with no interval beyond keeps its end value.
    const double ironEdge[] = {3900};
    const double half = std::sqrt(1000.0 * 4000.0);
    EXPECT_NEAR(InterpolateChantler(tables, 26, half, ironEdge).FDoublePrime, 4, 1e-9);
    const double farEdge[] = {1500};
    EXPECT_NEAR(InterpolateChantler(tables, 26, 1400, farEdge).FDoublePrime, 16, 1e-12);
    EXPECT_NEAR(InterpolateChantler(tables, 26, 1600, farEdge).FDoublePrime, 1, 1e-12);
}

// Every element from 1 to 100 keV, 4000 energies evenly in ln E: no value more than one
// electron from the median of its four neighbours, except within 3% of an edge, where the
// tables themselves turn fast.
TEST(ChantlerTables, AreSmoothAwayFromEdgesForEveryElement) {
    const ChantlerTables* chantler = test::SharedChantlerTables();
    const ElementTables* tables = test::SharedGeneratedTables();
    ASSERT_NE(chantler, nullptr);
    ASSERT_NE(tables, nullptr);
    constexpr int COUNT = 4000;
    constexpr double EDGE_MARGIN = 0.03;
    std::vector<double> energies(COUNT);
    for (int i = 0; i < COUNT; ++i) energies[i] = 1000 * std::pow(100.0, static_cast<double>(i) / (COUNT - 1));
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        const std::vector<AbsorptionEdge> edges = AbsorptionEdges(*tables, z);
        std::vector<AnomalousFactors> values;
        for (const double e : energies) values.push_back(InterpolateChantler(*chantler, z, e));
        for (int i = 2; i + 2 < COUNT; ++i) {
            const bool nearEdge = std::any_of(edges.begin(), edges.end(), [&](const AbsorptionEdge& edge) {
                return std::fabs(energies[i] / (edge.EnergyKev * 1000) - 1) < EDGE_MARGIN;
            });
            if (nearEdge) continue;
            for (double AnomalousFactors::*part : {&AnomalousFactors::FPrime, &AnomalousFactors::FDoublePrime}) {
                std::array<double, 4> around = {values[i - 2].*part, values[i - 1].*part, values[i + 1].*part,
                                                values[i + 2].*part};
                std::sort(around.begin(), around.end());
                const double median = (around[1] + around[2]) / 2;
                ASSERT_LE(std::fabs(values[i].*part - median), 1.0)
                    << ElementSymbols[z] << " at " << energies[i] << " eV";
            }
        }
    }
}

TEST(ChosenAnomalousFactors, CromerLibermanIsTheCalculationItselfAndChantlerTheTables) {
    const ChantlerTables* chantler = test::SharedChantlerTables();
    const ElementTables* tables = test::SharedGeneratedTables();
    ASSERT_NE(chantler, nullptr);
    ASSERT_NE(tables, nullptr);
    for (const int z : {1, 14, 29, 79, 92}) {
        for (const double energyEv : {2836.4665, 8047.98794, 30000.0}) {
            RecordingReporter a, b;
            const AnomalousFactors direct = ComputeAnomalousFactors(*tables, z, energyEv, a);
            const AnomalousFactors chosen = ComputeChosenAnomalousFactors(*tables, {}, z, energyEv, b);
            EXPECT_EQ(std::bit_cast<std::uint64_t>(chosen.FPrime), std::bit_cast<std::uint64_t>(direct.FPrime));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(chosen.FDoublePrime),
                      std::bit_cast<std::uint64_t>(direct.FDoublePrime));
            const AnomalousFactors tabulated = InterpolateChantler(*chantler, z, energyEv);
            const AnomalousFactors viaChoice =
                ComputeChosenAnomalousFactors(*tables, {AnomalousSource::Chantler, chantler}, z, energyEv, b);
            EXPECT_EQ(viaChoice.FPrime, tabulated.FPrime);
            EXPECT_EQ(viaChoice.FDoublePrime, tabulated.FDoublePrime);
        }
    }
    RecordingReporter reporter;
    EXPECT_TRUE(std::isnan(
        ComputeChosenAnomalousFactors(*tables, {AnomalousSource::Chantler, nullptr}, 14, 8000, reporter).FPrime));
}

TEST(AnomalousSourceKeyword, ReadsBackWhatItWrites) {
    for (const AnomalousSource source : {AnomalousSource::CromerLiberman, AnomalousSource::Chantler})
        EXPECT_EQ(AnomalousSourceFromKeyword(AnomalousSourceKeyword(source)), source);
    EXPECT_EQ(AnomalousSourceKeyword(AnomalousSource::CromerLiberman), "cl");
    EXPECT_EQ(AnomalousSourceKeyword(AnomalousSource::Chantler), "chantler");
    for (const char* bad : {"", "CL", "Chantler", "nist", "cl "}) EXPECT_FALSE(AnomalousSourceFromKeyword(bad)) << bad;
}

std::unique_ptr<ChantlerTables> FullSmallTables() {
    auto tables = std::make_unique<ChantlerTables>();
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z)
        tables->Elements[z] = {{1.0, 10.0 * z, 10.0 * z, 1e6}, {-0.5 * z, -1.0 * z, 0.25, 0}, {0, 1, 2, 0.001}};
    return tables;
}

std::unique_ptr<ChantlerTables> Parse(const std::string& bytes) {
    return ParseChantlerData({reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size()});
}

TEST(ChantlerDataFile, ReadsBackWhatItWritesAndRefusesDamagedBytes) {
    const auto tables = FullSmallTables();
    const std::string bytes = SerializeChantlerData(*tables);
    const auto read = Parse(bytes);
    ASSERT_TRUE(read);
    for (int z = 1; z <= MAX_ATOMIC_NUMBER; ++z) {
        EXPECT_EQ(read->Elements[z].EnergyEv, tables->Elements[z].EnergyEv);
        EXPECT_EQ(read->Elements[z].FPrime, tables->Elements[z].FPrime);
        EXPECT_EQ(read->Elements[z].FDoublePrime, tables->Elements[z].FDoublePrime);
    }

    // Offsets into hydrogen's record: magic 8, Z 4, n 4, then energy, f1, f2 of each point.
    const auto patched = [&](std::size_t offset, double value) {
        std::string copy = bytes;
        for (std::size_t i = 0; i < sizeof value; ++i)
            copy[offset + i] = static_cast<char>((std::bit_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF);
        return copy;
    };
    const std::size_t point = 16;
    struct Damage {
        const char* what;
        std::string bytes;
    };
    const Damage damaged[] = {
        {"empty", ""},
        {"another magic", "VXCHANT2" + bytes.substr(8)},
        {"short by a byte", bytes.substr(0, bytes.size() - 1)},
        {"a byte too many", bytes + '\0'},
        {"wrong atomic number", bytes.substr(0, 8) + std::string("\x02\0\0\0", 4) + bytes.substr(12)},
        {"a count beyond the bytes", bytes.substr(0, 12) + std::string("\xff\xff\0\0", 4) + bytes.substr(16)},
        {"energies falling", patched(point + 24, 0.5)},
        {"an energy three times", patched(point + 72, 10.0)},
        {"a negative energy", patched(point, -1.0)},
        {"a negative f2", patched(point + 16, -0.1)},
        {"f1 not a number", patched(point + 8, std::numeric_limits<double>::quiet_NaN())},
        {"an infinite energy", patched(point + 72, std::numeric_limits<double>::infinity())},
    };
    for (const Damage& d : damaged) EXPECT_FALSE(Parse(d.bytes)) << d.what;
}

TEST(ChantlerDataFile, AMissingFileIsReportedAndLeavesNoTables) {
    test::TemporaryFolder folder;
    RecordingReporter reporter;
    EXPECT_FALSE(LoadChantlerData(folder.Path(), reporter));
    ASSERT_EQ(reporter.Messages.size(), 1u);
    EXPECT_EQ(reporter.Messages[0].Icon, MessageIcon::Warning);
    EXPECT_NE(reporter.Messages[0].Text.find("Chantler.Data"), std::string::npos);

    folder.Write("Chantler.Data", "VXCHANT1 and then nothing sound");
    RecordingReporter damaged;
    EXPECT_FALSE(LoadChantlerData(folder.Path(), damaged));
    ASSERT_EQ(damaged.Messages.size(), 1u);
    EXPECT_NE(damaged.Messages[0].Text.find("incomplete or damaged"), std::string::npos);
}

}  // namespace
}  // namespace velarix
