#include "fs/ntfs.h"

#include <algorithm>
#include <functional>
#include <vector>

#include "disk/sector_io.h"
#include "fs/ntfs_record.h"
#include "model/program.h"

namespace vexa::fs {

using platform::Bytes;
namespace nt = ntfs;

namespace {

std::vector<uint8_t>& bufferOf(Program& p, Side side) { return p.disk.side[size_t(idx(side))].Buffer; }

size_t recordBytes(Program& p) {
  return p.disk.SectorsPerRecord > 0 ? size_t(p.disk.SectorsPerRecord) * 512 : 0;
}

// The side's buffer as one file record: fix-ups applied when it carries the signature.
Bytes PrepareRecord(Program& p, Side side) {
  auto& buf = bufferOf(p, side);
  return nt::PrepareRecord(buf.data(), buf.size(), p.disk.SectorsPerRecord);
}

void SizeForRecord(Program& p, Side side) { disk::SizeBuffer(bufferOf(p, side), recordBytes(p)); }

// The buffer is cleared first: a failed read (a record number far past the disk's end, named
// by a damaged attribute list) must not leave the record read before, to be parsed twice.
void ReadRecordAt(Program& p, Side side, double sector, uint32_t partitionStart) {
  SizeForRecord(p, side);
  disk::ReadSectors(p, side, sector + partitionStart, p.disk.SectorsPerRecord);
}
void ReadRecordAt(Program& p, Side side, double sector) {
  ReadRecordAt(p, side, sector, p.fs.ntfs.PartitionStart);
}

// The MFT map of one side, without its bitmap runs.
void BuildMftMap(Program& p, Side side) {
  NtfsState& n = p.fs.ntfs;
  n.MftMap[size_t(idx(side))].clear();
  n.MappedSectors[size_t(idx(side))] = 0;
  n.PendingRecord = 0;
  SizeForRecord(p, side);
  ReadRecordAt(p, side, n.MftStartSector);
  ParseMftDataRuns(p, side);
  if (n.PendingRecord == 0) return;
  FollowPendingRecords(p, side, [&] { ParseMftDataRuns(p, side); });
  // The system side goes on with record 0's bitmap, so it needs record 0 back in its buffer.
  if (side == Side::System) ReadRecordAt(p, side, n.MftStartSector);
}

}  // namespace

void UseNtfsPartition(Program& p, const Partition& part) {
  p.disk.SectorsPerCluster = part.ClusterSectors;
  p.disk.SectorsPerRecord = int32_t(part.RecordSectors);
  NtfsState& n = p.fs.ntfs;
  n.IndexBufferSectors = int32_t(part.IndexBufferSectors);
  n.MftStartSector = part.MftSector;
  n.PartitionStart = part.StartSector;
  n.PartitionSectors = part.SectorCount;
}

void ReadSystemMftMap(Program& p) {
  NtfsState& n = p.fs.ntfs;
  n.MftBitmapRuns.clear();
  n.MftBitmapSectors = 0;
  BuildMftMap(p, Side::System);
  ParseMftBitmapRuns(p);
  FollowPendingRecords(p, Side::System, [&] { ParseMftBitmapRuns(p); });
}

void ReadBackupMftMap(Program& p) { BuildMftMap(p, Side::Backup); }

double RecordToSector(Program& p, Side side, int32_t record) {
  const auto& map = p.fs.ntfs.MftMap[size_t(idx(side))];
  const double spr = p.disk.SectorsPerRecord;
  const MftExtent* found = nullptr;
  for (const MftExtent& e : map)
    if (e.FirstRecord <= record) found = &e;
  if (!found) return p.fs.ntfs.MftStartSector + double(record) * spr;
  return double(record - int64_t(found->FirstRecord)) * spr + found->FirstSector;
}

void ReadRecord(Program& p, Side side, int32_t record) {
  ReadRecordAt(p, side, RecordToSector(p, side, record));
}

void FollowPendingRecords(Program& p, Side side, uint32_t partitionStart,
                          const std::function<void()>& parse) {
  NtfsState& n = p.fs.ntfs;
  // Damaged lists can name records in a cycle: a record that comes round again ends it.
  std::vector<int32_t> seen;
  while (n.PendingRecord != 0 &&
         std::find(seen.begin(), seen.end(), n.PendingRecord) == seen.end()) {
    const int32_t r = n.PendingRecord;
    seen.push_back(r);
    ReadRecordAt(p, side, RecordToSector(p, side, r), partitionStart);
    n.PendingRecord = 0;
    parse();
  }
  n.PendingRecord = 0;
}

void FollowPendingRecords(Program& p, Side side, const std::function<void()>& parse) {
  FollowPendingRecords(p, side, p.fs.ntfs.PartitionStart, parse);
}

void ParseMftDataRuns(Program& p, Side side) {
  NtfsState& n = p.fs.ntfs;
  const Bytes rec = PrepareRecord(p, side);
  auto& map = n.MftMap[size_t(idx(side))];
  int32_t& mapped = n.MappedSectors[size_t(idx(side))];
  const int32_t spr = p.disk.SectorsPerRecord;
  const nt::RunsSought data{.type = nt::kAttrData, .self = nt::record::kMft};
  n.PendingRecord = nt::DecodeAttributeRuns(
      rec, data, p.disk.SectorsPerCluster, n.PendingRecord, [&](const SectorRun& r) {
        MftExtent e;
        e.Sectors = r.Sectors;
        e.FirstSector = r.FirstSector;
        e.FirstRecord = spr > 0 ? mapped / spr : 0;
        map.push_back(e);
        mapped = int32_t(uint32_t(mapped) + uint32_t(r.Sectors));
      });
}

void ParseMftBitmapRuns(Program& p) {
  NtfsState& n = p.fs.ntfs;
  const Bytes rec = PrepareRecord(p, Side::System);
  const nt::RunsSought bitmap{.type = nt::kAttrBitmap, .self = nt::record::kMft};
  n.PendingRecord = nt::DecodeAttributeRuns(
      rec, bitmap, p.disk.SectorsPerCluster, n.PendingRecord, [&](const SectorRun& r) {
        n.MftBitmapRuns.push_back(r);
        n.MftBitmapSectors = int32_t(uint32_t(n.MftBitmapSectors) + uint32_t(r.Sectors));
      });
}

void ParseIndexAllocationRuns(Program& p, Side side, int32_t folderRecord) {
  NtfsState& n = p.fs.ntfs;
  auto& runs = n.IndexRuns[size_t(idx(side))];
  // The backup side keeps only the runs of the last record parsed.
  if (side == Side::Backup) runs.clear();
  const Bytes rec = PrepareRecord(p, side);
  const nt::RunsSought allocation{.type = nt::kAttrIndexAllocation,
                                  .self = folderRecord,
                                  .nonResidentOnly = true,
                                  .nameOffsetFallback = true};
  n.PendingRecord =
      nt::DecodeAttributeRuns(rec, allocation, p.disk.SectorsPerCluster, n.PendingRecord,
                              [&](const SectorRun& r) { runs.push_back(r); });
}

void ReadIndexBuffers(Program& p, Side side) {
  NtfsState& n = p.fs.ntfs;
  auto& runs = n.IndexRuns[size_t(idx(side))];
  const int32_t B = n.IndexBufferSectors;
  if (runs.empty() || B <= 0) return;
  auto& buf = bufferOf(p, side);
  disk::SizeBuffer(buf, size_t(B) * 512);
  int32_t& fill = n.IndexFill[size_t(idx(side))];
  fill = 0;
  // A damaged run list can claim more sectors than the partition holds; no index needs more.
  int64_t budget = n.PartitionSectors ? int64_t(n.PartitionSectors) : int64_t(INT32_MAX);
  const double base = n.PartitionStart;
  for (size_t i = 0; i < runs.size() && budget > 0;) {
    SectorRun& r = runs[i];
    // Each buffer starts from zeros: a failed read must not leave the previous buffer's
    // entries in place to be taken a second time.
    if (fill == 0) std::fill(buf.begin(), buf.end(), uint8_t(0));
    if (r.Sectors <= 0) {  // nothing to read; a negative length is damage
      ++i;
      if (i == runs.size() && fill > 0) ParseIndexBuffer(p, side, fill);
      continue;
    }
    if (int64_t(fill) + r.Sectors == B) {
      disk::ReadSectors(p, side, r.FirstSector + base, r.Sectors, size_t(fill) * 512);
      budget -= r.Sectors;
      fill = B;
      ParseIndexBuffer(p, side, B);
      fill = 0;
      ++i;
    } else if (int64_t(fill) + r.Sectors > B) {
      const int32_t take = B - fill;
      disk::ReadSectors(p, side, r.FirstSector + base, take, size_t(fill) * 512);
      budget -= take;
      r.Sectors -= take;
      r.FirstSector = int32_t(uint32_t(r.FirstSector) + uint32_t(take));
      ParseIndexBuffer(p, side, B);
      fill = 0;
    } else {
      disk::ReadSectors(p, side, r.FirstSector + base, r.Sectors, size_t(fill) * 512);
      budget -= r.Sectors;
      fill += r.Sectors;
      ++i;
      if (i == runs.size()) ParseIndexBuffer(p, side, fill);
    }
  }
}

void ReadFolderSide(Program& p, Side side, int32_t folderRecord, double recordSector) {
  NtfsState& n = p.fs.ntfs;
  BeginFolderSide(p, side);
  n.PendingRecord = 0;
  ParseIndexRoot(p, side, folderRecord);
  if (n.PendingRecord != 0) {
    FollowPendingRecords(p, side, [&] { ParseIndexRoot(p, side, folderRecord); });
    // The folder's own record again, for its index allocation.
    ReadRecordAt(p, side, recordSector);
  }
  n.PendingRecord = 0;
  n.IndexRuns[size_t(idx(side))].clear();
  ParseIndexAllocationRuns(p, side, folderRecord);
  FollowPendingRecords(p, side, [&] { ParseIndexAllocationRuns(p, side, folderRecord); });
  ReadIndexBuffers(p, side);
}

void LoadNtfsRoot(Program& p) {
  const Partition& part = p.currentPartition();
  UseNtfsPartition(p, part);
  const bool hasBackup = (part.PartitionFlags & kPartitionHasBackup) != 0;
  ReadSystemMftMap(p);
  if (hasBackup) ReadBackupMftMap(p);
  SizeForRecord(p, Side::System);
  SizeForRecord(p, Side::Backup);
  DirModel& d = p.fs.dir;
  d.CurrentParent = nt::record::kRoot;
  // The root's record is found from the start of the MFT, not through the map; the backup
  // side's copy is read before the system side is parsed.
  const double rootSector =
      p.fs.ntfs.MftStartSector + double(nt::record::kRoot) * p.disk.SectorsPerRecord;
  ReadRecordAt(p, Side::System, rootSector);
  if (hasBackup) ReadRecordAt(p, Side::Backup, rootSector);
  ReadFolderSide(p, Side::System, nt::record::kRoot, rootSector);
  if (!hasBackup) return;
  d.SystemPairEnd = d.PairCount;
  ReadFolderSide(p, Side::Backup, nt::record::kRoot, rootSector);
}

void LoadNtfsFolder(Program& p) {
  p.fs.walk.FolderCount = 0;
  p.fs.walk.FileCount = 0;
  // The record size is the last root load's; the other values come from the same partition.
  const int32_t spr = p.disk.SectorsPerRecord;
  UseNtfsPartition(p, p.currentPartition());
  p.disk.SectorsPerRecord = spr;
  SizeForRecord(p, Side::System);
  SizeForRecord(p, Side::Backup);
  DirModel& d = p.fs.dir;
  d.FolderFirstPair = d.PairCount;
  if (d.SystemFolderStart != 0) {
    d.CurrentParent = d.SystemFolderStart;
    const double at = RecordToSector(p, Side::System, d.SystemFolderStart);
    ReadRecordAt(p, Side::System, at);
    ReadFolderSide(p, Side::System, d.SystemFolderStart, at);
  }
  if (d.BackupFolderStart == 0) return;
  d.SystemPairEnd = d.PairCount;
  d.CurrentParent = d.BackupFolderStart;
  const double at = RecordToSector(p, Side::Backup, d.BackupFolderStart);
  ReadRecordAt(p, Side::Backup, at);
  ReadFolderSide(p, Side::Backup, d.BackupFolderStart, at);
}

}  // namespace vexa::fs
