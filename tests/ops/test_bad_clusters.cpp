// The bad-cluster file's record parser, and its runs applied to the bitmaps.
#include <gtest/gtest.h>

#include "fs/test_ntfs_builder.h"
#include "ops/bad_clusters.h"
#include "ops/recorders.h"

namespace vexa {
namespace {

using namespace test::ntfsb;

using Runs = std::vector<std::pair<int32_t, int32_t>>;  // first cluster, clusters

// A run of `clusters` good clusters: a sparse run, with no cluster field.
Buf Gap(uint32_t clusters) {
  Buf b{0x04};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(clusters >> (8 * i)));
  return b;
}
// A run of bad clusters, mapped onto themselves (the cluster field is passed over).
Buf Bad(uint32_t clusters, uint32_t at) {
  Buf b{0x44};
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(clusters >> (8 * i)));
  for (int i = 0; i < 4; ++i) b.push_back(uint8_t(at >> (8 * i)));
  return b;
}
Buf List(std::vector<Buf> runs, bool end = true) {
  Buf out;
  for (const Buf& r : runs) out.insert(out.end(), r.begin(), r.end());
  if (end) out.push_back(0);
  return out;
}

Buf BadData(const Buf& runs, uint64_t lowestCluster = 0) {
  Buf a = nonResident(0x80, runs, u16("$Bad"));
  put64(a, 16, lowestCluster);
  return a;
}

Buf RecordOf(std::vector<Buf> attrs) {
  Record r;
  r.add(nonResident(0x80, Buf{0}));  // the unnamed, empty stream comes first
  for (const Buf& a : attrs) r.add(a);
  return r.finish();
}

TEST(ParseBadClusterRecord, RunsOfBadClustersBetweenGaps) {
  struct Case {
    const char* what;
    Buf record;
    Runs runs;
    std::vector<int32_t> pending;
  };
  Buf noEnd = BadData(List({Gap(100), Bad(3, 100)}, false));
  // The attribute's last bytes after the runs are a header that names more bytes than are left.
  noEnd[noEnd.size() - 2] = 0x44;
  noEnd[noEnd.size() - 1] = 0x44;
  const Case cases[] = {
      {"one gap of 5,000, a bad run of 2, a final gap",
       RecordOf({BadData(List({Gap(5000), Bad(2, 5000), Gap(4998)}))}), {{5000, 2}}, {}},
      {"no bad cluster: a single gap", RecordOf({BadData(List({Gap(10000)}))}), {}, {}},
      {"two runs", RecordOf({BadData(List({Gap(100), Bad(3, 100), Gap(50), Bad(1, 153), Gap(9)}))}),
       {{100, 3}, {153, 1}}, {}},
      {"a run list without a header", RecordOf({BadData(Buf{0})}), {}, {}},
      {"a run begun but never given its length", RecordOf({BadData(List({Gap(7)}))}), {}, {}},
      {"a bad run of no clusters", RecordOf({BadData(List({Gap(10), Bad(0, 10)}))}), {{10, 0}}, {}},
      {"runs past any partition", RecordOf({BadData(List({Gap(0xFFFFFFF0u), Bad(5, 1)}))}),
       {{int32_t(0x7FFFFFFF), 5}}, {}},
      {"eight-byte lengths", RecordOf({BadData(Buf{0x08, 1, 0, 0, 0, 0, 0, 0, 0x7F, 0x08, 2, 0, 0, 0, 0, 0, 0, 0, 0})}),
       {{int32_t(0x7FFFFFFF), 2}}, {}},
      {"a run list that runs to the attribute's end", RecordOf({noEnd}), {{100, 3}}, {}},
      {"a piece of the stream that starts further on",
       RecordOf({BadData(List({Gap(10), Bad(1, 6010)}), 6000)}), {{6010, 1}}, {}},
      {"the unnamed stream alone has no runs", RecordOf({}), {}, {}},
      {"a resident named stream has none either", RecordOf({resident(0x80, Buf(16, 0x11), u16("$Bad"))}),
       {}, {}},
      {"an attribute list names the records holding the stream, never record 8",
       RecordOf({attributeList({{0x80, 8}, {0x80, 20}, {0x30, 21}, {0x80, 22}})}), {}, {20, 22}},
      {"no signature", Buf(1024, 0), {}, {}},
  };
  for (const Case& c : cases) {
    Buf b = c.record;
    fs::ntfs::BadClusterParse out;
    fs::ntfs::ParseBadClusterRecord(b.data(), b.size(), 2, out);
    Runs got;
    for (const BadClusterRun& r : out.runs) got.push_back({r.FirstCluster, r.Clusters});
    EXPECT_EQ(got, c.runs) << c.what;
    EXPECT_EQ(out.pending, c.pending) << c.what;
  }
}

