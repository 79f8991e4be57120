// The FAT16 directory reader of both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "model/disk_state.h"

namespace vexa {
struct Program;
}

namespace vexa::fs {

void LoadFatRoot(Program& p);
void LoadFatFolder(Program& p);

// Reads the first FAT of `part` on `side` (its SectorsPerFat sectors from Fat1Sector) into
// that side's copy, made `copyEntries` entries long: the entries the sectors hold, as far as
// the copy reaches, and 0 behind them. A read that fails leaves them 0.
void ReadFatCopy(Program& p, Side side, const Partition& part, size_t copyEntries);

// The clusters in use in a FAT copy: entries of the clusters the data area has (2 to
// clusterCount + 1, as far as the copy reaches) that are neither free (0) nor bad. Entries
// behind them, in the slack of the FAT's last sector, stand for no cluster and never count.
uint32_t CountUsedFatClusters(const std::vector<uint16_t>& fat, uint32_t clusterCount);

}  // namespace vexa::fs
