#include "fs/fat.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "disk/sector_io.h"
#include "fs/dirmodel.h"
#include "fs/fat_slots.h"
#include "fs/volume.h"
#include "model/program.h"
#include "platform/unicode.h"

namespace vexa::fs {

using platform::Bytes;

namespace {

constexpr size_t kSlotBytes = fat_slot::kBytes;
// The 8.3 name and extension, side by side: what the checksum covers and the sides compare.
constexpr size_t kShortNameBytes = fat_slot::kNameBytes + fat_slot::kExtensionBytes;
constexpr size_t kLongNameChars = 256;
// The most long-name slots a gathering reads: those that reach the 256th character.
constexpr size_t kMaxLongSlots = (kLongNameChars + long_slot::kChars - 1) / long_slot::kChars;
// Where a long-name slot's UTF-16 units lie, in the order of the name.
constexpr auto kLongCharOffsets = [] {
  std::array<size_t, long_slot::kChars> at{};
  for (size_t c = 0; c < at.size(); ++c) {
    if (c < long_slot::kChars1Count)
      at[c] = long_slot::kChars1 + 2 * c;
    else if (c < long_slot::kChars1Count + long_slot::kChars2Count)
      at[c] = long_slot::kChars2 + 2 * (c - long_slot::kChars1Count);
    else
      at[c] = long_slot::kChars3 + 2 * (c - long_slot::kChars1Count - long_slot::kChars2Count);
  }
  return at;
}();
// A root directory comes from a 16-bit entry count: 65,535 entries fill 4,096 sectors.
constexpr uint32_t kMaxRootSectors = 4096;
// A folder holds at most 65,536 slots (2 MiB), as the system that writes them allows.
constexpr uint64_t kMaxFolderSlots = 65536;

bool HasBackup(Program& p) {
  return (p.currentPartition().PartitionFlags & kPartitionHasBackup) != 0;
}

Bytes SideBytes(Program& p, Side side) {
  return Bytes(p.disk.side[size_t(idx(side))].Buffer);
}

bool IsLongNameSlot(const Bytes& dir, size_t off) {
  const uint8_t attr = dir.u8(off + long_slot::kAttributes);
  return (attr & fat_slot::kAttrLongName) == fat_slot::kAttrLongName;
}

SharedText& LongNameOf(EntryPair& pr, Side side) {
  return side == Side::System ? pr.SystemLongName : pr.BackupLongName;
}

// Takes pair i into use with empty texts and zero numbers (storage is reused across loads).
EntryPair& TakePair(DirModel& d, int32_t i) {
  EntryPair& pr = d.pairAt(i);
  pr.Name.clear();
  pr.SystemLongName.clear();
  pr.BackupLongName.clear();
  pr.SystemEntry = 0;
  pr.BackupEntry = 0;
  pr.PairFlags = 0;
  return pr;
}

DirEntry& TakeEntry(DirModel& d, int32_t i) {
  DirEntry& e = d.entryAt(i);
  e.Attributes = 0;
  e.DateText.clear();
  e.TimeText.clear();
  e.Start = 0;
  e.ParentStart = 0;
  e.Size = 0;
  e.ParentPair = 0;
  e.AccessDate = 0;
  e.ModifiedStamp = 0;
  return e;
}

// The slots in front of slot 0 of a directory buffer, for the long-name gathering: the last
// slots of the clusters before it in the folder's chain, nearest last (none for a root).
struct SlotsBefore {
  const Bytes& dir;
  const Bytes& before;
  // Finds the slot `back` places in front of slot s (1: the one right in front); false when
  // there is none.
  bool at(int32_t s, int32_t back, const Bytes*& in, size_t& off) const {
    const int64_t i = int64_t(s) - back;
    if (i >= 0) {
      in = &dir;
      off = size_t(i) * kSlotBytes;
      return true;
    }
    const int64_t held = int64_t(before.size() / kSlotBytes);
    if (held + i < 0) return false;
    in = &before;
    off = size_t(held + i) * kSlotBytes;
    return true;
  }
};

// Gathers the long name standing in front of slot s, reaching back into the clusters before
// this one: a name whose slots begin at the end of one cluster belongs to the short entry at
// the start of the next. Slots of a deleted name, or of a name that belongs to another short
// entry (their checksum differs), give no long name: an entry written by a system without
// long names may sit right behind such leftovers.
// The name's units are decoded whole (a character beyond the Basic Multilingual Plane takes
// two); only U+0000 ends the name, and U+FFFF, the slots' padding, adds nothing. The name is
// given up to its last character: what would follow it up to its 256 characters is blanks.
bool GatherLongName(const SlotsBefore& slots, int32_t s, std::string& out) {
  if (s < 0) return false;
  const uint8_t sum = ShortNameChecksum(slots.dir, size_t(s) * kSlotBytes);
  std::array<char16_t, kLongNameChars> units;
  size_t count = 0;
  int gathered = 0;
  bool matches = true;
  const Bytes* dir = nullptr;
  size_t off = 0;
  for (int32_t k = 1; slots.at(s, k, dir, off); ++k) {
    size_t first = long_slot::kChars * size_t(k - 1);
    if (first >= kLongNameChars) break;
    if (!IsLongNameSlot(*dir, off)) break;
    if (dir->u8(off + fat_slot::kName) == fat_slot::kDeleted) break;
    ++gathered;
    if (dir->u8(off + long_slot::kChecksum) != sum) matches = false;
    bool ended = false;
    for (size_t c = 0; c < long_slot::kChars; ++c) {
      const char16_t ch = char16_t(dir->u16(off + kLongCharOffsets[c]));
      if (ch == 0) {
        ended = true;
        break;
      }
      if (ch != 0xFFFF && first + c < kLongNameChars) units[count++] = ch;
    }
    if (ended) break;
  }
  if (gathered == 0 || !matches) return false;
  std::string name;
  name.reserve(count * 2);
  platform::AppendUtf16(name, units.data(), count);
  out = std::move(name);
  return true;
}

// The first FAT of one side into its copy, one entry longer than the FAT; a side not read,
// or a FAT of no entries, gives a copy all 0.
void ReadFat(Program& p, Side side, const Partition& part, bool read) {
  const int32_t count = p.fs.fat.FatEntryCount;
  if (read && count != 0) {
    ReadFatCopy(p, side, part, size_t(count) + 1);
    return;
  }
  FatCopy& c = p.fs.fat.Fat[size_t(idx(side))];
  DropFatCache(c);
  c = FatCopy{};
  c.Entries = uint64_t(count) + 1;
}

// Keeps the last slots of the cluster just parsed on `side`, behind those carried from the
// clusters before it, as many as a long name can take.
void CarrySlots(Program& p, Side side, SlotsCarried& carried) {
  const auto& buffer = p.disk.side[size_t(idx(side))].Buffer;
  auto& keep = carried[size_t(idx(side))];
  const size_t most = kMaxLongSlots * kSlotBytes;
  const size_t slotBytes = buffer.size() / kSlotBytes * kSlotBytes;
  const size_t take = std::min(slotBytes, most);
  keep.insert(keep.end(), buffer.begin() + long(slotBytes - take),
              buffer.begin() + long(slotBytes));
  if (keep.size() > most) keep.erase(keep.begin(), keep.end() - long(most));
}

}  // namespace

void ReadFatCopy(Program& p, Side side, const Partition& part, size_t copyEntries) {
  FatCopy& c = p.fs.fat.Fat[size_t(idx(side))];
  // No longer the copy a root load made (LoadFatRoot claims it again when it is).
  p.fs.fat.FatPartition[size_t(idx(side))] = -1;
  DropFatCache(c);
  c = FatCopy{};
  c.EntryBytes = fat16::kEntryBytes;
  c.Entries = copyEntries;
  c.FirstSector = double(part.Fat1Sector);
  // A FAT that does not lie whole on the device is not read: its entries are 0.
  if (double(part.Fat1Sector) + part.SectorsPerFat > disk::DeviceSectors(p, side)) return;
  const uint64_t perSector = disk::kSectorBytes / fat16::kEntryBytes;
  const uint64_t entries = std::min<uint64_t>(copyEntries, uint64_t(part.SectorsPerFat) * perSector);
  c.Sectors = (entries + perSector - 1) / perSector;
  c.FromDevice = true;
}

size_t Fat32CopyEntries(const Partition& part) {
  const uint64_t held = uint64_t(part.SectorsPerFat) * (disk::kSectorBytes / fat32::kEntryBytes);
  return size_t(std::min<uint64_t>(held, uint64_t(part.ClusterCount) + 2));
}

void ReadFat32Copy(Program& p, Side side, const Partition& part, size_t copyEntries) {
  FatCopy& c = p.fs.fat.Fat[size_t(idx(side))];
  p.fs.fat.FatPartition[size_t(idx(side))] = -1;
  DropFatCache(c);
  c = FatCopy{};
  c.EntryBytes = fat32::kEntryBytes;
  c.FirstSector = double(part.Fat1Sector);
  // Only the sectors that hold the copy's entries, and only those on the device: a FAT that
  // claims more than the device holds (2^28 entries on a small image) is cut at its end.
  const double device = disk::DeviceSectors(p, side);
  const uint64_t entriesPerSector = disk::kSectorBytes / fat32::kEntryBytes;
  uint64_t sectors = (uint64_t(copyEntries) + entriesPerSector - 1) / entriesPerSector;
  sectors = std::min<uint64_t>(sectors, part.SectorsPerFat);
  if (double(part.Fat1Sector) >= device) return;
  sectors = std::min<uint64_t>(sectors, uint64_t(device - double(part.Fat1Sector)));
  sectors = std::min<uint64_t>(sectors, uint64_t(INT32_MAX) / disk::kSectorBytes);
  c.Entries = std::min<uint64_t>(copyEntries, sectors * entriesPerSector);
  c.Sectors = (c.Entries + entriesPerSector - 1) / entriesPerSector;
  c.FromDevice = c.Entries != 0;
}

uint64_t FatCopyEntries(const Program& p, Side side) {
  return p.fs.fat.Fat[size_t(idx(side))].Entries;
}

void DropFatCache(FatCopy& copy) {
  std::vector<FatCopy::Held>().swap(copy.Blocks);
  std::vector<int32_t>().swap(copy.SlotOfBlock);
  copy.Uses = 0;
  copy.LastSlot = -1;
}

uint32_t FatEntry(Program& p, Side side, uint64_t n) {
  FatCopy* c = &p.fs.fat.Fat[size_t(idx(side))];
  if (c->SharesSystem) {
    side = Side::System;
    c = &p.fs.fat.Fat[size_t(idx(side))];
  }
  if (!c->FromDevice || n >= c->Entries) return 0;
  constexpr uint64_t kBlockBytes = uint64_t(FatCopy::kFatBlockSectors) * disk::kSectorBytes;
  const uint64_t byte = n * c->EntryBytes;
  const uint64_t block = byte / kBlockBytes;
  const uint64_t firstSector = block * FatCopy::kFatBlockSectors;
  if (firstSector >= c->Sectors) return 0;  // a copy longer than the FAT: 0 behind it
  int32_t slot = c->LastSlot;
  if (slot < 0 || c->Blocks[size_t(slot)].Block != block) {
    if (c->SlotOfBlock.empty())
      c->SlotOfBlock.assign(size_t((c->Sectors + FatCopy::kFatBlockSectors - 1) /
                                   FatCopy::kFatBlockSectors),
                            -1);
    slot = c->SlotOfBlock[size_t(block)];
    if (slot < 0) {
      // A block not held: read into a free slot, or into the one used longest ago.
      if (c->Blocks.size() < FatCopy::kFatCacheBlocks) {
        slot = int32_t(c->Blocks.size());
        c->Blocks.emplace_back();
      } else {
        slot = 0;
        for (size_t i = 1; i < c->Blocks.size(); ++i)
          if (c->Blocks[i].LastUse < c->Blocks[size_t(slot)].LastUse) slot = int32_t(i);
        c->SlotOfBlock[size_t(c->Blocks[size_t(slot)].Block)] = -1;
      }
      FatCopy::Held& h = c->Blocks[size_t(slot)];
      h.Block = block;
      const uint64_t sectors = std::min<uint64_t>(FatCopy::kFatBlockSectors, c->Sectors - firstSector);
      h.Bytes.assign(size_t(sectors) * disk::kSectorBytes, 0);
      // The load reads for the copy, not for the step that asked: its results stay as they were.
      const int32_t lastResult = p.disk.LastResult;
      const uint32_t bytesRead = p.disk.BytesRead;
      disk::ReadSectorsInto(p, side, c->FirstSector + double(firstSector), int32_t(sectors),
                            h.Bytes.data(), h.Bytes.size());
      p.disk.LastResult = lastResult;
      p.disk.BytesRead = bytesRead;
      c->SlotOfBlock[size_t(block)] = slot;
    }
    c->LastSlot = slot;
  }
  FatCopy::Held& h = c->Blocks[size_t(slot)];
  h.LastUse = ++c->Uses;
  const Bytes b(h.Bytes);
  const size_t at = size_t(byte % kBlockBytes);
  return c->EntryBytes == fat32::kEntryBytes ? b.u32(at) : b.u16(at);
}

bool StreamFatCopy(Program& p, Side side,
                   const std::function<void(uint64_t, const uint8_t*, size_t)>& piece,
                   uint64_t* bytesRead) {
  const FatCopy* c = &p.fs.fat.Fat[size_t(idx(side))];
  if (c->SharesSystem) {
    side = Side::System;
    c = &p.fs.fat.Fat[size_t(idx(side))];
  }
  if (!c->FromDevice) return true;
  // Pieces of 256 KiB: larger reads are no faster, and past the processor's caches slower.
  constexpr uint64_t kPieceSectors = (uint64_t(256) << 10) / disk::kSectorBytes;
  std::vector<uint8_t> bytes;
  const uint64_t perSector = disk::kSectorBytes / c->EntryBytes;
  for (uint64_t s = 0; s < c->Sectors; s += kPieceSectors) {
    const uint64_t n = std::min<uint64_t>(kPieceSectors, c->Sectors - s);
    bytes.assign(size_t(n) * disk::kSectorBytes, 0);
    disk::ReadSectorsInto(p, side, c->FirstSector + double(s), int32_t(n), bytes.data(),
                          bytes.size());
    if (p.disk.LastResult == 0) return false;
    if (bytesRead) *bytesRead += p.disk.BytesRead;
    const uint64_t first = s * perSector;
    if (first >= c->Entries) continue;
    piece(first, bytes.data(), size_t(std::min<uint64_t>(n * perSector, c->Entries - first)));
  }
  return true;
}

namespace {

// Whether `n` bytes are all 0: a FAT's free stretches (most of a large one) cost no more than
// their reading.
bool AllZero(const uint8_t* bytes, size_t n) {
  uint64_t any = 0;
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes + i, 8);
    any |= w;
  }
  for (; i < n; ++i) any |= bytes[i];
  return any == 0;
}

}  // namespace

