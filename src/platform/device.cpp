/*
 * Turns Win32-style disk names into read-only access to Linux files and block devices. A name goes
 * first to the drive map, which looks up a path in lists taken from the command-line overrides,
 * the environment or the machine's own disks, and then to the file device that opens that path and
 * works out its size and geometry. The Win32-shaped calls sit on top: a handle owns one opened
 * device and a file position, so a caller opens, seeks, reads and closes in that order. The
 * overrides are process-wide state and must be set before a map is built from the environment,
 * because a map keeps its own copies.
 */
#include "platform/device.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <linux/hdreg.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>

namespace vexa::platform {

namespace {

constexpr const char* kDrivePrefix = "\\\\.\\PhysicalDrive";
constexpr const char* kBackupPrefix = "\\\\.\\BackupDrive";

// The n of a name made of `prefix` and a decimal number, or -1.
int numberAfter(const std::string& name, const std::string& prefix) {
  // A bare prefix with no digits is refused here, so the loop below sees at least one digit.
  if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return -1;
  int n = 0;
  for (size_t i = prefix.size(); i < name.size(); ++i) {
    // The limit is tested before the next digit is added, so n stays at or below 1000009 and the
    // multiplication cannot overflow an int.
    if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// A colon-separated list of paths; an empty member is a gap.
std::vector<std::string> pathList(const char* text) {
  std::vector<std::string> out;
  std::stringstream ss(text);
  // getline yields an empty item between two colons but none after a final one: "a::b" gives three
  // members, "a:" gives one, and an empty text gives none.
  std::string item;
  while (std::getline(ss, item, ':')) out.push_back(item);
  return out;
}

// Files stand in as 255 heads and 63 sectors, cylinders from the size. A file has no sector
// size of its own.
Geometry fileGeometry(uint64_t size) {
  Geometry g;
  g.tracksPerCylinder = 255;
  g.sectorsPerTrack = 63;
  // One cylinder is 255 * 63 * 512 = 8225280 bytes and a partial one is dropped, so a 1 GiB image
  // reports 130 cylinders.
  g.cylinders = int64_t(size / (255ull * 63ull * 512ull));
  g.mediaType = kMediaFixed;
  g.bytesPerSector = 0;
  return g;
}

// A name without an entry directly under /sys/block, such as a partition's, fails the read and
// counts as fixed.
bool isRemovable(const std::string& devName) {
  std::ifstream f("/sys/block/" + devName + "/removable");
  int v = 0;
  return (f >> v) && v == 1;
}

}  // namespace

std::unique_ptr<FileDevice> FileDevice::open(const std::string& path, std::string* why,
                                             int* error) {
  if (error) *error = 0;
  auto failed = [&](int e) {
    if (why) *why = std::strerror(e);
    if (error) *error = e;
  };
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    failed(errno);
    return nullptr;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    // errno has to be taken before close, which may overwrite it.
    failed(errno);
    ::close(fd);
    return nullptr;
  }
  uint64_t size = 0;
  Geometry g;
  if (S_ISBLK(st.st_mode)) {
    // A device whose size cannot be asked keeps size 0, and readAt then refuses every read of one
    // byte or more.
    if (ioctl(fd, BLKGETSIZE64, &size) != 0) size = 0;
    hd_geometry hg{};
    // Some drivers answer with zero heads or sectors; those would divide by zero below, so they
    // take the made-up file geometry instead.
    if (ioctl(fd, HDIO_GETGEO, &hg) == 0 && hg.heads != 0 && hg.sectors != 0) {
      g.tracksPerCylinder = hg.heads;
      g.sectorsPerTrack = hg.sectors;
      g.cylinders = int64_t(size / (uint64_t(hg.heads) * hg.sectors * 512ull));
      g.mediaType = kMediaFixed;
    } else {
      g = fileGeometry(size);
    }
    int logical = 0;
    // Replaces the 0 that fileGeometry leaves, so a block device always reports a sector size, 512
    // if the query fails.
    g.bytesPerSector = ioctl(fd, BLKSSZGET, &logical) == 0 && logical > 0 ? uint32_t(logical) : 512;
    // /sys/block knows the kernel's name, not a symlink's (/dev/disk/by-id/...).
    char real[PATH_MAX];
    std::string resolved = realpath(path.c_str(), real) ? std::string(real) : path;
    std::string base = resolved.substr(resolved.find_last_of('/') + 1);
    g.mediaType = isRemovable(base) ? kMediaRemovable : kMediaFixed;
  } else if (S_ISREG(st.st_mode)) {
    size = uint64_t(st.st_size);
    g = fileGeometry(size);
  } else {
    if (why) *why = "not a file or block device";
    ::close(fd);
    return nullptr;
  }
  // The constructor is private, which rules out make_unique. From here the device owns fd and its
  // destructor closes it.
  std::unique_ptr<FileDevice> dev(new FileDevice(fd, size, g));
  dev->file_ = S_ISREG(st.st_mode);
  return dev;
}

FileDevice::~FileDevice() { ::close(fd_); }

bool FileDevice::readAt(uint64_t pos, uint8_t* buf, size_t n) {
  // The order matters: once pos is known to be within size_, size_ - pos cannot wrap, whereas pos
  // + n could.
  if (pos > size_ || n > size_ - pos) return false;
  if (n == 0) return true;
  // A large read that falls in a hole of a sparse image gives its zeros without copying
  // them from the system: an image that claims terabytes reads at the pace of its data.
  if (file_ && n >= kHoleRead) {
    // SEEK_DATA gives the first offset at or after pos that holds data, and ENXIO means there is
    // none up to the end. A range only partly in a hole, or any other error, goes on to the normal
    // read. Moving the descriptor's offset does no harm, since pread takes its own.
    const off_t data = ::lseek(fd_, off_t(pos), SEEK_DATA);
    if ((data < 0 && errno == ENXIO) || (data >= 0 && uint64_t(data) >= pos + n)) {
      std::memset(buf, 0, n);
      return true;
    }
  }
  // Straight into the caller's bytes: a bitmap read can be hundreds of megabytes, and a copy
  // of it would double that. A refused read zeroes what it had put there.
  size_t done = 0;
  while (done < n) {
    ssize_t r = ::pread(fd_, buf + done, n - done, off_t(pos + done));
    if (r < 0 && errno == EINTR) continue;
    // A result of 0 is an end of file before the size recorded at opening, as when the file has
    // shrunk, and fails like an error.
    if (r <= 0) {
      std::memset(buf, 0, n);
      return false;
    }
    done += size_t(r);
  }
  return true;
}

int physicalDriveNumber(const std::string& name) { return numberAfter(name, kDrivePrefix); }
int backupDriveNumber(const std::string& name) { return numberAfter(name, kBackupPrefix); }

char volumeLetter(const std::string& name) {
  // The whole name is six characters, four of prefix, then the letter and the colon, so a longer
  // path on the volume does not match.
  if (name.size() == 6 && name.compare(0, 4, "\\\\.\\") == 0 && name[5] == ':') {
    char c = name[4];
    if (c >= 'a' && c <= 'z') c = char(c - 32);
    if (c >= 'A' && c <= 'Z') return c;
  }
  return 0;
}

std::string physicalDriveName(int n) { return kDrivePrefix + std::to_string(n); }
std::string backupDriveName(int n) { return kBackupPrefix + std::to_string(n); }
std::string volumeName(char letter) { return std::string("\\\\.\\") + letter + ":"; }

std::vector<std::string> DriveMap::defaultDrives() {
  std::vector<std::string> names;
  DIR* d = opendir("/sys/block");
  if (!d) return {};
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n == "." || n == "..") continue;
    if (n.rfind("loop", 0) == 0 || n.rfind("ram", 0) == 0 || n.rfind("zram", 0) == 0 ||
        n.rfind("dm-", 0) == 0 || n.rfind("md", 0) == 0 || n.rfind("sr", 0) == 0)
      continue;
    // A whole disk with no medium reports size 0.
    std::ifstream sz("/sys/block/" + n + "/size");
    uint64_t sectors = 0;
    if (!(sz >> sectors) || sectors == 0) continue;
    names.push_back(n);
  }
  closedir(d);
  // Shorter names come first, so sdb precedes sdaa where plain text order would not. The position
  // in this list becomes the drive number.
  std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  std::vector<std::string> paths;
  for (auto& n : names) paths.push_back("/dev/" + n);
  return paths;
}

