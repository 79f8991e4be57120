// The two-sided directory model, and the per-side state of the FAT and NTFS readers.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "model/disk_state.h"
#include "model/texts.h"

namespace vexa {

struct PathLevel {
  std::string Name;
  int32_t SystemStart = 0;
  int32_t BackupStart = 0;
  int16_t Row = 0;
  int32_t Top = 0;
};

// Texts hold the bytes read from disk (one byte a character of the ANSI code page). A long
// name is kept as read, without the blanks that pad a FAT volume's to 256 characters where it
// is shown (DirModel::LongNamesPadded); a side whose long name is the other's shares it.
struct EntryPair {
  std::string Name;
  SharedText SystemLongName;
  SharedText BackupLongName;
  int32_t SystemEntry = 0;
  int32_t BackupEntry = 0;
  uint8_t PairFlags = 0;  // 1 system, 2 backup, 4 system long name, 8 backup long name, 0x10 differ
};

// DirEntry::Attributes: the FAT attribute bits (an NTFS entry's flags folded onto them).
constexpr uint16_t kAttrFolder = 0x10;

// The longest date and time texts the readers make: "    1/1/30827" (an NTFS time far in
// the future: its year is not folded) and "  9:59 pm".
constexpr size_t kDateTextChars = 13;
constexpr size_t kTimeTextChars = 9;

struct DirEntry {
  uint16_t Attributes = 0;
  InlineText<kDateTextChars> DateText;
  InlineText<kTimeTextChars> TimeText;
  int32_t Start = 0;
  int32_t ParentStart = 0;
  double Size = 0;
  int32_t ParentPair = 0;
  int32_t AccessDate = 0;
};

// The characters of a FAT long name as shown and compared.
constexpr size_t kLongNameChars = 256;

constexpr uint8_t kPairSystem = 1;
constexpr uint8_t kPairBackup = 2;
constexpr uint8_t kPairSystemLong = 4;
constexpr uint8_t kPairBackupLong = 8;
constexpr uint8_t kPairDiffer = 0x10;

struct DirModel {
  std::vector<PathLevel> Path;  // storage kept between loads
  int32_t PathDepth = 0;
  std::string PathText;

  std::vector<EntryPair> Pairs;  // storage kept; PairCount in use
  int32_t PairCount = 0;
  std::vector<DirEntry> Entries;  // storage kept; EntryCount in use
  int32_t EntryCount = 0;

  int16_t CurrentPartition = 0;
  int32_t SystemFolderStart = 0;
  int32_t BackupFolderStart = 0;
  int32_t CurrentParent = 0;
  int32_t FolderFirstPair = 0;
  int32_t SystemPairEnd = 0;
  uint8_t PendingLongName = 0;
  // The pairs are a FAT volume's: a long name is shown blank-padded to kLongNameChars
  // characters, as the slots' 256 characters are laid out, and a long name of only blanks is
  // kept as one blank.
  bool LongNamesPadded = false;

