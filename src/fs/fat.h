// The FAT16 and FAT32 directory reader of both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/disk_state.h"

namespace vexa {
struct Program;
}

namespace vexa::fs {

// Whether a load feeds the files backup's walk counters (FoldersSeen, FolderCount,
// FileCount) with the system side's entries: the files backup's walk does, a view's load not.
enum class Tally { None, FilesWalk };

// The root directory of the partition shown: FAT16's at its sectors, FAT32's as the cluster
// chain from its root cluster (LoadFat32Root).
void LoadFatRoot(Program& p, Tally tally = Tally::None);
void LoadFat32Root(Program& p, Tally tally = Tally::None);
void LoadFatFolder(Program& p, Tally tally = Tally::None);

// Reads the first FAT of `part` on `side` (its SectorsPerFat sectors from Fat1Sector) into
// that side's copy, made `copyEntries` entries long: the entries the sectors hold, as far as
// the copy reaches, and 0 behind them. A read that fails leaves them 0.
void ReadFatCopy(Program& p, Side side, const Partition& part, size_t copyEntries);

// The clusters in use in a FAT copy: entries of the clusters the data area has (2 to
// clusterCount + 1, as far as the copy reaches) that are neither free (0) nor bad. Entries
// behind them, in the slack of the FAT's last sector, stand for no cluster and never count.
uint32_t CountUsedFatClusters(const std::vector<uint16_t>& fat, uint32_t clusterCount);

// FAT32. The entries of a copy: those of the clusters the data area has and the two in
// front, as far as the FAT holds entries.
size_t Fat32CopyEntries(const Partition& part);
// Reads the first FAT into the side's 32-bit copy, `copyEntries` long at most: only the
// sectors that hold those entries, and of them only those on the device (the copy is cut
// there, never filled for sectors the device does not have). A read that fails leaves the
// entries 0.
void ReadFat32Copy(Program& p, Side side, const Partition& part, size_t copyEntries);
// The next cluster of a chain from its entry: the low 28 bits; 0 at an end mark or a bad
// cluster (above 0x0FFFFFF6).
uint32_t Fat32Next(uint32_t entry);
// Whether an entry's cluster is in use: neither free nor bad (the top four bits ignored).
bool Fat32InUse(uint32_t entry);
uint32_t CountUsedFat32Clusters(const std::vector<uint32_t>& fat, uint32_t clusterCount);

}  // namespace vexa::fs
