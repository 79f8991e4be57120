// The volume list: letters matched by volume serial through "\\.\C:" and on, the volumes
// being the partition images the disk was built from, mapped in and out of table order.
#include <gtest/gtest.h>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "disk_images.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::images;
using namespace test;  // the test devices

std::unique_ptr<Program> Volumes(std::vector<std::string> drives,
                                 std::map<char, std::string> volumes) {
  auto p = ProgramOn(std::move(drives), std::move(volumes));
  disk::DiscoverDrives(*p);
  disk::ReadPartitionTables(*p);
  disk::BuildVolumeList(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  EXPECT_EQ(p->disk.VolumeList.size(), size_t(p->disk.PartitionCount) + 1);
  EXPECT_EQ(p->Backups.size(), p->disk.VolumeList.size());
  return p;
}

// Raw entry n as the volume list holds it: every field but LetterTaken.
Partition Listed(const Program& p, int n) {
  Partition c = p.disk.RawPartitions[size_t(n)];
  c.LetterTaken = 0;
  return c;
}

TEST(BuildVolumeList, LettersByVolumeSerial) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  // Raw entries of chain.img: 0 FAT16 (chainP1), 1 NTFS (chainP5), 2 FAT16 (chainP6).
  struct Case {
    const char* what;
    std::map<char, std::string> volumes;
    std::vector<int> slots;  // raw index in each of C:, D:, E:; -1 an empty entry
    std::vector<int> taken;  // LetterTaken of raw 0, 1, 2
  } cases[] = {
      {"no volume opens: table order", {}, {0, 1, 2}, {1, 1, 1}},
      {"letters in table order", {{'C', im.chainP1}, {'D', im.chainP5}, {'E', im.chainP6}},
       {0, 1, 2}, {1, 1, 1}},
      {"the two FAT16 drives swapped",
       {{'C', im.chainP6}, {'D', im.chainP5}, {'E', im.chainP1}}, {2, 1, 0}, {1, 1, 1}},
      // E: shows C:'s serial again: the second logical drive's serial matches no letter,
      // and E: stays empty.
      {"a raw entry that matches no letter",
       {{'C', im.chainP1}, {'D', im.chainP5}, {'E', im.chainP1}}, {0, 1, -1}, {1, 1, 0}},
      // D: and E: do not open: their letters take the table's entries; the primary, whose
      // serial is found on no volume, is left out.
      {"only C: opens, with the last drive's serial", {{'C', im.chainP6}}, {2, 1, 2},
       {1, 1, 1}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    auto p = Volumes({im.chain}, k.volumes);
    ASSERT_EQ(p->disk.PartitionCount, 3);
    for (int a = 0; a < 3; ++a) {
      SCOPED_TRACE(std::string(1, char('C' + a)) + ":");
      const Partition& v = p->disk.VolumeList[size_t(a)];
      if (k.slots[size_t(a)] < 0)
        EXPECT_TRUE(Empty(v));
      else
        EXPECT_TRUE(SameRecord(v, Listed(*p, k.slots[size_t(a)])))
            << "serial " << v.VolumeSerial;
      EXPECT_EQ(p->disk.RawPartitions[size_t(a)].LetterTaken, k.taken[size_t(a)]);
    }
    EXPECT_TRUE(Empty(p->disk.VolumeList[3]));
  }
}

TEST(BuildVolumeList, NoPartitionGivesOneEmptyEntry) {
  REQUIRE_IMAGES();
  for (auto drives : {std::vector<std::string>{}, std::vector<std::string>{Get().blank}}) {
    auto p = Volumes(drives, {{'C', Get().chainP1}});
    ASSERT_EQ(p->disk.VolumeList.size(), 1u);
    EXPECT_TRUE(Empty(p->disk.VolumeList[0]));
    EXPECT_EQ(p->Backups[0].Marks, 0);
  }
}

TEST(BuildVolumeList, PartitionOfAnotherTypeKeepsItsPlaceInTheTable) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  // long.img: a FAT16 primary, then logical drives of type 0x83 (no serial). C: and D: both
  // open and show the primary's boot sector; D: still goes to the first logical drive.
  std::string vol = Dir() + "/long-p1.img";
  auto p = Volumes({im.longChain}, {{'C', vol}, {'D', vol}});
  ASSERT_EQ(p->disk.PartitionCount, 25);
  for (int a = 0; a < 25; ++a)
    EXPECT_TRUE(SameRecord(p->disk.VolumeList[size_t(a)], Listed(*p, a))) << a;
  EXPECT_EQ(p->disk.VolumeList[0].VolumeSerial, double(0x0BADF00D));
}

