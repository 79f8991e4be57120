// The partition tables of the system disks, each partition's boot-sector layout, and the
// volume list indexed by drive letter (index 0 = C:).
#pragma once

#include <cstdint>

#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa {
struct Program;
}

namespace vexa::disk {

// Most extended boot records followed in one chain.
constexpr int kMaxChain = 24;

// RawPartitions and PartitionCount from the master boot record and the extended chain of
// every drive of kind 0 (or, behind a protective record, its GUID table's partitions in table
// order), then each partition's layout from its boot sector. The order is the one Windows NT
// letters by: each drive's first primary partition (its first entry when it has none), then
// each drive's logical drives in chain order, then each drive's other primary partitions in
// table order. The chain starts at the first entry of an extended type (IsExtendedType), in
// whichever of the four it stands; a second such entry is passed over. Starts come from the
// entries' start fields. The chain is followed only through link entries of an extended type,
// and a record without the table signature ends it with no entry. Enables the Configure and
// Logical menus when a partition was found.
void ReadPartitionTables(Program& p);

// VolumeList (indexes 0..PartitionCount) from RawPartitions by matching volume serials
// against the volumes C:, D:, ...; sizes p.Backups to match. A partition of a type without a
// known serial place (serial 0) matches no volume by serial: it takes the letter of its own
// index in the table when that letter is still free, and no other; and that letter goes to
// no other partition (unless its volume does not open, which gives it the table's entry).
void BuildVolumeList(Program& p);

// The fields of a table sector's entry `entry` (0 to 3; the first by default): type, heads,
// sectors per track, sector count and cylinders.
Partition TableEntry(const platform::Bytes& sector, size_t entry = 0);
// Round((sectors + spt) / (heads * spt)), a half to the even neighbour; 0 when heads or spt
// is 0.
int32_t PartitionCylinders(uint64_t sectors, uint16_t heads, uint16_t spt);
// The boot-sector fields of a partition of entry.FsType (serial, FAT16, FAT32 or NTFS layout),
// with StartSector from PartitionStartSector.
void ApplyBootSector(Partition& entry, const platform::Bytes& boot);
// Sectors of an NTFS cluster from its boot-sector byte (a count up to 0x80, a negative power of
// two above it); 0 for a cluster above 2 MiB, which no volume has.
uint16_t NtfsClusterSectors(uint8_t clusterByte);
// Sectors of an NTFS file record or index buffer from its boot-sector byte (a signed count of
// clusters, or a negative power of two in bytes); 0 for a size no volume can have (under one
// sector, above 64 KiB, or 0), which leaves the volume's folders unreadable.
uint32_t NtfsSizeSectors(uint8_t sizeByte, uint16_t clusterSectors);
// The FAT16 data-area cluster count; 0 when the layout leaves no data area.
uint32_t Fat16ClusterCount(const Partition& entry);
// The FAT32 data-area cluster count: the sectors behind the FATs in whole clusters, no more
// than the FAT has entries for; 0 when the layout leaves no data area.
uint32_t Fat32ClusterCount(const Partition& entry);
// The device sector of a partition's boot sector: a GUID entry's first sector; a boot record
// entry's start field from its table's sector; for an entry without a start field, one track
// behind its table.
uint64_t PartitionStartSector(const Partition& entry);
// Whether a boot sector is a FAT32 volume's: 0 sectors per FAT in the 16-bit field and some
// in the 32-bit one. A FAT32-typed partition without such a boot sector gets no layout.
bool IsFat32Boot(const platform::Bytes& boot);
// The file-system type of a GUID table's partition from its boot sector: NTFS, FAT32 (as
// type 0x0C), FAT16 (as type 6) and FAT12 by their names; kFsGpt for anything else.
uint16_t FsTypeOfBootSector(const platform::Bytes& boot);
// The volume serial of a boot sector read for a partition of the given type; 0 for types
// that carry none the program knows.
uint32_t SerialForType(uint16_t fsType, const platform::Bytes& boot);
// Whether the program knows where a volume of this type keeps its serial.
bool HasKnownSerial(uint16_t fsType);

}  // namespace vexa::disk
