// Devices behind the drive map, and the Win32-shaped calls the readers make on them.
//
// The program addresses disks by the names "\\.\PhysicalDrive<n>" and "\\.\<letter>:".
// A DeviceOpener turns such a name into a read-only Device; the default opener is the
// drive map (VEXATOUR_DRIVES, VEXATOUR_VOLUMES, or the machine's whole-disk block
// devices). Win32Io keeps a handle table with a file pointer per handle, so that the
// readers can keep the seek-then-read shape and the result values they store.
// There is no write call anywhere in this layer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vexa::platform {

// The drive-geometry query's 24 bytes, decoded.
struct Geometry {
  int64_t cylinders = 0;
  int32_t mediaType = 0;  // 11 removable medium, 12 fixed disk
  uint32_t tracksPerCylinder = 0;
  uint32_t sectorsPerTrack = 0;
  // The logical sector of a block device (512 or 4096); 0 where the device does not say, as a
  // file does: its tables say then.
  uint32_t bytesPerSector = 512;
};

constexpr int32_t kMediaRemovable = 11;
constexpr int32_t kMediaFixed = 12;

class Device {
 public:
  virtual ~Device() = default;
  virtual uint64_t size() const = 0;
  // Reads exactly n bytes at byte position pos straight into buf. A read that would pass the
  // end fails and leaves buf untouched; one that the device refuses part way (a bad sector)
  // fails and leaves the n bytes at buf zero, never some of them read and some stale.
  virtual bool readAt(uint64_t pos, uint8_t* buf, size_t n) = 0;
  virtual Geometry geometry() const = 0;
};

// A file or block device opened O_RDONLY | O_CLOEXEC.
class FileDevice : public Device {
 public:
  // Returns null and sets *why (errno text) when the path cannot be opened, and *error to
  // the open's errno (0 for a path that opened but is neither a file nor a block device).
  static std::unique_ptr<FileDevice> open(const std::string& path, std::string* why,
                                          int* error = nullptr);
  ~FileDevice() override;
  uint64_t size() const override { return size_; }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override;
  Geometry geometry() const override { return geometry_; }
  int fd() const { return fd_; }

 private:
  FileDevice(int fd, uint64_t size, Geometry g) : fd_(fd), size_(size), geometry_(g) {}
  // Reads from this size on ask the system first whether they fall in a hole of a file.
  static constexpr size_t kHoleRead = size_t(64) << 10;
  int fd_;
  uint64_t size_;
  bool file_ = false;  // a regular file, which may be sparse
  Geometry geometry_;
};

class DeviceOpener {
 public:
  virtual ~DeviceOpener() = default;
  // name is "\\.\PhysicalDrive<n>", "\\.\BackupDrive<n>" or "\\.\<L>:" (backslashes as in
  // the Win32 name).
  virtual std::unique_ptr<Device> open(const std::string& name, std::string* why) = 0;
  // Whether the name leads somewhere, opened or not: a backup side that is mapped but cannot
  // be opened reads nothing rather than the drive itself.
  virtual bool mapped(const std::string& /*name*/) const { return false; }
};

// What the command line names in place of the drive settings: each part that is set takes
// the place of its setting whole (an option wins over its variable) in every map read from
// the environment afterwards.
struct DriveOverrides {
  bool drivesSet = false;  // the drives in order: VEXATOUR_DRIVES
  std::vector<std::string> drives;
  bool backupsSet = false;  // the backup sides in order, "" keeping a drive's: VEXATOUR_BACKUP_DRIVES
  std::vector<std::string> backups;
  bool volumesSet = false;  // the letters: VEXATOUR_VOLUMES
  std::map<char, std::string> volumes;
};
void SetDriveOverrides(DriveOverrides overrides);

// What stands for each drive number and each letter.
class DriveMap : public DeviceOpener {
 public:
  // From the environment: VEXATOUR_DRIVES (colon-separated paths) or, without it, the
  // whole-disk block devices of the machine; VEXATOUR_VOLUMES ("C=path,D=path");
  // VEXATOUR_BACKUP_DRIVES (colon-separated paths, an empty member for none): what drive n's
  // backup side reads instead of drive n.
  static DriveMap fromEnvironment();
  // The machine's whole-disk block devices (/sys/block, no partitions, loop, ram or zram
  // devices without media), in name order.
  static std::vector<std::string> defaultDrives();

