// Partition tables and boot-sector layouts, compared with sfdisk and fsstat on images built
// by fdisk, mkfs.fat and mkntfs, and byte-level boot sectors for the layout rules.
#include <gtest/gtest.h>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "disk_images.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::images;

// Discovery and table reading on a drive map, each step leaving no handle open.
std::unique_ptr<Program> Tables(std::vector<std::string> drives) {
  auto p = ProgramOn(std::move(drives));
  disk::DiscoverDrives(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  disk::ReadPartitionTables(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  EXPECT_EQ(size_t(p->disk.PartitionCount), p->disk.RawPartitions.size());
  return p;
}

std::unique_ptr<Program> TablesOn(const MemDevice& dev) {
  auto p = std::make_unique<Program>();
  auto* t = new TestOpener;
  t->drives.push_back(Mem(dev));
  p->useOpener(std::unique_ptr<platform::DeviceOpener>(t));
  disk::DiscoverDrives(*p);
  disk::ReadPartitionTables(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  return p;
}

void ExpectFatMatchesFsstat(const Partition& e, const std::string& image) {
  SCOPED_TRACE("FAT16 at " + std::to_string(e.StartSector));
  std::string fs = test::run("fsstat -o " + std::to_string(e.StartSector) + " '" + image + "'");
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(FsstatRange(fs, "* FAT 1:", &a)) << fs;
  EXPECT_EQ(e.Fat2Sector, e.StartSector + a);
  ASSERT_TRUE(FsstatRange(fs, "** Root Directory:", &a, &b));
  EXPECT_EQ(e.RootDirSector, e.StartSector + a);
  EXPECT_EQ(e.RootDirSectors, b - a + 1);
  ASSERT_TRUE(FsstatRange(fs, "** Cluster Area:", &a));
  EXPECT_EQ(e.DataSector, e.StartSector + a);
  ASSERT_TRUE(FsstatRange(fs, "Total Cluster Range:", &a, &b));
  EXPECT_EQ(e.ClusterCount, b - a + 1);
  ASSERT_TRUE(FsstatRange(fs, "Cluster Size:", &a));
  EXPECT_EQ(e.ClusterSectors * 512u, a);
  ASSERT_TRUE(FsstatRange(fs, "FAT 0:", &a, &b));
  EXPECT_EQ(e.SectorsPerFat, b - a + 1);
  EXPECT_EQ(e.Fat1Sector, e.StartSector + a);
  EXPECT_EQ(e.FatCount, 2);
  char id[32];
  std::snprintf(id, sizeof id, "Volume ID: 0x%x\n", uint32_t(e.VolumeSerial));
  EXPECT_NE(fs.find(id), std::string::npos) << id << fs;
}

void ExpectNtfsMatchesFsstat(const Partition& e, const std::string& image) {
  SCOPED_TRACE("NTFS at " + std::to_string(e.StartSector));
  std::string fs = test::run("fsstat -o " + std::to_string(e.StartSector) + " '" + image + "'");
  uint64_t a = 0, b = 0;
  ASSERT_TRUE(FsstatRange(fs, "Cluster Size:", &a)) << fs;
  EXPECT_EQ(e.ClusterSectors * 512u, a);
  ASSERT_TRUE(FsstatRange(fs, "Total Sector Range:", &a, &b));
  EXPECT_EQ(e.SectorCount, b + 1);
  ASSERT_TRUE(FsstatRange(fs, "Total Cluster Range:", &a, &b));
  EXPECT_EQ(e.ClusterCount, b + 1);
  ASSERT_TRUE(FsstatRange(fs, "First Cluster of MFT:", &a));
  EXPECT_EQ(e.MftSector, double(a * e.ClusterSectors));
  ASSERT_TRUE(FsstatRange(fs, "First Cluster of MFT Mirror:", &a));
  EXPECT_EQ(e.MftMirrorSector, double(a * e.ClusterSectors));
  ASSERT_TRUE(FsstatRange(fs, "Size of MFT Entries:", &a));
  EXPECT_EQ(e.RecordSectors * 512u, a);
  ASSERT_TRUE(FsstatRange(fs, "Size of Index Records:", &a));
  EXPECT_EQ(e.IndexBufferSectors * 512u, a);
  // The serial as fsstat shows it (16 hex digits); the program keeps its low half.
  char low[16];
  std::snprintf(low, sizeof low, "%08X\n", uint32_t(e.VolumeSerial));
  EXPECT_NE(fs.find(std::string("Volume Serial Number: 11223344") + low), std::string::npos) << fs;
}

TEST(ReadPartitionTables, ChainOfLogicalDrivesMatchesSfdiskAndFsstat) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto p = Tables({im.chain});
  auto dump = SfdiskDump(im.chain);  // 1, 2 (extended), 5, 6
  ASSERT_EQ(dump.size(), 4u);
  ASSERT_EQ(p->disk.PartitionCount, 3);
  const DumpEntry* listed[] = {&dump[0], &dump[2], &dump[3]};
  for (int i = 0; i < 3; ++i) {
    const Partition& e = p->disk.RawPartitions[size_t(i)];
    SCOPED_TRACE(i);
    EXPECT_EQ(e.StartSector, listed[i]->start);
    EXPECT_EQ(e.FsType, listed[i]->type);
    EXPECT_EQ(e.TableSector, i == 0 ? 0u : listed[i]->start - 63);
    EXPECT_EQ(e.DriveNumber, 1);
    EXPECT_EQ(e.Heads, 255);
    EXPECT_EQ(e.SectorsPerTrack, 63);
    EXPECT_EQ(e.Cylinders, 2);  // (2 x 16065 - 63 + 63) / 16065
    EXPECT_EQ(e.Fat1Sector, e.StartSector + 1);
    EXPECT_EQ(e.LetterTaken, 0);
    EXPECT_EQ(e.PartitionFlags, 0);
    if (e.FsType == 6) {
      EXPECT_EQ(e.SectorCount, listed[i]->size);
      ExpectFatMatchesFsstat(e, im.chain);
    }
  }
  // mkntfs leaves the partition's last sector out of the volume.
  EXPECT_EQ(p->disk.RawPartitions[1].SectorCount, dump[2].size - 1);
  ExpectNtfsMatchesFsstat(p->disk.RawPartitions[1], im.chain);
  EXPECT_EQ(p->disk.RawPartitions[0].VolumeSerial, double(0x1111AAAAu));
  EXPECT_EQ(p->disk.RawPartitions[1].VolumeSerial, double(0x55667788u));
  EXPECT_EQ(p->disk.RawPartitions[2].VolumeSerial, double(0x3333CCCCu));
  EXPECT_TRUE(p->disk.ConfigureMenuEnabled);
  EXPECT_TRUE(p->disk.LogicalMenuEnabled);
}

TEST(ReadPartitionTables, PrimaryPartitionAlone) {
  REQUIRE_IMAGES();
  auto p = Tables({Get().primary});
  ASSERT_EQ(p->disk.PartitionCount, 1);
  const Partition& e = p->disk.RawPartitions[0];
  EXPECT_EQ(e.TableSector, 0u);
  EXPECT_EQ(e.StartSector, 63u);
  EXPECT_EQ(e.SectorCount, SfdiskDump(Get().primary).at(0).size);
  ExpectFatMatchesFsstat(e, Get().primary);
}

TEST(ReadPartitionTables, SecondPrimaryMakesTheSectorBehindTheFirstReadAsATable) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto dump = SfdiskDump(im.second);
  ASSERT_EQ(dump.size(), 2u);
  EXPECT_EQ(dump[1].type, 0x83u);
  auto p = Tables({im.second});
  ASSERT_EQ(p->disk.PartitionCount, 2);
  const Partition& e = p->disk.RawPartitions[1];
  // The sector right behind the first partition is the second one's blank first sector.
  EXPECT_EQ(e.TableSector, dump[0].start + dump[0].size);
  EXPECT_EQ(e.FsType, 0);
  EXPECT_EQ(e.SectorCount, 0u);
  EXPECT_EQ(e.DriveNumber, 1);
}

TEST(ReadPartitionTables, ChainStopsAfterTwentyFourLogicalDrives) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto dump = SfdiskDump(im.longChain);
  ASSERT_EQ(dump.size(), 28u);  // primary, extended, 26 logical drives
  auto p = Tables({im.longChain});
  ASSERT_EQ(p->disk.PartitionCount, 25);
  for (int i = 1; i < 25; ++i) {
    const Partition& e = p->disk.RawPartitions[size_t(i)];
    EXPECT_EQ(e.StartSector, dump[size_t(i) + 1].start) << i;
    EXPECT_EQ(e.TableSector, dump[size_t(i) + 1].start - 63) << i;
    EXPECT_EQ(e.FsType, 0x83);
    EXPECT_EQ(e.VolumeSerial, 0);  // no serial is read for other types
  }
}

