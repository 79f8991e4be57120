// The capacity summary: used clusters of FAT16 and NTFS partitions compared with fsck.fat and
// ntfscluster on images made at test time, and Legend1's sentence.
#include <gtest/gtest.h>

#include <regex>

#include "fs/capacity.h"
#include "disk/sector_io.h"
#include "fs/fat.h"
#include "fs/test_ntfs_builder.h"
#include "fs/test_ntfs_image.h"
#include "model/program.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

using namespace test::ntfsb;

struct LegendSpy : LoadView {
  int calls = 0;
  std::string text;
  void setCapacityLegend(const std::string& t) override {
    ++calls;
    text = t;
  }
};

// A FAT16 partition at sector 63 of a disk image, formatted by mkfs.fat and filled by mcopy.
struct FatImage {
  std::string part, disk;
  std::string error;
};

FatImage makeFat(const std::string& name, int sizeKiB, int files) {
  FatImage f;
  const std::string dir = test::outputDir() + "/fat-" + name;
  test::run("rm -rf '" + dir + "' && mkdir -p '" + dir + "'");
  f.part = dir + "/part.img";
  f.disk = dir + "/disk.img";
  int status = 0;
  std::string out = test::run("mkfs.fat -F 16 -R 1 -a -f 2 -h 63 -g 255/63 -s 4 -i 12345678 --invariant -C '" +
                                  f.part + "' " + std::to_string(sizeKiB) + " 2>&1",
                              &status);
  if (status != 0) {
    f.error = "mkfs.fat: " + out;
    return f;
  }
  for (int i = 0; i < files; ++i) {
    const std::string src = dir + "/f" + std::to_string(i) + ".bin";
    test::run("head -c " + std::to_string(1000 + i * 3000) + " /dev/urandom > '" + src + "'");
    out = test::run("mcopy -i '" + f.part + "' '" + src + "' ::/ 2>&1", &status);
    if (status != 0) {
      f.error = "mcopy: " + out;
      return f;
    }
  }
  test::run("truncate -s $((63*512)) '" + f.disk + "' && dd if='" + f.part + "' of='" + f.disk +
            "' bs=1M seek=32256 oflag=seek_bytes conv=notrunc status=none");
  return f;
}

Partition fatPartition(const FatImage& f) {
  uint8_t b[512] = {};
  FILE* fp = fopen(f.part.c_str(), "rb");
  if (fp) {
    if (fread(b, 1, 512, fp) != 512) b[0] = 0;
    fclose(fp);
  }
  Partition p;
  p.FsType = 6;
  p.DriveNumber = 1;
  p.StartSector = 63;
  p.ClusterSectors = b[13];
  p.SectorsPerFat = uint16_t(b[22] | b[23] << 8);
  const uint32_t total16 = uint32_t(b[19] | b[20] << 8);
  p.SectorCount = total16 ? total16 : uint32_t(b[32] | b[33] << 8 | b[34] << 16 | b[35] << 24);
  p.Fat1Sector = p.StartSector + 1;
  const uint32_t rootEntries = uint32_t(b[17] | b[18] << 8);
  p.RootDirSectors = rootEntries * 32 / 512;
  p.ClusterCount = (p.SectorCount - 2u * p.SectorsPerFat - p.RootDirSectors - 1) / p.ClusterSectors;
  return p;
}

uint32_t fsckUsed(const std::string& part) {
  const std::string out = test::run("fsck.fat -v -n '" + part + "' 2>&1");
  std::smatch m;
  const std::regex re("([0-9]+)/([0-9]+) clusters");
  if (!std::regex_search(out, m, re)) return 0xFFFFFFFF;
  return uint32_t(std::stoul(m[1]));
}

TEST(Capacity, FatUsedClustersMatchFsckFat) {
  FatImage f = makeFat("used", 16 * 1024, 12);
  if (!f.error.empty()) GTEST_SKIP() << f.error;
  Program p;
  LegendSpy spy;
  p.loadView = &spy;
  useDrive(p, f.disk);
  p.disk.VolumeList = {fatPartition(f), Partition{}};
  p.disk.PartitionCount = 1;
  fs::SummarizeCapacity(p);
  const uint32_t want = fsckUsed(f.part);
  ASSERT_NE(want, 0xFFFFFFFFu);
  EXPECT_GT(want, 12u);
  EXPECT_EQ(p.partition(0).UsedClusters, want);
  EXPECT_EQ(spy.calls, 1);
  EXPECT_EQ(p.disk.CapacityLegend, spy.text);
  EXPECT_EQ(p.fs.fat.Fat[0].Entries, uint64_t(p.partition(0).SectorsPerFat) * 256);
}

