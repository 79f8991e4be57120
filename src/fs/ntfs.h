// The NTFS reader of both sides: MFT maps, records, run lists and index buffers.
//
// Every step works on one side (its handle, buffer, map and index runs); the few places where
// the system and backup sides differ are explicit branches. Sector numbers are relative to
// the partition; the partition's first sector is added when a sector is read.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/ntfs_record.h"
#include "fs/volume.h"
#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa {
struct Program;
}

namespace vexa::fs {

// The two NTFS loads of the directory model (the drive is open, BackupHandle set). A volume
// whose record or index-buffer size is 0 (none a volume can have) loads empty, reading nothing.
void LoadNtfsRoot(Program& p);
void LoadNtfsFolder(Program& p);

// Writes the reader's values of a partition record into the program's state (sectors per
// cluster and per record, per index buffer, the MFT's first sector, the partition's first
// sector) and returns them as the volume the steps below take.
NtfsVolume UseNtfsPartition(Program& p, const Partition& part);

// MFT maps. The system side also collects MftBitmapRuns.
void ReadSystemMftMap(Program& p, const NtfsVolume& v);
void ReadBackupMftMap(Program& p, const NtfsVolume& v);
// The runs of the MFT's own bitmap as the backup side's record 0 gives them, its extension
// records found through the backup map (built first); the system side's are MftBitmapRuns.
std::vector<SectorRun> ReadBackupMftBitmapRuns(Program& p, const NtfsVolume& v);
// Whether the side's map was built for `part` (its drive, first sector and MFT).
bool MftMapIsOf(const Program& p, Side side, const Partition& part);
// Takes the partition's values (UseNtfsPartition) and builds the side's map for it unless the
// map is its own already: the readers that find extension records through a map (the volume
// bitmap's, the bad-cluster file's) must not use the map of the partition shown last. The
// side's handle is open. Returns the partition's volume.
NtfsVolume UseOwnMftMap(Program& p, Side side, const Partition& part);

// The partition-relative first sector of MFT record `record` through the side's map: the
// last extent whose FirstRecord is not above the record. With an empty map (record 0 was
// unreadable or had no data attribute), or a record below every extent, the MFT is taken to
// be contiguous from its first sector, which is where the first records of every MFT lie.
double RecordToSector(const Program& p, Side side, const NtfsVolume& v, int32_t record);
// Reads one record through the side's map into the side's buffer.
void ReadRecord(Program& p, Side side, const NtfsVolume& v, int32_t record);

// Follows the extension records that attribute lists name: reads each record of
// PendingRecords, in order, through the side's map into the side's buffer and calls `parse`,
// which may add more to the list. Each record is read once, and so is each place a damaged
// map lays several records over. Leaves PendingRecords empty. The records are `v`'s.
void FollowPendingRecords(Program& p, Side side, const NtfsVolume& v,
                          const std::function<void()>& parse);

// The attribute lists' reader for one chain of records on one side: a non-resident list's
// sectors are read through the side's handle into a buffer of their own (the record being
// parsed stays in the side's buffer), relative to the volume's start. A run that passes the
// volume's sectors (0: unknown) or the device's end, or a read that fails or comes back
// short, gives no entries. The record read's result (LastResult, BytesRead) is left as it was.
ntfs::ListReader SideListReader(Program& p, Side side, const NtfsVolume& v);

// Record parsers over the side's buffer (signature test and fix-ups first). A non-resident
// attribute list is read through `lists`; without it only resident lists are followed.
void ParseMftDataRuns(Program& p, Side side, const NtfsVolume& v,
                      ntfs::ListReader* lists = nullptr);
void ParseMftBitmapRuns(Program& p, const NtfsVolume& v, ntfs::ListReader* lists = nullptr);
// Adds the runs of the folder's index allocation to the side's IndexRuns, and takes the
// allocated size its first piece gives into IndexAllocatedSectors.
void ParseIndexAllocationRuns(Program& p, Side side, const NtfsVolume& v, int32_t folderRecord,
                              ntfs::ListReader* lists = nullptr);
// Reads the side's index runs buffer by buffer, no more sectors than the allocation's allocated
// size gives (IndexAllocatedSectors), and hands each buffer on, each once.
void ReadIndexBuffers(Program& p, Side side, const NtfsVolume& v);

// The folder sequence of one side: the side's buffer holds the folder's own record, read
// from `recordSector` (partition-relative).
void ReadFolderSide(Program& p, Side side, const NtfsVolume& v, int32_t folderRecord,
                    double recordSector);

// Index entries (ntfs_index.cpp).
// Starts one side of one folder: forgets the long names and short entries of the last one.
void BeginFolderSide(Program& p, Side side);
// Ends one side of one folder: each long name that did not join its record's short-name entry
// (the record's Win32 name does, every further name stands alone) becomes a pair of its own
// (on the backup side joined to the system pair of its name).
void EndFolderSide(Program& p, Side side);
// Decodes the index roots of the folder record in the side's buffer; may add to
// PendingRecords from an attribute list (a non-resident one through `lists`).
void ParseIndexRoot(Program& p, Side side, const NtfsVolume& v, int32_t folderRecord,
                    ntfs::ListReader* lists = nullptr);
// Decodes one index buffer of `sectors` sectors in the side's buffer.
void ParseIndexBuffer(Program& p, Side side, int32_t sectors);

// A name of an index entry, as UTF-8. A long name (Win32 or POSIX) is its UTF-16 units
// decoded whole (an unpaired surrogate gives U+FFFD). A short name (DOS) keeps the low byte
// of each unit, the bytes from 97 up but for the tilde lowered by 32, each byte the character
// of its code.
std::string DecodeIndexName(platform::Bytes b, size_t nameOffset, unsigned length, bool shortName);
// The date and time texts of a file time, in local time, the year within its century (from
// 2100 on, whole). A time the system cannot convert gives two empty texts.
void FileTimeTexts(uint64_t fileTime, std::string* dateText, std::string* timeText);

}  // namespace vexa::fs
