// The FAT16 and FAT32 directory reader of both sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "model/disk_state.h"

namespace vexa {
struct Program;
struct FatCopy;
}

namespace vexa::fs {

// Whether a load feeds the files backup's walk counters (FoldersSeen, FolderCount,
// FileCount) with the system side's entries: the files backup's walk does, a view's load not.
enum class Tally { None, FilesWalk };

// The root directory of the partition shown: FAT16's at its sectors, FAT32's as the cluster
// chain from its root cluster (LoadFat32Root).
void LoadFatRoot(Program& p, Tally tally = Tally::None);
void LoadFat32Root(Program& p, Tally tally = Tally::None);
void LoadFatFolder(Program& p, Tally tally = Tally::None);

// The side's copy of the first FAT of `part`, `copyEntries` entries long: the entries the
// FAT's sectors hold, as far as the copy reaches, and 0 behind them. Nothing is read here: the
// sectors are read on first use, a block at a time, through the copy's bounded cache. A FAT
// that does not lie whole on the device is not read at all: its entries are 0.
void ReadFatCopy(Program& p, Side side, const Partition& part, size_t copyEntries);

// The clusters in use in a FAT copy: entries of the clusters the data area has (2 to
// clusterCount + 1, as far as the copy reaches) that are neither free (0) nor bad. Entries
// behind them, in the slack of the FAT's last sector, stand for no cluster and never count.
uint32_t CountUsedFatClusters(const std::vector<uint16_t>& fat, uint32_t clusterCount);

// FAT32. The entries of a copy: those of the clusters the data area has and the two in
// front, as far as the FAT holds entries.
size_t Fat32CopyEntries(const Partition& part);
// The side's 32-bit copy, `copyEntries` long at most: only the sectors that hold those
// entries, and of them only those on the device (the copy is cut there). Read on first use,
// as ReadFatCopy's.
void ReadFat32Copy(Program& p, Side side, const Partition& part, size_t copyEntries);
// The next cluster of a chain from its entry: the low 28 bits; 0 at an end mark or a bad
// cluster (above 0x0FFFFFF6).
uint32_t Fat32Next(uint32_t entry);
// Whether an entry's cluster is in use: neither free nor bad (the top four bits ignored).
bool Fat32InUse(uint32_t entry);
uint32_t CountUsedFat32Clusters(const std::vector<uint32_t>& fat, uint32_t clusterCount);

// The entries of the side's copy (its size).
uint64_t FatCopyEntries(const Program& p, Side side);
// Entry n of the side's copy as stored (FAT32: the top four bits included); 0 behind the
// copy's end, and where its sectors cannot be read. Reading a block leaves LastResult and
// BytesRead as they were.
uint32_t FatEntry(Program& p, Side side, uint64_t n);
// Lets the copy's cache go; the copy keeps its size and place, and reads again when used.
void DropFatCache(FatCopy& copy);

// Reads the side's copy from its first sector to its last in pieces of 256 KiB, not
// through the cache, and hands each piece to `piece(first entry, bytes, entries)`; stops and
// returns false at the first read that fails (a copy that reads nothing: true, no piece).
// `bytesRead` (if given) adds up what the reads returned.
bool StreamFatCopy(Program& p, Side side,
                   const std::function<void(uint64_t, const uint8_t*, size_t)>& piece,
                   uint64_t* bytesRead = nullptr);
// Whether entry `e` of a copy of `entryBytes`-byte entries names a cluster in use.
inline bool FatEntryInUse(uint32_t e, uint32_t entryBytes) {
  return entryBytes == 4 ? Fat32InUse(e) : (e != 0 && e != 0xFFF7);
}
// Calls used(n) for each cluster n in use from 2 to clusterCount + 1, as far as the copy
// reaches, streaming the FAT; false when a read failed (the clusters before it were called).
bool ForEachUsedCluster(Program& p, Side side, uint64_t clusterCount,
                        const std::function<void(uint64_t)>& used, uint64_t* bytesRead = nullptr);
// The count of those clusters, streaming the FAT.
uint32_t CountUsedClusters(Program& p, Side side, uint64_t clusterCount);

}  // namespace vexa::fs
