#include "ops/files_backup.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/fat.h"
#include "fs/fat_layout.h"
#include "fs/ntfs.h"
#include "fs/ntfs_layout.h"
#include "fs/ntfs_record.h"
#include "model/program.h"
#include "ops/operation.h"

namespace vexa::ops {

using platform::Bytes;
namespace nt = fs::ntfs;

namespace {

constexpr int kPartition = 0;  // the files backup works on C:

FilesBackupState& Files(Program& p) { return p.ops.files; }

// The paths of the folders the changes lie in ("C:\DOCS\"), each made once. A folder is
// named by a key (a pair's index, a record number); `up` gives its name and the key of the
// folder that holds it, or nothing where the walk does not know it. A chain that does not
// reach the root (a lost parent, or folders that name each other) gives no path.
class FolderPaths {
 public:
  struct Up {
    int64_t parent;
    std::string name;
  };
  FolderPaths(int64_t root, std::function<std::optional<Up>(int64_t)> up)
      : root_(root), up_(std::move(up)) {}

  // The folder's path with its own name, "C:\" for the root; empty when it is not known.
  std::string of(int64_t key) {
    std::vector<std::pair<int64_t, std::string>> chain;
    std::string path;
    for (;;) {
      if (key == root_) {
        path = LetterText(kPartition) + ":\\";
        break;
      }
      if (const auto it = made_.find(key); it != made_.end()) {
        path = it->second;
        break;
      }
      std::optional<Up> step = chain.size() < kDeepest ? up_(key) : std::nullopt;
      if (!step) {
        for (const auto& [k, name] : chain) made_.emplace(k, std::string());
        made_.emplace(key, std::string());
        return {};
      }
      chain.emplace_back(key, fs::TrimRight(step->name));
      key = step->parent;
    }
    if (path.empty()) return {};  // a folder found lost before
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
      path += it->second;
      path += '\\';
      made_.emplace(it->first, path);
    }
    return path;
  }

 private:
  // Deeper than any path a volume can hold: a chain this long goes round in a circle.
  static constexpr size_t kDeepest = 4096;
  int64_t root_;
  std::function<std::optional<Up>(int64_t)> up_;
  std::unordered_map<int64_t, std::string> made_;
};

// ---------------------------------------------------------------------------------------
// FAT

// A pair whose system side is a folder: the start of that folder, else -1.
int32_t SystemFolderOf(const DirModel& d, const EntryPair& pr) {
  if (!(pr.PairFlags & kPairSystem)) return -1;
  if (pr.SystemEntry < 0 || pr.SystemEntry >= d.EntryCount) return -1;
  const DirEntry& e = d.Entries[size_t(pr.SystemEntry)];
  return (e.Attributes & kAttrFolder) ? e.Start : -1;
}

}  // namespace

void FatFilesWalk(Program& p) {
  DirModel& d = p.fs.dir;
  WalkCounters& w = p.fs.walk;
  d.FolderFirstPair = 0;
  w.WalkIndex = 0;
  // The clusters passed stay marked for the whole walk: a folder whose chain runs into
  // clusters another folder's chain has passed (cross-linked, or through the root) stops
  // there, so that the walk reads each cluster at most once a side.
  FatState& fat = p.fs.fat;
  for (auto& passed : fat.ChainPassed) passed.clear();
  fat.KeepPassed = true;
  fs::LoadFatRoot(p, fs::Tally::FilesWalk);
  const int32_t fatEntries = std::max(p.fs.fat.FatEntryCount, 0);
  // The folders walked, by first cluster: an entry that names one of them again (itself, an
  // ancestor, or a folder cross-linked with another) is not walked a second time, so the walk
  // reads at most one folder per cluster of the FAT.
  std::unordered_set<int32_t> walked;
  // A FAT32 root is a cluster chain too, read already: a folder entry that names it is an
  // ancestor like any other.
  const Partition& part = p.currentPartition();
  if (IsFat32(part.FsType) && part.RootCluster < uint32_t(fatEntries))
    walked.insert(int32_t(part.RootCluster));
  int32_t first = 0;
  for (;;) {
    const int32_t end = d.PairCount;
    const int32_t seenAtStart = w.FoldersSeen;
    for (int32_t i = first; i < end; ++i) {
      const EntryPair& pr = d.Pairs[size_t(i)];
      const int32_t start = SystemFolderOf(d, pr);
      if (start < 0) continue;
      if (start < 2 || start >= fatEntries || !walked.insert(start).second) continue;
      d.SystemFolderStart = start;
      d.BackupFolderStart =
          (pr.PairFlags & kPairBackup) ? d.Entries[size_t(pr.BackupEntry)].Start : 0;
      w.WalkIndex = i;
      // One-sided pairs are merged within the folder just read: the pairs before it belong
      // to other folders, and must neither be joined with its names nor move.
      d.FolderFirstPair = d.PairCount;
      fs::LoadFatFolder(p, fs::Tally::FilesWalk);
      p.progressView->walkProgress(i + 1, d.PairCount);
    }
    if (w.FoldersSeen == seenAtStart || d.PairCount == end) break;
    first = end;
  }
  d.FolderFirstPair = 0;
  fat.KeepPassed = false;
}