TEST(Capacity, BadFatClustersDoNotCountAndEntriesPastTheClustersAreIgnored) {
  FatImage f = makeFat("bad", 16 * 1024, 2);
  if (!f.error.empty()) GTEST_SKIP() << f.error;
  const Partition part = fatPartition(f);
  auto count = [&](const std::string& disk) {
    Program p;
    useDrive(p, disk);
    p.disk.VolumeList = {part, Partition{}};
    p.disk.PartitionCount = 1;
    fs::SummarizeCapacity(p);
    return p.partition(0).UsedClusters;
  };
  const uint32_t before = count(f.disk);
  // A copy with three free clusters marked: one bad (0xFFF7), one in use, and one past the
  // last cluster the data area has (in the FAT's slack).
  const std::string copy = f.disk + ".edited";
  test::run("cp '" + f.disk + "' '" + copy + "'");
  FILE* fp = fopen(copy.c_str(), "r+b");
  ASSERT_TRUE(fp);
  auto mark = [&](uint32_t cluster, uint16_t value) {
    fseeko(fp, off_t(part.Fat1Sector) * 512 + off_t(cluster) * 2, SEEK_SET);
    uint8_t v[2] = {uint8_t(value), uint8_t(value >> 8)};
    fwrite(v, 1, 2, fp);
  };
  mark(part.ClusterCount - 10, 0xFFF7);
  mark(part.ClusterCount - 11, 0xFFFF);
  ASSERT_LT(part.ClusterCount + 2, uint32_t(part.SectorsPerFat) * 256);
  mark(part.ClusterCount + 2, 0xFFFF);
  fclose(fp);
  EXPECT_EQ(count(copy), before + 1);
  // fsck.fat agrees that the bad cluster is not in use.
  test::run("dd if='" + copy + "' of='" + copy + ".part' bs=1M skip=32256 iflag=skip_bytes status=none");
  EXPECT_EQ(fsckUsed(copy + ".part"), before + 1);
}

TEST(Capacity, NtfsUsedClustersMatchNtfscluster) {
  std::string manifest = "D\t/data\t946683000\n";
  for (int i = 0; i < 20; ++i)
    manifest += "F\t/data/file" + std::to_string(i) + ".bin\t" + std::to_string(5000 + i * 40000) + "\t946683000\n";
  auto im = test::ntfsimg::make("capacity", 48, manifest);
  if (!im.ok()) GTEST_SKIP() << im.error;
  Program p;
  LegendSpy spy;
  p.loadView = &spy;
  useDrive(p, im.disk);
  p.disk.VolumeList = {test::ntfsimg::partition(im), Partition{}};
  p.disk.PartitionCount = 1;
  fs::SummarizeCapacity(p);
  const std::string out = test::run("ntfscluster -i '" + im.part + "' 2>/dev/null");
  std::smatch m;
  ASSERT_TRUE(std::regex_search(out, m, std::regex("clusters of free space\\s*:\\s*([0-9]+)")));
  const uint32_t freeClusters = uint32_t(std::stoul(m[1]));
  const Partition& part = p.partition(0);
  EXPECT_EQ(part.UsedClusters, part.ClusterCount - freeClusters);
  // fsstat gives the same cluster count.
  const std::string fs = test::run("fsstat -o 63 '" + im.disk + "' 2>/dev/null");
  ASSERT_TRUE(std::regex_search(fs, m, std::regex("Total Cluster Range: 0 - ([0-9]+)")));
  EXPECT_EQ(part.ClusterCount, uint32_t(std::stoul(m[1])) + 1);
  // The sentence, with the megabytes of this one partition.
  const uint64_t cap = uint64_t(part.ClusterCount) * part.ClusterSectors * 512 / 1000000;
  const uint64_t used = uint64_t(part.UsedClusters) * part.ClusterSectors * 512 / 1000000;
  EXPECT_EQ(spy.text, "The System capacity equals " + std::to_string(cap) + " megaBytes of which " +
                          std::to_string(used) + " megaBytes are occupied. System storage is " +
                          std::to_string(used * 100 / cap) + "% utililzed");
}

