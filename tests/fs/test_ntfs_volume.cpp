// The NTFS reader over small volumes built byte by byte: MFT maps (contiguous, fragmented,
// continued in an extension record), the root and folder loads of both sides, index buffers
// assembled from runs, update sequence arrays at either offset, and long names joined to
// their own short names.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/ntfs.h"
#include "fs/ntfs_record.h"
#include "fs/test_ntfs_builder.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::ntfsb;

constexpr uint32_t kFolder = 0x10000000;

// A volume of 2 sectors a cluster, 2 a record, index buffers of 8 sectors, at device sector 63.
struct Volume {
  static constexpr int kSpc = 2;
  static constexpr int kSpr = 2;
  static constexpr int kB = 8;
  static constexpr uint32_t kStart = 63;
  static constexpr double kMft = 64;  // partition-relative
  Disk disk{8192};
  // Where the test placed each run of the MFT: (first record, partition sector).
  std::vector<std::pair<int32_t, int32_t>> layout{{0, int32_t(kMft)}};

  double sectorOf(int32_t record) const {
    std::pair<int32_t, int32_t> e = layout.front();
    for (auto x : layout)
      if (x.first <= record) e = x;
    return e.second + double(record - e.first) * kSpr;
  }
  void putRecord(int32_t record, const Buf& b) { disk.put(kStart + sectorOf(record), b); }
  void putAt(double partSector, const Buf& b) { disk.put(kStart + partSector, b); }

  // Record 0 with its data runs (and a bitmap of one cluster at cluster 3000).
  void putMft(const std::vector<std::pair<int64_t, int64_t>>& runs,
              const std::vector<std::pair<uint32_t, uint32_t>>& list = {}) {
    putMftListed(runs, list.empty() ? Buf{} : attributeList(list));
  }
  // The same with an attribute list made by the caller (none when empty).
  void putMftListed(const std::vector<std::pair<int64_t, int64_t>>& runs, const Buf& listAttr) {
    Record r;
    if (!listAttr.empty()) r.add(listAttr);
    r.add(nonResident(0x80, encodeRuns(runs)));
    r.add(nonResident(0xB0, encodeRuns({{1, 3000}})));
    putRecord(0, r.finish());
  }
  // An attribute list of `items`: in the record, or in clusters from `cluster` on, its
  // entries written there and a cluster's worth of another list's entries behind them (slack
  // that is no part of it).
  Buf listAttribute(const std::vector<std::pair<uint32_t, uint32_t>>& items, bool inClusters,
                    int64_t cluster) {
    if (!inClusters) return attributeList(items);
    const Buf entries = listEntries(items);
    Buf clusters = entries;
    const Buf slack = listEntries({{0x80, 7}, {0x90, 7}, {0xA0, 7}, {0xB0, 7}});
    clusters.insert(clusters.end(), slack.begin(), slack.end());
    const int64_t count = int64_t(clusters.size() + kSpc * 512 - 1) / (kSpc * 512);
    clusters.resize(size_t(count) * kSpc * 512, 0);
    putAt(double(cluster) * kSpc, clusters);
    return attributeListInClusters(encodeRuns({{count, cluster}}), entries.size());
  }
  void putContiguousMft() { putMft({{64, int64_t(kMft) / kSpc}}); }

  Partition part(uint16_t flags = 2) const {
    Partition p;
    p.FsType = 7;
    p.DriveNumber = 1;
    p.PartitionFlags = flags;
    p.ClusterSectors = kSpc;
    p.RecordSectors = kSpr;
    p.IndexBufferSectors = kB;
    p.MftSector = kMft;
    p.StartSector = kStart;
    p.SectorCount = 8192 - kStart;
    p.ClusterCount = p.SectorCount / kSpc;
    return p;
  }
};

struct Loaded {
  Program p;
  explicit Loaded(Volume& v, uint16_t flags = 2) {
    useDrive(p, v.disk.save());
    p.disk.VolumeList = {v.part(flags), Partition{}};
    p.disk.PartitionCount = 1;
    fs::LoadSelectedPartition(p);
  }
  void openFolder(int32_t systemStart, int32_t backupStart) {
    p.fs.dir.PathDepth = 1;
    PathLevel& l = p.fs.dir.levelAt(1);
    l.Name = "SUB";
    l.SystemStart = systemStart;
    l.BackupStart = backupStart;
    p.fs.dir.SystemFolderStart = systemStart;
    p.fs.dir.BackupFolderStart = backupStart;
    fs::LoadFolder(p);
  }
  const EntryPair* pair(const std::string& name) const {
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i)
      if (p.fs.dir.Pairs[size_t(i)].Name == name) return &p.fs.dir.Pairs[size_t(i)];
    return nullptr;
  }
  std::vector<std::string> names() const {
    std::vector<std::string> v;
    for (int32_t i = 0; i < p.fs.dir.PairCount; ++i) v.push_back(p.fs.dir.Pairs[size_t(i)].Name);
    std::sort(v.begin(), v.end());
    return v;
  }
  const DirEntry& systemEntry(const EntryPair* pr) const {
    return p.fs.dir.Entries[size_t(pr->SystemEntry)];
  }
};

Entry file(uint32_t record, const std::string& name, uint8_t space = 3, uint64_t size = 10) {
  Entry e;
  e.record = record;
  e.name = u16(name);
  e.space = space;
  e.size = size;
  e.time = fileTime(946683000);  // 1999-12-31 23:30 UTC
  return e;
}

Entry folder(uint32_t record, const std::string& name) {
  Entry e = file(record, name, 3, 0);
  e.attributes = kFolder;
  return e;
}