// Fix-ups are applied: a run list across the end of the record's first sector still reads.
TEST(ParseBadClusterRecord, TheFixupsAreAppliedFirst) {
  Record r;
  // A long unnamed stream first, so that the named one's runs start at byte 504.
  r.add(nonResident(0x80, Buf(311, 0)));
  ASSERT_EQ(r.next, 432u);
  r.add(BadData(List({Gap(200), Bad(9, 200), Gap(1)})));
  Buf b = r.finish();
  ASSERT_EQ(b[510], 0x07);  // the sequence number stands in the sector's last bytes
  fs::ntfs::BadClusterParse out;
  fs::ntfs::ParseBadClusterRecord(b.data(), b.size(), 2, out);
  ASSERT_EQ(out.runs.size(), 1u);
  EXPECT_EQ(out.runs[0].FirstCluster, 200);
  EXPECT_EQ(out.runs[0].Clusters, 9);
}

TEST(BadClusterBits, OnlyWhatLiesInsideTheBitmap) {
  struct Case {
    const char* what;
    Runs runs;
    int32_t count;
    std::vector<uint8_t> volumeAfter;  // from four bytes of 0xFF
    std::vector<uint8_t> badHead;      // the first four bytes of BadClusterBitmap
  };
  const Case cases[] = {
      {"a run past the bitmap", {{5000, 2}}, 1, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 0, 0, 0}},
      {"a run that reaches past it", {{4, 1000000}}, 1, {0x0F, 0, 0, 0}, {0xF0, 0xFF, 0xFF, 0xFF}},
      {"runs that overlap", {{2, 3}, {3, 4}}, 2, {0x83, 0xFF, 0xFF, 0xFF}, {0x7C, 0, 0, 0}},
      {"whole bytes and parts", {{6, 12}}, 1, {0x3F, 0, 0xFC, 0xFF}, {0xC0, 0xFF, 0x03, 0}},
      // Bit 0 of the first byte is good; the run ends two bits into the next byte.
      {"from bit 1 into the next byte", {{1, 9}}, 1, {0x01, 0xFC, 0xFF, 0xFF}, {0xFE, 0x03, 0, 0}},
      {"from bit 1 of a later byte over a whole one", {{17, 16}}, 1, {0xFF, 0xFF, 0x01, 0},
       {0, 0, 0xFE, 0xFF}},
      {"runs beyond the count are not applied", {{0, 8}, {8, 8}}, 1, {0, 0xFF, 0xFF, 0xFF},
       {0xFF, 0, 0, 0}},
      {"a first cluster below 0 and a run of none", {{-5, 10}, {9, 0}}, 2, {0xFF, 0xFF, 0xFF, 0xFF},
       {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    test::Recorded r;
    r.p.disk.VolumeBitmap.assign(4, 0xFF);
    r.p.disk.VolumeBitmapSectors = 1;
    for (auto [first, n] : c.runs) r.p.ops.BadClusterRuns.push_back({first, n});
    r.p.ops.BadClusterRunCount = c.count;
    ops::ClearBadClusterBits(r.p);
    EXPECT_EQ(r.p.disk.VolumeBitmap, c.volumeAfter) << c.what;
    ops::MarkBadClusterBits(r.p);
    ASSERT_EQ(r.p.ops.BadClusterBitmap.size(), 512u) << c.what;
    EXPECT_EQ(std::vector<uint8_t>(r.p.ops.BadClusterBitmap.begin(), r.p.ops.BadClusterBitmap.begin() + 4),
              c.badHead)
        << c.what;
  }
}

}  // namespace
}  // namespace vexa
