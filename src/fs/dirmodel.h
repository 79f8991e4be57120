// The two-sided directory model's loads, order and comparison.
#pragma once

#include <string>

#include "model/disk_state.h"
#include "model/fs_state.h"

namespace vexa {
struct Program;
}

namespace vexa::fs {

// Loads the root of the partition selected in ProgramState on both sides, sorts and compares.
void LoadSelectedPartition(Program& p);
// Loads the folder of the current path level on both sides (the caller pushed the level and
// set SystemFolderStart and BackupFolderStart), sorts and compares.
void LoadFolder(Program& p);
// Folders first, then by the character codes of Name.
void SortPairs(DirModel& d);
// Marks with 0x10 every pair whose two sides differ.
void ComparePairs(DirModel& d);

// Opening a folder from a pane (either side's), up to the load: the current level remembers
// `row` and `top`, the folder starts of both sides are set from the pair, and the folder's
// level is pushed with the pair's name without trailing blanks. Returns false, changing
// nothing, when that side of the pair is not a folder. The caller then loads it (LoadFolder).
bool PushFolderLevel(Program& p, Side side, int32_t pairIndex, int16_t row, int32_t top);

// A name without its trailing blanks (short names are blank-padded to 12 characters).
std::string TrimRight(const std::string& s);

// The display forms of a date (month, day, year within its century) and a time.
std::string DateText(int month, int day, int year);
std::string TimeText(int hour, int minute);

}  // namespace vexa::fs
