// Disk images for the disk tests, built once per test program by the real tools (fdisk,
// mkfs.fat, mkntfs, dd) into the test output folder, and small helpers to look at them with
// other tools (sfdisk, fsstat) and to open them in-process (through the test devices).
#pragma once

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <tuple>
#include <string>
#include <vector>

#include "disk/discovery.h"
#include "platform/device.h"
#include "model/program.h"
#include "support/devices.h"
#include "support/fixtures.h"

namespace vexa::test::images {

// One cylinder of the legacy 255/63 geometry; partitions end on cylinder boundaries so that
// each table entry's ending head and sector are 254 and 63.
constexpr uint32_t kCyl = 255 * 63;

inline std::string Dir() {
  std::string d = outputDir() + "/disk-images";
  mkdir(d.c_str(), 0755);
  return d;
}

// A folder of this process's own for the files a single test makes (ctest runs every test
// in a process of its own, possibly several at once).
inline std::string Scratch() {
  std::string d = Dir() + "/scratch-" + std::to_string(getpid());
  mkdir(d.c_str(), 0755);
  return d;
}

// Runs a bash script with `set -e` in `dir` (this process's scratch folder unless named); a
// failure fails the calling test with the script's output.
inline std::string Sh(const std::string& script, bool* ok = nullptr, std::string dir = "") {
  if (dir.empty()) dir = Scratch();
  std::string path = Scratch() + "/.script.sh";
  {
    std::ofstream f(path);
    f << "set -e\ncd '" << dir << "'\n" << script << "\n";
  }
  int status = 0;
  std::string out = run("bash '" + path + "' 2>&1", &status);
  if (ok) *ok = status == 0;
  if (status != 0) ADD_FAILURE() << "script failed (" << status << "):\n" << script << "\n" << out;
  return out;
}

// The shell functions the image scripts share (tests/fixtures/disk-helpers.sh: fat16, ntfs,
// put, poke, dosfdisk), for a script to begin with.
inline std::string ShellHelpers() {
  return "source '" + fixtureScript("disk-helpers.sh") + "'\n";
}

struct Images {
  bool ok = false;
  // Primary FAT16 (serial 0x1111AAAA) at 63, extended chain: NTFS (serial low half
  // 0x55667788) and FAT16 (0x3333CCCC). chainP1/P5/P6 are the partitions' own images.
  std::string chain, chainP1, chainP5, chainP6;
  // One primary FAT16 partition (serial 0x12345678), byte 466 of the MBR 0.
  std::string primary, primaryP1;
  // Two primary partitions: FAT16 and a type 0x83 partition behind it.
  std::string second;
  // A primary FAT16 and 26 logical drives of type 0x83, one cylinder each.
  std::string longChain;
  // A primary of 523 cylinders and two logical FAT16 drives; the second's boot record lies
  // beyond 4 GiB (sparse file).
  std::string far;
  // No partition table; sector 1 carries 0x12345678 at bytes 506..509 (big-endian).
  std::string blank, blank2;
  // A disk without a partition table and an identity of 0.
  std::string empty;
};

inline Images BuildAll() {
  Images im;
  std::string d = Dir() + "/";
  im.chain = d + "chain.img";
  im.chainP1 = d + "chain-p1.img";
  im.chainP5 = d + "chain-p5.img";
  im.chainP6 = d + "chain-p6.img";
  im.primary = d + "primary.img";
  im.primaryP1 = d + "primary-p1.img";
  im.second = d + "second.img";
  im.longChain = d + "long.img";
  im.far = d + "far.img";
  im.blank = d + "blank.img";
  im.blank2 = d + "blank2.img";
  im.empty = d + "empty.img";
  // Built by tests/fixtures/make-table-disks.sh; again only when it or its helpers changed.
  std::string scripts;
  for (const char* f : {"make-table-disks.sh", "disk-helpers.sh"}) {
    std::ifstream in(fixtureScript(f), std::ios::binary);
    scripts += std::string(std::istreambuf_iterator<char>(in), {});
  }
  const std::string script =
      "bash '" + fixtureScript("make-table-disks.sh") + "' '" + Dir() + "' >/dev/null";
  // Built once for all test processes: under a lock, and again only when the script changed.
  int lock = ::open((Dir() + "/.lock").c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0644);
  if (lock >= 0) flock(lock, LOCK_EX);
  const std::string stamp = Dir() + "/.stamp";
  const std::string want = std::to_string(std::hash<std::string>{}(scripts));
  std::string have;
  std::ifstream(stamp) >> have;
  bool ok = have == want;
  if (!ok) {
    std::remove(stamp.c_str());
    Sh(script, &ok, Dir());
    if (ok) std::ofstream(stamp) << want;
  }
  if (lock >= 0) ::close(lock);  // closing releases the lock
  im.ok = ok;
  return im;
}

// Built once per test program.
inline const Images& Get() {
  static const Images im = BuildAll();
  return im;
}

#define REQUIRE_IMAGES()                                          \
  do {                                                            \
    ASSERT_TRUE(::vexa::test::images::Get().ok) << "disk images not built"; \
  } while (0)

// A Program reading the given drive map, in-process.
inline std::unique_ptr<Program> ProgramOn(std::vector<std::string> drives,
                                          std::map<char, std::string> volumes = {}) {
  auto p = std::make_unique<Program>();
  p->useOpener(std::make_unique<platform::DriveMap>(std::move(drives), std::move(volumes)));
  return p;
}

// One partition line of `sfdisk --dump`.
struct DumpEntry {
  uint64_t start = 0, size = 0;
  unsigned type = 0;
};
inline std::vector<DumpEntry> SfdiskDump(const std::string& image) {
  std::vector<DumpEntry> v;
  std::string out = run("sfdisk --dump '" + image + "' 2>/dev/null");
  std::regex re(R"(start=\s*(\d+),\s*size=\s*(\d+),\s*type=([0-9a-fA-F]+))");
  for (const auto& l : lines(out)) {
    std::smatch m;
    if (std::regex_search(l, m, re))
      v.push_back({std::stoull(m[1]), std::stoull(m[2]), unsigned(std::stoul(m[3], nullptr, 16))});
  }
  return v;
}

// A number from an fsstat line "<label> <n>" or the two ends of "<label> <a> - <b>".
inline bool FsstatRange(const std::string& out, const std::string& label, uint64_t* a,
                        uint64_t* b = nullptr) {
  for (const auto& l : lines(out)) {
    auto pos = l.find(label);
    if (pos == std::string::npos) continue;
    std::string rest = l.substr(pos + label.size());
    unsigned long long x = 0, y = 0;
    int n = std::sscanf(rest.c_str(), " %llu - %llu", &x, &y);
    if (n >= 1) {
      *a = x;
      if (b) *b = n == 2 ? y : x;
      return true;
    }
  }
  return false;
}

// Little-endian writers for byte-level sectors.
inline void Put16(std::vector<uint8_t>& s, size_t off, uint16_t v) {
  s[off] = uint8_t(v);
  s[off + 1] = uint8_t(v >> 8);
}
inline void Put32(std::vector<uint8_t>& s, size_t off, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[off + size_t(i)] = uint8_t(v >> (8 * i));
}
inline void Put64(std::vector<uint8_t>& s, size_t off, uint64_t v) {
  for (int i = 0; i < 8; ++i) s[off + size_t(i)] = uint8_t(v >> (8 * i));
}
// A first table entry: type, ending head, ending sector, count; byte 466 the next type.
inline void PutEntry(std::vector<uint8_t>& s, uint8_t type, uint8_t endHead, uint8_t endSector,
                     uint32_t count, uint8_t next = 0, bool signature = true) {
  s[450] = type;
  s[451] = endHead;
  s[452] = endSector;
  Put32(s, 458, count);
  s[466] = next;
  if (signature) {
    s[510] = 0x55;
    s[511] = 0xAA;
  }
}

// Entry `entry` of the table in sector `s`: type, start (from the table's sector) and count;
// the table's signature.
inline void PutTableEntry(std::vector<uint8_t>& s, size_t entry, uint8_t type, uint32_t start,
                          uint32_t count) {
  const size_t at = 446 + 16 * entry;
  s[at + 4] = type;
  s[at + 5] = 254;
  s[at + 6] = 63;
  Put32(s, at + 8, start);
  Put32(s, at + 12, count);
  s[510] = 0x55;
  s[511] = 0xAA;
}

// A signed sector with `oem` at byte 3.
inline std::vector<uint8_t> Signed(const char* oem) {
  std::vector<uint8_t> s(512, 0);
  std::memcpy(s.data() + 3, oem, 8);
  s[510] = 0x55;
  s[511] = 0xAA;
  return s;
}

// A FAT boot sector's parameter block: bytes per sector, sectors per cluster, reserved
// sectors, FATs, root entries, sectors per FAT (16-bit field; 0 puts `fat32` in the 32-bit
// one), sectors. Serials 0x16161616 (FAT12 and FAT16's place) and 0x32323232 (FAT32's).
inline std::vector<uint8_t> FatBlock(uint16_t bytes, uint8_t cluster, uint16_t reserved,
                                     uint8_t fats, uint16_t root, uint16_t perFat, uint32_t fat32,
                                     uint32_t total) {
  std::vector<uint8_t> s = Signed("mkfs.fat");
  Put16(s, 11, bytes);
  s[13] = cluster;
  Put16(s, 14, reserved);
  s[16] = fats;
  Put16(s, 17, root);
  Put16(s, 22, perFat);
  Put32(s, 32, total);
  Put32(s, 36, fat32);
  Put32(s, 39, 0x16161616);
  Put32(s, 67, 0x32323232);
  return s;
}

}  // namespace vexa::test::images

