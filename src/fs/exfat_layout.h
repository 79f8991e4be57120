// Byte offsets and codes of the exFAT structures the reader takes apart: the main boot sector,
// the FAT's entries and the directory entries. Each namespace is one structure, and its
// offsets count from that structure's first byte (a directory entry's from the entry). All
// fields are little-endian.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::fs::exfat {

// The main boot sector, the first of the boot region's twelve sectors.
namespace boot_sector {
constexpr size_t kName = 3;               // 8 bytes: kNameText
constexpr size_t kNameBytes = 8;
constexpr char kNameText[] = "EXFAT   ";
constexpr size_t kMustBeZero = 11;        // 53 bytes of 0 (where FAT's fields would lie)
constexpr size_t kMustBeZeroBytes = 53;
constexpr size_t kVolumeLength = 72;      // u64: the volume's sectors
constexpr size_t kFatOffset = 80;         // u32: the first FAT's first sector, in the volume
constexpr size_t kFatLength = 84;         // u32: the sectors of one FAT
constexpr size_t kClusterHeapOffset = 88;  // u32: the sector of cluster 2
constexpr size_t kClusterCount = 92;      // u32: clusters of the heap
constexpr size_t kRootCluster = 96;       // u32: the root directory's first cluster
constexpr size_t kSerial = 100;           // u32: the volume serial number
constexpr size_t kRevision = 104;         // u16: minor in the low byte, major in the high one
constexpr size_t kVolumeFlags = 106;      // u16: kActiveFat, and the state bits (dirty ...)
constexpr size_t kSectorShift = 108;      // u8: log2 of the bytes of a sector (9 .. 12)
constexpr size_t kClusterShift = 109;     // u8: log2 of the sectors of a cluster
constexpr size_t kFatCount = 110;         // u8: 1, or 2 where the second FAT is kept too
constexpr size_t kPercentInUse = 112;     // u8: 0 .. 100, or 0xFF not known
constexpr size_t kSignature = 510;        // u16: kSignatureWord
constexpr uint16_t kSignatureWord = 0xAA55;

constexpr uint16_t kActiveFat = 1;  // a volume flag: the second FAT and bitmap are the ones in use

constexpr unsigned kMinSectorShift = 9;   // 512 bytes
constexpr unsigned kMaxSectorShift = 12;  // 4096 bytes
constexpr unsigned kMaxClusterBytesShift = 25;  // a cluster holds at most 32 MiB
constexpr uint8_t kMajorRevision = 1;
// The sectors of the boot region in front of the FAT: the main and backup regions, twelve each.
constexpr uint64_t kMinFatOffset = 24;
// The most clusters a heap may have: the FAT entries above it are the marks.
constexpr uint64_t kMaxClusterCount = 0xFFFFFFF5;
}  // namespace boot_sector

// The boot region: the main boot sector, eight extended boot sectors, the OEM parameters and
// a reserved sector are summed into the checksum that fills the twelfth sector.
namespace boot_region {
constexpr unsigned kSummedSectors = 11;
constexpr unsigned kChecksumSector = 11;
constexpr unsigned kSectors = 12;
}  // namespace boot_region

// FAT entries: 32 bits each, for the clusters from 2 on (entries 0 and 1 hold the media byte).
namespace fat_entry {
constexpr size_t kBytes = 4;
constexpr uint32_t kFirstCluster = 2;
constexpr uint32_t kBad = 0xFFFFFFF7;
constexpr uint32_t kEnd = 0xFFFFFFFF;
}  // namespace fat_entry

// A directory entry of any type: 32 bytes, its type first.
namespace dir_entry {
constexpr size_t kBytes = 32;
constexpr size_t kType = 0;  // u8: kInUse, kSecondary and the code of the type
constexpr uint8_t kEndOfDirectory = 0x00;  // no entry follows
constexpr uint8_t kInUse = 0x80;           // clear: a deleted entry, or one never used
constexpr uint8_t kSecondary = 0x40;       // belongs to the set of the primary entry in front
// The types the reader takes apart, in-use bit included.
constexpr uint8_t kBitmap = 0x81;
constexpr uint8_t kUpcase = 0x82;
constexpr uint8_t kLabel = 0x83;
constexpr uint8_t kFile = 0x85;
constexpr uint8_t kStream = 0xC0;
constexpr uint8_t kFileName = 0xC1;
}  // namespace dir_entry

