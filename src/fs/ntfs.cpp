#include "fs/ntfs.h"

#include <algorithm>
#include <functional>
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
  disk::ReadPartitionSectors(p, side, partitionStart, sector, p.disk.SectorsPerRecord);
}
void ReadRecordAt(Program& p, Side side, double sector) {
  ReadRecordAt(p, side, sector, p.fs.ntfs.PartitionStart);
}

// The MFT map of one side, without its bitmap runs.
void BuildMftMap(Program& p, Side side) {
  NtfsState& n = p.fs.ntfs;
  n.MftMap[size_t(idx(side))].clear();
  n.MappedSectors[size_t(idx(side))] = 0;
  n.MapOwner[size_t(idx(side))] = MftMapOwner{n.DriveNumber, n.PartitionStart, n.MftStartSector};
  n.PendingRecords.clear();
  SizeForRecord(p, side);
  ReadRecordAt(p, side, n.MftStartSector);
  nt::ListReader lists = SideListReader(p, side);
  ParseMftDataRuns(p, side, &lists);
  if (n.PendingRecords.empty()) return;
  FollowPendingRecords(p, side, [&] { ParseMftDataRuns(p, side, &lists); });
  // The system side goes on with record 0's bitmap, so it needs record 0 back in its buffer.
  if (side == Side::System) ReadRecordAt(p, side, n.MftStartSector);
}

// A volume whose boot sector gives a record or index-buffer size no volume can have has
// neither (0): none of its folders can be read.
bool Readable(Program& p) {
  return p.disk.SectorsPerRecord > 0 && p.fs.ntfs.IndexBufferSectors > 0;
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
  n.DriveNumber = part.DriveNumber;
}

bool MftMapIsOf(const Program& p, Side side, const Partition& part) {
  const MftMapOwner want{part.DriveNumber, part.StartSector, part.MftSector};
  return part.DriveNumber != 0 && p.fs.ntfs.MapOwner[size_t(idx(side))] == want;
}

void UseOwnMftMap(Program& p, Side side, const Partition& part) {
  UseNtfsPartition(p, part);
  if (MftMapIsOf(p, side, part)) return;
  if (side == Side::System)
    ReadSystemMftMap(p);
  else
    ReadBackupMftMap(p);
}

