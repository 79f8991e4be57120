/*
 * Decodes the structures of an exFAT volume from byte spans the caller has read; FAT entries come
 * one at a time through a function the caller passes in. A boot region or boot sector is parsed
 * first, since the ExfatVolume it fills gives the bounds that the chain walk and the cluster
 * counts rely on. Directory bytes go through EntrySetReader in disk order: Scan decodes whole
 * entries, an unfinished set is carried to the next piece, and finish must follow the last feed. A
 * decoded first cluster and length, the latter turned into clusters by ClustersFor, are what
 * WalkChain needs to produce runs.
 */
#include "fs/exfat.h"

#include <algorithm>
#include <array>
#include <bit>

#include "fs/bitmap.h"
#include "fs/fat_slots.h"
#include "fs/ntfs.h"
#include "platform/dates.h"
#include "platform/unicode.h"

namespace vexa::fs {

using platform::Bytes;

// Start counts units of 512 bytes whatever the volume's own sector size, while HeapSector counts
// the volume's sectors. Both early returns come before the subtractions they protect, which would
// otherwise wrap. A cluster only partly on the device is not counted.
uint64_t ExfatVolume::clustersOnDevice() const {
  if (Start > DeviceBytes / 512 || clusterBytes() == 0) return 0;
  const uint64_t heap = uint64_t(HeapSector) * SectorBytes;
  const uint64_t room = DeviceBytes - Start * 512;
  if (heap >= room) return 0;
  return std::min<uint64_t>(ClusterCount, (room - heap) / clusterBytes());
}

namespace exfat {

namespace {

namespace bs = boot_sector;

constexpr size_t kEntry = dir_entry::kBytes;
// A file's set at its largest: the file entry and its eighteen secondaries.
constexpr size_t kMaxSetBytes = (1 + file_entry::kMaxSecondaries) * kEntry;

// A part of a span: the bytes from `at`, `n` of them as far as the span holds them.
Bytes Part(Bytes b, size_t at, size_t n) {
  // Past the end the result is empty. Otherwise `n` is cut to what remains, so callers may pass a
  // length larger than the span.
  if (at > b.size()) return Bytes();
  return Bytes(b.data() + at, std::min(n, b.size() - at));
}

}  // namespace

// Checks nothing but the shift, so a caller can learn how many bytes the boot region takes before
// parsing it. 0 means the shift is out of range.
uint32_t BootSectorBytes(Bytes sector) {
  const unsigned shift = sector.u8(bs::kSectorShift);
  if (shift < bs::kMinSectorShift || shift > bs::kMaxSectorShift) return 0;
  return uint32_t(1) << shift;
}

// The checks run in order and the first that fails names the fault. Later ones lean on earlier
// ones: the shifts are bounded before they are used, and the heap offset is known to lie inside
// the volume before it is subtracted.
BootFault ParseBootSector(Bytes sector, uint64_t start, uint64_t deviceBytes, ExfatVolume& out) {
  if (!sector.has(0, 512)) return BootFault::Short;
  if (sector.u16(bs::kSignature) != bs::kSignatureWord) return BootFault::Signature;
  if (!sector.matches(bs::kName, bs::kNameText, bs::kNameBytes)) return BootFault::Name;
  // These bytes lie where a FAT volume keeps its parameter block, so a volume that has both is
  // refused.
  for (size_t i = 0; i < bs::kMustBeZeroBytes; ++i)
    if (sector.u8(bs::kMustBeZero + i) != 0) return BootFault::MustBeZero;
  // The high byte is the major revision; any minor one is accepted.
  if ((sector.u16(bs::kRevision) >> 8) != bs::kMajorRevision) return BootFault::Revision;
  const unsigned sectorShift = sector.u8(bs::kSectorShift);
  if (sectorShift < bs::kMinSectorShift || sectorShift > bs::kMaxSectorShift)
    return BootFault::SectorShift;
  const unsigned clusterShift = sector.u8(bs::kClusterShift);
  // The limit is on the cluster's size in bytes, so the larger the sector, the smaller the shift
  // allowed here.
  if (clusterShift > bs::kMaxClusterBytesShift - sectorShift) return BootFault::ClusterShift;
  const uint8_t fats = sector.u8(bs::kFatCount);
  if (fats != 1 && fats != 2) return BootFault::FatCount;

  // Every place and length against the volume's: the heap behind the FATs, the FATs behind
  // the boot regions, the clusters inside the volume, each FAT long enough for them.
  const uint64_t length = sector.u64(bs::kVolumeLength);
  // At least 1 MiB, which is 2048 sectors of 512 bytes. The upper bound keeps the length in bytes
  // within 64 bits.
  if (length < (uint64_t(1) << 20 >> sectorShift) || length > (UINT64_MAX >> sectorShift))
    return BootFault::VolumeLength;
  const uint64_t heap = sector.u32(bs::kClusterHeapOffset);
  if (heap > length) return BootFault::HeapOffset;
  const uint64_t clusters = sector.u32(bs::kClusterCount);
  if (clusters > ((length - heap) >> clusterShift) || clusters > bs::kMaxClusterCount)
    return BootFault::ClusterCount;
  const uint64_t fatOffset = sector.u32(bs::kFatOffset);
  const uint64_t fatLength = sector.u32(bs::kFatLength);
  if (fatOffset < bs::kMinFatOffset || fatOffset + fatLength * fats > heap)
    return BootFault::FatOffset;
  // The FAT also holds the reserved entries in front of the first cluster. For 1000 clusters that
  // is 1002 entries or 4008 bytes, which rounds up to 8 sectors of 512 bytes.
  const uint64_t fatBytesNeeded = (clusters + fat_entry::kFirstCluster) * fat_entry::kBytes;
  if (fatLength < (fatBytesNeeded + (uint64_t(1) << sectorShift) - 1) >> sectorShift)
    return BootFault::FatLength;
  const uint64_t root = sector.u32(bs::kRootCluster);
  if (root < fat_entry::kFirstCluster || root - fat_entry::kFirstCluster >= clusters)
    return BootFault::RootCluster;

  // Filled apart and copied at the end, so that a fault leaves the caller's `out` untouched.
  ExfatVolume v;
  v.Start = start;
  v.DeviceBytes = deviceBytes;
  v.SectorBytes = uint32_t(1) << sectorShift;
  v.ClusterSectors = uint32_t(1) << clusterShift;
  v.Sectors = length;
  v.Flags = sector.u16(bs::kVolumeFlags);
  v.FatCount = fats;
  // A volume of two FATs says in its flags which one is in use.
  const bool second = fats == 2 && (v.Flags & bs::kActiveFat) != 0;
  // The second FAT follows directly on the first, one FAT length further. With a single FAT the
  // flag is ignored.
  v.FatSector = fatOffset + (second ? fatLength : 0);
  v.FatSectors = uint32_t(fatLength);
  v.HeapSector = uint32_t(heap);
  v.ClusterCount = uint32_t(clusters);
  v.RootCluster = uint32_t(root);
  v.Serial = sector.u32(bs::kSerial);
  out = v;
  return BootFault::None;
}

// The region must hold all the summed sectors. 0 is returned when it does not, so callers check
// the length first, as ParseBootRegion does.
uint32_t BootChecksum(Bytes region, uint32_t sectorBytes) {
  const size_t bytes = size_t(boot_region::kSummedSectors) * sectorBytes;
  if (sectorBytes == 0 || !region.has(0, bytes)) return 0;
  const uint8_t* b = region.data();
  uint32_t sum = 0;
  for (size_t i = 0; i < bytes; ++i) {
    // The volume flags and the percentage in use change while a volume is in use without the
    // checksum being rewritten, so they stay out of the sum.
    if (i == bs::kVolumeFlags || i == bs::kVolumeFlags + 1 || i == bs::kPercentInUse) continue;
    // Rotating before each addition makes the sum depend on the order of the bytes: from 1, a byte
    // of 2 gives 0x80000000 + 2.
    sum = std::rotr(sum, 1) + b[i];
  }
  return sum;
}

// The boot sector is parsed first because only it tells the sector size, and with it the region's
// length and the place of the checksum sector.
BootFault ParseBootRegion(Bytes region, uint64_t start, uint64_t deviceBytes, ExfatVolume& out) {
  ExfatVolume v;
  const BootFault fault = ParseBootSector(region, start, deviceBytes, v);
  if (fault != BootFault::None) return fault;
  const size_t sectorBytes = v.SectorBytes;
  if (!region.has(0, boot_region::kSectors * sectorBytes)) return BootFault::Short;
  const uint32_t sum = BootChecksum(region, v.SectorBytes);
  const size_t at = boot_region::kChecksumSector * sectorBytes;
  // The checksum sector repeats the sum in every four bytes, and each copy has to agree.
  for (size_t k = 0; k < sectorBytes; k += 4)
    if (region.u32(at + k) != sum) return BootFault::Checksum;
  out = v;
  return BootFault::None;
}

// ---------------------------------------------------------------------------------------

bool HasUtcOffset(const Timestamp& t) { return (t.UtcOffset & timestamp::kOffsetValid) != 0; }

// The low seven bits are a signed count of quarter hours. 0xFC gives 0x7C, or 124; less 128 that
// is -4, so -60 minutes.
int UtcOffsetMinutes(const Timestamp& t) {
  if (!HasUtcOffset(t)) return 0;
  int steps = t.UtcOffset & 0x7F;
  if (steps & 0x40) steps -= 0x80;
  return steps * int(timestamp::kOffsetStepMinutes);
}

// Fails without touching `fileTime` when the stamp has no UTC offset or a field is out of range;
// TimestampTexts then falls back on the raw stamp.
bool TimestampFileTime(const Timestamp& t, uint64_t* fileTime) {
  namespace ts = timestamp;
  if (!HasUtcOffset(t)) return false;
  const uint32_t s = t.Stamp;
  const int seconds = int(s & ((1u << ts::kDoubleSecondsBits) - 1)) * 2;
  const int minute = int((s >> ts::kMinuteShift) & 0x3F);
  const int hour = int((s >> ts::kHourShift) & 0x1F);
  const int day = int((s >> ts::kDayShift) & 0x1F);
  const int month = int((s >> ts::kMonthShift) & 0x0F);
  const int year = ts::kFirstYear + int(s >> ts::kYearShift);
  // The bit fields can hold more than a clock or calendar allows, such as hour 31. The month is
  // tested before DaysInMonth is asked about it. Seconds come in steps of two, and TenMs, up to
  // 199, supplies the odd second and the fraction.
  if (seconds > 58 || minute > 59 || hour > 23 || month < 1 || month > 12 || day < 1 ||
      day > platform::DaysInMonth(year, month) || t.TenMs > 199)
    return false;
  // Days from 1601-01-01, the file times' first day.
  const int64_t days =
      int64_t(platform::DateSerial(year, month, day) - platform::DateSerial(1601, 1, 1));
  // The stamp is local time, so the offset is taken away: 12:00 at +60 minutes is 11:00 UTC.
  const int64_t utcSeconds = days * 86400 + hour * 3600 + minute * 60 + seconds -
                             int64_t(UtcOffsetMinutes(t)) * 60;
  constexpr int64_t kTicksPerSecond = 10000000;
  constexpr int64_t kTicksPer10ms = 100000;
  *fileTime = uint64_t(utcSeconds * kTicksPerSecond + int64_t(t.TenMs) * kTicksPer10ms);
  return true;
}

// Without a usable UTC time the stamp's high word is shown as a FAT date and its low word as a FAT
// time, with no conversion.
void TimestampTexts(const Timestamp& t, std::string* dateText, std::string* timeText) {
  uint64_t fileTime = 0;
  if (TimestampFileTime(t, &fileTime)) {
    FileTimeTexts(fileTime, dateText, timeText);
    return;
  }
  *dateText = FatDateText(uint16_t(t.Stamp >> 16));
  *timeText = FatTimeText(uint16_t(t.Stamp));
}

// ---------------------------------------------------------------------------------------

uint16_t SetChecksum(Bytes bytes) {
  // The sum must stay 16 bits wide, because std::rotr rotates within its argument's type: from
  // 0x0001, a byte of 0x10 gives 0x8010.
  uint16_t sum = 0;
  for (size_t i = 0; i < bytes.size(); ++i) {
    // The stored checksum is itself part of the set and cannot be summed into its own value.
    if (i == file_entry::kSetChecksum || i == file_entry::kSetChecksum + 1) continue;
    sum = uint16_t(std::rotr(sum, 1) + bytes.data()[i]);
  }
  return sum;
}

namespace {

bool IsInUseSecondary(uint8_t type) {
  return (type & (dir_entry::kInUse | dir_entry::kSecondary)) ==
         (dir_entry::kInUse | dir_entry::kSecondary);
}

// Decodes the set at the start of `set` (the file entry's secondary count of entries behind
// it, as far as the span holds them) into a file of `out`; false when it is damaged.
bool DecodeFileSet(Bytes set, Directory& out) {
  const unsigned secondaries = set.u8(file_entry::kSecondaryCount);
  if (secondaries < file_entry::kMinSecondaries || secondaries > file_entry::kMaxSecondaries)
    return false;
  const size_t bytes = (1 + size_t(secondaries)) * kEntry;
  if (!set.has(0, bytes)) return false;
  // Cut to exactly the set, since SetChecksum sums the whole span it is given.
  set = Part(set, 0, bytes);
  if (SetChecksum(set) != set.u16(file_entry::kSetChecksum)) return false;

  const size_t stream = kEntry;
  if (set.u8(stream + dir_entry::kType) != dir_entry::kStream) return false;
  const unsigned units = set.u8(stream + stream_entry::kNameLength);
  // Rounds up: at 15 units an entry, a name of 20 units takes 2 entries and one of 255 takes 17.
  const unsigned nameEntries = unsigned((units + name_entry::kUnits - 1) / name_entry::kUnits);
  if (units == 0 || 1 + nameEntries > secondaries) return false;
  // The order is fixed: the stream entry (k 0, tested above), then the name entries, then any
  // other secondaries, which need only be in use.
  for (unsigned k = 0; k < secondaries; ++k) {
    const uint8_t type = set.u8((1 + size_t(k)) * kEntry + dir_entry::kType);
    const bool fits = k == 0 ? true : k <= nameEntries ? type == dir_entry::kFileName
                                                       : IsInUseSecondary(type);
    if (!fits) return false;
  }

  FileSet f;
  // The length comes from one byte, so 255 units are always enough.
  std::array<char16_t, 255> name;
  for (unsigned u = 0; u < units; ++u) {
    // Names start at entry 2, behind the file and stream entries. Unit 17 is found in entry 3, at
    // position 2.
    const size_t entry = (2 + size_t(u / name_entry::kUnits)) * kEntry;
    name[u] = char16_t(set.u16(entry + name_entry::kName + 2 * size_t(u % name_entry::kUnits)));
  }
  f.Name.reserve(units);
  platform::AppendUtf16(f.Name, name.data(), units);
  f.NameUnits = uint8_t(units);
  f.Attributes = set.u16(file_entry::kAttributes);
  f.Modified = Timestamp{set.u32(file_entry::kModified), set.u8(file_entry::kModified10ms),
                         set.u8(file_entry::kModifiedUtcOffset)};
  f.StreamFlags = set.u8(stream + stream_entry::kFlags);
  f.NameHash = set.u16(stream + stream_entry::kNameHash);
  f.ValidDataLength = set.u64(stream + stream_entry::kValidDataLength);
  // Taken as recorded; WalkChain is what tests a first cluster against the heap.
  f.FirstCluster = set.u32(stream + stream_entry::kFirstCluster);
  f.DataLength = set.u64(stream + stream_entry::kDataLength);
  out.Files.push_back(std::move(f));
  return true;
}

void NoteRootStream(Bytes entry, size_t firstCluster, size_t dataLength, RootStream& s) {
  // The first entry of a kind counts; later duplicates change nothing.
  if (s.Found) return;
  s.Found = true;
  s.FirstCluster = entry.u32(firstCluster);
  s.DataLength = entry.u64(dataLength);
}

// The root's own entries; other primary entries (a GUID, padding) are passed over.
void NoteRootEntry(Bytes entry, Directory& out) {
  switch (entry.u8(dir_entry::kType)) {
    case dir_entry::kBitmap: {
      const bool second = entry.u8(bitmap_entry::kFlags) & bitmap_entry::kSecondBitmap;
      NoteRootStream(entry, bitmap_entry::kFirstCluster, bitmap_entry::kDataLength,
                     out.Bitmap[second ? 1 : 0]);
      break;
    }
    case dir_entry::kUpcase:
      // Must come before NoteRootStream, which sets Found; the checksum then belongs to the same
      // entry as the stream.
      if (!out.Upcase.Found) out.UpcaseChecksum = entry.u32(upcase_entry::kTableChecksum);
      NoteRootStream(entry, upcase_entry::kFirstCluster, upcase_entry::kDataLength, out.Upcase);
      break;
    case dir_entry::kLabel:
      // Decided by HasLabel rather than by the text, so an empty first label still counts as the
      // label.
      if (out.HasLabel) break;
      out.HasLabel = true;
      out.Label = platform::Utf16Text(
          entry, label_entry::kLabel,
          std::min<size_t>(entry.u8(label_entry::kCharacterCount), label_entry::kMaxCharacters));
      break;
  }
}

// Decodes the entries from the start of `b` until the end entry or the span's end; returns
// where it stopped: there, or (unless `last`) at the start of an entry or a set that passes
// the span's end, to be decoded once the next piece is there.
size_t Scan(Bytes b, bool last, bool& ended, Directory& out) {
  size_t at = 0;
  while (!ended) {
    // On the last piece a trailing part of an entry is dropped; before that it is left for the
    // next piece.
    if (!b.has(at, kEntry)) return last ? b.size() : at;
    const Bytes entry = Part(b, at, kEntry);
    const uint8_t type = entry.u8(dir_entry::kType);
    if (type == dir_entry::kEndOfDirectory) {
      ended = true;
      out.Ended = true;
      break;
    }
    if (type == dir_entry::kFile) {
      const unsigned secondaries = entry.u8(file_entry::kSecondaryCount);
      const size_t bytes = (1 + size_t(secondaries)) * kEntry;
      const bool counted = secondaries >= file_entry::kMinSecondaries &&
                           secondaries <= file_entry::kMaxSecondaries;
      // Only a set with a valid count is worth waiting for. Returning before the decode keeps a
      // set that is merely cut by the piece's end from being counted as damaged.
      if (counted && !b.has(at, bytes) && !last) return at;
      // With `last`, a set that runs past the span reaches the decoder short and is refused there,
      // which counts it as damaged.
      if (counted && DecodeFileSet(Part(b, at, bytes), out)) {
        at += bytes;
        continue;
      }
      // Its secondaries, standing alone now, are passed over one by one below.
      ++out.Damaged;
    } else if ((type & dir_entry::kInUse) && !(type & dir_entry::kSecondary)) {
      NoteRootEntry(entry, out);
    }
    // After a damaged set this moves one entry, not the set's claimed length, so that an intact
    // set beginning inside that length is still found.
    at += kEntry;
  }
  return at;
}

}  // namespace

// Takes the pieces in disk order and returns whether more are wanted: false once the end entry was
// met, after which further pieces are ignored.
bool EntrySetReader::feed(Bytes piece, Directory& out) {
  if (ended_) return false;
  Bytes rest = piece;
  if (!carried_.empty()) {
    // The carried set is completed from the front of the piece (a set is never longer than
    // kMaxSetBytes), and what the scan reaches behind it is taken from the piece itself.
    const size_t had = carried_.size();
    const size_t take = std::min(piece.size(), kMaxSetBytes);
    carried_.insert(carried_.end(), piece.data(), piece.data() + take);
    const size_t stop = Scan(Bytes(carried_), false, ended_, out);
    if (ended_) {
      carried_.clear();
      return false;
    }
    if (stop < had) {
      // Still incomplete: the piece was shorter than the rest of the set, and is all carried.
      carried_.erase(carried_.begin(), carried_.begin() + long(stop));
      return true;
    }
    carried_.clear();
    // `stop` counts from the front of the carried bytes. With 64 carried and a stop at 96, the
    // scan goes on 32 bytes into the piece.
    rest = Part(piece, stop - had, piece.size());
  }
  const size_t stop = Scan(rest, false, ended_, out);
  // The unfinished tail is copied, so the caller may reuse the piece's buffer.
  if (!ended_) carried_.assign(rest.data() + stop, rest.data() + rest.size());
  return !ended_;
}

void EntrySetReader::finish(Directory& out) {
  // No more bytes will come, so a set still incomplete is now counted as damaged instead of being
  // waited for.
  if (!ended_ && !carried_.empty()) Scan(Bytes(carried_), true, ended_, out);
  carried_.clear();
}

// One feed and a finish give the same decoding as reading in pieces; Ended in the result tells
// whether an end entry was met.
Directory DecodeDirectory(Bytes bytes) {
  Directory d;
  EntrySetReader reader;
  reader.feed(bytes, d);
  reader.finish(d);
  return d;
}

// ---------------------------------------------------------------------------------------

bool ClusterSet::insert(uint32_t cluster) {
  // The run behind the cluster, and the one in front of it (the last that starts at or below it).
  auto next = runs_.upper_bound(cluster);
  // The map goes from a run's first cluster to the one past its last; runs neither overlap nor
  // touch. end() stands for having no run in front.
  auto prev = next == runs_.begin() ? runs_.end() : std::prev(next);
  if (prev != runs_.end() && cluster < prev->second) return false;
  const bool joinsPrev = prev != runs_.end() && prev->second == cluster;
  // Widened so that the highest 32-bit cluster number does not wrap to 0.
  const bool joinsNext = next != runs_.end() && uint64_t(next->first) == uint64_t(cluster) + 1;
  if (joinsPrev && joinsNext) {
    // The new cluster closes the gap: with runs 5 to 8 and 9 to 11 (ends exclusive), adding 8
    // leaves 5 to 11.
    prev->second = next->second;
    runs_.erase(next);
  } else if (joinsPrev) {
    prev->second = uint64_t(cluster) + 1;
  } else if (joinsNext) {
    // A map key cannot be changed, so the run is stored again under its new first cluster; its end
    // is read before the erase.
    const uint64_t end = next->second;
    runs_.erase(next);
    runs_.emplace(cluster, end);
  } else {
    runs_.emplace(cluster, uint64_t(cluster) + 1);
  }
  return true;
}

// Rounds up without adding to `bytes`, which could overflow: 4097 bytes in clusters of 4096 make
// 2.
uint64_t ClustersFor(const ExfatVolume& v, uint64_t bytes) {
  const uint64_t c = v.clusterBytes();
  return c == 0 ? 0 : bytes / c + (bytes % c != 0);
}

Chain WalkChain(const ExfatVolume& v, uint32_t first, uint64_t wanted, bool noFatChain,
                const FatEntryReader& fat, ClusterSet* passed) {
  Chain c;
  // Comes before `first` is looked at, because an empty file has no first cluster to speak of.
  if (wanted == 0) return c;
  if (noFatChain) {
    if (!v.inHeap(first)) {
      c.End = ChainEnd::OutsideHeap;
      return c;
    }
    // The clusters from `first` to the heap's end. With 100 clusters numbered from 2, a start at
    // 100 leaves 2: clusters 100 and 101.
    const uint64_t room = uint64_t(v.ClusterCount) + fat_entry::kFirstCluster - first;
    const uint64_t n = std::min(wanted, room);
    c.Runs.push_back(ClusterRun{first, uint32_t(n)});
    c.Clusters = n;
    if (n < wanted) c.End = ChainEnd::OutsideHeap;
    return c;
  }
  ClusterSet own;
  // With a set passed in, a cluster that an earlier chain took also ends this walk as a Loop, so
  // chains that cross are found too.
  ClusterSet& seen = passed ? *passed : own;
  uint32_t cluster = first;
  for (;;) {
    if (!v.inHeap(cluster)) {
      c.End = ChainEnd::OutsideHeap;
      break;
    }
    // Every pass must add a new cluster inside the heap, so even a circular FAT cannot keep the
    // walk going.
    if (!seen.insert(cluster)) {
      c.End = ChainEnd::Loop;
      break;
    }
    if (!c.Runs.empty() && uint64_t(c.Runs.back().First) + c.Runs.back().Count == cluster)
      ++c.Runs.back().Count;
    else
      c.Runs.push_back(ClusterRun{cluster, 1});
    // Stops before the last wanted cluster's FAT entry is read, so a chain that goes on beyond the
    // wanted length is not reported.
    if (++c.Clusters == wanted) break;
    const uint32_t next = fat(cluster);
    if (next == fat_entry::kEnd) {
      // An end mark is early only when a definite number of clusters was wanted.
      if (wanted != kToEndMark) c.End = ChainEnd::Short;
      break;
    }
    if (next == fat_entry::kBad) {
      c.End = ChainEnd::Bad;
      break;
    }
    // Other values are judged at the top of the loop, where a free entry's 0 ends the walk as
    // OutsideHeap.
    cluster = next;
  }
  return c;
}

// ---------------------------------------------------------------------------------------

uint32_t UsedClusters(const ExfatVolume& v, uint64_t firstByte, Bytes piece) {
  // Beyond the bitmap's last needed byte the subtraction below would wrap. For 20 clusters that is
  // 3 bytes; a piece starting at byte 2 has 4 bits left to count.
  if (firstByte >= (uint64_t(v.ClusterCount) + 7) / 8) return 0;
  return CountUsedClusters(piece.data(), piece.size(), uint64_t(v.ClusterCount) - firstByte * 8);
}

uint32_t BadClusters(const ExfatVolume& v, uint64_t firstEntry, Bytes piece) {
  uint32_t bad = 0;
  // A trailing part of an entry is ignored, so pieces should be cut at entry boundaries. inHeap
  // leaves out the reserved entries in front and the unused ones behind the last cluster.
  const size_t entries = piece.size() / fat_entry::kBytes;
  for (size_t i = 0; i < entries; ++i)
    if (v.inHeap(firstEntry + i) && piece.u32(i * fat_entry::kBytes) == fat_entry::kBad) ++bad;
  return bad;
}

}  // namespace exfat
}  // namespace vexa::fs
