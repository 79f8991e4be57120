// Physical drive discovery: the drive list with geometry, size, kind and backup pairing.
#pragma once

#include <cstdint>

namespace vexa {
struct Program;
}

namespace vexa::disk {

// Fills p.disk.PhysicalDrives and DriveCount: drives 0, 1, ... up to the first one that does
// not open (at most 48), their geometry and size, their kind from the first sectors, and the
// pairing of system disks with the backup disks that carry their identity. Sets
// SystemMenuEnabled when a drive was found. Every drive is closed again when its piece of
// work ends.
void DiscoverDrives(Program& p);

// Size in megabytes of a million bytes, rounded to the nearest (a half to the even
// neighbour), saturated to the 32-bit range.
int32_t DriveSizeMB(int64_t cylinders, int64_t tracksPerCylinder, int64_t sectorsPerTrack);

}  // namespace vexa::disk
