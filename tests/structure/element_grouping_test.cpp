#include <vector>

#include <gtest/gtest.h>

#include "structure/crystal_structure.h"

namespace velarix {
namespace {

TEST(GroupByElement, SortsByAtomicNumberKeepingTheOrderWithinAnElement) {
    const std::vector<AtomSite> atoms = {
        {8, 0.1, 0.2, 0.3, 1.0}, {14, 0.5, 0.5, 0.5, 0.9}, {8, 0.7, 0.8, 0.9, 0.5}, {1, 0, 0, 0, 1}};
    const std::vector<ElementGroup> groups = GroupByElement(atoms);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0].AtomicNumber, 1);
    EXPECT_EQ(groups[1].AtomicNumber, 8);
    ASSERT_EQ(groups[1].Sites.size(), 2u);
    EXPECT_EQ(groups[1].Sites[0].X, 0.1);
    EXPECT_EQ(groups[1].Sites[1].X, 0.7);
    EXPECT_EQ(groups[1].Sites[1].Occupancy, 0.5);
    EXPECT_EQ(groups[2].AtomicNumber, 14);
    EXPECT_EQ(groups[2].Sites[0].Occupancy, 0.9);

    const std::vector<AtomSite> flat = FlattenGroups(groups);
    ASSERT_EQ(flat.size(), 4u);
    const int order[] = {1, 8, 8, 14};
    for (std::size_t i = 0; i < flat.size(); ++i) EXPECT_EQ(flat[i].AtomicNumber, order[i]);
    EXPECT_EQ(flat[2].Z, 0.9);
    EXPECT_EQ(GroupByElement(flat).size(), groups.size());
}

TEST(GroupByElement, AtomsOfOneElementWithDifferentTemperatureFactorsFormOneGroupEach) {
    // Two oxygen sites of one B, a third of another, a fourth of no own factor; silicon's one.
    const std::vector<AtomSite> atoms = {{8, 0.1, 0, 0, 1, 0.5, 295},  {14, 0, 0, 0, 1, 0.46, 295},
                                         {8, 0.2, 0, 0, 1, 0.7, 295},  {8, 0.3, 0, 0, 1, 0.5, 295},
                                         {8, 0.4, 0, 0, 1, 0, 0},      {8, 0.5, 0, 0, 1, 0.5, 100}};
    const std::vector<ElementGroup> groups = GroupByElement(atoms);
    ASSERT_EQ(groups.size(), 5u);
    const struct {
        int z;
        double b, temperature;
        std::vector<double> xs;
    } expected[] = {{8, 0.5, 295, {0.1, 0.3}}, {8, 0.7, 295, {0.2}}, {8, 0, 0, {0.4}}, {8, 0.5, 100, {0.5}},
                    {14, 0.46, 295, {0}}};
    for (std::size_t g = 0; g < groups.size(); ++g) {
        EXPECT_EQ(groups[g].AtomicNumber, expected[g].z) << g;
        EXPECT_EQ(groups[g].DisplacementB, expected[g].b) << g;
        EXPECT_EQ(groups[g].DisplacementTemperature, expected[g].temperature) << g;
        ASSERT_EQ(groups[g].Sites.size(), expected[g].xs.size()) << g;
        for (std::size_t i = 0; i < expected[g].xs.size(); ++i) EXPECT_EQ(groups[g].Sites[i].X, expected[g].xs[i]);
    }
    // Flattened and grouped again, each atom keeps its factor.
    const std::vector<AtomSite> flat = FlattenGroups(groups);
    ASSERT_EQ(flat.size(), atoms.size());
    EXPECT_EQ(flat[1].DisplacementB, 0.5);
    EXPECT_EQ(flat[1].X, 0.3);
    EXPECT_EQ(flat[5].DisplacementB, 0.46);
    EXPECT_EQ(GroupByElement(flat).size(), groups.size());

    // A Debye temperature for the whole structure replaces them all.
    StructureRecord record;
    record.Atoms = atoms;
    EXPECT_TRUE(HasAtomTemperatureFactors(record));
    ReplaceTemperatureFactors(record, 400);
    EXPECT_FALSE(HasAtomTemperatureFactors(record));
    EXPECT_EQ(record.DebyeTemperature, 400);
    EXPECT_EQ(GroupByElement(record.Atoms).size(), 2u);
}

TEST(GroupByElement, NoAtomsGiveNoGroups) {
    EXPECT_TRUE(GroupByElement({}).empty());
    EXPECT_TRUE(FlattenGroups({}).empty());
}

}  // namespace
}  // namespace velarix
