// The directory loads as the windows start them: the disk is read on the worker thread while
// the window thread waits (kit::RunOffWindowThread); the caller draws the panes afterwards.
#pragma once

namespace vexa {
struct Program;
}

namespace vexa::views {

// fs::LoadSelectedPartition: the selected partition's root.
void ReadSelectedPartition(Program& p);
// fs::LoadFolder: the folder at the path's last level.
void ReadFolder(Program& p);

}  // namespace vexa::views
