// The files backup: the first partition's folders and files compared, side by side, with the
// simulated backup disk, and the changes counted. Nothing is written anywhere.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "fs/ntfs_record.h"
#include "fs/volume.h"
#include "model/ops_state.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

// Who started a files backup: the user (the manual form, which ends with the report) or the
// schedule (which returns right after recording the partition's last backup).
enum class Form { Manual, Scheduled };

// The files backup of the first partition, in the form given: the search, the partition's
// last backup and, in the manual form, the report (FilesBackupState::Report). The windows
// around it (the path label hidden before; the selection list, the directory view read again
// and the report's message after) are the caller's.
void FilesBackup(Program& p, Form form);

// After a files backup: the directory at the current path level read again, as it was before
// the search (the walked tree, or after an NTFS walk no pairs at all, must not stay in the
// view).
void ReloadDirectoryView(Program& p);

// The search alone, on the first partition with its drive open on both sides: the FAT walk
// and comparison for types 4 and 6, the MFT walk for type 7, nothing for any other type.
void SearchChangedFiles(Program& p);

// The FAT part. The walk reads every folder of the tree, breadth first, into the pair list;
// the comparison then counts the changes.
void FatFilesWalk(Program& p);
void CompareFatTree(Program& p);
// Marks pair `pair` 0x11 when its system chain and the backup FAT part ways.
void CompareFatChains(Program& p, int32_t pair);
// The path ("C:\DOCS\") of the walked folder whose first cluster is `start` (0: the root),
// empty when the walk has no such folder.
using FolderOfStart = std::function<std::string(int32_t start)>;
void RecordFatChange(Program& p, int32_t pair, ChangeKind kind, const FolderOfStart& folderOf);

// The NTFS part.
void NtfsFilesWalk(Program& p);
void ReadMftBitmap(Program& p, const fs::NtfsVolume& v);
// The backup side's MFT bitmap (from the backup side's record 0) into BackupMftBitmap.
void ReadBackupMftBitmap(Program& p, const fs::NtfsVolume& v);
// Over the record `record` of `v` in the system (backup) buffer, summed up into `scratch`
// (whose room the walk keeps from record to record); they only compare and count. The backup's
// record is compared with `system`, the summary ParseSystemRecord made of the same record.
void ParseSystemRecord(Program& p, const fs::NtfsVolume& v, int32_t record,
                       fs::ntfs::RecordSummary& scratch);
void CompareBackupRecord(Program& p, const fs::NtfsVolume& v, int32_t record,
                         const fs::ntfs::RecordSummary& system, fs::ntfs::RecordSummary& scratch);
// Over the record `record` in the backup buffer, in use on the backup side only: a base record
// with a DOS-space name becomes a Deleted entry.
void NoteDeletedRecord(Program& p, const fs::NtfsVolume& v, int32_t record,
                       fs::ntfs::RecordSummary& scratch);

// The report's pieces: the bytes in "#,###,###,###" (0 shown as 0) and the seconds of `ms`
// in "########0.0".
std::string GroupedBytes(double bytes);
std::string TenthsOfSeconds(uint32_t ms);
// The report from the counts and the elapsed milliseconds.
std::string FilesBackupReport(int32_t folders, int32_t files, int32_t changes, double bytes,
                              uint32_t elapsedMs);

}  // namespace vexa::ops
