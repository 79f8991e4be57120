#include "disk/sector_io.h"

#include <cmath>

#include "model/program.h"

namespace vexa::disk {

void SectorToOffset(DiskState& d) {
  // Sector numbers are doubles so that positions beyond 4 GiB reach the seek without loss;
  // a negative or non-finite sector seeks to 0 rather than to an undefined position.
  double b = d.SeekSector * 512.0;
  if (!(b >= 0) || !std::isfinite(b)) b = 0;
  double high = std::floor(b / 4294967296.0);
  if (high > 2147483647.0) high = 2147483647.0;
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
  if (!dst || bytes > dstSize) {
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

int32_t OpenVolume(Program& p, char letter) {
  int32_t h = p.io.CreateFileA(platform::volumeName(letter));
  p.disk.SystemHandle() = h;
  return h;
}

void CloseDrive(Program& p, Side side) {
  auto& mine = p.disk.side[size_t(idx(side))].Handle;
  auto& other = p.disk.side[size_t(1 - idx(side))].Handle;
  if (mine != -1) {
    p.io.CloseHandle(mine);
    if (other == mine) other = -1;
    mine = -1;
  }
}

void SizeBuffer(std::vector<uint8_t>& buffer, size_t bytes) { buffer.assign(bytes, 0); }

}  // namespace vexa::disk
