// exFAT's on-disk structures read over byte spans: the boot region, the entry sets of a
// directory, the timestamps, the cluster chains, the allocation bitmap and the FAT's bad
// marks. Nothing here reads a disk (the FAT's entries come through a callback the caller
// lends, so that its bounded cache can serve them), so the volume reader, the operations and
// the fuzz target share these.
//
// Everything here is outside input: every field is range-checked before it is used, every
// walk ends at the end of what it was handed, and nothing is read outside a span.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <map>
#include <vector>

#include "fs/exfat_layout.h"
#include "model/fs_state.h"
#include "platform/bytes.h"

namespace vexa::fs {

// The values a reader of an exFAT volume takes from its main boot sector, built once when the
// work on the volume begins (ParseExfatBootRegion) and handed to every step that reads it.
// Sectors here are the volume's own (SectorBytes each) and count from the volume's first byte;
// Start is where that lies on the device, in the device's sectors of 512 bytes.
struct ExfatVolume {
  uint64_t Start = 0;           // the volume's first device sector
  uint64_t DeviceBytes = 0;     // the size of the device that holds it
  uint32_t SectorBytes = 0;     // 512 .. 4096
  uint32_t ClusterSectors = 0;  // a cluster is at most 32 MiB
  uint64_t Sectors = 0;         // the volume's length
  uint64_t FatSector = 0;       // the FAT in use (the second when the volume flags say so)
  uint32_t FatSectors = 0;      // one FAT's length
  uint8_t FatCount = 0;         // 1 or 2
  uint32_t HeapSector = 0;      // cluster 2
  uint32_t ClusterCount = 0;    // clusters of the heap, 2 .. ClusterCount + 1
  uint32_t RootCluster = 0;     // the root directory's first cluster
  uint32_t Serial = 0;
  uint16_t Flags = 0;           // the volume flags (exfat::boot_sector::kActiveFat ...)