using Runs = std::vector<std::pair<int64_t, int64_t>>;  // (clusters, first cluster)

// An index allocation whose clusters are `runs`, all of them in this one piece.
Buf allocationOf(const Runs& runs) {
  int64_t clusters = 0;
  for (const auto& [count, first] : runs) clusters += count;
  return indexAllocation(encodeRuns(runs), uint64_t(clusters) * Volume::kSpc * 512);
}

// A folder record: index root entries, and index buffers at the given runs (clusters).
Buf folderRecord(const std::vector<Entry>& rootEntries,
                 const std::vector<std::pair<int64_t, int64_t>>& allocation = {},
                 size_t usa = 48) {
  Record r(usa);
  r.add(resident(0x10, Buf(48, 0)));
  r.add(indexRoot(rootEntries, !allocation.empty()));
  if (!allocation.empty()) r.add(allocationOf(allocation));
  return r.finish();
}

TEST(NtfsVolume, RootWithIndexRootAndBuffersOnBothSides) {
  Volume v;
  v.putContiguousMft();
  Entry dot = folder(5, ".");
  v.putRecord(5, folderRecord({dot, file(40, "alpha.txt")}, {{4, 1000}, {4, 1100}}));
  // Buffer 1 holds metadata entries, which are passed over, and a long/short pair.
  v.putAt(2000, indexBuffer({file(0, "$MFT", 3), file(6, "$Bitmap", 3),
                             file(41, "Program Files", 1), folder(41, "PROGRA~1")}));
  v.putAt(2200, indexBuffer({file(42, "readme.txt", 3, (uint64_t(1) << 32) + 100)}));
  Loaded l(v);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"ALPHA.TXT", "PROGRA~1", "README.TXT"}));
  const EntryPair* prog = l.pair("PROGRA~1");
  ASSERT_TRUE(prog);
  EXPECT_EQ(prog->PairFlags, 1 | 2 | 4 | 8);
  EXPECT_EQ(prog->SystemLongName, "Program Files");
  EXPECT_EQ(prog->BackupLongName, "Program Files");
  const DirEntry& pe = l.systemEntry(prog);
  EXPECT_EQ(pe.Start, 41);
  EXPECT_EQ(pe.ParentStart, 5);
  EXPECT_TRUE(pe.Attributes & 0x10);
  EXPECT_EQ(pe.DateText, "12/31/99");
  EXPECT_EQ(pe.TimeText, "11:30 pm");
  const EntryPair* readme = l.pair("README.TXT");
  ASSERT_TRUE(readme);
  EXPECT_EQ(readme->PairFlags, 1 | 2);
  EXPECT_EQ(l.systemEntry(readme).Size, 100);
  EXPECT_EQ(l.p.fs.dir.EntryCount, 6);
  EXPECT_EQ(l.p.fs.dir.SystemPairEnd, 3);
}

TEST(NtfsVolume, WithoutBackupFlagNoBackupSideIsRead) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({file(40, "alpha.txt")}));
  Loaded l(v, 0);
  ASSERT_EQ(l.p.fs.dir.PairCount, 1);
  EXPECT_EQ(l.p.fs.dir.Pairs[0].PairFlags, 1);
  EXPECT_EQ(l.p.fs.dir.EntryCount, 1);
  EXPECT_TRUE(l.p.fs.ntfs.MftMap[1].empty());
}

TEST(NtfsVolume, FolderWithIndexRootAloneReadsNoBuffers) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({folder(30, "sub")}));
  v.putRecord(30, folderRecord({file(31, "one.txt"), file(32, "two.txt")}));
  // An index buffer lying where a careless reader might look: it must not appear.
  v.putAt(2000, indexBuffer({file(33, "stray.txt")}));
  Loaded l(v);
  l.openFolder(30, 30);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"}));
  EXPECT_EQ(l.systemEntry(l.pair("ONE.TXT")).ParentStart, 30);
  EXPECT_EQ(l.pair("TWO.TXT")->PairFlags, 3);
}

// A folder is read with its own partition's record size, whatever record size the work on
// another partition (a capacity count, a backup) left in the program's state since the root
// load: read with another, the folder's record would be looked for at the wrong place.
TEST(NtfsVolume, AFolderIsReadWithItsOwnRecordSize) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({folder(30, "sub")}));
  v.putRecord(30, folderRecord({file(31, "one.txt"), file(32, "two.txt")}));
  for (int32_t leftBehind : {Volume::kSpr, 8}) {
    Loaded l(v);
    l.p.disk.SectorsPerRecord = leftBehind;
    l.openFolder(30, 30);
    EXPECT_EQ(l.names(), (std::vector<std::string>{"ONE.TXT", "TWO.TXT"})) << leftBehind;
    EXPECT_EQ(l.p.disk.SectorsPerRecord, Volume::kSpr);
  }
}

