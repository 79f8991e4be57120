// The two-sided directory model's loads, order and comparison.
#pragma once

#include <string>

#include "fs/fs_state.h"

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

// The display forms of a date (month, day, year within its century) and a time.
std::string DateText(int month, int day, int year);
std::string TimeText(int hour, int minute);

}  // namespace vexa::fs