  uint64_t clusterBytes() const { return uint64_t(SectorBytes) * ClusterSectors; }
  // Whether a cluster number names a cluster of the heap.
  bool inHeap(uint64_t cluster) const {
    return cluster >= exfat::fat_entry::kFirstCluster &&
           cluster - exfat::fat_entry::kFirstCluster < ClusterCount;
  }
  // Where a heap cluster, and the FAT in use, begin: bytes from the volume's first byte.
  uint64_t clusterByte(uint32_t cluster) const {
    return uint64_t(HeapSector) * SectorBytes +
           uint64_t(cluster - exfat::fat_entry::kFirstCluster) * clusterBytes();
  }
  uint64_t fatByte() const { return FatSector * SectorBytes; }
  // The device sector that holds a byte of the volume (a volume's sector is a whole number
  // of device sectors).
  uint64_t deviceSector(uint64_t volumeByte) const { return Start + volumeByte / 512; }
  // The heap clusters that lie whole on the device, from cluster 2 on: what a walk over the
  // heap can read.
  uint64_t clustersOnDevice() const;
};

namespace exfat {

// ---------------------------------------------------------------------------------------
// The boot region.

// Why a boot region is not an exFAT volume the reader can read (None: it is).
enum class BootFault : uint8_t {
  None,
  Short,         // the span does not hold the sectors asked for
  Signature,     // no 0xAA55 at the sector's end
  Name,          // not "EXFAT   "
  MustBeZero,    // the bytes where FAT's fields would lie are not all 0
  Revision,      // a major revision other than 1
  SectorShift,   // a sector outside 512 .. 4096 bytes
  ClusterShift,  // a cluster above 32 MiB
  FatCount,      // neither 1 nor 2 FATs
  VolumeLength,  // shorter than 1 MiB, or past 64 bits of bytes
  FatOffset,     // inside the boot regions, or its FATs past the heap's start
  FatLength,     // too short for the heap's clusters
  HeapOffset,    // past the volume's end
  ClusterCount,  // more clusters than fit the volume behind the heap's start, or than the FAT's marks allow
  RootCluster,   // outside the heap
  Checksum,      // the checksum sector does not match the eleven sectors in front of it
};

// The sector size the main boot sector at the start of `sector` gives, when it is one a
// volume can have (512 .. 4096); else 0. How much of the boot region to read: kSectors of it.
uint32_t BootSectorBytes(platform::Bytes sector);

// Parses and checks the main boot sector at the start of `sector` (its signature, name, the
// zero bytes, revision, shifts, FAT count, and every place and length against the volume's
// length), into `out` with the volume's place `start` and `deviceBytes`. Returns the first
// fault found; `out` is filled only when there is none.
BootFault ParseBootSector(platform::Bytes sector, uint64_t start, uint64_t deviceBytes,
                          ExfatVolume& out);

// The checksum of the first boot_region::kSummedSectors sectors of `region`, of
// `sectorBytes` each, leaving out the volume flags and the percent in use, which change
// without the checksum being written again. 0 when the span is shorter.
uint32_t BootChecksum(platform::Bytes region, uint32_t sectorBytes);

// The whole boot region at the start of `region` (boot_region::kSectors sectors of the size
// its main boot sector gives): ParseBootSector, then the checksum sector (the checksum
// repeated to the sector's end) compared with BootChecksum.
BootFault ParseBootRegion(platform::Bytes region, uint64_t start, uint64_t deviceBytes,
                          ExfatVolume& out);

// ---------------------------------------------------------------------------------------
// Timestamps.

// One of a file's times as its set holds it: the 32-bit stamp (a DOS date and time in the
// writer's local time, in steps of 2 seconds), the hundredths that go with it (0 .. 199) and
// the UTC offset byte (timestamp::kOffsetValid and 15-minute steps).
struct Timestamp {
  uint32_t Stamp = 0;
  uint8_t TenMs = 0;
  uint8_t UtcOffset = 0;
  bool operator==(const Timestamp&) const = default;
};

// Whether the offset byte is valid, and the minutes east of UTC it gives (its seven bits
// signed: -960 .. +945).
bool HasUtcOffset(const Timestamp& t);
int UtcOffsetMinutes(const Timestamp& t);

// The file time (100-ns steps from 1601, UTC) of a timestamp that has a valid offset, its
// hundredths included. False for one without a valid offset, or whose fields name no
// date and time (month 0, day 30 of February, hour 24 ...): then only its own fields are known.
bool TimestampFileTime(const Timestamp& t, uint64_t* fileTime);

// The date and time texts the panes show. With a file time: the program's local time of it,
// as an NTFS time's texts. Without: the stamp's own date and time as they stand, as a FAT
// entry's (which are local times of no known zone too).
void TimestampTexts(const Timestamp& t, std::string* dateText, std::string* timeText);

// ---------------------------------------------------------------------------------------
// Directory entry sets.

// One file or folder of a directory: its set (file entry, stream extension, name entries)
// decoded whole.
struct FileSet {
  std::string Name;         // UTF-8: the name's units decoded whole, surrogate pairs included
  uint16_t Attributes = 0;  // the FAT attribute bits; kAttrFolder marks a folder
  Timestamp Modified;
  uint8_t StreamFlags = 0;  // stream_entry::kAllocationPossible, kNoFatChain
  uint8_t NameUnits = 0;    // the name's length in UTF-16 units, as the stream gives it
  uint16_t NameHash = 0;
  uint64_t ValidDataLength = 0;
  uint64_t DataLength = 0;
  uint32_t FirstCluster = 0;
  bool isFolder() const { return (Attributes & kAttrFolder) != 0; }
  bool noFatChain() const { return (StreamFlags & stream_entry::kNoFatChain) != 0; }
};

// A stream the root names by a primary entry of its own: the allocation bitmap, the up-case
// table.
struct RootStream {
  bool Found = false;
  uint32_t FirstCluster = 0;
  uint64_t DataLength = 0;
};

// What the entry sets of one directory hold.
struct Directory {
  std::vector<FileSet> Files;  // in the order of the directory
  uint32_t Damaged = 0;        // sets passed over: a checksum that fails, parts missing
  bool Ended = false;          // the end entry was met
  // The root's own entries (a folder holds none; what one holds is not looked at): the
  // allocation bitmaps (the first, and a second on a volume of two FATs), the up-case table,
  // the label. The first of each kind counts.
  RootStream Bitmap[2];
  RootStream Upcase;
  uint32_t UpcaseChecksum = 0;
  bool HasLabel = false;
  std::string Label;  // UTF-8
};

// The set checksum over `bytes` (a whole set: the file entry and its secondaries), leaving
// out the checksum's own two bytes.
uint16_t SetChecksum(platform::Bytes bytes);

// Decodes the entry sets of a directory handed over in pieces in the order of its chain (a
// cluster at a time, or all at once): a set that begins in one piece and ends in the next is
// decoded whole. Deleted entries (in-use bit clear) are passed over, the directory ends at the
// end entry, and a set whose checksum fails, whose stream extension or name entries are
// missing or out of order, or whose name's length is 0, counts as Damaged: its entries are
// passed over, and a file entry among them begins a set of its own.
class EntrySetReader {
 public:
  // The piece that follows the last one. Returns false once the end entry has been met: no
  // further piece is wanted.
  bool feed(platform::Bytes piece, Directory& out);
  // After the last piece: a set left incomplete at the end of the chain is Damaged (what
  // follows its file entry is decoded as above).
  void finish(Directory& out);