TEST(NtfsVolume, FragmentedMftIsMappedAndRootIsReadFromTheMftStart) {
  Volume v;
  // Records 0..3 at the MFT start, records 4.. far away.
  v.layout = {{0, 64}, {4, 3000}};
  v.putMft({{4, 32}, {60, 1500}});
  // Record 5 through the map lies at 3002; the root is read from MFT start + 5 records.
  v.putAt(Volume::kMft + 5 * Volume::kSpr, folderRecord({folder(30, "sub")}));
  v.putRecord(5, folderRecord({file(99, "wrong.txt")}));
  v.putRecord(30, folderRecord({file(31, "deep.txt")}));
  Loaded l(v);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"SUB"}));
  const auto& map = l.p.fs.ntfs.MftMap[0];
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[1].FirstRecord, 4);
  EXPECT_EQ(map[1].FirstSector, 3000);
  EXPECT_EQ(map[1].Sectors, 120);
  const fs::NtfsVolume vol = fs::NtfsVolumeOf(l.p.partition(0));
  EXPECT_EQ(fs::RecordToSector(l.p, Side::System, vol, 30), 3000 + 26 * 2);
  EXPECT_EQ(fs::RecordToSector(l.p, Side::Backup, vol, 30), 3000 + 26 * 2);
  ASSERT_EQ(l.p.fs.ntfs.MftBitmapRuns.size(), 1u);
  EXPECT_EQ(l.p.fs.ntfs.MftBitmapRuns[0].FirstSector, 6000);
  EXPECT_EQ(l.p.fs.ntfs.MftBitmapSectors, 2);
  l.openFolder(30, 30);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"DEEP.TXT"}));
}

TEST(NtfsVolume, MftDataContinuedInAnExtensionRecord) {
  Volume v;
  v.layout = {{0, 64}, {16, 4000}};
  // Record 0 maps records 0..15; its list names record 9 for the rest of the data.
  v.putMft({{16, 32}}, {{0x80, 0}, {0x80, 9}, {0xB0, 0}});
  Record ext;
  ext.add(nonResident(0x80, encodeRuns({{32, 2000}})));
  v.putRecord(9, ext.finish());
  v.putRecord(5, folderRecord({folder(20, "far")}));
  v.putRecord(20, folderRecord({file(21, "found.txt")}));
  Loaded l(v);
  const auto& map = l.p.fs.ntfs.MftMap[0];
  ASSERT_EQ(map.size(), 2u);
  EXPECT_EQ(map[1].FirstRecord, 16);
  EXPECT_EQ(map[1].FirstSector, 4000);
  EXPECT_EQ(l.p.fs.ntfs.MftMap[1].size(), 2u);
  // Record 0 was read again for its bitmap.
  EXPECT_EQ(l.p.fs.ntfs.MftBitmapRuns.size(), 1u);
  l.openFolder(20, 20);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"FOUND.TXT"}));
  EXPECT_EQ(l.pair("FOUND.TXT")->PairFlags, 3);
}

TEST(NtfsVolume, IndexRootInAnExtensionRecordAndTheRecordReadAgain) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({folder(30, "sub")}));
  // Folder 30: its list names record 31 for an index root, and the allocation stays in 30.
  Record own;
  own.add(attributeList({{0x90, 31}, {0xA0, 30}}));
  own.add(indexRoot({file(40, "inroot.txt")}, true));
  own.add(allocationOf({{4, 1000}}));
  v.putRecord(30, own.finish());
  Record ext;
  ext.add(indexRoot({file(41, "inext.txt")}));
  v.putRecord(31, ext.finish());
  v.putAt(2000, indexBuffer({file(42, "inbuf.txt")}));
  Loaded l(v);
  l.openFolder(30, 30);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"INBUF.TXT", "INEXT.TXT", "INROOT.TXT"}));
  for (const auto& n : l.names()) EXPECT_EQ(l.pair(n)->PairFlags, 3) << n;
}

// A big folder's index allocation in two extension records, and a record of the list named
// twice: the buffers of both records are read, once each, on both sides.
TEST(NtfsVolume, IndexAllocationInSeveralExtensionRecordsIsReadWhole) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({folder(30, "sub")}));
  Record own;
  own.add(attributeList({{0x90, 30}, {0xA0, 40}, {0xA0, 41}, {0xA0, 40}}));
  own.add(indexRoot({file(50, "inroot.txt")}, true));
  v.putRecord(30, own.finish());
  Record first, second;
  // The first piece carries the whole attribute's allocated size, the second starts at its
  // cluster 4.
  first.add(indexAllocation(encodeRuns({{4, 1000}}), 12 * Volume::kSpc * 512));
  second.add(indexAllocation(encodeRuns({{4, 1100}, {4, 1200}}), 0, 4));
  v.putRecord(40, first.finish());
  v.putRecord(41, second.finish());
  v.putAt(2000, indexBuffer({file(51, "first.txt")}));
  v.putAt(2200, indexBuffer({file(52, "second.txt")}));
  v.putAt(2400, indexBuffer({file(53, "third.txt")}));
  Loaded l(v);
  l.openFolder(30, 30);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"FIRST.TXT", "INROOT.TXT", "SECOND.TXT",
                                                 "THIRD.TXT"}));
  for (const auto& n : l.names()) EXPECT_EQ(l.pair(n)->PairFlags, 3) << n;
  EXPECT_EQ(l.p.fs.dir.EntryCount, 8);
}

