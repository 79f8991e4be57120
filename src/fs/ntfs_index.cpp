// NTFS index entries: the index root and index buffers of a folder become the pairs and
// entries of the directory model, on the system side as new pairs and on the backup side
// joined to the system pair of the same name.
#include <algorithm>
#include <functional>
#include <random>
#include <string_view>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/ntfs.h"
#include "fs/ntfs_record.h"
#include "platform/dates.h"
#include "platform/unicode.h"
#include "model/program.h"

namespace vexa::fs {

using platform::Bytes;
namespace nt = ntfs;

namespace {

// Where an entry's fields lie: the file name's fields are the key's, 16 bytes in.
constexpr size_t kEntryName = nt::index_entry::kFileName + nt::file_name::kName;
constexpr size_t kEntryNameLength = nt::index_entry::kFileName + nt::file_name::kNameLength;
constexpr size_t kEntryNameSpace = nt::index_entry::kFileName + nt::file_name::kNameSpace;
constexpr size_t kEntryModified = nt::index_entry::kFileName + nt::file_name::kModified;
constexpr size_t kEntrySize = nt::index_entry::kFileName + nt::file_name::kSize;
constexpr size_t kEntryFlags = nt::index_entry::kFileName + nt::file_name::kFlags;
constexpr size_t kEntryFlagsHigh = nt::index_entry::kFileName + nt::file_name::kFlagsHigh;

std::vector<uint8_t>& bufferOf(Program& p, Side side) { return p.disk.side[size_t(idx(side))].Buffer; }

int FoldYear(int year) {
  if (year <= 1699) return year - 1600;
  if (year <= 1799) return year - 1700;
  if (year <= 1899) return year - 1800;
  if (year <= 1999) return year - 1900;
  if (year <= 2099) return year - 2000;
  return year;
}

// What an index entry gives its directory entry, read before the buffer holding it is reused.
struct EntryFields {
  uint16_t attributes = 0;
  uint64_t modified = 0;
  int32_t start = 0;
  uint32_t size = 0;
};

EntryFields FieldsOf(Bytes b, size_t e) {
  EntryFields f;
  f.attributes = uint16_t(b.u8(e + kEntryFlags) | b.u8(e + kEntryFlagsHigh));
  f.modified = b.u64(e + kEntryModified);
  f.start = int32_t(b.u32(e + nt::index_entry::kRecord));
  f.size = b.u32(e + kEntrySize);
  return f;
}

void FillEntry(Program& p, const EntryFields& f) {
  DirModel& d = p.fs.dir;
  DirEntry& entry = d.entryAt(d.EntryCount);
  entry = DirEntry{};
  entry.Attributes = f.attributes;
  std::string date, time;
  FileTimeTexts(f.modified, &date, &time);
  entry.DateText = date;
  entry.TimeText = time;
  entry.ModifiedStamp = f.modified;
  entry.Start = f.start;
  entry.ParentStart = d.CurrentParent;
  entry.Size = double(f.size);
  d.EntryCount++;
}

EntryPair& NewPair(DirModel& d) {
  EntryPair& pr = d.pairAt(d.PairCount);
  pr = EntryPair{};
  return pr;
}

// The record an index entry names: the 48 bits of its file reference (the top 16 are the
// sequence number, which does not tell files apart).
uint64_t RecordOf(Bytes b, size_t e) {
  return b.u64(e + nt::index_entry::kRecord) & ((uint64_t(1) << 48) - 1);
}

// All 64 bits of the record and the key, mixed into every bit of the result.
uint64_t MixRecord(uint64_t record, uint64_t key) {
  uint64_t x = record ^ key;
  x ^= x >> 30;
  x *= 0xBF58476D1CE4E5B9ull;
  x ^= x >> 27;
  x *= 0x94D049BB133111EBull;
  x ^= x >> 31;
  return x;
}

// A key of this process, different from run to run: the slots of crafted record numbers
// cannot be known ahead.
uint64_t DrawJoinKey() {
  std::random_device rd;
  const uint64_t k = (uint64_t(rd()) << 32) ^ uint64_t(rd());
  return k ? k : 0x9E3779B97F4A7C15ull;
}

// The slot of `record` in the join table: the one holding it, or the free one where it would
// go.
size_t RecordSlot(const NtfsState& n, uint64_t record) {
  const auto& table = n.JoinByRecord;
  const size_t mask = table.size() - 1;
  size_t at = size_t(MixRecord(record, n.JoinKey)) & mask;
  while (table[at].record != NtfsState::kNoRecord && table[at].record != record)
    at = (at + 1) & mask;
  return at;
}

// The join of `record`, made (free of pair and long names) when the record has none yet.
NtfsState::RecordJoin& JoinOf(NtfsState& n, uint64_t record) {
  if (n.JoinKey == 0) n.JoinKey = DrawJoinKey();
  if (2 * (n.JoinByRecordUsed + 1) > n.JoinByRecord.size()) {  // at most half full
    std::vector<NtfsState::RecordJoin> old(std::max<size_t>(64, 2 * n.JoinByRecord.size()));
    old.swap(n.JoinByRecord);
    for (const NtfsState::RecordJoin& j : old)
      if (j.record != NtfsState::kNoRecord) n.JoinByRecord[RecordSlot(n, j.record)] = j;
  }
  NtfsState::RecordJoin& j = n.JoinByRecord[RecordSlot(n, record)];
  if (j.record == NtfsState::kNoRecord) {
    j = NtfsState::RecordJoin{};
    j.record = record;
    ++n.JoinByRecordUsed;
  }
  return j;
}

// The slot of `name` in the table of system pair names: the one holding a pair of that name,
// or the free one where it would go.
size_t NameSlot(const DirModel& d, const std::vector<int32_t>& table, const std::string& name) {
  const size_t mask = table.size() - 1;
  size_t at = std::hash<std::string_view>{}(name) & mask;
  while (table[at] >= 0 && d.Pairs[size_t(table[at])].Name != name) at = (at + 1) & mask;
  return at;
}

// The first pair of `name` among the folder's system pairs, or -1. The lookup is built once
// per range of system pairs rather than searched for every backup entry.
int32_t FindSystemPair(Program& p, const std::string& name) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  if (!n.BackupNamesValid || n.BackupNamesFirst != d.FolderFirstPair ||
      n.BackupNamesEnd != d.SystemPairEnd) {
    const int32_t first = std::max<int32_t>(d.FolderFirstPair, 0);
    const int32_t end = std::min<int32_t>(d.SystemPairEnd, int32_t(d.Pairs.size()));
    const size_t count = end > first ? size_t(end - first) : 0;
    size_t slots = 16;  // at most half full
    while (slots < 2 * count) slots <<= 1;
    n.BackupNames.assign(slots, -1);
    n.BackupNameIsFirst.assign(count, 0);
    for (int32_t i = first; i < end; ++i) {  // keeps the first of a name
      const size_t at = NameSlot(d, n.BackupNames, d.Pairs[size_t(i)].Name);
      if (n.BackupNames[at] >= 0) continue;
      n.BackupNames[at] = i;
      n.BackupNameIsFirst[size_t(i - first)] = 1;
    }
    n.BackupNamesValid = true;
    n.BackupNamesFirst = d.FolderFirstPair;
    n.BackupNamesEnd = d.SystemPairEnd;
    n.BackupNamesNext = first;
  }
  // The pair after the last one found, when it has this name and is the first of it, is
  // the answer without a search.
  const int32_t next = n.BackupNamesNext;
  const int32_t first = std::max<int32_t>(n.BackupNamesFirst, 0);
  if (next >= first && size_t(next - first) < n.BackupNameIsFirst.size() &&
      n.BackupNameIsFirst[size_t(next - first)] && d.Pairs[size_t(next)].Name == name) {
    n.BackupNamesNext = next + 1;
    return next;
  }
  const int32_t found = n.BackupNames[NameSlot(d, n.BackupNames, name)];
  if (found >= 0) n.BackupNamesNext = found + 1;
  return found;
}

// A Win32 name is the long name its record's DOS name was made from: it goes to the pair of
// that short-name entry, whichever of the two the index lists first. Every other long name
// of the record (the further names of a file with several, in the POSIX name space or not)
// is parked with its entry's fields, to become a pair of its own when the side ends, and so
// is a Win32 name whose twin has not come yet.
void HandleLongName(Program& p, Side side, uint64_t record, std::string name, bool win32,
                    const EntryFields& f) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  NtfsState::RecordJoin& j = JoinOf(n, record);
  const uint8_t longFlag = side == Side::System ? kPairSystemLong : kPairBackupLong;
  // The pair of the record's short-name entry takes it unless it has this side's long name.
  EntryPair* dosPair = nullptr;
  if (win32 && j.pair >= 0 && j.pair < int32_t(d.Pairs.size())) dosPair = &d.Pairs[size_t(j.pair)];
  if (dosPair && !(dosPair->PairFlags & longFlag)) {
    (side == Side::System ? dosPair->SystemLongName : dosPair->BackupLongName) = std::move(name);
    dosPair->PairFlags |= longFlag;
    return;
  }
  NtfsState::ParkedLongName parked;
  parked.record = record;
  parked.name = std::move(name);
  parked.attributes = f.attributes;
  parked.modified = f.modified;
  parked.size = f.size;
  if (win32 && j.parkedTwin < 0) j.parkedTwin = int32_t(n.ParkedLongNames.size());
  n.ParkedLongNames.push_back(std::move(parked));
  d.PendingLongName = longFlag;
}

