// Partition tables and boot-sector layouts, compared with sfdisk and fsstat on images built
// by fdisk, mkfs.fat and mkntfs, and byte-level boot sectors for the layout rules.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <regex>

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "disk_images.h"
#include "model/program.h"

namespace vexa {
namespace {

using namespace test::images;
using namespace test;  // the test devices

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
  auto p = DiscoveredOn(dev);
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

// One partition row of mmls: the table it is in (0 the master boot record, k the k-th
// extended boot record), its slot there, start, length and type.
struct MmlsRow {
  int table = 0, slot = 0;
  uint64_t start = 0, length = 0;
  unsigned type = 0;
};
std::vector<MmlsRow> MmlsPartitions(const std::string& image) {
  std::vector<MmlsRow> v;
  std::string out = test::run("mmls '" + image + "' 2>&1");
  std::regex re(R"(^\d+:\s+(\d+):(\d+)\s+(\d+)\s+\d+\s+(\d+)\s+.*\(0x([0-9A-Fa-f]+)\)\s*$)");
  for (const auto& l : test::lines(out)) {
    std::smatch m;
    if (std::regex_search(l, m, re))
      v.push_back({std::stoi(m[1]), std::stoi(m[2]), std::stoull(m[3]), std::stoull(m[4]),
                   unsigned(std::stoul(m[5], nullptr, 16))});
  }
  EXPECT_FALSE(v.empty()) << out;
  return v;
}
// What the reader lists, as mmls sees the disk: the master boot record's first primary
// partition, then the drive of each extended boot record (its first entry) in chain order,
// then the master boot record's other primary partitions in table order.
std::vector<MmlsRow> ReaderRowsOf(std::vector<MmlsRow> rows) {
  std::erase_if(rows, [](const MmlsRow& r) {
    return r.type == 0x05 || r.type == 0x0F || r.type == 0x85 || (r.table != 0 && r.slot != 0);
  });
  std::stable_sort(rows.begin(), rows.end(), [](const MmlsRow& a, const MmlsRow& b) {
    return a.table != b.table ? a.table < b.table : a.slot < b.slot;
  });
  std::vector<MmlsRow> v;
  const bool primary = !rows.empty() && rows[0].table == 0;
  for (size_t k = primary ? 1 : 0; k < rows.size(); ++k)
    if (rows[k].table != 0) v.push_back(rows[k]);
  for (size_t k = primary ? 1 : 0; k < rows.size(); ++k)
    if (rows[k].table == 0) v.push_back(rows[k]);
  if (primary) v.insert(v.begin(), rows[0]);
  return v;
}

std::vector<uint8_t> SectorOf(const std::string& image, uint64_t sector) {
  std::vector<uint8_t> s(512);
  std::ifstream f(image, std::ios::binary);
  f.seekg(std::streamoff(sector * 512));
  f.read(reinterpret_cast<char*>(s.data()), 512);
  EXPECT_TRUE(f.good()) << image << " sector " << sector;
  return s;
}

// A second primary partition is no extended partition: nothing behind the first partition
// is read as a table, even where that sector ends in the signature (the boot sector of a FAT
// or NTFS volume). It is listed behind the first, where its entry puts it.
TEST(ReadPartitionTables, SecondPrimaryPartitionStartsNoChain) {
  REQUIRE_IMAGES();
  const std::string C = std::to_string(kCyl);
  struct Case {
    const char* what;
    std::string script;  // builds disk.img in the scratch folder, or empty: the image below
    std::string image;
    unsigned secondType;
    bool signedBehind;  // the sector behind the first partition ends in 0x55 0xAA
  } cases[] = {
      {"fdisk: FAT16 and an empty partition of type 0x83", "", Get().second, 0x83, false},
      {"sfdisk: FAT16 and FAT16",
       "fat16 p2.img $((2*C)) $((2*C)) 2222BBBB; put p2.img disk.img $((2*C))", "", 6, true},
      {"sfdisk: FAT16 and NTFS",
       "ntfs p2.img $((2*C)) $((2*C)) '\\x01\\x02\\x03\\x04\\x05\\x06\\x07\\x08'; "
       "put p2.img disk.img $((2*C))",
       "", 7, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    std::string image = k.image;
    if (image.empty()) {
      image = Scratch() + "/disk.img";
      bool ok = false;
      Sh(ShellHelpers() + "C=" + C + R"(
rm -f disk.img; truncate -s $((4*C*512)) disk.img
printf 'label: dos\nstart=63, size=%d, type=6\nstart=%d, size=%d, type=)" +
             std::to_string(k.secondType) + R"(\n' $((2*C-63)) $((2*C)) $((2*C)) | sfdisk -q disk.img
fat16 p1.img $((2*C-63)) 63 1111AAAA; put p1.img disk.img 63
)" + k.script,
         &ok);
      ASSERT_TRUE(ok);
    }
    auto rows = MmlsPartitions(image);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].table, 0);
    EXPECT_EQ(rows[1].type, k.secondType);
    // The sector the chain would start at is the second partition's first.
    ASSERT_EQ(rows[1].start, rows[0].length + 63);
    auto behind = SectorOf(image, rows[1].start);
    EXPECT_EQ(behind[510] == 0x55 && behind[511] == 0xAA, k.signedBehind);