namespace {

// Follows the system side's chain from `start` in both copies, a step at a time; true at the
// first entry the copies hold differently. What a walk finds holds for every cluster it
// passed (their chains go on the same way), so each cluster is compared once for the whole
// tree: a walk stops at a cluster an earlier one passed and takes its verdict. A chain that
// comes back to a cluster of its own walk loops without a difference.
bool ChainsDiffer(Program& p, int64_t start, uint32_t mask, int64_t (*next)(uint32_t)) {
  constexpr uint8_t kUnseen = 0, kPassing = 3, kSame = 1, kDiffer = 2;
  ClusterMarks& verdict = p.fs.fat.ChainVerdict;
  const int64_t entries = std::min<int64_t>(
      {int64_t(p.fs.fat.FatEntryCount), int64_t(fs::FatCopyEntries(p, Side::System)),
       int64_t(fs::FatCopyEntries(p, Side::Backup))});
  std::vector<uint32_t> path;
  uint8_t found = kSame;
  for (int64_t c = start; c >= 0 && c < entries;) {
    const uint8_t seen = verdict.get(uint32_t(c));
    if (seen != kUnseen) {
      if (seen != kPassing) found = seen;
      break;
    }
    verdict.set(uint32_t(c), kPassing);
    path.push_back(uint32_t(c));
    const uint32_t sys = fs::FatEntry(p, Side::System, uint64_t(c));
    if ((sys & mask) != (fs::FatEntry(p, Side::Backup, uint64_t(c)) & mask)) {
      found = kDiffer;
      break;
    }
    c = next(sys);
  }
  for (uint32_t c : path) verdict.set(c, found);
  return found == kDiffer;
}

}  // namespace

void CompareFatChains(Program& p, int32_t pair) {
  DirModel& d = p.fs.dir;
  EntryPair& pr = d.Pairs[size_t(pair)];
  const int64_t start = d.Entries[size_t(pr.SystemEntry)].Start;
  bool differ = false;
  if (IsFat32(p.currentPartition().FsType)) {
    // The top four bits are no part of an entry; an end mark, the bad mark and clusters 0
    // and 1 end the chain.
    differ = ChainsDiffer(p, start, fs::fat32::kMask, [](uint32_t e) -> int64_t {
      const uint32_t next = fs::Fat32Next(e);
      return next < 2 ? -1 : int64_t(next);
    });
  } else {
    differ = ChainsDiffer(p, start, 0xFFFF, [](uint32_t e) -> int64_t {
      return e > fs::fat16::kLastInUse ? -1 : int64_t(e);
    });
  }
  if (differ) pr.PairFlags = kPairSystem | kPairDiffer;
}

void RecordFatChange(Program& p, int32_t pair, ChangeKind kind, const FolderOfStart& folderOf) {
  DirModel& d = p.fs.dir;
  FilesBackupState& f = Files(p);
  const EntryPair& pr = d.Pairs[size_t(pair)];
  const bool content = kind == ChangeKind::Content;
  const DirEntry& used = d.Entries[size_t(content ? pr.SystemEntry : pr.BackupEntry)];

  ChangeEntry c;
  c.Partition = kPartition;
  c.Kind = kind;
  bool subjectIsFolder = false;
  if (content) {
    c.Name = pr.Name;
    c.Attributes = used.Attributes;
    subjectIsFolder = (used.Attributes & kAttrFolder) != 0;
  } else if (used.ParentStart == 0) {
    // Found in the root: the root stands as the folder (ParentPair 0 names the root's first
    // pair, not a folder).
    c.Name = LetterText(kPartition) + ":\\";
    c.Attributes = kAttrFolder;
    subjectIsFolder = true;
  } else {
    const EntryPair& folder = d.Pairs[size_t(used.ParentPair)];
    const DirEntry& fe = d.Entries[size_t(folder.SystemEntry)];
    c.Name = folder.Name;
    c.Attributes = fe.Attributes;
    subjectIsFolder = (fe.Attributes & kAttrFolder) != 0;
  }
  if (subjectIsFolder && used.ParentStart == f.LastChangeParent) return;
  // The folder that holds the subject: the used entry's, or for a folder standing for its
  // entries, the folder that holds it.
  if (content)
    c.Folder = folderOf(used.ParentStart);
  else if (used.ParentStart != 0)
    c.Folder = folderOf(d.Entries[size_t(d.Pairs[size_t(used.ParentPair)].SystemEntry)].ParentStart);

  c.DateText = used.DateText;
  c.TimeText = used.TimeText;
  c.Start = used.Start;
  c.ParentStart = used.ParentStart;
  c.Size = content ? d.Entries[size_t(pr.SystemEntry)].Size : 0;
  f.ChangeList.push_back(std::move(c));
  f.LastChangeParent = used.ParentStart;
  ++f.ChangeCount;
  if (content) f.BytesChanged += d.Entries[size_t(pr.SystemEntry)].Size;
}

