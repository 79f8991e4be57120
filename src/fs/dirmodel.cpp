#include "fs/dirmodel.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "disk/sector_io.h"
#include "fs/fat.h"
#include "fs/ntfs.h"
#include "model/program.h"

namespace vexa::fs {

namespace {

std::string LetterOf(int partitionIndex) {
  return std::string(1, char(DriveLetter(partitionIndex)));
}

// The counts every load starts from; storage stays, so a load overwrites from index 0.
void ResetCounts(Program& p) {
  DirModel& d = p.fs.dir;
  d.PairCount = 0;
  d.SystemPairEnd = 0;
  d.EntryCount = 0;
  p.fs.walk.FoldersSeen = 0;
  p.fs.walk.NtfsEntryCount = 0;
  p.fs.OperationModeFlag = false;
}

void ReadDirectory(Program& p, bool root) {
  const Partition& part = p.currentPartition();
  p.fs.dir.LongNamesPadded = !ReadsNtfs(part);
  // A volume whose file system the program does not read (exFAT, an encrypted one) shows no
  // folder: its panes stay empty and its selection row says why.
  if (IsUnreadKind(part.Holds)) return;
  if (ReadsNtfs(part)) {
    if (root)
      LoadNtfsRoot(p);
    else
      LoadNtfsFolder(p);
  } else {
    if (root)
      LoadFatRoot(p);
    else
      LoadFatFolder(p);
  }
}

bool IsFolderEntry(const DirModel& d, int32_t entry) {
  if (entry < 0 || entry >= d.EntryCount || size_t(entry) >= d.Entries.size()) return false;
  return (d.Entries[size_t(entry)].Attributes & kAttrFolder) != 0;
}

int32_t DecidingEntry(const EntryPair& pr) {
  return (pr.PairFlags & kPairSystem) ? pr.SystemEntry : pr.BackupEntry;
}

}  // namespace

void LoadSelectedPartition(Program& p) {
  DirModel& d = p.fs.dir;
  int16_t sel = p.State.SelectedPartition;
  if (sel < 0 || size_t(sel) >= p.disk.VolumeList.size()) return;
  if (p.partition(sel).FsType == kFsFat12) return;

  d.FolderFirstPair = 0;
  d.PathText = LetterOf(sel) + ":\\";
  p.loadView->showPathLabel(d.PathText);
  p.loadView->setMainCloseEnabled(false);

  ResetCounts(p);
  d.SystemFolderStart = 0;
  d.BackupFolderStart = 0;
  d.PathDepth = 0;
  PathLevel& root = d.levelAt(0);
  d.Path.resize(1);  // cut back to level 0; its Row stays
  root.Name = LetterOf(sel) + ":";
  root.SystemStart = 0;
  root.BackupStart = 0;

  p.loadView->resetPaneScroll();
  p.loadView->setBusyPointer(true);

  d.CurrentPartition = sel;
  Partition& part = p.currentPartition();
  if (disk::OpenPhysicalDrive(p, int(part.DriveNumber) - 1, Side::System) == -1) {
    p.loadView->setBusyPointer(false);
    p.loadView->setMainCloseEnabled(true);
    return;
  }
  if (part.PartitionFlags & kPartitionHasBackup) disk::OpenBackupSide(p, int(part.DriveNumber) - 1);

  ReadDirectory(p, true);
  SortPairs(d);
  ComparePairs(d);

  disk::CloseDrive(p, Side::System);
  p.view.LongNameShown = false;
  p.loadView->setBusyPointer(false);
  p.loadView->setMainCloseEnabled(true);
}

void LoadFolder(Program& p) {
  DirModel& d = p.fs.dir;
  p.loadView->setBusyPointer(true);
  ResetCounts(p);
  d.FolderFirstPair = 0;

  d.PathText.clear();
  for (int32_t i = 0; i <= d.PathDepth; ++i) {
    d.PathText += d.levelAt(i).Name;
    d.PathText += '\\';
  }
  p.loadView->showPathLabel(d.PathText);

  if (d.CurrentPartition < 0 || size_t(d.CurrentPartition) >= p.disk.VolumeList.size()) {
    p.loadView->setBusyPointer(false);
    return;
  }
  Partition& part = p.currentPartition();
  if (disk::OpenPhysicalDrive(p, int(part.DriveNumber) - 1, Side::System) == -1) {
    p.loadView->setBusyPointer(false);
    return;
  }
  disk::OpenBackupSide(p, int(part.DriveNumber) - 1);

  ReadDirectory(p, false);
  SortPairs(d);
  ComparePairs(d);

  disk::CloseDrive(p, Side::System);
  p.loadView->setBusyPointer(false);
}

void SortPairs(DirModel& d) {
  const int32_t n = d.PairCount;
  if (n <= 1) return;
  if (size_t(n) > d.Pairs.size()) return;

  // The order is that of a selection sort that takes, at each position, the first pair of
  // least key among those not yet placed, and exchanges it with the pair at that position.
  // The same exchanges are replayed here through an ordered set of (key, position), so that
  // even lists with repeated names (a files-backup walk spans many folders) come out exactly
  // as that sort leaves them, in n log n rather than n squared.
  std::vector<uint8_t> folder(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    folder[size_t(i)] = IsFolderEntry(d, DecidingEntry(d.Pairs[size_t(i)])) ? 1 : 0;

  // The first eight bytes of each name as one number that orders as the bytes do: most names
  // differ there, so the sort seldom has to reach into the pairs for the whole text.
  std::vector<uint64_t> head(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    const std::string& name = d.Pairs[size_t(i)].Name;
    uint64_t h = 0;
    for (size_t k = 0; k < 8; ++k)
      h = h << 8 | (k < name.size() ? static_cast<unsigned char>(name[k]) : 0u);
    head[size_t(i)] = h;
  }

  // Equal keys share a rank, so that the replay below compares small numbers, not texts.
  std::vector<int32_t> byKey(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) byKey[size_t(i)] = i;
  auto keyLess = [&](int32_t a, int32_t b) {
    uint8_t fa = folder[size_t(a)], fb = folder[size_t(b)];
    if (fa != fb) return fa > fb;
    // Equal heads may still differ in length (a shorter name padded with zero bytes) or
    // further on: the texts decide.
    if (head[size_t(a)] != head[size_t(b)]) return head[size_t(a)] < head[size_t(b)];
    return d.Pairs[size_t(a)].Name < d.Pairs[size_t(b)].Name;
  };
  std::sort(byKey.begin(), byKey.end(), keyLess);
  std::vector<int32_t> rank(static_cast<size_t>(n));
  int32_t ranks = 0;
  for (int32_t k = 0; k < n; ++k) {
    if (k > 0 && keyLess(byKey[size_t(k - 1)], byKey[size_t(k)])) ++ranks;
    rank[size_t(byKey[size_t(k)])] = ranks;
  }

  std::vector<int32_t> at(static_cast<size_t>(n));  // at[position] = original pair index
  for (int32_t i = 0; i < n; ++i) at[size_t(i)] = i;
  // (rank, position) of every pair not yet placed.
  std::set<std::pair<int32_t, int32_t>> open;
  if (ranks == n - 1) {
    at = byKey;  // every key differs (the names of one folder): the plain order
  } else {
    for (int32_t i = 0; i < n; ++i) open.emplace(rank[size_t(i)], i);
  }

  for (int32_t i = 0; !open.empty() && i + 1 < n; ++i) {
    auto first = open.begin();
    int32_t m = first->second;
    open.erase(first);
    if (m != i) {
      int32_t r = rank[size_t(at[size_t(i)])];
      open.erase({r, i});
      open.emplace(r, m);
      std::swap(at[size_t(i)], at[size_t(m)]);
    }
  }

  // Position i takes the pair from at[i]: the pairs are moved round each cycle of that
  // permutation in place, without a second table of pairs.
  std::vector<uint8_t> placed(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    if (placed[size_t(i)] || at[size_t(i)] == i) continue;
    EntryPair first = std::move(d.Pairs[size_t(i)]);
    int32_t j = i;
    while (at[size_t(j)] != i) {
      d.Pairs[size_t(j)] = std::move(d.Pairs[size_t(at[size_t(j)])]);
      placed[size_t(j)] = 1;
      j = at[size_t(j)];
    }
    d.Pairs[size_t(j)] = std::move(first);
    placed[size_t(j)] = 1;
  }
}

void ComparePairs(DirModel& d) {
  int32_t n = d.PairCount;
  if (size_t(n) > d.Pairs.size()) n = int32_t(d.Pairs.size());
  for (int32_t i = 0; i < n; ++i) {
    EntryPair& pr = d.Pairs[size_t(i)];
    if ((pr.PairFlags & (kPairSystem | kPairBackup)) != (kPairSystem | kPairBackup)) continue;
    if (pr.SystemEntry < 0 || pr.BackupEntry < 0 || size_t(pr.SystemEntry) >= d.Entries.size() ||
        size_t(pr.BackupEntry) >= d.Entries.size())
      continue;
    const DirEntry& s = d.Entries[size_t(pr.SystemEntry)];
    const DirEntry& b = d.Entries[size_t(pr.BackupEntry)];
    if (s.DateText != b.DateText || s.TimeText != b.TimeText || s.Size != b.Size ||
        pr.SystemLongName != pr.BackupLongName)
      pr.PairFlags |= kPairDiffer;
  }
}

std::string_view UnpaddedLongName(std::string_view padded) {
  size_t n = padded.size();
  while (n > 1 && padded[n - 1] == ' ') --n;
  return n == 0 ? std::string_view(" ") : padded.substr(0, n);
}

namespace {

// The characters of a UTF-8 text: its sequences, each byte that begins none counted as one.
size_t Utf8Chars(std::string_view s) {
  size_t chars = 0;
  for (size_t i = 0; i < s.size(); ++chars) {
    if (uint8_t(s[i]) < 0x80) {  // the usual case: one byte, one character
      ++i;
      continue;
    }
    const uint8_t b = uint8_t(s[i]);
    const size_t len = b < 0xC2 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : b < 0xF5 ? 4 : 1;
    size_t k = 1;
    while (k < len && i + k < s.size() && (uint8_t(s[i + k]) & 0xC0) == 0x80) ++k;
    i += k == len ? len : 1;
  }
  return chars;
}

}  // namespace

size_t LongNamePadding(const DirModel& d, std::string_view kept) {
  if (!d.LongNamesPadded || kept.empty()) return 0;
  const size_t chars = Utf8Chars(kept);
  return chars < kLongNameChars ? kLongNameChars - chars : 0;
}

std::string ShownLongName(const DirModel& d, std::string_view kept) {
  std::string shown(kept);
  shown.append(LongNamePadding(d, kept), ' ');
  return shown;
}

std::string TrimRight(std::string_view s) {
  size_t n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return std::string(s.substr(0, n));
}

bool PushFolderLevel(Program& p, Side side, int32_t pairIndex, int16_t row, int32_t top) {
  DirModel& d = p.fs.dir;
  if (pairIndex < 0 || pairIndex >= d.PairCount) return false;
  const EntryPair pair = d.Pairs[size_t(pairIndex)];
  const bool sys = side == Side::System;
  const uint8_t mine = sys ? kPairSystem : kPairBackup;
  const uint8_t other = sys ? kPairBackup : kPairSystem;
  const int32_t mineEntry = sys ? pair.SystemEntry : pair.BackupEntry;
  const int32_t otherEntry = sys ? pair.BackupEntry : pair.SystemEntry;
  if (!(pair.PairFlags & mine) || !IsFolderEntry(d, mineEntry)) return false;

  PathLevel& here = d.levelAt(d.PathDepth);
  here.Row = row;
  here.Top = top;

  const int32_t mineStart = d.Entries[size_t(mineEntry)].Start;
  const bool hasOther = (pair.PairFlags & other) && otherEntry >= 0 && otherEntry < d.EntryCount;
  const int32_t otherStart = hasOther ? d.Entries[size_t(otherEntry)].Start : 0;
  d.SystemFolderStart = sys ? mineStart : otherStart;
  d.BackupFolderStart = sys ? otherStart : mineStart;

  d.PathDepth += 1;
  PathLevel& level = d.levelAt(d.PathDepth);
  level = PathLevel{};
  level.Name = TrimRight(pair.Name);
  level.SystemStart = d.SystemFolderStart;
  level.BackupStart = d.BackupFolderStart;
  return true;
}

}  // namespace vexa::fs