// A new pair on the system side, or on the backup side the first system pair of the name
// (a new pair when there is none): `longName` is that side's long name (with its flag) when
// `hasLong`.
int32_t PairFor(Program& p, Side side, std::string name, std::string longName, bool hasLong) {
  DirModel& d = p.fs.dir;
  const uint8_t longFlag = !hasLong ? 0 : side == Side::System ? kPairSystemLong : kPairBackupLong;
  if (side == Side::System) {
    EntryPair& pr = NewPair(d);
    pr.Name = std::move(name);
    pr.SystemLongName = std::move(longName);
    pr.PairFlags = uint8_t(longFlag | kPairSystem);
    pr.SystemEntry = d.EntryCount;
    return d.PairCount++;
  }
  const int32_t found = FindSystemPair(p, name);
  if (found >= 0) {
    EntryPair& pr = d.Pairs[size_t(found)];
    pr.PairFlags |= uint8_t(longFlag | kPairBackup);
    pr.BackupLongName = std::move(longName);
    pr.BackupEntry = d.EntryCount;
    return found;
  }
  EntryPair& pr = NewPair(d);
  pr.Name = std::move(name);
  pr.BackupLongName = std::move(longName);
  pr.PairFlags = uint8_t(longFlag | kPairBackup);
  pr.BackupEntry = d.EntryCount;
  return d.PairCount++;
}