void CompareFatTree(Program& p) {
  DirModel& d = p.fs.dir;
  Files(p).LastChangeParent = -1;
  p.fs.fat.ChainVerdict.clear();
  // The walked folders by first cluster, as the walk read them (before the comparison
  // changes their flags): the first pair of each start is the one the walk read.
  std::unordered_map<int32_t, int32_t> folderAt;
  for (int32_t i = 0; i < d.PairCount; ++i)
    if (const int32_t start = SystemFolderOf(d, d.Pairs[size_t(i)]); start >= 2)
      folderAt.emplace(start, i);
  FolderPaths paths(-1, [&d, &folderAt](int64_t pair) -> std::optional<FolderPaths::Up> {
    const EntryPair& folder = d.Pairs[size_t(pair)];
    const int32_t parentStart = d.Entries[size_t(folder.SystemEntry)].ParentStart;
    if (parentStart == 0) return FolderPaths::Up{-1, folder.Name};
    const auto it = folderAt.find(parentStart);
    if (it == folderAt.end()) return std::nullopt;
    return FolderPaths::Up{it->second, folder.Name};
  });
  const FolderOfStart folderOf = [&paths, &folderAt](int32_t start) -> std::string {
    if (start == 0) return paths.of(-1);
    const auto it = folderAt.find(start);
    return it == folderAt.end() ? std::string() : paths.of(it->second);
  };
  for (int32_t i = 0; i < d.PairCount; ++i) {
    EntryPair& pr = d.Pairs[size_t(i)];
    if (pr.PairFlags & kPairSystem) CompareFatChains(p, i);
    bool changed = true;
    ChangeKind kind = ChangeKind::Content;
    switch (pr.PairFlags & (kPairSystem | kPairBackup)) {
      case kPairSystem | kPairBackup: {
        const DirEntry& s = d.Entries[size_t(pr.SystemEntry)];
        const DirEntry& b = d.Entries[size_t(pr.BackupEntry)];
        if (s.DateText == b.DateText && s.TimeText == b.TimeText && s.Size == b.Size &&
            pr.SystemLongName == pr.BackupLongName) {
          changed = s.AccessDate != b.AccessDate;
          kind = ChangeKind::Access;
        }
        break;
      }
      case kPairSystem:
        break;
      case kPairBackup:
        // The backup entry stands for the system side too, so that every later step that
        // reads this pair's system entry reads a real one.
        pr.PairFlags = kPairSystem;
        pr.SystemEntry = pr.BackupEntry;
        kind = ChangeKind::Deletion;
        break;
      default:
        changed = false;
        break;
    }
    if (!changed) continue;
    if (kind == ChangeKind::Content) pr.PairFlags &= uint8_t(~(kPairSystem | kPairBackup));
    RecordFatChange(p, i, kind, folderOf);
  }
}

// ---------------------------------------------------------------------------------------
// NTFS

namespace {

// The side's buffer as one record of `v`, summed up.
void SummarizeIn(Program& p, Side side, const fs::NtfsVolume& v, nt::RecordSummary& out) {
  auto& buf = p.disk.side[size_t(idx(side))].Buffer;
  nt::SummarizeRecord(nt::PrepareRecord(buf.data(), buf.size(), v.recordSectors32()), out);
}

// Reads record `record` of `side` through the side's map into its buffer; false when the
// read fails or comes back short.
bool ReadWalkRecord(Program& p, Side side, const fs::NtfsVolume& v, double sector) {
  DiskState& d = p.disk;
  const int32_t spr = v.recordSectors32();
  disk::SizeBuffer(d.side[size_t(idx(side))].Buffer, size_t(spr) * disk::kSectorBytes);
  disk::ReadPartitionSectors(p, side, v.Start, sector, spr);
  return d.LastResult != 0 && d.BytesRead == uint32_t(spr) * disk::kSectorBytes;
}

// RecordToSector over a map walked in record order: the extent is found by moving on from
// the last one, as long as the extents come in the order of their records.
class RecordLocator {
 public:
  RecordLocator(Program& p, Side side, const fs::NtfsVolume& v)
      : p_(p), side_(side), v_(v), map_(p.fs.ntfs.MftMap[size_t(idx(side))]) {
    for (size_t i = 1; i < map_.size(); ++i)
      if (map_[i].FirstRecord < map_[i - 1].FirstRecord) ordered_ = false;
  }
  double sector(int32_t record) {
    if (!ordered_ || map_.empty() || record < map_[0].FirstRecord)
      return fs::RecordToSector(p_, side_, v_, record);
    // The last extent of those that start at or before the record.
    while (at_ + 1 < map_.size() && map_[at_ + 1].FirstRecord <= record) ++at_;
    const MftExtent& e = map_[at_];
    return double(record - int64_t(e.FirstRecord)) * v_.recordSectors32() + double(e.FirstSector);
  }

