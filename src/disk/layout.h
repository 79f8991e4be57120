// Byte offsets of the on-disk structures the drive and partition readers take fields from.
// Each namespace is one structure, and its offsets count from that structure's first byte:
// a table entry's fields from the entry, a boot sector's from the sector. Fields are
// little-endian unless their comment says otherwise.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::disk {

// The sector that holds a partition table: the master boot record, and each extended boot
// record of a chain (they share the layout).
namespace mbr {
constexpr size_t kFirstEntry = 446;  // four entries of kEntryBytes follow
constexpr size_t kEntryBytes = 16;
constexpr size_t kSignature = 510;  // 0x55, then 0xAA at 511
constexpr uint8_t kSignatureFirst = 0x55;
constexpr uint8_t kSignatureSecond = 0xAA;
constexpr size_t kLinkEntry = 1;  // the entry whose type says whether a chain goes on
}  // namespace mbr

// One table entry.
namespace mbr_entry {
constexpr size_t kBootFlag = 0;      // u8: 0, or 0x80 for the partition booted from
constexpr size_t kType = 4;          // u8: the file system's type (kFs* in the model)
constexpr size_t kEndHead = 5;       // u8: the last head, so heads = value + 1
constexpr size_t kEndSector = 6;     // u8: sectors per track in kSectorMask, cylinder bits above
constexpr size_t kFirstSector = 8;   // u32: relative to the table's sector
constexpr size_t kSectorCount = 12;  // u32
constexpr uint8_t kSectorMask = 0x3F;
// The types of an entry that describes an extended partition (the next boot record of a
// chain): the cylinder-addressed one, the LBA one, and Linux's.
constexpr uint8_t kTypeExtended = 0x05;
constexpr uint8_t kTypeExtendedLba = 0x0F;
constexpr uint8_t kTypeExtendedLinux = 0x85;
// The one entry of a disk partitioned by a GUID table: it covers the disk so that a reader of
// the master boot record alone leaves the disk alone.
constexpr uint8_t kTypeGptProtective = 0xEE;
}  // namespace mbr_entry

// The GUID partition table's header: at sector 1, and its backup at the disk's last sector.
namespace gpt_header {
constexpr size_t kSignature = 0;  // 8 bytes "EFI PART"
constexpr size_t kHeaderBytes = 12;    // u32: the bytes the header's CRC covers
constexpr size_t kHeaderCrc = 16;      // u32: CRC-32 of the header, this field taken as 0
constexpr size_t kMyLba = 24;          // u64: the sector of this header
constexpr size_t kAlternateLba = 32;   // u64: the other header's (the primary's: the last sector)
constexpr size_t kEntriesLba = 72;     // u64: the first sector of the entry array
constexpr size_t kEntryCount = 80;     // u32
constexpr size_t kEntryBytes = 84;     // u32: 128 times a power of two
constexpr size_t kEntriesCrc = 88;     // u32: CRC-32 of the whole entry array
constexpr uint32_t kMinHeaderBytes = 92;
}  // namespace gpt_header

// One entry of the GUID table's entry array.
namespace gpt_entry {
constexpr size_t kTypeGuid = 0;  // 16 bytes; all zero: the entry is not used
constexpr size_t kGuidBytes = 16;
constexpr size_t kFirstLba = 32;  // u64
constexpr size_t kLastLba = 40;   // u64, inclusive
constexpr size_t kAttributes = 48;  // u64: kHidden, kNoDriveLetter among the type's own bits
constexpr uint32_t kMinBytes = 128;
// The type of a Windows data volume, EBD0A0A2-B9E5-4433-87C0-68B6B72699C7, as stored (its
// first three groups little-endian).
constexpr uint8_t kBasicData[kGuidBytes] = {0xA2, 0xA0, 0xD0, 0xEB, 0xE5, 0xB9, 0x33, 0x44,
                                            0x87, 0xC0, 0x68, 0xB6, 0xB7, 0x26, 0x99, 0xC7};
// Attribute bits of a basic data partition that keep it from a drive letter.
constexpr uint64_t kHidden = uint64_t(1) << 62;
constexpr uint64_t kNoDriveLetter = uint64_t(1) << 63;
}  // namespace gpt_entry

// The offset in a table sector of a field of entry `entry` (0 for the first).
constexpr size_t EntryField(size_t entry, size_t field) {
  return mbr::kFirstEntry + entry * mbr::kEntryBytes + field;
}

// Whether an entry of this type leads to an extended boot record.
constexpr bool IsExtendedType(uint8_t type) {
  return type == mbr_entry::kTypeExtended || type == mbr_entry::kTypeExtendedLba ||
         type == mbr_entry::kTypeExtendedLinux;
}

