// The NTFS volume bitmap: record 6's runs, the bitmap read whole, and the used-cluster count.
#include <gtest/gtest.h>

#include "fs/bitmap.h"
#include "disk/sector_io.h"
#include "fs/test_ntfs_builder.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::ntfsb;

TEST(BitmapRecord, RunsAndPendingRecord) {
  struct Case {
    const char* what;
    Buf record;
    int32_t spc;
    std::vector<std::pair<int32_t, int32_t>> runs;  // first sector, sectors
    std::vector<int32_t> pending;
  };
  const Buf example = {0x31, 0x08, 0x00, 0x10, 0x00, 0x00};
  auto rec = [](std::vector<Buf> attrs, size_t usa = 48) {
    Record r(usa);
    for (auto& a : attrs) r.add(a);
    return r.finish();
  };
  const Case cases[] = {
      {"the example run list", rec({nonResident(0x80, example)}), 8, {{32768, 64}}, {}},
      {"array at 42", rec({nonResident(0x80, example)}, 42), 8, {{32768, 64}}, {}},
      {"name offset 0 and word 0 at +20: run list at 64",
       rec({nonResident(0x80, example, {}, 0, 0)}), 8, {{32768, 64}}, {}},
      {"name offset 0: the word at +20 gives the place",
       rec({nonResident(0x80, Buf{0x11, 0x01, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00, 0x31, 0x08, 0x00, 0x10, 0x00, 0x00}, {}, 0, 72)}),
       8, {{32768, 64}}, {}},
      {"a resident data attribute has no runs", rec({resident(0x80, Buf(8, 0x11))}), 8, {}, {}},
      {"list naming another record", rec({attributeList({{0x80, 40}})}), 8, {}, {40}},
      {"list naming record 6 itself, after another", rec({attributeList({{0x80, 40}, {0x80, 6}})}),
       8, {}, {40}},
      {"list naming several records", rec({attributeList({{0x80, 41}, {0x80, 40}})}), 8, {},
       {41, 40}},
      {"no signature", Buf(1024, 0), 8, {}, {}},
  };
  for (const Case& c : cases) {
    Buf b = c.record;
    fs::BitmapParse out;
    fs::ParseBitmapRecordBuffer(b.data(), b.size(), 2, c.spc, out);
    std::vector<std::pair<int32_t, int32_t>> got;
    int32_t sum = 0;
    for (auto r : out.runs) got.push_back({r.FirstSector, r.Sectors}), sum += r.Sectors;
    EXPECT_EQ(got, c.runs) << c.what;
    EXPECT_EQ(out.sectors, sum) << c.what;
    EXPECT_EQ(out.pending, c.pending) << c.what;
  }
}

