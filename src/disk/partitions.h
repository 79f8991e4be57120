// The partition tables of the system disks, each partition's boot-sector layout, and the
// volume list indexed by drive letter (index 0 = C:).
#pragma once

#include <cstdint>
#include <functional>

#include "disk/boot_sector.h"
#include "disk/sector_io.h"
#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa {
struct Program;
}

namespace vexa::disk {

// Most extended boot records followed in one chain.
constexpr int kMaxChain = 24;

// RawPartitions and PartitionCount from the tables of every drive of kind 0, then each
// partition's layout from its boot sector. The order is the one Windows NT letters by: each
// drive's first primary partition (its first entry when it has none and that one holds
// sectors), then each drive's logical drives in chain order, then each drive's other primary
// partitions in table order. The chain starts at the first entry of an extended type
// (IsExtendedType), in whichever of the four it stands; a second such entry is passed over.
// Starts come from the entries' start fields. The chain is followed only through link entries
// of an extended type, and a record without the table signature ends it with no entry.
//
// A master boot record with an entry of type 0xEE (a protective or a hybrid one) whose GUID
// table holds is read as that table: its partitions in table order, those Windows letters
// (GetsDriveLetter) in RawPartitions and the others in UnletteredPartitions. Where no drive has
// a partition that gets a letter (a disk of another system alone), the unlettered partitions
// whose file system the program reads are lettered after all, in table order. A drive whose
// sector 0 is a volume's boot sector and no table (WhatSectorZeroHolds) is one partition that
// covers it. Tables count in the drive's logical sectors (PhysicalDrive::BytesPerSector); the
// partitions' sector numbers are 512-byte ones. Enables the Configure and Logical menus when a
// partition was found.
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
// The boot-sector fields of a partition: what it holds (Holds), the type it is read as
// (TypeForContents), its serial and its FAT16, FAT32 or NTFS layout by that type, with
// StartSector from PartitionStartSector. A volume's own sectors (its bytes-per-sector field)
// become 512-byte ones. A volume without a table takes its FAT's size from its boot sector.
void ApplyBootSector(Partition& entry, const platform::Bytes& boot);
// The volume's own sectors of an NTFS cluster from its boot-sector byte (a count up to 0x80, a
// negative power of two above it), for sectors of `sectorBytes`; 0 for a cluster above 2 MiB,
// which no volume has.
uint16_t NtfsClusterSectors(uint8_t clusterByte, uint32_t sectorBytes = kSectorBytes);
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
// behind its table; sector 0 for a volume without a table.
uint64_t PartitionStartSector(const Partition& entry);
// What a disk's sector 0 holds: a partition table, the boot sector of a volume that covers
// the disk (a "superfloppy", a partition's own image), or neither.
enum class SectorZero { Table, Volume, Nothing };
// A table when the sector ends in the table signature and its entries are plausible for a disk
// of `sectors` logical sectors: each entry's boot flag 0 or 0x80, each used entry (one with
// sectors) inside the disk (a protective entry's 2^32 - 1 sectors stand for the whole disk),
// and at least one used entry, in any of the four. Else a volume when it is the boot sector of
// a file system (ParseBootSector names one).
SectorZero WhatSectorZeroHolds(const platform::Bytes& sector, uint64_t sectors);

// The logical sector of the disk open as the system handle, `deviceBytes` long, where the
// device itself does not say: 4096 where its tables are found in 4096-byte sectors and not in
// 512-byte ones (the GUID header at byte 4096 and not at 512; a master boot record whose
// first partition's boot sector lies at the entry's start in 4096-byte sectors and says it has
// sectors of 4096 bytes); else 512.
uint32_t TableSectorBytes(Program& p, uint64_t deviceBytes);
// The same over any device: `sectorAt` gives the 512-byte sector of a number (zeros where it
// cannot be read).
uint32_t TableSectorBytes(const std::function<platform::Bytes(uint64_t)>& sectorAt,
                          uint64_t deviceBytes);

// The volume serial of a boot sector read for a partition of the given type: where the file
// system its boot sector names keeps it, or, when it names none, where the type would; 0 for
// types that carry none the program knows.
uint32_t SerialForType(uint16_t fsType, const platform::Bytes& boot);
// Whether the program knows where a volume of this type keeps its serial.
bool HasKnownSerial(uint16_t fsType);

}  // namespace vexa::disk
