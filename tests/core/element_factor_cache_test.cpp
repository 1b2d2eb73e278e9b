#include "core/element_factor_cache.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "core/chantler_tables.h"
#include "core/structure_factor.h"
#include "tests/support/test_tables.h"

namespace velarix {
namespace {

constexpr int SILICON = 14;
constexpr double COPPER_K_ALPHA1_EV = 8047.98794;

std::vector<std::string> Texts(const RecordingReporter& reporter) {
    std::vector<std::string> texts;
    for (const Message& m : reporter.Messages) texts.push_back(m.Text);
    return texts;
}

// Counts the computations the cache asks for and reports one message each time.
struct CountingCompute {
    int Calls = 0;
    double FPrime = 0;
    ElementEnergyFactors operator()(Reporter& reporter) {
        ++Calls;
        reporter.Warn("worked out");
        return {FPrime, 1.5};
    }
};

TEST(ElementFactorCache, KeepsValuesAndReportsTheirMessagesAgainAtEveryUse) {
    ElementFactorCache cache;
    const std::unique_ptr<ElementTables> tables = test::MakeSiliconTables();
    CountingCompute compute{.FPrime = 0.25};
    const auto find = [&](Reporter& reporter, double energy) {
        return cache.Find(*tables, {}, SILICON, energy, reporter, [&](Reporter& r) { return compute(r); });
    };
    RecordingReporter first, second, other;
    EXPECT_EQ(find(first, 8000).FPrime, 0.25);
    compute.FPrime = 9;  // a second computation would show
    EXPECT_EQ(find(second, 8000).FPrime, 0.25);
    EXPECT_EQ(compute.Calls, 1);
    EXPECT_EQ(Texts(first), Texts(second));
    EXPECT_EQ(Texts(second), std::vector<std::string>{"worked out"});
    EXPECT_EQ(find(other, 8000.000001).FPrime, 9);  // another energy: its own value
    EXPECT_EQ(compute.Calls, 2);
}

TEST(ElementFactorCache, TablesReadAgainAndOtherSourcesAreNotServedFromIt) {
    ElementFactorCache cache;
    CountingCompute compute;
    RecordingReporter reporter;
    const auto find = [&](const ElementTables& tables, const AnomalousChoice& choice) {
        return cache.Find(tables, choice, SILICON, 8000, reporter, [&](Reporter& r) { return compute(r); }).FPrime;
    };
    auto tables = test::MakeSiliconTables();
    compute.FPrime = 1;
    EXPECT_EQ(find(*tables, {}), 1);
    // Tables read anew may lie where the old ones lay; they are still new to the cache.
    tables.reset();
    tables = test::MakeSiliconTables();
    compute.FPrime = 2;
    EXPECT_EQ(find(*tables, {}), 2);
    ChantlerTables chantler;
    compute.FPrime = 3;
    EXPECT_EQ(find(*tables, {AnomalousSource::Chantler, &chantler}), 3);
    ChantlerTables otherChantler;
    compute.FPrime = 4;
    EXPECT_EQ(find(*tables, {AnomalousSource::Chantler, &otherChantler}), 4);
    EXPECT_EQ(find(*tables, {}), 2);
    EXPECT_EQ(compute.Calls, 4);
}

// The factors a calculation prepares are the same, bit for bit and message for message, with
// the cache and without it, the first time and after.
TEST(ElementFactorCache, PreparedFactorsAreThoseWithoutIt) {
    const std::unique_ptr<ElementTables> tables = test::MakeSiliconTables();
    const std::vector<ElementGroup> groups = {test::DiamondGroup(SILICON)};
    ElementFactorCache cache;
    for (const double energy : {COPPER_K_ALPHA1_EV, 1838.0, 1839.5, 100.0}) {
        RecordingReporter plain, cachedFirst, cachedAgain;
        const auto expected = PrepareElementFactors(*tables, groups, energy, plain);
        for (RecordingReporter* reporter : {&cachedFirst, &cachedAgain}) {
            const auto cached = PrepareElementFactors(*tables, groups, energy, *reporter, {}, &cache);
            ASSERT_EQ(cached.size(), expected.size());
            EXPECT_EQ(std::bit_cast<std::uint64_t>(cached[0].FPrime), std::bit_cast<std::uint64_t>(expected[0].FPrime));
            EXPECT_EQ(std::bit_cast<std::uint64_t>(cached[0].AbsorptiveFactor),
                      std::bit_cast<std::uint64_t>(expected[0].AbsorptiveFactor));
            EXPECT_EQ(cached[0].AtomicMass, expected[0].AtomicMass);
            EXPECT_EQ(Texts(*reporter), Texts(plain)) << energy;
        }
    }
}

}  // namespace
}  // namespace velarix
