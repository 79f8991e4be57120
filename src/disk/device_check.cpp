#include "disk/device_check.h"

#include <grp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "disk/gpt.h"
#include "disk/layout.h"
#include "disk/partitions.h"
#include "disk/sector_io.h"
#include "platform/bytes.h"

namespace vexa::disk {

namespace {

// The largest count a boot record's entry can give: a protective entry says it for "the rest
// of a disk too large to count".
constexpr uint32_t kWholeRest = 0xFFFFFFFFu;

// The name of the group that owns a device ("disk" where the system has no name for it).
std::string GroupOf(const struct stat& st) {
  std::vector<char> buf(4096);
  group g{};
  group* found = nullptr;
  if (getgrgid_r(st.st_gid, &g, buf.data(), buf.size(), &found) == 0 && found) return g.gr_name;
  return "disk";
}

// Why a path does not open, as a user wants to hear it: a block device the user may not read
// says who may (root, and the device's group where its mode lets that group read).
std::string OpenProblem(const std::string& path, const std::string& why, int error) {
  struct stat st {};
  if ((error != EACCES && error != EPERM) || stat(path.c_str(), &st) != 0 || !S_ISBLK(st.st_mode))
    return why;
  if (!(st.st_mode & S_IRGRP)) return why + ": run as root";
  return why + ": run as root or as a member of the " + GroupOf(st) + " group";
}

// A volume of a boot sector's type, as a message names it; null for none the program reads.
const char* VolumeName(uint16_t fsType) {
  switch (fsType) {
    case kFsNtfs: return "an NTFS";
    case kFsFat32Lba: return "a FAT32";
    case kFsFat16: return "a FAT16";
    case kFsFat12: return "a FAT12";
  }
  return nullptr;
}

// The sectors a FAT or NTFS boot sector says its volume has.
uint64_t VolumeSectors(const platform::Bytes& boot, uint16_t fsType) {
  if (fsType == kFsNtfs) return boot.u64(ntfs_boot::kTotalSectors);
  const uint16_t small = boot.u16(fat16_boot::kTotalSectors16);
  return small != 0 ? small : boot.u32(fat16_boot::kTotalSectors32);
}

std::string Sectors(uint64_t n) { return std::to_string(n) + (n == 1 ? " sector" : " sectors"); }

// `end`: the sector after the last one the structure says there is.
std::string ShorterThan(const std::string& what, uint64_t end, uint64_t held) {
  return "is shorter than " + what + " says: sector " + std::to_string(end - 1) +
         " lies past its end (it holds " + Sectors(held) + ")";
}

bool AllZero(const platform::Bytes& b) {
  return std::all_of(b.data(), b.data() + b.size(), [](uint8_t v) { return v == 0; });
}

// The sectors a GUID table's header says the disk has (its backup header stands at the last
// one), or 0 when sector 1 holds no header that passes its check.
uint64_t GptDiskSectors(platform::Device& dev) {
  std::vector<uint8_t> s(kSectorBytes);
  if (!dev.readAt(kSectorBytes, s.data(), s.size())) return 0;
  platform::Bytes h(s);
  const uint32_t bytes = h.u32(gpt_header::kHeaderBytes);
  if (!h.matches(gpt_header::kSignature, "EFI PART", 8) || bytes < gpt_header::kMinHeaderBytes ||
      bytes > kSectorBytes)
    return 0;
  const uint32_t crc = h.u32(gpt_header::kHeaderCrc);
  std::fill_n(s.begin() + gpt_header::kHeaderCrc, 4, 0);
  if (Crc32(s.data(), bytes) != crc) return 0;
  const uint64_t last = h.u64(gpt_header::kAlternateLba);
  return last < UINT64_MAX ? last + 1 : 0;
}

// A drive or a backup image: its table, held against its size.
void CheckDisk(platform::Device& dev, const platform::Bytes& mbr, DeviceRole role,
               DeviceCheck& c) {
  const uint64_t held = dev.size() / kSectorBytes;
  const bool signature = mbr.u8(mbr::kSignature) == mbr::kSignatureFirst &&
                       mbr.u8(mbr::kSignature + 1) == mbr::kSignatureSecond;
  if (const char* volume = VolumeName(FsTypeOfBootSector(mbr))) {
    c.problem = std::string("holds ") + volume + " volume but no partition table";
    return;
  }
  if (!signature) {
    // A disk never partitioned reads as zeros: the program takes it for a backup disk.
    if (AllZero(mbr) && role == DeviceRole::Drive) return;
    c.problem = role == DeviceRole::Drive
                    ? "holds neither a partition table nor a volume this program reads"
                    : "holds no partition table";
    return;
  }
  c.table = true;
  for (size_t k = 0; k < 4; ++k) {
    const uint8_t type = mbr.u8(EntryField(k, mbr_entry::kType));
    const uint64_t first = mbr.u32(EntryField(k, mbr_entry::kFirstSector));
    const uint32_t count = mbr.u32(EntryField(k, mbr_entry::kSectorCount));
    if (type == 0 || count == 0) continue;
    if (type == mbr_entry::kTypeGptProtective && count == kWholeRest) continue;
    if (first + count > held) {
      c.problem = ShorterThan("its partition table", first + count, held);
      return;
    }
    // The volume in the partition may say it is longer than its entry.
    std::vector<uint8_t> sector(kSectorBytes);
    if (IsExtendedType(type) || !dev.readAt(first * kSectorBytes, sector.data(), sector.size()))
      continue;
    const platform::Bytes boot(sector);
    const uint16_t fsType = FsTypeOfBootSector(boot);
    if (VolumeName(fsType) && first + VolumeSectors(boot, fsType) > held) {
      c.problem = ShorterThan("the boot sector of its partition " + std::to_string(k + 1),
                              first + VolumeSectors(boot, fsType), held);
      return;
    }
  }
  if (IsProtectiveMbr(mbr)) {
    const uint64_t claimed = GptDiskSectors(dev);
    if (claimed > held) c.problem = ShorterThan("its GUID partition table", claimed, held);
  }
}

// A lettered volume: its boot sector, held against its size.
void CheckVolume(platform::Device& dev, const platform::Bytes& boot, DeviceCheck& c) {
  const uint16_t type = FsTypeOfBootSector(boot);
  if (!VolumeName(type)) {
    c.problem = "holds no FAT16, FAT32 or NTFS volume";
    return;
  }
  const uint64_t claimed = VolumeSectors(boot, type);
  const uint64_t held = dev.size() / kSectorBytes;
  if (claimed > held) c.problem = ShorterThan("its boot sector", claimed, held);
}

}  // namespace

DeviceCheck CheckDevice(const std::string& path, DeviceRole role) {
  DeviceCheck c;
  c.path = path;
  std::string why;
  auto dev = platform::FileDevice::open(path, &why, &c.openError);
  if (!dev) {
    c.problem = OpenProblem(path, why, c.openError);
    return c;
  }
  if (dev->size() == 0) {
    c.problem = "is empty";
    return c;
  }
  if (dev->size() < kSectorBytes) {
    c.problem = "is " + std::to_string(dev->size()) + " bytes long, less than one sector";
    return c;
  }
  std::vector<uint8_t> first(kSectorBytes);
  if (!dev->readAt(0, first.data(), first.size())) {
    c.problem = "cannot read its first sector";
    return c;
  }
  const platform::Bytes sector(first);
  if (role == DeviceRole::Volume)
    CheckVolume(*dev, sector, c);
  else
    CheckDisk(*dev, sector, role, c);
  return c;
}

bool MapCheck::anyProblem() const {
  return !noDrive.empty() || std::any_of(paths.begin(), paths.end(), [](const DeviceCheck& c) {
           return !c.problem.empty();
         });
}

bool MapCheck::noDriveReadable() const {
  return drives == 0 || std::all_of(paths.begin(), paths.begin() + std::ptrdiff_t(drives),
                                    [](const DeviceCheck& c) { return !c.problem.empty(); });
}

MapCheck CheckDriveMap(const platform::DriveMap& map) {
  MapCheck m;
  // The drives are looked for up to the first gap; only those and their backups are read.
  for (const std::string& path : map.drives()) {
    if (path.empty()) break;
    DeviceCheck c = CheckDevice(path, DeviceRole::Drive);
    c.role = "drive " + std::to_string(m.drives++);
    m.paths.push_back(std::move(c));
  }
  if (m.drives == 0) m.noDrive = map.noDriveReason();
  for (size_t n = 0; n < m.drives && n < map.backups().size(); ++n) {
    if (map.backups()[n].empty()) continue;
    DeviceCheck c = CheckDevice(map.backups()[n], DeviceRole::Backup);
    c.role = "backup of drive " + std::to_string(n);
    m.paths.push_back(std::move(c));
  }
  for (const auto& [letter, path] : map.volumes()) {
    DeviceCheck c = CheckDevice(path, DeviceRole::Volume);
    c.role = std::string("volume ") + letter + ":";
    m.paths.push_back(std::move(c));
  }
  return m;
}

std::string ProblemLine(const DeviceCheck& c) {
  return c.path + " (" + c.role + "): " + c.problem;
}

}  // namespace vexa::disk