// The MFT's data in record 0 and two extension records: the map has every extent, in list
// order, and a record of the last one is found.
TEST(NtfsVolume, MftDataInTwoExtensionRecordsIsMappedWhole) {
  Volume v;
  v.layout = {{0, 64}, {16, 4000}, {32, 5000}};
  v.putMft({{16, 32}}, {{0x80, 0}, {0x80, 9}, {0x80, 10}, {0xB0, 0}});
  Record ext9, ext10;
  ext9.add(nonResident(0x80, encodeRuns({{16, 2000}})));
  ext10.add(nonResident(0x80, encodeRuns({{16, 2500}})));
  v.putRecord(9, ext9.finish());
  v.putRecord(10, ext10.finish());
  v.putRecord(5, folderRecord({folder(40, "far")}));
  v.putRecord(40, folderRecord({file(41, "found.txt")}));
  Loaded l(v);
  for (int side = 0; side < 2; ++side) {
    const auto& map = l.p.fs.ntfs.MftMap[size_t(side)];
    ASSERT_EQ(map.size(), 3u) << side;
    EXPECT_EQ(map[1].FirstRecord, 16);
    EXPECT_EQ(map[1].FirstSector, 4000);
    EXPECT_EQ(map[2].FirstRecord, 32);
    EXPECT_EQ(map[2].FirstSector, 5000);
  }
  EXPECT_EQ(l.p.fs.ntfs.MftBitmapRuns.size(), 1u);
  l.openFolder(40, 40);
  EXPECT_EQ(l.names(), (std::vector<std::string>{"FOUND.TXT"}));
  EXPECT_EQ(l.pair("FOUND.TXT")->PairFlags, 3);
}

// Every attribute the readers seek through an attribute list is found in its extension record
// whether the list lies in the record or in clusters, on both sides.
TEST(NtfsVolume, AttributeListsInClustersAreFollowedAsThoseInTheRecord) {
  enum Sought { kMftData, kMftBitmap, kIndexRoot, kIndexAllocation };
  struct Case {
    const char* what;
    Sought sought;
  };
  const Case cases[] = {{"MFT data", kMftData},
                        {"MFT bitmap", kMftBitmap},
                        {"index root", kIndexRoot},
                        {"index allocation", kIndexAllocation}};
  for (const Case& c : cases) {
    for (bool inClusters : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (inClusters ? ", list in clusters" : ", list in record"));
      Volume v;
      v.layout = {{0, 64}, {16, 4000}};
      // The MFT in two extents, records 16 on at sector 4000; record 9 holds the second
      // extent's run or a second bitmap run.
      if (c.sought == kMftData) {
        v.putMftListed({{16, 32}},
                       v.listAttribute({{0x80, 0}, {0x80, 9}, {0xB0, 0}}, inClusters, 3500));
        Record ext;
        ext.add(nonResident(0x80, encodeRuns({{32, 2000}})));
        v.putRecord(9, ext.finish());
      } else if (c.sought == kMftBitmap) {
        v.putMftListed({{16, 32}, {32, 2000}},
                       v.listAttribute({{0x80, 0}, {0xB0, 0}, {0xB0, 9}}, inClusters, 3500));
        Record ext;
        ext.add(nonResident(0xB0, encodeRuns({{1, 3100}})));
        v.putRecord(9, ext.finish());
      } else {
        v.putMft({{16, 32}, {32, 2000}});
      }
      v.putRecord(5, folderRecord({folder(30, "sub")}));
      // Folder 30 lies in the MFT's second extent.
      Record own;
      if (c.sought == kIndexRoot)
        own.add(v.listAttribute({{0x90, 31}, {0xA0, 30}}, inClusters, 3600));
      if (c.sought == kIndexAllocation)
        own.add(v.listAttribute({{0x90, 30}, {0xA0, 40}}, inClusters, 3600));
      own.add(indexRoot({file(50, "inroot.txt")}, true));
      if (c.sought != kIndexAllocation) own.add(allocationOf({{4, 1000}}));
      v.putRecord(30, own.finish());
      Record r31;
      r31.add(indexRoot({file(51, "inext.txt")}));
      v.putRecord(31, r31.finish());
      Record r40;
      r40.add(allocationOf({{4, 1000}}));
      v.putRecord(40, r40.finish());
      v.putAt(2000, indexBuffer({file(52, "inbuf.txt")}));
      // Record 7, named only by the slack behind a list in clusters, holds one of everything.
      Record r7;
      r7.add(nonResident(0x80, encodeRuns({{1, 3300}})));
      r7.add(indexRoot({file(53, "slack.txt")}, true));
      r7.add(allocationOf({{4, 1200}}));
      r7.add(nonResident(0xB0, encodeRuns({{1, 3301}})));
      v.putRecord(7, r7.finish());
      v.putAt(2400, indexBuffer({file(54, "slackbuf.txt")}));
      Loaded l(v);
      for (int side = 0; side < 2; ++side) {
        const auto& map = l.p.fs.ntfs.MftMap[size_t(side)];
        ASSERT_EQ(map.size(), 2u) << side;
        EXPECT_EQ(map[1].FirstRecord, 16);
        EXPECT_EQ(map[1].FirstSector, 4000);
      }
      const auto& bitmap = l.p.fs.ntfs.MftBitmapRuns;
      ASSERT_EQ(bitmap.size(), c.sought == kMftBitmap ? 2u : 1u);
      if (c.sought == kMftBitmap) {
        EXPECT_EQ(bitmap[1].FirstSector, 6200);
      }
      l.openFolder(30, 30);
      std::vector<std::string> want = {"INBUF.TXT", "INROOT.TXT"};
      if (c.sought == kIndexRoot) want.insert(want.begin() + 1, "INEXT.TXT");
      EXPECT_EQ(l.names(), want);
      for (const auto& n : l.names()) EXPECT_EQ(l.pair(n)->PairFlags, 3) << n;
    }
  }
}