namespace vexa::test::images {

// Drive discovery on one in-memory drive, every drive closed after it.
inline std::unique_ptr<Program> DiscoveredOn(const MemDevice& dev) {
  auto p = std::make_unique<Program>();
  auto* t = new FactoryOpener;
  t->drives.push_back(Mem(dev));
  p->useOpener(std::unique_ptr<platform::DeviceOpener>(t));
  disk::DiscoverDrives(*p);
  EXPECT_EQ(p->io.openHandles(), 0u);
  return p;
}

// Every field of a partition record, for whole-record comparisons.
inline auto Fields(const Partition& e) {
  return std::make_tuple(e.PartitionFlags, e.FsType, e.Cylinders, e.Heads, e.SectorsPerTrack,
                         e.DriveNumber, e.VolumeSerial, e.SectorCount, e.ClusterCount,
                         e.RootDirSectors, e.ClusterSectors, e.BadClusters, e.UsedClusters,
                         e.UsedAtLastBackup, e.FatCount, e.SectorsPerFat, e.TableSector,
                         e.StartSector, e.Fat1Sector, e.Fat2Sector, e.RootDirSector,
                         e.DataSector, e.RecordSectors, e.IndexBufferSectors, e.MftSector,
                         e.MftMirrorSector, e.LetterTaken, e.Holds);
}
inline bool SameRecord(const Partition& a, const Partition& b) { return Fields(a) == Fields(b); }
inline bool Empty(const Partition& e) { return SameRecord(e, Partition{}); }

}  // namespace vexa::test::images