bool ForEachUsedCluster(Program& p, Side side, uint64_t clusterCount,
                        const std::function<void(uint64_t)>& used, uint64_t* bytesRead) {
  constexpr uint64_t kFirst = 2;
  const FatCopy& c = p.fs.fat.Fat[size_t(idx(side))];
  const uint32_t width =
      c.SharesSystem ? p.fs.fat.Fat[size_t(idx(Side::System))].EntryBytes : c.EntryBytes;
  const uint64_t end = std::min<uint64_t>(FatCopyEntries(p, side), clusterCount + kFirst);
  return StreamFatCopy(
      p, side,
      [&](uint64_t first, const uint8_t* bytes, size_t entries) {
        const Bytes b(bytes, entries * width);
        const uint64_t from = std::max(first, kFirst);
        const uint64_t to = std::min<uint64_t>(first + entries, end);
        if (from >= to || AllZero(bytes, entries * width)) return;
        for (uint64_t n = from; n < to; ++n) {
          const size_t at = size_t(n - first) * width;
          const uint32_t e = width == fat32::kEntryBytes ? b.u32(at) : b.u16(at);
          if (FatEntryInUse(e, width)) used(n);
        }
      },
      bytesRead);
}

uint32_t CountUsedClusters(Program& p, Side side, uint64_t clusterCount) {
  constexpr uint64_t kFirst = 2;
  const FatCopy& c = p.fs.fat.Fat[size_t(idx(side))];
  const uint32_t width =
      c.SharesSystem ? p.fs.fat.Fat[size_t(idx(Side::System))].EntryBytes : c.EntryBytes;
  const uint64_t end = std::min<uint64_t>(FatCopyEntries(p, side), clusterCount + kFirst);
  uint32_t count = 0;
  StreamFatCopy(p, side, [&](uint64_t first, const uint8_t* bytes, size_t entries) {
    const uint64_t from = std::max(first, kFirst);
    const uint64_t to = std::min<uint64_t>(first + entries, end);
    if (from >= to || AllZero(bytes, entries * width)) return;  // free clusters, all of them
    // A tight loop over the piece: a large FAT is counted at the pace it is read.
    if (width == fat32::kEntryBytes) {
      for (uint64_t n = from; n < to; ++n) {
        const uint8_t* at = bytes + (n - first) * 4;
        const uint32_t e = (uint32_t(at[0]) | uint32_t(at[1]) << 8 | uint32_t(at[2]) << 16 |
                            uint32_t(at[3]) << 24) & fat32::kMask;
        count += uint32_t(e != fat32::kFree) & uint32_t(e != fat32::kBad);
      }
    } else {
      for (uint64_t n = from; n < to; ++n) {
        const uint16_t e = uint16_t(bytes[(n - first) * 2] | (bytes[(n - first) * 2 + 1] << 8));
        count += uint32_t(e != fat16::kFree) & uint32_t(e != fat16::kBad);
      }
    }
  });
  return count;
}

