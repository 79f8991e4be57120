/*
 * Turns the runs listed in an NTFS volume's bad-cluster record into bit changes in cluster
 * bitmaps. A read empties the shared run list, parses the base record from the side's buffer, then
 * parses the extension records, which add to the same list. Clearing and marking both work from
 * whatever runs the last read left there, so the order of calls decides which side's bad clusters
 * are applied. The NTFS copy clears the volume bitmap after reading the system side and marks the
 * bad-cluster bitmap after reading the backup side.
 */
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
    // With <= touching intervals join as well as overlapping ones: [4,10) and [8,20) become
    // [4,20), and [20,24) would then extend that to [4,24).
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  return merged;
}

// Sets or clears the bits [first, end) of `bitmap` (bit c mod 8 of byte c div 8).
void ApplyBits(std::vector<uint8_t>& bitmap, uint64_t first, uint64_t end, bool set) {
  // For [5,20) this loop does bits 5 to 7, the memset fills byte 1, and the last loop does bits 16
  // to 19.
  while (first < end && first % 8 != 0) {
    const uint8_t bit = uint8_t(1u << (first % 8));
    bitmap[first / 8] = set ? uint8_t(bitmap[first / 8] | bit) : uint8_t(bitmap[first / 8] & ~bit);
    ++first;
  }
  const uint64_t wholeEnd = end / 8 * 8;
  // A range ending inside its first byte has wholeEnd below first; without this test the unsigned
  // subtraction would wrap to a huge length.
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

// ApplyBits checks no bounds, so the limit passed here, the bitmap's own size in bits, is what
// keeps its writes inside the array.
void ApplyRuns(Program& p, std::vector<uint8_t>& bitmap, bool set) {
  for (const auto& [first, end] : ClusterIntervals(p, uint64_t(bitmap.size()) * 8))
    ApplyBits(bitmap, first, end, set);
}

}  // namespace

void ParseBadClusterRecord(Program& p, Side side, const fs::NtfsVolume& v,
                           nt::ListReader* lists) {
  auto& buf = p.disk.side[size_t(idx(side))].Buffer;
  OperationState& o = p.ops;
  nt::BadClusterParse out;
  // The pending list is lent to the parse and handed back, so extension records queued earlier
  // stay queued.
  out.pending = std::move(p.fs.ntfs.PendingRecords);
  nt::ParseBadClusterRecord(buf.data(), buf.size(), v.recordSectors32(), out, lists);
  p.fs.ntfs.PendingRecords = std::move(out.pending);
  // The count rules over the vector's length: entries past it are dropped before the new runs are
  // appended.
  o.BadClusterRuns.resize(size_t(std::max(o.BadClusterRunCount, 0)));
  for (const BadClusterRun& r : out.runs) o.BadClusterRuns.push_back(r);
  o.BadClusterRunCount = int32_t(std::min<size_t>(o.BadClusterRuns.size(), INT32_MAX));
}

void ReadBadClusters(Program& p, Side side, const Partition& part) {
  DiskState& d = p.disk;
  OperationState& o = p.ops;
  o.BadClusterRunCount = 0;
  o.BadClusterRuns.clear();
  // The behaviour's registers are written; the reads take the volume.
  d.SectorsPerCluster = part.ClusterSectors;
  d.SectorsPerRecord = int32_t(part.RecordSectors);
  const fs::NtfsVolume v = fs::NtfsVolumeOf(part);
  const int32_t spr = v.recordSectors32();
  auto& buf = d.side[size_t(idx(side))].Buffer;
  disk::SizeBuffer(buf, size_t(std::max(spr, 0)) * disk::kSectorBytes);
  // The bad-cluster record is found from the MFT's first sector, not through the map.
  disk::ReadPartitionSectors(p, side, part.StartSector,
                             v.MftSector + double(nt::record::kBadClusters) * spr, spr);
  // Cleared before the first parse, which queues this file's extension records; leftovers would be
  // followed as if they belonged to it.
  p.fs.ntfs.PendingRecords.clear();
  nt::ListReader lists = fs::SideListReader(p, side, v);
  ParseBadClusterRecord(p, side, v, &lists);
  // Each extension record once, whatever a damaged list names.
  fs::FollowPendingRecords(p, side, v, [&] { ParseBadClusterRecord(p, side, v, &lists); });
}

void ReadSystemBadClusters(Program& p) { ReadBadClusters(p, Side::System, p.currentPartition()); }

void ReadBackupBadClusters(Program& p) { ReadBadClusters(p, Side::Backup, p.currentPartition()); }

void ClearBadClusterBits(Program& p) { ApplyRuns(p, p.disk.VolumeBitmap, false); }

void ClearBadClusterBits(Program& p, std::vector<uint8_t>& bitmap) { ApplyRuns(p, bitmap, false); }

void MarkBadClusterBits(Program& p) {
  // Sizing comes first because the runs are clipped to the array's length; an empty array would
  // take no bits.
  disk::SizeBuffer(p.ops.BadClusterBitmap,
                   size_t(std::max(p.disk.VolumeBitmapSectors, 0)) * disk::kSectorBytes);
  ApplyRuns(p, p.ops.BadClusterBitmap, true);
}

}  // namespace vexa::ops