// The allocation bitmap's entry (kBitmap), in the root: one bit a cluster of the heap.
namespace bitmap_entry {
constexpr size_t kFlags = 1;         // u8: kSecondBitmap for the second FAT's bitmap
constexpr uint8_t kSecondBitmap = 1;
constexpr size_t kFirstCluster = 20;  // u32
constexpr size_t kDataLength = 24;   // u64: bytes
}  // namespace bitmap_entry

// The up-case table's entry (kUpcase), in the root: the table that names are compared by.
namespace upcase_entry {
constexpr size_t kTableChecksum = 4;  // u32
constexpr size_t kFirstCluster = 20;  // u32
constexpr size_t kDataLength = 24;    // u64: bytes
}  // namespace upcase_entry

// The volume label's entry (kLabel), in the root.
namespace label_entry {
constexpr size_t kCharacterCount = 1;  // u8: UTF-16 units, at most kMaxCharacters
constexpr size_t kLabel = 2;           // kMaxCharacters UTF-16 units
constexpr size_t kMaxCharacters = 11;
}  // namespace label_entry

// The file entry (kFile), the primary entry of a file's or folder's set.
namespace file_entry {
constexpr size_t kSecondaryCount = 1;  // u8: the entries of the set behind this one
constexpr size_t kSetChecksum = 2;     // u16: over the whole set but these two bytes
constexpr size_t kAttributes = 4;      // u16: the FAT attribute bits (0x10 a folder)
constexpr size_t kModified = 12;       // u32 timestamp (the creation's at 8, the access's at 16)
constexpr size_t kModified10ms = 21;   // u8: 0 .. 199 hundredths of a second
constexpr size_t kModifiedUtcOffset = 23;  // u8: timestamp::kOffsetValid and 15-minute steps
// A file's set holds its stream extension and at least one name entry, and at most the
// eighteen secondary entries a set can have.
constexpr unsigned kMinSecondaries = 2;
constexpr unsigned kMaxSecondaries = 18;
}  // namespace file_entry

// A timestamp: a DOS date (high half) and time (low half) in the writer's local time.
namespace timestamp {
constexpr unsigned kDoubleSecondsBits = 5;  // bits 0..4: seconds / 2
constexpr unsigned kMinuteShift = 5;        // bits 5..10
constexpr unsigned kHourShift = 11;         // bits 11..15
constexpr unsigned kDayShift = 16;          // bits 16..20
constexpr unsigned kMonthShift = 21;        // bits 21..24
constexpr unsigned kYearShift = 25;         // bits 25..31: years from kFirstYear
constexpr int kFirstYear = 1980;
// The UTC offset byte: its low seven bits, signed, count 15-minute steps east of UTC.
constexpr uint8_t kOffsetValid = 0x80;
constexpr unsigned kOffsetStepMinutes = 15;
}  // namespace timestamp

// The stream extension (kStream), the first secondary entry of a file's set.
namespace stream_entry {
constexpr size_t kFlags = 1;            // u8: kAllocationPossible, kNoFatChain
constexpr uint8_t kAllocationPossible = 1;
constexpr uint8_t kNoFatChain = 2;      // the clusters are contiguous: the FAT holds no chain
constexpr size_t kNameLength = 3;       // u8: the name's UTF-16 units (1 .. 255)
constexpr size_t kNameHash = 4;         // u16: of the up-cased name
constexpr size_t kValidDataLength = 8;  // u64: bytes written
constexpr size_t kFirstCluster = 20;    // u32
constexpr size_t kDataLength = 24;      // u64: bytes allocated
}  // namespace stream_entry

// A file name entry (kFileName): fifteen UTF-16 units of the name, the entries in order.
namespace name_entry {
constexpr size_t kName = 2;
constexpr size_t kUnits = 15;
}  // namespace name_entry

}  // namespace vexa::fs::exfat
