// What a volume's first sector says it holds, and the fields of its boot sector the program
// takes. Parsed here, once, for every reader: the partitions' layouts, the serials that the
// lettering and the drive discovery compare, the test that tells a volume at a disk's sector 0
// from a partition table. Counts and places are in the volume's own sectors, as the boot sector
// gives them; the readers turn them into the program's 512-byte sectors.
#pragma once

#include <cstdint>

#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa::disk {

// The parameter block of a FAT volume (12, 16 or 32 bits).
struct FatBoot {
  uint32_t reservedSectors = 0;
  uint32_t fatCount = 0;
  uint32_t rootEntries = 0;    // FAT12 and FAT16: slots of the root directory
  uint32_t sectorsPerFat = 0;  // the 16-bit field, or FAT32's 32-bit one where that is 0
  uint64_t totalSectors = 0;   // the 16-bit field, or the 32-bit one where that is 0
  uint32_t rootCluster = 0;    // FAT32
  bool wide = false;           // FAT32: no sectors per FAT in the 16-bit field, some in the other
};

// The NTFS boot sector's fields. Clusters and records are as boot_sector and ntfs_boot say.
struct NtfsBoot {
  uint64_t totalSectors = 0;
  uint64_t mftCluster = 0;
  uint64_t mftMirrorCluster = 0;
  uint8_t recordSize = 0;  // ntfs_boot::kRecordClusters's byte
  uint8_t indexSize = 0;   // ntfs_boot::kIndexClusters's byte
};

// The exFAT boot sector's layout: where its FAT, its cluster heap and its root lie.
struct ExfatBoot {
  uint64_t volumeSectors = 0;
  uint32_t fatOffset = 0;
  uint32_t fatSectors = 0;
  uint32_t clusterHeap = 0;  // the sector of cluster 2
  uint32_t clusterCount = 0;
  uint32_t rootCluster = 0;
  uint32_t fatCount = 0;
};

struct BootSector {
  VolumeKind kind = VolumeKind::Unknown;
  // The bytes of the volume's own sector: the parameter block's field (exFAT's power of two).
  // 512 where it holds none of 512, 1024, 2048 and 4096 bytes, as the program took every
  // volume before it knew of other sizes.
  uint32_t sectorBytes = 512;
  // Sectors per cluster: byte 13 (exFAT: 2 to its power).
  uint32_t clusterSectors = 0;
  // The volume serial, where the kind keeps it (NTFS: the low half); 0 where it keeps none.
  uint32_t serial = 0;
  // The fields as each layout places them, read whatever the kind: a partition whose boot
  // sector names nothing is still laid out by its table's type.
  FatBoot fat;
  NtfsBoot ntfs;
  ExfatBoot exfat;  // read only when the kind is exFAT

  // The volume's own sectors in 512-byte ones.
  uint32_t sectorScale() const { return sectorBytes / 512; }
};

// What a sector holds, read as a volume's first. It names its file system when it ends in the
// boot signature (0x55 0xAA) and: NTFS, exFAT and the encrypted volume ("-FVE-FS-", with 0 in
// the FAT fields of its parameter block) by the name at byte 3; FAT by a parameter block that
// can be a volume's (bytes per sector of 512 to 4096, a power of two of sectors per cluster,
// reserved sectors, a FAT and its sectors, a sector count), FAT32 by its sectors per FAT in the
// 32-bit field alone, FAT12 by fewer than 4,085 clusters.
BootSector ParseBootSector(const platform::Bytes& sector);

// Whether a boot sector is a FAT32 volume's: 0 sectors per FAT in the 16-bit field and some
// in the 32-bit one. A FAT32-typed partition without such a boot sector gets no layout.
bool IsFat32Boot(const platform::Bytes& boot);

// The type a partition of table kind `tableKind` and table type `tableType` is read as, from
// what its boot sector holds. A GUID table's partition and a volume without a table take it
// from the boot sector alone: 7 NTFS, 0x0C FAT32, 6 FAT16, 1 FAT12, kFsGpt for anything else.
// A boot record's entry keeps its type, unless the type names one of FAT and NTFS and the boot
// sector holds the other (the boot sector wins: what it holds is what is there).
uint16_t TypeForContents(uint8_t tableKind, uint16_t tableType, VolumeKind holds);

}  // namespace vexa::disk
