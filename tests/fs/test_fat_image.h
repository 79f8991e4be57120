// Test-time FAT16 disk images and in-memory devices for the directory model's tests.
//
// An image is a whole disk: a master boot record with one FAT16 primary partition at
// sector 63 (unless a test asks for another, one reserved sector and two FATs: the legacy
// layout), formatted by mkfs.fat and filled by mtools. Tests read it through devices that
// stand in for "\\.\PhysicalDrive0": the image's bytes, or two images of which the second
// answers every later read of a place already read (the backup side reads after the system
// side).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "disk/partitions.h"
#include "model/disk_state.h"
#include "fs/dirmodel.h"
#include "platform/bytes.h"
#include "platform/device.h"
#include "model/program.h"
#include "support/fixtures.h"

namespace vexa::test {

using Image = std::shared_ptr<const std::vector<uint8_t>>;

constexpr uint32_t kFatStart = 63;
// Two cylinders of 255 x 63 less the first track: the partition ends on a cylinder boundary.
constexpr uint32_t kFatSectors = 2 * 16065 - 63;

inline std::string ShellQuote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Builds <outputDir>/fat-images/<name>.img and returns its path. `fill` is a shell script run
// in an empty folder with TZ=UTC and $IMG set to the mtools drive of the partition
// ("disk.img@@63S"); it usually makes files under ./src, stamps them with touch -d and copies
// them with mcopy -s -m. `mkfsExtra` goes to mkfs.fat (cluster size -s, root entries -r).
// Each test process builds its own images (tests run in parallel, and a file stamped with the
// present time differs from one build to the next) and removes them when it ends.
inline std::vector<std::string>& BuiltImages() {
  static std::vector<std::string> built;
  static bool registered = false;
  if (!registered) {
    registered = true;
    std::atexit([] {
      for (const std::string& f : BuiltImages()) std::remove(f.c_str());
    });
  }
  return built;
}

// MakeFatDisk's image with mkfs.fat given `mkfsLayout` (reserved sectors, alignment, FAT
// count, cluster size) in place of the legacy layout's options.
inline std::string MakeFatDiskWith(const std::string& name, const std::string& fill,
                                   const std::string& mkfsLayout,
                                   const std::string& serial = "1234ABCD") {
  std::string dir = outputDir() + "/fat-images";
  std::string work = dir + "/" + name + ".work." + std::to_string(getpid());
  std::string img = dir + "/" + name + "." + std::to_string(getpid()) + ".img";
  std::ostringstream sh;
  sh << "set -e; export TZ=UTC MTOOLS_SKIP_CHECK=1; mkdir -p " << ShellQuote(dir) << "; rm -rf "
     << ShellQuote(work) << "; mkdir -p " << ShellQuote(work) << "; cd " << ShellQuote(work)
     << "; truncate -s " << uint64_t(kFatSectors) * 512 << " part.img"
     << "; mkfs.fat -F 16 -h 63 -g 255/63 --invariant -i " << serial << " " << mkfsLayout
     << " part.img >/dev/null"
     << "; truncate -s " << uint64_t(kFatStart + kFatSectors) * 512 << " disk.img"
     << "; echo '" << kFatStart << "," << kFatSectors << ",6' | sfdisk -q disk.img >/dev/null"
     << "; dd if=part.img of=disk.img bs=512 seek=" << kFatStart
     << " conv=notrunc,sparse status=none; rm part.img; IMG=disk.img@@" << kFatStart
     << "S; mkdir src; (\n"
     << fill << "\n) >/dev/null; mv disk.img " << ShellQuote(img) << "; cd /; rm -rf "
     << ShellQuote(work) << "; echo done";
  int status = 0;
  std::string out = run("bash -c " + ShellQuote(sh.str()) + " 2>&1", &status);
  if (status != 0 || out.find("done") == std::string::npos) return "";
  BuiltImages().push_back(img);
  return img;
}

inline std::string MakeFatDisk(const std::string& name, const std::string& fill,
                               const std::string& mkfsExtra = "-s 1",
                               const std::string& serial = "1234ABCD") {
  return MakeFatDiskWith(name, fill, "-R 1 -a -f 2 " + mkfsExtra, serial);
}

inline Image LoadImage(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  auto v = std::make_shared<std::vector<uint8_t>>((std::istreambuf_iterator<char>(f)),
                                                  std::istreambuf_iterator<char>());
  return v;
}

// A device over bytes in memory.
class MemDevice : public platform::Device {
 public:
  explicit MemDevice(Image bytes) : a_(std::move(bytes)) {}
  uint64_t size() const override { return a_->size(); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    ++reads;
    if (pos > a_->size() || n > a_->size() - pos) return false;
    std::memcpy(buf, a_->data() + pos, n);
    return true;
  }
  platform::Geometry geometry() const override {
    platform::Geometry g;
    g.tracksPerCylinder = 255;
    g.sectorsPerTrack = 63;
    g.cylinders = int64_t(a_->size() / (255ull * 63 * 512));
    g.mediaType = platform::kMediaFixed;
    return g;
  }
  int reads = 0;

