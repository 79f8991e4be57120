#include "fs/bitmap.h"

#include <algorithm>
#include <bit>

#include "disk/sector_io.h"
#include "fs/ntfs.h"
#include "fs/ntfs_record.h"
#include "model/program.h"

namespace vexa::fs {

using platform::Bytes;
namespace nt = fs::ntfs;

namespace {

constexpr int32_t kBitmapRecord = nt::record::kVolumeBitmap;

// Cuts the runs to what the bitmap can use: one bit a cluster of the partition, rounded up
// to whole clusters, and no further than the end of the last run that can be read whole
// (one that passes the device's end fails, and would add only zeros). Runs of no sectors
// are dropped. VolumeBitmapSectors becomes the sum of what stays, so that every array sized
// from it holds exactly the runs.
void BoundBitmapRuns(Program& p, Side side, const Partition& part) {
  DiskState& d = p.disk;
  const int64_t spc = std::max<int64_t>(part.ClusterSectors, 1);
  int64_t need = (int64_t(part.ClusterCount) + 4095) / 4096;
  need = (need + spc - 1) / spc * spc;
  const double onDevice = disk::DeviceSectors(p, side) - double(part.StartSector);
  std::vector<SectorRun> kept;
  size_t keep = 0;  // runs up to the last readable one
  int64_t placed = 0, used = 0;
  for (const SectorRun& r : d.BitmapRuns) {
    if (placed >= need) break;
    if (r.Sectors <= 0) continue;
    const int32_t count = int32_t(std::min<int64_t>(r.Sectors, need - placed));
    kept.push_back(SectorRun{r.FirstSector, count});
    placed += count;
    if (r.FirstSector >= 0 && double(r.FirstSector) + count <= onDevice) {
      keep = kept.size();
      used = placed;
    }
  }
  kept.resize(keep);
  d.BitmapRuns = std::move(kept);
  d.BitmapRunCount = int32_t(d.BitmapRuns.size());
  d.VolumeBitmapSectors = int32_t(used);
}

bool ReadBitmapRuns(Program& p, Side side, const Partition& part) {
  DiskState& d = p.disk;
  const NtfsVolume v = NtfsVolumeOf(part);
  d.VolumeBitmapSectors = 0;
  d.BitmapRunCount = 0;
  d.BitmapRuns.clear();
  // Extension records are found through the side's map; with no map built yet the MFT is
  // taken from its first sector, which must then be this partition's.
  if (p.fs.ntfs.MftMap[size_t(idx(side))].empty()) p.fs.ntfs.MftStartSector = part.MftSector;
  auto& buf = d.side[size_t(idx(side))].Buffer;
  const int32_t spr = v.recordSectors32();
  disk::SizeBuffer(buf, size_t(std::max(spr, 0)) * 512);
  disk::ReadPartitionSectors(p, side, part.StartSector, v.MftSector + double(kBitmapRecord) * spr,
                             spr);
  if (d.LastResult == 0 && side == Side::Backup) return false;
  bool allRead = d.LastResult != 0;
  p.fs.ntfs.PendingRecords.clear();
  // The list and the extension records are this partition's, whatever partition the reader
  // last took.
  nt::ListReader lists = SideListReader(p, side, v);
  ParseBitmapRecord(p, side, v, &lists);
  bool failed = false;
  FollowPendingRecords(p, side, v, [&] {
    if (d.LastResult == 0) allRead = false;
    // The backup side's chain ends at a record that cannot be read.
    if (side == Side::Backup && (failed || d.LastResult == 0)) {
      failed = true;
      return;
    }
    ParseBitmapRecord(p, side, v, &lists);
  });
  BoundBitmapRuns(p, side, part);
  return allRead;
}

}  // namespace

void ParseBitmapRecordBuffer(uint8_t* buf, size_t size, int32_t sectorsPerRecord,
                             int32_t sectorsPerCluster, BitmapParse& out,
                             nt::ListReader* lists) {
  const Bytes rec = nt::PrepareRecord(buf, size, sectorsPerRecord);
  const nt::RunsSought data{.type = nt::kAttrData,
                            .self = kBitmapRecord,
                            .nonResidentOnly = true,
                            .nameOffsetFallback = true};
  nt::DecodeAttributeRuns(
      rec, data, sectorsPerCluster, out.pending,
      [&](const SectorRun& r) {
        out.runs.push_back(r);
        out.sectors = int32_t(uint32_t(out.sectors) + uint32_t(r.Sectors));
      },
      lists);
}

void ParseBitmapRecord(Program& p, Side side, const NtfsVolume& v, nt::ListReader* lists) {
  DiskState& d = p.disk;
  auto& buf = d.side[size_t(idx(side))].Buffer;
  BitmapParse out;
  out.pending = std::move(p.fs.ntfs.PendingRecords);
  ParseBitmapRecordBuffer(buf.data(), buf.size(), v.recordSectors32(), v.clusterSectors32(), out,
                          lists);
  p.fs.ntfs.PendingRecords = std::move(out.pending);
  for (const SectorRun& r : out.runs) d.BitmapRuns.push_back(r);
  d.BitmapRunCount = int32_t(d.BitmapRuns.size());
  d.VolumeBitmapSectors = int32_t(uint32_t(d.VolumeBitmapSectors) + uint32_t(out.sectors));
}

void ReadSystemBitmapRuns(Program& p, const Partition& part) { ReadBitmapRuns(p, Side::System, part); }

void ReadSystemBitmapRuns(Program& p) { ReadSystemBitmapRuns(p, p.currentPartition()); }

bool ReadBackupBitmapRuns(Program& p, const Partition& part) {
  p.disk.SectorsPerRecord = int32_t(part.RecordSectors);  // written, never read back
  return ReadBitmapRuns(p, Side::Backup, part);
}

void ReadBackupBitmapRuns(Program& p) { ReadBackupBitmapRuns(p, p.currentPartition()); }

void LoadVolumeBitmap(Program& p, const Partition& part) {
  DiskState& d = p.disk;
  ReadSystemBitmapRuns(p, part);
  // The runs are bounded already: the bitmap holds them exactly.
  disk::SizeBuffer(d.VolumeBitmap, size_t(std::max(d.VolumeBitmapSectors, 0)) * 512);
  size_t placed = 0;
  for (const SectorRun& r : d.BitmapRuns) {
    disk::ReadPartitionSectorsInto(p, Side::System, part.StartSector, r.FirstSector, r.Sectors,
                                   d.VolumeBitmap.data(), d.VolumeBitmap.size(), placed * 512);
    placed += size_t(r.Sectors);
  }
}

void LoadVolumeBitmap(Program& p) { LoadVolumeBitmap(p, p.currentPartition()); }

uint32_t CountUsedClusters(const uint8_t* bitmap, size_t bytes, uint64_t clusterCount) {
  if (!bitmap) return 0;
  const size_t fullBytes = size_t(std::min<uint64_t>(bytes, clusterCount / 8));
  uint32_t used = 0;
  size_t i = 0;
  for (; i + 8 <= fullBytes; i += 8) {
    uint64_t w = 0;
    for (int k = 0; k < 8; ++k) w |= uint64_t(bitmap[i + size_t(k)]) << (8 * k);
    used += uint32_t(std::popcount(w));
  }
  for (; i < fullBytes; ++i) used += uint32_t(std::popcount(bitmap[i]));
  // The byte that holds the last clusters' bits, some of which stand for no cluster.
  const unsigned rest = clusterCount % 8;
  if (rest && fullBytes < bytes)
    used += uint32_t(std::popcount(uint8_t(bitmap[fullBytes] & ((1u << rest) - 1))));
  return used;
}

}  // namespace vexa::fs
