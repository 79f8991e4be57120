#include "fs/ntfs_record.h"

#include <algorithm>

namespace vexa::fs::ntfs {

using platform::Bytes;

int ApplyFixups(uint8_t* buf, size_t size, int32_t sectors) {
  if (!buf || size < 8 || sectors <= 0) return 0;
  Bytes b(buf, size);
  constexpr size_t kStride = multi_sector::kStride;
  constexpr size_t kMended = kStride - 2;  // where the two mended bytes of a stride start
  const size_t arrayOffset = b.u16(multi_sector::kFixupOffset);
  const size_t count = b.u16(multi_sector::kFixupCount);  // sequence number + one entry per sector
  if (count < 2) return 0;
  size_t n = count - 1;
  if (n > size_t(sectors)) n = size_t(sectors);
  if (n > size / kStride) n = size / kStride;
  // The array must lie in the first sector's body: entries past its mended bytes would
  // overlap the bytes they mend and make a second application differ from the first.
  if (arrayOffset + 2 > kMended) return 0;
  const size_t room = (kMended - (arrayOffset + 2)) / 2;
  if (n > room) n = room;
  for (size_t k = 0; k < n; ++k) {
    const size_t from = arrayOffset + 2 + 2 * k;
    buf[kStride * k + kMended] = buf[from];
    buf[kStride * k + kMended + 1] = buf[from + 1];
  }
  return int(n);
}

Bytes PrepareRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord) {
  if (!buf || sectorsPerRecord <= 0) return Bytes();
  size = std::min(size, size_t(sectorsPerRecord) * 512);
  Bytes rec(buf, size);
  if (rec.matches(multi_sector::kSignature, "FILE", 4)) ApplyFixups(buf, size, sectorsPerRecord);
  return rec;
}

bool WalkAttributes(Bytes rec, const std::function<void(const Attribute&)>& visit) {
  if (!rec.matches(multi_sector::kSignature, "FILE", 4)) return false;
  size_t off = rec.u16(file_record::kFirstAttribute);
  while (rec.has(off, attribute::kMinBytes)) {
    const uint32_t type = rec.u32(off + attribute::kType);
    if (type == kAttrEnd) break;
    const size_t len = rec.u16(off + attribute::kLength);
    if (len < attribute::kMinBytes || !rec.has(off, len)) break;
    visit(Attribute{off, len, type});
    off += len;
  }
  return true;
}

void ListEntryRecords(Bytes entries, size_t first, size_t end, uint16_t soughtType, int32_t self,
                      std::vector<int32_t>& pending) {
  if (end > entries.size()) end = entries.size();
  size_t e = first;
  while (e < end) {
    const size_t len = entries.u16(e + list_entry::kLength);
    if (len < list_entry::kMinBytes || len > end - e) break;
    if (entries.u16(e + list_entry::kType) == soughtType) {
      // An attribute spread over several records has one entry per piece, and several pieces
      // may share a record: each record is named once.
      const int32_t r = int32_t(entries.u32(e + list_entry::kRecord));
      if (r != self && std::find(pending.begin(), pending.end(), r) == pending.end())
        pending.push_back(r);
    }
    e += len;
  }
}

bool NonResidentListRuns(Bytes rec, const Attribute& a, int32_t sectorsPerCluster,
                         std::vector<SectorRun>& runs, size_t& bytes) {
  runs.clear();
  bytes = 0;
  if (a.length < attribute::kNonResidentHeader || !rec.has(a.offset, a.length)) return false;
  const uint64_t size = rec.u64(a.offset + attribute::kRealSize);
  if (size == 0 || size > kMaxListBytes) return false;
  const size_t runList = rec.u16(a.offset + attribute::kRunListOffset);
  if (runList < attribute::kNonResidentHeader || runList >= a.length) return false;
  // Only the sectors that hold the list are wanted; the rest of its last cluster is slack.
  int64_t need = int64_t((size + 511) / 512);
  bool damaged = false;
  DecodeRunList(rec, a.offset + runList, a.offset + a.length, sectorsPerCluster,
                [&](const SectorRun& r) {
                  if (need == 0 || damaged) return;
                  if (r.Sectors <= 0 || r.FirstSector < 0) {
                    damaged = true;
                    return;
                  }
                  const int32_t take = int32_t(std::min<int64_t>(r.Sectors, need));
                  runs.push_back(SectorRun{r.FirstSector, take});
                  need -= take;
                });
  if (damaged || need > 0) {
    runs.clear();
    return false;
  }
  bytes = size_t(size);
  return true;
}

