// The values of an operation while it runs and after: the progress map's block arithmetic and
// the operation clock, the phase clock, the bad-cluster runs and the integrity check's
// outcome. Names, widths and meanings are the data model's.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/texts.h"

namespace vexa {

struct ProgressState {
  int32_t UnitCount = 0;       // units the operation steps over: clusters, or tracks
  int32_t BlockSize = 0;       // units per cell
  int32_t BlockCount = 0;      // cells of the blank map
  int32_t BlockUnitsLeft = 0;  // units still missing before the current cell is complete
  int32_t UnitsRemaining = 0;  // the units-left line
  int32_t UnitsDone = 0;
  int32_t UnitsTotal = 0;      // the units that make 100 percent
  int16_t BarPosition = 0;     // 0 .. 304
  int32_t StepUnits = 1;       // units of one StepCopy: 1 or 8
  int16_t MapColumn = 0;       // the cell the next completed block fills
  int16_t MapRow = 0;
  uint32_t OperationStartTick = 0;
  int16_t ElapsedSeconds = 0;  // whole seconds shown; -1 before the integrity check's first
  int16_t ElapsedHours = 0;
  int16_t ElapsedMinutes = 0;
  int16_t ElapsedRest = 0;     // the seconds of the minute
  int16_t ShownDay = 0;        // the day and minute last written into the Date and Time boxes
  int16_t ShownMinute = 0;
  int32_t UsedClusterCount = 0;  // CountUsedClusters' result
  int64_t StepCalls = 0;       // StepCopy calls since the last blank map (the inspector's Steps)
};

// One run of bad clusters of an NTFS partition.
struct BadClusterRun {
  int32_t FirstCluster = 0;
  int32_t Clusters = 0;
};

// One change the files backup counted, for the files log.
enum class ChangeKind : uint8_t {
  Content,   // FAT: the entry itself changed (or is new)
  Access,    // FAT: only the last-access date changed; the subject is the folder
  Deletion,  // on the backup side only (a FAT entry, an NTFS record); the subject is the folder
  Record,    // NTFS: the file record differs (ChangeFlags say how), or is new
};

struct ChangeEntry {
  int16_t Partition = 0;
  std::string Name;
  // The folder the subject lies in, as a path ("C:\DOCS\"); empty for the root itself, or
  // where the walk found no way up to the root.
  std::string Folder;
  uint16_t Attributes = 0;
  std::string DateText;
  std::string TimeText;
  double Size = 0;  // the bytes the change adds to BytesChanged
  // FAT: the used entry's Start and ParentStart. NTFS: the record number and its first run.
  int32_t Start = 0;
  int32_t ParentStart = 0;
  ChangeKind Kind = ChangeKind::Content;
  uint16_t ChangeFlags = 0;  // NTFS
  int32_t RunCount = 0;      // NTFS
};

// The runs of one non-resident data or index-allocation attribute of an NTFS entry: the
// backup record's attribute of the same type and name is compared with these.
// (Its fields and the entry's below are laid out widest first: the files backup keeps one
// entry a file record of the volume, a million of them on a large one.)
struct NtfsRunGroup {
  SharedText Name;  // the attribute's name, as its raw UTF-16 bytes (mostly none)
  uint32_t Type = 0;
  int32_t FirstRun = 0;
  int32_t RunCount = 0;
  bool Matched = false;  // the backup record had it
};

struct NtfsRun {
  int32_t RunLength = 0;  // clusters
  int32_t RunStart = 0;   // first cluster, absolute
};

// One MFT file record as the files backup reads it from the system side.
struct NtfsEntry {
  std::string ShortName;
  std::string LongName;
  uint64_t ModifiedTime = 0;
  uint64_t MftChangedTime = 0;
  uint64_t AccessedTime = 0;
  // The unnamed data stream's real size, and whether its content changed (a different last
  // write or different runs): what a changed entry adds to BytesChanged.
  double DataSize = 0;
  int32_t RecordNumber = 0;
  int32_t ParentRecord = 0;
  int32_t RunCount = 0;
  int32_t FirstRun = 0;
  int32_t FirstGroup = 0;  // in NtfsRunGroups
  int32_t GroupCount = 0;
  uint16_t Attributes = 0;
  uint16_t ChangeFlags = 0;
  bool DataChanged = false;
  // In use on the backup side only: the entry is the backup's record of a file deleted since.
  bool Deleted = false;
  // The record has no name in the DOS name space: ShortName, Attributes and ParentRecord are
  // those of its (last) long name, and the backup's long name is compared as a short one is.
  bool NamedByLong = false;
};

struct FilesBackupState {
  int32_t ChangeCount = 0;
  double BytesChanged = 0;
  int32_t LastChangeParent = -1;
  uint32_t EndTick = 0;
  std::vector<ChangeEntry> ChangeList;
  std::vector<NtfsEntry> NtfsEntries;  // NtfsEntryCount (WalkCounters) in use
  int32_t CurrentNtfsEntry = -1;
  std::vector<NtfsRun> NtfsRuns;
  std::vector<NtfsRunGroup> NtfsRunGroups;
  std::vector<uint8_t> MftBitmap;
  std::vector<uint8_t> BackupMftBitmap;  // the backup side's, where deletions show
  // The report as it was last shown (the inspector prints it; the scheduled form has none).
  std::string Report;
  // When the last files backup, manual or scheduled, started (a date value); 0 before any.
  double LastRun = 0;
};

struct OperationState {
  uint32_t PhaseStartTick = 0;  // the start of a verify, copy or check body
  double BackupStartTime = 0;   // becomes the partition's LastBackup
  std::vector<BadClusterRun> BadClusterRuns;  // storage kept; BadClusterRunCount in use
  int32_t BadClusterRunCount = 0;
  std::vector<uint8_t> BadClusterBitmap;  // laid out like VolumeBitmap
  int16_t IntegrityFailures = 0;
  std::string IntegrityResult;
  std::vector<uint8_t> CheckBitmap;
  std::vector<uint8_t> CheckBuffer;  // the one buffer the check reads clusters into
  // What the last integrity check read, for the inspector and the benchmarks.
  uint64_t CheckReads = 0;
  uint64_t CheckBytes = 0;
  FilesBackupState files;
};

}  // namespace vexa