 private:
  Program& p_;
  Side side_;
  const fs::NtfsVolume& v_;
  const std::vector<MftExtent>& map_;
  bool ordered_ = true;
  size_t at_ = 0;
};

}  // namespace

namespace {

// Reads `runs` in list order from `side` into `out`, each behind the ones before: at most
// `claimed` sectors, and never more than the partition has, nor than the device holds behind
// its start.
void ReadBitmapRuns(Program& p, Side side, const fs::NtfsVolume& v,
                    const std::vector<SectorRun>& runs, int64_t claimed,
                    std::vector<uint8_t>& out) {
  const double onDevice = std::max(disk::DeviceSectors(p, side) - double(v.Start), 0.0);
  const double room = std::min(double(v.Sectors), onDevice);
  const int64_t sectors = std::clamp<int64_t>(claimed, 0, int64_t(room));
  disk::SizeBuffer(out, size_t(sectors) * disk::kSectorBytes);
  int64_t at = 0;
  for (const SectorRun& r : runs) {
    if (at >= sectors) break;
    const int64_t take = std::min<int64_t>(std::max<int64_t>(r.Sectors, 0), sectors - at);
    if (take > 0)
      disk::ReadPartitionSectorsInto(p, side, v.Start, double(r.FirstSector),
                                     int32_t(take), out.data(), out.size(),
                                     size_t(at) * disk::kSectorBytes);
    at += take;
  }
}

}  // namespace

void ReadMftBitmap(Program& p, const fs::NtfsVolume& v) {
  const NtfsState& n = p.fs.ntfs;
  ReadBitmapRuns(p, Side::System, v, n.MftBitmapRuns, n.MftBitmapSectors, Files(p).MftBitmap);
}

void ReadBackupMftBitmap(Program& p, const fs::NtfsVolume& v) {
  const std::vector<SectorRun> runs = fs::ReadBackupMftBitmapRuns(p, v);
  int64_t sectors = 0;
  for (const SectorRun& r : runs)
    sectors = std::min<int64_t>(sectors + std::max<int64_t>(r.Sectors, 0), INT64_MAX / 2);
  ReadBitmapRuns(p, Side::Backup, v, runs, sectors, Files(p).BackupMftBitmap);
}

void ParseSystemRecord(Program& p, const fs::NtfsVolume& v, int32_t record,
                       nt::RecordSummary& rec) {
  FilesBackupState& f = Files(p);
  WalkCounters& w = p.fs.walk;
  SummarizeIn(p, Side::System, v, rec);
  if (!rec.IsFile) {
    f.CurrentNtfsEntry = -1;
    return;
  }
  if (size_t(w.NtfsEntryCount) >= f.NtfsEntries.size())
    f.NtfsEntries.resize(size_t(w.NtfsEntryCount) + 1);
  NtfsEntry& e = f.NtfsEntries[size_t(w.NtfsEntryCount)];
  // A new entry starts from zeros: the place may hold a record that was not kept.
  e = NtfsEntry{};
  const int32_t firstRun = int32_t(f.NtfsRuns.size());
  const int32_t firstGroup = int32_t(f.NtfsRunGroups.size());
  e.FirstRun = firstRun;
  e.FirstGroup = firstGroup;

  if (rec.BaseRecord != 0) {
    e.ShortName = "<Cont record>";
    e.RecordNumber = record;
    e.ParentRecord = int32_t(uint32_t(rec.BaseRecord));
  }
  for (const nt::RecordTimes& t : rec.Times) {
    e.ModifiedTime = t.Modified;
    e.MftChangedTime = t.MftChanged;
    e.AccessedTime = t.Accessed;
  }
  // The names stay in the summary: the backup's record is compared with all of them.
  const nt::RecordName* lastLong = nullptr;
  bool hasShort = false;
  for (const nt::RecordName& n : rec.Names) {
    if (n.isShort()) {
      e.ShortName = n.Name;
      e.Attributes = n.Attributes;
      e.RecordNumber = record;
      e.ParentRecord = n.ParentRecord;
      hasShort = true;
    } else {
      e.LongName = n.Name;
      lastLong = &n;
    }
  }
  // A record named in the Win32 or POSIX space alone (as today's systems write them) is
  // examined by that name.
  if (!hasShort && rec.BaseRecord == 0 && lastLong) {
    e.ShortName = e.LongName;
    e.Attributes = lastLong->Attributes;
    e.RecordNumber = record;
    e.ParentRecord = lastLong->ParentRecord;
    e.NamedByLong = true;
  }
  for (nt::RecordStream& st : rec.Streams) {
    if (st.unnamedData()) e.DataSize = double(st.Size);
    if (!st.NonResident) continue;
    NtfsRunGroup g;
    g.Type = st.Type;
    g.Name = std::move(st.Name);
    g.FirstRun = int32_t(f.NtfsRuns.size());
    f.NtfsRuns.insert(f.NtfsRuns.end(), rec.Runs.begin() + st.FirstRun,
                      rec.Runs.begin() + st.FirstRun + st.RunCount);
    g.RunCount = st.RunCount;
    f.NtfsRunGroups.push_back(std::move(g));
  }
  e.RunCount = int32_t(f.NtfsRuns.size()) - firstRun;
  e.GroupCount = int32_t(f.NtfsRunGroups.size()) - firstGroup;
  if (e.ShortName.empty()) {
    // Not kept: its runs go with it, and the next record reuses the place.
    f.NtfsRuns.resize(size_t(firstRun));
    f.NtfsRunGroups.resize(size_t(firstGroup));
    f.CurrentNtfsEntry = -1;
    return;
  }
  e.ChangeFlags = 0;
  f.CurrentNtfsEntry = w.NtfsEntryCount;
  ++w.NtfsEntryCount;
}

