// Drive discovery on images built by fdisk and mkfs, and on in-memory devices for the cases
// a file cannot show (removable media, odd geometry).
#include <gtest/gtest.h>

#include <functional>

#include "disk/discovery.h"
#include "disk_images.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::images;
using namespace test;  // the test devices

TEST(DriveSize, RoundsMegabytesOfAMillionBytes) {
  struct Case {
    int64_t c, h, s;
    int32_t mb;
  } cases[] = {
      {2100, 16, 63, 1084},            // 1,083,801,600 bytes
      {0, 255, 63, 0},                 // a failed geometry query
      {1, 1, 1, 0},                    // 512 bytes
      {1, 1, 977, 1},                  // 500,224 bytes rounds up
      {1, 1, 976, 0},                  // 499,712 bytes rounds down
      {int64_t(1) << 40, 255, 63, INT32_MAX},  // saturates instead of wrapping
  };
  for (const auto& k : cases)
    EXPECT_EQ(disk::DriveSizeMB(k.c, k.h, k.s), k.mb) << k.c << "x" << k.h << "x" << k.s;
}

TEST(DiscoverDrives, SystemDiskFromAnImageMatchesItsFileSystemSerial) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto p = ProgramOn({im.chain});
  disk::DiscoverDrives(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  ASSERT_EQ(p->disk.DriveCount, 1);
  ASSERT_EQ(p->disk.PhysicalDrives.size(), 1u);
  const PhysicalDrive& d = p->disk.PhysicalDrives[0];
  EXPECT_EQ(d.DriveKind, 0);
  EXPECT_EQ(d.MediaType, 12);
  EXPECT_EQ(d.Cylinders, 6);
  EXPECT_EQ(d.TracksPerCylinder, 255);
  EXPECT_EQ(d.SectorsPerTrack, 63);
  EXPECT_EQ(d.SizeMB, 49);  // 6 x 16065 x 512 = 49,351,680 bytes
  EXPECT_EQ(d.BackupLink, 1);
  // The FAT serial mkfs.fat wrote, as fsstat reads it.
  std::string fs = test::run("fsstat -o 63 '" + im.chain + "'");
  EXPECT_NE(fs.find("Volume ID: 0x1111aaaa"), std::string::npos) << fs;
  EXPECT_EQ(d.SystemIdentity, double(0x1111AAAAu));
  EXPECT_EQ(d.BackupIdentity, 0);
  EXPECT_TRUE(p->disk.SystemMenuEnabled);
}

TEST(DiscoverDrives, BackupDiskIsPairedWithTheSystemDiskItsIdentityNames) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  struct Case {
    std::vector<std::string> drives;
    std::vector<int> kinds;
    std::vector<int> links;
  } cases[] = {
      // The primary's FAT serial is 0x12345678; blank carries 0x12345678 in sector 1.
      {{im.primary, im.blank}, {0, 1}, {2, 2}},
      // Two candidates: the last one wins.
      {{im.primary, im.blank, im.blank2}, {0, 1, 1}, {3, 2, 3}},
      // A backup disk with another identity pairs with nothing.
      {{im.chain, im.blank}, {0, 1}, {1, 2}},
      {{im.empty, im.primary}, {1, 0}, {1, 2}},
  };
  for (const auto& k : cases) {
    auto p = ProgramOn(k.drives);
    disk::DiscoverDrives(*p);
    EXPECT_EQ(p->io.openHandles(), 0u);
    ASSERT_EQ(size_t(p->disk.DriveCount), k.drives.size());
    for (size_t i = 0; i < k.drives.size(); ++i) {
      SCOPED_TRACE(k.drives[i]);
      EXPECT_EQ(p->disk.PhysicalDrives[i].DriveKind, k.kinds[i]);
      EXPECT_EQ(p->disk.PhysicalDrives[i].BackupLink, k.links[i]);
    }
  }
  auto p = ProgramOn({im.primary, im.blank});
  disk::DiscoverDrives(*p);
  EXPECT_EQ(p->disk.PhysicalDrives[1].BackupIdentity, double(0x12345678));
  EXPECT_EQ(p->disk.PhysicalDrives[1].SystemIdentity, 0);
  EXPECT_EQ(p->disk.PhysicalDrives[0].SystemIdentity, double(0x12345678));
}

TEST(DiscoverDrives, SearchStopsAtTheFirstGap) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  struct Case {
    std::vector<std::string> drives;
    int count;
  } cases[] = {
      {{im.chain, "", im.primary}, 1},                       // an empty member
      {{im.chain, Dir() + "/no-such.img", im.primary}, 1},   // a missing file
      {{"", im.chain}, 0},
      {{}, 0},
      {{im.chain, im.primary, im.blank}, 3},
  };
  for (const auto& k : cases) {
    auto p = ProgramOn(k.drives);
    disk::DiscoverDrives(*p);
    EXPECT_EQ(p->disk.DriveCount, k.count);
    EXPECT_EQ(p->disk.PhysicalDrives.size(), size_t(k.count));
    EXPECT_EQ(p->disk.SystemMenuEnabled, k.count > 0);
    EXPECT_EQ(p->io.openHandles(), 0u);
  }
}

