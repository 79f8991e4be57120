// The chain comparison's verdicts: two bits a cluster, in pages made where clusters are marked.
#include <gtest/gtest.h>

#include "model/fs_state.h"

namespace vexa {
namespace {

TEST(ClusterMarks, EachClusterKeepsItsOwnMarkAndOnlyTouchedPagesAreMade) {
  ClusterMarks m;
  EXPECT_EQ(m.get(0), 0);
  EXPECT_EQ(m.get(0x0FFFFFFF), 0);  // an unmade page reads as unmarked
  EXPECT_EQ(m.pagesInUse(), 0u);
  // Neighbours in one byte, the ends of a page, and one far out in a claimed FAT of 2^28.
  const struct {
    uint32_t cluster;
    uint8_t mark;
  } marks[] = {{0, 1}, {1, 2}, {2, 3}, {3, 1}, {4095, 2}, {4096, 3}, {0x0FFFFFFE, 2}};
  for (const auto& c : marks) m.set(c.cluster, c.mark);
  for (const auto& c : marks) EXPECT_EQ(m.get(c.cluster), c.mark) << c.cluster;
  EXPECT_EQ(m.get(5), 0);
  EXPECT_EQ(m.marked(), std::size(marks));
  EXPECT_EQ(m.pagesInUse(), 3u);
  // A mark set again replaces the old one and leaves its neighbours alone.
  m.set(1, 1);
  EXPECT_EQ(m.get(0), 1);
  EXPECT_EQ(m.get(1), 1);
  EXPECT_EQ(m.get(2), 3);
  m.clear();
  EXPECT_EQ(m.get(2), 0);
  EXPECT_EQ(m.marked(), 0u);
  EXPECT_EQ(m.pagesInUse(), 0u);
}

}  // namespace
}  // namespace vexa
