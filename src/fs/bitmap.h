// The NTFS volume bitmap: the runs of the bitmap file (MFT record 6) on either side, the
// system side's bitmap read whole, and the count of used clusters in it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/ntfs_record.h"
#include "fs/volume.h"
#include "model/disk_state.h"

namespace vexa {
struct Program;
}

namespace vexa::fs {

// Fills BitmapRuns and VolumeBitmap for the partition CurrentPartition (or `part`) from the
// system side; the caller has opened SystemHandle. The bitmap is VolumeBitmapSectors long and
// holds the runs exactly.
void LoadVolumeBitmap(Program& p);
void LoadVolumeBitmap(Program& p, const Partition& part);

// Fill BitmapRuns and VolumeBitmapSectors from record 6 of one side. The backup side stops,
// keeping the runs found so far, when a read fails (LastResult 0). The runs are then bounded:
// never longer than one bit a cluster of the partition needs (rounded up to whole clusters),
// nor past the end of the last run that lies whole on the device; VolumeBitmapSectors is the
// sum of the runs that stay.
void ReadSystemBitmapRuns(Program& p);
void ReadSystemBitmapRuns(Program& p, const Partition& part);
void ReadBackupBitmapRuns(Program& p);
// The partition's form returns whether record 6 and every extension record it led to were
// read (the integrity check takes a record it cannot read as a failure).
bool ReadBackupBitmapRuns(Program& p, const Partition& part);

// Parses the file record in the side's buffer: appends the runs of its data attribute to
// BitmapRuns and may add to PendingRecords from its attribute list (a non-resident one read
// through `lists`, without which only a resident one is followed).
void ParseBitmapRecord(Program& p, Side side, const NtfsVolume& v,
                       ntfs::ListReader* lists = nullptr);

// The same over any buffer of `sectorsPerRecord` sectors (fix-ups applied in place).
struct BitmapParse {
  std::vector<SectorRun> runs;
  int32_t sectors = 0;  // the sum of the runs' lengths
  std::vector<int32_t> pending;  // the records attribute lists name, in list order
};
void ParseBitmapRecordBuffer(uint8_t* buf, size_t size, int32_t sectorsPerRecord,
                             int32_t sectorsPerCluster, BitmapParse& out,
                             ntfs::ListReader* lists = nullptr);

// The set bits of `bitmap` whose cluster number (8 × byte + bit) is below `clusterCount`.
uint32_t CountUsedClusters(const uint8_t* bitmap, size_t bytes, uint64_t clusterCount);
inline uint32_t CountUsedClusters(const std::vector<uint8_t>& bitmap, uint64_t clusterCount) {
  return CountUsedClusters(bitmap.data(), bitmap.size(), clusterCount);
}

}  // namespace vexa::fs
