// What the operations share besides the progress map: the partition they work on, its
// letter and backup record, and letting go of their work arrays.
#pragma once

#include <string>
#include <vector>

#include "fs/fat.h"
#include "model/program.h"

namespace vexa::ops {

// Whether the volume list has an entry at `partition`.
inline bool HasPartition(const Program& p, int partition) {
  return partition >= 0 && size_t(partition) < p.disk.VolumeList.size();
}

// The partition's backup record (the records are sized to the volume list at start-up; a
// model put together otherwise gets them here).
inline PartitionBackupState& BackupStateOf(Program& p, int partition) {
  if (size_t(partition) >= p.Backups.size()) p.Backups.resize(size_t(partition) + 1);
  return p.Backups[size_t(partition)];
}

// The drive letter as a one-byte text (C for 0).
inline std::string LetterText(int partition) {
  return std::string(1, char(DriveLetter(partition)));
}

// Empties a work array and gives its storage back.
template <class T>
void ReleaseVector(std::vector<T>& v) {
  std::vector<T>().swap(v);
}

// The FAT copies are let go; a folder load reads them again (they are no root load's now).
inline void ReleaseFatCopies(Program& p) {
  for (auto& f : p.fs.fat.Fat) {
    fs::DropFatCache(f);
    f = FatCopy{};
  }
  for (auto& v : p.fs.fat.ChainPassed) std::unordered_set<uint32_t>().swap(v);
  p.fs.fat.ChainVerdict.clear();
  p.fs.fat.KeepPassed = false;
  p.fs.fat.FatPartition = {-1, -1};
}

}  // namespace vexa::ops