void HandleShortName(Program& p, Side side, uint64_t record, std::string name,
                     const EntryFields& f) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  NtfsState::RecordJoin& j = JoinOf(n, record);
  // The record's Win32 name parked first, if one is, is its long name; its other parked names
  // stay parked.
  std::string longName;
  const bool hasLong = j.parkedTwin >= 0;
  if (hasLong) {
    NtfsState::ParkedLongName& twin = n.ParkedLongNames[size_t(j.parkedTwin)];
    longName = std::move(twin.name);
    twin.taken = true;
    j.parkedTwin = -1;
  }
  const int32_t pairIndex = PairFor(p, side, std::move(name), std::move(longName), hasLong);
  if (j.pair < 0) j.pair = pairIndex;  // the first stays
  d.PendingLongName = 0;
  FillEntry(p, f);
}

// Walks the index entries in [first, end) of `b`. `skipMetadata`: the buffers' rule (records
// below 16 passed over); otherwise the root's rule (the "." entry passed over).
void WalkEntries(Program& p, Side side, Bytes b, size_t first, size_t end, bool skipMetadata) {
  if (end > b.size()) end = b.size();
  size_t e = first;
  // The entry header runs up to the key.
  while (e < end && end - e >= nt::index_entry::kFileName) {
    const size_t len = b.u16(e + nt::index_entry::kLength);
    const uint8_t flags = b.u8(e + nt::index_entry::kFlags);
    if (flags & nt::index_entry::kLast) break;
    if (len < kEntryName || len > end - e) break;
    const unsigned nameLen = b.u8(e + kEntryNameLength);
    if (kEntryName + 2 * size_t(nameLen) > len) break;
    const uint8_t space = b.u8(e + kEntryNameSpace);
    const bool isShort = (space & nt::file_name::kShortNameSpace) != 0;
    const EntryFields fields = FieldsOf(b, e);
    std::string name = DecodeIndexName(b, e + kEntryName, nameLen, isShort);
    const bool passOver = skipMetadata
                              ? uint32_t(fields.start) < uint32_t(nt::record::kFirstOrdinary)
                              : name == ".";
    if (!passOver) {
      if (isShort)
        HandleShortName(p, side, RecordOf(b, e), std::move(name), fields);
      else
        HandleLongName(p, side, RecordOf(b, e), std::move(name),
                       space == nt::file_name::kWin32NameSpace, fields);
    }
    e += len;
  }
}

}  // namespace