uint32_t Fat32Next(uint32_t entry) {
  const uint32_t next = entry & fat32::kMask;
  return next > fat32::kLastInUse ? 0 : next;
}

bool Fat32InUse(uint32_t entry) {
  const uint32_t e = entry & fat32::kMask;
  return e != fat32::kFree && e != fat32::kBad;
}

uint32_t CountUsedFat32Clusters(const std::vector<uint32_t>& fat, uint32_t clusterCount) {
  constexpr uint64_t kFirst = 2;
  const uint64_t end = std::min<uint64_t>(fat.size(), uint64_t(clusterCount) + kFirst);
  uint32_t used = 0;
  for (uint64_t c = kFirst; c < end; ++c)
    if (Fat32InUse(fat[size_t(c)])) ++used;
  return used;
}

uint32_t CountUsedFatClusters(const std::vector<uint16_t>& fat, uint32_t clusterCount) {
  // The first cluster of the data area is 2: entries 0 and 1 hold the media byte and flags.
  constexpr uint64_t kFirst = 2;
  const uint64_t end = std::min<uint64_t>(fat.size(), uint64_t(clusterCount) + kFirst);
  uint32_t used = 0;
  for (uint64_t c = kFirst; c < end; ++c)
    if (fat[size_t(c)] != fat16::kFree && fat[size_t(c)] != fat16::kBad) ++used;
  return used;
}

