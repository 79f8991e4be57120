// Pure parsers of NTFS on-disk structures over a byte buffer: fix-ups, the attribute walk,
// attribute lists and run lists. They read nothing from a disk (an attribute list kept in
// clusters comes through a ListReader the caller lends), so the volume reader, the bitmap
// reader, the files backup and the fuzz targets share them.
//
// Everything here is outside input: every walk ends when a length is 0 or runs past the
// structure that holds it, and nothing is read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "fs/ntfs_layout.h"
#include "model/disk_state.h"
#include "model/ops_state.h"
#include "platform/bytes.h"

namespace vexa::fs::ntfs {

// Applies the update sequence fix-ups of a multi-sector structure (a file record or an index
// buffer) of `sectors` 512-byte sectors in place. The array's offset and count come from the
// header (bytes 4 and 6); the count includes the sequence number itself, so entry k (k from 0)
// sits at offset + 2 + 2k and holds the true last two bytes of stride k, the strides being the
// structure cut in count - 1 pieces (FixupStride). No more strides are mended than the
// structure and the buffer hold, and only array entries that lie inside the first stride before
// its own last two bytes are used, so applying the fix-ups twice changes nothing. The sequence
// number is not compared with the stride ends. Returns the number of strides mended.
int ApplyFixups(uint8_t* buf, size_t size, int32_t sectors);
// The bytes each update sequence entry stands for in a structure of `structureBytes` with
// `strides` entries: the structure cut evenly, where that gives a sector size (512 to 4096
// bytes, a power of two); 512 otherwise. (The formatters write an entry for every 512 bytes
// whatever the disk's sector, so a 4,096-byte record has nine.)
size_t FixupStride(size_t structureBytes, size_t strides);

// A file record of `sectorsPerRecord` sectors at the start of `buf`: the view is at most one
// record long, and the fix-ups are applied when the record carries the "FILE" signature.
platform::Bytes PrepareRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord);

// One attribute met by the walk: its offset in the record and its (16-bit) length.
struct Attribute {
  size_t offset = 0;
  size_t length = 0;
  uint32_t type = 0;
};

// Walks the attributes of the file record in `rec` (fix-ups already applied) from the offset
// in its header, calling `visit` for each, until the end marker, a length of 0, or an attribute
// that does not fit in the record. Returns false when the record lacks the "FILE" signature.
bool WalkAttributes(platform::Bytes rec, const std::function<void(const Attribute&)>& visit);

// The most bytes a non-resident attribute list may hold: a list that claims more is damage.
// (A list of 256 KiB names over 8,000 pieces of attributes.)
constexpr size_t kMaxListBytes = 256 * 1024;

// How the attribute-list step gets the entries of a non-resident list, which lie in clusters
// rather than in the record: the parsers read no disk, so the reader that has the side's
// handle lends them a way to. One is made for each chain of records a reader follows.
struct ListReader {
  int32_t sectorsPerCluster = 0;
  // What the chain may still load: one list at its largest. A file's only list is in its
  // base record, so a damaged chain whose records each carry a list in clusters costs no
  // more than one such list.
  size_t bytesLeft = kMaxListBytes;
  // Reads the sectors of `runs` (relative to the partition, in order) into `out`, which it
  // sizes to their sum; false when any of them cannot be read.
  std::function<bool(const std::vector<SectorRun>& runs, std::vector<uint8_t>& out)> load;
};

// Where the entries of the non-resident attribute list `a` lie: the runs of its run list (from
// the offset at kRunListOffset), cut to the sectors that hold its kRealSize bytes, and that
// size. False when the size is 0 or above kMaxListBytes, when the run list starts inside the
// header or past the attribute, when a run lies before the partition or has no sectors, or
// when the runs end before the size does.
bool NonResidentListRuns(platform::Bytes rec, const Attribute& a, int32_t sectorsPerCluster,
                         std::vector<SectorRun>& runs, size_t& bytes);

// The attribute-list step: walks the entries of the attribute list `a` and appends to
// `pending`, in list order, each record named by an entry of type `soughtType` that is
// neither `self` (whose attributes the walk meets in place) nor in `pending` already. A
// resident list's entries are its value; a non-resident one's are loaded through `lists`
// (without it, or when they cannot be loaded whole within its bytesLeft, it names nothing).
void AttributeListRecords(platform::Bytes rec, const Attribute& a, uint16_t soughtType,
                          int32_t self, std::vector<int32_t>& pending,
                          ListReader* lists = nullptr);

// The same walk over entries held in [first, end) of `entries`.
void ListEntryRecords(platform::Bytes entries, size_t first, size_t end, uint16_t soughtType,
                      int32_t self, std::vector<int32_t>& pending);

// The attribute walk for the attributes of one type, taking the attribute-list step on the
// way: each attribute of type `type` goes to `visit`, and each attribute list adds to
// `pending` as AttributeListRecords does for that type (with `lists`).
void WalkAttributesOfType(platform::Bytes rec, uint32_t type, int32_t self,
                          std::vector<int32_t>& pending,
                          const std::function<void(const Attribute&)>& visit,
                          ListReader* lists = nullptr);

// Where a non-resident attribute's run list begins: right behind its name. With
// `nameOffsetFallback` (the index allocation and the volume bitmap's data), a name offset of 0
// is replaced by the word at the resident value offset's place, and when that is 0 too by 64.
size_t RunListStart(platform::Bytes rec, const Attribute& a, bool nameOffsetFallback);

