// Directory slots, FATs and cluster chains from the fuzzer's bytes, read through the program's
// own FAT loads (root, then folders) on both sides.
//
// Input: 8 header bytes, then the disk. Header: flags (1 has backup, 2 the backup side reads
// other bytes, 4 a FAT32 volume), sectors per cluster, sectors per FAT, root sectors (FAT32:
// the root's first cluster), the first cluster of an extra folder load on each side (16 bits
// each). The disk: FAT at sector 1, the root behind the two FATs, the data area behind the
// root (FAT32: behind the FATs, the root among its clusters).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fs/dirmodel.h"
#include "fs/fat.h"
#include "platform/bytes.h"
#include "platform/device.h"
#include "model/program.h"

namespace {

using vexa::Program;

class FuzzDevice : public vexa::platform::Device {
 public:
  FuzzDevice(const std::vector<uint8_t>& bytes, bool changes) : bytes_(bytes), changes_(changes) {}
  uint64_t size() const override { return bytes_.size(); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    if (pos > bytes_.size() || n > bytes_.size() - pos) return false;
    // Later reads of a place answer with other bytes: a disk that changed between the sides.
    bool later = changes_ && !seen_.insert(pos).second;
    for (size_t i = 0; i < n; ++i) buf[i] = uint8_t(bytes_[size_t(pos) + i] ^ (later ? 0x5A : 0));
    return true;
  }
  vexa::platform::Geometry geometry() const override { return {}; }

 private:
  const std::vector<uint8_t>& bytes_;
  bool changes_;
  std::set<uint64_t> seen_;
};

class FuzzOpener : public vexa::platform::DeviceOpener {
 public:
  FuzzOpener(const std::vector<uint8_t>& bytes, bool changes) : bytes_(bytes), changes_(changes) {}
  std::unique_ptr<vexa::platform::Device> open(const std::string&, std::string*) override {
    return std::make_unique<FuzzDevice>(bytes_, changes_);
  }

 private:
  const std::vector<uint8_t>& bytes_;
  bool changes_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 8) return 0;
  vexa::platform::Bytes head(data, 8);
  static std::vector<uint8_t> disk;
  disk.assign(data + 8, data + size);

  Program p;
  p.useOpener(std::make_unique<FuzzOpener>(disk, (head.u8(0) & 2) != 0));
  p.disk.PartitionCount = 1;
  p.disk.VolumeList.assign(2, vexa::Partition{});
  p.Backups.assign(2, vexa::PartitionBackupState{});
  vexa::Partition& part = p.disk.VolumeList[0];
  part.FsType = 6;
  part.DriveNumber = 1;
  part.PartitionFlags = (head.u8(0) & 1) ? 2 : 0;
  part.ClusterSectors = head.u8(1) % 9;  // 0 included: a damaged boot sector
  part.SectorsPerFat = head.u8(2) % 5;
  part.RootDirSectors = head.u8(3) % 9;
  part.Fat1Sector = 1;
  part.Fat2Sector = part.Fat1Sector + part.SectorsPerFat;
  part.RootDirSector = part.Fat2Sector + part.SectorsPerFat;
  part.DataSector = part.RootDirSector + part.RootDirSectors;
  if (head.u8(0) & 4) {
    part.FsType = 12;
    part.RootCluster = head.u8(3);
    part.RootDirSectors = 0;
    part.RootDirSector = 0;
    part.DataSector = part.Fat2Sector + part.SectorsPerFat;
    part.ClusterCount = part.SectorsPerFat * 128;
  }

  vexa::fs::LoadSelectedPartition(p);

  // Open every folder of the root as the system pane would, each from a fresh root load.
  std::vector<std::pair<int32_t, int32_t>> folders;
  const vexa::DirModel& d = p.fs.dir;
  for (int32_t i = 0; i < d.PairCount && folders.size() < 16; ++i) {
    const vexa::EntryPair& pr = d.Pairs[size_t(i)];
    if (!(pr.PairFlags & 1) || !(d.Entries[size_t(pr.SystemEntry)].Attributes & 0x10)) continue;
    int32_t b = (pr.PairFlags & 2) ? d.Entries[size_t(pr.BackupEntry)].Start : 0;
    folders.emplace_back(d.Entries[size_t(pr.SystemEntry)].Start, b);
  }
  folders.emplace_back(head.u16(4), head.u16(6));
  for (auto [s, b] : folders) {
    p.fs.dir.PathDepth = 1;
    p.fs.dir.levelAt(1).Name = "F";
    p.fs.dir.SystemFolderStart = s;
    p.fs.dir.BackupFolderStart = b;
    vexa::fs::LoadFolder(p);
    // A files-backup walk appends a folder to the list and merges across all of it.
    p.fs.dir.SystemFolderStart = s;
    p.fs.dir.BackupFolderStart = b;
    vexa::fs::LoadFatFolder(p, vexa::fs::Tally::FilesWalk);
  }
  return 0;
}