int32_t SlotStartCluster(const Bytes& dir, size_t off, bool wide) {
  uint32_t start = dir.u16(off + fat_slot::kStartCluster);
  if (wide) start |= uint32_t(dir.u16(off + fat_slot::kStartClusterHigh)) << 16;
  return int32_t(start & fat32::kMask);
}

bool FatSlotUsable(const Bytes& dir, size_t off, bool wide) {
  if (!dir.has(off, kSlotBytes)) return false;
  uint8_t c0 = dir.u8(off + fat_slot::kName);
  if (c0 == fat_slot::kFree || c0 == fat_slot::kDeleted) return false;
  if (SlotStartCluster(dir, off, wide) == 0) return false;
  if (dir.u8(off + fat_slot::kAttributes) & fat_slot::kAttrVolume) return false;
  // "." and "..".
  const uint8_t c1 = dir.u8(off + fat_slot::kName + 1);
  if (c0 == '.' && (c1 == ' ' || c1 == '.')) return false;
  return true;
}

uint8_t ShortNameChecksum(const Bytes& dir, size_t off) {
  uint8_t sum = 0;
  for (size_t i = 0; i < kShortNameBytes; ++i)
    sum = uint8_t(((sum & 1) << 7) + (sum >> 1) + dir.u8(off + fat_slot::kName + i));
  return sum;
}