TEST(DiscoverDrives, StopsAfterFortyEightDrives) {
  FactoryOpener* t = new FactoryOpener;
  MemDevice dev(1 << 20, Geo(2, 16, 63));
  for (int i = 0; i < 60; ++i) t->drives.push_back(Mem(dev));
  Program p;
  p.useOpener(std::unique_ptr<platform::DeviceOpener>(t));
  disk::DiscoverDrives(p);
  EXPECT_EQ(p.disk.DriveCount, 48);
  EXPECT_EQ(p.io.openHandles(), 0u);
}

// Kinds decided by the master boot record's signature, the first entry's count and the
// media type, on in-memory disks.
TEST(DiscoverDrives, KindFollowsSignatureCountAndMedia) {
  struct Case {
    const char* what;
    bool signature;
    uint32_t count;
    int32_t media;
    uint8_t type;
    int kind;
    double systemIdentity;
  } cases[] = {
      {"fixed disk with a table", true, 1000, 12, 6, 0, double(0xCAFEF00Du)},
      {"NTFS first partition", true, 1000, 12, 7, 0, double(0x0BADBEEFu)},
      {"other type: the count is the identity", true, 1000, 12, 0x83, 0, 1000},
      {"signature, empty first entry", true, 0, 12, 6, 1, 0},
      {"no signature", false, 1000, 12, 6, 1, 0},
      {"removable with a table", true, 1000, 11, 6, 2, 0},
      {"removable without one", false, 0, 11, 0, 2, 0},
      {"failed geometry (media 0)", true, 1000, 0, 6, 0, double(0xCAFEF00Du)},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MemDevice dev(2000 * 512, Geo(1, 1, 40, k.media));
    PutEntry(dev.sector(0), k.type, 0, 40, k.count, 0, k.signature);
    Put32(dev.sector(40), 39, 0xCAFEF00D);  // FAT serial of the boot sector at SectorsPerTrack
    Put32(dev.sector(40), 72, 0x0BADBEEF);  // NTFS serial's low half
    auto& s1 = dev.sector(1);
    s1[506] = 0xA1;
    s1[507] = 0xB2;
    s1[508] = 0xC3;
    s1[509] = 0xD4;
    auto discovered = DiscoveredOn(dev);
    Program& p = *discovered;
    ASSERT_EQ(p.disk.DriveCount, 1);
    const auto& d = p.disk.PhysicalDrives[0];
    EXPECT_EQ(d.DriveKind, k.kind);
    EXPECT_EQ(d.MediaType, k.media);
    EXPECT_EQ(d.SystemIdentity, k.systemIdentity);
    EXPECT_EQ(d.BackupIdentity, k.kind == 0 ? 0 : double(0xA1B2C3D4u));
    EXPECT_EQ(p.io.openHandles(), 0u);
  }
}

// Sector 0 is a table where its entries are plausible for the disk, whichever of the four
// hold partitions; a volume's boot sector there and no table makes a system disk of one
// volume, identified by its serial.
TEST(DiscoverDrives, SectorZeroIsATableOnlyWhereItsEntriesArePlausible) {
  std::vector<uint8_t> ntfs = Signed("NTFS    ");
  Put32(ntfs, 72, 0x0BADBEEF);
  for (size_t i = 446; i < 510; ++i) ntfs[i] = uint8_t(i * 7);  // boot code, as entries
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> sector0;
    int kind;
    double systemIdentity;
  } cases[] = {
      {"a FAT16 partition in the third entry alone",
       [](auto& s) { PutTableEntry(s, 2, 6, 100, 500); }, 0, double(0x16161616u)},
      {"an extended partition in the second entry alone",
       [](auto& s) { PutTableEntry(s, 1, 0x0F, 100, 1000); }, 0, 1000},
      {"an entry past the disk's end", [](auto& s) { PutTableEntry(s, 0, 6, 100, 1901); }, 1, 0},
      {"an entry that ends on the disk's last sector",
       [](auto& s) { PutTableEntry(s, 0, 6, 100, 1900); }, 0, double(0x16161616u)},
      {"a boot flag of 0x12",
       [](auto& s) {
         PutTableEntry(s, 0, 6, 100, 500);
         s[446 + 16] = 0x12;
       },
       1, 0},
      {"a protective entry of 2^32 - 1 sectors",
       [](auto& s) { PutTableEntry(s, 0, 0xEE, 1, 0xFFFFFFFFu); }, 0, double(0xFFFFFFFFu)},
      {"a FAT32 volume and no table",
       [](auto& s) { s = FatBlock(512, 1, 32, 2, 0, 0, 20, 2000); }, 0, double(0x32323232u)},
      {"an NTFS volume whose boot code is no table", [&](auto& s) { s = ntfs; }, 0,
       double(0x0BADBEEFu)},
      {"the signature alone", [](auto& s) { s[510] = 0x55, s[511] = 0xAA; }, 1, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    MemDevice dev(2000 * 512, Geo(1, 1, 40));
    k.sector0(dev.sector(0));
    dev.sector(100) = FatBlock(512, 4, 1, 2, 512, 256, 0, 500);
    auto discovered = DiscoveredOn(dev);
    Program& p = *discovered;
    ASSERT_EQ(p.disk.DriveCount, 1);
    EXPECT_EQ(p.disk.PhysicalDrives[0].DriveKind, k.kind);
    EXPECT_EQ(p.disk.PhysicalDrives[0].SystemIdentity, k.systemIdentity);
    EXPECT_EQ(p.io.openHandles(), 0u);
  }
}