 private:
  // The bytes of a set begun in an earlier piece (less than the largest set).
  std::vector<uint8_t> carried_;
  bool ended_ = false;
};

// All of a directory's bytes at once.
Directory DecodeDirectory(platform::Bytes bytes);

// ---------------------------------------------------------------------------------------
// Cluster chains.

struct ClusterRun {
  uint32_t First = 0;
  uint32_t Count = 0;
  bool operator==(const ClusterRun&) const = default;
};

enum class ChainEnd : uint8_t {
  Complete,     // as many clusters as wanted, or the end mark when the length is not known
  Short,        // the end mark before the clusters wanted
  Loop,         // the chain came back to a cluster it (or the walk it shares) had passed
  OutsideHeap,  // a cluster outside the heap (0, 1, or past its end; a contiguous run past it)
  Bad,          // a bad-cluster mark in the chain
};

struct Chain {
  std::vector<ClusterRun> Runs;  // in order; neighbours joined
  uint64_t Clusters = 0;         // their sum
  ChainEnd End = ChainEnd::Complete;
};

// The FAT entry of a heap cluster, from wherever the caller keeps it (0 where it cannot be
// read, which ends a chain as a cluster outside the heap).
using FatEntryReader = std::function<uint32_t(uint32_t cluster)>;

// The clusters walks have passed, held as runs: its memory follows the runs of the chains
// walked, not their length.
class ClusterSet {
 public:
  // Adds a cluster; false when it was there already.
  bool insert(uint32_t cluster);

 private:
  std::map<uint32_t, uint64_t> runs_;  // first cluster -> the cluster behind the run's last
};

// Wanted clusters for a walk that runs to the end mark (a directory without a length: the root).
constexpr uint64_t kToEndMark = UINT64_MAX;

// The clusters that hold `bytes` of a stream.
uint64_t ClustersFor(const ExfatVolume& v, uint64_t bytes);

// The clusters of a stream from its first cluster, at most `wanted`. A contiguous stream
// (noFatChain) runs from its first cluster for `wanted` clusters, cut at the heap's end; any
// other follows the FAT from entry to entry, and ends at the end mark, a bad-cluster mark, a
// cluster outside the heap, or a cluster already passed (in `passed`, when the caller shares
// one set between the walks of a tree so that no cluster is read twice however the chains
// cross; else in the walk's own), so that it never takes more steps than the heap has
// clusters. A wanted count of 0 gives no clusters.
Chain WalkChain(const ExfatVolume& v, uint32_t first, uint64_t wanted, bool noFatChain,
                const FatEntryReader& fat, ClusterSet* passed = nullptr);

// ---------------------------------------------------------------------------------------
// Counts over the allocation bitmap and the FAT.

// The used clusters a piece of the allocation bitmap marks, the piece beginning at byte
// `firstByte` of the bitmap (bit n of the bitmap is cluster n + 2): bits past the heap's
// clusters count nothing.
uint32_t UsedClusters(const ExfatVolume& v, uint64_t firstByte, platform::Bytes piece);

// The bad clusters a piece of the FAT marks, the piece beginning at entry `firstEntry`:
// entries of the heap's clusters that hold fat_entry::kBad.
uint32_t BadClusters(const ExfatVolume& v, uint64_t firstEntry, platform::Bytes piece);

}  // namespace exfat
}  // namespace vexa::fs
