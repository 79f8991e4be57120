#include "fs/ntfs.h"

#include <algorithm>
#include <functional>
#include <iterator>
#include <map>
#include <set>
#include <vector>

#include "disk/sector_io.h"
#include "fs/ntfs_record.h"
#include "model/program.h"

namespace vexa::fs {

using platform::Bytes;
namespace nt = ntfs;

namespace {

std::vector<uint8_t>& bufferOf(Program& p, Side side) { return p.disk.side[size_t(idx(side))].Buffer; }

size_t recordBytes(const NtfsVolume& v) {
  return v.recordSectors32() > 0 ? size_t(v.recordSectors32()) * 512 : 0;
}

// The side's buffer as one file record: fix-ups applied when it carries the signature.
Bytes PrepareRecord(Program& p, Side side, const NtfsVolume& v) {
  auto& buf = bufferOf(p, side);
  return nt::PrepareRecord(buf.data(), buf.size(), v.recordSectors32());
}

void SizeForRecord(Program& p, Side side, const NtfsVolume& v) {
  disk::SizeBuffer(bufferOf(p, side), recordBytes(v));
}

// The buffer is cleared first: a failed read (a record number far past the disk's end, named
// by a damaged attribute list) must not leave the record read before, to be parsed twice.
void ReadRecordAt(Program& p, Side side, const NtfsVolume& v, double sector) {
  SizeForRecord(p, side, v);
  disk::ReadPartitionSectors(p, side, v.Start, sector, v.recordSectors32());
}

// The runs less every sector an earlier run named, in list order; runs of no sectors (or of
// fewer: damage) name none. A run is cut into the pieces that lie between what was named.
std::vector<SectorRun> FirstNamings(const std::vector<SectorRun>& runs) {
  std::map<int64_t, int64_t> named;  // the stretches named so far: first sector -> end, apart
  std::vector<SectorRun> out;
  out.reserve(runs.size());
  for (const SectorRun& r : runs) {
    if (r.Sectors <= 0) continue;
    const int64_t end = r.FirstSector + r.Sectors;  // both far inside 64 bits
    int64_t at = r.FirstSector, from = r.FirstSector, to = end;
    // The stretches that overlap the run or touch it go into one with it.
    auto it = named.upper_bound(r.FirstSector);
    if (it != named.begin() && std::prev(it)->second >= r.FirstSector) --it;
    while (it != named.end() && it->first <= end) {
      if (it->first > at) out.push_back(SectorRun{at, it->first - at});
      at = std::max(at, it->second);
      from = std::min(from, it->first);
      to = std::max(to, it->second);
      it = named.erase(it);
    }
    if (at < end) out.push_back(SectorRun{at, end - at});
    named.emplace(from, to);
  }
  return out;
}

// The MFT map of one side, without its bitmap runs.
void BuildMftMap(Program& p, Side side, const NtfsVolume& v) {
  NtfsState& n = p.fs.ntfs;
  n.MftMap[size_t(idx(side))].clear();
  n.MappedSectors[size_t(idx(side))] = 0;
  n.MapOwner[size_t(idx(side))] = MftMapOwner{v.DriveNumber, v.Start, v.MftSector};
  n.PendingRecords.clear();
  SizeForRecord(p, side, v);
  ReadRecordAt(p, side, v, v.MftSector);
  nt::ListReader lists = SideListReader(p, side, v);
  ParseMftDataRuns(p, side, v, &lists);
  if (n.PendingRecords.empty()) return;
  FollowPendingRecords(p, side, v, [&] { ParseMftDataRuns(p, side, v, &lists); });
  // The system side goes on with record 0's bitmap, so it needs record 0 back in its buffer.
  if (side == Side::System) ReadRecordAt(p, side, v, v.MftSector);
}

}  // namespace

NtfsVolume UseNtfsPartition(Program& p, const Partition& part) {
  // The behaviour's registers and the reader's own values are written; the steps that follow
  // take the volume returned.
  p.disk.SectorsPerCluster = part.ClusterSectors;
  p.disk.SectorsPerRecord = int32_t(part.RecordSectors);
  NtfsState& n = p.fs.ntfs;
  n.IndexBufferSectors = int32_t(part.IndexBufferSectors);
  n.MftStartSector = part.MftSector;
  n.PartitionStart = part.StartSector;
  n.PartitionSectors = part.SectorCount;
  n.DriveNumber = part.DriveNumber;
  return NtfsVolumeOf(part);
}

bool MftMapIsOf(const Program& p, Side side, const Partition& part) {
  const MftMapOwner want{part.DriveNumber, part.StartSector, part.MftSector};
  return part.DriveNumber != 0 && p.fs.ntfs.MapOwner[size_t(idx(side))] == want;
}

NtfsVolume UseOwnMftMap(Program& p, Side side, const Partition& part) {
  const NtfsVolume v = UseNtfsPartition(p, part);
  if (MftMapIsOf(p, side, part)) return v;
  if (side == Side::System)
    ReadSystemMftMap(p, v);
  else
    ReadBackupMftMap(p, v);
  return v;
}

ntfs::ListReader SideListReader(Program& p, Side side, const NtfsVolume& v) {
  const uint64_t partitionStart = v.Start;
  const uint64_t partitionSectors = v.Sectors;
  nt::ListReader lists;
  lists.sectorsPerCluster = v.clusterSectors32();
  lists.load = [&p, side, partitionStart, partitionSectors](const std::vector<SectorRun>& runs,
                                                            std::vector<uint8_t>& out) {
    DiskState& d = p.disk;
    // The callers judge the record read by these; the list's reads are not theirs.
    const int32_t lastResult = d.LastResult;
    const uint32_t bytesRead = d.BytesRead;
    const double onDevice = std::max(disk::DeviceSectors(p, side) - double(partitionStart), 0.0);
    const double inPartition = partitionSectors ? double(partitionSectors) : onDevice;
    size_t sectors = 0;
    for (const SectorRun& r : runs) sectors += size_t(std::max<int64_t>(r.Sectors, 0));
    disk::SizeBuffer(out, sectors * disk::kSectorBytes);
    bool ok = true;
    size_t at = 0;
    for (const SectorRun& r : runs) {
      const double end = double(r.FirstSector) + double(r.Sectors);
      if (r.FirstSector < 0 || r.Sectors <= 0 || r.Sectors > INT32_MAX || end > onDevice ||
          end > inPartition) {
        ok = false;
        break;
      }
      disk::ReadPartitionSectorsInto(p, side, partitionStart, double(r.FirstSector),
                                     int32_t(r.Sectors), out.data(), out.size(),
                                     at * disk::kSectorBytes);
      if (d.LastResult == 0 || d.BytesRead != uint64_t(r.Sectors) * disk::kSectorBytes) {
        ok = false;
        break;
      }
      at += size_t(r.Sectors);
    }
    d.LastResult = lastResult;
    d.BytesRead = bytesRead;
    return ok;
  };
  return lists;
}

void ReadSystemMftMap(Program& p, const NtfsVolume& v) {
  NtfsState& n = p.fs.ntfs;
  n.MftBitmapRuns.clear();
  n.MftBitmapSectors = 0;
  BuildMftMap(p, Side::System, v);
  nt::ListReader lists = SideListReader(p, Side::System, v);
  ParseMftBitmapRuns(p, v, &lists);
  FollowPendingRecords(p, Side::System, v, [&] { ParseMftBitmapRuns(p, v, &lists); });
}

void ReadBackupMftMap(Program& p, const NtfsVolume& v) { BuildMftMap(p, Side::Backup, v); }

std::vector<SectorRun> ReadBackupMftBitmapRuns(Program& p, const NtfsVolume& v) {
  NtfsState& n = p.fs.ntfs;
  std::vector<SectorRun> runs;
  n.PendingRecords.clear();
  ReadRecordAt(p, Side::Backup, v, v.MftSector);
  nt::ListReader lists = SideListReader(p, Side::Backup, v);
  const nt::RunsSought bitmap{.type = nt::kAttrBitmap, .self = nt::record::kMft};
  auto parse = [&] {
    const Bytes rec = PrepareRecord(p, Side::Backup, v);
    nt::DecodeAttributeRuns(
        rec, bitmap, v.clusterSectors32(), n.PendingRecords,
        [&](const SectorRun& r) { runs.push_back(r); }, &lists);
  };
  parse();
  FollowPendingRecords(p, Side::Backup, v, parse);
  return runs;
}

double RecordToSector(const Program& p, Side side, const NtfsVolume& v, int32_t record) {
  const auto& map = p.fs.ntfs.MftMap[size_t(idx(side))];
  const double spr = v.recordSectors32();
  const MftExtent* found = nullptr;
  for (const MftExtent& e : map)
    if (e.FirstRecord <= record) found = &e;
  if (!found) return p.fs.ntfs.MftStartSector + double(record) * spr;
  return double(record - int64_t(found->FirstRecord)) * spr + double(found->FirstSector);
}

void ReadRecord(Program& p, Side side, const NtfsVolume& v, int32_t record) {
  ReadRecordAt(p, side, v, RecordToSector(p, side, v, record));
}

void FollowPendingRecords(Program& p, Side side, const NtfsVolume& v,
                          const std::function<void()>& parse) {
  NtfsState& n = p.fs.ntfs;
  // The list only grows (a record parsed may name more), and names each record once, so a
  // damaged list that names records in a cycle ends. A damaged map can lay several record
  // numbers over the same sectors: those are read once too.
  std::set<double> sectorsRead;
  for (size_t i = 0; i < n.PendingRecords.size(); ++i) {
    const double sector = RecordToSector(p, side, v, n.PendingRecords[i]);
    if (!sectorsRead.insert(sector).second) continue;
    ReadRecordAt(p, side, v, sector);
    parse();
  }
  n.PendingRecords.clear();
}

void ParseMftDataRuns(Program& p, Side side, const NtfsVolume& v, nt::ListReader* lists) {
  NtfsState& n = p.fs.ntfs;
  const Bytes rec = PrepareRecord(p, side, v);
  auto& map = n.MftMap[size_t(idx(side))];
  int64_t& mapped = n.MappedSectors[size_t(idx(side))];
  const int32_t spr = v.recordSectors32();
  const nt::RunsSought data{.type = nt::kAttrData, .self = nt::record::kMft};
  nt::DecodeAttributeRuns(
      rec, data, v.clusterSectors32(), n.PendingRecords, [&](const SectorRun& r) {
        MftExtent e;
        e.Sectors = r.Sectors;
        e.FirstSector = r.FirstSector;
        // Record numbers are 32-bit: a map that claims more records than that is damage, and
        // its extents past the last record number locate none.
        e.FirstRecord = spr > 0 ? int32_t(std::clamp<int64_t>(mapped / spr, 0, INT32_MAX)) : 0;
        map.push_back(e);
        if (r.Sectors > 0) mapped = std::min<int64_t>(mapped + r.Sectors, INT64_MAX / 2);
      },
      lists);
}

void ParseMftBitmapRuns(Program& p, const NtfsVolume& v, nt::ListReader* lists) {
  NtfsState& n = p.fs.ntfs;
  const Bytes rec = PrepareRecord(p, Side::System, v);
  const nt::RunsSought bitmap{.type = nt::kAttrBitmap, .self = nt::record::kMft};
  nt::DecodeAttributeRuns(
      rec, bitmap, v.clusterSectors32(), n.PendingRecords, [&](const SectorRun& r) {
        n.MftBitmapRuns.push_back(r);
        if (r.Sectors > 0)
          n.MftBitmapSectors = std::min<int64_t>(n.MftBitmapSectors + r.Sectors, INT64_MAX / 2);
      },
      lists);
}

void ParseIndexAllocationRuns(Program& p, Side side, const NtfsVolume& v, int32_t folderRecord,
                              nt::ListReader* lists) {
  NtfsState& n = p.fs.ntfs;
  // Both sides gather the runs of every record parsed: an index allocation spread over
  // several records has a part of its runs in each.
  auto& runs = n.IndexRuns[size_t(idx(side))];
  const Bytes rec = PrepareRecord(p, side, v);
  const nt::RunsSought allocation{.type = nt::kAttrIndexAllocation,
                                  .self = folderRecord,
                                  .nonResidentOnly = true,
                                  .nameOffsetFallback = true};
  nt::DecodeAttributeRuns(
      rec, allocation, v.clusterSectors32(), n.PendingRecords,
      [&](const SectorRun& r) { runs.push_back(r); }, lists);
  // The attribute's own size bounds what its runs read; its first piece carries it.
  const uint64_t bytes = nt::FirstPieceAllocatedBytes(rec, nt::kAttrIndexAllocation);
  int64_t& allocated = n.IndexAllocatedSectors[size_t(idx(side))];
  allocated = std::max(allocated, int64_t(std::min<uint64_t>(bytes / 512, INT64_MAX / 2)));
}

void ReadIndexBuffers(Program& p, Side side, const NtfsVolume& v) {
  NtfsState& n = p.fs.ntfs;
  auto& runs = n.IndexRuns[size_t(idx(side))];
  const int32_t B = int32_t(v.IndexBufferSectors);
  const uint64_t partitionStart = v.Start;
  const uint64_t partitionSectors = v.Sectors;
  if (runs.empty() || B <= 0) return;
  auto& buf = bufferOf(p, side);
  disk::SizeBuffer(buf, size_t(B) * 512);
  int32_t& fill = n.IndexFill[size_t(idx(side))];
  fill = 0;
  // An index is read within its own allocated size, and never past the partition's sectors
  // nor past those on the device behind the partition's start, whatever a damaged boot sector
  // or run list claims.
  const double base = double(partitionStart);
  const double onDevice = std::max(disk::DeviceSectors(p, side) - base, 0.0);
  int64_t budget = partitionSectors ? int64_t(std::min<uint64_t>(partitionSectors, INT64_MAX))
                                    : int64_t(INT32_MAX);
  budget = std::min<int64_t>(
      {budget, int64_t(onDevice), n.IndexAllocatedSectors[size_t(idx(side))]});
  // Each buffer is read and parsed once: what a run list names a second time is left out.
  runs = FirstNamings(runs);
  auto parse = [&] {
    ParseIndexBuffer(p, side, fill);
    fill = 0;
  };
  // Reads the next `count` sectors of run r into the buffer at `fill`; false ends the walk: a
  // run that lies before the partition or passes the device's end is damage, and the rest of
  // its list is no better.
  auto read = [&](const SectorRun& r, int32_t count) {
    if (r.FirstSector < 0 || double(r.FirstSector) + count > onDevice) return false;
    disk::ReadPartitionSectors(p, side, partitionStart, double(r.FirstSector), count,
                               size_t(fill) * 512);
    budget -= count;
    return true;
  };
  for (size_t i = 0; i < runs.size() && budget > 0;) {
    SectorRun& r = runs[i];
    r.Sectors = std::min(r.Sectors, budget);
    // Each buffer starts from zeros: a failed read must not leave the previous buffer's
    // entries in place to be taken a second time.
    if (fill == 0) std::fill(buf.begin(), buf.end(), uint8_t(0));
    const int32_t take = int32_t(std::min<int64_t>(r.Sectors, B - fill));
    if (!read(r, take)) return;
    fill += take;
    if (take == r.Sectors) {
      ++i;
    } else {  // the run goes on into the next buffer
      r.Sectors -= take;
      r.FirstSector += take;
    }
    if (fill == B) parse();
  }
  // A buffer that the runs, or the allocated size, end within is parsed as far as it goes.
  if (fill > 0) parse();
}

void ReadFolderSide(Program& p, Side side, const NtfsVolume& v, int32_t folderRecord,
                    double recordSector) {
  NtfsState& n = p.fs.ntfs;
  BeginFolderSide(p, side);
  n.PendingRecords.clear();
  // Each chain has its own reader: the folder's list is loaded once for its index roots and
  // once more for its index allocation.
  nt::ListReader rootLists = SideListReader(p, side, v);
  ParseIndexRoot(p, side, v, folderRecord, &rootLists);
  if (!n.PendingRecords.empty()) {
    FollowPendingRecords(p, side, v,
                         [&] { ParseIndexRoot(p, side, v, folderRecord, &rootLists); });
    // The folder's own record again, for its index allocation.
    ReadRecordAt(p, side, v, recordSector);
  }
  n.PendingRecords.clear();
  n.IndexRuns[size_t(idx(side))].clear();
  n.IndexAllocatedSectors[size_t(idx(side))] = 0;
  nt::ListReader allocationLists = SideListReader(p, side, v);
  ParseIndexAllocationRuns(p, side, v, folderRecord, &allocationLists);
  FollowPendingRecords(p, side, v, [&] {
    ParseIndexAllocationRuns(p, side, v, folderRecord, &allocationLists);
  });
  ReadIndexBuffers(p, side, v);
  EndFolderSide(p, side);
}

void LoadNtfsRoot(Program& p) {
  const Partition& part = p.currentPartition();
  const NtfsVolume v = UseNtfsPartition(p, part);
  if (!v.readable()) {
    // Nothing read, nothing sized: the maps of another volume must not serve this one.
    p.fs.ntfs.MftMap[0].clear();
    p.fs.ntfs.MftMap[1].clear();
    p.fs.ntfs.MapOwner = {};
    return;
  }
  const bool hasBackup = (part.PartitionFlags & kPartitionHasBackup) != 0;
  ReadSystemMftMap(p, v);
  if (hasBackup) ReadBackupMftMap(p, v);
  SizeForRecord(p, Side::System, v);
  SizeForRecord(p, Side::Backup, v);
  DirModel& d = p.fs.dir;
  d.CurrentParent = nt::record::kRoot;
  // The root's record is found from the start of the MFT, not through the map; the backup
  // side's copy is read before the system side is parsed.
  const double rootSector = v.MftSector + double(nt::record::kRoot) * v.recordSectors32();
  ReadRecordAt(p, Side::System, v, rootSector);
  if (hasBackup) ReadRecordAt(p, Side::Backup, v, rootSector);
  ReadFolderSide(p, Side::System, v, nt::record::kRoot, rootSector);
  if (!hasBackup) return;
  d.SystemPairEnd = d.PairCount;
  ReadFolderSide(p, Side::Backup, v, nt::record::kRoot, rootSector);
}

void LoadNtfsFolder(Program& p) {
  p.fs.walk.FolderCount = 0;
  p.fs.walk.FileCount = 0;
  // Every value, the record size included, is the shown partition's own: a record size left
  // by another partition's work would read this one's records at the wrong places.
  const NtfsVolume v = UseNtfsPartition(p, p.currentPartition());
  if (!v.readable()) return;
  SizeForRecord(p, Side::System, v);
  SizeForRecord(p, Side::Backup, v);
  DirModel& d = p.fs.dir;
  d.FolderFirstPair = d.PairCount;
  if (d.SystemFolderStart != 0) {
    d.CurrentParent = d.SystemFolderStart;
    const double at = RecordToSector(p, Side::System, v, d.SystemFolderStart);
    ReadRecordAt(p, Side::System, v, at);
    ReadFolderSide(p, Side::System, v, d.SystemFolderStart, at);
  }
  if (d.BackupFolderStart == 0) return;
  d.SystemPairEnd = d.PairCount;
  d.CurrentParent = d.BackupFolderStart;
  const double at = RecordToSector(p, Side::Backup, v, d.BackupFolderStart);
  ReadRecordAt(p, Side::Backup, v, at);
  ReadFolderSide(p, Side::Backup, v, d.BackupFolderStart, at);
}

}  // namespace vexa::fs