std::string FatDateText(uint16_t word) {
  int day = word & 0x1F;
  int month = (word >> 5) & 0x0F;
  int year = 80 + ((word >> 9) & 0x7F);  // 1980..2107
  return DateText(month, day, year < 100 ? year : year - 100);
}

std::string FatTimeText(uint16_t word) { return TimeText(word >> 11, (word >> 5) & 0x3F); }

void MakeShortName(Program& p, Side side, int32_t slot, EntryPair& pair) {
  Bytes dir = SideBytes(p, side);
  size_t off = size_t(slot) * kSlotBytes;
  pair.PairFlags = 0;
  pair.Name.assign(12, ' ');
  size_t n = 0;
  for (size_t i = 0; i < fat_slot::kNameBytes; ++i) {
    uint8_t b = dir.u8(off + fat_slot::kName + i);
    if (b != ' ') {
      pair.Name[i] = char(b);
      ++n;
    }
  }
  const size_t ext = off + fat_slot::kExtension;
  if (dir.u8(ext) != ' ') {
    pair.Name[n] = '.';
    for (size_t i = 0; i < fat_slot::kExtensionBytes; ++i)
      pair.Name[n + 1 + i] = char(dir.u8(ext + i));
  }
  // One character a byte, held as UTF-8 like every text of the model (12 characters).
  pair.Name = platform::Latin1Text(pair.Name);
}

void AddFatEntry(Program& p, Side side, int32_t slot, int32_t pairIndex, const Bytes& before,
                 Tally tally) {
  DirModel& d = p.fs.dir;
  Bytes dir = SideBytes(p, side);
  size_t off = size_t(slot) * kSlotBytes;

  DirEntry& e = TakeEntry(d, d.EntryCount);
  uint8_t attr = dir.u8(off + fat_slot::kAttributes);
  e.Attributes = uint16_t(attr + 256 * (dir.u8(off + fat_slot::kAttributesHigh) & 1));
  e.AccessDate = dir.u16(off + fat_slot::kAccessDate);
  if (side == Side::System && tally == Tally::FilesWalk) {
    if (attr & kAttrFolder) {
      ++p.fs.walk.FoldersSeen;
      ++p.fs.walk.FolderCount;
    } else {
      ++p.fs.walk.FileCount;
    }
  }
  const uint16_t date = dir.u16(off + fat_slot::kDate), time = dir.u16(off + fat_slot::kTime);
  e.DateText = FatDateText(date);
  e.TimeText = FatTimeText(time);
  e.ModifiedStamp = (uint64_t(date) << 16) | time;
  e.Start = SlotStartCluster(dir, off, p.fs.fat.Wide);
  e.Size = double(dir.u32(off + fat_slot::kSize));
  e.ParentStart = d.CurrentParent;
  if (side == Side::Backup) e.ParentPair = p.fs.walk.WalkIndex;
  ++d.EntryCount;

  EntryPair& pr = d.pairAt(pairIndex);
  SharedText& longName = LongNameOf(pr, side);
  longName.clear();
  std::string gathered;
  if (GatherLongName(SlotsBefore{dir, before}, slot, gathered)) {
    pr.PairFlags |= side == Side::System ? kPairSystemLong : kPairBackupLong;
    const std::string_view kept = UnpaddedLongName(gathered);
    // Both sides of a pair mostly read the same name: the backup side keeps the system's.
    if (side == Side::Backup && pr.SystemLongName == kept)
      longName = pr.SystemLongName;
    else
      longName = kept;
  }
}

