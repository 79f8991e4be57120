// The FAT16 directory reader of both sides.
#pragma once

namespace vexa {
struct Program;
}

namespace vexa::fs {

void LoadFatRoot(Program& p);
void LoadFatFolder(Program& p);

}  // namespace vexa::fs
