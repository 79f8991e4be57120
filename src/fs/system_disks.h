// The disk model as start-up reads it, for the windows, the inspector and the tests alike.
#pragma once

namespace vexa {
struct Program;
}

namespace vexa::fs {

// Discovers the drives, reads their partition tables, builds the volume list, runs the
// capacity summary, and sizes p.Backups to the volume list, in that order.
void LoadSystemDisks(Program& p);

}  // namespace vexa::fs