std::string DecodeIndexName(Bytes b, size_t nameOffset, unsigned length, bool shortName) {
  if (!shortName) return platform::Utf16Text(b, nameOffset, length);
  std::string s(length, '\0');
  for (unsigned k = 0; k < length; ++k) {
    uint8_t c = b.u8(nameOffset + 2 * size_t(k));
    if (c >= 97 && c != 126) c = uint8_t(c - 32);
    s[k] = char(c);
  }
  return platform::Latin1Text(s);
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
  n.ParkedLongNames.clear();
  std::fill(n.JoinByRecord.begin(), n.JoinByRecord.end(), NtfsState::RecordJoin{});
  n.JoinByRecordUsed = 0;
  n.BackupNamesValid = false;
}

void EndFolderSide(Program& p, Side side) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  // Each long name that did not join its record's short-name entry is a pair of its own,
  // named by it, in index order.
  for (NtfsState::ParkedLongName& parked : n.ParkedLongNames) {
    if (parked.taken) continue;
    parked.taken = true;
    std::string longName = parked.name;
    PairFor(p, side, std::move(parked.name), std::move(longName), true);
    FillEntry(p, EntryFields{parked.attributes, parked.modified,
                             int32_t(uint32_t(parked.record)), parked.size});
  }
  n.ParkedLongNames.clear();
  d.PendingLongName = 0;
}

void ParseIndexRoot(Program& p, Side side, const NtfsVolume& v, int32_t folderRecord,
                    nt::ListReader* lists) {
  DirModel& d = p.fs.dir;
  NtfsState& n = p.fs.ntfs;
  d.PendingLongName = 0;
  auto& buf = bufferOf(p, side);
  const Bytes rec = nt::PrepareRecord(buf.data(), buf.size(), v.recordSectors32());
  nt::WalkAttributesOfType(
      rec, nt::kAttrIndexRoot, folderRecord, n.PendingRecords, [&](const nt::Attribute& a) {
        // The first entry is found from the attribute's name, not through the index header:
        // P is the name, W the word 8 bytes on (where a four-character name such as "$I30"
        // ends: the root's indexed type), and the entries are taken to start W - 8 bytes
        // behind P. With the usual layout (name at 24, root at 32, entries 16 bytes behind
        // the index header) that is the byte the index header names.
        const size_t P = a.offset + rec.u16(a.offset + nt::attribute::kNameOffset);
        const size_t W = rec.u16(P + 8 + nt::index_root::kIndexedType);
        if (P + W < 8 + a.offset) return;
        WalkEntries(p, side, rec, P + W - 8, a.offset + a.length, false);
      },
      lists);
}

void ParseIndexBuffer(Program& p, Side side, int32_t sectors) {
  p.fs.dir.PendingLongName = 0;
  if (sectors <= 0) return;
  auto& buf = bufferOf(p, side);
  const size_t size = std::min(buf.size(), size_t(sectors) * 512);
  Bytes b(buf.data(), size);
  if (!b.matches(nt::multi_sector::kSignature, "INDX", 4)) return;
  nt::ApplyFixups(buf.data(), size, sectors);
  constexpr size_t header = nt::index_buffer::kIndexHeader;
  WalkEntries(p, side, b, header + size_t(b.u16(header + nt::index_header::kFirstEntry)), size,
              true);
}

}  // namespace vexa::fs
