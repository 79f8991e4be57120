/*
 * Turns a GUID partition table into a list of its used partitions, measured in 512-byte sectors. A
 * header is checked first and fills an ArrayPlace, which then says how much of the entry array to
 * read and check. That order matters, because the later steps allocate and index by those sizes
 * without testing them again. The same two helpers serve a drive open as the system handle and
 * buffers that a caller already holds.
 */
#include "disk/gpt.h"

#include <array>
#include <cstring>

#include "disk/layout.h"
#include "disk/sector_io.h"
#include "model/program.h"

namespace vexa::disk {

namespace {

// Each slot is its index after eight shifts, lowest bit first, so Crc32 can take a whole byte per
// step. Index 128 shifts down to 1 in seven steps, and the eighth makes it 0xEDB88320.
constexpr auto kCrcTable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[i] = c;
  }
  return t;
}();

// The header's own checks: signature, size, CRC, and that it says it lies where it was read.
// Gives the entry array's place and shape, in logical sectors of `sectorBytes`.
struct ArrayPlace {
  uint64_t firstSector = 0;
  uint32_t count = 0;
  uint32_t entryBytes = 0;
  uint32_t crc = 0;
  uint32_t sectorBytes = kSectorBytes;
  // Widened before multiplying: 0x2000000 entries of 128 bytes are 2^32 bytes, which would wrap to
  // 0 in 32 bits and slip under the size limit.
  uint64_t bytes() const { return uint64_t(count) * entryBytes; }
  // Rounded up to whole logical sectors: 16,384 bytes take 32 sectors of 512 bytes, or 4 of 4,096.
  uint64_t sectors() const { return (bytes() + sectorBytes - 1) / sectorBytes; }
};

// The place is filled in before its last checks, so it means something only when this returns
// true.
bool CheckHeader(const platform::Bytes& h, uint64_t headerSector, uint64_t sectors,
                 uint32_t sectorBytes, ArrayPlace& a) {
  if (!h.has(0, kSectorBytes)) return false;
  if (std::memcmp(h.data(), "EFI PART", 8) != 0) return false;
  const uint32_t size = h.u32(gpt_header::kHeaderBytes);
  if (size < gpt_header::kMinHeaderBytes || size > kSectorBytes) return false;
  // The CRC field is zeroed in a copy, so the caller's header stays as read; the size limit above
  // keeps the copy within this array.
  std::array<uint8_t, kSectorBytes> copy{};
  std::memcpy(copy.data(), h.data(), size);
  std::memset(copy.data() + gpt_header::kHeaderCrc, 0, 4);
  if (Crc32(copy.data(), size) != h.u32(gpt_header::kHeaderCrc)) return false;
  if (h.u64(gpt_header::kMyLba) != headerSector) return false;
  a.firstSector = h.u64(gpt_header::kEntriesLba);
  a.count = h.u32(gpt_header::kEntryCount);
  a.entryBytes = h.u32(gpt_header::kEntryBytes);
  a.crc = h.u32(gpt_header::kEntriesCrc);
  a.sectorBytes = sectorBytes;
  // Entries of 128 bytes times a power of two, in an array that lies on the disk, away from
  // the master boot record, and is no larger than a table can sensibly be.
  if (a.entryBytes < gpt_entry::kMinBytes || (a.entryBytes & (a.entryBytes - 1)) != 0 ||
      a.entryBytes > kMaxGptArrayBytes)
    return false;
  if (a.count == 0 || a.bytes() > kMaxGptArrayBytes) return false;
  // Subtracting after the start is known to be below the disk's end cannot wrap, as adding the two
  // disk-supplied figures could.
  if (a.firstSector == 0 || a.firstSector >= sectors || a.sectors() > sectors - a.firstSector)
    return false;
  return true;
}

bool IsUsed(const uint8_t* entry) {
  for (size_t i = 0; i < gpt_entry::kGuidBytes; ++i)
    if (entry[gpt_entry::kTypeGuid + i] != 0) return true;
  return false;
}