    auto p = Tables({image});
    ASSERT_EQ(p->disk.PartitionCount, 2);
    const Partition& e = p->disk.RawPartitions[0];
    EXPECT_EQ(e.StartSector, rows[0].start);
    EXPECT_EQ(e.SectorCount, rows[0].length);
    EXPECT_EQ(e.FsType, rows[0].type);
    ExpectFatMatchesFsstat(e, image);
    const Partition& second = p->disk.RawPartitions[1];
    EXPECT_EQ(second.TableSector, 0u);
    EXPECT_EQ(second.StartSector, rows[1].start);
    EXPECT_EQ(second.FsType, k.secondType);
    if (k.secondType == 6) ExpectFatMatchesFsstat(second, image);
  }
}

// The link entry's type decides whether the chain goes on, in the master boot record and in
// each extended boot record alike; a record without the signature is no record.
TEST(ReadPartitionTables, OnlyAnExtendedLinkContinuesTheChain) {
  struct Case {
    uint8_t mbrLink, firstLink;
    bool firstSigned, secondSigned;
    int count;
  } cases[] = {
      {0x05, 0x05, true, true, 3},  {0x0F, 0x0F, true, true, 3}, {0x85, 0x85, true, true, 3},
      {0x05, 0x0F, true, true, 3},  {0x0F, 0x85, true, true, 3},
      {0x05, 0x00, true, true, 2},  {0x05, 0x83, true, true, 2}, {0x05, 0x06, true, true, 2},
      {0x05, 0x07, true, true, 2},  {0x05, 0x0C, true, true, 2}, {0x05, 0x01, true, true, 2},
      {0x00, 0x05, true, true, 1},  {0x83, 0x05, true, true, 1}, {0x06, 0x05, true, true, 1},
      {0x07, 0x05, true, true, 1},  {0x0C, 0x05, true, true, 1}, {0x04, 0x05, true, true, 1},
      {0x8F, 0x05, true, true, 1},  {0x15, 0x05, true, true, 1}, {0x1F, 0x05, true, true, 1},
      {0x05, 0x05, false, true, 1}, {0x0F, 0x05, true, false, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << "links " << int(k.mbrLink) << ", "
                                    << int(k.firstLink) << "; signed " << k.firstSigned
                                    << k.secondSigned);
    // Primary at 63 of 100 sectors; records at 163 and 163 + 100 + 63 = 326.
    MemDevice dev(uint64_t(1000) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 63, 100, k.mbrLink);
    PutEntry(dev.sector(163), 7, 254, 63, 100, k.firstLink, k.firstSigned);
    PutEntry(dev.sector(326), 4, 254, 63, 100, 0, k.secondSigned);
    auto p = TablesOn(dev);
    ASSERT_EQ(p->disk.PartitionCount, k.count);
    const uint32_t tables[] = {0, 163, 326};
    const uint16_t types[] = {6, 7, 4};
    for (int i = 0; i < k.count; ++i) {
      EXPECT_EQ(p->disk.RawPartitions[size_t(i)].TableSector, tables[i]) << i;
      EXPECT_EQ(p->disk.RawPartitions[size_t(i)].FsType, types[i]) << i;
    }
  }
}