// A FAT copy as the reader makes it: one sector of entries (256) and one entry more. The
// data area has 200 clusters (2 to 201); the entries behind them, in the slack of the
// sector, are set as a careless formatter or a damaged disk may leave them.
TEST(CountUsedFatClusters, OnlyClustersOfTheDataAreaCount) {
  std::vector<uint16_t> fat(257, 0);
  fat[0] = 0xFFF8;
  fat[1] = 0xFFFF;
  for (uint16_t c = 2; c < 12; ++c) fat[c] = uint16_t(c + 1);  // a file of ten clusters
  fat[11] = 0xFFFF;
  fat[50] = 0xFFF7;  // bad
  fat[51] = 0xFFF8;  // an end mark other than 0xFFFF
  fat[201] = 0xFFFF;  // the last cluster of the data area
  for (size_t c = 202; c < 256; ++c) fat[c] = 0xFFFF;  // slack
  fat[256] = 0xFFFF;  // the entry behind the FAT
  struct Case {
    const char* what;
    uint32_t clusterCount;
    uint32_t used;
  } cases[] = {
      {"the data area's clusters", 200, 10 + 1 + 1},
      {"one cluster fewer leaves out the last", 199, 10 + 1},
      {"no cluster", 0, 0},
      {"more clusters than the copy holds: as far as the copy reaches", 1000, 10 + 1 + 1 + 54 + 1},
      {"the largest count does not wrap", 0xFFFFFFFFu, 10 + 1 + 1 + 54 + 1},
  };
  for (const Case& c : cases)
    EXPECT_EQ(fs::CountUsedFatClusters(fat, c.clusterCount), c.used) << c.what;
  EXPECT_EQ(fs::CountUsedFatClusters({}, 200), 0u);
  EXPECT_EQ(fs::CountUsedFatClusters({0xFFF8, 0xFFFF}, 200), 0u);
}

// Partitions described by hand over a disk of zeros: nothing is in use.
Partition fatOfBytes(uint32_t clusters, uint16_t clusterSectors, uint16_t fsType = 6) {
  Partition p;
  p.FsType = fsType;
  p.DriveNumber = 1;
  p.StartSector = 63;
  p.Fat1Sector = 64;
  p.SectorsPerFat = 4;
  p.ClusterSectors = clusterSectors;
  p.ClusterCount = clusters;
  return p;
}

TEST(Capacity, LegendCases) {
  struct Case {
    const char* what;
    std::vector<Partition> parts;
    const char* legend;
  };
  Partition noDrive = fatOfBytes(733, 4);
  noDrive.DriveNumber = 9;
  const Case cases[] = {
      {"two partitions of 1.5 million bytes give 2, not 3",
       {fatOfBytes(733, 4), fatOfBytes(733, 4)},  // 1,501,184 bytes each
       "The System capacity equals 2 megaBytes of which 0 megaBytes are occupied. System storage is 0% utililzed"},
      {"FAT12 and other types are left out",
       {fatOfBytes(5000, 4, 1), fatOfBytes(733, 4), fatOfBytes(5000, 4, 0x83)},
       "The System capacity equals 1 megaBytes of which 0 megaBytes are occupied. System storage is 0% utililzed"},
      {"FAT32 counts as FAT16 does, of both its types",
       {fatOfBytes(5000, 4, 11), fatOfBytes(733, 4), fatOfBytes(5000, 4, 12)},
       "The System capacity equals 21 megaBytes of which 0 megaBytes are occupied. System storage is 0% utililzed"},
      {"no capacity at all shows 0%",
       {fatOfBytes(100, 4)},
       "The System capacity equals 0 megaBytes of which 0 megaBytes are occupied. System storage is 0% utililzed"},
      {"a drive that cannot be opened stops the summary", {fatOfBytes(733, 4), noDrive}, nullptr},
      {"without a FAT16 or NTFS partition the caption stays", {fatOfBytes(5000, 4, 1)}, nullptr},
      {"no partition at all (no drive) leaves the caption", {}, nullptr},
  };
  Disk zeros(4096);
  for (const Case& c : cases) {
    Program p;
    LegendSpy spy;
    p.loadView = &spy;
    useDrive(p, zeros.save());
    p.disk.VolumeList = c.parts;
    p.disk.VolumeList.push_back(Partition{});
    p.disk.PartitionCount = int16_t(c.parts.size());
    fs::SummarizeCapacity(p);
    if (c.legend) {
      EXPECT_EQ(spy.calls, 1) << c.what;
      EXPECT_EQ(spy.text, c.legend) << c.what;
      EXPECT_EQ(p.disk.CapacityLegend, c.legend) << c.what;
    } else {
      EXPECT_EQ(spy.calls, 0) << c.what;
      EXPECT_EQ(p.disk.CapacityLegend, "") << c.what;
    }
    EXPECT_EQ(p.io.openHandles(), 0u) << c.what;
  }
}

