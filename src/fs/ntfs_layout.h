// Byte offsets and codes of the NTFS structures the readers take fields from. Each namespace
// is one structure, and its offsets count from that structure's first byte (an attribute's
// fields from the attribute header, an index entry's from the entry). All fields are
// little-endian. The boot sector's fields are with the partition reader's (disk/layout.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace vexa::fs::ntfs {

// Attribute types.
constexpr uint32_t kAttrStandardInformation = 0x10;
constexpr uint32_t kAttrList = 0x20;
constexpr uint32_t kAttrFileName = 0x30;
constexpr uint32_t kAttrData = 0x80;
constexpr uint32_t kAttrIndexRoot = 0x90;
constexpr uint32_t kAttrIndexAllocation = 0xA0;
constexpr uint32_t kAttrBitmap = 0xB0;
constexpr uint32_t kAttrEnd = 0xFFFFFFFF;  // in place of a type: no attribute follows

// MFT records the readers go to by number.
namespace record {
constexpr int32_t kMft = 0;
constexpr int32_t kRoot = 5;  // the root folder
constexpr int32_t kVolumeBitmap = 6;
constexpr int32_t kBadClusters = 8;  // its named data stream maps the bad clusters
constexpr int32_t kFirstOrdinary = 16;  // those below are the file system's own
}  // namespace record

// The header a file record and an index buffer share, with its update sequence (fix-up)
// array. The fix-ups mend the last two bytes of every stride of the structure: kStride bytes
// on the volumes the formatters write, whatever the sector size, a larger sector where the
// array's count says so.
namespace multi_sector {
constexpr size_t kSignature = 0;    // 4 bytes: "FILE" or "INDX"
constexpr size_t kFixupOffset = 4;  // u16: where the array lies
constexpr size_t kFixupCount = 6;   // u16: entries, the sequence number among them
constexpr size_t kStride = 512;
constexpr size_t kLargestStride = 4096;
}  // namespace multi_sector

// A file record.
namespace file_record {
constexpr size_t kFirstAttribute = 20;  // u16: offset of the first attribute
constexpr size_t kFlags = 22;           // u16: kInUse, and 2 for a folder
constexpr uint16_t kInUse = 1;
constexpr size_t kBaseRecord = 32;      // u64: the base record of an extension record, else 0
}  // namespace file_record

// A file reference (u64): the record number in the low 48 bits, a sequence number above.
constexpr uint64_t kReferenceRecordMask = 0xFFFFFFFFFFFFull;

// An attribute header. The fields up to kNameOffset are common; kValueOffset belongs to a
// resident attribute's header, kLowestCluster, kRunListOffset and the sizes to a
// non-resident one's.
namespace attribute {
constexpr size_t kType = 0;            // u32
constexpr size_t kLength = 4;          // u32; the reader takes its low 16 bits
constexpr size_t kNonResident = 8;     // u8: 0 resident
constexpr size_t kNameLength = 9;      // u8: UTF-16 units
constexpr size_t kNameOffset = 10;     // u16
constexpr size_t kValueLength = 16;    // u32 (resident)
constexpr size_t kLowestCluster = 16;  // u64 (non-resident): the piece's first cluster
constexpr size_t kValueOffset = 20;    // u16 (resident)
constexpr size_t kRunListOffset = 32;  // u16 (non-resident)
// u64 (non-resident): the bytes its clusters hold, in the attribute's first piece (lowest
// cluster 0); the later pieces of an attribute spread over several records leave it 0
constexpr size_t kAllocatedSize = 40;
constexpr size_t kRealSize = 48;       // u64 (non-resident): the bytes of the value in use
constexpr size_t kNonResidentHeader = 64;  // a non-resident header's bytes, at the least
constexpr size_t kMinBytes = 8;        // the type and the length
}  // namespace attribute

// An entry of an attribute list (the value of a kAttrList attribute, in the record when
// resident, else in the clusters its run list names).
namespace list_entry {
constexpr size_t kType = 0;     // u32; the reader compares its low 16 bits
constexpr size_t kLength = 4;   // u16
constexpr size_t kRecord = 16;  // u64 file reference; the low 32 bits are the record number
constexpr size_t kMinBytes = kRecord + 4;  // an entry must hold the record number it names
}  // namespace list_entry

// The header of a run of a run list: how wide the length and offset fields behind it are.
inline unsigned RunLengthBytes(uint8_t header) { return header & 0x0F; }
inline unsigned RunOffsetBytes(uint8_t header) { return header >> 4; }
constexpr unsigned kMaxRunFieldBytes = 8;  // sector runs are 64-bit
// The files backup keeps a stream's runs in clusters as 32-bit numbers: its run lists end at
// a wider field.
constexpr unsigned kMaxClusterRunFieldBytes = 4;

// The value of an index root attribute.
namespace index_root {
constexpr size_t kIndexedType = 0;  // u32: the attribute type indexed (kAttrFileName)
constexpr size_t kIndexHeader = 16;
}  // namespace index_root

// An index buffer ("INDX"), after its multi-sector header.
namespace index_buffer {
constexpr size_t kIndexHeader = 24;
}  // namespace index_buffer

// The index header, in the index root and in each index buffer.
namespace index_header {
constexpr size_t kFirstEntry = 0;  // u32: from the index header
}  // namespace index_header

// An index entry of a folder's index.
namespace index_entry {
constexpr size_t kRecord = 0;     // u64 file reference; the low 32 bits are the record number
constexpr size_t kLength = 8;     // u16
constexpr size_t kFlags = 12;     // u8
constexpr size_t kFileName = 16;  // the key: a file name attribute's value
constexpr uint8_t kLast = 2;      // flag: the end of the node, with no name
}  // namespace index_entry

// A standard information attribute's value: the file times the files backup compares.
namespace standard_information {
constexpr size_t kModified = 8;     // u64 file time
constexpr size_t kMftChanged = 16;  // u64 file time
constexpr size_t kAccessed = 24;    // u64 file time
constexpr size_t kMinBytes = 32;    // a value must hold the three times
}  // namespace standard_information

// A file name attribute's value (an index entry's key).
namespace file_name {
constexpr size_t kParent = 0;       // u64 file reference; the low 32 bits are the record number
constexpr size_t kModified = 16;    // u64 file time
constexpr size_t kSize = 48;        // u64; the reader keeps its low 32 bits
constexpr size_t kFlags = 56;       // u32: the low byte holds the FAT attribute bits
constexpr size_t kFlagsHigh = 59;   // u8: the folder bit in the same place as in the low byte
constexpr size_t kNameLength = 64;  // u8: UTF-16 units
constexpr size_t kNameSpace = 65;   // u8
constexpr size_t kName = 66;
// The bit set in the DOS name space (2) and in the one shared with it (3): a short name.
constexpr uint8_t kShortNameSpace = 2;
// The Win32 name space alone: a long name whose DOS twin is a name of its own.
constexpr uint8_t kWin32NameSpace = 1;
}  // namespace file_name

}  // namespace vexa::fs::ntfs
