#include "ops/integrity.h"

#include <algorithm>
#include <cmath>

#include "disk/sector_io.h"
#include "fs/bitmap.h"
#include "fs/fat.h"
#include "fs/fat_layout.h"
#include "fs/ntfs.h"
#include "model/program.h"
#include "ops/bad_clusters.h"
#include "ops/operation.h"
#include "ops/progress.h"
#include "platform/dates.h"

namespace vexa::ops {

namespace {

// Neighbouring used clusters are read together, up to this many bytes a read: one large read
// costs about what one cluster's does, so the check runs at the device's pace rather than at
// the pace of its system calls.
constexpr size_t kMostCheckBytes = size_t(2) << 20;
constexpr size_t kPage = 4096;
constexpr uint64_t kLargeReadSectors = (uint64_t(1) << 20) / 512;

// The check's reads on the backup side, into one buffer kept for the whole check.
class CheckReader {
 public:
  CheckReader(Program& p, const Partition& part)
      : p_(p), part_(part), deviceSectors_(disk::DeviceSectors(p, Side::Backup)) {}

  // `count` sectors from device sector `sector`; false when the read fails. A read that passes
  // the device's end fails without being tried (a partition cut short).
  bool read(double sector, uint64_t count) {
    UpdateCheckElapsed(p_);
    OperationState& o = p_.ops;
    ++o.CheckReads;
    // Every few dozen reads, and at every large one: a read of a long run takes a while.
    if ((++reads_ & 63) == 0 || count >= kLargeReadSectors) p_.progressView->countsChanged();
    if (count == 0) return true;
    if (!(sector >= 0) || sector + double(count) > deviceSectors_ ||
        count > uint64_t(INT32_MAX) / disk::kSectorBytes)
      return false;
    const size_t bytes = size_t(count) * disk::kSectorBytes;
    // Reads land on a page boundary inside the buffer: the system copies whole pages then.
    if (o.CheckBuffer.size() < bytes + kPage) o.CheckBuffer.resize(bytes + kPage);
    uint8_t* at = o.CheckBuffer.data();
    at += (kPage - reinterpret_cast<uintptr_t>(at) % kPage) % kPage;
    disk::ReadSectorsInto(p_, Side::Backup, sector, int32_t(count), at, bytes);
    if (p_.disk.LastResult == 0) return false;
    o.CheckBytes += p_.disk.BytesRead;
    return true;
  }

  // The same as one read of the check, made in pieces of kWholePieceBytes: a FAT as large as
  // a boot sector claims needs no buffer of its size.
  static constexpr size_t kWholePieceBytes = size_t(256) << 10;
  bool readWhole(double sector, uint64_t count) {
    UpdateCheckElapsed(p_);
    OperationState& o = p_.ops;
    ++o.CheckReads;
    if ((++reads_ & 63) == 0) p_.progressView->countsChanged();
    if (count == 0) return true;
    if (!(sector >= 0) || sector + double(count) > deviceSectors_) return false;
    const uint64_t most = kWholePieceBytes / disk::kSectorBytes;
    if (o.CheckBuffer.size() < std::min(count, most) * disk::kSectorBytes)
      o.CheckBuffer.resize(size_t(std::min(count, most)) * disk::kSectorBytes);
    uint64_t bytes = 0;
    for (uint64_t done = 0; done < count; done += most) {
      const uint64_t n = std::min(most, count - done);
      if (done != 0 && (done / most) % 16 == 0) p_.progressView->countsChanged();
      disk::ReadSectorsInto(p_, Side::Backup, sector + double(done), int32_t(n),
                            o.CheckBuffer.data(), o.CheckBuffer.size());
      if (p_.disk.LastResult == 0) return false;
      bytes += p_.disk.BytesRead;
    }
    o.CheckBytes += bytes;
    return true;
  }

  // `clusters` clusters of `clusterSectors` sectors from device sector `first`; a large read
  // that fails is taken again cluster by cluster, so that the check fails at the first
  // cluster that cannot be read, as reading one at a time would.
  bool readClusters(double first, uint64_t clusters, uint64_t clusterSectors) {
    if (read(first, clusters * clusterSectors)) return true;
    if (clusters <= 1) return false;
    for (uint64_t k = 0; k < clusters; ++k)
      if (!read(first + double(k * clusterSectors), clusterSectors)) return false;
    return true;
  }