// Each side reads its folder's list through its own handle: two drives that differ only in
// the clusters of the list name different records for the index allocation.
TEST(NtfsVolume, EachSideReadsItsListInClustersThroughItsOwnDrive) {
  Volume system, backup;
  for (Volume* v : {&system, &backup}) {
    v->putContiguousMft();
    v->putRecord(5, folderRecord({folder(30, "sub")}));
    Record r40, r41;
    r40.add(allocationOf({{4, 1000}}));
    r41.add(allocationOf({{4, 1100}}));
    v->putRecord(40, r40.finish());
    v->putRecord(41, r41.finish());
    v->putAt(2000, indexBuffer({file(52, "first.txt")}));
    v->putAt(2200, indexBuffer({file(53, "second.txt")}));
  }
  for (auto [v, record] : {std::pair{&system, 40u}, std::pair{&backup, 41u}}) {
    Record own;
    own.add(v->listAttribute({{0x90, 30}, {0xA0, record}}, true, 3600));
    own.add(indexRoot({file(50, "inroot.txt")}, true));
    v->putRecord(30, own.finish());
  }
  Program p;
  p.useOpener(std::make_unique<platform::DriveMap>(
      std::vector<std::string>{system.disk.save(), backup.disk.save()},
      std::map<char, std::string>{}));
  p.disk.VolumeList = {system.part(), Partition{}};
  p.disk.PartitionCount = 1;
  fs::LoadSelectedPartition(p);
  ASSERT_EQ(p.fs.dir.PairCount, 1);
  // The folder, each side through its own drive.
  ASSERT_NE(disk::OpenPhysicalDrive(p, 0, Side::System), -1);
  ASSERT_NE(disk::OpenPhysicalDrive(p, 1, Side::Backup), -1);
  DirModel& d = p.fs.dir;
  d.PairCount = d.EntryCount = 0;
  d.SystemFolderStart = d.BackupFolderStart = 30;
  fs::LoadNtfsFolder(p);
  disk::CloseDrive(p, Side::System);
  disk::CloseDrive(p, Side::Backup);
  std::map<std::string, int> flags;
  for (int32_t i = 0; i < d.PairCount; ++i) flags[d.Pairs[size_t(i)].Name] = d.Pairs[size_t(i)].PairFlags;
  EXPECT_EQ(flags, (std::map<std::string, int>{{"FIRST.TXT", 1}, {"INROOT.TXT", 3}, {"SECOND.TXT", 2}}));
}

TEST(NtfsVolume, AttributeListCyclesEnd) {
  Volume v;
  v.putMft({{64, 32}}, {{0x80, 9}});
  Record r9, r12;
  r9.add(attributeList({{0x80, 12}}));
  r12.add(attributeList({{0x80, 9}}));
  v.putRecord(9, r9.finish());
  v.putRecord(12, r12.finish());
  Record own;
  own.add(attributeList({{0x90, 31}, {0xA0, 31}}));
  v.putRecord(5, own.finish());
  Record r31;
  r31.add(attributeList({{0x90, 32}, {0xA0, 32}}));
  r31.add(indexRoot({file(40, "a.txt")}));
  v.putRecord(31, r31.finish());
  Record r32;
  r32.add(attributeList({{0x90, 31}, {0xA0, 31}}));
  v.putRecord(32, r32.finish());
  Loaded l(v);  // must return
  ASSERT_TRUE(l.pair("A.TXT"));
  EXPECT_EQ(l.pair("A.TXT")->PairFlags, 3);
  EXPECT_EQ(l.p.fs.ntfs.MftMap[0].size(), 1u);
}

// An entry whose name crosses the end of sector 0, in a record whose array sits at 42 or 48.
class UpdateSequenceLayout : public ::testing::TestWithParam<size_t> {};

TEST_P(UpdateSequenceLayout, EntryAcrossASectorEndIsMended) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({folder(30, "sub")}));
  Record r(GetParam());
  r.add(resident(0x10, Buf(48, 0)));
  // Pad so that the long entry's name spans bytes 510 and 511.
  std::vector<Entry> es;
  for (int i = 0; i < 3; ++i) es.push_back(file(uint32_t(50 + i), "file" + std::to_string(i) + ".txt"));
  es.push_back(file(60, "crossing-the-sector-end-" + std::string(60, 'x') + ".txt", 1));
  es.push_back(file(60, "CROSS~1.TXT", 2));
  r.add(indexRoot(es));
  Buf rec = r.finish();
  // The fix-up really stands in the entry: the raw bytes at 510 are the sequence number.
  ASSERT_EQ(rec[510], 0x07);
  v.putRecord(30, rec);
  Loaded l(v);
  l.openFolder(30, 0);
  const EntryPair* cross = l.pair("CROSS~1.TXT");
  ASSERT_TRUE(cross);
  EXPECT_EQ(cross->SystemLongName, "crossing-the-sector-end-" + std::string(60, 'x') + ".txt");
  EXPECT_EQ(l.names().size(), 4u);
}

INSTANTIATE_TEST_SUITE_P(ArrayOffsets, UpdateSequenceLayout, ::testing::Values(42, 48));