TEST(Capacity, UsedMegabytesAreFlooredPerPartition) {
  // Two FAT partitions over one disk, each with 489 of 733 clusters of 2048 bytes in use:
  // 1,001,472 bytes each, so 1 + 1 used megabytes of 1 + 1: 100%.
  Disk d(4096);
  Buf fat(4 * 512, 0);
  for (uint32_t c = 2; c < 2 + 489; ++c) put16(fat, 2 * c, 0xFFFF);
  d.put(64, fat);
  Program p;
  useDrive(p, d.save());
  p.disk.VolumeList = {fatOfBytes(733, 4), fatOfBytes(733, 4), Partition{}};
  p.disk.PartitionCount = 2;
  fs::SummarizeCapacity(p);
  EXPECT_EQ(p.partition(0).UsedClusters, 489u);
  EXPECT_EQ(p.partition(1).UsedClusters, 489u);
  EXPECT_EQ(p.disk.CapacityLegend,
            "The System capacity equals 2 megaBytes of which 2 megaBytes are occupied. System storage is 100% utililzed");
}

// The utilisation is the whole part of used x 100 / capacity: cut, never rounded up. One
// FAT partition over a disk of zeros but for its FAT, with `used` clusters marked in use.
TEST(Capacity, UtilisationIsCutNotRounded) {
  struct Case {
    uint16_t clusterSectors, sectorsPerFat;
    uint32_t clusters, used;
    const char* legend;
  } cases[] = {
      // 3,000,320 bytes, 2,000,896 in use: 3 and 2 megabytes, 66.7%.
      {4, 6, 1465, 977,
       "The System capacity equals 3 megaBytes of which 2 megaBytes are occupied. System storage is 66% utililzed"},
      // 9,000,960 bytes, 8,001,536 in use: 88.9%.
      {4, 18, 4395, 3907,
       "The System capacity equals 9 megaBytes of which 8 megaBytes are occupied. System storage is 88% utililzed"},
      // 200,015,872 bytes, 199,000,064 in use: 99.5%, not yet full.
      {64, 24, 6104, 6073,
       "The System capacity equals 200 megaBytes of which 199 megaBytes are occupied. System storage is 99% utililzed"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.legend);
    Disk d(4096);
    Buf fat(size_t(k.sectorsPerFat) * 512, 0);
    ASSERT_LE(2 + k.clusters, fat.size() / 2);
    for (uint32_t c = 2; c < 2 + k.used; ++c) put16(fat, 2 * c, 0xFFFF);
    d.put(64, fat);
    Partition part = fatOfBytes(k.clusters, k.clusterSectors);
    part.SectorsPerFat = k.sectorsPerFat;
    Program p;
    LegendSpy spy;
    p.loadView = &spy;
    useDrive(p, d.save());
    p.disk.VolumeList = {part, Partition{}};
    p.disk.PartitionCount = 1;
    fs::SummarizeCapacity(p);
    EXPECT_EQ(p.partition(0).UsedClusters, k.used);
    EXPECT_EQ(spy.text, k.legend);
    EXPECT_EQ(p.disk.CapacityLegend, k.legend);
  }
}