 protected:
  Image a_;
};

// The first read of a place answers from the system image, every later one from the backup
// image: the same drive read twice while it changed in between.
class TwoFaceDevice : public MemDevice {
 public:
  TwoFaceDevice(Image system, Image backup) : MemDevice(std::move(system)), b_(std::move(backup)) {}
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    const Image& from = seen_.insert(pos).second ? a_ : b_;
    if (pos > from->size() || n > from->size() - pos) return false;
    std::memcpy(buf, from->data() + pos, n);
    return true;
  }

 private:
  Image b_;
  std::set<uint64_t> seen_;
};

// Drive 0 opens a fresh device from the factory; every other name fails.
class TestOpener : public platform::DeviceOpener {
 public:
  using Factory = std::function<std::unique_ptr<platform::Device>()>;
  explicit TestOpener(Factory f) : f_(std::move(f)) {}
  std::unique_ptr<platform::Device> open(const std::string& name, std::string* why) override {
    ++opens;
    if (platform::physicalDriveNumber(name) != 0 || !f_) {
      if (why) *why = "no such drive";
      return nullptr;
    }
    return f_();
  }
  int opens = 0;

 private:
  Factory f_;
};

inline std::unique_ptr<TestOpener> OpenerFor(Image system, Image backup = nullptr) {
  return std::make_unique<TestOpener>([system, backup]() -> std::unique_ptr<platform::Device> {
    if (backup) return std::make_unique<TwoFaceDevice>(system, backup);
    return std::make_unique<MemDevice>(system);
  });
}

// The volume-list record of the FAT16 partition at kFatStart, laid out from its boot sector
// by the partition table reader's own rules.
inline Partition FatPartitionOf(const std::vector<uint8_t>& disk, uint16_t flags = 2) {
  platform::Bytes boot(disk.data() + size_t(kFatStart) * 512, 512);
  Partition p;
  p.PartitionFlags = flags;
  p.FsType = 6;
  p.DriveNumber = 1;
  p.Heads = 255;
  p.SectorsPerTrack = 63;
  p.SectorCount = kFatSectors;
  p.TableSector = 0;
  disk::ApplyBootSector(p, boot);
  p.ClusterCount = disk::Fat16ClusterCount(p);
  return p;
}

// A Program reading `system` (and `backup` on the second read of each place) as drive 0,
// with the FAT16 partition as C: and, when `flags` has 2, a backup.
inline void UseImages(Program& p, Image system, Image backup = nullptr, uint16_t flags = 2) {
  p.useOpener(OpenerFor(system, backup));
  p.disk.PartitionCount = 1;
  p.disk.VolumeList.assign(2, Partition{});
  p.disk.VolumeList[0] = FatPartitionOf(*system, flags);
  p.Backups.assign(2, PartitionBackupState{});
  p.State.SelectedPartition = 0;
}

// One line of `mdir -a -/`.
struct MdirRow {
  std::string shortName;  // NAME.EXT as stored (upper case)
  bool folder = false;
  uint64_t size = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0;
  std::string longName;
};