TEST(DiscoverDrives, RemovableImageWithAPartitionTableIsKindTwo) {
  REQUIRE_IMAGES();
  auto* t = new FactoryOpener;
  t->drives.push_back(FileAs(Get().primary, Geo(3, 255, 63, platform::kMediaRemovable)));
  Program p;
  p.useOpener(std::unique_ptr<platform::DeviceOpener>(t));
  disk::DiscoverDrives(p);
  ASSERT_EQ(p.disk.DriveCount, 1);
  EXPECT_EQ(p.disk.PhysicalDrives[0].DriveKind, 2);
  EXPECT_EQ(p.disk.PhysicalDrives[0].MediaType, 11);
  EXPECT_EQ(p.disk.PhysicalDrives[0].SystemIdentity, 0);
}

TEST(DiscoverDrives, DamagedDrivesGiveZerosNotCrashes) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  Sh("rm -f zero.img trunc.img; : > zero.img; head -c 700 '" + im.primary + "' > trunc.img");
  {
    // A zero-length file: geometry of size 0, every read fails.
    auto p = ProgramOn({Scratch() + "/zero.img", Scratch() + "/trunc.img"});
    disk::DiscoverDrives(*p);
    ASSERT_EQ(p->disk.DriveCount, 2);
    for (const auto& d : p->disk.PhysicalDrives) {
      EXPECT_EQ(d.Cylinders, 0);
      EXPECT_EQ(d.SizeMB, 0);
      EXPECT_EQ(d.BackupIdentity, 0);
      EXPECT_EQ(d.SystemIdentity, 0);
    }
    EXPECT_EQ(p->disk.PhysicalDrives[0].DriveKind, 1);
    // The truncated copy keeps its master boot record, whose partition now lies past the
    // disk's end: no table, so no system disk.
    EXPECT_EQ(p->disk.PhysicalDrives[1].DriveKind, 1);
    EXPECT_EQ(p->io.openHandles(), 0u);
  }
  {
    // Geometry of 0 heads and 0 sectors: the boot sector is looked for at sector 0.
    MemDevice dev(8 * 512, Geo(100, 0, 0));
    PutEntry(dev.sector(0), 0x83, 0, 0, 7);
    auto discovered = DiscoveredOn(dev);
    Program& p = *discovered;
    ASSERT_EQ(p.disk.DriveCount, 1);
    EXPECT_EQ(p.disk.PhysicalDrives[0].SizeMB, 0);
    EXPECT_EQ(p.disk.PhysicalDrives[0].DriveKind, 0);
    EXPECT_EQ(p.disk.PhysicalDrives[0].SystemIdentity, 7);
  }
  {
    // A geometry wider than the record's fields is held at their largest value.
    MemDevice dev(4 * 512, Geo(int64_t(1) << 40, 70000, 70000));
    auto discovered = DiscoveredOn(dev);
    Program& p = *discovered;
    ASSERT_EQ(p.disk.DriveCount, 1);
    EXPECT_EQ(p.disk.PhysicalDrives[0].Cylinders, INT32_MAX);
    EXPECT_EQ(p.disk.PhysicalDrives[0].TracksPerCylinder, INT16_MAX);
    EXPECT_EQ(p.disk.PhysicalDrives[0].SectorsPerTrack, INT16_MAX);
    EXPECT_EQ(p.disk.PhysicalDrives[0].SizeMB, INT32_MAX);
  }
}

// A failed sector read must not leave the previous drive's master boot record in the buffer:
// the second drive would otherwise pass for a system disk.
TEST(DiscoverDrives, FailedReadDoesNotReuseThePreviousDrivesSector) {
  REQUIRE_IMAGES();
  auto p = ProgramOn({Get().primary, Scratch() + "/tiny.img"});
  Sh("rm -f tiny.img; head -c 100 /dev/zero > tiny.img");
  disk::DiscoverDrives(*p);
  ASSERT_EQ(p->disk.DriveCount, 2);
  EXPECT_EQ(p->disk.PhysicalDrives[0].DriveKind, 0);
  EXPECT_EQ(p->disk.PhysicalDrives[1].DriveKind, 1);
  EXPECT_EQ(p->disk.PhysicalDrives[1].BackupIdentity, 0);
}

}  // namespace
}  // namespace vexa
