// The NTFS bad-cluster file (MFT record 8): its runs of bad clusters, and those runs applied to
// the volume bitmap and to a bitmap of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/ntfs_record.h"
#include "fs/volume.h"
#include "model/disk_state.h"
#include "model/ops_state.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

// The record parser (fs::ntfs::ParseBadClusterRecord) over the side's buffer, a record of `v`:
// appends to BadClusterRuns (BadClusterRunCount counts them) and to PendingRecords.
void ParseBadClusterRecord(Program& p, Side side, const fs::NtfsVolume& v,
                           fs::ntfs::ListReader* lists = nullptr);

// BadClusterRuns from the bad-cluster file of `part` on one side: record 8 read directly from
// the MFT's first sector, its extension records through the side's MFT map (which the caller
// has built for this partition). The side's handle is open.
void ReadBadClusters(Program& p, Side side, const Partition& part);
// The twins on CurrentPartition.
void ReadSystemBadClusters(Program& p);
void ReadBackupBadClusters(Program& p);

// Clears the bit of every cluster of the first BadClusterRunCount runs in VolumeBitmap (or in
// `bitmap`, laid out like it).
void ClearBadClusterBits(Program& p);
void ClearBadClusterBits(Program& p, std::vector<uint8_t>& bitmap);
// Makes BadClusterBitmap VolumeBitmapSectors x 512 bytes of zeros and sets the bit of every
// cluster of the runs. Both mark only what lies inside their array.
void MarkBadClusterBits(Program& p);

}  // namespace vexa::ops
