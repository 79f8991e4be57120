// A look at every file and device the drive map names, before anything is read from them:
// each opens, is not empty, is as long as its partition table or boot sector says, and holds
// a table or a volume this program reads. The programs say what is wrong with each (the
// inspector as its error, the windows program on standard error and, where no drive can be
// read at all, in a message), rather than showing empty panes or zeros as if they were a disk.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

namespace vexa::disk {

// What a path stands for.
enum class DeviceRole { Drive, Backup, Volume };

struct DeviceCheck {
  std::string path;
  std::string role;     // "drive 0", "backup of drive 0", "volume C:"
  std::string problem;  // what is wrong, in a few words ("is empty"); empty when nothing is
  int openError = 0;    // the open's errno (EACCES, ENOENT, ...); 0 when it opened
  // A drive or backup image that holds partitions: a partition table, or a volume that covers
  // it (one partition).
  bool partitioned = false;
};

// One path, opened read only and closed again.
DeviceCheck CheckDevice(const std::string& path, DeviceRole role);

struct MapCheck {
  // The drives the programs read (up to the first gap), in order; then the backup images of
  // those drives; then the lettered volumes.
  std::vector<DeviceCheck> paths;
  size_t drives = 0;
  // Set when the map has no path for drive 0: why (platform::DriveMap::noDriveReason).
  std::string noDrive;

  bool anyProblem() const;
  // No drive can be read at all: there is none, or each has a problem.
  bool noDriveReadable() const;
};
MapCheck CheckDriveMap(const platform::DriveMap& map);

// "PATH (ROLE): PROBLEM", the line the programs print after their name.
std::string ProblemLine(const DeviceCheck& c);

}  // namespace vexa::disk