// The array's place and count come from the header; its entries stand for the structure cut
// in as many strides (of a sector size), else for 512 bytes each.
TEST(NtfsFixups, OffsetAndCountComeFromTheHeader) {
  struct Case {
    size_t usa;
    int sectorsInArray;
    int sectorsRead;
    int mended;
    size_t stride;
  };
  const Case cases[] = {{42, 2, 2, 2, 512}, {48, 2, 2, 2, 512}, {40, 8, 3, 3, 512},
                        {40, 8, 8, 8, 512},
                        {48, 2, 8, 2, 2048},  // two entries for eight sectors: 2048 bytes each
                        {48, 1, 8, 1, 4096},  // one entry for a 4096-byte sector
                        {48, 3, 8, 3, 512},   // three do not cut it evenly: 512 bytes each
                        {506, 2, 2, 1, 512},  // the array may not reach the first stride's end
                        {508, 2, 2, 0, 512},   {48, 0, 2, 0, 512}};
  for (const Case& c : cases) {
    SCOPED_TRACE("usa " + std::to_string(c.usa) + ", " + std::to_string(c.sectorsInArray) +
                 " entries");
    Buf b(512 * 8, 0xAB);
    b[0] = 'F';
    for (size_t at = c.stride - 2; at < b.size(); at += c.stride) put16(b, at, 0x0707);
    put16(b, 4, uint32_t(c.usa));
    put16(b, 6, uint32_t(c.sectorsInArray + 1));
    for (int k = 0; k < c.sectorsInArray && c.usa + 3 + 2 * size_t(k) < c.stride - 2; ++k)
      put16(b, c.usa + 2 + 2 * size_t(k), uint32_t(0x1100 + k));
    EXPECT_EQ(fs::ntfs::ApplyFixups(b.data(), b.size(), c.sectorsRead), c.mended);
    for (size_t k = 0; k * c.stride < b.size(); ++k) {
      const size_t at = c.stride * k + c.stride - 2;
      const uint32_t want = k < size_t(c.mended) ? uint32_t(0x1100 + k) : 0x0707;
      EXPECT_EQ(b[at] | (b[at + 1] << 8), int(want)) << "stride " << k;
    }
    Buf again = b;
    fs::ntfs::ApplyFixups(again.data(), again.size(), c.sectorsRead);
    EXPECT_EQ(again, b) << "applying twice changes nothing";
  }
}

TEST(NtfsLongNames, JoinedToTheShortNameOfTheSameRecord) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({folder(30, "sub")}));
  // Index order: a long name, another file between, then its short name; a short name that
  // comes before its long name; and a pair split across the root and two buffers.
  Record r;
  r.add(resident(0x10, Buf(48, 0)));
  r.add(indexRoot({file(70, "Mixed Case Name.txt", 1), file(71, "mixeda.txt", 3),
                   file(70, "MIXEDC~1.TXT", 2), file(72, "AAAAAA~1.TXT", 2),
                   file(72, "Zeta file.txt", 1), file(73, "A long name.txt", 1)},
                  true));
  r.add(allocationOf({{4, 1000}, {4, 1100}}));
  v.putRecord(30, r.finish());
  v.putAt(2000, indexBuffer({file(74, "Buffer one long.txt", 1), file(75, "f000.txt")}));
  v.putAt(2200, indexBuffer({file(74, "BUFFER~1.TXT", 2), file(73, "ALONGN~1.TXT", 2)}));
  Loaded l(v);
  l.openFolder(30, 30);
  struct Want {
    const char* name;
    const char* longName;
  };
  const Want wants[] = {{"MIXEDC~1.TXT", "Mixed Case Name.txt"}, {"MIXEDA.TXT", ""},
                        {"AAAAAA~1.TXT", "Zeta file.txt"},       {"ALONGN~1.TXT", "A long name.txt"},
                        {"BUFFER~1.TXT", "Buffer one long.txt"}, {"F000.TXT", ""}};
  EXPECT_EQ(l.p.fs.dir.PairCount, 6);
  for (const Want& w : wants) {
    const EntryPair* pr = l.pair(w.name);
    ASSERT_TRUE(pr) << w.name;
    const bool hasLong = *w.longName != 0;
    EXPECT_EQ(pr->PairFlags, 1 | 2 | (hasLong ? 4 | 8 : 0)) << w.name;
    EXPECT_EQ(pr->SystemLongName, w.longName) << w.name;
    EXPECT_EQ(pr->BackupLongName, w.longName) << w.name;
    EXPECT_EQ(pr->PairFlags & 0x10, 0) << w.name;
  }
}

TEST(NtfsIndexBuffers, AssemblyFromRuns) {
  struct Case {
    const char* what;
    std::vector<SectorRun> runs;  // first sector, sectors
    int64_t allocated;            // the sectors the allocated size gives
    std::vector<int> buffersAt;  // where whole buffers of 8 sectors start (partition sectors)
    int expectedPairs;
  };
  // Each buffer written at a place holds one entry named after that place.
  const Case cases[] = {
      {"a run of 40 gives five buffers", {{2000, 40}}, 40, {2000, 2008, 2016, 2024, 2032}, 5},
      {"3 + 5 make one buffer", {{2000, 3}, {3003, 5}}, 8, {2000}, 1},
      {"3 + 7: the second run is shortened and its rest is a last partial buffer",
       {{2000, 3}, {3003, 7}},
       10,
       {2000, 3008},
       2},
      {"a run past the disk's end adds nothing, not the buffer before again",
       {{2000, 8}, {5000000, 8}, {5000000, 3}},
       19,
       {2000},
       1},
      {"a run longer than the allocated size is read as far as that size",
       {{2000, 4000}},
       16,
       {2000, 2008, 2016, 2024},
       2},
      {"buffers a run list names twice are taken once",
       {{2000, 16}, {2000, 16}, {2008, 8}},
       40,
       {2000, 2008},
       2},
      {"a run that overlaps an earlier one adds what lies past it",
       {{2000, 16}, {2008, 16}},
       32,
       {2000, 2008, 2016},
       3},
      {"a buffer named again after others", {{2000, 8}, {3000, 8}, {2000, 8}}, 24, {2000, 3000}, 2},
      {"no allocated size: nothing is read", {{2000, 16}}, 0, {2000, 2008}, 0},
  };
  for (const Case& c : cases) {
    Volume v;
    v.putContiguousMft();
    v.putRecord(5, folderRecord({}));
    for (int at : c.buffersAt) {
      Buf b = indexBuffer({file(uint32_t(100 + at % 1000), "b" + std::to_string(at) + ".txt")});
      if (at == 2000 && c.runs.size() > 1 && c.runs[0].Sectors == 3) {
        // The buffer is split: its first 3 sectors at 2000, the rest where the next run goes.
        v.putAt(2000, Buf(b.begin(), b.begin() + 3 * 512));
        v.putAt(3003, Buf(b.begin() + 3 * 512, b.end()));
      } else {
        v.putAt(at, b);
      }
    }
    Loaded l(v, 0);
    l.p.fs.dir.PairCount = 0;
    l.p.fs.dir.EntryCount = 0;
    ASSERT_NE(disk::OpenPhysicalDrive(l.p, 0), -1);
    const fs::NtfsVolume vol = fs::UseNtfsPartition(l.p, l.p.partition(0));
    l.p.fs.ntfs.IndexRuns[0] = c.runs;
    l.p.fs.ntfs.IndexAllocatedSectors[0] = c.allocated;
    fs::BeginFolderSide(l.p, Side::System);
    fs::ReadIndexBuffers(l.p, Side::System, vol);
    disk::CloseDrive(l.p);
    EXPECT_EQ(l.p.fs.dir.PairCount, c.expectedPairs) << c.what;
    if (std::string(c.what).find("shortened") != std::string::npos) {
      EXPECT_EQ(l.p.fs.ntfs.IndexRuns[0][1].Sectors, 2) << c.what;
      EXPECT_EQ(l.p.fs.ntfs.IndexRuns[0][1].FirstSector, 3008) << c.what;
    }
  }
}

