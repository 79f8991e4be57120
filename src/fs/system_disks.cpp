/*
 * Passes one Program through successive disk-reading steps, which share state only through it.
 */
#include "fs/system_disks.h"

#include "disk/discovery.h"
#include "disk/partitions.h"
#include "fs/capacity.h"
#include "model/program.h"

namespace vexa::fs {

void LoadSystemDisks(Program& p) {
  disk::DiscoverDrives(p);
  disk::ReadPartitionTables(p);
  disk::BuildVolumeList(p);
  SummarizeCapacity(p);
  // Only ever grows: 3 backups and 2 volumes stay 3.
  if (p.Backups.size() < p.disk.VolumeList.size()) p.Backups.resize(p.disk.VolumeList.size());
}

}  // namespace vexa::fs