void AttributeListRecords(Bytes rec, const Attribute& a, uint16_t soughtType, int32_t self,
                          std::vector<int32_t>& pending, ListReader* lists) {
  if (rec.u8(a.offset + attribute::kNonResident) == 0) {
    const size_t valueOffset = rec.u16(a.offset + attribute::kValueOffset);
    if (valueOffset >= a.length) return;
    ListEntryRecords(rec, a.offset + valueOffset, a.offset + a.length, soughtType, self, pending);
    return;
  }
  if (!lists || !lists->load) return;
  std::vector<SectorRun> runs;
  size_t bytes = 0;
  if (!NonResidentListRuns(rec, a, lists->sectorsPerCluster, runs, bytes)) return;
  if (bytes > lists->bytesLeft) return;
  lists->bytesLeft -= bytes;
  std::vector<uint8_t> loaded;
  if (!lists->load(runs, loaded) || loaded.size() < bytes) return;
  // The list ends at its size, not at its last cluster's end.
  ListEntryRecords(Bytes(loaded.data(), bytes), 0, bytes, soughtType, self, pending);
}

void WalkAttributesOfType(Bytes rec, uint32_t type, int32_t self, std::vector<int32_t>& pending,
                          const std::function<void(const Attribute&)>& visit, ListReader* lists) {
  WalkAttributes(rec, [&](const Attribute& a) {
    if (a.type == kAttrList)
      AttributeListRecords(rec, a, uint16_t(type), self, pending, lists);
    else if (a.type == type)
      visit(a);
  });
}

size_t RunListStart(Bytes rec, const Attribute& a, bool nameOffsetFallback) {
  // Where an unnamed non-resident attribute's run list begins on the volumes the reader knows.
  constexpr size_t kUsualRunList = 64;
  size_t nameOffset = rec.u16(a.offset + attribute::kNameOffset);
  if (nameOffsetFallback && nameOffset == 0) {
    nameOffset = rec.u16(a.offset + attribute::kValueOffset);
    if (nameOffset == 0) nameOffset = kUsualRunList;
  }
  return a.offset + nameOffset + 2 * size_t(rec.u8(a.offset + attribute::kNameLength));
}

void DecodeRunList(Bytes rec, size_t start, size_t end, int32_t sectorsPerCluster,
                   const std::function<void(const SectorRun&)>& emit) {
  if (end > rec.size()) end = rec.size();
  uint32_t cluster = 0;
  size_t at = start;
  while (at < end) {
    const uint8_t header = rec.u8(at);
    if (header == 0) break;
    const unsigned lenBytes = RunLengthBytes(header);
    const unsigned offBytes = RunOffsetBytes(header);
    if (lenBytes == 0 || lenBytes > kMaxRunFieldBytes || offBytes > kMaxRunFieldBytes) break;
    if (1 + lenBytes + offBytes > end - at) break;
    const uint32_t length = uint32_t(rec.uN(at + 1, lenBytes));
    const uint32_t offset = uint32_t(rec.sN(at + 1 + lenBytes, offBytes));
    cluster += offset;  // wraps like the 32-bit arithmetic of the reader
    SectorRun r;
    r.Sectors = int32_t(length * uint32_t(sectorsPerCluster));
    r.FirstSector = int32_t(cluster * uint32_t(sectorsPerCluster));
    emit(r);
    at += 1 + lenBytes + offBytes;
  }
}

std::vector<SectorRun> DecodeRuns(const uint8_t* data, size_t size, int32_t sectorsPerCluster) {
  std::vector<SectorRun> out;
  DecodeRunList(Bytes(data, size), 0, size, sectorsPerCluster,
                [&](const SectorRun& r) { out.push_back(r); });
  return out;
}

void DecodeAttributeRuns(Bytes rec, const RunsSought& sought, int32_t sectorsPerCluster,
                         std::vector<int32_t>& pending,
                         const std::function<void(const SectorRun&)>& emit, ListReader* lists) {
  WalkAttributesOfType(
      rec, sought.type, sought.self, pending,
      [&](const Attribute& a) {
        if (sought.nonResidentOnly && rec.u8(a.offset + attribute::kNonResident) == 0) return;
        DecodeRunList(rec, RunListStart(rec, a, sought.nameOffsetFallback), a.offset + a.length,
                      sectorsPerCluster, emit);
      },
      lists);
}

}  // namespace vexa::fs::ntfs