TEST(ReadPartitionTables, BootRecordBeyondFourGigabytesKeepsItsTrueSector) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto dump = SfdiskDump(im.far);
  ASSERT_EQ(dump.size(), 4u);
  auto p = Tables({im.far});
  ASSERT_EQ(p->disk.PartitionCount, 3);
  const Partition& a = p->disk.RawPartitions[1];
  const Partition& b = p->disk.RawPartitions[2];
  EXPECT_GT(uint64_t(a.TableSector) * 512, uint64_t(1) << 32);
  EXPECT_EQ(a.TableSector, dump[2].start - 63);
  EXPECT_EQ(b.TableSector, dump[3].start - 63);
  EXPECT_EQ(b.StartSector, dump[3].start);
  EXPECT_EQ(a.VolumeSerial, double(0xFA05));
  EXPECT_EQ(b.VolumeSerial, double(0xFA06));
  ExpectFatMatchesFsstat(b, im.far);
}

// The layout rules on byte-level boot sectors.
MemDevice DiskWith(uint8_t type, uint32_t count, const std::function<void(std::vector<uint8_t>&)>& boot,
                   uint8_t endHead = 254, uint8_t endSector = 63) {
  MemDevice dev(uint64_t(200) * 512, Geo(1, 255, 63));
  PutEntry(dev.sector(0), type, endHead, endSector, count);
  uint32_t spt = endSector & 0x3F;
  boot(dev.sector(spt));
  return dev;
}