// The master boot record's entries in any order: the first primary partition, the logical
// drives of the first entry of an extended type (a second one is passed over), then the other
// primary partitions in table order; an entry of a type but no sectors holds nothing, and the
// extended partition is no drive.
TEST(ReadPartitionTables, EntriesAreListedAsWindowsNtLettersThem) {
  struct Entry {
    uint8_t type;
    uint32_t start, count;
  };
  const Entry none{0, 0, 0}, fat{6, 63, 100}, ntfs{7, 700, 50}, linux{0x83, 800, 40},
      ext{0x05, 163, 300}, extLba{0x0F, 163, 300}, other{0x85, 500, 100}, empty{0x0B, 0, 0};
  struct Case {
    const char* what;
    std::array<Entry, 4> entries;
    std::vector<uint32_t> starts;  // of the partitions listed, in order
  } cases[] = {
      {"the legacy layout", {fat, ext, none, none}, {63, 226}},
      {"three primaries and the extended one last", {fat, ntfs, linux, extLba}, {63, 226, 700, 800}},
      {"two extended entries: the first counts", {fat, ext, other, ntfs}, {63, 226, 700}},
      {"the extended entry first", {ext, none, ntfs, fat}, {700, 226, 63}},
      {"no primary partition: the logical drives alone", {ext, none, none, none}, {226}},
      {"an entry of a type and no sectors", {fat, empty, ext, none}, {63, 226}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MemDevice dev(uint64_t(1000) * 512, Geo(1, 255, 63));
    for (size_t k = 0; k < 4; ++k)
      if (c.entries[k].type || c.entries[k].count)
        PutTableEntry(dev.sector(0), k, c.entries[k].type, c.entries[k].start, c.entries[k].count);
    dev.sector(0)[510] = 0x55;
    dev.sector(0)[511] = 0xAA;
    // The chain at 163: one logical drive one track behind its record. A record at 500 (the
    // second extended entry's) would add another.
    PutEntry(dev.sector(163), 7, 254, 63, 100, 0);
    PutEntry(dev.sector(500), 4, 254, 63, 100, 0);
    auto p = TablesOn(dev);
    ASSERT_EQ(size_t(p->disk.PartitionCount), c.starts.size());
    for (size_t i = 0; i < c.starts.size(); ++i) {
      const Partition& e = p->disk.RawPartitions[i];
      EXPECT_EQ(e.StartSector, c.starts[i]) << i;
      EXPECT_NE(e.TableSector, 500u) << i;
    }
  }
}

// chain.img with its tables altered, read by the reader and by mmls: both follow only links
// of an extended type, and both stop at a record without the signature.
TEST(ReadPartitionTables, AlteredChainsAgreeWithMmls) {
  REQUIRE_IMAGES();
  // The first record lies at 2 cylinders, the second at 4.
  struct Case {
    const char* what;
    std::string patch;
    size_t count;
  } cases[] = {
      {"second record without the signature", "poke x.img $((4*C*512+510)) '\\x00\\x00'", 2},
      {"an extended partition of type 0x0F and a link of type 0x85",
       "sfdisk -q --part-type x.img 2 f; poke x.img $((2*C*512+466)) '\\x85'", 3},
      {"a link entry of type 0x83", "poke x.img $((2*C*512+466)) '\\x83'", 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Sh(ShellHelpers() + "C=" + std::to_string(kCyl) +
       "\nrm -f x.img; cp --sparse=always '" + Get().chain + "' x.img\n" + k.patch);
    const std::string image = Scratch() + "/x.img";
    auto rows = ReaderRowsOf(MmlsPartitions(image));
    ASSERT_EQ(rows.size(), k.count);
    auto p = Tables({image});
    ASSERT_EQ(size_t(p->disk.PartitionCount), k.count);
    const double serials[] = {0x1111AAAAu, 0x55667788u, 0x3333CCCCu};
    for (size_t i = 0; i < k.count; ++i) {
      const Partition& e = p->disk.RawPartitions[i];
      EXPECT_EQ(e.StartSector, rows[i].start) << i;
      EXPECT_EQ(e.FsType, rows[i].type) << i;
      EXPECT_EQ(e.TableSector, i == 0 ? 0u : rows[i].start - 63) << i;
      EXPECT_EQ(e.VolumeSerial, serials[i]) << i;
    }
  }
}

// The next record lies one track of the primary partition's geometry behind the previous
// logical drive, whatever ending sector that drive's own entry carries.
TEST(ReadPartitionTables, NextBootRecordIsPlacedWithThePrimarysSectorsPerTrack) {
  REQUIRE_IMAGES();
  const std::string C = std::to_string(kCyl);
  // The first logical drive's entry (in the record at 2 cylinders) gets ending sector 32.
  Sh(ShellHelpers() + "rm -f spt.img; cp --sparse=always '" + Get().chain +
     "' spt.img; poke spt.img $((2*" + C + "*512+452)) '\\x20'");
  const std::string image = Scratch() + "/spt.img";
  ASSERT_EQ(SectorOf(image, 2 * kCyl)[452], 32);
  auto all = MmlsPartitions(image);  // mmls reads the start fields, which the patch left
  auto rows = ReaderRowsOf(all);
  ASSERT_EQ(rows.size(), 3u);
  auto p = Tables({image});
  ASSERT_EQ(p->disk.PartitionCount, 3);
  EXPECT_EQ(p->disk.RawPartitions[1].SectorsPerTrack, 32);
  const Partition& last = p->disk.RawPartitions[2];
  EXPECT_EQ(last.TableSector, rows[2].start - 63);
  EXPECT_EQ(last.TableSector, 4 * kCyl);
  EXPECT_EQ(last.StartSector, rows[2].start);
  EXPECT_EQ(last.FsType, rows[2].type);
  EXPECT_EQ(last.VolumeSerial, double(0x3333CCCCu));
  ExpectFatMatchesFsstat(last, image);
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

// The layout rules on byte-level boot sectors. The disk holds the partition (its sectors are
// zeros but for those written): a table that claims more than its disk is none.
MemDevice DiskWith(uint8_t type, uint32_t count, const std::function<void(std::vector<uint8_t>&)>& boot,
                   uint8_t endHead = 254, uint8_t endSector = 63) {
  MemDevice dev(std::max<uint64_t>(200, uint64_t(count) + 64) * 512, Geo(1, 255, 63));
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

TEST(BootSector, Fat16PositionsFollowReservedSectorsAndFatCount) {
  // 40,000 sectors of 2-sector clusters, 20 sectors per FAT, 512 root entries (32 sectors);
  // the partition starts at 63.
  struct Case {
    const char* what;
    uint16_t reserved;
    uint8_t fats;
    uint16_t sectorsPerFat;
    uint32_t fat1, fat2, root, data, clusters;
  } cases[] = {
      {"legacy: one reserved sector, two FATs", 1, 2, 20, 64, 84, 104, 136,
       (40000 - 1 - 40 - 32) / 2},
      {"four reserved sectors", 4, 2, 20, 67, 87, 107, 139, (40000 - 4 - 40 - 32) / 2},
      {"four reserved sectors, three FATs", 4, 3, 20, 67, 87, 127, 159,
       (40000 - 4 - 60 - 32) / 2},
      // One FAT: the second FAT's place is the first's.
      {"one FAT", 1, 1, 20, 64, 64, 84, 116, (40000 - 1 - 20 - 32) / 2},
      {"one FAT, eight reserved sectors", 8, 1, 20, 71, 71, 91, 123, (40000 - 8 - 20 - 32) / 2},
      // Damaged counts: 0 reserved sectors (the boot sector is one) and 0 FATs take the
      // legacy layout's values.
      {"no reserved sector", 0, 2, 20, 64, 84, 104, 136, (40000 - 1 - 40 - 32) / 2},
      {"no FAT", 1, 0, 20, 64, 84, 104, 136, (40000 - 1 - 40 - 32) / 2},
      {"absurd counts leave no data area", 65535, 255, 65535, 63 + 65535, 63 + 2 * 65535,
       63 + 65535 + 255 * 65535, 63 + 65535 + 255 * 65535 + 32, 0},
  };
  for (const auto& k : cases) {
    auto p = TablesOn(DiskWith(4, 40000, [&](std::vector<uint8_t>& s) {
      s[13] = 2;
      Put16(s, 14, k.reserved);
      s[16] = k.fats;
      Put16(s, 17, 512);
      Put16(s, 22, k.sectorsPerFat);
    }));
    const Partition& e = p->disk.RawPartitions[0];
    SCOPED_TRACE(k.what);
    EXPECT_EQ(e.FatCount, k.fats);  // as the boot sector says, whatever the layout took
    EXPECT_EQ(e.Fat1Sector, k.fat1);
    EXPECT_EQ(e.Fat2Sector, k.fat2);
    EXPECT_EQ(e.RootDirSector, k.root);
    EXPECT_EQ(e.RootDirSectors, 32u);
    EXPECT_EQ(e.DataSector, k.data);
    EXPECT_EQ(e.ClusterCount, k.clusters);
  }
}

TEST(BootSector, Fat16PositionsPastThirtyTwoBitsKeepTheirSectors) {
  // A logical drive whose boot record lies near the end of the 32-bit sector range: its
  // sectors pass 2^32 and are kept as the 64-bit numbers they are, not cut or held.
  std::vector<uint8_t> boot(512, 0);
  boot[13] = 1;
  Put16(boot, 14, 0xFFFF);
  boot[16] = 2;
  Put16(boot, 17, 512);
  Put16(boot, 22, 0x100);
  Partition e;
  e.FsType = 6;
  e.TableSector = 0xFFFFFF00u;
  e.SectorsPerTrack = 63;
  e.SectorCount = 0x10000000u;
  disk::ApplyBootSector(e, platform::Bytes(boot));
  const uint64_t start = 0xFFFFFF3Fu;
  EXPECT_EQ(e.StartSector, start);
  EXPECT_EQ(e.Fat1Sector, start + 0xFFFF);
  EXPECT_EQ(e.Fat2Sector, start + 0xFFFF + 0x100);
  EXPECT_EQ(e.RootDirSector, start + 0xFFFF + 0x200);
  EXPECT_EQ(e.DataSector, start + 0xFFFF + 0x200 + 32);
  EXPECT_EQ(disk::Fat16ClusterCount(e), 0x10000000u - 0xFFFF - 0x200 - 32);
  // A boot record entry's start field from a table past 2^32 (32-bit fields, a 64-bit sum).
  Put16(boot, 14, 1);
  e.TableSector = uint64_t(5) << 30;
  e.TableStart = 2048;
  disk::ApplyBootSector(e, platform::Bytes(boot));
  EXPECT_EQ(e.StartSector, (uint64_t(5) << 30) + 2048);
  EXPECT_EQ(e.DataSector, (uint64_t(5) << 30) + 2048 + 1 + 0x200 + 32);
  EXPECT_EQ(disk::Fat16ClusterCount(e), 0x10000000u - 1 - 0x200 - 32);
}

TEST(BootSector, RootDirectorySectorsRoundUp) {
  struct Case {
    uint16_t rootEntries;
    uint32_t rootDirSectors;  // also DataSector - RootDirSector
  } cases[] = {
      {512, 32}, {8, 1}, {24, 2}, {40, 3}, {7, 1}, {9, 1}, {16, 1}, {17, 2}, {500, 32},
      {0, 0},    {65535, 4096},
  };
  for (const auto& k : cases) {
    auto p = TablesOn(DiskWith(6, 100000, [&](std::vector<uint8_t>& s) {
      s[13] = 4;
      Put16(s, 17, k.rootEntries);
      Put16(s, 22, 10);
    }));
    const Partition& e = p->disk.RawPartitions[0];
    EXPECT_EQ(e.RootDirSectors, k.rootDirSectors) << k.rootEntries;
    EXPECT_EQ(e.DataSector - e.RootDirSector, k.rootDirSectors) << k.rootEntries;
    EXPECT_EQ(e.ClusterCount, (100000 - 1 - 20 - k.rootDirSectors) / 4) << k.rootEntries;
  }
  // An odd RootDirSector: ending sector 62 puts the boot sector at 62, RootDirSector at
  // 63 + 2 x 10 = 83; the data area follows the root's one sector.
  auto p = TablesOn(DiskWith(6, 100000, [](std::vector<uint8_t>& s) {
    s[13] = 4;
    Put16(s, 17, 8);
    Put16(s, 22, 10);
  }, 254, 62));
  EXPECT_EQ(p->disk.RawPartitions[0].RootDirSector, 83u);
  EXPECT_EQ(p->disk.RawPartitions[0].DataSector, 84u);
  EXPECT_EQ(p->disk.RawPartitions[0].RootDirSectors, 1u);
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

// Byte 13 as mkntfs writes it for each cluster size, up to the 2 MiB clusters that Windows
// formats, and values no volume has: the cluster count, the MFT's place and the sizes given in
// clusters all follow.
TEST(BootSector, NtfsClustersUpToTwoMebibytes) {
  struct Case {
    const char* what;
    uint8_t byte13;
    uint16_t clusterSectors;
  } cases[] = {
      {"512 bytes", 1, 1},
      {"4 KiB", 8, 8},
      {"64 KiB: 0x80 is a count", 0x80, 128},
      {"128 KiB: 2^8 sectors", 0xF8, 256},
      {"1 MiB", 0xF5, 2048},
      {"2 MiB: 2^12 sectors", 0xF4, 4096},
      {"4 MiB: larger than any volume has", 0xF3, 0},
      {"2^127 sectors", 0x81, 0},
      {"2^1 sectors", 0xFF, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    auto p = TablesOn(DiskWith(7, 50000, [&](std::vector<uint8_t>& s) {
      s[13] = k.byte13;
      Put64(s, 40, 8000000);
      Put64(s, 48, 2);
      Put32(s, 64, 0xF6);
      Put32(s, 68, 1);
    }));
    const Partition& e = p->disk.RawPartitions[0];
    EXPECT_EQ(e.ClusterSectors, k.clusterSectors);
    EXPECT_EQ(e.ClusterCount, k.clusterSectors ? 8000000u / k.clusterSectors : 0u);
    EXPECT_EQ(e.MftSector, 2.0 * k.clusterSectors);
    EXPECT_EQ(e.RecordSectors, 2u);
    // An index buffer of one cluster: up to 64 KiB.
    EXPECT_EQ(e.IndexBufferSectors, k.clusterSectors <= 128 ? k.clusterSectors : 0u);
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
    // (The disk holds the partition: a table that claims more than its disk is none.)
    MemDevice dev((uint64_t(0xFFFFFFFFu) + 64) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 63, 0xFFFFFFFFu, 5);
    auto p = TablesOn(dev);
    EXPECT_EQ(p->disk.PartitionCount, 1);
    EXPECT_EQ(p->disk.RawPartitions[0].ClusterCount, 0u);  // ClusterSectors 0
  }
  {
    // A chain that leads past the end of the disk: the failed read finds no record there,
    // which ends the chain and adds no entry.
    MemDevice dev(uint64_t(1000) * 512, Geo(1, 255, 63));
    PutEntry(dev.sector(0), 6, 254, 63, 1000, 5);
    auto p = TablesOn(dev);
    ASSERT_EQ(p->disk.PartitionCount, 1);
    EXPECT_EQ(p->disk.RawPartitions[0].SectorCount, 1000u);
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
    // FAT's byte 13 is a count; NTFS's is one up to 0x80, above it 2^(256 - value) sectors
    // up to 2 MiB, and none beyond.
    const unsigned b13 = g.u8(13);
    const unsigned shift = 256 - b13;
    EXPECT_EQ(e.ClusterSectors, type == 6 || b13 <= 0x80 ? b13 : shift <= 12 ? 1u << shift : 0u);
    if (type == 6) {
      const uint32_t reserved = g.u16(14) ? g.u16(14) : 1u;
      EXPECT_EQ(e.Fat1Sector, 63u + reserved);
      EXPECT_EQ(e.Fat2Sector, g.u8(16) == 1 ? e.Fat1Sector : e.Fat1Sector + g.u16(22));
      EXPECT_LE(e.Fat2Sector, e.RootDirSector);
      EXPECT_EQ(e.DataSector, e.RootDirSector + e.RootDirSectors);
      EXPECT_LE(e.ClusterCount, e.SectorCount);
    } else {
      EXPECT_LE(e.RecordSectors, 8u * 255u);
      if (e.ClusterSectors) {
        EXPECT_EQ(e.ClusterCount, e.SectorCount / e.ClusterSectors);
      }
    }
  }
}

// An image cut short inside its NTFS logical drive: its extended partition now reaches past
// the disk's end, so the record is no plausible table, and the disk is no system disk.
TEST(ReadPartitionTables, TruncatedImageHoldsNoTable) {
  REQUIRE_IMAGES();
  const auto& im = Get();
  Sh("rm -f cut.img; cp --sparse=always '" + im.chain + "' cut.img; truncate -s $((3*" +
     std::to_string(kCyl) + "*512)) cut.img");
  auto p = Tables({Scratch() + "/cut.img"});
  EXPECT_EQ(p->disk.PhysicalDrives[0].DriveKind, 1);
  EXPECT_EQ(p->disk.PartitionCount, 0);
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