  const Partition& part() const { return part_; }

 private:
  Program& p_;
  const Partition& part_;
  double deviceSectors_;
  uint64_t reads_ = 0;
};

// Gathers used clusters in order into runs of neighbours and reads each run.
class ClusterRuns {
 public:
  // Cluster n's first sector is `base` + (n - `firstCluster`) x `clusterSectors`.
  ClusterRuns(CheckReader& r, double base, uint64_t firstCluster, uint64_t clusterSectors)
      : r_(r), base_(base), firstCluster_(firstCluster), clusterSectors_(clusterSectors) {
    const uint64_t clusterBytes = clusterSectors * disk::kSectorBytes;
    most_ = std::max<uint64_t>(1, clusterBytes ? kMostCheckBytes / clusterBytes : 1);
  }
  // Clusters [c, c + n) are in use; false when a read failed.
  bool add(uint64_t c, uint64_t n) {
    if (length_ > 0 && c == start_ + length_ && length_ + n <= most_) {
      length_ += n;
      return true;
    }
    if (!flush()) return false;
    start_ = c;
    length_ = n;
    return true;
  }
  bool flush() {
    if (length_ == 0) return true;
    const uint64_t n = length_;
    length_ = 0;
    return r_.readClusters(base_ + double(start_ - firstCluster_) * double(clusterSectors_), n,
                           clusterSectors_);
  }

