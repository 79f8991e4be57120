// The two-sided directory model, and the per-side state of the FAT and NTFS readers.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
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
  // The modification time the texts were made from, as the volume keeps it, whole (the texts
  // drop the century and the seconds): an NTFS file time (100 ns units since 1601, UTC), or
  // a FAT slot's date word in bits 16 to 31 and its time word in bits 0 to 15 (local time).
  uint64_t ModifiedStamp = 0;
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

// One side's first FAT (SystemFat, BackupFat), read through a bounded cache of its sectors:
// blocks of kFatBlockSectors sectors are read on first use and at most kFatCacheBlocks of them
// are held, so that a FAT as large as a boot sector may claim (2^28 entries) costs a few MiB.
struct FatCopy {
  static constexpr uint32_t kFatBlockSectors = 128;  // 64 KiB
  static constexpr size_t kFatCacheBlocks = 64;      // 4 MiB a side
  uint64_t Entries = 0;     // the copy's entries: cluster numbers below it
  uint32_t EntryBytes = 2;  // 2 (FAT16) or 4 (FAT32, the top four bits as stored)
  // False: every entry reads 0 (a side not read, a FAT that does not lie on the device).
  bool FromDevice = false;
  // The backup side that shares the system side's handle reads through the system's copy.
  bool SharesSystem = false;
  double FirstSector = 0;  // the FAT's first device sector
  uint64_t Sectors = 0;    // the sectors that hold the entries, all on the device
  struct Held {
    uint64_t Block = 0;
    uint64_t LastUse = 0;
    std::vector<uint8_t> Bytes;
  };
  std::vector<Held> Blocks;
  std::vector<int32_t> SlotOfBlock;  // block number to its index in Blocks, -1 when not held
  uint64_t Uses = 0;
  int32_t LastSlot = -1;  // the block the last entry came from
};

// Two bits a cluster, 0 until set, in pages made on first use: a walk over a volume of
// millions of clusters keeps a quarter byte for each cluster it passed, and a FAT that claims
// 2^28 entries costs no more than the pages of the clusters visited.
class ClusterMarks {
 public:
  uint8_t get(uint32_t c) const {
    const size_t page = c >> kPageShift;
    if (page >= pages_.size() || !pages_[page]) return 0;
    const uint32_t at = c & kPageMask;
    return uint8_t((pages_[page][at >> 2] >> ((at & 3) * 2)) & 3);
  }
  void set(uint32_t c, uint8_t mark) {
    const size_t page = c >> kPageShift;
    if (page >= pages_.size()) pages_.resize(page + 1);
    if (!pages_[page]) {
      pages_[page] = std::make_unique<uint8_t[]>(kPageBytes);  // zeroed
      ++marked_pages_;
    }
    uint8_t& b = pages_[page][(c & kPageMask) >> 2];
    const int shift = int(c & 3) * 2;
    b = uint8_t((b & ~(3 << shift)) | ((mark & 3) << shift));
  }
  // Every mark back to 0, and the pages' storage given back.
  void clear() {
    std::vector<std::unique_ptr<uint8_t[]>>().swap(pages_);
    marked_pages_ = 0;
  }
  size_t pagesInUse() const { return marked_pages_; }
  // The clusters with a mark.
  size_t marked() const {
    size_t n = 0;
    for (const auto& page : pages_)
      if (page)
        for (size_t i = 0; i < kPageBytes; ++i)
          for (int k = 0; k < 8; k += 2) n += ((page[i] >> k) & 3) != 0;
    return n;
  }
  static constexpr uint32_t kClustersPerPage = 4096;

 private:
  static constexpr int kPageShift = 12;
  static constexpr uint32_t kPageMask = kClustersPerPage - 1;
  static constexpr size_t kPageBytes = kClustersPerPage / 4;
  std::vector<std::unique_ptr<uint8_t[]>> pages_;
  size_t marked_pages_ = 0;
};

struct FatState {
  std::array<FatCopy, 2> Fat;  // [System] SystemFat, [Backup] BackupFat
  // The directory being parsed is a FAT32 volume's: its slots carry the high half of the
  // first cluster too.
  bool Wide = false;
  // The volume-list index whose root load filled each copy, -1 when another step filled it
  // (or it was released): a folder load reads the copies again unless they are its own.
  std::array<int32_t, 2> FatPartition{-1, -1};
  int32_t FatEntryCount = 0;
  int32_t BackupOnlyState = 0;
  // The clusters a folder load has passed on each side: a chain ends where it comes back to
  // one. The files backup's walk keeps them for the whole walk (KeepPassed), so that no
  // cluster is read twice however the folders' chains cross.
  std::array<std::unordered_set<uint32_t>, 2> ChainPassed;
  bool KeepPassed = false;
  // The chain comparison's verdicts by cluster (1: no difference from there on, 2: the copies
  // part ways from there on), kept for one comparison of the tree: each cluster is compared
  // once, however many entries' chains pass it.
  ClusterMarks ChainVerdict;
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
  // The sectors each side's index allocation holds by its allocated size: what its runs read.
  std::array<int64_t, 2> IndexAllocatedSectors{};
  // The records attribute lists named for the attribute being sought, in list order: the
  // chain reads each once, and those it has read stay listed until it ends.
  std::vector<int32_t> PendingRecords;
  std::array<int32_t, 2> IndexFill{};
  int32_t IndexBufferSectors = 0;  // B of the partition being read
  double MftStartSector = 0;       // relative to the partition
  uint64_t PartitionStart = 0;     // device sector of the partition
  uint64_t PartitionSectors = 0;   // bounds the index runs read in one folder

  // A folder side's names are joined by the record they name (the index entry's 48-bit file
  // reference), wherever its entries stand in the index: the record's Win32 name goes to the
  // pair of its short-name entry (its DOS twin), and every other long name of the record in
  // the folder becomes a pair of its own when the side ends. The long names parked until
  // then, in index order, with what their entry would show:
  struct ParkedLongName {
    uint64_t record = 0;
    std::string name;
    uint16_t attributes = 0;
    uint64_t modified = 0;
    uint32_t size = 0;
    bool taken = false;  // a Win32 name whose twin came after it
  };
  std::vector<ParkedLongName> ParkedLongNames;
  // Record to its first pair and its Win32 name parked for it, as an open-addressing table
  // (a slot with record kNoRecord is free) that keeps its room from folder to folder: tens
  // of thousands of entries a folder. Slots come from all the record's bits, mixed with a
  // key drawn once, so that no choice of record numbers piles them into one run of slots.
  static constexpr uint64_t kNoRecord = ~uint64_t(0);
  struct RecordJoin {
    uint64_t record = kNoRecord;
    int32_t pair = -1;        // the pair of its first short-name entry
    int32_t parkedTwin = -1;  // its first Win32 name parked and not yet taken, or -1
  };
  std::vector<RecordJoin> JoinByRecord;
  size_t JoinByRecordUsed = 0;
  uint64_t JoinKey = 0;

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