// The FAT is read in one piece into its copy: one that fits the device is read whole, into a
// copy longer than the FAT or shorter; one that passes the device's end is not read, and
// nothing is sized for it but the copy the caller asked for.
TEST(Capacity, FatCopyIsBoundedByTheDevice) {
  Disk d(4096);
  Buf fat(4 * 512, 0);
  for (uint32_t c = 0; c < 1024; ++c) put16(fat, 2 * c, 0x8000 + c);
  d.put(64, fat);
  struct Case {
    const char* what;
    uint16_t sectorsPerFat;
    size_t copyEntries;
    bool read;
  } cases[] = {
      {"a copy one entry longer than the FAT", 4, 1025, true},
      {"a copy shorter than the FAT", 4, 100, true},
      {"a FAT to the device's last sector", 4096 - 64, 1025, true},
      {"a FAT past the device's end", 0xFFFF, 0xFFFF * 256 + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Program p;
    useDrive(p, d.save());
    Partition part = fatOfBytes(733, 4);
    part.SectorsPerFat = c.sectorsPerFat;
    ASSERT_NE(disk::OpenPhysicalDrive(p, 0), -1);
    fs::ReadFatCopy(p, Side::System, part, c.copyEntries);
    const FatCopy& copy = p.fs.fat.Fat[0];
    ASSERT_EQ(copy.Entries, c.copyEntries);
    EXPECT_EQ(copy.FromDevice, c.read);
    for (size_t i = 0; i < std::min<size_t>(copy.Entries, 1100); ++i)
      EXPECT_EQ(fs::FatEntry(p, Side::System, i), c.read && i < 1024 ? 0x8000 + i : 0) << i;
    // Nothing is held but the blocks read, however long the FAT.
    EXPECT_LE(copy.Blocks.size(), 1u);
    disk::CloseDrive(p);
  }
}

// A FAT32 FAT three times larger than its copy's cache: entries read in any order are the
// FAT's, the cache never holds more than its blocks, and the streamed count and walk of the
// used clusters agree with a count over the whole FAT in memory.
TEST(Capacity, AFatLargerThanItsCacheReadsAsTheWholeFat) {
  const uint32_t fatSectors = 3 * FatCopy::kFatCacheBlocks * FatCopy::kFatBlockSectors + 7;
  const uint32_t entries = fatSectors * 128;
  Disk d(64 + fatSectors + 8);
  std::vector<uint32_t> fat(entries);
  Buf bytes(size_t(fatSectors) * 512, 0);
  for (uint32_t c = 0; c < entries; ++c) {
    const uint32_t mix = c * 2654435761u;
    // Free, bad, an end mark, or a cluster with the top bits set: each often enough.
    fat[c] = mix % 5 == 0 ? 0 : mix % 7 == 0 ? 0x0FFFFFF7 : mix % 11 == 0 ? 0x0FFFFFFF : mix;
    for (int k = 0; k < 4; ++k) bytes[size_t(c) * 4 + size_t(k)] = uint8_t(fat[c] >> (8 * k));
  }
  d.put(64, bytes);
  Program p;
  useDrive(p, d.save());
  Partition part = fatOfBytes(entries - 2, 1, 12);
  part.SectorsPerFat = fatSectors;
  ASSERT_NE(disk::OpenPhysicalDrive(p, 0), -1);
  fs::ReadFat32Copy(p, Side::System, part, fs::Fat32CopyEntries(part));
  ASSERT_EQ(fs::FatCopyEntries(p, Side::System), entries);
  for (uint64_t i = 0; i < 20000; ++i) {
    const uint32_t c = uint32_t((i * 0x9E3779B97F4A7C15ull) >> 20) % entries;
    ASSERT_EQ(fs::FatEntry(p, Side::System, c), fat[c]) << c;
  }
  EXPECT_EQ(p.fs.fat.Fat[0].Blocks.size(), FatCopy::kFatCacheBlocks);
  EXPECT_EQ(fs::FatEntry(p, Side::System, entries), 0u);  // behind the copy's end
  const uint32_t want = fs::CountUsedFat32Clusters(fat, entries - 2);
  EXPECT_GT(want, entries / 2);
  EXPECT_EQ(fs::CountUsedClusters(p, Side::System, entries - 2), want);
  uint32_t walked = 0;
  uint64_t last = 1;
  bool inOrder = true;
  EXPECT_TRUE(fs::ForEachUsedCluster(p, Side::System, entries - 2, [&](uint64_t n) {
    inOrder = inOrder && n > last && fs::Fat32InUse(fat[n]);
    last = n;
    ++walked;
  }));
  EXPECT_TRUE(inOrder);
  EXPECT_EQ(walked, want);
  disk::CloseDrive(p);
}

}  // namespace
}  // namespace vexa