namespace {

// Whether two records carry the same names: each (name, parent) as often on one side as on
// the other, in whatever order their attributes stand.
bool SameNames(const std::vector<nt::RecordName>& a, const std::vector<nt::RecordName>& b) {
  if (a.size() != b.size()) return false;
  auto same = [](const nt::RecordName* x, const nt::RecordName* y) {
    return x->ParentRecord == y->ParentRecord && x->Name == y->Name;
  };
  auto sorted = [](const std::vector<nt::RecordName>& names) {
    std::vector<const nt::RecordName*> out;
    out.reserve(names.size());
    for (const nt::RecordName& n : names) out.push_back(&n);
    std::sort(out.begin(), out.end(), [](const nt::RecordName* x, const nt::RecordName* y) {
      return std::tie(x->ParentRecord, x->Name) < std::tie(y->ParentRecord, y->Name);
    });
    return out;
  };
  // The usual case, a record at rest: the same names in the same order.
  bool inOrder = true;
  for (size_t k = 0; inOrder && k < a.size(); ++k) inOrder = same(&a[k], &b[k]);
  if (inOrder) return true;
  const auto x = sorted(a), y = sorted(b);
  return std::equal(x.begin(), x.end(), y.begin(), same);
}

}  // namespace

void CompareBackupRecord(Program& p, const fs::NtfsVolume& v, int32_t record,
                         const nt::RecordSummary& system, nt::RecordSummary& rec) {
  FilesBackupState& f = Files(p);
  const int32_t cur = f.CurrentNtfsEntry;
  if (cur < 0 || size_t(cur) >= f.NtfsEntries.size()) return;
  NtfsEntry& e = f.NtfsEntries[size_t(cur)];
  // The MFT's mirror goes with the MFT, when the MFT's entry is the one before.
  if (record == 1 && cur > 0 && f.NtfsEntries[size_t(cur - 1)].ChangeFlags != 0)
    e.ChangeFlags = 3;
  SummarizeIn(p, Side::Backup, v, rec);
  if (!rec.IsFile || !rec.InUse) {
    // A record never used on the backup side, or free there: the file is new, and all of its
    // data goes to the backup.
    e.ChangeFlags |= 3;
    e.DataChanged = true;
    return;
  }
  const uint16_t runMark = record == 0 ? 1 : 2;
  auto group = [&](uint32_t type, const std::string& name) -> NtfsRunGroup* {
    for (int32_t k = 0; k < e.GroupCount; ++k) {
      NtfsRunGroup& g = f.NtfsRunGroups[size_t(e.FirstGroup + k)];
      if (g.Type == type && !g.Matched && g.Name == name) return &g;
    }
    return nullptr;
  };
  for (const nt::RecordTimes& t : rec.Times) {
    if (t.Modified != e.ModifiedTime) {
      e.ChangeFlags |= 3;
      e.DataChanged = true;
    }
    if (t.MftChanged != e.MftChangedTime || t.Accessed != e.AccessedTime) e.ChangeFlags |= 1;
  }
  // A record's names (its hard links among them) are compared as a set: a name added, removed,
  // renamed or moved to another folder is a change, the order of the attributes is none.
  if (!SameNames(system.Names, rec.Names)) e.ChangeFlags |= 1;
  // The name the entry was examined by (its short name, or the long one it stands under):
  // its flags as the backup's same name holds them.
  for (const nt::RecordName& n : rec.Names) {
    if (n.isShort() == e.NamedByLong || n.Name != e.ShortName || n.ParentRecord != e.ParentRecord)
      continue;
    if (n.Attributes != e.Attributes) e.ChangeFlags |= 1;
    break;
  }
  for (const nt::RecordName& n : rec.Names)
    if (n.isShort() && n.Name == ".") e.ShortName = "$Root";
  for (const nt::RecordStream& st : rec.Streams) {
    if (!st.NonResident) continue;
    NtfsRunGroup* g = group(st.Type, st.Name);
    // The backup's runs differ where the system side has other runs, fewer, or more.
    bool differ = g ? g->RunCount != st.RunCount : st.RunCount > 0;
    for (int32_t k = 0; !differ && k < st.RunCount; ++k) {
      const NtfsRun& s = f.NtfsRuns[size_t(g->FirstRun + k)];
      const NtfsRun& b = rec.Runs[size_t(st.FirstRun + k)];
      if (s.RunLength != b.RunLength || s.RunStart != b.RunStart) differ = true;
    }
    if (g) g->Matched = true;
    if (differ) {
      e.ChangeFlags |= runMark;
      e.DataChanged = true;
    }
  }
  // An attribute with runs on the system side only: its runs differ too.
  for (int32_t k = 0; k < e.GroupCount; ++k) {
    NtfsRunGroup& g = f.NtfsRunGroups[size_t(e.FirstGroup + k)];
    if (!g.Matched) {
      e.ChangeFlags |= runMark;
      e.DataChanged = true;
    }
    g.Matched = false;
  }
}

