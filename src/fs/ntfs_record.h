// Pure parsers of NTFS on-disk structures over a byte buffer: fix-ups, the attribute walk,
// attribute lists and run lists. They read nothing from a disk, so the volume reader, the
// bitmap reader, the files backup and the fuzz targets share them.
//
// Everything here is outside input: every walk ends when a length is 0 or runs past the
// structure that holds it, and nothing is read outside the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "fs/ntfs_layout.h"
#include "model/disk_state.h"
#include "platform/bytes.h"

namespace vexa::fs::ntfs {

// Applies the update sequence fix-ups of a multi-sector structure (a file record or an index
// buffer) in place. The array's offset and count come from the header (bytes 4 and 6); the
// count includes the sequence number itself, so entry k (k from 0) sits at offset + 2 + 2k and
// holds the true last two bytes of sector k. At most `sectors` sectors are mended, never more
// than the buffer holds, and only array entries that lie inside the first sector before its own
// last two bytes are used, so applying the fix-ups twice changes nothing. The sequence number
// is not compared with the sector ends. Returns the number of sectors mended.
int ApplyFixups(uint8_t* buf, size_t size, int32_t sectors);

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

// The attribute-list step: walks the entries of the (resident) attribute list `a` and appends
// to `pending`, in list order, each record named by an entry of type `soughtType` that is
// neither `self` (whose attributes the walk meets in place) nor in `pending` already.
void AttributeListRecords(platform::Bytes rec, const Attribute& a, uint16_t soughtType,
                          int32_t self, std::vector<int32_t>& pending);

// The attribute walk for the attributes of one type, taking the attribute-list step on the
// way: each attribute of type `type` goes to `visit`, and each attribute list adds to
// `pending` as AttributeListRecords does for that type.
void WalkAttributesOfType(platform::Bytes rec, uint32_t type, int32_t self,
                          std::vector<int32_t>& pending,
                          const std::function<void(const Attribute&)>& visit);

// Where a non-resident attribute's run list begins: right behind its name. With
// `nameOffsetFallback` (the index allocation and the volume bitmap's data), a name offset of 0
// is replaced by the word at the resident value offset's place, and when that is 0 too by 64.
size_t RunListStart(platform::Bytes rec, const Attribute& a, bool nameOffsetFallback);

// Decodes the run list that begins at `start` and may not pass `end` (the attribute's end),
// in sectors relative to the partition (32-bit arithmetic, wrapping).
// The cluster position starts at 0; each run's signed offset moves it on; an empty offset field
// leaves it where it was. The list ends at a header byte of 0, at a length or offset field
// wider than 4 bytes, at an empty length field, or at a run that would pass `end`. Each run is
// handed to `emit` with its length and first cluster multiplied by `sectorsPerCluster`.
void DecodeRunList(platform::Bytes rec, size_t start, size_t end, int32_t sectorsPerCluster,
                   const std::function<void(const SectorRun&)>& emit);

// The same, collected into a list (tests, fuzz targets).
std::vector<SectorRun> DecodeRuns(const uint8_t* data, size_t size, int32_t sectorsPerCluster);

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
                         const std::function<void(const SectorRun&)>& emit);

}  // namespace vexa::fs::ntfs
