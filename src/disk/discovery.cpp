#include "disk/discovery.h"

#include <cmath>
#include <cstdint>
#include <limits>

#include "disk/sector_io.h"
#include "platform/bytes.h"
#include "model/program.h"

namespace vexa::disk {

namespace {

constexpr int kMaxDrives = 48;

// The geometry query reports wider values than the drive record holds; a value that does not
// fit is held at the largest the field can take rather than wrapping to a negative number.
int16_t Clamp16(uint64_t v) {
  return v > uint64_t(std::numeric_limits<int16_t>::max()) ? std::numeric_limits<int16_t>::max()
                                                           : int16_t(v);
}
int32_t Clamp32(int64_t v) {
  if (v > int64_t(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  if (v < 0) return 0;
  return int32_t(v);
}


}  // namespace

int32_t DriveSizeMB(int64_t cylinders, int64_t tracksPerCylinder, int64_t sectorsPerTrack) {
  // Doubles: the product of the three may pass 64 bits on a nonsense geometry.
  double mb = double(cylinders) * double(tracksPerCylinder) * double(sectorsPerTrack) * 512.0 /
              1000000.0;
  mb = std::nearbyint(mb);  // the default rounding mode: a half goes to the even neighbour
  if (!(mb >= 0)) return 0;
  if (mb > double(std::numeric_limits<int32_t>::max())) return std::numeric_limits<int32_t>::max();
  return int32_t(mb);
}

void DiscoverDrives(Program& p) {
  DiskState& d = p.disk;
  SizeBuffer(d.SystemBuffer(), kSectorBytes);
  d.DriveCount = 0;
  d.PhysicalDrives.clear();

  for (int n = 0; n < kMaxDrives; ++n) {
    int32_t h = OpenPhysicalDrive(p, n);
    if (h == -1) break;  // drives after the first gap are not looked for
    PhysicalDrive drive;
    uint8_t g[24] = {};
    d.LastResult = p.io.GetDriveGeometry(h, g);
    platform::Bytes geo(g, sizeof g);
    drive.Cylinders = Clamp32(int64_t(geo.u64(0) > uint64_t(INT64_MAX) ? INT64_MAX : geo.u64(0)));
    drive.MediaType = Clamp16(geo.u32(8));
    drive.TracksPerCylinder = Clamp16(geo.u32(12));
    drive.SectorsPerTrack = Clamp16(geo.u32(16));
    drive.SizeMB = DriveSizeMB(drive.Cylinders, drive.TracksPerCylinder, drive.SectorsPerTrack);
    drive.BackupLink = int16_t(n + 1);
    d.PhysicalDrives.push_back(drive);
    d.DriveCount++;
    CloseDrive(p);
  }

  if (d.DriveCount == 0) return;
  d.SystemMenuEnabled = true;

  for (int n = 0; n < d.DriveCount; ++n) {
    PhysicalDrive& drive = d.PhysicalDrives[size_t(n)];
    OpenPhysicalDrive(p, n);
    platform::Bytes mbr = ReadOneSector(p, 0);
    uint8_t type = mbr.u8(450);
    uint32_t s = mbr.u32(458);
    if (mbr.u8(510) == 0x55 && mbr.u8(511) == 0xAA && drive.MediaType != platform::kMediaRemovable &&
        s != 0) {
      drive.DriveKind = 0;
      // The first partition's boot sector: the first sector of the second track.
      platform::Bytes boot = ReadOneSector(p, double(drive.SectorsPerTrack));
      if (type == 4 || type == 6)
        drive.SystemIdentity = boot.u32(39);
      else if (type == 7)
        drive.SystemIdentity = boot.u32(72);
      else
        drive.SystemIdentity = s;
    } else {
      drive.DriveKind = drive.MediaType == platform::kMediaRemovable ? 2 : 1;
      platform::Bytes sec1 = ReadOneSector(p, 1);
      // Big-endian: byte 506 is the most significant.
      drive.BackupIdentity = double((uint32_t(sec1.u8(506)) << 24) | (uint32_t(sec1.u8(507)) << 16) |
                                    (uint32_t(sec1.u8(508)) << 8) | uint32_t(sec1.u8(509)));
    }
    CloseDrive(p);
  }

  // Pairing: the last backup disk that carries a system disk's identity wins.
  for (auto& sys : d.PhysicalDrives) {
    if (sys.DriveKind != 0 || sys.SystemIdentity == 0) continue;
    for (int j = 0; j < d.DriveCount; ++j)
      if (d.PhysicalDrives[size_t(j)].BackupIdentity == sys.SystemIdentity)
        sys.BackupLink = int16_t(j + 1);
  }
}

}  // namespace vexa::disk
