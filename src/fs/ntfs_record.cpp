#include "fs/ntfs_record.h"

#include <algorithm>

namespace vexa::fs::ntfs {

using platform::Bytes;

int ApplyFixups(uint8_t* buf, size_t size, int32_t sectors) {
  if (!buf || size < 8 || sectors <= 0) return 0;
  Bytes b(buf, size);
  const size_t arrayOffset = b.u16(4);
  const size_t count = b.u16(6);  // sequence number + one entry per sector
  if (count < 2) return 0;
  size_t n = count - 1;
  if (n > size_t(sectors)) n = size_t(sectors);
  if (n > size / 512) n = size / 512;
  // The array must lie in the first sector's body: entries past byte 510 would overlap the
  // bytes they mend and make a second application differ from the first.
  if (arrayOffset + 2 > 510) return 0;
  const size_t room = (510 - (arrayOffset + 2)) / 2;
  if (n > room) n = room;
  for (size_t k = 0; k < n; ++k) {
    const size_t from = arrayOffset + 2 + 2 * k;
    buf[512 * k + 510] = buf[from];
    buf[512 * k + 511] = buf[from + 1];
  }
  return int(n);
}

Bytes PrepareRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord) {
  if (!buf || sectorsPerRecord <= 0) return Bytes();
  size = std::min(size, size_t(sectorsPerRecord) * 512);
  Bytes rec(buf, size);
  if (rec.matches(0, "FILE", 4)) ApplyFixups(buf, size, sectorsPerRecord);
  return rec;
}

bool WalkAttributes(Bytes rec, const std::function<void(const Attribute&)>& visit) {
  if (!rec.matches(0, "FILE", 4)) return false;
  size_t off = rec.u16(20);
  while (rec.has(off, 8)) {
    const uint32_t type = rec.u32(off);
    if (type == kAttrEnd) break;
    const size_t len = rec.u16(off + 4);
    if (len < 8 || !rec.has(off, len)) break;
    visit(Attribute{off, len, type});
    off += len;
  }
  return true;
}

int32_t AttributeListPending(Bytes rec, const Attribute& a, uint16_t soughtType, int32_t self,
                             int32_t pending) {
  const size_t valueOffset = rec.u16(a.offset + 20);
  if (valueOffset >= a.length) return pending;
  const size_t end = a.offset + a.length;
  size_t e = a.offset + valueOffset;
  while (e < end) {
    const size_t len = rec.u16(e + 4);
    // An entry must at least hold the record number it names.
    if (len < 20 || len > end - e) break;
    if (rec.u16(e) == soughtType) {
      const int32_t r = int32_t(rec.u32(e + 16));
      pending = (r == self) ? 0 : r;
    }
    e += len;
  }
  return pending;
}

size_t RunListStart(Bytes rec, const Attribute& a, bool nameOffsetFallback) {
  size_t nameOffset = rec.u16(a.offset + 10);
  if (nameOffsetFallback && nameOffset == 0) {
    nameOffset = rec.u16(a.offset + 20);
    if (nameOffset == 0) nameOffset = 64;
  }
  return a.offset + nameOffset + 2 * size_t(rec.u8(a.offset + 9));
}

void DecodeRunList(Bytes rec, size_t start, size_t end, int32_t sectorsPerCluster,
                   const std::function<void(const SectorRun&)>& emit) {
  if (end > rec.size()) end = rec.size();
  uint32_t cluster = 0;
  size_t at = start;
  while (at < end) {
    const uint8_t header = rec.u8(at);
    if (header == 0) break;
    const unsigned lenBytes = header & 0x0F;
    const unsigned offBytes = header >> 4;
    if (lenBytes == 0 || lenBytes > 4 || offBytes > 4) break;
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

}  // namespace vexa::fs::ntfs