void NoteDeletedRecord(Program& p, const fs::NtfsVolume& v, int32_t record,
                       nt::RecordSummary& rec) {
  FilesBackupState& f = Files(p);
  WalkCounters& w = p.fs.walk;
  f.CurrentNtfsEntry = -1;
  SummarizeIn(p, Side::Backup, v, rec);
  // An extension record goes with its base record, which stands for the file.
  if (!rec.IsFile || !rec.InUse || rec.BaseRecord != 0) return;
  NtfsEntry e;
  const nt::RecordName* lastLong = nullptr;
  for (nt::RecordName& n : rec.Names) {
    if (n.isShort()) {
      e.ShortName = std::move(n.Name);
      e.Attributes = n.Attributes;
      e.ParentRecord = n.ParentRecord;
    } else {
      e.LongName = n.Name;
      lastLong = &n;
    }
  }
  // As on the system side, a record named in the Win32 or POSIX space alone stands under
  // that name; a record without any name is no entry.
  if (e.ShortName.empty() && lastLong) {
    e.ShortName = e.LongName;
    e.Attributes = lastLong->Attributes;
    e.ParentRecord = lastLong->ParentRecord;
    e.NamedByLong = true;
  }
  if (e.ShortName.empty()) return;
  for (const nt::RecordTimes& t : rec.Times) {
    e.ModifiedTime = t.Modified;
    e.MftChangedTime = t.MftChanged;
    e.AccessedTime = t.Accessed;
  }
  e.RecordNumber = record;
  e.FirstRun = int32_t(f.NtfsRuns.size());
  e.FirstGroup = int32_t(f.NtfsRunGroups.size());
  e.Deleted = true;
  if (size_t(w.NtfsEntryCount) >= f.NtfsEntries.size())
    f.NtfsEntries.resize(size_t(w.NtfsEntryCount) + 1);
  f.NtfsEntries[size_t(w.NtfsEntryCount)] = std::move(e);
  ++w.NtfsEntryCount;
}

namespace {

// A deletion's change, found in the folder `folder` (the entry of its record, or null when
// the walk kept none): the folder is the subject, and it stands once for the deletions that
// follow the last change found in it, as in the FAT walk.
void RecordNtfsDeletion(Program& p, const NtfsEntry& gone, const NtfsEntry* folder,
                        FolderPaths& paths) {
  FilesBackupState& f = Files(p);
  ChangeEntry c;
  c.Partition = kPartition;
  c.Kind = ChangeKind::Deletion;
  bool subjectIsFolder = false;
  if (folder) {
    c.Name = folder->ShortName;
    c.Attributes = folder->Attributes;
    subjectIsFolder = (folder->Attributes & kAttrFolder) != 0;
  } else {
    c.Name = gone.ShortName;
    c.Attributes = gone.Attributes;
  }
  if (subjectIsFolder && gone.ParentRecord == f.LastChangeParent) return;
  c.Folder = paths.of(folder ? folder->ParentRecord : gone.ParentRecord);
  fs::FileTimeTexts(gone.ModifiedTime, &c.DateText, &c.TimeText);
  c.Start = gone.RecordNumber;
  f.ChangeList.push_back(std::move(c));
  f.LastChangeParent = gone.ParentRecord;
  ++f.ChangeCount;
}

}  // namespace

