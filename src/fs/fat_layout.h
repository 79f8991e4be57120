// Byte offsets and codes of the FAT16 directory slots and FAT entries the reader takes apart.
// Each namespace is one structure, and its offsets count from that structure's first byte (a
// slot's fields from the slot). Fields are little-endian. The boot sector's fields are with the
// partition reader's (disk/layout.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::fs {

// A directory slot: a file's or folder's short (8.3) entry.
namespace fat_slot {
constexpr size_t kBytes = 32;
constexpr size_t kName = 0;  // 8 bytes, blank-padded; the first byte also marks the slot
constexpr size_t kNameBytes = 8;
constexpr size_t kExtension = 8;  // 3 bytes, blank-padded
constexpr size_t kExtensionBytes = 3;
constexpr size_t kAttributes = 11;      // u8
constexpr size_t kAttributesHigh = 12;  // u8: its bit 0 is taken as a ninth attribute bit
constexpr size_t kAccessDate = 18;      // u16 date word
constexpr size_t kTime = 22;            // u16 time word
constexpr size_t kDate = 24;            // u16 date word
constexpr size_t kStartClusterHigh = 20;  // u16: FAT32 only, the high half of the first cluster
constexpr size_t kStartCluster = 26;    // u16
constexpr size_t kSize = 28;            // u32

// The first name byte.
constexpr uint8_t kFree = 0;  // the slot and all behind it are unused
constexpr uint8_t kDeleted = 0xE5;

// Attribute bits (kAttrFolder, which the panes test as well, is the model's).
constexpr uint8_t kAttrVolume = 0x08;
constexpr uint8_t kAttrLongName = 0x0F;  // all four low bits: a long-name slot
}  // namespace fat_slot

// A long-name slot: 13 UTF-16 characters of a long name, in three pieces, in front of the
// short entry it belongs to (the last piece of the name nearest the front).
namespace long_slot {
constexpr size_t kChars1 = 1;       // kChars1Count characters
constexpr size_t kAttributes = 11;  // as fat_slot::kAttributes: kAttrLongName
constexpr size_t kChecksum = 13;    // u8: ShortNameChecksum of the short entry
constexpr size_t kChars2 = 14;      // kChars2Count characters
constexpr size_t kChars3 = 28;      // the rest of kChars
constexpr size_t kChars1Count = 5;
constexpr size_t kChars2Count = 6;
constexpr size_t kChars = 13;
}  // namespace long_slot

// FAT16 entries.
namespace fat16 {
constexpr uint16_t kFree = 0;
constexpr uint16_t kBad = 0xFFF7;        // a bad cluster
constexpr uint16_t kLastInUse = 0xFFF6;  // entries above it end a chain (kBad, then the end marks)
constexpr size_t kEntryBytes = 2;
}  // namespace fat16

// FAT32 entries: 28 bits of cluster number, the top four bits reserved and not read.
namespace fat32 {
constexpr uint32_t kMask = 0x0FFFFFFF;
constexpr uint32_t kFree = 0;
constexpr uint32_t kBad = 0x0FFFFFF7;
constexpr uint32_t kLastInUse = 0x0FFFFFF6;  // entries above it end a chain (kBad, the end marks)
constexpr size_t kEntryBytes = 4;
}  // namespace fat32

}  // namespace vexa::fs
