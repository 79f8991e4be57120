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

// The operations' reads over each FAT16 and NTFS partition of the volume list: the backup's
// counting (the verify, the FAT or the volume bitmap with the bad-cluster file on both sides)
// and the integrity check (everything it reads, to the first read that fails).
inline void WalkOperations(Program& p) {
  const int count = std::min<int>(p.disk.PartitionCount, int(p.disk.VolumeList.size()));
  for (int i = 0; i < count; ++i) {
    const uint16_t type = p.disk.VolumeList[size_t(i)].FsType;
    if (!IsFat16(type) && type != kFsNtfs) continue;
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