// Decodes the run list that begins at `start` and may not pass `end` (the attribute's end),
// in sectors relative to the partition.
// The cluster position starts at 0; each run's signed offset moves it on; an empty offset field
// leaves it where it was. The list ends at a header byte of 0, at a length or offset field
// wider than `maxFieldBytes`, at an empty length field, or at a run that would pass `end`. Each
// run is handed to `emit` with its length and first cluster multiplied by `sectorsPerCluster`,
// as 64-bit numbers (a run that leads past 2^52 sectors ends the list); with fields of at most
// kMaxClusterRunFieldBytes, as the 32-bit values the files backup's cluster runs keep.
void DecodeRunList(platform::Bytes rec, size_t start, size_t end, int32_t sectorsPerCluster,
                   const std::function<void(const SectorRun&)>& emit,
                   unsigned maxFieldBytes = kMaxRunFieldBytes);

// The same, collected into a list (tests, fuzz targets).
std::vector<SectorRun> DecodeRuns(const uint8_t* data, size_t size, int32_t sectorsPerCluster);

// The allocated size of the attribute of `type` whose first piece (lowest cluster 0) lies in
// the file record `rec`: the bytes its clusters hold (the largest, should the record hold
// several such pieces), or 0 when it holds none. The bound of a reader that walks the runs.
uint64_t FirstPieceAllocatedBytes(platform::Bytes rec, uint32_t type);

// Which attribute's runs DecodeAttributeRuns collects.
struct RunsSought {
  uint32_t type = 0;
  int32_t self = 0;                 // the record's own number (see AttributeListRecords)
  bool nonResidentOnly = false;     // resident attributes of the type are passed over
  bool nameOffsetFallback = false;  // see RunListStart
};
// The runs of every attribute of `sought.type` in the file record `rec`, each handed to `emit`,
// with the attribute-list step for that type (adding to `pending`, as WalkAttributesOfType).
void DecodeAttributeRuns(platform::Bytes rec, const RunsSought& sought, int32_t sectorsPerCluster,
                         std::vector<int32_t>& pending,
                         const std::function<void(const SectorRun&)>& emit,
                         ListReader* lists = nullptr);


// ---------------------------------------------------------------------------------------
// A file record summed up for the files backup, which compares two sides' records field by
// field. Each list keeps the record's order; damaged attributes are left out as listed below.

// A resident standard information value of at least kMinBytes.
struct RecordTimes {
  uint64_t Modified = 0;
  uint64_t MftChanged = 0;
  uint64_t Accessed = 0;
};

// A resident file name value long enough to hold its name's length and name space.
struct RecordName {
  std::string Name;        // UTF-8: a Win32 or POSIX name decoded whole, a DOS name its low bytes
  uint8_t NameSpace = 0;
  uint16_t Attributes = 0;  // the FAT attribute bits with the folder bit folded in
  int32_t ParentRecord = 0;  // the low 32 bits of the parent's reference
  bool isShort() const { return (NameSpace & file_name::kShortNameSpace) != 0; }
};

// A data or index allocation attribute. A resident one has no runs, its Size is the value's
// length; a non-resident one's Size is the bytes in use, and its runs (in clusters, the first
// one absolute) are Runs[FirstRun, FirstRun + RunCount) of the summary.
struct RecordStream {
  uint32_t Type = 0;
  std::string Name;  // the attribute's name as its raw UTF-16 bytes (empty: unnamed)
  uint8_t NameUnits = 0;  // the name's length byte, whether or not the name lies in the attribute
  bool NonResident = false;
  uint64_t Size = 0;
  int32_t FirstRun = 0;
  int32_t RunCount = 0;
  bool unnamedData() const { return Type == kAttrData && NameUnits == 0; }
};

struct RecordSummary {
  bool IsFile = false;      // carries "FILE"; nothing else is filled without it
  bool InUse = false;       // the header's in-use flag: a free record keeps its old attributes
  uint64_t BaseRecord = 0;  // of an extension record (the record number's 48 bits), else 0
  std::vector<RecordTimes> Times;
  std::vector<RecordName> Names;
  std::vector<RecordStream> Streams;
  std::vector<NtfsRun> Runs;
};

// Sums up the file record in `rec` (fix-ups applied) into `out`, whose lists are cleared and
// keep their room (the files backup sums up every record of a volume).
void SummarizeRecord(platform::Bytes rec, RecordSummary& out);

// ---------------------------------------------------------------------------------------
// The bad-cluster file (record::kBadClusters): the runs of its named data stream.

// What one record of the bad-cluster file gives: the runs of its named data attribute, and the
// records its attribute list names for that data (never the bad-cluster record itself), in
// list order.
struct BadClusterParse {
  std::vector<BadClusterRun> runs;
  std::vector<int32_t> pending;
};

// The parser over a buffer holding one file record of `sectorsPerRecord` sectors (the
// fix-ups are applied in place). A buffer without "FILE" gives nothing. The runs alternate
// from a gap of good clusters; each odd run is one run of bad clusters, counted from the
// attribute's first cluster. A run list without an end, lengths past any partition, zero
// lengths: the walk stays inside the attribute and the runs are kept as read (the users clip
// them to the bitmap).
void ParseBadClusterRecord(uint8_t* buf, size_t size, int32_t sectorsPerRecord,
                           BadClusterParse& out, ListReader* lists = nullptr);

}  // namespace vexa::fs::ntfs