TEST(BootSector, Fat16LayoutExample) {
  auto p = TablesOn(DiskWith(6, 1048576, [](std::vector<uint8_t>& s) {
    s[13] = 4;
    s[16] = 2;
    Put16(s, 17, 512);
    Put16(s, 22, 256);
    Put32(s, 39, 0xDEADBEEF);
  }));
  ASSERT_EQ(p->disk.PartitionCount, 1);
  const Partition& e = p->disk.RawPartitions[0];
  EXPECT_EQ(e.RootDirSectors, 32u);
  EXPECT_EQ(e.Fat2Sector, e.StartSector + 257);
  EXPECT_EQ(e.RootDirSector, e.StartSector + 513);
  EXPECT_EQ(e.DataSector, e.StartSector + 545);
  EXPECT_EQ(e.ClusterCount, 262007u);
  EXPECT_EQ(e.VolumeSerial, double(0xDEADBEEFu));
  EXPECT_EQ(e.FatCount, 2);
  EXPECT_EQ(e.Cylinders, 65);  // (1048576 + 63) / 16065 = 65.27
}

TEST(BootSector, Fat16PositionsAssumeOneReservedSectorAndTwoFats) {
  // The boot sector claims 4 reserved sectors and 3 FATs; the positions ignore both.
  auto p = TablesOn(DiskWith(4, 40000, [](std::vector<uint8_t>& s) {
    s[13] = 2;
    Put16(s, 14, 4);
    s[16] = 3;
    Put16(s, 17, 512);
    Put16(s, 22, 20);
  }));
  const Partition& e = p->disk.RawPartitions[0];
  EXPECT_EQ(e.FatCount, 3);
  EXPECT_EQ(e.Fat1Sector, 64u);
  EXPECT_EQ(e.Fat2Sector, 84u);
  EXPECT_EQ(e.RootDirSector, 104u);
  EXPECT_EQ(e.ClusterCount, (40000u - 40 - 32 - 1) / 2);
}

