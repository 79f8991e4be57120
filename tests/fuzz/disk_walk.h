// A whole disk image held in memory, read as start-up and the inspector read a drive: the
// volume list with its capacity summary, then every partition's root on both sides with the
// backup flag set, and the first folders of each root, two levels deep; and the operations'
// reads over every partition. The disk fuzz target runs it on the fuzzer's bytes; the tests
// run it on crafted images and on what the fuzzer found.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "fs/dirmodel.h"
#include "fs/system_disks.h"
#include "model/program.h"
#include "ops/backup.h"
#include "ops/files_backup.h"
#include "ops/integrity.h"
#include "platform/device.h"
#include "support/devices.h"

namespace vexa::diskwalk {

// "\\.\PhysicalDrive0" is the bytes (which must outlive the opener); every other drive and
// every volume fails to open. Reads past the bytes' end fail, as on a real device, and the
// opener's log counts the reads, so that a test can bound the work a damaged image makes.
inline std::unique_ptr<test::FactoryOpener> BytesAsDrive0(const uint8_t* data, size_t size) {
  auto o = std::make_unique<test::FactoryOpener>();
  o->drives.push_back(test::Borrowed(data, size, &o->log));
  return o;
}

// Drive 0 as `system`, and its backup side ("\\.\BackupDrive0") as `backup`: today's disk
// and an older image of it, so that the comparisons of both sides meet real differences.
class TwoSidedOpener : public test::FactoryOpener {
 public:
  std::unique_ptr<platform::Device> open(const std::string& name, std::string* why) override {
    if (platform::backupDriveNumber(name) == 0 && backup) return backup();
    return FactoryOpener::open(name, why);
  }
  bool mapped(const std::string& name) const override {
    return platform::backupDriveNumber(name) == 0 && backup;
  }
  Factory backup;
};

// A disk larger than its bytes: the bytes, then zeros to `size`, as a sparse image that claims
// terabytes reads. Reads past the size fail, as on a real device.
class SparseBytes : public platform::Device {
 public:
  SparseBytes(const uint8_t* data, size_t bytes, uint64_t size, test::ReadLog* log)
      : data_(data), bytes_(bytes), size_(size), log_(log) {}
  uint64_t size() const override { return size_; }
  platform::Geometry geometry() const override { return test::LegacyGeometry(size_); }
  bool readAt(uint64_t pos, uint8_t* buf, size_t n) override {
    if (log_) log_->note(pos, n);
    if (pos > size_ || n > size_ - pos) return false;
    const size_t held = pos < bytes_ ? size_t(std::min<uint64_t>(n, bytes_ - pos)) : 0;
    if (held) std::memcpy(buf, data_ + pos, held);
    if (n > held) std::memset(buf + held, 0, n - held);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t bytes_;
  uint64_t size_;
  test::ReadLog* log_;
};

// What ends one side's bytes when its disk is larger than they are: this, then the disk's
// size in bytes (8, little-endian; at most 16 TiB, and never less than the bytes).
inline constexpr char kSizeMark[] = "\n--VEXA-DISK-SIZE--";

inline test::FactoryOpener::Factory SideOf(const uint8_t* data, size_t size, test::ReadLog* log) {
  const size_t markBytes = sizeof(kSizeMark) - 1;
  if (size >= markBytes + 8 && std::memcmp(data + size - 8 - markBytes, kSizeMark, markBytes) == 0) {
    uint64_t claimed = 0;
    for (int i = 7; i >= 0; --i) claimed = claimed << 8 | data[size - 8 + size_t(i)];
    const size_t bytes = size - 8 - markBytes;
    claimed = std::clamp<uint64_t>(claimed, bytes, uint64_t(1) << 44);
    return [=]() { return std::make_unique<SparseBytes>(data, bytes, claimed, log); };
  }
  return test::Borrowed(data, size, log);
}

// What stands between the two sides' bytes in one input: the input is the system side's
// disk, then this, then the backup side's. An input without it is one disk read on both sides.
inline constexpr char kBackupMark[] = "\n--VEXA-BACKUP-SIDE--\n";

inline std::unique_ptr<test::FactoryOpener> InputAsDrive0(const uint8_t* data, size_t size) {
  auto o = std::make_unique<TwoSidedOpener>();
  const size_t markBytes = sizeof(kBackupMark) - 1;
  const uint8_t* mark =
      size >= markBytes
          ? static_cast<const uint8_t*>(memmem(data, size, kBackupMark, markBytes))
          : nullptr;
  if (!mark) {
    o->drives.push_back(SideOf(data, size, &o->log));
    return o;
  }
  const size_t systemBytes = size_t(mark - data);
  o->drives.push_back(SideOf(data, systemBytes, &o->log));
  o->backup = SideOf(mark + markBytes, size - systemBytes - markBytes, &o->log);
  return o;
}

// The system-side folder pairs of the model as it stands, at most `most` of them.
inline std::vector<int32_t> FolderPairs(const Program& p, size_t most) {
  std::vector<int32_t> out;
  const DirModel& d = p.fs.dir;
  for (int32_t i = 0; i < d.PairCount && out.size() < most; ++i) {
    const EntryPair& pr = d.Pairs[size_t(i)];
    if (!(pr.PairFlags & kPairSystem) || pr.SystemEntry < 0 || pr.SystemEntry >= d.EntryCount)
      continue;
    if (d.Entries[size_t(pr.SystemEntry)].Attributes & kAttrFolder) out.push_back(i);
  }
  return out;
}

// What the walk saw: the pairs of every load, in load order, for tests to compare.
struct Seen {
  std::vector<std::string> names;  // "<letter>:<path> <name>" of each pair of each load
  int loads = 0;
};

inline void RecordLoad(const Program& p, Seen* seen) {
  if (!seen) return;
  ++seen->loads;
  const DirModel& d = p.fs.dir;
  for (int32_t i = 0; i < d.PairCount; ++i)
    seen->names.push_back(d.PathText + " " + d.Pairs[size_t(i)].Name);
}

// Start-up's loading, then each partition's root and its first `folders` folders with the
// first folder of each.
inline void Walk(Program& p, size_t folders = 3, Seen* seen = nullptr) {
  fs::LoadSystemDisks(p);
  const int count = std::min<int>(p.disk.PartitionCount, int(p.disk.VolumeList.size()));
  for (int i = 0; i < count; ++i) {
    if (p.disk.VolumeList[size_t(i)].FsType == kFsFat12) continue;
    p.disk.VolumeList[size_t(i)].PartitionFlags |= kPartitionHasBackup;
    p.State.SelectedPartition = int16_t(i);
    fs::LoadSelectedPartition(p);
    RecordLoad(p, seen);
    for (int32_t pair : FolderPairs(p, folders)) {
      fs::LoadSelectedPartition(p);
      if (!fs::PushFolderLevel(p, Side::System, pair, 0, 0)) continue;
      fs::LoadFolder(p);
      RecordLoad(p, seen);
      const std::vector<int32_t> inner = FolderPairs(p, 1);
      if (!inner.empty() && fs::PushFolderLevel(p, Side::System, inner[0], 0, 0)) {
        fs::LoadFolder(p);
        RecordLoad(p, seen);
      }
    }
  }
}

// The operations' reads over each FAT16, FAT32 and NTFS partition of the volume list: the
// backup's counting (the verify, the FAT or the volume bitmap with the bad-cluster file on both
// sides) and the integrity check (everything it reads, to the first read that fails).
inline void WalkOperations(Program& p) {
  const int count = std::min<int>(p.disk.PartitionCount, int(p.disk.VolumeList.size()));
  for (int i = 0; i < count; ++i) {
    const uint16_t type = p.disk.VolumeList[size_t(i)].FsType;
    if (!IsFat16(type) && !IsFat32(type) && type != kFsNtfs) continue;
    ops::CountBackup(p, i);
    ops::CheckBackupIntegrity(p, i);
  }
  // The files backup walks the first partition's whole tree (or MFT) on both sides, whatever
  // its type.
  if (count > 0) {
    p.disk.VolumeList[0].PartitionFlags |= kPartitionHasBackup;
    ops::FilesBackup(p, ops::Form::Manual);
  }
}

}  // namespace vexa::diskwalk