TEST(BitmapCount, OnlyBitsBelowTheClusterCount) {
  struct Case {
    Buf bitmap;
    uint32_t clusters;
    uint32_t used;
  };
  const Case cases[] = {
      {{0xFF, 0xFF}, 16, 16}, {{0xFF, 0xFF}, 12, 12}, {{0xFF, 0xFF}, 9, 9},
      {{0x01, 0x80}, 15, 1},  {{0x01, 0x80}, 16, 2},  {{0xFF}, 100, 8},
      {Buf(4096, 0xAA), 32768, 16384}, {{}, 8, 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fs::CountUsedClusters(c.bitmap, c.clusters), c.used) << c.clusters;
}

// An NTFS partition at `start` (MFT at sector `mft` of it, 2 sectors a record, 1 sector a
// cluster) of the saved disk `d`, with the system side's volume bitmap loaded as the capacity
// summary loads it.
Partition LoadBitmapOf(Program& p, Disk& d, uint32_t clusters, uint32_t start = 63,
                       double mft = 64) {
  useDrive(p, d.save());
  Partition part;
  part.FsType = 7;
  part.DriveNumber = 1;
  part.StartSector = start;
  part.MftSector = mft;
  part.RecordSectors = 2;
  part.ClusterSectors = 1;
  part.ClusterCount = clusters;
  p.disk.VolumeList = {part, Partition{}};
  EXPECT_NE(disk::OpenPhysicalDrive(p, 0), -1);
  p.disk.SectorsPerCluster = 1;
  p.disk.SectorsPerRecord = 2;
  fs::LoadVolumeBitmap(p);
  disk::CloseDrive(p);
  return part;
}

// Record 6 whose data attribute lives in an extension record named by its attribute list,
// read before any MFT map exists (as the capacity summary does at start-up).
TEST(BitmapLoad, DataInAnExtensionRecordIsFound) {
  Disk d(4096);
  const uint32_t start = 63;
  const double mft = 64;  // 2 sectors a record, 1 sector a cluster
  Record r6;
  r6.add(attributeList({{0x10, 6}, {0x80, 20}}));
  d.put(start + mft + 6 * 2, r6.finish());
  Record r20;
  r20.add(nonResident(0x80, Buf{0x21, 0x02, 0x80, 0x00, 0x11, 0x01, 0x10, 0x00}));  // 2 @128, 1 @144
  d.put(start + mft + 20 * 2, r20.finish());
  Buf bits(512, 0xFF), more(512, 0x0F), tail(512, 0xFF);
  d.put(start + 128, bits);
  d.put(start + 129, more);
  d.put(start + 144, tail);
  Program p;
  // The third sector's bits mostly stand for nothing.
  const Partition part = LoadBitmapOf(p, d, 8 * 1024 + 8 * 100, start, mft);
  ASSERT_EQ(p.disk.BitmapRunCount, 2);
  EXPECT_EQ(p.disk.BitmapRuns[0].FirstSector, 128);
  EXPECT_EQ(p.disk.BitmapRuns[1].FirstSector, 144);
  EXPECT_EQ(p.disk.VolumeBitmapSectors, 3);
  ASSERT_EQ(p.disk.VolumeBitmap.size(), 3u * 512);
  EXPECT_EQ(p.disk.VolumeBitmap[0], 0xFF);
  EXPECT_EQ(p.disk.VolumeBitmap[512], 0x0F);
  EXPECT_EQ(p.disk.VolumeBitmap[1024], 0xFF);
  EXPECT_EQ(fs::CountUsedClusters(p.disk.VolumeBitmap, part.ClusterCount), 4096u + 2048 + 800);
}

// Record 6's list in clusters: its data's runs in the extension record it names are found
// while the list's clusters lie on the device, and none when they do not.
TEST(BitmapLoad, DataNamedByAListInClustersIsFound) {
  struct Case {
    const char* what;
    int64_t listCluster;
    int32_t runs;  // bitmap runs found
  };
  const Case cases[] = {
      {"the list on the disk", 3000, 2},
      {"the list past the disk's end", 5000, 0},
      {"the list across the disk's end", 4096 - 63 - 1, 0},
  };
  for (const Case& c : cases) {
    Disk d(4096);
    const uint32_t start = 63;
    const double mft = 64;  // 2 sectors a record, 1 sector a cluster
    const Buf entries = listEntries({{0x10, 6}, {0x80, 20}});
    Buf clusters = entries;
    clusters.resize(1024, 0);
    if (c.listCluster + 2 <= 4096 - start) d.put(start + double(c.listCluster), clusters);
    Record r6;
    r6.add(attributeListInClusters(encodeRuns({{2, c.listCluster}}), 600));
    d.put(start + mft + 6 * 2, r6.finish());
    Record r20;
    r20.add(nonResident(0x80, Buf{0x21, 0x02, 0x80, 0x00, 0x11, 0x01, 0x10, 0x00}));  // 2 @128, 1 @144
    d.put(start + mft + 20 * 2, r20.finish());
    Program p;
    LoadBitmapOf(p, d, 8 * 1024 + 8 * 100, start, mft);
    EXPECT_EQ(p.disk.BitmapRunCount, c.runs) << c.what;
    EXPECT_EQ(p.disk.VolumeBitmapSectors, c.runs ? 3 : 0) << c.what;
  }
}

TEST(BitmapLoad, DamagedRunsCannotMakeTheBitmapHuge) {
  Disk d(1024);
  Record r6;
  r6.add(nonResident(0x80, Buf{0x14, 0xFF, 0xFF, 0xFF, 0x7F, 0x01, 0x00}));
  d.put(63 + 64 + 12, r6.finish());
  Program p;
  LoadBitmapOf(p, d, 900);
  // The runs are cut to the bitmap's size, and the sector count says so.
  EXPECT_EQ(p.disk.VolumeBitmapSectors, 1);
  EXPECT_EQ(p.disk.VolumeBitmap.size(), 512u);
  ASSERT_EQ(p.disk.BitmapRunCount, 1);
  EXPECT_EQ(p.disk.BitmapRuns[0].Sectors, 1);
}

// Record 6 keeps its runs but its list names a record far past the disk's end: the failed
// read of that record must not leave record 6 in the buffer to be parsed a second time.
TEST(BitmapLoad, AnExtensionRecordThatCannotBeReadAddsNoRuns) {
  Disk d(1024);
  Record r6;
  r6.add(attributeList({{0x80, 0x00FFFFFF}}));
  r6.add(nonResident(0x80, Buf{0x11, 0x01, 0x40, 0x00}));  // 1 cluster at 64
  d.put(63 + 64 + 12, r6.finish());
  Program p;
  LoadBitmapOf(p, d, 900);
  EXPECT_EQ(p.disk.BitmapRunCount, 1);
  EXPECT_EQ(p.disk.VolumeBitmapSectors, 1);
}

TEST(BitmapLoad, BackupSideStopsAtAFailedRead) {
  Disk empty(0);  // every read of it fails
  Program p;
  useDrive(p, empty.save());
  Partition part;
  part.StartSector = 63;
  part.MftSector = 64;
  part.RecordSectors = 2;
  p.disk.VolumeList = {part, Partition{}};
  p.disk.BitmapRuns = {{1, 1}};
  ASSERT_NE(disk::OpenPhysicalDrive(p, 0, Side::Backup), -1);
  fs::ReadBackupBitmapRuns(p);
  disk::CloseDrive(p, Side::Backup);
  EXPECT_EQ(p.disk.LastResult, 0);
  EXPECT_EQ(p.disk.BitmapRunCount, 0);
  EXPECT_EQ(p.disk.SectorsPerRecord, 2);
}

}  // namespace
}  // namespace vexa
