// The GUID partition table: its header (at sector 1, the backup at the disk's last sector),
// checked by its CRCs, and the used entries of its entry array.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/bytes.h"

namespace vexa {
struct Program;
}

namespace vexa::disk {

// The largest entry array read: 32,768 entries of 128 bytes. The tools write 128 entries; an
// array claimed larger than this (a billion entries, say) is damage, not a table.
constexpr uint64_t kMaxGptArrayBytes = uint64_t(4) << 20;

// The most partitions taken from one table: the 128 entries of the arrays the tools write.
// (More would pass what the volume list can count, and no letters are left for them.)
constexpr size_t kMaxGptPartitions = 128;

// One used entry, in table order. Sectors are 512-byte ones, whatever the table counts in.
struct GptPartition {
  uint64_t FirstSector = 0;
  uint64_t LastSector = 0;  // inclusive
  uint64_t EntrySector = 0;  // the sector of the entry array that holds the entry
  std::array<uint8_t, 16> TypeGuid{};  // as stored
  uint64_t Attributes = 0;
};

// Whether Windows gives the partition a drive letter: a basic data partition that is neither
// hidden nor kept from a letter by its attributes.
bool GetsDriveLetter(const GptPartition& g);

// The CRC-32 of the GUID table (and of zip and Ethernet): reflected, polynomial 0xEDB88320.
uint32_t Crc32(const uint8_t* data, size_t size);

// Whether a master boot record points to a GUID table: one of its entries has type 0xEE, the
// only one of a protective record, or beside the entries of a hybrid one.
bool HasGptEntry(const platform::Bytes& mbr);

// The GUID table's partitions of the drive open as the system handle, whose logical sectors
// are `sectorBytes` long and `sectors` in number: from the primary header at logical sector 1,
// or from the backup header at the last one when the primary fails its checks. False when
// neither header holds. Entries that are reversed, that reach past the disk's end, or that
// overlap an entry taken before them, are left out; the first kMaxGptPartitions of the others
// are taken.
bool ReadGptPartitions(Program& p, uint64_t sectors, uint32_t sectorBytes,
                       std::vector<GptPartition>& out);

// The partitions of a header and its entry array (as bytes), for the tests: the same checks.
// `headerSector` is where the header was read; sectors are logical ones of `sectorBytes`.
bool GptPartitionsOf(const platform::Bytes& header, uint64_t headerSector,
                     const std::vector<uint8_t>& entries, uint64_t sectors,
                     std::vector<GptPartition>& out, uint32_t sectorBytes = 512);

}  // namespace vexa::disk
