#include "disk/device_check.h"

#include <grp.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <vector>

#include "disk/boot_sector.h"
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

// The bytes a volume's boot sector says the volume has; 0 for a kind that says nothing of it
// (the encrypted volume) or none at all.
uint64_t VolumeBytes(const BootSector& b) {
  switch (b.kind) {
    case VolumeKind::Ntfs: return b.ntfs.totalSectors * b.sectorBytes;
    case VolumeKind::Exfat: return b.exfat.volumeSectors * b.sectorBytes;
    case VolumeKind::Fat12:
    case VolumeKind::Fat16:
    case VolumeKind::Fat32: return b.fat.totalSectors * b.sectorBytes;
    default: return 0;
  }
}

std::string Sectors(uint64_t n) { return std::to_string(n) + (n == 1 ? " sector" : " sectors"); }

// The problem of a device `held` bytes long whose structure says it reaches `endBytes`, or
// nothing when it reaches no further than the device. Sectors are told in 512-byte ones, as
// every figure of the programs is.
std::string ShorterThan(const std::string& what, uint64_t endBytes, uint64_t held) {
  if (endBytes <= held) return {};
  const uint64_t end = (endBytes + kSectorBytes - 1) / kSectorBytes;
  return "is shorter than " + what + " says: sector " + std::to_string(end - 1) +
         " lies past its end (it holds " + Sectors(held / kSectorBytes) + ")";
}

bool AllZero(const platform::Bytes& b) {
  return std::all_of(b.data(), b.data() + b.size(), [](uint8_t v) { return v == 0; });
}

// Sector reads of a device for the table parsers: the 512-byte sector of a number, zeros
// where it cannot be read.
class SectorReader {
 public:
  explicit SectorReader(platform::Device& dev) : dev_(dev), bytes_(kSectorBytes) {}
  platform::Bytes at(uint64_t sector) {
    if (sector > dev_.size() / kSectorBytes ||
        !dev_.readAt(sector * kSectorBytes, bytes_.data(), bytes_.size()))
      std::fill(bytes_.begin(), bytes_.end(), 0);
    return platform::Bytes(bytes_);
  }

 private:
  platform::Device& dev_;
  std::vector<uint8_t> bytes_;
};

// The logical sectors a GUID table's header says the disk has (its backup header stands at
// the last one), or 0 when logical sector 1 holds no header that passes its check.
uint64_t GptDiskSectors(SectorReader& read, uint32_t sectorBytes) {
  const platform::Bytes got = read.at(sectorBytes / kSectorBytes);
  std::vector<uint8_t> s(got.data(), got.data() + got.size());
  const platform::Bytes h(s);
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

// A volume covering a device (a lettered volume, or a disk without a table): its boot sector,
// held against its size.
std::string VolumeProblem(const BootSector& b, const std::string& what, uint64_t held) {
  return ShorterThan(what, VolumeBytes(b), held);
}

// A drive or a backup image: its table (or the volume that covers it), held against its size.
void CheckDisk(platform::Device& dev, DeviceRole role, DeviceCheck& c) {
  const uint64_t held = dev.size();
  SectorReader read(dev);
  const uint32_t logical = dev.geometry().bytesPerSector
                               ? dev.geometry().bytesPerSector
                               : TableSectorBytes([&](uint64_t s) { return read.at(s); }, held);
  const platform::Bytes got = read.at(0);
  const std::vector<uint8_t> first(got.data(), got.data() + got.size());
  const platform::Bytes mbr(first);
  switch (WhatSectorZeroHolds(mbr, held / logical)) {
    case SectorZero::Volume:
      c.partitioned = true;
      c.problem = VolumeProblem(ParseBootSector(mbr), "its boot sector", held);
      return;
    case SectorZero::Nothing:
      // A table whose entries would do for a larger disk: the image was cut short.
      if (WhatSectorZeroHolds(mbr, UINT64_MAX / logical) == SectorZero::Table) break;
      // A disk never partitioned reads as zeros: the program takes it for a backup disk.
      if (AllZero(mbr) && role == DeviceRole::Drive) return;
      c.problem = role == DeviceRole::Drive
                      ? "holds neither a partition table nor a volume this program reads"
                      : "holds no partition table";
      return;
    case SectorZero::Table: break;
  }
  c.partitioned = true;
  for (size_t k = 0; k < 4; ++k) {
    const uint8_t type = mbr.u8(EntryField(k, mbr_entry::kType));
    const uint64_t start = mbr.u32(EntryField(k, mbr_entry::kFirstSector));
    const uint32_t count = mbr.u32(EntryField(k, mbr_entry::kSectorCount));
    if (type == 0 || count == 0) continue;
    if (type == mbr_entry::kTypeGptProtective && count == kWholeRest) continue;
    c.problem = ShorterThan("its partition table", (start + count) * logical, held);
    if (!c.problem.empty()) return;
    // The volume in the partition may say it is longer than its entry.
    if (IsExtendedType(type) || type == mbr_entry::kTypeGptProtective) continue;
    const BootSector b = ParseBootSector(read.at(start * (logical / kSectorBytes)));
    c.problem = ShorterThan("the boot sector of its partition " + std::to_string(k + 1),
                            start * logical + VolumeBytes(b), held);
    if (!c.problem.empty()) return;
  }
  if (HasGptEntry(mbr))
    c.problem = ShorterThan("its GUID partition table", GptDiskSectors(read, logical) * logical,
                            held);
}

// A lettered volume: its boot sector, held against its size.
void CheckVolume(platform::Device& dev, const platform::Bytes& boot, DeviceCheck& c) {
  const BootSector b = ParseBootSector(boot);
  if (b.kind == VolumeKind::Unknown) {
    c.problem = "holds no FAT16, FAT32 or NTFS volume";
    return;
  }
  c.problem = VolumeProblem(b, "its boot sector", dev.size());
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
    CheckDisk(*dev, role, c);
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
