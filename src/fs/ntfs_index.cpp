// NTFS index entries: the index root and index buffers of a folder become the pairs and
// entries of the directory model, on the system side as new pairs and on the backup side
// joined to the system pair of the same name.
#include <algorithm>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/ntfs.h"
#include "fs/ntfs_record.h"
#include "platform/dates.h"
#include "model/program.h"

namespace vexa::fs {

using platform::Bytes;
namespace nt = ntfs;

namespace {

constexpr uint8_t kEntryLast = 2;
constexpr size_t kEntryNameOffset = 82;

std::vector<uint8_t>& bufferOf(Program& p, Side side) { return p.disk.side[size_t(idx(side))].Buffer; }

int FoldYear(int year) {
  if (year <= 1699) return year - 1600;
  if (year <= 1799) return year - 1700;
  if (year <= 1899) return year - 1800;
  if (year <= 1999) return year - 1900;
  if (year <= 2099) return year - 2000;
  return year;
}

void FillEntry(Program& p, Bytes b, size_t e) {
  DirModel& d = p.fs.dir;
  DirEntry& entry = d.entryAt(d.EntryCount);
  entry = DirEntry{};
  entry.Attributes = uint16_t(b.u8(e + 72) | b.u8(e + 75));
  FileTimeTexts(b.u64(e + 32), &entry.DateText, &entry.TimeText);
  entry.Start = int32_t(b.u32(e));
  entry.ParentStart = d.CurrentParent;
  entry.Size = double(b.u32(e + 64));
  d.EntryCount++;
}

EntryPair& NewPair(DirModel& d) {
  EntryPair& pr = d.pairAt(d.PairCount);
  pr = EntryPair{};
  return pr;
}

// The first pair of `name` among the folder's system pairs, or -1. The lookup is built once
// per range of system pairs rather than searched for every backup entry.
int32_t FindSystemPair(Program& p, const std::string& name) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  if (!n.BackupNamesValid || n.BackupNamesFirst != d.FolderFirstPair ||
      n.BackupNamesEnd != d.SystemPairEnd) {
    n.BackupNames.clear();
    const int32_t end = std::min<int32_t>(d.SystemPairEnd, int32_t(d.Pairs.size()));
    for (int32_t i = std::max<int32_t>(d.FolderFirstPair, 0); i < end; ++i)
      n.BackupNames.emplace(d.Pairs[size_t(i)].Name, i);  // keeps the first of a name
    n.BackupNamesValid = true;
    n.BackupNamesFirst = d.FolderFirstPair;
    n.BackupNamesEnd = d.SystemPairEnd;
  }
  auto it = n.BackupNames.find(name);
  return it == n.BackupNames.end() ? -1 : it->second;
}

// A long name goes to the pair of the short-name entry of the same record, whichever of the
// two entries the index lists first.
void HandleLongName(Program& p, Side side, int32_t record, std::string name) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  auto pairIt = n.PairByRecord.find(record);
  if (pairIt != n.PairByRecord.end() && pairIt->second < int32_t(d.Pairs.size())) {
    EntryPair& pr = d.Pairs[size_t(pairIt->second)];
    if (side == Side::System) {
      pr.SystemLongName = std::move(name);
      pr.PairFlags |= kPairSystemLong;
    } else {
      pr.BackupLongName = std::move(name);
      pr.PairFlags |= kPairBackupLong;
    }
    return;
  }
  n.LongNameByRecord[record] = std::move(name);
  d.PendingLongName = side == Side::System ? kPairSystemLong : kPairBackupLong;
}

void HandleShortName(Program& p, Side side, Bytes b, size_t e, int32_t record, std::string name) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  std::string longName;
  uint8_t longFlag = 0;
  if (auto it = n.LongNameByRecord.find(record); it != n.LongNameByRecord.end()) {
    longName = std::move(it->second);
    n.LongNameByRecord.erase(it);
    longFlag = side == Side::System ? kPairSystemLong : kPairBackupLong;
  }
  int32_t pairIndex;
  if (side == Side::System) {
    EntryPair& pr = NewPair(d);
    pr.Name = std::move(name);
    pr.SystemLongName = std::move(longName);
    pr.PairFlags = uint8_t(longFlag | kPairSystem);
    pr.SystemEntry = d.EntryCount;
    pairIndex = d.PairCount++;
  } else {
    pairIndex = FindSystemPair(p, name);
    if (pairIndex >= 0) {
      EntryPair& pr = d.Pairs[size_t(pairIndex)];
      pr.PairFlags |= uint8_t(longFlag | kPairBackup);
      pr.BackupLongName = std::move(longName);
      pr.BackupEntry = d.EntryCount;
    } else {
      EntryPair& pr = NewPair(d);
      pr.Name = std::move(name);
      pr.BackupLongName = std::move(longName);
      pr.PairFlags = uint8_t(longFlag | kPairBackup);
      pr.BackupEntry = d.EntryCount;
      pairIndex = d.PairCount++;
    }
  }
  n.PairByRecord.emplace(record, pairIndex);
  d.PendingLongName = 0;
  FillEntry(p, b, e);
}

