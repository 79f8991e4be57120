#include "fs/capacity.h"

#include <algorithm>
#include <string>

#include "disk/sector_io.h"
#include "fs/bitmap.h"
#include "fs/fat.h"
#include "fs/fat_layout.h"
#include "model/program.h"

namespace vexa::fs {

namespace {

bool Counted(const Partition& part) { return ReadsVolume(part); }

// Whole megabytes (millions of bytes) of a number of clusters.
int64_t Megabytes(uint64_t clusters, uint16_t clusterSectors) {
  return int64_t(uint64_t(clusters) * clusterSectors * 512 / 1000000);
}

// The count streams through the FAT: a FAT as large as a boot sector claims is read in
// pieces, never held whole, and the copy is not kept for a load that reads its own.
uint32_t CountFatClusters(Program& p, const Partition& part) {
  if (IsFat32(part.FsType)) {
    ReadFat32Copy(p, Side::System, part, Fat32CopyEntries(part));
  } else {
    const size_t entries = size_t(part.SectorsPerFat) * disk::kSectorBytes / fat16::kEntryBytes;
    ReadFatCopy(p, Side::System, part, entries);
  }
  return CountUsedClusters(p, Side::System, part.ClusterCount);
}

}  // namespace

void SummarizeCapacity(Program& p) {
  DiskState& d = p.disk;
  const int count = std::min<int>(d.PartitionCount, int(d.VolumeList.size()));
  for (int i = 0; i < count; ++i) {
    Partition& part = d.VolumeList[size_t(i)];
    if (!Counted(part)) continue;
    // A drive that cannot be opened ends the summary; Legend1 keeps its caption.
    if (disk::OpenPhysicalDrive(p, int(part.DriveNumber) - 1) == -1) return;
    d.SectorsPerCluster = part.ClusterSectors;
    d.SectorsPerRecord = int32_t(part.RecordSectors);
    if (ReadsNtfs(part)) {
      LoadVolumeBitmap(p, part);
      part.UsedClusters = CountUsedClusters(d.VolumeBitmap, part.ClusterCount);
    } else {
      part.UsedClusters = CountFatClusters(p, part);
    }
    disk::CloseDrive(p);
  }
  int64_t capacity = 0, used = 0;
  int counted = 0;
  for (int i = 0; i < count; ++i) {
    const Partition& part = d.VolumeList[size_t(i)];
    if (!Counted(part)) continue;
    ++counted;
    capacity += Megabytes(part.ClusterCount, part.ClusterSectors);
    used += Megabytes(part.UsedClusters, part.ClusterSectors);
  }
  // Without a FAT or NTFS partition (no drive could be read, say) there is nothing to
  // state: Legend1 keeps its caption.
  if (counted == 0) return;
  // With no capacity to speak of, nothing is in use either: 0%.
  const int64_t percent = capacity > 0 ? used * 100 / capacity : 0;
  d.CapacityLegend = "The System capacity equals " + std::to_string(capacity) +
                     " megaBytes of which " + std::to_string(used) +
                     " megaBytes are occupied. System storage is " + std::to_string(percent) +
                     "% utililzed";
  p.loadView->setCapacityLegend(d.CapacityLegend);
}

}  // namespace vexa::fs