void NtfsFilesWalk(Program& p) {
  NtfsState& n = p.fs.ntfs;
  FilesBackupState& f = Files(p);
  WalkCounters& w = p.fs.walk;
  const Partition& part = p.currentPartition();
  const fs::NtfsVolume v = fs::UseNtfsPartition(p, part);
  w.NtfsEntryCount = 0;
  f.NtfsRuns.clear();
  f.NtfsRunGroups.clear();
  f.CurrentNtfsEntry = -1;
  const int32_t spr = v.recordSectors32();
  if (spr <= 0) return;
  fs::ReadSystemMftMap(p, v);
  fs::ReadBackupMftMap(p, v);
  ReadMftBitmap(p, v);
  ReadBackupMftBitmap(p, v);

  int64_t mapped = 0;
  for (const MftExtent& e : n.MftMap[size_t(idx(Side::System))])
    mapped = std::min<int64_t>(mapped + std::max<int64_t>(e.Sectors, 0), INT64_MAX / 2);
  // The MFT cannot hold more records than the partition has room for.
  mapped = std::min<int64_t>(mapped, int64_t(std::min<uint64_t>(v.Sectors, INT64_MAX)));
  const int64_t records =
      std::min<int64_t>(mapped / spr, int64_t(f.MftBitmap.size()) * 8);

  RecordLocator sys(p, Side::System, v), bak(p, Side::Backup, v);
  // One summary a side, its room kept from record to record.
  nt::RecordSummary sysRecord, bakRecord;
  for (int64_t i = 0; i * 8 < records; ++i) {
    if ((i & 7) == 0) p.progressView->walkProgress(i * 8, records);
    const uint8_t bits = f.MftBitmap[size_t(i)];
    // Records in use on the backup side only held files deleted since the backup.
    const uint8_t gone = size_t(i) < f.BackupMftBitmap.size()
                             ? uint8_t(f.BackupMftBitmap[size_t(i)] & ~bits)
                             : uint8_t(0);
    if (bits == 0 && gone == 0) continue;
    for (int k = 0; k < 8; ++k) {
      const int64_t r64 = i * 8 + k;
      if (r64 >= records) break;
      const int32_t r = int32_t(r64);
      if (r == nt::record::kBadClusters) continue;  // its data spans the volume
      if ((gone >> k) & 1) {
        if (ReadWalkRecord(p, Side::Backup, v, bak.sector(r)))
          NoteDeletedRecord(p, v, r, bakRecord);
        continue;
      }
      if (!((bits >> k) & 1)) continue;
      if (!ReadWalkRecord(p, Side::System, v, sys.sector(r)))
        f.CurrentNtfsEntry = -1;
      else
        ParseSystemRecord(p, v, r, sysRecord);
      if (f.CurrentNtfsEntry == -1) continue;
      if (ReadWalkRecord(p, Side::Backup, v, bak.sector(r)))
        CompareBackupRecord(p, v, r, sysRecord, bakRecord);
    }
  }

  p.progressView->walkProgress(records, records);

  // The folders deletions were found in, by record number.
  std::map<int32_t, int32_t> folderAt;
  for (int32_t k = 0; k < w.NtfsEntryCount; ++k) {
    const NtfsEntry& e = f.NtfsEntries[size_t(k)];
    if (e.Deleted) folderAt.emplace(e.ParentRecord, -1);
  }
  for (int32_t k = 0; k < w.NtfsEntryCount && !folderAt.empty(); ++k) {
    auto it = folderAt.find(f.NtfsEntries[size_t(k)].RecordNumber);
    if (it != folderAt.end() && it->second < 0) it->second = k;
  }
  // The folders of the walk by record number, made when the first change needs a path.
  std::unordered_map<int32_t, int32_t> folderEntry;
  bool foldersListed = false;
  FolderPaths paths(nt::record::kRoot, [&](int64_t record) -> std::optional<FolderPaths::Up> {
    if (!foldersListed) {
      for (int32_t k = 0; k < w.NtfsEntryCount; ++k) {
        const NtfsEntry& e = f.NtfsEntries[size_t(k)];
        if (!e.Deleted && (e.Attributes & kAttrFolder)) folderEntry.emplace(e.RecordNumber, k);
      }
      foldersListed = true;
    }
    const auto it = folderEntry.find(int32_t(record));
    if (it == folderEntry.end()) return std::nullopt;
    const NtfsEntry& folder = f.NtfsEntries[size_t(it->second)];
    return FolderPaths::Up{folder.ParentRecord, folder.ShortName};
  });
  f.LastChangeParent = -1;
  for (int32_t k = 0; k < w.NtfsEntryCount; ++k) {
    const NtfsEntry& e = f.NtfsEntries[size_t(k)];
    if (e.Deleted) {
      // Not examined on the system side: counted as a change only.
      const auto it = folderAt.find(e.ParentRecord);
      RecordNtfsDeletion(p, e, it != folderAt.end() && it->second >= 0
                                   ? &f.NtfsEntries[size_t(it->second)]
                                   : nullptr,
                         paths);
      continue;
    }
    if (e.Attributes & kAttrFolder)
      ++w.FolderCount;
    else
      ++w.FileCount;
    if (e.ChangeFlags == 0) continue;
    ChangeEntry c;
    c.Partition = kPartition;
    c.Name = e.ShortName;
    c.Folder = paths.of(e.ParentRecord);
    c.Attributes = e.Attributes;
    fs::FileTimeTexts(e.ModifiedTime, &c.DateText, &c.TimeText);
    c.Size = e.DataChanged ? e.DataSize : 0;
    c.Start = e.RecordNumber;
    c.ParentStart = e.RunCount ? f.NtfsRuns[size_t(e.FirstRun)].RunStart : 0;
    c.Kind = ChangeKind::Record;
    c.ChangeFlags = e.ChangeFlags;
    c.RunCount = e.RunCount;
    f.ChangeList.push_back(std::move(c));
    f.LastChangeParent = e.ParentRecord;
    ++f.ChangeCount;
    f.BytesChanged += e.DataChanged ? e.DataSize : 0;
  }
}

