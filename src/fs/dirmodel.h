// The two-sided directory model's loads, order and comparison.
#pragma once

#include <string>
#include <string_view>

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
std::string TrimRight(std::string_view s);

// A FAT long name as it is kept: without the blanks that pad it to kLongNameChars; a name of
// blanks alone (or of no characters) keeps one, so that it stays apart from no long name at
// all.
std::string_view UnpaddedLongName(std::string_view padded);
// A long name of a pair as it is shown (the windows, the inspector): a FAT volume's padded
// with blanks to kLongNameChars characters (UTF-8 sequences; a byte that begins none counts
// as one), as kept otherwise.
std::string ShownLongName(const DirModel& d, std::string_view kept);
// The blanks ShownLongName puts behind a kept long name.
size_t LongNamePadding(const DirModel& d, std::string_view kept);

// The display forms of a date (month, day, year within its century) and a time.
std::string DateText(int month, int day, int year);
std::string TimeText(int hour, int minute);

}  // namespace vexa::fs