// Needs a place that passed CheckHeader. A short array or a wrong CRC leaves the list as it was; a
// sound array without used entries gives true and an empty list.
bool EntriesOf(const ArrayPlace& a, const std::vector<uint8_t>& entries, uint64_t sectors,
               std::vector<GptPartition>& out) {
  if (entries.size() < a.bytes()) return false;
  if (Crc32(entries.data(), size_t(a.bytes())) != a.crc) return false;
  out.clear();
  const uint64_t scale = a.sectorBytes / kSectorBytes;
  for (uint32_t i = 0; i < a.count && out.size() < kMaxGptPartitions; ++i) {
    const size_t at = size_t(i) * a.entryBytes;
    if (!IsUsed(entries.data() + at)) continue;
    const platform::Bytes e(entries.data() + at, a.entryBytes);
    const uint64_t first = e.u64(gpt_entry::kFirstLba);
    const uint64_t last = e.u64(gpt_entry::kLastLba);
    // Past the disk's end there is nothing to read (an entry at 2^63 included: the bound is the
    // device's, and the sectors are compared as the 64-bit numbers they are).
    if (first == 0 || first > last || last >= sectors) continue;
    GptPartition g;
    g.FirstSector = first * scale;
    // The end is inclusive, so it is the last 512-byte piece of the last logical sector: with
    // 4,096-byte sectors, 10 to 10 becomes 80 to 87.
    g.LastSector = (last + 1) * scale - 1;
    bool overlaps = false;
    for (const GptPartition& o : out)
      if (g.FirstSector <= o.LastSector && o.FirstSector <= g.LastSector) overlaps = true;
    if (overlaps) continue;
    g.EntrySector = a.firstSector * scale + at / kSectorBytes;
    std::memcpy(g.TypeGuid.data(), entries.data() + at + gpt_entry::kTypeGuid, g.TypeGuid.size());
    g.Attributes = e.u64(gpt_entry::kAttributes);
    out.push_back(g);
  }
  return true;
}

}  // namespace

// No bytes at all give 0, as the starting value and the final inversion cancel out.
uint32_t Crc32(const uint8_t* data, size_t size) {
  uint32_t c = 0xFFFFFFFFu;
  for (size_t i = 0; i < size; ++i) c = kCrcTable[(c ^ data[i]) & 0xFF] ^ (c >> 8);
  return c ^ 0xFFFFFFFFu;
}

bool GetsDriveLetter(const GptPartition& g) {
  return std::memcmp(g.TypeGuid.data(), gpt_entry::kBasicData, g.TypeGuid.size()) == 0 &&
         (g.Attributes & (gpt_entry::kHidden | gpt_entry::kNoDriveLetter)) == 0;
}

bool HasGptEntry(const platform::Bytes& mbr) {
  for (size_t i = 0; i < 4; ++i)
    if (mbr.u8(EntryField(i, mbr_entry::kType)) == mbr_entry::kTypeGptProtective) return true;
  return false;
}

bool GptPartitionsOf(const platform::Bytes& header, uint64_t headerSector,
                     const std::vector<uint8_t>& entries, uint64_t sectors,
                     std::vector<GptPartition>& out, uint32_t sectorBytes) {
  ArrayPlace a;
  if (!CheckHeader(header, headerSector, sectors, sectorBytes, a)) return false;
  return EntriesOf(a, entries, sectors, out);
}

bool ReadGptPartitions(Program& p, uint64_t sectors, uint32_t sectorBytes,
                       std::vector<GptPartition>& out) {
  out.clear();
  // At least two sectors are needed, so that the last one is neither a wrapped number nor sector
  // 0.
  if (sectors < 2 || sectorBytes < kSectorBytes || sectorBytes % kSectorBytes != 0) return false;
  const uint64_t scale = sectorBytes / kSectorBytes;
  for (uint64_t at : {uint64_t(1), sectors - 1}) {
    const platform::Bytes read = ReadOneSector(p, double(at * scale));
    std::vector<uint8_t> header(read.data(), read.data() + read.size());
    ArrayPlace a;
    if (!CheckHeader(platform::Bytes(header), at, sectors, sectorBytes, a)) continue;
    const uint64_t readSectors = a.sectors() * scale;
    std::vector<uint8_t> entries(size_t(readSectors) * kSectorBytes, 0);
    ReadSectorsInto(p, Side::System, double(a.firstSector * scale), int32_t(readSectors),
                    entries.data(), entries.size());
    // A failed read of the array, or a wrong array CRC below, also moves on to the backup, even
    // though the primary header itself was sound.
    if (p.disk.LastResult == 0) continue;
    if (EntriesOf(a, entries, sectors, out)) return true;
  }
  out.clear();
  return false;
}

}  // namespace vexa::disk
