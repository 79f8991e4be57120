// What a boot sector holds, from sectors built byte by byte: the names and parameter blocks
// each file system is known by, the sector sizes they count in, and the type a partition is
// read as from its table and its boot sector.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "disk/boot_sector.h"
#include "disk_images.h"

namespace vexa {
namespace {

using test::images::FatBlock;
using test::images::Put16;
using test::images::Put32;
using test::images::Put64;
using test::images::Signed;

// Sizes are checked even where the kind is Unknown: a rejected sector still reports its cluster
// byte, but its serial is 0.
TEST(ParseBootSector, KindSectorSizeAndSerial) {
  std::vector<uint8_t> ntfs = Signed("NTFS    ");
  Put16(ntfs, 11, 4096);
  ntfs[13] = 1;
  // The expected serial is the low half, 0x55667788, which little-endian order puts at bytes 72 to
  // 75.
  Put64(ntfs, 72, 0x1122334455667788ull);
  std::vector<uint8_t> unsignedNtfs = ntfs;
  // One wrong signature byte is enough to lose the kind and serial, while the sizes still read
  // 4096 and 1.
  unsignedNtfs[510] = 0;
  std::vector<uint8_t> exfat = Signed("EXFAT   ");
  exfat[108] = 12;  // 4096-byte sectors
  exfat[109] = 3;   // of 8 sectors a cluster
  Put32(exfat, 92, 3584);
  Put32(exfat, 100, 0xE0E0E0E0);
  // Copied from the NTFS sector, so the serial bytes are still present; the expected 0 shows that
  // they are not reported for an encrypted volume.
  std::vector<uint8_t> encrypted = ntfs;
  std::memcpy(encrypted.data() + 3, "-FVE-FS-", 8);
  std::vector<uint8_t> encryptedFat = FatBlock(512, 8, 6, 2, 0, 0, 1000, 500000);
  std::memcpy(encryptedFat.data() + 3, "-FVE-FS-", 8);  // a FAT32 block: not the header's
  // Differs from a valid FAT32 block only in its FAT count of 0, so that field alone must cause
  // the rejection.
  std::vector<uint8_t> fat32WithNoFats = FatBlock(512, 8, 32, 0, 0, 0, 1000, 500000);
  // The FAT rows pin down how the kind is chosen. The FAT16 row has 1 + 2 * 256 + 32 = 545 sectors
  // before its data, and (1048576 - 545) / 4 gives 262007 clusters, far above the usual FAT16
  // limit, yet it stays FAT16 because its 16-bit sectors-per-FAT field is set. The 4096-byte FAT32
  // row has only 9000 - 208 = 8792 clusters and is FAT32 because that field is 0. The FAT12 row
  // has 2880 - 33 = 2847.
  struct Case {
    const char* what;
    std::vector<uint8_t> sector;
    VolumeKind kind;
    uint32_t sectorBytes, clusterSectors, serial;
  } cases[] = {
      {"NTFS of 4096-byte sectors", ntfs, VolumeKind::Ntfs, 4096, 1, 0x55667788},
      {"NTFS without the signature", unsignedNtfs, VolumeKind::Unknown, 4096, 1, 0},
      {"exFAT of 4096-byte sectors", exfat, VolumeKind::Exfat, 4096, 8, 0xE0E0E0E0},
      {"an encrypted volume's header", encrypted, VolumeKind::Encrypted, 4096, 1, 0},
      {"the encrypted name over a FAT", encryptedFat, VolumeKind::Fat32, 512, 8, 0x32323232},
      {"FAT32", FatBlock(512, 1, 32, 2, 0, 0, 1000, 70000), VolumeKind::Fat32, 512, 1, 0x32323232},
      {"FAT32 of 4096-byte sectors", FatBlock(4096, 1, 8, 2, 0, 0, 100, 9000), VolumeKind::Fat32,
       4096, 1, 0x32323232},
      {"FAT16 of 262007 clusters", FatBlock(512, 4, 1, 2, 512, 256, 0, 1048576),
       VolumeKind::Fat16, 512, 4, 0x16161616},
      {"FAT12 of 2847 clusters", FatBlock(512, 1, 1, 2, 224, 9, 0, 2880), VolumeKind::Fat12, 512,
       1, 0x16161616},
      {"a FAT block of 1000-byte sectors", FatBlock(1000, 1, 1, 2, 224, 9, 0, 2880),
       VolumeKind::Unknown, 512, 1, 0},
      {"a FAT block of 3 sectors a cluster", FatBlock(512, 3, 1, 2, 224, 9, 0, 2880),
       VolumeKind::Unknown, 512, 3, 0},
      {"a FAT block without reserved sectors", FatBlock(512, 1, 0, 2, 224, 9, 0, 2880),
       VolumeKind::Unknown, 512, 1, 0},
      {"a FAT block without a FAT", fat32WithNoFats, VolumeKind::Unknown, 512, 8, 0},
      {"zeros", std::vector<uint8_t>(512, 0), VolumeKind::Unknown, 512, 0, 0},
  };
  for (const Case& k : cases) {
    // Adds the row's description to a failure, since the four checks are the same for all rows.
    SCOPED_TRACE(k.what);
    const disk::BootSector b = disk::ParseBootSector(platform::Bytes(k.sector));
    EXPECT_EQ(b.kind, k.kind);
    EXPECT_EQ(b.sectorBytes, k.sectorBytes);
    EXPECT_EQ(b.clusterSectors, k.clusterSectors);
    EXPECT_EQ(b.serial, k.serial);
  }
}

// The seven expected values all differ, so a field read from another's offset shows up. They also
// fit together as a volume: the heap starts at 4096 and holds 3584 clusters of 8 sectors, which
// ends at 4096 + 28672 = 32768, the volume's length.
TEST(ParseBootSector, ExfatLayoutForItsReader) {
  std::vector<uint8_t> s = Signed("EXFAT   ");
  Put64(s, 72, 32768);
  Put32(s, 80, 2048);
  Put32(s, 84, 32);
  Put32(s, 88, 4096);
  Put32(s, 92, 3584);
  Put32(s, 96, 5);
  // Sizes are stored as powers of two: 9 means 512-byte sectors and 3 means 8 sectors a cluster.
  s[108] = 9;
  s[109] = 3;
  s[110] = 1;
  const disk::ExfatBoot x = disk::ParseBootSector(platform::Bytes(s)).exfat;
  EXPECT_EQ(x.volumeSectors, 32768u);
  EXPECT_EQ(x.fatOffset, 2048u);
  EXPECT_EQ(x.fatSectors, 32u);
  EXPECT_EQ(x.clusterHeap, 4096u);
  EXPECT_EQ(x.clusterCount, 3584u);
  EXPECT_EQ(x.rootCluster, 5u);
  EXPECT_EQ(x.fatCount, 1u);
}

// A GUID table's partition is what its boot sector holds; a boot record's keeps its type but
// where the boot sector holds the other of FAT and NTFS.
TEST(TypeForContents, FromTheTableAndTheBootSector) {
  // Contents that are neither FAT nor NTFS leave the type alone under any of the three tables.
  // Under a boot record, a different FAT width does not count as a conflict, so kFsFat32 over a
  // FAT16 sector stays kFsFat32. Type 0x83 is kept even over NTFS, because only a type that is
  // itself FAT or NTFS gives way.
  struct Case {
    uint8_t table;
    uint16_t type;
    VolumeKind holds;
    uint16_t readAs;
  } cases[] = {
      {kTableGpt, kFsGpt, VolumeKind::Ntfs, kFsNtfs},
      {kTableGpt, kFsGpt, VolumeKind::Fat32, kFsFat32Lba},
      {kTableGpt, kFsGpt, VolumeKind::Fat16, kFsFat16},
      {kTableGpt, kFsGpt, VolumeKind::Fat12, kFsFat12},
      {kTableGpt, kFsGpt, VolumeKind::Exfat, kFsGpt},
      {kTableGpt, kFsGpt, VolumeKind::Unknown, kFsGpt},
      {kTableNone, kFsGpt, VolumeKind::Fat32, kFsFat32Lba},
      {kTableNone, kFsGpt, VolumeKind::Encrypted, kFsGpt},
      {kTableMbr, kFsNtfs, VolumeKind::Exfat, kFsNtfs},
      {kTableMbr, kFsNtfs, VolumeKind::Encrypted, kFsNtfs},
      {kTableMbr, kFsNtfs, VolumeKind::Unknown, kFsNtfs},
      {kTableMbr, kFsNtfs, VolumeKind::Fat32, kFsFat32Lba},
      {kTableMbr, kFsFat16, VolumeKind::Ntfs, kFsNtfs},
      {kTableMbr, kFsFat32, VolumeKind::Fat16, kFsFat32},
      {kTableMbr, kFsFat16, VolumeKind::Fat12, kFsFat16},
      {kTableMbr, 0x83, VolumeKind::Ntfs, 0x83},
  };
  // The table kind is cast to int for the message because a uint8_t would be streamed as a
  // character.
  for (const Case& k : cases)
    EXPECT_EQ(disk::TypeForContents(k.table, k.type, k.holds), k.readAs)
        << int(k.table) << " " << k.type << " " << VolumeKindName(k.holds);
}

}  // namespace
}  // namespace vexa