// ---------------------------------------------------------------------------------------
// The whole files backup

void SearchChangedFiles(Program& p) {
  const Partition& part = p.currentPartition();
  if (ReadsFat(part)) {
    FatFilesWalk(p);
    CompareFatTree(p);
  } else if (ReadsNtfs(part)) {
    NtfsFilesWalk(p);
  }
  // FAT12, the volumes the program does not read and the rest: nothing is checked.
}

std::string GroupedBytes(double bytes) {
  const double whole = std::floor(std::fabs(bytes) + 0.5);
  char digits[64];
  std::snprintf(digits, sizeof digits, "%.0f", whole);
  const std::string s = digits;
  std::string out;
  for (size_t k = 0; k < s.size(); ++k) {
    if (k != 0 && (s.size() - k) % 3 == 0) out.push_back(',');
    out.push_back(s[k]);
  }
  return out;
}

std::string TenthsOfSeconds(uint32_t ms) {
  const uint64_t tenths = (uint64_t(ms) + 50) / 100;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10);
}

std::string FilesBackupReport(int32_t folders, int32_t files, int32_t changes, double bytes,
                              uint32_t elapsedMs) {
  std::string t = "VexaCopy checked " + std::to_string(folders) + " directories and " +
                  std::to_string(files) + " files. ";
  if (changes == 0)
    t += "There were no changes since your last backup. ";
  else if (changes == 1)
    t += "There was 1 file or directory that changed since your last backup. ";
  else
    t += "There were " + std::to_string(changes) +
         " files and/or directories changed since your last backup. ";
  if (changes != 0)
    t += "Total data transfered equals " + GroupedBytes(bytes) +
         " bytes. Select 'Files log' in the System menu to view the files and/or directories "
         "that were backed up. ";
  t += "Elasped time equals " + TenthsOfSeconds(elapsedMs) + " seconds. ";
  t += "Click on the Close button to resume the tour.";
  return t;
}

void ReloadDirectoryView(Program& p) {
  DirModel& d = p.fs.dir;
  const PathLevel& level = d.levelAt(d.PathDepth);
  d.SystemFolderStart = level.SystemStart;
  d.BackupFolderStart = level.BackupStart;
  if (d.PathDepth != 0)
    fs::LoadFolder(p);
  else
    fs::LoadSelectedPartition(p);
}

void FilesBackup(Program& p, Form form) {
  ProgressView& view = *p.progressView;
  FilesBackupState& f = Files(p);
  DirModel& d = p.fs.dir;
  WalkCounters& w = p.fs.walk;
  if (!HasPartition(p, kPartition)) return;

  view.setMainCloseEnabled(false);
  p.ops.PhaseStartTick = p.GetTickCount();
  view.setBusyPointer(true);
  p.ops.BackupStartTime = p.Now();

  f.BytesChanged = 0;
  w.FileCount = 0;
  w.FolderCount = 0;
  p.fs.OperationModeFlag = true;
  p.view.LongNameShown = false;
  p.State.SelectedPartition = kPartition;
  d.CurrentPartition = kPartition;
  view.showSearchLine("Searching for changed files on partition " + LetterText(kPartition) + ":");

  d.PairCount = 0;
  d.EntryCount = 0;
  w.FoldersSeen = 0;
  d.CurrentParent = 0;
  w.WalkIndex = 0;
  f.ChangeCount = 0;
  d.FolderFirstPair = 0;
  w.NtfsEntryCount = 0;
  f.ChangeList.clear();
  f.Report.clear();

  const int drive = int(p.currentPartition().DriveNumber) - 1;
  disk::OpenPhysicalDrive(p, drive, Side::System);
  disk::OpenBackupSide(p, drive);
  SearchChangedFiles(p);
  BackupStateOf(p, kPartition).LastBackup = p.ops.BackupStartTime;
  f.LastRun = p.ops.BackupStartTime;
  disk::CloseDrive(p, Side::System);
  ReleaseFatCopies(p);

  // The schedule puts the pointer and the Close command back itself.
  if (form == Form::Scheduled) return;

  view.setBusyPointer(false);
  view.setMainCloseEnabled(true);
  f.EndTick = p.GetTickCount();
  f.Report = FilesBackupReport(w.FolderCount, w.FileCount, f.ChangeCount, f.BytesChanged,
                               f.EndTick - p.ops.PhaseStartTick);
}

}  // namespace vexa::ops