// A partition of a type with no known serial place (serial 0) is never matched by serial,
// not even against a volume whose serial reads as 0; it may take only its own table place.
TEST(BuildVolumeList, PartitionWithoutASerialIsNotMatchedBySerial) {
  // Raw 0 FAT16 (serial 0xC0C0C0C0) at 63, raw 1 FAT16 (0xD1D1D1D1) behind the record at
  // 163, raw 2 of type 0x83 behind the record at 326.
  MemDevice disk(uint64_t(1000) * 512, Geo(1, 255, 63));
  PutEntry(disk.sector(0), 6, 254, 63, 100, 5);
  Put32(disk.sector(63), 39, 0xC0C0C0C0);
  PutEntry(disk.sector(163), 6, 254, 63, 100, 5);
  Put32(disk.sector(226), 39, 0xD1D1D1D1);
  PutEntry(disk.sector(326), 0x83, 254, 63, 100, 0);
  auto volume = [](uint32_t serial) {
    MemDevice v(uint64_t(100) * 512, Geo(0, 255, 63));
    Put32(v.sector(0), 39, serial);
    return Mem(v);
  };
  struct Case {
    const char* what;
    std::map<char, uint32_t> serials;  // the volumes that open, with their FAT serials
    std::vector<int> slots;            // raw index in C:, D:, E:; -1 an empty entry
  } cases[] = {
      // D: reads serial 0: raw 1 does not match it, nor does raw 2 with its serial of 0;
      // E: does not open and takes raw 2.
      {"a volume with serial 0", {{'C', 0xC0C0C0C0}, {'D', 0}}, {0, -1, 2}},
      // E: opens and shows a FAT serial; raw 2 still takes its own place there.
      {"its own letter opens", {{'C', 0xC0C0C0C0}, {'D', 0xD1D1D1D1}, {'E', 0xC0C0C0C0}},
       {0, 1, 2}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    auto* t = new FactoryOpener;
    t->drives.push_back(Mem(disk));
    for (const auto& [letter, serial] : k.serials) t->volumes[letter] = volume(serial);
    Program p;
    p.useOpener(std::unique_ptr<platform::DeviceOpener>(t));
    disk::DiscoverDrives(p);
    disk::ReadPartitionTables(p);
    ASSERT_EQ(p.disk.PartitionCount, 3);
    ASSERT_EQ(p.disk.RawPartitions[2].FsType, 0x83);
    ASSERT_EQ(p.disk.RawPartitions[2].VolumeSerial, 0);
    disk::BuildVolumeList(p);
    EXPECT_EQ(p.io.openHandles(), 0u);
    for (int a = 0; a < 3; ++a) {
      SCOPED_TRACE(std::string(1, char('C' + a)) + ":");
      if (k.slots[size_t(a)] < 0)
        EXPECT_TRUE(Empty(p.disk.VolumeList[size_t(a)]));
      else
        EXPECT_TRUE(SameRecord(p.disk.VolumeList[size_t(a)], Listed(p, k.slots[size_t(a)])));
    }
  }
}

TEST(BuildVolumeList, RebuildStartsFromAClearList) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  auto p = Volumes({im.chain}, {});
  p->disk.VolumeList[0].UsedClusters = 99;
  p->Backups[0].Marks = 4;
  disk::BuildVolumeList(*p);
  EXPECT_TRUE(SameRecord(p->disk.VolumeList[0], Listed(*p, 0)));
  EXPECT_EQ(p->Backups[0].Marks, 0);
  EXPECT_EQ(p->io.openHandles(), 0u);
}

}  // namespace
}  // namespace vexa