// Walks the index entries in [first, end) of `b`. `skipMetadata`: the buffers' rule (records
// below 16 passed over); otherwise the root's rule (the "." entry passed over).
void WalkEntries(Program& p, Side side, Bytes b, size_t first, size_t end, bool skipMetadata) {
  if (end > b.size()) end = b.size();
  size_t e = first;
  while (e < end && end - e >= 16) {
    const size_t len = b.u16(e + 8);
    const uint8_t flags = b.u8(e + 12);
    if (flags & kEntryLast) break;
    if (len < kEntryNameOffset || len > end - e) break;
    const unsigned nameLen = b.u8(e + 80);
    if (kEntryNameOffset + 2 * size_t(nameLen) > len) break;
    const uint8_t space = b.u8(e + 81);
    const bool isShort = (space & 2) != 0;
    const int32_t record = int32_t(b.u32(e));
    std::string name = DecodeIndexName(b, e + kEntryNameOffset, nameLen, isShort);
    const bool passOver = skipMetadata ? uint32_t(record) < 16 : name == ".";
    if (!passOver) {
      if (isShort)
        HandleShortName(p, side, b, e, record, std::move(name));
      else
        HandleLongName(p, side, record, std::move(name));
    }
    e += len;
  }
}

}  // namespace

std::string DecodeIndexName(Bytes b, size_t nameOffset, unsigned length, bool shortName) {
  std::string s;
  s.reserve(length);
  for (unsigned k = 0; k < length; ++k) {
    uint8_t c = b.u8(nameOffset + 2 * size_t(k));
    if (shortName && c >= 97 && c != 126) c = uint8_t(c - 32);
    s.push_back(char(c));
  }
  return s;
}

void FileTimeTexts(uint64_t fileTime, std::string* dateText, std::string* timeText) {
  platform::SystemTime t;
  if (!platform::FileTimeToLocalSystemTime(fileTime, &t)) {
    // No date to show: blank rather than the previous entry's or an invented one.
    dateText->clear();
    timeText->clear();
    return;
  }
  *dateText = DateText(t.wMonth, t.wDay, FoldYear(t.wYear));
  *timeText = TimeText(t.wHour, t.wMinute);
}

void BeginFolderSide(Program& p, Side) {
  NtfsState& n = p.fs.ntfs;
  n.LongNameByRecord.clear();
  n.PairByRecord.clear();
  n.BackupNamesValid = false;
}

void ParseIndexRoot(Program& p, Side side, int32_t folderRecord) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  d.PendingLongName = 0;
  auto& buf = bufferOf(p, side);
  const Bytes rec = nt::PrepareRecord(buf.data(), buf.size(), p.disk.SectorsPerRecord);
  nt::WalkAttributes(rec, [&](const nt::Attribute& a) {
    if (a.type == nt::kAttrList) {
      n.PendingRecord =
          nt::AttributeListPending(rec, a, nt::kAttrIndexRoot, folderRecord, n.PendingRecord);
    } else if (a.type == nt::kAttrIndexRoot) {
      const size_t P = a.offset + rec.u16(a.offset + 10);
      const size_t W = rec.u16(P + 8);
      if (P + W < 8 + a.offset) return;
      WalkEntries(p, side, rec, P + W - 8, a.offset + a.length, false);
    }
  });
}

void ParseIndexBuffer(Program& p, Side side, int32_t sectors) {
  p.fs.dir.PendingLongName = 0;
  if (sectors <= 0) return;
  auto& buf = bufferOf(p, side);
  const size_t size = std::min(buf.size(), size_t(sectors) * 512);
  Bytes b(buf.data(), size);
  if (!b.matches(0, "INDX", 4)) return;
  nt::ApplyFixups(buf.data(), size, sectors);
  WalkEntries(p, side, b, 24 + size_t(b.u16(24)), size, true);
}

}  // namespace vexa::fs
