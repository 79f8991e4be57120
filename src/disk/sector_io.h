// Sector access on the two sides: seek positions, reads into the side buffers, and the
// open-at-start, close-at-end rule for physical drives.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa {
struct Program;
}

namespace vexa::disk {

constexpr uint32_t kSectorBytes = 512;

// From SeekSector: SeekHigh = whole part of B / 2^32, SeekLow = the low 32 bits as a signed
// value (B = SeekSector * 512). A sector whose byte position is not in 0 .. 2^63 - 1 (negative,
// not a number, or too far out) has none: both halves become -1, which no seek accepts.
void SectorToOffset(DiskState& d);

// Seeks the side's handle to `sector` (a device sector) and reads `count` sectors into the
// side's buffer at `byteOffset`. Both results go to LastResult. A read that would not fit in
// the buffer, a negative count, a sector that has no seek position (the read fails, it never
// lands on another sector) or a read past the device's end leaves the buffer as it was; a
// read the device refuses part way leaves zeros in its place.
void ReadSectors(Program& p, Side side, double sector, int32_t count, size_t byteOffset = 0);
// The same into another byte array (a FAT copy, the volume bitmap), at `byteOffset`.
void ReadSectorsInto(Program& p, Side side, double sector, int32_t count, uint8_t* dst,
                     size_t dstSize, size_t byteOffset = 0);
// The same at a sector relative to a partition whose first device sector is
// `partitionStart`. A sector before the partition (a negative one, from a damaged run list)
// is damage: the read fails and leaves the buffer as it was.
void ReadPartitionSectors(Program& p, Side side, uint64_t partitionStart, double sector,
                          int32_t count, size_t byteOffset = 0);
void ReadPartitionSectorsInto(Program& p, Side side, uint64_t partitionStart, double sector,
                              int32_t count, uint8_t* dst, size_t dstSize, size_t byteOffset = 0);
// Reads `bytes` (not necessarily whole sectors) at the device position of `sector`.
void ReadBytesInto(Program& p, Side side, double sector, uint32_t bytes, uint8_t* dst,
                   size_t dstSize);

// The whole sectors of the device behind the side's handle; 0 when the handle is not open.
// The walks over run lists stop here: no sector at or past it can be read.
double DeviceSectors(Program& p, Side side);

// Reads one device sector into a freshly zeroed system buffer and returns a view of it, so
// that a failed read gives zeros and never the sector read before.
platform::Bytes ReadOneSector(Program& p, double sector);

// Opens "\\.\PhysicalDrive<n>" read only as the side's handle; returns the handle or -1.
int32_t OpenPhysicalDrive(Program& p, int driveNumber, Side side = Side::System);
// The backup side of drive `driveNumber`: its own handle when the drive map has a backup image
// or device for that drive ("\\.\BackupDrive<n>"; -1 when that one cannot be opened), else
// the system handle shared (the same drive read a second time), or, with no system handle
// open, the drive opened for the backup side alone. Returns the backup handle.
int32_t OpenBackupSide(Program& p, int driveNumber);
// Opens "\\.\<letter>:" read only as the system handle; returns the handle or -1.
int32_t OpenVolume(Program& p, char letter);
// Closes the side's handle if open, and the other side's when it names the same handle. Either
// side's close also closes a backup handle of its own that OpenBackupSide opened.
void CloseDrive(Program& p, Side side = Side::System);

// Sizes a buffer to `bytes` zeros (a step that sizes a buffer clears it).
void SizeBuffer(std::vector<uint8_t>& buffer, size_t bytes);

}  // namespace vexa::disk