void ParseFatSlots(Program& p, uint64_t sectors, const SlotsCarried& before, Tally tally) {
  DirModel& d = p.fs.dir;
  const Bytes sysBefore(before[size_t(idx(Side::System))]);
  const Bytes bakBefore(before[size_t(idx(Side::Backup))]);
  const bool hasBackup = HasBackup(p);
  const bool wide = p.fs.fat.Wide;
  Bytes sys = SideBytes(p, Side::System);
  Bytes bak = SideBytes(p, Side::Backup);
  // As many slots as the sectors hold, and as the larger buffer holds.
  const uint64_t held = std::max(sys.size(), bak.size()) / kSlotBytes;
  const uint64_t perSector = disk::kSectorBytes / kSlotBytes;
  const int64_t slots = int64_t(std::min(sectors <= held ? sectors * perSector : held, held));

  for (int32_t s = 0; s < slots; ++s) {
    size_t off = size_t(s) * kSlotBytes;
    if (FatSlotUsable(sys, off, wide)) {
      int32_t i = d.PairCount;
      EntryPair& pr = TakePair(d, i);
      MakeShortName(p, Side::System, s, pr);
      pr.SystemEntry = d.EntryCount;
      pr.PairFlags = kPairSystem;
      AddFatEntry(p, Side::System, s, i, sysBefore, tally);
      ++d.PairCount;
      bool same = bak.has(off, kShortNameBytes);
      for (size_t k = 0; same && k < kShortNameBytes; ++k)
        same = sys.u8(off + fat_slot::kName + k) == bak.u8(off + fat_slot::kName + k);
      if (same) {
        EntryPair& both = d.pairAt(i);
        both.PairFlags |= kPairBackup;
        both.BackupEntry = d.EntryCount;
        AddFatEntry(p, Side::Backup, s, i, bakBefore, tally);
        continue;
      }
    }
    if (hasBackup && FatSlotUsable(bak, off, wide)) {
      int32_t i = d.PairCount;
      EntryPair& pr = TakePair(d, i);
      MakeShortName(p, Side::Backup, s, pr);
      pr.PairFlags = kPairBackup;
      pr.BackupEntry = d.EntryCount;
      AddFatEntry(p, Side::Backup, s, i, bakBefore, tally);
      ++d.PairCount;
      p.fs.fat.BackupOnlyState = 1;
    }
  }
}

void MergeOneSidedPairs(Program& p) {
  DirModel& d = p.fs.dir;
  FatState& f = p.fs.fat;
  if (!HasBackup(p) || f.BackupOnlyState == 0) return;
  const int32_t first = d.FolderFirstPair;
  const int32_t end = d.PairCount;
  if (first < 0 || first >= end || size_t(end) > d.Pairs.size()) return;

  // The first two pairs of each name: the first pair other than i of i's name is one of them.
  // Names do not change in this step, so the views stay valid.
  std::unordered_map<std::string_view, std::pair<int32_t, int32_t>> byName;
  byName.reserve(size_t(end - first));
  for (int32_t j = first; j < end; ++j) {
    auto [it, fresh] = byName.try_emplace(d.Pairs[size_t(j)].Name, j, -1);
    if (!fresh && it->second.second < 0) it->second.second = j;
  }

  for (int32_t i = first; i < end; ++i) {
    EntryPair& pi = d.Pairs[size_t(i)];
    if ((pi.PairFlags & (kPairSystem | kPairBackup)) != kPairSystem) continue;
    const auto& two = byName.at(pi.Name);
    int32_t j = two.first != i ? two.first : two.second;
    if (j < 0) continue;
    EntryPair& pj = d.Pairs[size_t(j)];
    pi.PairFlags |= pj.PairFlags;
    pi.BackupLongName = pj.BackupLongName;
    pi.BackupEntry = pj.BackupEntry;
    pj.PairFlags = 0;
    f.BackupOnlyState = 2;
  }
  if (f.BackupOnlyState == 1) return;

  // Close the gaps, keeping the order of the pairs that remain.
  int32_t to = first;
  for (int32_t from = first; from < end; ++from) {
    if (d.Pairs[size_t(from)].PairFlags == 0) continue;
    if (from != to) {
      std::swap(d.Pairs[size_t(to)], d.Pairs[size_t(from)]);
      d.Pairs[size_t(from)].PairFlags = 0;
    }
    ++to;
  }
  d.PairCount = to;
}