  // The record at index i, growing the storage as needed. Storage is reused across loads, so
  // a reader that takes a record into use clears it first (the NTFS reader parks a pending
  // long name in the pair at PairCount before that pair is counted).
  EntryPair& pairAt(int32_t i) {
    if (i >= int32_t(Pairs.size())) Pairs.resize(size_t(i) + 1);
    return Pairs[size_t(i)];
  }
  DirEntry& entryAt(int32_t i) {
    if (i >= int32_t(Entries.size())) Entries.resize(size_t(i) + 1);
    return Entries[size_t(i)];
  }
  PathLevel& levelAt(int32_t i) {
    if (i >= int32_t(Path.size())) Path.resize(size_t(i) + 1);
    return Path[size_t(i)];
  }
};

// Files-backup counters that the readers feed during the files backup's walk.
struct WalkCounters {
  int32_t FoldersSeen = 0;
  int32_t FolderCount = 0;
  int32_t FileCount = 0;
  int32_t NtfsEntryCount = 0;
  int32_t WalkIndex = 0;
};

struct FatState {
  std::array<std::vector<uint16_t>, 2> Fat;  // [System] SystemFat, [Backup] BackupFat
  // The same of a FAT32 volume, its 28-bit entries as stored (the top four bits included).
  std::array<std::vector<uint32_t>, 2> Fat32;
  // The directory being parsed is a FAT32 volume's: its slots carry the high half of the
  // first cluster too.
  bool Wide = false;
  // The volume-list index whose root load filled each copy, -1 when another step filled it
  // (or it was released): a folder load reads the copies again unless they are its own.
  std::array<int32_t, 2> FatPartition{-1, -1};
  int32_t FatEntryCount = 0;
  int32_t BackupOnlyState = 0;
  // The clusters a folder load has passed on each side, stamped with the load's number: a
  // walk of thousands of folders marks only the clusters of their chains and clears the
  // whole table once every 255 loads. One byte an entry, as a FAT32 table can be large.
  std::array<std::vector<uint8_t>, 2> ChainPassed;
  uint8_t ChainStamp = 0;
};

struct MftExtent {
  int64_t Sectors = 0;
  int64_t FirstSector = 0;
  int32_t FirstRecord = 0;
};

// Which partition an MFT map was built for: its drive, first sector and MFT's first sector.
struct MftMapOwner {
  uint16_t DriveNumber = 0;  // 0: none
  uint64_t PartitionStart = 0;
  double MftSector = 0;
  bool operator==(const MftMapOwner&) const = default;
};

struct NtfsState {
  std::array<std::vector<MftExtent>, 2> MftMap;  // SystemMftMap, BackupMftMap
  std::array<MftMapOwner, 2> MapOwner;           // whose records each map locates
  uint16_t DriveNumber = 0;                      // of the partition being read
  std::array<int64_t, 2> MappedSectors{};       // sectors in each map's extents so far
  std::vector<SectorRun> MftBitmapRuns;
  int64_t MftBitmapSectors = 0;
  std::array<std::vector<SectorRun>, 2> IndexRuns;  // SystemIndexRuns, BackupIndexRuns
  // The records attribute lists named for the attribute being sought, in list order: the
  // chain reads each once, and those it has read stay listed until it ends.
  std::vector<int32_t> PendingRecords;
  std::array<int32_t, 2> IndexFill{};
  int32_t IndexBufferSectors = 0;  // B of the partition being read
  double MftStartSector = 0;       // relative to the partition
  uint64_t PartitionStart = 0;     // device sector of the partition
  uint64_t PartitionSectors = 0;   // bounds the index runs read in one folder

  // Long names are joined to the short-name entry of the same record within the folder side
  // being read, whichever of the two comes first: long names still waiting for their short
  // entry, and the pair each short entry went to.
  std::unordered_map<int32_t, std::string> LongNameByRecord;
  // Record number to pair number as an open-addressing table (a slot with pair -1 is free)
  // that keeps its room from folder to folder: tens of thousands of entries a folder.
  struct RecordPair {
    int32_t record = 0;
    int32_t pair = -1;
  };
  std::vector<RecordPair> PairByRecord;
  size_t PairByRecordUsed = 0;

  // The backup side's lookup of its system pair by name: the first pair of each name in
  // [BackupNamesFirst, BackupNamesEnd), built once per backup side, as an open-addressing
  // table of pair numbers (-1 free; the names stay in the pairs).
  std::vector<int32_t> BackupNames;
  bool BackupNamesValid = false;
  int32_t BackupNamesFirst = 0;
  int32_t BackupNamesEnd = 0;
  // Which pairs of that range are the first of their name, and the pair after the last one
  // found: both sides list a folder in the same order, so that is where the next name
  // usually is.
  std::vector<uint8_t> BackupNameIsFirst;
  int32_t BackupNamesNext = 0;
};

struct FsState {
  DirModel dir;
  WalkCounters walk;
  FatState fat;
  NtfsState ntfs;
  bool OperationModeFlag = false;
};

}  // namespace vexa