namespace {
DriveOverrides& overrides() {
  // Built on first use, so it is ready even if another file's static initialiser asks for it.
  static DriveOverrides o;
  return o;
}
}  // namespace

void SetDriveOverrides(DriveOverrides o) { overrides() = std::move(o); }

DriveMap DriveMap::fromEnvironment() {
  const DriveOverrides& over = overrides();
  std::vector<std::string> drives;
  const char* d = std::getenv("VEXATOUR_DRIVES");
  if (over.drivesSet) {
    // An override or variable that is set but empty still wins and gives no drives; the machine's
    // disks are listed only when neither is set.
    drives = over.drives;
  } else if (d) {
    // An empty member stands for a drive that is not there (a gap).
    drives = pathList(d);
  } else {
    drives = defaultDrives();
  }
  std::map<char, std::string> volumes;
  if (const char* v = std::getenv("VEXATOUR_VOLUMES")) {
    std::stringstream ss(v);
    std::string item;
    while (std::getline(ss, item, ',')) {
      // The shortest accepted item is a letter, '=' and one character of path. Malformed items are
      // skipped, and a repeated letter keeps its last path.
      if (item.size() < 3 || item[1] != '=') continue;
      char c = item[0];
      if (c >= 'a' && c <= 'z') c = char(c - 32);
      if (c < 'A' || c > 'Z') continue;
      volumes[c] = item.substr(2);
    }
  }
  if (over.volumesSet) volumes = over.volumes;
  DriveMap map(std::move(drives), std::move(volumes));
  map.fromSetting_ = over.drivesSet || d != nullptr;
  map.fromOption_ = over.drivesSet;
  // An empty member keeps that drive's backup side on the drive itself.
  if (over.backupsSet)
    map.backups_ = over.backups;
  else if (const char* b = std::getenv("VEXATOUR_BACKUP_DRIVES"))
    map.backups_ = pathList(b);
  return map;
}