TEST(NtfsIndexBuffers, LastPartialBufferIsParsedWithItsOwnSectorCount) {
  Volume v;
  v.putContiguousMft();
  v.putRecord(5, folderRecord({}));
  // A full buffer of 8 sectors on disk whose entries fill sectors 0..4; only 3 are covered by
  // the last run. Entries within the first 3 sectors appear (the one crossing the end of
  // sector 2 mended), the rest do not.
  std::vector<Entry> es;
  for (int i = 0; i < 24; ++i) es.push_back(file(uint32_t(200 + i), "name-of-some-length-" + std::to_string(100 + i) + "-ab.txt", 3));
  Buf b = indexBuffer(es);
  v.putAt(2000, b);
  Loaded l(v, 0);
  ASSERT_NE(disk::OpenPhysicalDrive(l.p, 0), -1);
  const fs::NtfsVolume vol = fs::UseNtfsPartition(l.p, l.p.partition(0));
  l.p.fs.dir.PairCount = l.p.fs.dir.EntryCount = 0;
  l.p.fs.ntfs.IndexRuns[0] = {{.FirstSector = 2000, .Sectors = 3}};
  l.p.fs.ntfs.IndexAllocatedSectors[0] = 8;
  fs::BeginFolderSide(l.p, Side::System);
  fs::ReadIndexBuffers(l.p, Side::System, vol);
  disk::CloseDrive(l.p);
  // Entries of 144 bytes from offset 64: ten lie wholly in the first three sectors, and the
  // ends of sectors 1 and 3 fall inside names.
  ASSERT_EQ(entryBytes(es[0]).size(), 144u);
  const int32_t whole = 10;
  EXPECT_EQ(l.p.fs.dir.PairCount, whole);
  for (int32_t i = 0; i < l.p.fs.dir.PairCount; ++i)
    EXPECT_EQ(l.p.fs.dir.Pairs[size_t(i)].Name, "NAME-OF-SOME-LENGTH-" + std::to_string(100 + i) + "-AB.TXT");
  // Sector 3's end was not touched: it still holds the sequence number, and sector 2's end
  // holds the true bytes.
  const auto& buf = l.p.disk.SystemBuffer();
  EXPECT_EQ(buf[2 * 512 + 510], b[40 + 2 + 2 * 2]);
  ASSERT_NE(b[40 + 2 + 2 * 3], 0);
  EXPECT_EQ(buf[3 * 512 + 510], 0);
}

TEST(NtfsBackupSide, JoinsTheFirstSystemPairOfItsNameOrAppends) {
  Program p;
  DirModel& d = p.fs.dir;
  p.disk.SectorsPerRecord = 2;
  // Two system pairs of one name (a damaged index can list a name twice).
  for (int i = 0; i < 3; ++i) {
    EntryPair& pr = d.pairAt(i);
    pr = EntryPair{};
    pr.Name = i == 2 ? "OTHER" : "TWICE";
    pr.PairFlags = 1;
  }
  d.PairCount = 3;
  d.EntryCount = 3;
  d.SystemPairEnd = 3;
  d.FolderFirstPair = 0;
  d.CurrentParent = 5;
  p.disk.BackupBuffer() = indexBuffer({file(40, "twice"), file(41, "Only backup long", 1),
                                       file(41, "onlyback"), file(42, "other")});
  fs::BeginFolderSide(p, Side::Backup);
  fs::ParseIndexBuffer(p, Side::Backup, 8);
  EXPECT_EQ(d.Pairs[0].PairFlags, 3);
  EXPECT_EQ(d.Pairs[0].BackupEntry, 3);
  EXPECT_EQ(d.Pairs[1].PairFlags, 1);
  EXPECT_EQ(d.Pairs[2].PairFlags, 3);
  ASSERT_EQ(d.PairCount, 4);
  EXPECT_EQ(d.Pairs[3].Name, "ONLYBACK");
  EXPECT_EQ(d.Pairs[3].PairFlags, 2 | 8);
  EXPECT_EQ(d.Pairs[3].BackupLongName, "Only backup long");
  EXPECT_EQ(d.Pairs[3].SystemLongName, "");
  EXPECT_EQ(d.EntryCount, 6);
}