void LoadFatRoot(Program& p, Tally tally) {
  p.fs.dir.LongNamesPadded = true;
  Partition& part = p.currentPartition();
  if (IsFat32(part.FsType)) {
    LoadFat32Root(p, tally);
    return;
  }
  const bool hasBackup = HasBackup(p);
  FatState& f = p.fs.fat;
  f.Wide = false;
  f.FatEntryCount = int32_t(part.SectorsPerFat) * 256;
  ReadFat(p, Side::System, part, true);
  ReadFat(p, Side::Backup, part, hasBackup);
  f.FatPartition = {p.fs.dir.CurrentPartition, p.fs.dir.CurrentPartition};

  const FatVolume v = FatVolumeOf(part);
  const uint64_t rootSectors = std::min<uint64_t>(v.RootDirSectors, kMaxRootSectors);
  p.disk.SectorsPerCluster = int32_t(rootSectors);  // written, never read back
  disk::SizeBuffer(p.disk.SystemBuffer(), size_t(rootSectors) * disk::kSectorBytes);
  disk::SizeBuffer(p.disk.BackupBuffer(), size_t(rootSectors) * disk::kSectorBytes);
  if (rootSectors != 0) {
    disk::ReadSectors(p, Side::System, double(v.RootDirSector), int32_t(rootSectors));
    if (hasBackup)
      disk::ReadSectors(p, Side::Backup, double(v.RootDirSector), int32_t(rootSectors));
  }

  // Root entries have no parent folder: their ParentStart is 0 even after a folder load.
  p.fs.dir.CurrentParent = 0;
  f.BackupOnlyState = 0;
  ParseFatSlots(p, rootSectors, SlotsCarried{}, tally);
  MergeOneSidedPairs(p);
}