// Folder path ("/", "/SUB") -> its rows (without "." and ".."), from `mdir -a -/ ::/`.
inline std::map<std::string, std::vector<MdirRow>> ParseMdir(const std::string& text) {
  std::map<std::string, std::vector<MdirRow>> dirs;
  std::string current;
  for (const std::string& l : lines(text)) {
    if (l.rfind("Directory for ::", 0) == 0) {
      current = l.substr(16);
      dirs[current];
      continue;
    }
    if (current.empty() || l.size() < 40 || l[8] != ' ' || l[0] == ' ') continue;
    MdirRow r;
    auto trim = [](std::string s) {
      while (!s.empty() && s.back() == ' ') s.pop_back();
      return s;
    };
    std::string base = trim(l.substr(0, 8)), ext = trim(l.substr(9, 3));
    if (base == "." || base == "..") continue;
    for (auto& c : base) c = char(toupper(static_cast<unsigned char>(c)));
    for (auto& c : ext) c = char(toupper(static_cast<unsigned char>(c)));
    r.shortName = ext.empty() ? base : base + "." + ext;
    std::istringstream rest(l.substr(12));
    std::string sizeOrDir, date, time;
    rest >> sizeOrDir >> date >> time;
    r.folder = sizeOrDir == "<DIR>";
    if (!r.folder) r.size = std::stoull(sizeOrDir);
    if (std::sscanf(date.c_str(), "%d-%d-%d", &r.year, &r.month, &r.day) != 3) continue;
    if (std::sscanf(time.c_str(), "%d:%d", &r.hour, &r.minute) != 2) continue;
    std::string tail;
    std::getline(rest, tail);
    if (tail.size() >= 2) r.longName = tail.substr(2);
    r.longName = trim(r.longName);
    dirs[current].push_back(r);
  }
  return dirs;
}

inline std::string Mdir(const std::string& img) {
  return run("TZ=UTC MTOOLS_SKIP_CHECK=1 mdir -a -/ -i " + ShellQuote(img + "@@63S") +
             " ::/ 2>/dev/null");
}

inline std::string TrimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace vexa::test

namespace vexa::test {

// Opens the folder of pair `index` as a double-click in the system pane does: the level
// remembers its row, the new level gets the pair's trimmed Name and both sides' Start.
inline void OpenSystemFolder(Program& p, int32_t index, int16_t row = 0) {
  DirModel& d = p.fs.dir;
  const EntryPair pr = d.Pairs[size_t(index)];
  d.levelAt(d.PathDepth).Row = row;
  d.levelAt(d.PathDepth).Top = 0;
  d.SystemFolderStart = d.Entries[size_t(pr.SystemEntry)].Start;
  d.BackupFolderStart = (pr.PairFlags & 2) ? d.Entries[size_t(pr.BackupEntry)].Start : 0;
  ++d.PathDepth;
  PathLevel& l = d.levelAt(d.PathDepth);
  l = PathLevel{};
  l.Name = TrimRight(pr.Name);
  l.SystemStart = d.SystemFolderStart;
  l.BackupStart = d.BackupFolderStart;
  fs::LoadFolder(p);
}

inline int32_t FindPair(const Program& p, const std::string& trimmedName) {
  const DirModel& d = p.fs.dir;
  for (int32_t i = 0; i < d.PairCount; ++i)
    if (TrimRight(d.Pairs[size_t(i)].Name) == trimmedName) return i;
  return -1;
}

}  // namespace vexa::test

namespace vexa::test {

// mdir's listing of one folder of the FAT16 partition at `startSector` of `img`.
inline std::vector<MdirRow> MdirFolder(const std::string& img, uint32_t startSector,
                                       const std::string& folder) {
  std::string out = run("TZ=UTC MTOOLS_SKIP_CHECK=1 LC_ALL=C.UTF-8 mdir -a -i " +
                        ShellQuote(img + "@@" + std::to_string(startSector) + "S") + " " +
                        ShellQuote("::" + folder) + " 2>/dev/null");
  auto dirs = ParseMdir(out);
  if (dirs.size() != 1) return {};
  return dirs.begin()->second;
}

}  // namespace vexa::test