ntfs::ListReader SideListReader(Program& p, Side side, uint32_t partitionStart,
                                uint32_t partitionSectors) {
  nt::ListReader lists;
  lists.sectorsPerCluster = p.disk.SectorsPerCluster;
  lists.load = [&p, side, partitionStart, partitionSectors](const std::vector<SectorRun>& runs,
                                                            std::vector<uint8_t>& out) {
    DiskState& d = p.disk;
    // The callers judge the record read by these; the list's reads are not theirs.
    const int32_t lastResult = d.LastResult;
    const uint32_t bytesRead = d.BytesRead;
    const double onDevice = std::max(disk::DeviceSectors(p, side) - double(partitionStart), 0.0);
    const double inPartition = partitionSectors ? double(partitionSectors) : onDevice;
    size_t sectors = 0;
    for (const SectorRun& r : runs) sectors += size_t(std::max(r.Sectors, 0));
    disk::SizeBuffer(out, sectors * disk::kSectorBytes);
    bool ok = true;
    size_t at = 0;
    for (const SectorRun& r : runs) {
      const double end = double(r.FirstSector) + r.Sectors;
      if (r.FirstSector < 0 || r.Sectors <= 0 || end > onDevice || end > inPartition) {
        ok = false;
        break;
      }
      disk::ReadPartitionSectorsInto(p, side, partitionStart, r.FirstSector, r.Sectors,
                                     out.data(), out.size(), at * disk::kSectorBytes);
      if (d.LastResult == 0 || d.BytesRead != uint32_t(r.Sectors) * disk::kSectorBytes) {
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

ntfs::ListReader SideListReader(Program& p, Side side) {
  return SideListReader(p, side, p.fs.ntfs.PartitionStart, p.fs.ntfs.PartitionSectors);
}

void ReadSystemMftMap(Program& p) {
  NtfsState& n = p.fs.ntfs;
  n.MftBitmapRuns.clear();
  n.MftBitmapSectors = 0;
  BuildMftMap(p, Side::System);
  nt::ListReader lists = SideListReader(p, Side::System);
  ParseMftBitmapRuns(p, &lists);
  FollowPendingRecords(p, Side::System, [&] { ParseMftBitmapRuns(p, &lists); });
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
  // The list only grows (a record parsed may name more), and names each record once, so a
  // damaged list that names records in a cycle ends. A damaged map can lay several record
  // numbers over the same sectors: those are read once too.
  std::set<double> sectorsRead;
  for (size_t i = 0; i < n.PendingRecords.size(); ++i) {
    const double sector = RecordToSector(p, side, n.PendingRecords[i]);
    if (!sectorsRead.insert(sector).second) continue;
    ReadRecordAt(p, side, sector, partitionStart);
    parse();
  }
  n.PendingRecords.clear();
}

void FollowPendingRecords(Program& p, Side side, const std::function<void()>& parse) {
  FollowPendingRecords(p, side, p.fs.ntfs.PartitionStart, parse);
}

void ParseMftDataRuns(Program& p, Side side, nt::ListReader* lists) {
  NtfsState& n = p.fs.ntfs;
  const Bytes rec = PrepareRecord(p, side);
  auto& map = n.MftMap[size_t(idx(side))];
  int32_t& mapped = n.MappedSectors[size_t(idx(side))];
  const int32_t spr = p.disk.SectorsPerRecord;
  const nt::RunsSought data{.type = nt::kAttrData, .self = nt::record::kMft};
  nt::DecodeAttributeRuns(
      rec, data, p.disk.SectorsPerCluster, n.PendingRecords, [&](const SectorRun& r) {
        MftExtent e;
        e.Sectors = r.Sectors;
        e.FirstSector = r.FirstSector;
        e.FirstRecord = spr > 0 ? mapped / spr : 0;
        map.push_back(e);
        mapped = int32_t(uint32_t(mapped) + uint32_t(r.Sectors));
      },
      lists);
}

void ParseMftBitmapRuns(Program& p, nt::ListReader* lists) {
  NtfsState& n = p.fs.ntfs;
  const Bytes rec = PrepareRecord(p, Side::System);
  const nt::RunsSought bitmap{.type = nt::kAttrBitmap, .self = nt::record::kMft};
  nt::DecodeAttributeRuns(
      rec, bitmap, p.disk.SectorsPerCluster, n.PendingRecords, [&](const SectorRun& r) {
        n.MftBitmapRuns.push_back(r);
        n.MftBitmapSectors = int32_t(uint32_t(n.MftBitmapSectors) + uint32_t(r.Sectors));
      },
      lists);
}

void ParseIndexAllocationRuns(Program& p, Side side, int32_t folderRecord,
                              nt::ListReader* lists) {
  NtfsState& n = p.fs.ntfs;
  // Both sides gather the runs of every record parsed: an index allocation spread over
  // several records has a part of its runs in each.
  auto& runs = n.IndexRuns[size_t(idx(side))];
  const Bytes rec = PrepareRecord(p, side);
  const nt::RunsSought allocation{.type = nt::kAttrIndexAllocation,
                                  .self = folderRecord,
                                  .nonResidentOnly = true,
                                  .nameOffsetFallback = true};
  nt::DecodeAttributeRuns(
      rec, allocation, p.disk.SectorsPerCluster, n.PendingRecords,
      [&](const SectorRun& r) { runs.push_back(r); }, lists);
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
  // No index needs more sectors than the partition holds, nor more than lie on the device
  // behind the partition's start, whatever a damaged boot sector or run list claims.
  const double base = n.PartitionStart;
  const double onDevice = std::max(disk::DeviceSectors(p, side) - base, 0.0);
  int64_t budget = n.PartitionSectors ? int64_t(n.PartitionSectors) : int64_t(INT32_MAX);
  budget = std::min<int64_t>(budget, int64_t(onDevice));
  // Reads the next `count` sectors of run r into the buffer at `fill`; false ends the walk: a
  // run that lies before the partition or passes the device's end is damage, and the rest of
  // its list is no better.
  auto read = [&](const SectorRun& r, int32_t count) {
    if (r.FirstSector < 0 || double(r.FirstSector) + count > onDevice) return false;
    disk::ReadPartitionSectors(p, side, n.PartitionStart, r.FirstSector, count,
                               size_t(fill) * 512);
    budget -= count;
    return true;
  };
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
      if (!read(r, r.Sectors)) return;
      fill = B;
      ParseIndexBuffer(p, side, B);
      fill = 0;
      ++i;
    } else if (int64_t(fill) + r.Sectors > B) {
      const int32_t take = B - fill;
      if (!read(r, take)) return;
      r.Sectors -= take;
      r.FirstSector = int32_t(uint32_t(r.FirstSector) + uint32_t(take));
      ParseIndexBuffer(p, side, B);
      fill = 0;
    } else {
      if (!read(r, r.Sectors)) return;
      fill += r.Sectors;
      ++i;
      if (i == runs.size()) ParseIndexBuffer(p, side, fill);
    }
  }
}

void ReadFolderSide(Program& p, Side side, int32_t folderRecord, double recordSector) {
  NtfsState& n = p.fs.ntfs;
  BeginFolderSide(p, side);
  n.PendingRecords.clear();
  // Each chain has its own reader: the folder's list is loaded once for its index roots and
  // once more for its index allocation.
  nt::ListReader rootLists = SideListReader(p, side);
  ParseIndexRoot(p, side, folderRecord, &rootLists);
  if (!n.PendingRecords.empty()) {
    FollowPendingRecords(p, side, [&] { ParseIndexRoot(p, side, folderRecord, &rootLists); });
    // The folder's own record again, for its index allocation.
    ReadRecordAt(p, side, recordSector);
  }
  n.PendingRecords.clear();
  n.IndexRuns[size_t(idx(side))].clear();
  nt::ListReader allocationLists = SideListReader(p, side);
  ParseIndexAllocationRuns(p, side, folderRecord, &allocationLists);
  FollowPendingRecords(p, side, [&] {
    ParseIndexAllocationRuns(p, side, folderRecord, &allocationLists);
  });
  ReadIndexBuffers(p, side);
}

void LoadNtfsRoot(Program& p) {
  const Partition& part = p.currentPartition();
  UseNtfsPartition(p, part);
  if (!Readable(p)) {
    // Nothing read, nothing sized: the maps of another volume must not serve this one.
    p.fs.ntfs.MftMap[0].clear();
    p.fs.ntfs.MftMap[1].clear();
    p.fs.ntfs.MapOwner = {};
    return;
  }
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
  if (!Readable(p)) return;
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