TEST(BootSector, RootDirectorySectorsRoundHalfToEven) {
  struct Case {
    uint16_t rootEntries;
    uint16_t sectorsPerFat;
    uint32_t rootDirSectors;
    uint32_t dataOffset;  // DataSector - RootDirSector
  } cases[] = {
      {512, 10, 32, 32},
      {8, 10, 0, 0},     // 0.5: 84.5 rounds to the even 84
      {24, 10, 2, 2},    // 1.5 rounds to 2
      {40, 10, 2, 2},    // 2.5 rounds to 2
      {7, 10, 0, 0},     // 0.4375
      {9, 10, 1, 1},     // 0.5625
      {0, 10, 0, 0},
  };
  // With StartSector 63, RootDirSector = 64 + 2 x SectorsPerFat is even in every row; the
  // odd case follows.
  for (const auto& k : cases) {
    auto p = TablesOn(DiskWith(6, 100000, [&](std::vector<uint8_t>& s) {
      s[13] = 4;
      Put16(s, 17, k.rootEntries);
      Put16(s, 22, k.sectorsPerFat);
    }));
    const Partition& e = p->disk.RawPartitions[0];
    EXPECT_EQ(e.RootDirSectors, k.rootDirSectors) << k.rootEntries;
    EXPECT_EQ(e.DataSector - e.RootDirSector, k.dataOffset) << k.rootEntries;
  }
  // An odd RootDirSector: ending sector 62 puts the boot sector at 62, RootDirSector at
  // 63 + 2 x 10 = 83; 83.5 rounds to 84.
  auto p = TablesOn(DiskWith(6, 100000, [](std::vector<uint8_t>& s) {
    s[13] = 4;
    Put16(s, 17, 8);
    Put16(s, 22, 10);
  }, 254, 62));
  EXPECT_EQ(p->disk.RawPartitions[0].RootDirSector, 83u);
  EXPECT_EQ(p->disk.RawPartitions[0].DataSector, 84u);
  EXPECT_EQ(p->disk.RawPartitions[0].RootDirSectors, 0u);
}

TEST(BootSector, NtfsRecordSizeAndLayout) {
  struct Case {
    uint32_t f;
    uint8_t clusterSectors;
    uint32_t recordSectors;
  } cases[] = {
      {0xF6, 8, 2}, {0xF6, 1, 2}, {1, 2, 2}, {2, 1, 2}, {8, 1, 8},
      // Byte 64 is a signed count of clusters: 9 of them are 9 sectors here.
      {9, 1, 9},    {0, 8, 0},    {0xFFFFFFF6u, 8, 2},
  };
  for (const auto& k : cases) {
    auto p = TablesOn(DiskWith(7, 50000, [&](std::vector<uint8_t>& s) {
      s[13] = k.clusterSectors;
      Put64(s, 40, 49999);
      Put64(s, 48, 4);
      Put64(s, 56, 3000);
      Put32(s, 64, k.f);
      Put32(s, 68, 1);
      Put32(s, 72, 0x89ABCDEF);
      Put32(s, 76, 0x01234567);
    }));
    const Partition& e = p->disk.RawPartitions[0];
    SCOPED_TRACE(k.f);
    EXPECT_EQ(e.RecordSectors, k.recordSectors);
    EXPECT_EQ(e.SectorCount, 49999u);
    EXPECT_EQ(e.ClusterCount, 49999u / k.clusterSectors);
    EXPECT_EQ(e.MftSector, 4.0 * k.clusterSectors);
    EXPECT_EQ(e.MftMirrorSector, 3000.0 * k.clusterSectors);
    EXPECT_EQ(e.IndexBufferSectors, k.clusterSectors);
    EXPECT_EQ(e.VolumeSerial, double(0x89ABCDEFu));
    EXPECT_EQ(e.FatCount, 0);
    EXPECT_EQ(e.DataSector, 0u);
  }
}

