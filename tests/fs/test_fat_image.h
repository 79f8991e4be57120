// Test-time FAT16 disk images for the directory model's tests, and the tools that read them.
//
// An image is a whole disk: a master boot record with one FAT16 primary partition at
// sector 63 (unless a test asks for another, one reserved sector and two FATs: the legacy
// layout), formatted by mkfs.fat and filled by mtools (tests/fixtures/make-fat-disk.sh).
// Tests read it through the test devices that stand in for "\\.\PhysicalDrive0": the image's
// bytes, or the two-faced drive over two images (the backup side reads after the system side).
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
#include <string_view>
#include <vector>

#include "disk/partitions.h"
#include "model/disk_state.h"
#include "fs/dirmodel.h"
#include "platform/bytes.h"
#include "platform/device.h"
#include "model/program.h"
#include "support/devices.h"
#include "support/fixtures.h"

namespace vexa::test {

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

// Runs tests/fixtures/make-fat-disk.sh with its key=value arguments and `recipe` into
// <outputDir>/<folder>/<name>.<pid>.img; returns the path, or "" (the script's output then
// goes to standard error). The image is removed when the test process ends.
inline std::string FatDiskFromRecipe(const std::string& folder, const std::string& name,
                                     const std::vector<std::string>& args,
                                     const std::string& recipe) {
  const std::string dir = outputDir() + "/" + folder;
  const std::string img = dir + "/" + name + "." + std::to_string(getpid()) + ".img";
  const std::string recipeFile = img + ".recipe";
  run("mkdir -p " + ShellQuote(dir));
  std::ofstream(recipeFile) << recipe << "\n";
  std::string command = "bash " + ShellQuote(fixtureScript("make-fat-disk.sh")) + " " + ShellQuote(img);
  for (const std::string& a : args) command += " " + ShellQuote(a);
  int status = 0;
  const std::string out = run(command + " < " + ShellQuote(recipeFile) + " 2>&1", &status);
  std::remove(recipeFile.c_str());
  if (status != 0 || out.find("done") == std::string::npos) {
    std::fprintf(stderr, "make-fat-disk.sh %s: %s\n", name.c_str(), out.c_str());
    return "";
  }
  BuiltImages().push_back(img);
  return img;
}

// The recipe tests/fixtures/fat-recipes/<name>.sh, for FatDiskFromRecipe; one that is missing
// fails the image.
inline std::string FatRecipe(const std::string& name) {
  std::ifstream in(fixtureScript("fat-recipes/" + name + ".sh"), std::ios::binary);
  if (!in) return "echo 'no recipe " + name + "' >&2; exit 1";
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs tests/fixtures/make-fat-copy.sh: `source` copied to `out` and changed there by
// `recipe`. Returns whether it was made; the copy is removed when the test process ends.
inline bool FatCopyFromRecipe(const std::string& source, const std::string& out,
                              const std::string& recipe) {
  const std::string recipeFile = out + ".recipe";
  std::ofstream(recipeFile) << recipe << "\n";
  int status = 0;
  const std::string said = run("bash " + ShellQuote(fixtureScript("make-fat-copy.sh")) + " " +
                                   ShellQuote(source) + " " + ShellQuote(out) + " < " +
                                   ShellQuote(recipeFile) + " 2>&1",
                               &status);
  std::remove(recipeFile.c_str());
  BuiltImages().push_back(out);
  if (status == 0 && said.find("done") != std::string::npos) return true;
  std::fprintf(stderr, "make-fat-copy.sh %s: %s\n", out.c_str(), said.c_str());
  return false;
}

// MakeFatDisk's image with mkfs.fat given `mkfsLayout` (reserved sectors, alignment, FAT
// count, cluster size) in place of the legacy layout's options.
inline std::string MakeFatDiskWith(const std::string& name, const std::string& fill,
                                   const std::string& mkfsLayout,
                                   const std::string& serial = "1234ABCD") {
  return FatDiskFromRecipe("fat-images", name,
                           {"sectors=" + std::to_string(kFatSectors), "serial=" + serial,
                            "mkfs=" + mkfsLayout},
                           fill);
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
  p.useOpener(std::make_unique<FactoryOpener>(Mem(system, backup)));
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

inline std::string TrimRight(std::string_view text) {
  std::string s(text);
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

