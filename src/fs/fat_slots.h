// The steps of the FAT directory reader, exposed for tests and the fuzz target. Both sides
// run through the same code; a Side says whose buffer, FAT and long name are used.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "fs/fat.h"
#include "fs/fat_layout.h"
#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa {
struct Program;
struct EntryPair;
}  // namespace vexa

namespace vexa::fs {

// True when the slot at byte offset `off` names a file or folder that the reader lists. `wide`:
// the slot is a FAT32 volume's, whose first cluster has a high half at offset 20.
bool FatSlotUsable(const platform::Bytes& dir, size_t off, bool wide = false);
// A slot's first cluster: the low half, and on FAT32 (`wide`) the high half, in 28 bits.
int32_t SlotStartCluster(const platform::Bytes& dir, size_t off, bool wide);
// The checksum of an 8.3 name that each of its long-name slots carries.
uint8_t ShortNameChecksum(const platform::Bytes& dir, size_t off);
// The display texts of a FAT date and time word.
std::string FatDateText(uint16_t word);
std::string FatTimeText(uint16_t word);

// The last slots of the clusters before the one being parsed in each side's folder chain
// ([System], [Backup]), nearest last: a long name whose slots begin there belongs to a short
// entry of this cluster. Empty for a first cluster and for the root directory.
using SlotsCarried = std::array<std::vector<uint8_t>, 2>;

// Turns the slots of the first `sectors` sectors now in both side buffers into pairs and
// entries (slot by slot): a cluster's sectors, or the FAT16 root directory's.
void ParseFatSlots(Program& p, uint64_t sectors, const SlotsCarried& before = SlotsCarried{},
                   Tally tally = Tally::None);
// Builds the pair's 12-character Name from the 8.3 bytes of `slot` on `side` (each byte the
// character of its code, in UTF-8); clears its flags.
void MakeShortName(Program& p, Side side, int32_t slot, EntryPair& pair);
// Creates the entry of `slot` on `side` for pair `pairIndex`, with its long name (whose slots
// may begin in `before`, the slots carried in front of the buffer).
void AddFatEntry(Program& p, Side side, int32_t slot, int32_t pairIndex,
                 const platform::Bytes& before = platform::Bytes(), Tally tally = Tally::None);
// Joins one-sided pairs of the same name and closes the gaps.
void MergeOneSidedPairs(Program& p);

}  // namespace vexa::fs
