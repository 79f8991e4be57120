// The GUID partition table: sfdisk's table read back, and the same table damaged by hand
// (its fields changed and its CRCs made again by Python's zlib, or left wrong), each read to
// an end with every handle closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "disk/discovery.h"
#include "disk/gpt.h"
#include "disk/partitions.h"
#include "disk_images.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::images;
using namespace test;  // the test devices

// Copies of gpt.img patched by tests/fixtures/patch-gpt.py (its steps are listed there).

std::unique_ptr<Program> ReadTables(const std::string& image) {
  auto p = ProgramOn({image});
  disk::DiscoverDrives(*p);
  disk::ReadPartitionTables(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  return p;
}

// The starts of every partition listed, lettered or not, in sector order.
std::vector<uint64_t> Starts(const Program& p) {
  std::vector<uint64_t> v;
  for (const auto* list : {&p.disk.RawPartitions, &p.disk.UnletteredPartitions})
    for (const Partition& e : *list) v.push_back(e.StartSector);
  std::sort(v.begin(), v.end());
  return v;
}

class GptDisk : public ::testing::Test {
 protected:
  void SetUp() override {
    if (test::fixtureDir().empty()) GTEST_SKIP() << "VEXATOUR_FIXTURES is not set";
    source = test::fixture("gpt.img");
  }
  // A copy of gpt.img with the steps applied.
  std::string Patched(const std::string& steps) {
    const std::string copy = Scratch() + "/gpt-patched.img";
    Sh("rm -f '" + copy + "'; cp --sparse=always '" + source + "' '" + copy + "'\n" +
       (steps.empty() ? std::string() : "python3 '" + fixtureScript("patch-gpt.py") + "' '" + copy + "' '" + steps + "'"));
    return copy;
  }
  std::string source;
};

// sfdisk's entries, from the 128 of its array, and what the program takes of each: the two
// basic data partitions lettered, the EFI system and the Linux partitions not, each in table
// order.
TEST_F(GptDisk, UsedEntriesInTableOrder) {
  auto dump = SfdiskDump(source);
  ASSERT_EQ(dump.size(), 4u);
  auto p = ReadTables(source);
  ASSERT_EQ(p->disk.PartitionCount, 2);
  ASSERT_EQ(p->disk.UnletteredPartitions.size(), 2u);
  const std::vector<const Partition*> inTableOrder = {
      &p->disk.UnletteredPartitions[0], &p->disk.RawPartitions[0], &p->disk.RawPartitions[1],
      &p->disk.UnletteredPartitions[1]};
  for (size_t i = 0; i < 4; ++i) {
    const Partition& e = *inTableOrder[i];
    EXPECT_EQ(e.StartSector, dump[i].start) << i;
    EXPECT_EQ(e.TableKind, kTableGpt);
    EXPECT_EQ(e.DriveNumber, 1);
    // The geometry is the drive's.
    EXPECT_EQ(e.Heads, uint16_t(p->disk.PhysicalDrives[0].TracksPerCylinder));
    EXPECT_EQ(e.SectorsPerTrack, uint16_t(p->disk.PhysicalDrives[0].SectorsPerTrack));
    EXPECT_EQ(e.Cylinders, disk::PartitionCylinders(e.SectorCount, e.Heads, e.SectorsPerTrack));
  }
  EXPECT_EQ(p->disk.UnletteredPartitions[1].SectorCount, dump[3].size);
  EXPECT_TRUE(p->disk.ConfigureMenuEnabled);
}

TEST_F(GptDisk, DamagedTablesAreBoundedAndFallBack) {
  const std::vector<uint64_t> all = {2048, 71680, 104448, 137216};
  // What a protective record alone gives: its one entry, of type 0xEE, from sector 1.
  const std::vector<uint64_t> protective = {1};
  struct Case {
    const char* what;
    std::string steps;
    std::vector<uint64_t> starts;
  } cases[] = {
      {"the primary header's CRC fails: the backup header at the last sector",
       "flip p 56", all},
      {"the primary entry array's CRC fails: the backup's array", "entryflip 1 32", all},
      {"both headers' CRCs fail: the record's one entry", "flip p 56\nflip b 56", protective},
      {"a billion entries in both headers", "header p 80 <I 1000000000\nheader b 80 <I 1000000000",
       protective},
      {"a billion entries in the primary alone", "header p 80 <I 1000000000", all},
      {"the entry arrays beyond the disk's end",
       "header p 72 <Q 0x10000000\nheader b 72 <Q 0x10000000", protective},
      {"entries of 100 bytes", "header p 84 <I 100\nheader b 84 <I 100", protective},
      {"a header that says it lies elsewhere", "header p 24 <Q 7\nheader b 24 <Q 7", protective},
      {"an entry overlapping the one before it", "entry 1 32 <Q 3000", {2048, 104448, 137216}},
      {"an entry reaching past the disk's end", "entry 3 40 <Q 200000", {2048, 71680, 104448}},
      // The disk has 163,840 sectors; entry 0 ends on sector 71,679, entry 2 starts on 104,448.
      {"an entry ending one past the disk's last sector", "entry 3 40 <Q 163840",
       {2048, 71680, 104448}},
      {"an entry ending on the disk's last sector", "entry 3 40 <Q 163839", all},
      {"an entry starting on the last sector of the one before it", "entry 1 32 <Q 71679",
       {2048, 104448, 137216}},
      {"an entry ending on the first sector of the one after it", "entry 1 40 <Q 104448",
       {2048, 71680, 137216}},
      {"a later entry ending on the first sector of an earlier one",
       "entry 3 32 <Q 1000\nentry 3 40 <Q 2048", {2048, 71680, 104448}},
      {"a later entry ending on the sector before an earlier one",
       "entry 3 32 <Q 1000\nentry 3 40 <Q 2047", {1000, 2048, 71680, 104448}},
      {"an entry that ends before it starts", "entry 2 40 <Q 100000", {2048, 71680, 137216}},
      {"an entry beyond the disk and beyond 32-bit sector numbers",
       "entry 0 32 <Q 0x100000000\nentry 0 40 <Q 0x100001000", {71680, 104448, 137216}},
      {"an entry at 2^63, its end past 2^64",
       "entry 1 32 <Q 0x8000000000000000\nentry 1 40 <Q 0xFFFFFFFFFFFFFFFF", {2048, 104448, 137216}},
      {"an entry at 2^63 that ends before it starts",
       "entry 2 32 <Q 0x8000000000000000\nentry 2 40 <Q 5", {2048, 71680, 137216}},
      {"an unused entry (type GUID of zeros)", "entry 2 0 <Q 0\nentry 2 8 <Q 0", {2048, 71680, 137216}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto p = ReadTables(Patched(k.steps));
    EXPECT_EQ(Starts(*p), k.starts);
    if (k.starts == protective) {
      ASSERT_EQ(p->disk.PartitionCount, 1);
      EXPECT_EQ(p->disk.RawPartitions[0].FsType, kFsGpt);
      EXPECT_EQ(p->disk.RawPartitions[0].TableKind, kTableMbr);
    }
  }
}

// A record whose 0xEE entry is not alone (a hybrid one) leads to the GUID table as a
// protective one does; where the table fails, the record is read as a record.
TEST_F(GptDisk, AHybridRecordLeadsToTheTableToo) {
  const std::string copy = Patched("");
  // Entry 1 of type 0x83 over the second partition (start 71680, 32768 sectors).
  Sh("printf '\\x83' | dd of='" + copy + "' bs=1 seek=466 conv=notrunc status=none\n"
     "printf '\\x00\\x18\\x01\\x00\\x00\\x80\\x00\\x00' | dd of='" + copy +
     "' bs=1 seek=470 conv=notrunc status=none");
  auto p = ReadTables(copy);
  ASSERT_EQ(p->disk.PartitionCount, 2);
  EXPECT_EQ(p->disk.RawPartitions[0].TableKind, kTableGpt);
  EXPECT_EQ(p->disk.RawPartitions[0].FsType, kFsNtfs);
  Sh("python3 '" + fixtureScript("patch-gpt.py") + "' '" + copy + "' 'flip p 56\nflip b 56'");
  p = ReadTables(copy);
  ASSERT_EQ(p->disk.PartitionCount, 2);
  EXPECT_EQ(p->disk.RawPartitions[0].FsType, kFsGpt);
  EXPECT_EQ(p->disk.RawPartitions[0].TableKind, kTableMbr);
  EXPECT_EQ(p->disk.RawPartitions[1].FsType, 0x83);
  EXPECT_EQ(p->disk.RawPartitions[1].StartSector, 71680u);
}

// A table of 200 used entries, one sector each: the first 128 are taken. The header and the
// array are built here, sealed with the CRC the check value above pins down.
TEST(GptPartitionsOf, TakesTheFirstHundredAndTwentyEightEntries) {
  const uint32_t count = 200;
  std::vector<uint8_t> entries(size_t(count) * 128, 0);
  for (uint32_t i = 0; i < count; ++i) {
    uint8_t* e = entries.data() + size_t(i) * 128;
    e[0] = 1;  // a type GUID that is not all zero
    const uint64_t first = 10000 + i, last = first;
    std::memcpy(e + 32, &first, 8);
    std::memcpy(e + 40, &last, 8);
  }
  std::vector<uint8_t> h(512, 0);
  std::memcpy(h.data(), "EFI PART", 8);
  const uint32_t size = 92, entryBytes = 128;
  const uint64_t self = 1, array = 2;
  const uint32_t arrayCrc = disk::Crc32(entries.data(), entries.size());
  std::memcpy(h.data() + 12, &size, 4);
  std::memcpy(h.data() + 24, &self, 8);
  std::memcpy(h.data() + 72, &array, 8);
  std::memcpy(h.data() + 80, &count, 4);
  std::memcpy(h.data() + 84, &entryBytes, 4);
  std::memcpy(h.data() + 88, &arrayCrc, 4);
  const uint32_t crc = disk::Crc32(h.data(), size);
  std::memcpy(h.data() + 16, &crc, 4);
  std::vector<disk::GptPartition> out;
  ASSERT_TRUE(disk::GptPartitionsOf(platform::Bytes(h), 1, entries, 20000, out));
  ASSERT_EQ(out.size(), disk::kMaxGptPartitions);
  EXPECT_EQ(out.back().FirstSector, 10000u + 127);
  EXPECT_EQ(out.back().EntrySector, 2u + 127 * 128 / 512);
  // The same table, its header claiming to lie at another sector, or sealed wrongly.
  EXPECT_FALSE(disk::GptPartitionsOf(platform::Bytes(h), 2, entries, 20000, out));
  h[16] ^= 1;
  EXPECT_FALSE(disk::GptPartitionsOf(platform::Bytes(h), 1, entries, 20000, out));
}

TEST(Crc32, CheckValueAndEmpty) {
  const std::string nine = "123456789";
  EXPECT_EQ(disk::Crc32(reinterpret_cast<const uint8_t*>(nine.data()), nine.size()), 0xCBF43926u);
  EXPECT_EQ(disk::Crc32(nullptr, 0), 0u);
}

}  // namespace
}  // namespace vexa
