#include "disk/discovery.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "disk/boot_sector.h"
#include "disk/layout.h"
#include "disk/partitions.h"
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
    namespace geo_at = platform::geometry;
    uint8_t g[geo_at::kBytes] = {};
    d.LastResult = p.io.GetDriveGeometry(h, g);
    platform::Bytes geo(g, sizeof g);
    const uint64_t cylinders = geo.u64(geo_at::kCylinders);
    drive.Cylinders = Clamp32(int64_t(cylinders > uint64_t(INT64_MAX) ? INT64_MAX : cylinders));
    drive.MediaType = Clamp16(geo.u32(geo_at::kMediaType));
    drive.TracksPerCylinder = Clamp16(geo.u32(geo_at::kTracksPerCylinder));
    drive.SectorsPerTrack = Clamp16(geo.u32(geo_at::kSectorsPerTrack));
    drive.SizeMB = DriveSizeMB(drive.Cylinders, drive.TracksPerCylinder, drive.SectorsPerTrack);
    // 0 where the device does not say (an image): its tables say then, below.
    drive.BytesPerSector = geo.u32(geo_at::kBytesPerSector);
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
    const uint64_t bytes = uint64_t(DeviceSectors(p, Side::System)) * kSectorBytes;
    // The unit the drive's tables count in: the device's own sector, or the one its tables
    // are found in.
    if (drive.BytesPerSector == 0) drive.BytesPerSector = TableSectorBytes(p, bytes);
    const uint32_t scale = std::max<uint32_t>(drive.BytesPerSector / kSectorBytes, 1);
    platform::Bytes mbr = ReadOneSector(p, 0);
    const SectorZero holds = WhatSectorZeroHolds(mbr, bytes / (uint64_t(scale) * kSectorBytes));
    if (holds != SectorZero::Nothing && drive.MediaType != platform::kMediaRemovable) {
      drive.DriveKind = 0;
      if (holds == SectorZero::Volume) {
        drive.SystemIdentity = ParseBootSector(mbr).serial;
      } else {
        // The first used entry's partition (of the four): its boot sector where the entry's
        // start field puts it, or, for an entry without one, the first sector of the second
        // track.
        size_t k = 0;
        while (k < 3 && mbr.u32(EntryField(k, mbr_entry::kSectorCount)) == 0) ++k;
        const uint8_t type = mbr.u8(EntryField(k, mbr_entry::kType));
        const uint32_t s = mbr.u32(EntryField(k, mbr_entry::kSectorCount));
        const uint32_t start = mbr.u32(EntryField(k, mbr_entry::kFirstSector));
        platform::Bytes boot = ReadOneSector(
            p, start != 0 ? double(uint64_t(start) * scale) : double(drive.SectorsPerTrack));
        drive.SystemIdentity = IsFat16(type) || type == kFsNtfs ? SerialForType(type, boot) : s;
      }
    } else {
      drive.DriveKind = drive.MediaType == platform::kMediaRemovable ? 2 : 1;
      platform::Bytes sec1 = ReadOneSector(p, 1);
      // Big-endian: the first byte is the most significant.
      constexpr size_t at = backup_mark::kIdentity;
      drive.BackupIdentity =
          double((uint32_t(sec1.u8(at)) << 24) | (uint32_t(sec1.u8(at + 1)) << 16) |
                 (uint32_t(sec1.u8(at + 2)) << 8) | uint32_t(sec1.u8(at + 3)));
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