namespace {

// Reads both sides' FAT copies of the partition shown (the backup's only with the backup
// flag) and marks them as its own.
void ReadOwnFats(Program& p, const Partition& part) {
  FatState& f = p.fs.fat;
  if (IsFat32(part.FsType)) {
    const size_t entries = Fat32CopyEntries(part);
    ReadFat32Copy(p, Side::System, part, entries);
    FatCopy& backup = f.Fat[size_t(idx(Side::Backup))];
    // A backup side that shares the system side's handle reads the same bytes: its entries
    // are read through the system side's copy rather than read a second time.
    const bool shared = p.disk.BackupHandle() != -1 && p.disk.BackupHandle() == p.disk.SystemHandle();
    if (HasBackup(p) && shared) {
      DropFatCache(backup);
      backup = FatCopy{};
      backup.EntryBytes = fat32::kEntryBytes;
      backup.Entries = f.Fat[size_t(idx(Side::System))].Entries;
      backup.SharesSystem = true;
    } else if (HasBackup(p)) {
      ReadFat32Copy(p, Side::Backup, part, entries);
    } else {
      DropFatCache(backup);
      backup = FatCopy{};
      backup.EntryBytes = fat32::kEntryBytes;
      backup.Entries = f.Fat[size_t(idx(Side::System))].Entries;
    }
    f.FatEntryCount = int32_t(f.Fat[size_t(idx(Side::System))].Entries);
  } else {
    f.FatEntryCount = int32_t(part.SectorsPerFat) * 256;
    ReadFat(p, Side::System, part, true);
    ReadFat(p, Side::Backup, part, HasBackup(p));
  }
  f.FatPartition = {p.fs.dir.CurrentPartition, p.fs.dir.CurrentPartition};
}

// Follows the chains of SystemFolderStart and BackupFolderStart in step, a cluster of each
// side at a time, and parses each pair of clusters. A chain ends at an end mark or a bad
// cluster, at a cluster that the FAT does not hold (0, 1 or beyond its last entry), or where
// it comes back to a cluster it has already passed: a chain can then never be longer than
// the FAT.
void WalkFolderChains(Program& p, const FatVolume& v, Tally tally) {
  DirModel& d = p.fs.dir;
  FatState& f = p.fs.fat;
  const bool wide = v.wide();
  // No cluster of a folder is read past the slots a folder can hold.
  const int32_t clusterSectors =
      int32_t(std::min<uint64_t>(v.ClusterSectors, kMaxFolderSlots * kSlotBytes / disk::kSectorBytes));
  const size_t clusterBytes = size_t(clusterSectors) * disk::kSectorBytes;
  p.disk.SectorsPerCluster = clusterSectors;
  disk::SizeBuffer(p.disk.SystemBuffer(), clusterBytes);
  disk::SizeBuffer(p.disk.BackupBuffer(), clusterBytes);

  const int32_t fatEntries = f.FatEntryCount;
  // Clusters of no sectors hold no slots: nothing to follow.
  if (clusterSectors == 0) {
    d.SystemFolderStart = 0;
    d.BackupFolderStart = 0;
  }
  if (!f.KeepPassed)
    for (auto& passed : f.ChainPassed) passed.clear();
  // Each side's chain has its own previous cluster, whose last slots may begin a long name.
  SlotsCarried carried;
  // The slots parsed so far; both chains advance in step, so both sides stop together.
  uint64_t slots = 0;

  for (;;) {
    for (Side side : {Side::System, Side::Backup}) {
      int32_t& cluster = side == Side::System ? d.SystemFolderStart : d.BackupFolderStart;
      auto& buffer = p.disk.side[size_t(idx(side))].Buffer;
      const uint64_t copySize = FatCopyEntries(p, side);
      auto& passed = f.ChainPassed[size_t(idx(side))];
      bool held = cluster >= 2 && cluster < fatEntries && uint64_t(cluster) < copySize &&
                  passed.insert(uint32_t(cluster)).second;
      if (!held) {
        cluster = 0;
        disk::SizeBuffer(buffer, clusterBytes);
        continue;
      }
      double sector = double(cluster - 2) * v.ClusterSectors + double(v.DataSector);
      disk::ReadSectors(p, side, sector, clusterSectors);
      // A cluster that cannot be read counts as empty rather than repeating the last one.
      if (p.disk.LastResult == 0) disk::SizeBuffer(buffer, clusterBytes);
      const uint32_t entry = FatEntry(p, side, uint64_t(cluster));
      if (wide) {
        cluster = int32_t(Fat32Next(entry));
      } else {
        cluster = entry > fat16::kLastInUse ? 0 : int32_t(entry);
      }
    }
    // A folder holds at most kMaxFolderSlots slots: the chains stop there.
    const uint64_t perSector = disk::kSectorBytes / kSlotBytes;
    const uint64_t sectors = std::min<uint64_t>(uint64_t(clusterSectors),
                                                (kMaxFolderSlots - slots) / perSector);
    ParseFatSlots(p, sectors, carried, tally);
    slots += sectors * perSector;
    if (slots >= kMaxFolderSlots) {
      d.SystemFolderStart = 0;
      d.BackupFolderStart = 0;
    }
    if (d.SystemFolderStart == 0 && d.BackupFolderStart == 0) break;
    for (Side side : {Side::System, Side::Backup}) CarrySlots(p, side, carried);
  }
}

}  // namespace

void LoadFat32Root(Program& p, Tally tally) {
  Partition& part = p.currentPartition();
  DirModel& d = p.fs.dir;
  FatState& f = p.fs.fat;
  f.Wide = true;
  ReadOwnFats(p, part);
  // The root is a cluster chain like any folder's, read on the backup side only where the
  // partition has a backup; its entries have no parent folder.
  const FatVolume v = FatVolumeOf(part);
  d.SystemFolderStart = int32_t(v.RootCluster);
  d.BackupFolderStart = HasBackup(p) ? int32_t(v.RootCluster) : 0;
  d.CurrentParent = 0;
  f.BackupOnlyState = 0;
  WalkFolderChains(p, v, tally);
  d.SystemFolderStart = 0;
  d.BackupFolderStart = 0;
  MergeOneSidedPairs(p);
}

void LoadFatFolder(Program& p, Tally tally) {
  Partition& part = p.currentPartition();
  DirModel& d = p.fs.dir;
  FatState& f = p.fs.fat;
  d.LongNamesPadded = true;
  f.Wide = IsFat32(part.FsType);
  // The copies the root load left may have been released by an operation since, or be
  // another partition's: the chains are then followed in copies read for this one.
  const int32_t mine = d.CurrentPartition;
  if (f.FatPartition[0] != mine || f.FatPartition[1] != mine) ReadOwnFats(p, part);
  d.CurrentParent = d.SystemFolderStart;
  WalkFolderChains(p, FatVolumeOf(part), tally);
  MergeOneSidedPairs(p);
}

}  // namespace vexa::fs