  DriveMap() = default;
  DriveMap(std::vector<std::string> drives, std::map<char, std::string> volumes,
           std::vector<std::string> backups = {})
      : drives_(std::move(drives)), volumes_(std::move(volumes)), backups_(std::move(backups)) {}

  const std::vector<std::string>& drives() const { return drives_; }
  const std::vector<std::string>& backups() const { return backups_; }
  const std::map<char, std::string>& volumes() const { return volumes_; }

  // Opens drives and volumes read only; says nothing (the programs look at every path of the
  // map before they read, and say what is wrong with each: disk/device_check.h).
  std::unique_ptr<Device> open(const std::string& name, std::string* why) override;
  bool mapped(const std::string& name) const override { return !pathFor(name).empty(); }

  // Where a Win32 name leads: the path mapped for it, or empty. A backup name leads only where
  // the backup setting has a member for its drive.
  std::string pathFor(const std::string& name) const;
  // Why there is no drive 0 when the map has no path for it: where the list came from.
  std::string noDriveReason() const;

 private:
  std::vector<std::string> drives_;
  std::map<char, std::string> volumes_;
  std::vector<std::string> backups_;  // drive n's backup side; empty: the drive itself
  bool fromSetting_ = false;  // the drives came from VEXATOUR_DRIVES or --drive
  bool fromOption_ = false;   // from --drive
};

// Parses "\\.\PhysicalDrive<n>" into n, or returns -1.
int physicalDriveNumber(const std::string& name);
// Parses "\\.\<L>:" into the upper-case letter, or returns 0.
char volumeLetter(const std::string& name);
std::string physicalDriveName(int n);
// The backup side of drive n: "\\.\BackupDrive<n>", which the drive map opens only when its
// backup setting names an image or device for drive n.
std::string backupDriveName(int n);
// Parses "\\.\BackupDrive<n>" into n, or returns -1.
int backupDriveNumber(const std::string& name);
std::string volumeName(char letter);

// The geometry record GetDriveGeometry fills: byte offsets, little-endian.
namespace geometry {
constexpr size_t kCylinders = 0;           // u64
constexpr size_t kMediaType = 8;           // u32
constexpr size_t kTracksPerCylinder = 12;  // u32
constexpr size_t kSectorsPerTrack = 16;    // u32
constexpr size_t kBytesPerSector = 20;     // u32
constexpr size_t kBytes = 24;
}  // namespace geometry

// Win32-shaped calls over a handle table. Handles are small positive numbers; -1 is the
// failed open. Results: non-zero on success, 0 on failure.
class Win32Io {
 public:
  explicit Win32Io(DeviceOpener* opener = nullptr) : opener_(opener) {}
  void setOpener(DeviceOpener* opener) { opener_ = opener; }
  DeviceOpener* opener() const { return opener_; }

  int32_t CreateFileA(const std::string& name);
  // FILE_BEGIN only: the position becomes high * 2^32 + (uint32)low.
  int32_t SetFilePointer(int32_t handle, int32_t low, int32_t* high);
  // Reads n bytes at the handle's position into buf. A short read past the end fails and
  // leaves buf untouched, one the device refuses leaves the n bytes zero (Device::readAt); on
  // success the position moves on by n.
  int32_t ReadFile(int32_t handle, uint8_t* buf, uint32_t n, uint32_t* bytesRead);
  // IOCTL_DISK_GET_LENGTH_INFO: the device's size in bytes into *bytes; 0 for a handle that is
  // not open.
  int32_t GetLengthInfo(int32_t handle, uint64_t* bytes);
  int32_t CloseHandle(int32_t handle);
  // IOCTL_DISK_GET_DRIVE_GEOMETRY into 24 bytes (little-endian layout of DISK_GEOMETRY).
  int32_t GetDriveGeometry(int32_t handle, uint8_t out[geometry::kBytes]);
  int32_t GetMediaType(int32_t handle);

  size_t openHandles() const { return handles_.size(); }
  Device* device(int32_t handle);

 private:
  struct Open {
    std::unique_ptr<Device> dev;
    uint64_t pos = 0;
  };
  DeviceOpener* opener_;
  std::map<int32_t, Open> handles_;
  int32_t next_ = 1;
};

}  // namespace vexa::platform