std::string DriveMap::pathFor(const std::string& name) const {
  // The three name forms exclude one another, so the first that parses decides. A number past the
  // end of its list gives an empty path, just like a gap inside it.
  int n = physicalDriveNumber(name);
  if (n >= 0) return size_t(n) < drives_.size() ? drives_[size_t(n)] : std::string();
  n = backupDriveNumber(name);
  if (n >= 0) return size_t(n) < backups_.size() ? backups_[size_t(n)] : std::string();
  char l = volumeLetter(name);
  if (l) {
    auto it = volumes_.find(l);
    return it == volumes_.end() ? std::string() : it->second;
  }
  return {};
}

std::string DriveMap::noDriveReason() const {
  // The option is tested first because fromSetting_ is also true when the drives came from it.
  return fromOption_    ? "--drive names no file for drive 0"
         : fromSetting_ ? "VEXATOUR_DRIVES names no file for drive 0"
                        : "no whole-disk block device found (set VEXATOUR_DRIVES)";
}

std::unique_ptr<Device> DriveMap::open(const std::string& name, std::string* why) {
  std::string path = pathFor(name);
  std::string reason;
  std::unique_ptr<Device> dev;
  if (path.empty()) {
    reason = physicalDriveNumber(name) >= 0   ? "no device in the drive map"
             : backupDriveNumber(name) >= 0 ? "no backup image for the drive"
                                            : "not mapped";
  } else {
    dev = FileDevice::open(path, &reason);
  }
  if (!dev && why) *why = path.empty() ? reason : path + ": " + reason;
  return dev;
}

int32_t Win32Io::CreateFileA(const std::string& name) {
  if (!opener_) return -1;
  std::string why;
  auto dev = opener_->open(name, &why);
  if (!dev) return -1;
  // Numbers only count up, so a closed handle's number is not given to a later device.
  int32_t h = next_++;
  handles_[h] = Open{std::move(dev), 0};
  return h;
}

// The pointer is borrowed from the handle table and dies when the handle is closed.
Device* Win32Io::device(int32_t handle) {
  auto it = handles_.find(handle);
  return it == handles_.end() ? nullptr : it->second.dev.get();
}

int32_t Win32Io::SetFilePointer(int32_t handle, int32_t low, int32_t* high) {
  auto it = handles_.find(handle);
  if (it == handles_.end()) return 0;
  int64_t hi = high ? *high : 0;
  if (hi < 0) return 0;
  // low is taken as unsigned, so -1 means 4294967295 and not a step back; high 1 with low 512
  // gives 4294967808. The position is not compared with the size here, so one past the end shows
  // up as a failed ReadFile.
  it->second.pos = (uint64_t(hi) << 32) | uint32_t(low);
  return 1;
}

int32_t Win32Io::ReadFile(int32_t handle, uint8_t* buf, uint32_t n, uint32_t* bytesRead) {
  if (bytesRead) *bytesRead = 0;
  auto it = handles_.find(handle);
  if (it == handles_.end() || (!buf && n)) return 0;
  // A failed read returns before the position moves, so a repeated call tries the same bytes.
  if (!it->second.dev->readAt(it->second.pos, buf, n)) return 0;
  it->second.pos += n;
  if (bytesRead) *bytesRead = n;
  return 1;
}

int32_t Win32Io::GetLengthInfo(int32_t handle, uint64_t* bytes) {
  Device* d = device(handle);
  if (!d || !bytes) return 0;
  *bytes = d->size();
  return 1;
}

// Erasing the entry destroys its device, which closes the descriptor.
int32_t Win32Io::CloseHandle(int32_t handle) { return handles_.erase(handle) ? 1 : 0; }

int32_t Win32Io::GetDriveGeometry(int32_t handle, uint8_t out[geometry::kBytes]) {
  Device* d = device(handle);
  if (!d) return 0;
  Geometry g = d->geometry();
  auto put = [&](size_t off, uint64_t v, int n) {
    // Writes the lowest byte first whatever the host's byte order: 512 in four bytes becomes 00 02
    // 00 00.
    for (int i = 0; i < n; ++i) out[off + size_t(i)] = uint8_t(v >> (8 * i));
  };
  std::memset(out, 0, geometry::kBytes);
  put(geometry::kCylinders, uint64_t(g.cylinders), 8);
  put(geometry::kMediaType, uint32_t(g.mediaType), 4);
  put(geometry::kTracksPerCylinder, g.tracksPerCylinder, 4);
  put(geometry::kSectorsPerTrack, g.sectorsPerTrack, 4);
  put(geometry::kBytesPerSector, g.bytesPerSector, 4);
  return 1;
}

int32_t Win32Io::GetMediaType(int32_t handle) {
  Device* d = device(handle);
  // 0 marks a handle that is not open, as it is neither of the two media types.
  return d ? d->geometry().mediaType : 0;
}

}  // namespace vexa::platform
