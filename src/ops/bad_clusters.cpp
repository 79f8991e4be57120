#include "ops/bad_clusters.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "disk/sector_io.h"
#include "fs/ntfs.h"
#include "fs/ntfs_layout.h"
#include "model/program.h"

namespace vexa::ops {

using platform::Bytes;
namespace nt = fs::ntfs;

namespace {

constexpr int32_t kBadClusterRecord = 8;
// The non-resident header's first cluster of the piece of the attribute (u64).
constexpr size_t kLowestCluster = 16;
// The widest length or offset field of a run.
constexpr unsigned kMaxFieldBytes = 8;

int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, 0, INT32_MAX)); }

// The runs of one named data attribute: a gap of good clusters, then bad ones, and so on.
void ParseBadRuns(Bytes rec, const nt::Attribute& a, std::vector<BadClusterRun>& runs) {
  const size_t end = std::min(rec.size(), a.offset + a.length);
  size_t at = nt::RunListStart(rec, a, false);
  // The clusters before this piece of the attribute (0 for the piece in record 8 itself).
  const uint64_t lowest = rec.u64(a.offset + kLowestCluster);
  int64_t sum = int64_t(std::min<uint64_t>(lowest, INT64_MAX / 2));
  int64_t index = 0;
  BadClusterRun begun;
  bool open = false;
  while (at < end) {
    const uint8_t header = rec.u8(at);
    if (header == 0) break;
    const unsigned lenBytes = nt::RunLengthBytes(header);
    const unsigned offBytes = nt::RunOffsetBytes(header);
    if (lenBytes == 0 || lenBytes > kMaxFieldBytes || offBytes > kMaxFieldBytes) break;
    if (1 + lenBytes + offBytes > end - at) break;
    // Lengths are read, the cluster offsets passed over: the bad-cluster file maps each bad
    // cluster onto itself, so the position in the file is the cluster number.
    const uint64_t length = std::min<uint64_t>(rec.uN(at + 1, lenBytes), INT64_MAX / 4);
    if (index % 2 == 1 && open) {
      begun.Clusters = Clamp32(int64_t(length));
      runs.push_back(begun);
      open = false;
    }
    sum = std::min<int64_t>(sum + int64_t(length), INT64_MAX / 2);
    if (index % 2 == 0) {
      begun = BadClusterRun{Clamp32(sum), 0};
      open = true;
    }
    ++index;
    at += 1 + lenBytes + offBytes;
  }
}

// The runs' clusters inside [0, bits), as sorted intervals that do not overlap: however many
// runs a damaged file lists, and however long, each bit is then touched once.
std::vector<std::pair<uint64_t, uint64_t>> ClusterIntervals(const Program& p, uint64_t bits) {
  const OperationState& o = p.ops;
  const size_t count = std::min<size_t>(size_t(std::max(o.BadClusterRunCount, 0)),
                                        o.BadClusterRuns.size());
  std::vector<std::pair<uint64_t, uint64_t>> spans;
  for (size_t i = 0; i < count; ++i) {
    const BadClusterRun& r = o.BadClusterRuns[i];
    if (r.FirstCluster < 0 || r.Clusters <= 0) continue;
    const uint64_t first = uint64_t(r.FirstCluster);
    const uint64_t end = std::min<uint64_t>(first + uint64_t(r.Clusters), bits);
    if (first < end) spans.emplace_back(first, end);
  }
  std::sort(spans.begin(), spans.end());
  std::vector<std::pair<uint64_t, uint64_t>> merged;
  for (const auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

// Sets or clears the bits [first, end) of `bitmap` (bit c mod 8 of byte c div 8).
void ApplyBits(std::vector<uint8_t>& bitmap, uint64_t first, uint64_t end, bool set) {
  while (first < end && first % 8 != 0) {
    const uint8_t bit = uint8_t(1u << (first % 8));
    bitmap[first / 8] = set ? uint8_t(bitmap[first / 8] | bit) : uint8_t(bitmap[first / 8] & ~bit);
    ++first;
  }
  const uint64_t wholeEnd = end / 8 * 8;
  if (first < wholeEnd) {
    std::memset(bitmap.data() + first / 8, set ? 0xFF : 0, size_t((wholeEnd - first) / 8));
    first = wholeEnd;
  }
  while (first < end) {
    const uint8_t bit = uint8_t(1u << (first % 8));
    bitmap[first / 8] = set ? uint8_t(bitmap[first / 8] | bit) : uint8_t(bitmap[first / 8] & ~bit);
    ++first;
  }
}

void ApplyRuns(Program& p, std::vector<uint8_t>& bitmap, bool set) {
  for (const auto& [first, end] : ClusterIntervals(p, uint64_t(bitmap.size()) * 8))
    ApplyBits(bitmap, first, end, set);
}

}  // namespace

void ParseBadClusterRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord,
                           BadClusterParse& out, nt::ListReader* lists) {
  if (!buf || size < 4 || std::memcmp(buf, "FILE", 4) != 0) return;
  const Bytes rec = nt::PrepareRecord(buf, size, sectorsPerRecord);
  nt::WalkAttributesOfType(
      rec, nt::kAttrData, kBadClusterRecord, out.pending,
      [&](const nt::Attribute& a) {
        // The bad clusters are in the named data stream; the unnamed one is empty. A resident
        // stream has no runs.
        if (rec.u8(a.offset + nt::attribute::kNameLength) == 0) return;
        if (rec.u8(a.offset + nt::attribute::kNonResident) == 0) return;
        ParseBadRuns(rec, a, out.runs);
      },
      lists);
}