// Bytes 64 and 68 as mkntfs writes them for each cluster size, and values no volume has.
TEST(BootSector, NtfsRecordAndIndexBufferSizesAreSignedBytes) {
  struct Case {
    const char* what;
    uint32_t field;  // the 32 bits at 64 or 68
    uint8_t clusterSectors;
    uint32_t sectors;
  } cases[] = {
      {"4 KiB clusters, index buffers of one cluster", 1, 8, 8},
      {"512-byte clusters, index buffers of 8", 8, 1, 8},
      {"8 KiB clusters: 2^12 bytes", 0xF4, 16, 8},
      {"64 KiB clusters: 2^12 bytes", 0xF4, 128, 8},
      {"2^10 bytes", 0xF6, 128, 2},
      {"2^9 bytes: one sector", 0xF7, 8, 1},
      {"2^16 bytes: the largest", 0xF0, 1, 128},
      {"2^17 bytes: larger than any volume has", 0xEF, 8, 0},
      {"2^128 bytes", 0x80, 8, 0},
      {"2 bytes: under a sector", 0xFF, 8, 0},
      {"the bytes behind the size do not count (FF FF FF 0F)", 0x0FFFFFFF, 8, 0},
      {"the bytes behind the size do not count (00 00 04 00)", 0x00040000, 8, 0},
      {"the bytes behind the size do not count (01 01 00 00)", 0x00000101, 8, 8},
      {"16 clusters of 64 KiB: a megabyte", 0x10, 128, 0},
      {"127 clusters of 512 bytes", 0x7F, 1, 127},
      {"0x80 is -128, not 128 clusters", 0x80, 1, 0},
      {"no clusters", 0, 8, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    for (size_t at : {size_t(64), size_t(68)}) {
      auto p = TablesOn(DiskWith(7, 50000, [&](std::vector<uint8_t>& s) {
        s[13] = k.clusterSectors;
        Put64(s, 40, 49999);
        Put64(s, 48, 4);
        Put32(s, 64, 0xF6);
        Put32(s, 68, 1);
        Put32(s, at, k.field);
      }));
      const Partition& e = p->disk.RawPartitions[0];
      EXPECT_EQ(at == 64 ? e.RecordSectors : e.IndexBufferSectors, k.sectors) << at;
      EXPECT_EQ(at == 64 ? e.IndexBufferSectors : e.RecordSectors,
                at == 64 ? k.clusterSectors : 2u)
          << at;
    }
  }
}

TEST(BootSector, NtfsCountThatDoesNotFitThirtyTwoBitsLeavesTheTablesCount) {
  auto p = TablesOn(DiskWith(7, 50000, [](std::vector<uint8_t>& s) {
    s[13] = 8;
    Put64(s, 40, uint64_t(1) << 33);
    Put64(s, 48, uint64_t(1) << 40);  // an MFT far away stays exact in a double
  }));
  const Partition& e = p->disk.RawPartitions[0];
  EXPECT_EQ(e.SectorCount, 50000u);
  EXPECT_EQ(e.ClusterCount, 6250u);
  EXPECT_EQ(e.MftSector, double(uint64_t(1) << 43));
}

TEST(BootSector, OtherTypesGetTheirSerialAsZeroAndNoLayout) {
  struct Case {
    uint8_t type;
    double serial;
  } cases[] = {{11, double(0x0B0B0B0Bu)}, {1, 0}, {0x83, 0}, {0x0C, 0}};
  for (const auto& k : cases) {
    auto p = TablesOn(DiskWith(k.type, 50000, [](std::vector<uint8_t>& s) {
      s[13] = 8;
      Put16(s, 22, 100);
      Put32(s, 39, 0x06060606);
      Put32(s, 67, 0x0B0B0B0B);
      Put32(s, 72, 0x07070707);
    }));
    const Partition& e = p->disk.RawPartitions[0];
    EXPECT_EQ(e.VolumeSerial, k.serial) << int(k.type);
    EXPECT_EQ(e.ClusterSectors, 8);
    EXPECT_EQ(e.SectorsPerFat, 0);
    EXPECT_EQ(e.ClusterCount, 0u);
    EXPECT_EQ(e.StartSector, 63u);
  }
}

TEST(TableEntry, CylindersRoundHalfToEvenAndGuardZeroGeometry) {
  struct Case {
    uint8_t endHead, endSector;
    uint32_t count;
    int32_t cylinders;
    uint16_t heads, spt;
  } cases[] = {
      {254, 63, 2 * 16065 - 63, 2, 255, 63},
      {0, 2, 1, 2, 1, 2},    // 3 / 2 = 1.5
      {0, 2, 3, 2, 1, 2},    // 5 / 2 = 2.5
      {1, 1, 0, 0, 2, 1},    // 1 / 2 = 0.5
      {1, 1, 2, 2, 2, 1},    // 3 / 2 = 1.5
      {254, 0, 1000, 0, 255, 0},  // no sectors per track: 0, not a division by zero
      {254, 0xC0, 1000, 0, 255, 0},  // only the low six bits count
      {255, 63, 1000, 0, 256, 63},
      {0, 1, 0xFFFFFFFFu, INT32_MAX, 1, 1},  // saturates
      {254, 63, 0xFFFFFFFFu, 267349, 255, 63},  // 267349.2
  };
  for (const auto& k : cases) {
    std::vector<uint8_t> s(512);
    PutEntry(s, 6, k.endHead, k.endSector, k.count);
    Partition e = disk::TableEntry(platform::Bytes(s));
    EXPECT_EQ(e.Heads, k.heads);
    EXPECT_EQ(e.SectorsPerTrack, k.spt);
    EXPECT_EQ(e.Cylinders, k.cylinders) << int(k.endHead) << "/" << int(k.endSector) << " " << k.count;
  }
}

TEST(ReadPartitionTables, DamagedTablesEndTheChainWithoutCrashing) {
  {
    // A chain whose records point at themselves (counts 0, no sectors per track): 24 reads.
    MemDevice dev(uint64_t(100) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 0, 5, 5);
    PutEntry(dev.sector(5), 6, 254, 0, 0, 5);
    auto p = TablesOn(dev);
    EXPECT_EQ(p->disk.PartitionCount, 25);
    for (int i = 1; i < 25; ++i) EXPECT_EQ(p->disk.RawPartitions[size_t(i)].TableSector, 5u);
  }
  {
    // A count of 0xFFFFFFFF puts the first record past 32 bits: the chain is not followed.
    MemDevice dev(uint64_t(100) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 63, 0xFFFFFFFFu, 5);
    auto p = TablesOn(dev);
    EXPECT_EQ(p->disk.PartitionCount, 1);
    EXPECT_EQ(p->disk.RawPartitions[0].ClusterCount, 0u);  // ClusterSectors 0
  }
  {
    // A chain that leads past the end of the disk: the failed read gives an empty entry and
    // ends the chain.
    MemDevice dev(uint64_t(100) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 63, 1000, 5);
    auto p = TablesOn(dev);
    ASSERT_EQ(p->disk.PartitionCount, 2);
    const Partition& e = p->disk.RawPartitions[1];
    EXPECT_EQ(e.TableSector, 1063u);
    EXPECT_EQ(e.FsType, 0);
    EXPECT_EQ(e.SectorCount, 0u);
    EXPECT_EQ(e.StartSector, 1063u);
  }
  {
    // A first entry with a count of 0: kind 1, no partition, no menu change.
    MemDevice dev(uint64_t(100) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 63, 0, 5);
    auto p = TablesOn(dev);
    EXPECT_EQ(p->disk.PartitionCount, 0);
    EXPECT_FALSE(p->disk.ConfigureMenuEnabled);
    EXPECT_FALSE(p->disk.LogicalMenuEnabled);
  }
  {
    // FAT16 fields that leave no data area: no cluster, not a wrapped count.
    auto p = TablesOn(DiskWith(6, 100, [](std::vector<uint8_t>& s) {
      s[13] = 1;
      Put16(s, 17, 0xFFFF);
      Put16(s, 22, 0xFFFF);
    }));
    EXPECT_EQ(p->disk.RawPartitions[0].ClusterCount, 0u);
    EXPECT_EQ(p->disk.RawPartitions[0].RootDirSectors, 4096u);
  }
}

TEST(ReadPartitionTables, GarbageBootSectorsGiveTheirArithmetic) {
  uint32_t seed = 12345;
  for (int round = 0; round < 64; ++round) {
    uint8_t type = round % 2 ? 7 : 6;
    std::vector<uint8_t> garbage(512);
    for (auto& b : garbage) {
      seed = seed * 1103515245u + 12345u;
      b = uint8_t(seed >> 16);
    }
    auto p = TablesOn(DiskWith(type, 0xFFFFFFF0u - uint32_t(round), [&](std::vector<uint8_t>& s) {
      s = garbage;
    }));
    ASSERT_EQ(p->disk.PartitionCount, 1);
    const Partition& e = p->disk.RawPartitions[0];
    platform::Bytes g(garbage);
    EXPECT_EQ(e.ClusterSectors, g.u8(13));
    if (type == 6) {
      EXPECT_EQ(e.Fat2Sector, 64u + g.u16(22));
      EXPECT_LE(e.ClusterCount, e.SectorCount);
    } else {
      EXPECT_LE(e.RecordSectors, 8u * 255u);
      if (e.ClusterSectors) {
        EXPECT_EQ(e.ClusterCount, e.SectorCount / e.ClusterSectors);
      }
    }
  }
}

TEST(ReadPartitionTables, TruncatedImageReadsWhatIsThere) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  // Cut inside the NTFS logical drive: the second record at 4 cylinders is past the end.
  Sh("rm -f cut.img; cp --sparse=always '" + im.chain + "' cut.img; truncate -s $((3*" +
     std::to_string(kCyl) + "*512)) cut.img");
  auto p = Tables({Scratch() + "/cut.img"});
  ASSERT_EQ(p->disk.PartitionCount, 3);
  EXPECT_EQ(p->disk.RawPartitions[1].FsType, 7);
  EXPECT_EQ(p->disk.RawPartitions[2].TableSector, 4 * kCyl);
  EXPECT_EQ(p->disk.RawPartitions[2].FsType, 0);
  EXPECT_EQ(p->disk.RawPartitions[2].VolumeSerial, 0);
}