// The backup side tries the system pair after the last one it joined first (both sides list
// a folder in one order); a pair that is not the first of its name is never taken that way.
TEST(NtfsBackupSide, TheNextSystemPairIsJoinedOnlyWhenItIsTheFirstOfItsName) {
  Program p;
  DirModel& d = p.fs.dir;
  p.disk.SectorsPerRecord = 2;
  const char* names[] = {"ALPHA", "TWICE", "TWICE", "ZULU"};
  for (int i = 0; i < 4; ++i) {
    EntryPair& pr = d.pairAt(i);
    pr = EntryPair{};
    pr.Name = names[i];
    pr.PairFlags = 1;
  }
  d.PairCount = d.EntryCount = d.SystemPairEnd = 4;
  d.FolderFirstPair = 0;
  p.disk.BackupBuffer() = indexBuffer(
      {file(40, "alpha"), file(41, "twice"), file(42, "twice"), file(43, "zulu")});
  fs::BeginFolderSide(p, Side::Backup);
  fs::ParseIndexBuffer(p, Side::Backup, 8);
  // Both "twice" entries join the first TWICE; the second keeps the system side alone.
  EXPECT_EQ(d.Pairs[0].PairFlags, 3);
  EXPECT_EQ(d.Pairs[0].BackupEntry, 4);
  EXPECT_EQ(d.Pairs[1].PairFlags, 3);
  EXPECT_EQ(d.Pairs[1].BackupEntry, 6);
  EXPECT_EQ(d.Pairs[2].PairFlags, 1);
  EXPECT_EQ(d.Pairs[3].PairFlags, 3);
  EXPECT_EQ(d.Pairs[3].BackupEntry, 7);
  EXPECT_EQ(d.PairCount, 4);
}

TEST(NtfsMap, EmptyMapReadsTheMftAsContiguous) {
  Program p;
  fs::NtfsVolume v;
  v.RecordSectors = 2;
  p.fs.ntfs.MftStartSector = 1000;
  EXPECT_EQ(fs::RecordToSector(p, Side::System, v, 0), 1000);
  EXPECT_EQ(fs::RecordToSector(p, Side::Backup, v, 7), 1014);
  p.fs.ntfs.MftMap[0] = {{8, 1000, 0}, {8, 500, 4}};
  EXPECT_EQ(fs::RecordToSector(p, Side::System, v, 3), 1006);
  EXPECT_EQ(fs::RecordToSector(p, Side::System, v, 4), 500);
  // The extent's length is not consulted: record 9 lies past the last extent's end.
  EXPECT_EQ(fs::RecordToSector(p, Side::System, v, 9), 510);
}

TEST(NtfsMap, UnreadableRecordZeroLeavesTheMapEmptyAndTheRootEmpty) {
  Volume v;  // nothing written: every record is zeros
  Loaded l(v);
  EXPECT_TRUE(l.p.fs.ntfs.MftMap[0].empty());
  EXPECT_EQ(l.p.fs.dir.PairCount, 0);
}

// An attribute list may name a record far past the end of the disk. The read of it fails,
// and the buffer must not still hold the record parsed before: that would be parsed again
// and its entries or runs counted twice.
TEST(NtfsVolume, AnExtensionRecordThatCannotBeReadAddsNothing) {
  constexpr uint32_t kFar = 0x00FFFFFF;  // record far beyond the 8192 sectors of the disk
  struct Case {
    const char* what;
    std::vector<std::pair<uint32_t, uint32_t>> mftList;     // record 0's attribute list
    std::vector<std::pair<uint32_t, uint32_t>> folderList;  // record 30's attribute list
    size_t mftExtents;
    int32_t pairs;
  };
  const Case cases[] = {
      {"MFT data", {{0x80, 0}, {0x80, kFar}}, {}, 1, 2},
      {"MFT bitmap", {{0x80, 0}, {0xB0, kFar}}, {}, 1, 2},
      {"index root", {}, {{0x90, kFar}, {0xA0, 30}}, 1, 2},
      {"index allocation", {}, {{0x90, 30}, {0xA0, kFar}}, 1, 2},
  };
  for (const Case& c : cases) {
    Volume v;
    v.putMft({{64, int64_t(Volume::kMft) / Volume::kSpc}}, c.mftList);
    v.putRecord(5, folderRecord({folder(30, "sub")}));
    Record own;
    if (!c.folderList.empty()) own.add(attributeList(c.folderList));
    own.add(indexRoot({file(40, "inroot.txt")}, true));
    own.add(allocationOf({{4, 1000}}));
    v.putRecord(30, own.finish());
    v.putAt(2000, indexBuffer({file(41, "inbuf.txt")}));
    Loaded l(v, 0);
    EXPECT_EQ(l.p.fs.ntfs.MftMap[0].size(), c.mftExtents) << c.what;
    EXPECT_EQ(l.p.fs.ntfs.MftBitmapRuns.size(), 1u) << c.what;
    l.openFolder(30, 0);
    EXPECT_EQ(l.p.fs.dir.PairCount, c.pairs) << c.what;
    EXPECT_EQ(l.names(), (std::vector<std::string>{"INBUF.TXT", "INROOT.TXT"})) << c.what;
  }
}

}  // namespace
}  // namespace vexa
