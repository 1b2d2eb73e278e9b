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

TEST(GroupByElement, NoAtomsGiveNoGroups) {
    EXPECT_TRUE(GroupByElement({}).empty());
    EXPECT_TRUE(FlattenGroups({}).empty());
}

}  // namespace
}  // namespace velarix
