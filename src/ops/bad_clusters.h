// The NTFS bad-cluster file (MFT record 8): its runs of bad clusters, and those runs applied to
// the volume bitmap and to a bitmap of their own.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "fs/ntfs_record.h"
#include "model/disk_state.h"
#include "model/ops_state.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

// What one record of the bad-cluster file gives: the runs of its named data attribute, and the
// records its attribute list names for that data (never record 8 itself), in list order.
struct BadClusterParse {
  std::vector<BadClusterRun> runs;
  std::vector<int32_t> pending;
};

// The pure parser over a buffer holding one file record of `sectorsPerRecord` sectors (the
// fix-ups are applied in place). A buffer without "FILE" gives nothing. The runs alternate
// from a gap of good clusters; each odd run is one run of bad clusters, counted from the
// attribute's first cluster. A run list without an end, lengths past any partition, zero
// lengths: the walk stays inside the attribute and the runs are kept as read (the users clip
// them to the bitmap).
void ParseBadClusterRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord,
                           BadClusterParse& out, fs::ntfs::ListReader* lists = nullptr);
// The same over the side's buffer: appends to BadClusterRuns (BadClusterRunCount counts them)
// and to PendingRecords.
void ParseBadClusterRecord(Program& p, Side side, fs::ntfs::ListReader* lists = nullptr);

// BadClusterRuns from the bad-cluster file of `part` on one side: record 8 read directly from
// the MFT's first sector, its extension records through the side's MFT map (which the caller
// has built for this partition). The side's handle is open.
void ReadBadClusters(Program& p, Side side, const Partition& part);
// The twins on CurrentPartition.
void ReadSystemBadClusters(Program& p);
void ReadBackupBadClusters(Program& p);

// Clears the bit of every cluster of the first BadClusterRunCount runs in VolumeBitmap.
void ClearBadClusterBits(Program& p);
// Makes BadClusterBitmap VolumeBitmapSectors x 512 bytes of zeros and sets the bit of every
// cluster of the runs. Both mark only what lies inside their array.
void MarkBadClusterBits(Program& p);

}  // namespace vexa::ops