TEST(ReadPartitionTables, NoSystemDiskNoPartitions) {
  REQUIRE_IMAGES();
  auto p = Tables({Get().blank, Get().empty});
  EXPECT_EQ(p->disk.PartitionCount, 0);
  EXPECT_FALSE(p->disk.ConfigureMenuEnabled);
  auto q = Tables({});
  EXPECT_EQ(q->disk.PartitionCount, 0);
}

TEST(ReadPartitionTables, PartitionsOfSeveralSystemDisksInDriveOrder) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto p = Tables({im.chain, im.blank, im.primary});
  ASSERT_EQ(p->disk.PartitionCount, 4);
  // Primaries first, in drive order, then the logical drives.
  EXPECT_EQ(p->disk.RawPartitions[0].DriveNumber, 1);
  EXPECT_EQ(p->disk.RawPartitions[1].DriveNumber, 3);
  EXPECT_EQ(p->disk.RawPartitions[1].VolumeSerial, double(0x12345678));
  EXPECT_EQ(p->disk.RawPartitions[2].DriveNumber, 1);
  EXPECT_EQ(p->disk.RawPartitions[2].FsType, 7);
  EXPECT_EQ(p->disk.RawPartitions[3].DriveNumber, 1);
}

}  // namespace
}  // namespace vexa