void ParseBadClusterRecord(Program& p, Side side, nt::ListReader* lists) {
  auto& buf = p.disk.side[size_t(idx(side))].Buffer;
  OperationState& o = p.ops;
  BadClusterParse out;
  out.pending = std::move(p.fs.ntfs.PendingRecords);
  ParseBadClusterRecord(buf.data(), buf.size(), p.disk.SectorsPerRecord, out, lists);
  p.fs.ntfs.PendingRecords = std::move(out.pending);
  o.BadClusterRuns.resize(size_t(std::max(o.BadClusterRunCount, 0)));
  for (const BadClusterRun& r : out.runs) o.BadClusterRuns.push_back(r);
  o.BadClusterRunCount = int32_t(std::min<size_t>(o.BadClusterRuns.size(), INT32_MAX));
}

void ReadBadClusters(Program& p, Side side, const Partition& part) {
  DiskState& d = p.disk;
  OperationState& o = p.ops;
  o.BadClusterRunCount = 0;
  o.BadClusterRuns.clear();
  d.SectorsPerCluster = part.ClusterSectors;
  d.SectorsPerRecord = int32_t(part.RecordSectors);
  auto& buf = d.side[size_t(idx(side))].Buffer;
  disk::SizeBuffer(buf, size_t(std::max(d.SectorsPerRecord, 0)) * disk::kSectorBytes);
  // Record 8 is found from the MFT's first sector, not through the map.
  disk::ReadPartitionSectors(p, side, part.StartSector,
                             part.MftSector + double(kBadClusterRecord) * d.SectorsPerRecord,
                             d.SectorsPerRecord);
  p.fs.ntfs.PendingRecords.clear();
  nt::ListReader lists = fs::SideListReader(p, side, part.StartSector, part.SectorCount);
  ParseBadClusterRecord(p, side, &lists);
  // Each extension record once, whatever a damaged list names.
  fs::FollowPendingRecords(p, side, part.StartSector,
                           [&] { ParseBadClusterRecord(p, side, &lists); });
}

void ReadSystemBadClusters(Program& p) { ReadBadClusters(p, Side::System, p.currentPartition()); }

void ReadBackupBadClusters(Program& p) { ReadBadClusters(p, Side::Backup, p.currentPartition()); }

void ClearBadClusterBits(Program& p) { ApplyRuns(p, p.disk.VolumeBitmap, false); }

void MarkBadClusterBits(Program& p) {
  disk::SizeBuffer(p.ops.BadClusterBitmap,
                   size_t(std::max(p.disk.VolumeBitmapSectors, 0)) * disk::kSectorBytes);
  ApplyRuns(p, p.ops.BadClusterBitmap, true);
}

}  // namespace vexa::ops
