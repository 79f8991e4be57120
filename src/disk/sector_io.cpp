#include "disk/sector_io.h"

#include <cmath>

#include "model/program.h"

namespace vexa::disk {

void SectorToOffset(DiskState& d) {
  // Sector numbers are doubles so that positions beyond 4 GiB reach the seek without loss.
  // A position outside the 64-bit range is damage (a cluster number of 2^54 or a run before
  // the disk's start): it gets no position, so that the read fails rather than going to
  // another sector.
  constexpr double kEnd = 9223372036854775808.0;  // 2^63
  const double b = d.SeekSector * 512.0;
  if (!(b >= 0) || !(b < kEnd)) {
    d.SeekHigh = -1;
    d.SeekLow = -1;
    return;
  }
  const double high = std::floor(b / 4294967296.0);
  double low = b - high * 4294967296.0;
  if (low > 2147483647.0) low -= 4294967296.0;
  d.SeekHigh = int32_t(high);
  d.SeekLow = int32_t(low);
}

void ReadBytesInto(Program& p, Side side, double sector, uint32_t bytes, uint8_t* dst,
                   size_t dstSize) {
  DiskState& d = p.disk;
  int32_t h = d.side[size_t(idx(side))].Handle;
  d.SeekSector = sector;
  SectorToOffset(d);
  d.LastResult = p.io.SetFilePointer(h, d.SeekLow, &d.SeekHigh);
  // A seek that failed leaves the handle where the last read left it: reading there would
  // hand back another sector's bytes.
  if (d.LastResult == 0 || !dst || bytes > dstSize) {
    d.BytesRead = 0;
    d.LastResult = 0;
    return;
  }
  d.LastResult = p.io.ReadFile(h, dst, bytes, &d.BytesRead);
}

void ReadSectorsInto(Program& p, Side side, double sector, int32_t count, uint8_t* dst,
                     size_t dstSize, size_t byteOffset) {
  if (count < 0 || byteOffset > dstSize ||
      uint64_t(count) * kSectorBytes > uint64_t(dstSize - byteOffset)) {
    p.disk.LastResult = 0;
    p.disk.BytesRead = 0;
    return;
  }
  ReadBytesInto(p, side, sector, uint32_t(count) * kSectorBytes, dst ? dst + byteOffset : nullptr,
                dstSize - byteOffset);
}

void ReadSectors(Program& p, Side side, double sector, int32_t count, size_t byteOffset) {
  auto& buf = p.disk.side[size_t(idx(side))].Buffer;
  ReadSectorsInto(p, side, sector, count, buf.data(), buf.size(), byteOffset);
}

void ReadPartitionSectorsInto(Program& p, Side side, uint64_t partitionStart, double sector,
                              int32_t count, uint8_t* dst, size_t dstSize, size_t byteOffset) {
  if (!(sector >= 0)) {
    p.disk.LastResult = 0;
    p.disk.BytesRead = 0;
    return;
  }
  ReadSectorsInto(p, side, sector + partitionStart, count, dst, dstSize, byteOffset);
}

void ReadPartitionSectors(Program& p, Side side, uint64_t partitionStart, double sector,
                          int32_t count, size_t byteOffset) {
  auto& buf = p.disk.side[size_t(idx(side))].Buffer;
  ReadPartitionSectorsInto(p, side, partitionStart, sector, count, buf.data(), buf.size(),
                           byteOffset);
}

double DeviceSectors(Program& p, Side side) {
  uint64_t bytes = 0;
  if (!p.io.GetLengthInfo(p.disk.side[size_t(idx(side))].Handle, &bytes)) return 0;
  return double(bytes / kSectorBytes);
}

platform::Bytes ReadOneSector(Program& p, double sector) {
  SizeBuffer(p.disk.SystemBuffer(), kSectorBytes);
  ReadSectors(p, Side::System, sector, 1);
  return platform::Bytes(p.disk.SystemBuffer());
}

int32_t OpenPhysicalDrive(Program& p, int driveNumber, Side side) {
  int32_t h = p.io.CreateFileA(platform::physicalDriveName(driveNumber));
  p.disk.side[size_t(idx(side))].Handle = h;
  return h;
}

int32_t OpenBackupSide(Program& p, int driveNumber) {
  DiskState& d = p.disk;
  // A backup handle of its own left from before is closed first: no handle outlives its step.
  if (d.BackupOwnHandle) {
    if (d.BackupHandle() != -1 && d.BackupHandle() != d.SystemHandle())
      p.io.CloseHandle(d.BackupHandle());
    d.BackupOwnHandle = false;
  }
  const std::string name = platform::backupDriveName(driveNumber);
  if (p.io.opener() && p.io.opener()->mapped(name)) {
    // Named but not readable: that side reads nothing, rather than the drive itself.
    const int32_t own = p.io.CreateFileA(name);
    d.BackupHandle() = own;
    d.BackupOwnHandle = own != -1;
    return own;
  }
  if (d.SystemHandle() != -1) return d.BackupHandle() = d.SystemHandle();
  // Nothing open on the system side (the integrity check reads the backup side alone).
  const int32_t h = p.io.CreateFileA(platform::physicalDriveName(driveNumber));
  d.BackupHandle() = h;
  d.BackupOwnHandle = h != -1;
  return h;
}

int32_t OpenVolume(Program& p, char letter) {
  int32_t h = p.io.CreateFileA(platform::volumeName(letter));
  p.disk.SystemHandle() = h;
  return h;
}

void CloseDrive(Program& p, Side side) {
  DiskState& d = p.disk;
  auto& mine = d.side[size_t(idx(side))].Handle;
  auto& other = d.side[size_t(1 - idx(side))].Handle;
  if (mine != -1) {
    p.io.CloseHandle(mine);
    if (other == mine) other = -1;
    mine = -1;
  }
  // The backup side's own handle goes with the drive it stands beside.
  if (d.BackupOwnHandle) {
    if (d.BackupHandle() != -1) p.io.CloseHandle(d.BackupHandle());
    d.BackupHandle() = -1;
    d.BackupOwnHandle = false;
  }
}

void SizeBuffer(std::vector<uint8_t>& buffer, size_t bytes) { buffer.assign(bytes, 0); }

}  // namespace vexa::disk
