// The FAT16 directory reader of both sides.
#pragma once

#include <cstddef>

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

}  // namespace vexa::fs