 private:
  CheckReader& r_;
  double base_;
  uint64_t firstCluster_, clusterSectors_, most_ = 1;
  uint64_t start_ = 0, length_ = 0;
};

// The result line and the count of a check that failed; the drive is closed.
bool Fail(Program& p) {
  p.ops.IntegrityResult = CheckFailureText(p.fs.dir.CurrentPartition);
  p.integrityView->setResult(p.ops.IntegrityResult);
  ++p.ops.IntegrityFailures;
  disk::CloseDrive(p, Side::Backup);
  return false;
}

}  // namespace

namespace {

bool CheckFat32Clusters(Program& p, CheckReader& r);

// The backup copy's FAT read through once, counted as one read of its bytes; false when a
// read failed (what was read before then is not counted, as of a read that fails whole).
bool ReadFatThrough(Program& p) {
  uint64_t bytes = 0;
  if (!fs::StreamFatCopy(p, Side::Backup, [](uint64_t, const uint8_t*, size_t) {}, &bytes))
    return false;
  p.ops.CheckBytes += bytes;
  return true;
}

// The used clusters of the backup copy, in runs of neighbours; false when a read failed.
bool ReadUsedClusters(Program& p, CheckReader& r) {
  const Partition& part = r.part();
  const uint64_t clusterSectors = part.ClusterSectors;
  if (clusterSectors == 0 || fs::FatCopyEntries(p, Side::Backup) == 0) return true;
  ClusterRuns runs(r, double(part.DataSector), 2, clusterSectors);
  bool ok = true;
  // The FAT is read again without counting: the check has read it once already.
  const bool streamed = fs::ForEachUsedCluster(p, Side::Backup, part.ClusterCount, [&](uint64_t n) {
    if (ok) ok = runs.add(n, 1);
  });
  if (!streamed || !ok) return false;
  return runs.flush();
}

}  // namespace

void CheckBackupIntegrity(Program& p, int partition) {
  if (!HasPartition(p, partition)) return;
  OperationState& o = p.ops;
  o.IntegrityFailures = 0;
  o.CheckReads = 0;
  o.CheckBytes = 0;
  o.PhaseStartTick = p.GetTickCount();
  p.progressView->refreshMain();
  o.IntegrityResult = " No Errors found";
  p.progress.ElapsedSeconds = -1;
  // The dialog is up already, so that its lines are there to be written (its activation
  // touches neither the result line nor the estimate).
  IntegrityView& v = *p.integrityView;
  v.setResult(o.IntegrityResult);
  v.setEstimate(HoursMinutesSeconds(p.State.IntegrityCheckSeconds));
  v.showCheckView();
  p.DialogReady = false;

  p.fs.dir.CurrentPartition = int16_t(partition);
  v.setProgressLine(" Checking logical Backup drive " + LetterText(partition) + ":");
  const Partition& part = p.currentPartition();
  if (ReadsFat(part)) {
    CheckFatIntegrity(p);
  } else if (ReadsNtfs(part)) {
    CheckNtfsIntegrity(p);
  } else if (IsUnreadKind(part.Holds)) {
    // Nothing of it can be read: the check says so, and counts no failure.
    o.IntegrityResult = CannotReadText(partition, part);
    v.setResult(o.IntegrityResult);
  }

  p.State.NextIntegrityCheck =
      NextCheckDate(p.State.IntegrityFrequency, p.Now(), p.State.NextIntegrityCheck);
  p.State.IntegrityCheckSeconds = RoundedSeconds(p.GetTickCount() - o.PhaseStartTick);
}

bool CheckFatIntegrity(Program& p) {
  const Partition& part = p.currentPartition();
  disk::OpenBackupSide(p, int(part.DriveNumber) - 1);
  CheckReader r(p, part);
  if (!r.read(double(part.TableSector), 2)) return Fail(p);
  if (!r.read(double(part.StartSector), 1)) return Fail(p);

  if (IsFat32(part.FsType)) return CheckFat32Clusters(p, r);

  // The first FAT as the backup copy: its entries say which clusters to read. It is read
  // through once here, piece by piece, as one read of the check.
  UpdateCheckElapsed(p);
  ++p.ops.CheckReads;
  const size_t entries = size_t(part.SectorsPerFat) * 256 + 1;
  fs::ReadFatCopy(p, Side::Backup, part, entries);
  if (!p.fs.fat.Fat[size_t(idx(Side::Backup))].FromDevice) return Fail(p);
  if (!ReadFatThrough(p)) return Fail(p);

  if (!r.readWhole(double(part.Fat2Sector), part.SectorsPerFat)) return Fail(p);
  if (!r.read(double(part.RootDirSector), part.RootDirSectors)) return Fail(p);

  // The clusters of the data area (2 to ClusterCount + 1) as far as the copy reaches, the
  // FAT read a second time as the runs go.
  if (!ReadUsedClusters(p, r)) return Fail(p);
  disk::CloseDrive(p, Side::Backup);
  return true;
}

namespace {

// FAT32: the same reads but for the root directory's, which has no sectors of its own: its
// clusters are read with the other used ones.
bool CheckFat32Clusters(Program& p, CheckReader& r) {
  const Partition& part = p.currentPartition();
  UpdateCheckElapsed(p);
  ++p.ops.CheckReads;
  fs::ReadFat32Copy(p, Side::Backup, part, fs::Fat32CopyEntries(part));
  const FatCopy& fat = p.fs.fat.Fat[size_t(idx(Side::Backup))];
  if (!fat.FromDevice) return Fail(p);
  if (!ReadFatThrough(p)) return Fail(p);
  // The copy is cut where the device ends: a FAT that does not lie whole on it fails.
  if (fat.Entries < fs::Fat32CopyEntries(part)) return Fail(p);

  if (!r.readWhole(double(part.Fat2Sector), part.SectorsPerFat)) return Fail(p);

  if (!ReadUsedClusters(p, r)) return Fail(p);
  disk::CloseDrive(p, Side::Backup);
  return true;
}

}  // namespace

bool ReadCheckBitmap(Program& p, const Partition& part) {
  DiskState& d = p.disk;
  OperationState& o = p.ops;
  if (!fs::ReadBackupBitmapRuns(p, part)) return false;
  // The bitmap's own record was read for its runs.
  ++o.CheckReads;
  o.CheckBytes += uint64_t(std::max<int64_t>(part.RecordSectors, 0)) * disk::kSectorBytes;
  // A bitmap that does not reach the last cluster could not be read whole: part of it lies
  // past the device's end, or its record gave no runs.
  const uint64_t need = (uint64_t(part.ClusterCount) + 7) / 8;
  const uint64_t have = uint64_t(std::max(d.VolumeBitmapSectors, 0)) * disk::kSectorBytes;
  if (have < need) return false;
  disk::SizeBuffer(o.CheckBitmap, size_t(have));
  size_t placed = 0;
  for (const SectorRun& run : d.BitmapRuns) {
    UpdateCheckElapsed(p);
    ++o.CheckReads;
    disk::ReadPartitionSectorsInto(p, Side::Backup, part.StartSector, run.FirstSector, run.Sectors,
                                   o.CheckBitmap.data(), o.CheckBitmap.size(),
                                   placed * disk::kSectorBytes);
    if (d.LastResult == 0) return false;
    o.CheckBytes += d.BytesRead;
    placed += size_t(run.Sectors);
  }
  return true;
}

bool CheckNtfsIntegrity(Program& p) {
  DiskState& d = p.disk;
  const Partition& part = p.currentPartition();
  d.SectorsPerCluster = part.ClusterSectors;
  d.SectorsPerRecord = int32_t(part.RecordSectors);
  disk::OpenBackupSide(p, int(part.DriveNumber) - 1);
  CheckReader r(p, part);
  if (!r.read(double(part.TableSector), 2)) return Fail(p);
  // Record 6's extension records are found through the backup side's map of this partition.
  fs::UseOwnMftMap(p, Side::Backup, part);
  if (!ReadCheckBitmap(p, part)) return Fail(p);
  // The clusters the bad-cluster file lists are marked in use but hold nothing, and cannot be
  // read: they are known already, and left out as the copy leaves them out.
  ReadBadClusters(p, Side::Backup, part);
  ClearBadClusterBits(p, p.ops.CheckBitmap);

  const std::vector<uint8_t>& bitmap = p.ops.CheckBitmap;
  const uint64_t clusters = part.ClusterCount;
  const uint64_t clusterSectors = part.ClusterSectors;
  if (clusterSectors != 0) {
    // Bytes 0 to ClusterCount / 8 inclusive, as far as the bitmap read reaches.
    const uint64_t bytes = std::min<uint64_t>(clusters / 8 + 1, bitmap.size());
    ClusterRuns runs(r, double(part.StartSector), 0, clusterSectors);
    for (uint64_t i = 0; i < bytes; ++i) {
      const uint8_t b = bitmap[size_t(i)];
      if ((i & 4095) == 0) UpdateCheckElapsed(p);
      if (b == 0) continue;
      if (b == 0xFF && i * 8 + 7 < clusters) {
        if (!runs.add(i * 8, 8)) return Fail(p);
        continue;
      }
      for (unsigned k = 0; k < 8; ++k) {
        const uint64_t c = i * 8 + k;
        if (c < clusters && (b >> k) & 1 && !runs.add(c, 1)) return Fail(p);
      }
    }
    if (!runs.flush()) return Fail(p);
  }
  disk::CloseDrive(p, Side::Backup);
  return true;
}

void UpdateCheckElapsed(Program& p) {
  const uint32_t seconds = (p.GetTickCount() - p.ops.PhaseStartTick) / 1000;
  const int16_t shown = int16_t(std::min<uint32_t>(seconds, 32767));
  if (shown == p.progress.ElapsedSeconds) return;
  p.progress.ElapsedSeconds = shown;
  p.integrityView->setElapsed(HoursMinutesSeconds(seconds));
}

double NextCheckDate(uint16_t frequency, double today, double current) {
  const double day = std::floor(today);
  switch (frequency) {
    case kCheckMonthly: {
      const platform::DateParts parts = platform::SplitDate(day);
      return day + platform::DaysInMonth(parts.year, parts.month);
    }
    case kCheckWeekly:
      return day + 7;
    case kCheckDaily:
      return day + 1;
    default:
      return current;
  }
}

std::string NextCheckText(const Program& p) {
  if (p.State.NextIntegrityCheck == 0 || p.State.IntegrityFrequency == kCheckAlways)
    return " Next Backup";
  return " " + platform::FormatDate(p.State.NextIntegrityCheck, " dddd - mmmm d, yyyy", p.dateNames);
}

std::string CheckFailureText(int partition) {
  return " Bad clusters were detected on logical Backup drive " + LetterText(partition) + ":";
}

std::string CannotReadText(int partition, const Partition& part) {
  return " Logical Backup drive " + LetterText(partition) + ": cannot be read: " +
         UnsupportedFormatText(part);
}

}  // namespace vexa::ops