// Sector 1 of a disk without a partition table: the backup disk carries there the identity of
// the system disk it backs up.
namespace backup_mark {
constexpr size_t kIdentity = 506;  // u32, big-endian
}  // namespace backup_mark

// What the FAT, NTFS, exFAT and encrypted volumes' boot sectors share. Sector counts and
// places of a boot sector are in the volume's own sectors, of kSectorBytes bytes.
namespace boot_sector {
constexpr size_t kOemName = 3;  // 8 bytes: the file system's name on NTFS, exFAT and the
                                // encrypted volume; the formatter's on FAT
constexpr size_t kOemNameBytes = 8;
constexpr size_t kSectorBytes = 11;     // u16 (0 on exFAT, which has exfat_boot::kSectorShift)
constexpr size_t kClusterSectors = 13;  // u8: sectors per cluster (NTFS: see kMaxClusterBytes)
}  // namespace boot_sector

// The FAT16 boot sector (sectors per cluster: boot_sector::kClusterSectors).
namespace fat16_boot {
constexpr size_t kFsName = 54;           // 8 bytes: "FAT16   " or "FAT12   ", blank-padded
constexpr size_t kReservedSectors = 14;  // u16: the boot sector and those behind it
constexpr size_t kFatCount = 16;         // u8
constexpr size_t kRootEntries = 17;      // u16: slots of kRootSlotBytes in the root directory
constexpr size_t kTotalSectors16 = 19;   // u16; 0: kTotalSectors32 holds the count
constexpr size_t kSectorsPerFat = 22;    // u16
constexpr size_t kTotalSectors32 = 32;   // u32
constexpr size_t kSerial = 39;           // u32
constexpr uint32_t kRootSlotBytes = 32;
// A FAT volume of fewer clusters than this is a FAT12 one.
constexpr uint64_t kFat12Clusters = 4085;
}  // namespace fat16_boot

// The FAT32 boot sector. Reserved sectors and the FAT count are where FAT16 has them
// (fat16_boot::kReservedSectors, fat16_boot::kFatCount); its 16-bit sectors per FAT
// (fat16_boot::kSectorsPerFat) is 0, and the root directory is a cluster chain.
namespace fat32_boot {
constexpr size_t kSectorsPerFat = 36;  // u32
constexpr size_t kRootCluster = 44;    // u32
constexpr size_t kSerial = 67;         // u32
constexpr size_t kFsName = 82;         // 8 bytes: "FAT32   "
}  // namespace fat32_boot

// The NTFS boot sector. Cluster numbers and counts are in clusters of
// boot_sector::kClusterSectors.
namespace ntfs_boot {
constexpr size_t kTotalSectors = 40;      // u64
constexpr size_t kMftCluster = 48;        // u64
constexpr size_t kMftMirrorCluster = 56;  // u64
constexpr size_t kRecordClusters = 64;    // s8: see kSizeLimitBytes
constexpr size_t kIndexClusters = 68;     // s8: see kSizeLimitBytes
constexpr size_t kSerial = 72;            // u64; the program keeps its low half
// A record or index-buffer size byte is a count of clusters when positive, and a size of
// 2^-v bytes when negative (0xF6: 1,024 bytes; 0xF4: 4,096). Records and index buffers are
// whole 512-byte strides of at most 64 KiB: any other size is none a volume can have.
constexpr uint64_t kSizeLimitBytes = 64 * 1024;
// The sectors-per-cluster byte is a count up to 0x80, and above it a negative power of two
// (0xF4: 2^12 sectors), for clusters of up to 2 MiB; a larger cluster is none a volume has.
constexpr uint64_t kMaxClusterBytes = 2 * 1024 * 1024;
}  // namespace ntfs_boot

// The exFAT boot sector: it names itself at boot_sector::kOemName, and its sizes are powers
// of two.
namespace exfat_boot {
constexpr size_t kVolumeSectors = 72;    // u64
constexpr size_t kFatOffset = 80;        // u32: the first FAT's sector
constexpr size_t kFatSectors = 84;       // u32
constexpr size_t kClusterHeap = 88;      // u32: the sector of cluster 2
constexpr size_t kClusterCount = 92;     // u32
constexpr size_t kRootCluster = 96;      // u32
constexpr size_t kSerial = 100;          // u32
constexpr size_t kSectorShift = 108;     // u8: bytes per sector = 2^value
constexpr size_t kClusterShift = 109;    // u8: sectors per cluster = 2^value
constexpr size_t kFatCount = 110;        // u8
}  // namespace exfat_boot

// An encrypted volume's header names itself at boot_sector::kOemName; its parameter block
// keeps the sector and cluster sizes, and holds 0 in the FAT fields (fat16_boot's reserved
// sectors, FAT count, root entries, both total sector counts and sectors per FAT), where a
// reader that does not know it would find no volume.

}  // namespace vexa::disk
