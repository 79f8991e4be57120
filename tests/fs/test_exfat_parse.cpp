// exFAT's decoders: the boot region, entry sets, timestamps, chains and counts over small
// buffers made here; then the volumes make-exfat-fixtures.sh made (mkfs.exfat, the FUSE
// driver) and the public sample, each folder decoded and compared with the listing the mount
// gave and with fls, each file read through its chain and compared by its CRC.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "fs/exfat.h"
#include "fs/test_ntfs_builder.h"
#include "platform/unicode.h"
#include "support/fixtures.h"

namespace vexa {
namespace {

namespace ex = fs::exfat;
using fs::ExfatVolume;
using platform::Bytes;
using test::ntfsb::Buf;
using test::ntfsb::put16;
using test::ntfsb::put32;
using test::ntfsb::put64;

// ---- the boot region ------------------------------------------------------------------------

// The fields of a main boot sector, by default those mkfs.exfat gives a 64 MiB volume of 4 KiB
// clusters.
struct BootFields {
  // Shifts, not sizes: a sector is 1 << 9 = 512 bytes and a cluster 8 sectors, 512 << 3 = 4096
  // bytes.
  unsigned sectorShift = 9, clusterShift = 3;
  uint64_t length = 131072;
  // The numbers hang together: the heap starts at sector 4096, so (131072 - 4096) / 8 = 15872
  // clusters fit. They are numbered from 2, which makes 15873 the last. The FAT needs 15874
  // entries of four bytes, and 128 sectors hold 16384. Change one of these and the others may have
  // to follow, or the parser names a fault.
  uint32_t fatOffset = 2048, fatLength = 128, heap = 4096, clusters = 15872, root = 5;
  uint32_t serial = 0x1234ABCD;
  uint8_t fats = 1;
  uint16_t flags = 0, revision = 0x0100;
};

// Writes the checksum sector from the eleven sectors in front of it.
void Seal(Buf& region, size_t sectorBytes) {
  // The sum fills sector 11 as the same 32-bit word over and over, 128 times in a 512-byte sector.
  // It has to run after the last change to the region, since a later write to a summed byte makes
  // the parser answer Checksum.
  const uint32_t sum = ex::BootChecksum(Bytes(region), uint32_t(sectorBytes));
  for (size_t k = 0; k < sectorBytes; k += 4) put32(region, 11 * sectorBytes + k, sum);
}

// Builds one boot region of twelve sectors: the main boot sector with its fields, ten sectors of
// zeros and the checksum sector. Nothing is validated here, so a case can ask for fields no
// formatter would write and still get a region whose checksum is right.
Buf BootRegion(const BootFields& f) {
  // The size follows the shift even where the shift is out of range. With a shift of 8 the region
  // has 12 * 256 = 3072 bytes, which still covers the signature at 510.
  const size_t sb = size_t(1) << f.sectorShift;
  Buf b(12 * sb, 0);
  b[0] = 0xEB, b[1] = 0x76, b[2] = 0x90;
  std::memcpy(&b[3], "EXFAT   ", 8);
  put64(b, 72, f.length);
  put32(b, 80, f.fatOffset);
  put32(b, 84, f.fatLength);
  put32(b, 88, f.heap);
  put32(b, 92, f.clusters);
  put32(b, 96, f.root);
  put32(b, 100, f.serial);
  put16(b, 104, f.revision);
  put16(b, 106, f.flags);
  b[108] = uint8_t(f.sectorShift);
  b[109] = uint8_t(f.clusterShift);
  b[110] = f.fats;
  b[112] = 0xFF;
  // Stored little-endian, so byte 510 is 0x55 and byte 511 is 0xAA. The place is 510 whatever the
  // sector size, also in a sector of 4096 bytes.
  put16(b, 510, 0xAA55);
  Seal(b, sb);
  return b;
}

// Checks the derived geometry as well as the copied fields. Clusters count from 2, so cluster 5
// lies three clusters into the heap: with the default fields at 4096 * 512 + 3 * 4096 = 2109440
// bytes from the volume's start.
TEST(ExfatBoot, LayoutsParse) {
  struct Case {
    const char* what;
    BootFields f;
    uint32_t sectorBytes, clusterSectors;
    uint64_t fatSector, clusterByte5;
  };
  // Sectors of 4096 bytes: 16384 of them are 64 MiB again, and (16384 - 512) / 8 = 1984 clusters
  // of 32 KiB fit behind the heap's start.
  BootFields big;
  big.sectorShift = 12, big.clusterShift = 3, big.length = 16384, big.fatOffset = 256,
  big.fatLength = 8, big.heap = 512, big.clusters = 1984, big.root = 4;
  // With bit 0 of the flags set, the FAT to read is the second, one FAT length behind the first:
  // sector 2048 + 128 = 2176.
  BootFields two;
  two.fats = 2, two.flags = 1;  // the second FAT in use
  // The largest cluster the parser takes: the two shifts add up to 9 + 16 = 25, and 2^25 bytes are
  // 32 MiB. The FAT at sector 24 is also the lowest allowed, straight behind two boot regions of
  // twelve sectors.
  BootFields huge;              // 32 MiB clusters
  huge.clusterShift = 16, huge.length = uint64_t(1) << 32, huge.fatOffset = 24,
  huge.fatLength = 8, huge.heap = 65536, huge.clusters = 1000, huge.root = 2;
  const Case cases[] = {
      {"4 KiB clusters of 512-byte sectors", BootFields{}, 512, 8, 2048, 4096 * 512 + 3 * 4096},
      {"32 KiB clusters of 4096-byte sectors", big, 4096, 8, 256, 512 * 4096 + 3 * 32768},
      {"two FATs, the second in use", two, 512, 8, 2048 + 128, 4096 * 512 + 3 * 4096},
      {"32 MiB clusters", huge, 512, 65536, 24, 65536ull * 512 + 3ull * (32 << 20)},
  };
  for (const Case& c : cases) {
    ExfatVolume v;
    // The volume starts at device sector 63 of a 1 GiB device. The 32 MiB case claims 2^32
    // sectors, 2 TiB, and must still parse: a volume longer than its device is no boot fault.
    ASSERT_EQ(ex::ParseBootRegion(Bytes(BootRegion(c.f)), 63, 1 << 30, v), ex::BootFault::None)
        << c.what;
    EXPECT_EQ(v.Start, 63u) << c.what;
    EXPECT_EQ(v.DeviceBytes, uint64_t(1) << 30) << c.what;
    EXPECT_EQ(v.SectorBytes, c.sectorBytes) << c.what;
    EXPECT_EQ(v.ClusterSectors, c.clusterSectors) << c.what;
    EXPECT_EQ(v.Sectors, c.f.length) << c.what;
    EXPECT_EQ(v.FatSector, c.fatSector) << c.what;
    EXPECT_EQ(v.ClusterCount, c.f.clusters) << c.what;
    EXPECT_EQ(v.RootCluster, c.f.root) << c.what;
    EXPECT_EQ(v.Serial, c.f.serial) << c.what;
    EXPECT_EQ(v.FatCount, c.f.fats) << c.what;
    EXPECT_EQ(v.clusterByte(5), c.clusterByte5) << c.what;
    // Device sectors are 512 bytes here even when the volume's own are 4096. For the 4096-byte
    // case cluster 5 is at byte 2195456, so at device sector 63 + 4288 = 4351.
    EXPECT_EQ(v.deviceSector(v.clusterByte(5)), 63 + c.clusterByte5 / 512) << c.what;
  }
}

// Each case breaks the default region in one way and expects the fault that names it. A change
// made before sealing keeps the checksum right, so the field itself must be refused. A change made
// after sealing spoils the checksum too, so Signature, Name, MustBeZero and SectorShift have to be
// reported ahead of Checksum.
TEST(ExfatBoot, FaultsAreNamed) {
  using F = ex::BootFault;
  struct Case {
    const char* what;
    std::function<void(BootFields&)> fields;  // changed before sealing
    std::function<void(Buf&)> bytes;          // changed after sealing
    F fault;
  };
  const auto none = [](BootFields&) {};
  const auto sealed = [](Buf&) {};
  // Several values sit one step past a limit. A length of 2047 sectors is 512 bytes short of 1
  // MiB, and 2^56 sectors would be 2^65 bytes. With 15873 clusters the heap would end at sector
  // 4096 + 15873 * 8 = 131080, past 131072. Two FATs of 1025 sectors end at 2048 + 2050 = 4098,
  // past the heap's start at 4096. A FAT of 124 sectors holds 15872 entries, two fewer than
  // needed. The change to the last checksum byte shows that the whole sector is compared, not its
  // first word alone.
  const Case cases[] = {
      {"no signature", none, [](Buf& b) { b[511] = 0; }, F::Signature},
      {"another name", none, [](Buf& b) { b[3] = 'N'; }, F::Name},
      {"a FAT field where zeros must be", none, [](Buf& b) { b[11] = 2; }, F::MustBeZero},
      {"revision 2.0", [](BootFields& f) { f.revision = 0x0200; }, sealed, F::Revision},
      {"256-byte sectors", [](BootFields& f) { f.sectorShift = 8; }, sealed, F::SectorShift},
      {"8 KiB sectors", none, [](Buf& b) { b[108] = 13; }, F::SectorShift},
      {"64 MiB clusters", [](BootFields& f) { f.clusterShift = 17; }, sealed, F::ClusterShift},
      {"no FAT", [](BootFields& f) { f.fats = 0; }, sealed, F::FatCount},
      {"three FATs", [](BootFields& f) { f.fats = 3; }, sealed, F::FatCount},
      {"shorter than 1 MiB", [](BootFields& f) { f.length = 2047; }, sealed, F::VolumeLength},
      {"a length past 64 bits of bytes", [](BootFields& f) { f.length = uint64_t(1) << 56; },
       sealed, F::VolumeLength},
      {"the heap past the volume's end", [](BootFields& f) { f.heap = 131073; }, sealed,
       F::HeapOffset},
      {"more clusters than the volume holds", [](BootFields& f) { f.clusters = 15873; }, sealed,
       F::ClusterCount},
      {"the FAT inside the boot regions", [](BootFields& f) { f.fatOffset = 23; }, sealed,
       F::FatOffset},
      {"two FATs that pass the heap's start",
       [](BootFields& f) { f.fats = 2, f.fatLength = 1025; }, sealed, F::FatOffset},
      {"a FAT too short for the clusters", [](BootFields& f) { f.fatLength = 124; }, sealed,
       F::FatLength},
      {"the root in cluster 1", [](BootFields& f) { f.root = 1; }, sealed, F::RootCluster},
      {"the root past the heap", [](BootFields& f) { f.root = 15874; }, sealed, F::RootCluster},
      {"a changed byte of the boot code", none, [](Buf& b) { b[200] ^= 1; }, F::Checksum},
      {"a changed byte of an extended boot sector", none, [](Buf& b) { b[3 * 512 + 7] = 9; },
       F::Checksum},
      {"the checksum sector's last word", none, [](Buf& b) { b[12 * 512 - 1] ^= 0x80; },
       F::Checksum},
      {"the region cut before its checksum sector", none, [](Buf& b) { b.resize(11 * 512); },
       F::Short},
      {"less than a sector", none, [](Buf& b) { b.resize(511); }, F::Short},
  };
  for (const Case& c : cases) {
    BootFields f;
    c.fields(f);
    Buf b = BootRegion(f);
    c.bytes(b);
    ExfatVolume v;
    // A marker unlike the region's own serial, 0x1234ABCD. If it survives, the parser did not fill
    // the volume before it had found the fault.
    v.Serial = 77;
    EXPECT_EQ(ex::ParseBootRegion(Bytes(b), 0, 1 << 30, v), c.fault) << c.what;
    EXPECT_EQ(v.Serial, 77u) << c.what << ": the volume is left as it was";
  }
}

// The volume flags and the percent in use change without the checksum being written again.
TEST(ExfatBoot, ChecksumLeavesOutFlagsAndPercentInUse) {
  // The region is sealed before the three bytes change and is not sealed again. Bytes 106 and 107
  // are one little-endian field, so 0x02 and 0x01 read back as 0x0102.
  Buf b = BootRegion(BootFields{});
  b[106] = 0x02;  // dirty
  b[107] = 0x01;
  b[112] = 42;
  ExfatVolume v;
  EXPECT_EQ(ex::ParseBootRegion(Bytes(b), 0, 1 << 30, v), ex::BootFault::None);
  EXPECT_EQ(v.Flags, 0x0102);
  EXPECT_EQ(ex::BootSectorBytes(Bytes(b)), 512u);
  // A shift of 8 is below the least of 9, and the answer is 0 rather than 256, so a caller can
  // tell that no sector size was found.
  b[108] = 8;
  EXPECT_EQ(ex::BootSectorBytes(Bytes(b)), 0u);
}

// Counts the whole clusters that the device really holds, for images cut short. The heap starts 1
// MiB + 2 MiB = 3 MiB into the device. A device that ends before it must give 0, not a wrapped
// difference; 4095 bytes of a cluster count as none; and a device of 1 TiB is capped at the
// volume's 15872 clusters.
TEST(ExfatBoot, ClustersOnDevice) {
  ExfatVolume v;
  // A device size of 0 passes the parser, so the loop below can set the size it wants afterwards.
  ASSERT_EQ(ex::ParseBootRegion(Bytes(BootRegion(BootFields{})), 2048, 0, v), ex::BootFault::None);
  const uint64_t heapByte = 2048 * 512 + 4096 * 512;
  struct Case {
    uint64_t deviceBytes, clusters;
  } cases[] = {{0, 0}, {heapByte, 0}, {heapByte + 4095, 0}, {heapByte + 4096 * 10 + 7, 10},
               {uint64_t(1) << 40, 15872}};
  for (const Case& c : cases) {
    v.DeviceBytes = c.deviceBytes;
    EXPECT_EQ(v.clustersOnDevice(), c.clusters) << c.deviceBytes;
  }
}

// ---- timestamps -----------------------------------------------------------------------------

uint32_t Stamp(int y, int mo, int d, int h, int mi, int s) {
  // Packs the fields without checking them, which lets the tests build month 0, 30 February or
  // hour 24. Seconds are kept in steps of two, so an odd second is lost. For 2021-06-01 12:34:56
  // the date half is 41 << 9 | 6 << 5 | 1 = 0x52C1 and the time half 12 << 11 | 34 << 5 | 28 =
  // 0x645C.
  return uint32_t(y - 1980) << 25 | uint32_t(mo) << 21 | uint32_t(d) << 16 | uint32_t(h) << 11 |
         uint32_t(mi) << 5 | uint32_t(s / 2);
}

// The file time of a UTC date and time, by the C library's calendar.
uint64_t FileTimeOf(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  // timegm reads the fields as UTC whatever TZ says, so the expected values do not hang on the
  // zone of the machine. It also carries bad dates over into good ones, so pass real dates only.
  // The constant is the seconds from 1601 to 1970, and a file time counts units of 100 ns, 10000
  // to the millisecond.
  tm t{};
  t.tm_year = y - 1900, t.tm_mon = mo - 1, t.tm_mday = d, t.tm_hour = h, t.tm_min = mi,
  t.tm_sec = s;
  return (uint64_t(timegm(&t)) + 11644473600ull) * 10000000 + uint64_t(ms) * 10000;
}

// The offset byte has a valid bit on top and below it seven signed bits that count quarter hours.
// 0x96 holds 22, so 22 * 15 = 330 minutes; 0xEC holds 108, which is 108 - 128 = -20, so -300
// minutes. UTC is the stamp less the offset: 12:34:56 at +05:30 is 07:04:56. Without the valid bit
// the offset reads as 0 and there is no file time.
TEST(ExfatTime, OffsetAndHundredthsGiveTheFileTime) {
  struct Case {
    const char* what;
    ex::Timestamp t;
    bool has;
    int offsetMinutes;
    uint64_t fileTime;  // 0: none
  };
  const uint32_t s = Stamp(2021, 6, 1, 12, 34, 56);
  const Case cases[] = {
      {"+01:00", {s, 0, 0x84}, true, 60, FileTimeOf(2021, 6, 1, 11, 34, 56)},
      {"+05:30", {s, 0, 0x96}, true, 330, FileTimeOf(2021, 6, 1, 7, 4, 56)},
      {"-05:00", {s, 0, 0xEC}, true, -300, FileTimeOf(2021, 6, 1, 17, 34, 56)},
      {"UTC", {s, 0, 0x80}, true, 0, FileTimeOf(2021, 6, 1, 12, 34, 56)},
      {"-16:00, the seven bits' least", {s, 0, 0xC0}, true, -960, FileTimeOf(2021, 6, 2, 4, 34, 56)},
      {"the 10-ms part: 1.37 s more", {s, 137, 0x80}, true, 0, FileTimeOf(2021, 6, 1, 12, 34, 57, 370)},
      {"the 10-ms part at its most, 1.99 s", {s, 199, 0x84}, true, 60,
       FileTimeOf(2021, 6, 1, 11, 34, 57, 990)},
      {"hundredths past 199", {s, 200, 0x80}, true, 0, 0},
      {"an offset without its valid bit", {s, 0, 0x04}, false, 0, 0},
      {"no offset at all", {s, 0, 0x00}, false, 0, 0},
      {"month 0", {Stamp(2021, 0, 1, 0, 0, 0), 0, 0x80}, true, 0, 0},
      {"30 February", {Stamp(2021, 2, 30, 0, 0, 0), 0, 0x80}, true, 0, 0},
      {"29 February of a leap year", {Stamp(2024, 2, 29, 23, 59, 58), 0, 0x80}, true, 0,
       FileTimeOf(2024, 2, 29, 23, 59, 58)},
      {"hour 24", {Stamp(2021, 1, 1, 24, 0, 0), 0, 0x80}, true, 0, 0},
      {"the last year, 2107", {Stamp(2107, 12, 31, 23, 59, 58), 0, 0x80}, true, 0,
       FileTimeOf(2107, 12, 31, 23, 59, 58)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ex::HasUtcOffset(c.t), c.has) << c.what;
    EXPECT_EQ(ex::UtcOffsetMinutes(c.t), c.offsetMinutes) << c.what;
    uint64_t ft = 0;
    // A stamp that cannot be converted must return false, even where its offset is valid, as with
    // month 0 or hundredths past 199. The value left in ft is then not looked at.
    EXPECT_EQ(ex::TimestampFileTime(c.t, &ft), c.fileTime != 0) << c.what;
    if (c.fileTime) {
      EXPECT_EQ(ft, c.fileTime) << c.what;
    }
  }
}

// With an offset the time is shown in the program's zone; without, as the stamp stands.
TEST(ExfatTime, TextsAreLocalTime) {
  struct Case {
    const char* zone;
    ex::Timestamp t;
    const char* date;
    const char* time;
  };
  // One stamp, five minutes past midnight, so that a shift of zone moves the date too: taken as
  // UTC it is 9:05 am the same day in Tokyo but 7:05 pm the day before in New York.
  const uint32_t s = Stamp(2003, 1, 9, 0, 5, 0);
  // The expected texts are exact down to their padding: a one-digit hour has two spaces in front,
  // and the year 2003 is written as 3.
  const Case cases[] = {
      {"UTC", {s, 0, 0x80}, "    1/9/3", "12:05 am"},
      {"Asia/Tokyo", {s, 0, 0x80}, "    1/9/3", "  9:05 am"},
      {"America/New_York", {s, 0, 0x80}, "    1/8/3", "  7:05 pm"},
      {"America/New_York", {s, 0, 0xEC}, "    1/9/3", "12:05 am"},
      {"UTC", {s, 0, 0xEC}, "    1/9/3", "  5:05 am"},
      // No offset: whatever the zone, the stamp's own date and time.
      {"Asia/Tokyo", {s, 0, 0x00}, "    1/9/3", "12:05 am"},
      {"UTC", {Stamp(2021, 11, 15, 13, 30, 0), 0, 0x00}, "11/15/21", "  1:30 pm"},
      // A stamp that names no day is shown as it stands too.
      {"UTC", {Stamp(2021, 2, 30, 22, 10, 0), 0, 0x80}, "  2/30/21", "10:10 pm"},
  };
  for (const Case& c : cases) {
    // Set inside the loop, before the texts are made, because they are made for the zone that TZ
    // names at that moment.
    test::ScopedEnv tz("TZ", c.zone);
    std::string date, time;
    ex::TimestampTexts(c.t, &date, &time);
    EXPECT_EQ(date, c.date) << c.zone << " " << std::hex << c.t.Stamp;
    EXPECT_EQ(time, c.time) << c.zone << " " << std::hex << c.t.Stamp;
  }
}

// ---- entry sets -----------------------------------------------------------------------------

struct SetFields {
  // The values differ from one another on purpose of the checks: with a length of 5000 and a valid
  // length of 4000, a decoder that swaps the two is caught. The hash is not that of the name, and
  // the decoder hands it on as it stands.
  std::u16string name = u"file.txt";
  uint16_t attributes = 0x20;
  ex::Timestamp modified{Stamp(2020, 5, 4, 3, 2, 10), 55, 0x84};
  uint8_t flags = 1;
  uint16_t hash = 0xBEEF;
  uint32_t first = 9;
  uint64_t length = 5000, valid = 4000;
};

// Builds a file's entries in the order the format asks for: the file entry at byte 0, the stream
// extension at 32, then name entries from 64 on, each with up to 15 UTF-16 units. The name may
// have at most 255 units, because its length is stored in one byte.
Buf EntrySet(const SetFields& s) {
  // Rounded up: 15 units need one name entry, 16 need two, 255 need seventeen.
  const size_t names = (s.name.size() + 14) / 15;
  Buf b((2 + names) * 32, 0);
  b[0] = 0x85;
  // Counts the entries behind the first: the stream extension and the names. For "file.txt" that
  // is 2, in a set of 96 bytes.
  b[1] = uint8_t(1 + names);
  put16(b, 4, s.attributes);
  put32(b, 8, Stamp(2019, 1, 1, 0, 0, 0));
  put32(b, 12, s.modified.Stamp);
  b[21] = s.modified.TenMs;
  b[23] = s.modified.UtcOffset;
  b[32] = 0xC0;
  b[33] = s.flags;
  b[35] = uint8_t(s.name.size());
  put16(b, 36, s.hash);
  put64(b, 40, s.valid);
  put32(b, 52, s.first);
  put64(b, 56, s.length);
  for (size_t u = 0; u < s.name.size(); ++u) {
    // Unit 16 falls in the second name entry, 64 + 32 = 96, as its unit 1, so at byte 96 + 2 + 2 =
    // 100.
    const size_t entry = 64 + 32 * (u / 15);
    b[entry] = 0xC1;
    put16(b, entry + 2 + 2 * (u % 15), uint16_t(s.name[u]));
  }
  for (size_t k = 0; k < names; ++k) b[64 + 32 * k] = 0xC1;
  // Last, because the sum runs over all the entries. A test that changes a byte afterwards gets a
  // set whose checksum fails, unless it writes the sum again.
  put16(b, 2, ex::SetChecksum(Bytes(b)));
  return b;
}

Buf Join(std::initializer_list<Buf> parts) {
  Buf out;
  for (const Buf& p : parts) out.insert(out.end(), p.begin(), p.end());
  return out;
}

// One entry of 32 bytes, zero but for its type. Type 0 ends a directory; a type below 0x80, such
// as 0x03 or 0x40, is an entry not in use.
Buf Entry(uint8_t type) {
  Buf e(32, 0);
  e[0] = type;
  return e;
}

std::vector<std::string> Names(const ex::Directory& d) {
  std::vector<std::string> out;
  for (const ex::FileSet& f : d.Files) out.push_back(f.Name);
  return out;
}

TEST(ExfatEntrySets, FieldsOfASet) {
  // 0x11 is read-only and folder together, and it is the 0x10 bit that isFolder looks at. Flags of
  // 3 add the bit by which the stream has no chain in the FAT.
  SetFields s;
  s.attributes = 0x11;
  s.flags = 3;
  const ex::Directory d = ex::DecodeDirectory(Bytes(Join({EntrySet(s), Entry(0)})));
  ASSERT_EQ(d.Files.size(), 1u);
  const ex::FileSet& f = d.Files[0];
  EXPECT_EQ(f.Name, "file.txt");
  EXPECT_EQ(f.NameUnits, 8);
  EXPECT_EQ(f.Attributes, 0x11);
  EXPECT_TRUE(f.isFolder());
  EXPECT_TRUE(f.noFatChain());
  EXPECT_EQ(f.Modified, s.modified);
  EXPECT_EQ(f.NameHash, 0xBEEF);
  EXPECT_EQ(f.FirstCluster, 9u);
  EXPECT_EQ(f.DataLength, 5000u);
  EXPECT_EQ(f.ValidDataLength, 4000u);
  EXPECT_EQ(d.Damaged, 0u);
  EXPECT_TRUE(d.Ended);
}

// Each name must come out as one UTF-8 string however many entries it takes, so the units have to
// be joined before they are converted.
TEST(ExfatEntrySets, NamesDecodedWhole) {
  struct Case {
    const char* what;
    std::u16string name;
    std::string utf8;
  };
  // 63 characters of two units each make 126 units in nine entries. Since an entry holds an odd 15
  // units, the eighth pair is split: its high half is unit 14, the last of the first entry, and
  // its low half is unit 15, the first of the second. Converting entry by entry would turn both
  // halves into replacement characters.
  const std::u16string pairs = [] {
    std::u16string s;
    for (int i = 0; i < 63; ++i) s += u"\U0001F600";
    return s;
  }();
  std::string pairs8;
  for (int i = 0; i < 63; ++i) pairs8 += "\xF0\x9F\x98\x80";
  // A surrogate without its partner becomes U+FFFD, the bytes EF BF BD, and the units around it
  // are kept. The literals are cut before the letter b because b is a hex digit and would
  // otherwise be read as part of the escape.
  const Case cases[] = {
      {"one unit", u"a", "a"},
      {"15 units: one name entry, full", u"abcdefghijklmno", "abcdefghijklmno"},
      {"16 units: a second name entry", u"abcdefghijklmnop", "abcdefghijklmnop"},
      {"255 units: seventeen name entries", std::u16string(255, u'L'), std::string(255, 'L')},
      {"255 units of a script", std::u16string(255, u'\u0416'),
       [] { std::string s; for (int i = 0; i < 255; ++i) s += "\xD0\x96"; return s; }()},
      {"pairs that straddle the name entries", pairs, pairs8},
      {"a pair beyond the plane", u"x \U00020000.txt", "x \xF0\xA0\x80\x80.txt"},
      {"a lone high surrogate", u"a\xD83D" "b", "a\xEF\xBF\xBD" "b"},
      {"a lone low surrogate at the end", u"ab\xDE00", "ab\xEF\xBF\xBD"},
  };
  for (const Case& c : cases) {
    SetFields s;
    s.name = c.name;
    const ex::Directory d = ex::DecodeDirectory(Bytes(EntrySet(s)));
    ASSERT_EQ(d.Files.size(), 1u) << c.what;
    EXPECT_EQ(d.Files[0].Name, c.utf8) << c.what;
    // Counted in UTF-16 units, not in bytes or characters: the 63 pairs give 126, though their
    // UTF-8 has 252 bytes.
    EXPECT_EQ(d.Files[0].NameUnits, c.name.size()) << c.what;
  }
}

// A damaged set is passed over, and what stands behind it is still read.
TEST(ExfatEntrySets, DamagedSetsPassedOver) {
  SetFields named;
  named.name = u"a name of twenty units";  // two name entries
  struct Case {
    const char* what;
    std::function<void(Buf&)> damage;  // on the first set (of two name entries)
    bool reseal;                       // checksum written again after the damage
  };
  // The set to be damaged has four entries, at bytes 0, 32, 64 and 96, and a count of 3. A valid
  // count runs from 2 to 18, the stream and one to seventeen names, so 1 and 19 are just outside.
  // Two name entries hold 30 units, so a length of 31 cannot be met.
  const Case cases[] = {
      {"the checksum fails", [](Buf& b) { b[70] ^= 1; }, false},
      {"a name entry missing: the count too small", [](Buf& b) { b[1] = 2; }, true},
      {"the count below its least", [](Buf& b) { b[1] = 1; }, true},
      {"the count above its most", [](Buf& b) { b[1] = 19; }, true},
      {"the stream extension missing", [](Buf& b) { b[32] = 0xC1; }, true},
      {"a name entry deleted", [](Buf& b) { b[96] = 0x41; }, true},
      {"a name entry of another type", [](Buf& b) { b[96] = 0xC0; }, true},
      {"a name of no units", [](Buf& b) { b[35] = 0; }, true},
      {"a name longer than its entries", [](Buf& b) { b[35] = 31; }, true},
  };
  for (const Case& c : cases) {
    Buf bad = EntrySet(named);
    c.damage(bad);
    // Over the entries the count takes in, as far as the set has them.
    const size_t counted = std::min(bad.size(), (1 + size_t(bad[1])) * 32);
    // With the sum made right again, the checksum cannot be what gives the set away, so the
    // decoder has to see the broken structure itself. A count of 19 asks for 640 bytes, cut here
    // to the 128 the set has.
    if (c.reseal) put16(bad, 2, ex::SetChecksum(Bytes(bad.data(), counted)));
    SetFields after;
    after.name = u"after.txt";
    const ex::Directory d = ex::DecodeDirectory(Bytes(Join({bad, EntrySet(after), Entry(0)})));
    EXPECT_EQ(Names(d), std::vector<std::string>{"after.txt"}) << c.what;
    // One damaged set counts once, even where its leftover entries are passed one by one, as when
    // the count is too small and a name entry stays behind.
    EXPECT_EQ(d.Damaged, 1u) << c.what;
  }
}

// A set whose count reaches over the next file's entry: that entry begins a set of its own.
TEST(ExfatEntrySets, FileEntryInsideADamagedSetBeginsItsOwn) {
  Buf first = EntrySet(SetFields{});
  // The set really has three entries. A count of 5 stretches it over six, which takes in all three
  // of the second set, so skipping by the count would lose that file.
  first[1] = 5;
  put16(first, 2, 0);  // cannot be right over entries it does not hold
  SetFields s2;
  s2.name = u"second";
  const ex::Directory d =
      ex::DecodeDirectory(Bytes(Join({first, EntrySet(s2), Entry(0x40), Entry(0)})));
  EXPECT_EQ(Names(d), std::vector<std::string>{"second"});
  EXPECT_EQ(d.Damaged, 1u);
}

TEST(ExfatEntrySets, DeletedEntriesAndTheEnd) {
  Buf deleted = EntrySet(SetFields{});
  // Clearing the top bit is how an entry is marked deleted: 0x85 becomes 0x05, 0xC0 becomes 0x40
  // and 0xC1 becomes 0x41. Such entries are skipped and do not count as damage.
  for (size_t at = 0; at < deleted.size(); at += 32) deleted[at] &= 0x7F;
  SetFields kept;
  kept.name = u"kept";
  SetFields behind;
  behind.name = u"behind the end";
  const ex::Directory d = ex::DecodeDirectory(
      Bytes(Join({deleted, Entry(0x03), EntrySet(kept), Entry(0), EntrySet(behind)})));
  EXPECT_EQ(Names(d), std::vector<std::string>{"kept"});
  EXPECT_EQ(d.Damaged, 0u);
  EXPECT_TRUE(d.Ended);
  // Without the end entry the directory ends with its bytes.
  const ex::Directory open = ex::DecodeDirectory(Bytes(Join({EntrySet(kept)})));
  EXPECT_EQ(Names(open), std::vector<std::string>{"kept"});
  EXPECT_FALSE(open.Ended);
}

// The root also holds entries that are no files. They may stand in front of the file sets, and a
// type the decoder has no use for, 0xA0 here, must not stop it from reading on.
TEST(ExfatEntrySets, RootEntries) {
  Buf label = Entry(0x83);
  // The label's length in units, with the text from byte 2 on.
  label[1] = 4;
  for (int i = 0; i < 4; ++i) put16(label, 2 + 2 * size_t(i), uint16_t(u"Vexa"[i]));
  Buf bitmap = Entry(0x81);
  put32(bitmap, 20, 2);
  // One bit a cluster: 1984 bytes cover 15872 clusters.
  put64(bitmap, 24, 1984);
  Buf second = Entry(0x81);
  // Bit 0 of this byte tells which of the two FATs the bitmap belongs to, so this one has to land
  // in Bitmap[1].
  second[1] = 1;
  put32(second, 20, 7);
  put64(second, 24, 1984);
  Buf upcase = Entry(0x82);
  put32(upcase, 4, 0xE619D30D);
  put32(upcase, 20, 3);
  put64(upcase, 24, 5836);
  Buf guid = Entry(0xA0);
  const ex::Directory d = ex::DecodeDirectory(
      Bytes(Join({label, bitmap, second, upcase, guid, EntrySet(SetFields{}), Entry(0)})));
  EXPECT_TRUE(d.HasLabel);
  EXPECT_EQ(d.Label, "Vexa");
  ASSERT_TRUE(d.Bitmap[0].Found);
  EXPECT_EQ(d.Bitmap[0].FirstCluster, 2u);
  EXPECT_EQ(d.Bitmap[0].DataLength, 1984u);
  ASSERT_TRUE(d.Bitmap[1].Found);
  EXPECT_EQ(d.Bitmap[1].FirstCluster, 7u);
  ASSERT_TRUE(d.Upcase.Found);
  EXPECT_EQ(d.Upcase.FirstCluster, 3u);
  EXPECT_EQ(d.Upcase.DataLength, 5836u);
  EXPECT_EQ(d.UpcaseChecksum, 0xE619D30Du);
  EXPECT_EQ(Names(d), std::vector<std::string>{"file.txt"});
}

// Handed over in pieces of any size, a directory decodes as it does whole; a set left open at
// the end of the chain is damage.
TEST(ExfatEntrySets, PiecesDecodeAsTheWhole) {
  // Twelve sets with names of 1, 24, 47 up to 254 units. The last takes 19 entries, 608 bytes, so
  // it is spread over more than one piece at all sizes but 4096.
  std::vector<Buf> sets;
  for (int i = 0; i < 12; ++i) {
    SetFields s;
    s.name = std::u16string(size_t(1 + 23 * i), char16_t(u'a' + i));
    s.first = uint32_t(10 + i);
    sets.push_back(EntrySet(s));
  }
  Buf bad = EntrySet(SetFields{});
  // Changes the valid length behind the checksum's back, so this set is the one counted as
  // damaged; it stands after the fifth good one.
  bad[40] ^= 0xFF;
  Buf all;
  for (size_t i = 0; i < sets.size(); ++i) {
    all.insert(all.end(), sets[i].begin(), sets[i].end());
    if (i == 4) all.insert(all.end(), bad.begin(), bad.end());
  }
  const Buf ended = Join({all, Entry(0), EntrySet(SetFields{})});
  const ex::Directory whole = ex::DecodeDirectory(Bytes(ended));
  ASSERT_EQ(whole.Files.size(), 12u);
  EXPECT_EQ(whole.Damaged, 1u);
  // Sizes below, at and just above the 32 bytes of an entry, so that pieces end inside an entry,
  // between two entries and between two sets.
  for (size_t piece : {1, 7, 31, 32, 33, 64, 96, 100, 512, 4096}) {
    ex::EntrySetReader reader;
    ex::Directory d;
    bool wanted = true;
    size_t fed = 0;
    for (size_t at = 0; at < ended.size() && wanted; at += piece) {
      // feed answers false once it has met the end entry, and the loop then stops. fed keeps where
      // the last piece began.
      wanted = reader.feed(Bytes(ended.data() + at, std::min(piece, ended.size() - at)), d);
      fed = at;
    }
    reader.finish(d);
    EXPECT_EQ(Names(d), Names(whole)) << piece;
    EXPECT_EQ(d.Damaged, 1u) << piece;
    EXPECT_TRUE(d.Ended) << piece;
    // The end entry takes the 32 bytes from all.size() on, so the last piece handed over must
    // begin before all.size() + 32. A reader that went on asking would reach the set behind the
    // end.
    EXPECT_LT(fed, all.size() + 32) << piece << ": no piece is wanted past the end entry";
  }
  // The chain ends inside the last set.
  const Buf open = Join({sets[0], Buf(sets[1].begin(), sets[1].end() - 40)});
  for (size_t piece : {32, 64, 4096}) {
    ex::EntrySetReader reader;
    ex::Directory d;
    for (size_t at = 0; at < open.size(); at += piece)
      reader.feed(Bytes(open.data() + at, std::min(piece, open.size() - at)), d);
    // Until finish is called the reader cannot know that no more bytes follow, so this is where
    // the open set becomes damage.
    reader.finish(d);
    EXPECT_EQ(d.Files.size(), 1u) << piece;
    EXPECT_EQ(d.Damaged, 1u) << piece;
    EXPECT_FALSE(d.Ended) << piece;
  }
}

// ---- chains ---------------------------------------------------------------------------------

ExfatVolume SmallVolume() {
  // Just the fields a chain walk needs, filled in without a boot region. Clusters are 512 * 8 =
  // 4096 bytes.
  ExfatVolume v;
  v.SectorBytes = 512;
  v.ClusterSectors = 8;
  v.HeapSector = 4096;
  v.ClusterCount = 100;  // clusters 2 .. 101
  return v;
}

// A FAT made of the entries a case names, with a count of how often it is asked. An entry that is
// not named reads as 0. The reader keeps a pointer to this object, so the Fat must outlive it.
struct Fat {
  std::map<uint32_t, uint32_t> next;
  mutable int reads = 0;
  ex::FatEntryReader reader() const {
    return [this](uint32_t c) {
      ++reads;
      auto it = next.find(c);
      return it == next.end() ? 0u : it->second;
    };
  }
};

// A walk gathers neighbouring clusters into runs of first cluster and count, and says why it
// stopped. The runs keep what was good up to that point, also when the end is a fault.
TEST(ExfatChain, FatChains) {
  const uint32_t kEnd = 0xFFFFFFFF;
  using R = std::vector<ex::ClusterRun>;
  struct Case {
    const char* what;
    std::map<uint32_t, uint32_t> fat;
    uint32_t first;
    uint64_t wanted;
    R runs;
    ex::ChainEnd end;
  };
  const auto E = ex::ChainEnd::Complete;
  // Only 0xFFFFFFFF ends a chain. 0xFFFFFFF8, an end mark by FAT32's habit, counts as a number
  // outside the heap. 5, 9, 10, 6 gives the runs {5,1}, {9,2}, {6,1}, as 6 does not follow 10.
  // When nothing is wanted a first cluster of 0 is complete, which is how an empty file looks;
  // with three wanted, the same 0 is outside the heap.
  const Case cases[] = {
      {"contiguous through the FAT", {{5, 6}, {6, 7}, {7, kEnd}}, 5, ex::kToEndMark, R{{5, 3}}, E},
      {"fragments", {{5, 9}, {9, 10}, {10, 6}, {6, kEnd}}, 5, ex::kToEndMark,
       R{{5, 1}, {9, 2}, {6, 1}}, E},
      {"as many as wanted, the FAT read no further", {{5, 6}, {6, 7}, {7, 8}}, 5, 2, R{{5, 2}}, E},
      {"the end mark before the length", {{5, 6}, {6, kEnd}}, 5, 4, R{{5, 2}}, ex::ChainEnd::Short},
      {"a loop", {{5, 6}, {6, 7}, {7, 5}}, 5, ex::kToEndMark, R{{5, 3}}, ex::ChainEnd::Loop},
      {"a loop onto itself", {{5, 5}}, 5, 50, R{{5, 1}}, ex::ChainEnd::Loop},
      {"a cluster past the heap", {{5, 6}, {6, 102}}, 5, ex::kToEndMark, R{{5, 2}},
       ex::ChainEnd::OutsideHeap},
      {"an entry of 0 (free, or not read)", {{5, 6}}, 5, ex::kToEndMark, R{{5, 2}},
       ex::ChainEnd::OutsideHeap},
      {"an entry of 1", {{5, 1}}, 5, ex::kToEndMark, R{{5, 1}}, ex::ChainEnd::OutsideHeap},
      {"a media mark in the chain", {{5, 0xFFFFFFF8}}, 5, ex::kToEndMark, R{{5, 1}},
       ex::ChainEnd::OutsideHeap},
      {"a bad cluster", {{5, 6}, {6, 0xFFFFFFF7}}, 5, ex::kToEndMark, R{{5, 2}}, ex::ChainEnd::Bad},
      {"a first cluster outside the heap", {}, 0, 3, R{}, ex::ChainEnd::OutsideHeap},
      {"the heap's last cluster", {{101, kEnd}}, 101, 1, R{{101, 1}}, E},
      {"nothing wanted", {}, 0, 0, R{}, E},
  };
  const ExfatVolume v = SmallVolume();
  for (const Case& c : cases) {
    Fat fat{c.fat};
    const ex::Chain chain = ex::WalkChain(v, c.first, c.wanted, false, fat.reader());
    EXPECT_EQ(chain.Runs, c.runs) << c.what;
    EXPECT_EQ(chain.End, c.end) << c.what;
    uint64_t sum = 0;
    for (const ex::ClusterRun& r : chain.Runs) sum += r.Count;
    EXPECT_EQ(chain.Clusters, sum) << c.what;
    // A walk that has all it wanted need not read the entry of its last cluster, so fewer reads
    // are fine and more are not.
    EXPECT_LE(fat.reads, int(chain.Clusters)) << c.what << ": one entry read a cluster at most";
  }
}

// A loop through the whole heap: the walk takes no more steps than the heap has clusters.
TEST(ExfatChain, ALoopThroughTheWholeHeapEnds) {
  const ExfatVolume v = SmallVolume();
  Fat fat;
  // A ring from 2 up to 101 and back to 2. The hundredth read leads to a cluster already passed,
  // so the walk has the full run {2, 100} and still ends as a loop.
  for (uint32_t c = 2; c <= 101; ++c) fat.next[c] = c == 101 ? 2 : c + 1;
  const ex::Chain chain = ex::WalkChain(v, 2, ex::kToEndMark, false, fat.reader());
  EXPECT_EQ(chain.Clusters, 100u);
  EXPECT_EQ(chain.Runs, (std::vector<ex::ClusterRun>{{2, 100}}));
  EXPECT_EQ(chain.End, ex::ChainEnd::Loop);
  EXPECT_EQ(fat.reads, 100);
}

// Walks that share their passed clusters end where one meets a cluster another passed.
TEST(ExfatChain, SharedPassedClusters) {
  const ExfatVolume v = SmallVolume();
  // The second chain goes 20, 21 and then 6, which the first walk has passed. It stops there with
  // its own two clusters and reports Loop, although neither chain turns back on itself.
  Fat fat{{{5, 6}, {6, 7}, {7, 0xFFFFFFFF}, {20, 21}, {21, 6}}};
  ex::ClusterSet passed;
  const ex::Chain a = ex::WalkChain(v, 5, ex::kToEndMark, false, fat.reader(), &passed);
  const ex::Chain b = ex::WalkChain(v, 20, ex::kToEndMark, false, fat.reader(), &passed);
  EXPECT_EQ(a.End, ex::ChainEnd::Complete);
  EXPECT_EQ(b.Runs, (std::vector<ex::ClusterRun>{{20, 2}}));
  EXPECT_EQ(b.End, ex::ChainEnd::Loop);
  // insert answers false for a cluster that is already in the set.
  EXPECT_FALSE(passed.insert(21)) << "the second walk's clusters are passed too";
  EXPECT_TRUE(passed.insert(8));
}

// A stream flagged as having no FAT chain is one run, worked out from its first cluster and
// length. From 98 there are 102 - 98 = 4 clusters left in the heap, so nine wanted are cut to
// four. 2^40 does not fit a 32-bit count and must be cut to the heap before it is narrowed.
TEST(ExfatChain, ContiguousStreams) {
  const ExfatVolume v = SmallVolume();
  struct Case {
    const char* what;
    uint32_t first;
    uint64_t wanted;
    std::vector<ex::ClusterRun> runs;
    ex::ChainEnd end;
  } cases[] = {
      {"its length from its first cluster", 10, 4, {{10, 4}}, ex::ChainEnd::Complete},
      {"up to the heap's last cluster", 98, 4, {{98, 4}}, ex::ChainEnd::Complete},
      {"cut at the heap's end", 98, 9, {{98, 4}}, ex::ChainEnd::OutsideHeap},
      {"a length of 2^40 clusters", 2, uint64_t(1) << 40, {{2, 100}}, ex::ChainEnd::OutsideHeap},
      {"a first cluster of 0", 0, 1, {}, ex::ChainEnd::OutsideHeap},
      {"a first cluster past the heap", 102, 1, {}, ex::ChainEnd::OutsideHeap},
  };
  for (const Case& c : cases) {
    Fat fat;
    const ex::Chain chain = ex::WalkChain(v, c.first, c.wanted, true, fat.reader());
    EXPECT_EQ(chain.Runs, c.runs) << c.what;
    EXPECT_EQ(chain.End, c.end) << c.what;
    EXPECT_EQ(fat.reads, 0) << c.what << ": the FAT holds no chain for it";
  }
  EXPECT_EQ(ex::ClustersFor(v, 0), 0u);
  EXPECT_EQ(ex::ClustersFor(v, 1), 1u);
  EXPECT_EQ(ex::ClustersFor(v, 4096), 1u);
  EXPECT_EQ(ex::ClustersFor(v, 4097), 2u);
  // Rounding up by adding 4095 first would wrap past 64 bits and give 0. The right answer is 2^52.
  EXPECT_EQ(ex::ClustersFor(v, UINT64_MAX), (UINT64_MAX >> 12) + 1);
}

TEST(ExfatChain, ClusterSetJoinsRuns) {
  ex::ClusterSet s;
  // The order matters: 6 closes the gap between 5 and 7, then 4 and 8 lengthen the run at either
  // end. The two highest numbers test the edge where one past the end does not fit 32 bits.
  for (uint32_t c : {5u, 7u, 6u, 4u, 8u, 20u, 0xFFFFFFFFu, 0xFFFFFFFEu}) EXPECT_TRUE(s.insert(c)) << c;
  for (uint32_t c : {4u, 5u, 6u, 7u, 8u, 20u, 0xFFFFFFFEu, 0xFFFFFFFFu}) EXPECT_FALSE(s.insert(c)) << c;
  // Those beside the runs were never added: each goes in once.
  for (uint32_t c : {0u, 3u, 9u, 19u, 21u, 0xFFFFFFFDu}) {
    EXPECT_TRUE(s.insert(c)) << c;
    EXPECT_FALSE(s.insert(c)) << c;
  }
}

// ---- counts ---------------------------------------------------------------------------------

TEST(ExfatCounts, BitmapAndBadMarks) {
  ExfatVolume v = SmallVolume();
  v.ClusterCount = 20;
  // Bits 0..19 stand for clusters 2..21; those behind them stand for none.
  const Buf bitmap = {0xFF, 0x0F, 0xFF, 0xFF};
  // The first byte gives 8, the second its low four bits, and of the third only bits 16 to 19
  // stand for clusters, so 4 more. The fourth gives nothing, though all its bits are set.
  EXPECT_EQ(ex::UsedClusters(v, 0, Bytes(bitmap)), 8u + 4 + 4);
  EXPECT_EQ(ex::UsedClusters(v, 2, Bytes(bitmap.data() + 2, 2)), 4u);
  EXPECT_EQ(ex::UsedClusters(v, 3, Bytes(bitmap.data() + 3, 1)), 0u);
  // Turned into a bit number, 2^62 bytes become 2^65, which wraps to 0. The answer must still be
  // none, not the count from the bitmap's start.
  EXPECT_EQ(ex::UsedClusters(v, uint64_t(1) << 62, Bytes(bitmap)), 0u);

  Buf fat(4 * 30, 0);
  // Marks on both sides of the valid range: entries 0 and 1 belong to no cluster, and 22 and 29
  // lie behind the last, 21.
  for (uint32_t n : {0u, 1u, 2u, 9u, 21u, 22u, 29u}) put32(fat, 4 * n, 0xFFFFFFF7);
  put32(fat, 4 * 10, 0x0FFFFFF7);  // FAT32's bad mark is no mark here
  EXPECT_EQ(ex::BadClusters(v, 0, Bytes(fat)), 3u);  // 2, 9, 21
  // The slice starts at byte 36 = 4 * 9, so its first entry is that of cluster 9; the second
  // argument tells the function so.
  EXPECT_EQ(ex::BadClusters(v, 9, Bytes(fat.data() + 36, 4 * 21)), 2u);  // 9, 21
}

// ---- the volumes made by the real tools -----------------------------------------------------

uint32_t Crc32(uint32_t crc, const uint8_t* p, size_t n) {
  // Takes the CRC of what came before, 0 at the start, and undoes the final inversion first, so a
  // file can be summed piece by piece with the same result as in one go. In the inner loop 0u -
  // (crc & 1) is all ones or all zeros, which applies the polynomial only when the bit shifted out
  // is 1.
  crc = ~crc;
  for (size_t i = 0; i < n; ++i) {
    crc ^= p[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

// A volume in an image file, read as the program's reader will: its boot region parsed, its
// FAT held, its directories read through their chains a cluster at a time.
class ImageVolume {
 public:
  // start counts 512-byte sectors from the front of the image. The file must exist: the tests
  // check that before they build a volume.
  ImageVolume(const std::string& path, uint64_t start) : in_(path, std::ios::binary), start_(start) {
    in_.seekg(0, std::ios::end);
    size_ = uint64_t(in_.tellg());
  }
  // Has to succeed before anything else is used, as the geometry and the FAT held in memory both
  // come from here. It reads twelve sectors of the largest size, 4096, because the real size is
  // not known yet; with 512-byte sectors the parser is given more than the 6144 bytes it needs.
  ex::BootFault open() {
    const Buf region = read(0, 12 * 4096);
    const ex::BootFault f = ex::ParseBootRegion(Bytes(region), start_, size_, v_);
    if (f == ex::BootFault::None) fat_ = read(v_.fatByte(), size_t(v_.FatSectors) * v_.SectorBytes);
    return f;
  }
  const ExfatVolume& volume() const { return v_; }
  ex::FatEntryReader fat() const {
    // Entries are 32 bits wide and stand at four times the cluster number. The function returned
    // points into this object and must not outlive it.
    return [this](uint32_t c) { return Bytes(fat_).u32(size_t(c) * 4); };
  }
  Buf read(uint64_t volumeByte, size_t n) {
    Buf b(n, 0);
    // A read that ran past the end leaves the stream failed, and all later reads would fail with
    // it unless the state is cleared.
    in_.clear();
    in_.seekg(std::streamoff(start_ * 512 + volumeByte));
    in_.read(reinterpret_cast<char*>(b.data()), std::streamsize(n));
    // Cut to what was really read, so a truncated image gives a short or empty buffer instead of
    // zeros that look like data.
    b.resize(size_t(std::max<std::streamsize>(in_.gcount(), 0)));
    return b;
  }
  // Hands the first `bytes` of a chain's clusters to `piece`, a cluster at a time.
  void eachCluster(const ex::Chain& c, uint64_t bytes, const std::function<void(const Buf&)>& piece) {
    for (const ex::ClusterRun& r : c.Runs)
      for (uint32_t k = 0; k < r.Count && bytes > 0; ++k) {
        // The last piece is cut to the bytes left: 5000 bytes in clusters of 4096 come as 4096 and
        // 904. If the chain is shorter than the length, the pieces just end with it.
        const uint64_t n = std::min<uint64_t>(bytes, v_.clusterBytes());
        piece(read(v_.clusterByte(r.First + k), size_t(n)));
        bytes -= n;
      }
  }
  ex::Directory directory(const ex::Chain& c, uint64_t bytes) {
    ex::Directory d;
    ex::EntrySetReader reader;
    eachCluster(c, bytes, [&](const Buf& b) { reader.feed(Bytes(b), d); });
    // Needed after the last piece, or a set cut off by the chain's end would go uncounted.
    reader.finish(d);
    return d;
  }

 private:
  std::ifstream in_;
  uint64_t start_ = 0, size_ = 0;
  ExfatVolume v_;
  Buf fat_;
};

// What a volume holds, as a listing's lines: kind, path, size, whole seconds of the modification
// time, CRC-32 ("-" for a folder); and what else the walk found.
struct Tree {
  std::vector<std::string> rows;
  std::vector<std::string> flsRows;  // kind, path, data length: as fls gives them
  uint64_t used = 0;
  uint32_t damaged = 0;
  // contiguous counts streams flagged as having no FAT chain that hold data; fragmented counts FAT
  // chains of more than one run. A file in a single run through the FAT is in neither.
  int contiguous = 0, fragmented = 0, maxDepth = 0;
  size_t largestFolder = 0, longestName = 0;
  bool beyondPlane = false;
  std::set<int> offsets;  // the modification times' UTC offsets, in minutes
  std::vector<std::string> chainFaults;
};

size_t Utf16Units(const std::string& s) {
  size_t n = 0;
  // Worked out from the UTF-8 lead bytes: continuation bytes count nothing, a lead of 0xF0 or more
  // stands for a surrogate pair and counts two, others one. "\xD0\x96" is 1 unit and
  // "\xF0\x9F\x98\x80" is 2.
  for (unsigned char c : s) n += (c & 0xC0) != 0x80 ? ((c >= 0xF0) ? 2 : 1) : 0;
  return n;
}

// Adds one folder's files to t and goes down into its subfolders, depth first. The root is depth
// 0, so maxDepth is the number of levels below it. The rows come in the order of the directories
// and are sorted later by ReadTree.
void WalkTree(ImageVolume& img, const ex::Directory& d, const std::string& prefix, int depth,
              Tree& t) {
  const ExfatVolume& v = img.volume();
  t.damaged += d.Damaged;
  t.maxDepth = std::max(t.maxDepth, depth);
  t.largestFolder = std::max(t.largestFolder, d.Files.size());
  for (const ex::FileSet& f : d.Files) {
    const std::string path = prefix + f.Name;
    t.longestName = std::max(t.longestName, Utf16Units(f.Name));
    // More units than characters means that the name holds at least one surrogate pair.
    t.beyondPlane |= Utf16Units(f.Name) > platform::Utf8Chars(f.Name);
    t.offsets.insert(ex::UtcOffsetMinutes(f.Modified));
    uint64_t ft = 0;
    const bool timed = ex::TimestampFileTime(f.Modified, &ft);
    // From 100 ns units since 1601 to whole seconds since 1970, the form the listing uses. The
    // division drops the fraction, just as ReadListing cuts its times at the point.
    const std::string when =
        timed ? std::to_string(int64_t(ft / 10000000) - 11644473600LL) : "no time";
    // An empty file wants 0 clusters, so its walk is complete whatever its first cluster says.
    const ex::Chain c =
        ex::WalkChain(v, f.FirstCluster, ex::ClustersFor(v, f.DataLength), f.noFatChain(), img.fat());
    if (c.End != ex::ChainEnd::Complete || c.Clusters != ex::ClustersFor(v, f.DataLength))
      t.chainFaults.push_back(path);
    if (!f.noFatChain() && c.Runs.size() > 1) ++t.fragmented;
    if (f.noFatChain() && f.DataLength > 0) ++t.contiguous;
    // These rows carry a folder's real data length, as fls prints it, while the rows for the
    // mount's listing give folders a size of 0. That is why two lists are kept.
    t.flsRows.push_back(std::string(f.isFolder() ? "d" : "r") + "\t" + path + "\t" +
                        std::to_string(f.DataLength));
    if (f.isFolder()) {
      t.rows.push_back("D\t" + path + "\t0\t" + when + "\t-");
      WalkTree(img, img.directory(c, f.DataLength), path + "/", depth + 1, t);
      continue;
    }
    // What lies past the valid length was never written and reads as zeros, whatever the clusters
    // hold. With a length of 5000 and 4000 valid, 4000 bytes come from the image and 1000 zeros
    // follow. Taking the smaller of the two keeps the subtraction below from wrapping.
    uint32_t crc = 0;
    img.eachCluster(c, std::min(f.ValidDataLength, f.DataLength),
                    [&](const Buf& b) { crc = Crc32(crc, b.data(), b.size()); });
    const Buf zeros(4096, 0);
    // In pieces of the buffer's size: 10000 bytes left go as 4096, 4096 and 1808.
    for (uint64_t left = f.DataLength - std::min(f.ValidDataLength, f.DataLength); left > 0;) {
      const size_t n = size_t(std::min<uint64_t>(left, zeros.size()));
      crc = Crc32(crc, zeros.data(), n);
      left -= n;
    }
    char hex[16];
    std::snprintf(hex, sizeof hex, "%08x", crc);
    t.rows.push_back("F\t" + path + "\t" + std::to_string(f.DataLength) + "\t" + when + "\t" + hex);
  }
}

// Reads the whole volume from its root down. The root has no entry of its own that gives a length
// or a no-chain flag, so its chain is followed through the FAT to the end mark and all its
// clusters are decoded.
Tree ReadTree(ImageVolume& img) {
  Tree t;
  const ExfatVolume& v = img.volume();
  const ex::Chain rootChain = ex::WalkChain(v, v.RootCluster, ex::kToEndMark, false, img.fat());
  EXPECT_EQ(rootChain.End, ex::ChainEnd::Complete);
  const ex::Directory root = img.directory(rootChain, rootChain.Clusters * v.clusterBytes());
  EXPECT_TRUE(root.Ended);
  EXPECT_TRUE(root.Upcase.Found);
  EXPECT_TRUE(root.Bitmap[0].Found);
  // One bit a cluster, rounded up to whole bytes: 15872 clusters need 1984 bytes.
  EXPECT_EQ(root.Bitmap[0].DataLength, (uint64_t(v.ClusterCount) + 7) / 8);
  const ex::Chain bitmap = ex::WalkChain(v, root.Bitmap[0].FirstCluster,
                                         ex::ClustersFor(v, root.Bitmap[0].DataLength), false,
                                         img.fat());
  EXPECT_EQ(bitmap.End, ex::ChainEnd::Complete);
  // The byte of the bitmap at which the next piece begins. It has to move on with each piece,
  // since UsedClusters works out from it which clusters the bits stand for and leaves out those
  // past the last.
  uint64_t at = 0;
  img.eachCluster(bitmap, root.Bitmap[0].DataLength, [&](const Buf& b) {
    t.used += ex::UsedClusters(v, at, Bytes(b));
    at += b.size();
  });
  WalkTree(img, root, "", 0, t);
  // Directory order and listing order need not agree, so both sides of the comparison are sorted
  // as plain strings.
  std::sort(t.rows.begin(), t.rows.end());
  std::sort(t.flsRows.begin(), t.flsRows.end());
  return t;
}

struct Listing {
  uint64_t clusters = 0, used = 0;
  std::vector<std::string> rows;
};

// The listing beside an image; its times cut to whole seconds (the mount shows the
// hundredths' whole seconds only).
Listing ReadListing(const std::string& path) {
  // Lines of two fields give the volume's totals, lines of five give a file or folder; others are
  // dropped. A file that cannot be opened gives an empty listing with totals of 0, so the caller
  // checks for it first.
  Listing l;
  std::ifstream in(path);
  std::string line;
  while (std::getline(in, line)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
    if (f.size() == 2 && f[0] == "clusters") l.clusters = std::stoull(f[1]);
    if (f.size() == 2 && f[0] == "used") l.used = std::stoull(f[1]);
    if (f.size() != 5) continue;
    // Where there is no point, find gives npos and substr keeps the whole field.
    const std::string seconds = f[3].substr(0, f[3].find('.'));
    l.rows.push_back(f[0] + "\t" + f[1] + "\t" + f[2] + "\t" + seconds + "\t" + f[4]);
  }
  std::sort(l.rows.begin(), l.rows.end());
  return l;
}

// What fls lists of a volume: kind, path, size; the file system's own entries, deleted ones
// and orphans left out.
std::vector<std::string> FlsRows(const std::string& image, uint64_t start) {
  int status = 0;
  // -r goes into folders, -p prints full paths, -l adds the times and the size, and -o gives the
  // start in sectors. Errors go into the same text, so a failing run shows its reason in the
  // message below.
  const std::string out = test::run("fls -f exfat -r -p -l -o " + std::to_string(start) + " '" +
                                    image + "' 2>&1", &status);
  EXPECT_EQ(status, 0) << out.substr(0, 2000);
  std::vector<std::string> rows;
  for (const std::string& line : test::lines(out)) {
    std::vector<std::string> f;
    std::stringstream ss(line);
    for (std::string part; std::getline(ss, part, '\t');) f.push_back(part);
    if (f.size() < 7) continue;
    const std::string& kind = f[0];
    if (kind.find('*') != std::string::npos) continue;
    if (kind.rfind("r/r", 0) != 0 && kind.rfind("d/d", 0) != 0) continue;
    // Paths that begin with $ are taken for the tool's own entries. An image must therefore hold
    // no real root entry named that way, or its row would be missing on this side alone.
    if (f[1].rfind("$", 0) == 0 || f[1].find("(Volume Label Entry)") != std::string::npos) continue;
    rows.push_back(kind.substr(0, 1) + "\t" + f[1] + "\t" + f[6]);
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

struct ImageCase {
  const char* image;
  uint64_t start;
};
// googletest finds this by its name and prints the image's name for a parameter instead of its raw
// bytes.
void PrintTo(const ImageCase& c, std::ostream* os) { *os << c.image; }

class ExfatImage : public ::testing::TestWithParam<ImageCase> {};

TEST_P(ExfatImage, EveryFolderMatchesTheMountAndFls) {
  const ImageCase& c = GetParam();
  const std::string image = test::fixture(c.image);
  // Puts .list in the place of the four characters of .img.
  std::string list = image.substr(0, image.size() - 4) + ".list";
  if (!std::ifstream(image) || !std::ifstream(list))
    GTEST_SKIP() << c.image << " or its listing is missing: make-exfat-fixtures.sh left it out "
                 << "(it says why: no loop devices, no FUSE, no sample package)";
  ImageVolume img(image, c.start);
  ASSERT_EQ(img.open(), ex::BootFault::None) << c.image;
  const Listing want = ReadListing(list);
  // The totals are checked before the walk, because a wrong cluster count would make the
  // comparisons after it meaningless.
  ASSERT_EQ(img.volume().ClusterCount, want.clusters);
  const Tree t = ReadTree(img);
  EXPECT_EQ(t.rows, want.rows) << c.image;
  EXPECT_EQ(t.used, want.used) << c.image << ": the bitmap's used clusters";
  EXPECT_EQ(t.damaged, 0u) << c.image;
  // The message is built only when the check fails, so front is not called on an empty list.
  EXPECT_TRUE(t.chainFaults.empty()) << c.image << ": " << t.chainFaults.front();
  EXPECT_EQ(t.flsRows, FlsRows(image, c.start)) << c.image;

  // No bad clusters on a new volume.
  const ExfatVolume& v = img.volume();
  const Buf fat = img.read(v.fatByte(), size_t(v.FatSectors) * v.SectorBytes);
  EXPECT_EQ(ex::BadClusters(v, 0, Bytes(fat)), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Volumes, ExfatImage,
    ::testing::Values(ImageCase{"exfat-empty-4k.img", 0}, ImageCase{"exfat-empty-32k.img", 0},
                      ImageCase{"exfat-empty-128k.img", 0}, ImageCase{"exfat-files-4k.img", 0},
                      ImageCase{"exfat-files-128k.img", 0}, ImageCase{"exfat-files-4kn.img", 0},
                      ImageCase{"exfat-sample.img", 2048}),
    [](const ::testing::TestParamInfo<ImageCase>& i) {
      std::string n = i.param.image;
      // Test names may hold only letters, digits and underscores. Six characters go in front and
      // four behind, so "exfat-files-4k.img" becomes "files-4k" and then "files_4k".
      n = n.substr(6, n.size() - 10);
      std::replace(n.begin(), n.end(), '-', '_');
      return n;
    });

// The volume the script fills most holds what it says, so that the comparison above reaches
// every case: names of 255 units and beyond the plane, 24 levels, 5,000 files in a folder,
// contiguous and fragmented files, the offset of the zone the driver ran in.
TEST(ExfatImageContents, TheFilledVolumeHoldsEveryCase) {
  const std::string image = test::fixture("exfat-files-4k.img");
  if (!std::ifstream(image)) GTEST_SKIP() << "exfat-files-4k.img is missing (no loop devices or FUSE)";
  ImageVolume img(image, 0);
  ASSERT_EQ(img.open(), ex::BootFault::None);
  const Tree t = ReadTree(img);
  EXPECT_EQ(t.longestName, 255u);
  EXPECT_TRUE(t.beyondPlane);
  EXPECT_GE(t.maxDepth, 24);
  EXPECT_EQ(t.largestFolder, 5000u);
  EXPECT_GT(t.contiguous, 0);
  EXPECT_GT(t.fragmented, 0);
  // A set of one value: all the times on the volume carry the offset +05:30, 22 quarter hours.
  EXPECT_EQ(t.offsets, std::set<int>{330});
}

// A time as the panes show it, from a real volume: the driver wrote local times of +05:30
// with their offset; shown in UTC they are the times the script gave touch.
TEST(ExfatImageContents, TimesShownInTheProgramsZone) {
  const std::string image = test::fixture("exfat-files-4k.img");
  if (!std::ifstream(image)) GTEST_SKIP() << "exfat-files-4k.img is missing (no loop devices or FUSE)";
  ImageVolume img(image, 0);
  ASSERT_EQ(img.open(), ex::BootFault::None);
  const ExfatVolume& v = img.volume();
  const ex::Chain rootChain = ex::WalkChain(v, v.RootCluster, ex::kToEndMark, false, img.fat());
  const ex::Directory root = img.directory(rootChain, rootChain.Clusters * v.clusterBytes());
  // By name, from the root folder only; the names looked for below all stand there.
  std::map<std::string, ex::Timestamp> times;
  for (const ex::FileSet& f : root.Files) times[f.Name] = f.Modified;
  test::ScopedEnv tz("TZ", "UTC");
  struct Case {
    const char* name;
    const char* date;
    const char* time;
  } cases[] = {
      {"Ελληνικά αρχεία.txt", "  1/12/21", "12:12 pm"},
      {"empty.txt", "  2/29/20", "11:59 pm"},
      {"Empty folder", "  2/29/20", "12:00 am"},
  };
  for (const Case& c : cases) {
    // Checked first, because times[...] would quietly add an empty stamp for a name that is
    // missing.
    ASSERT_TRUE(times.count(c.name)) << c.name;
    std::string date, time;
    ex::TimestampTexts(times[c.name], &date, &time);
    EXPECT_EQ(date, c.date) << c.name;
    EXPECT_EQ(time, c.time) << c.name;
  }
}

}  // namespace
}  // namespace vexa
