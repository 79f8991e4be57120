// The NTFS reader of both sides: MFT maps, records, run lists and index buffers.
#pragma once

#include <cstdint>

#include "disk/disk_state.h"

namespace vexa {
struct Program;
}

namespace vexa::fs {

void LoadNtfsRoot(Program& p);
void LoadNtfsFolder(Program& p);
// The partition-relative first sector of MFT record `record` through the side's map.
double RecordToSector(Program& p, Side side, int32_t record);

}  // namespace vexa::fs
