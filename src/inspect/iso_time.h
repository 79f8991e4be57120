// The times of a directory entry as ISO 8601 texts, for the JSON documents: what the texts
// show, whole (the century and the seconds the display leaves out).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace vexa::inspect {

// The modification time of an entry's ModifiedStamp, in local time as the program shows it:
// "2027-01-04T20:47:00" for a FAT stamp (the volume keeps local time, with no zone), and with
// the offset of TZ at that moment for an NTFS file time ("2027-01-04T20:47:13+01:00"). None
// for a stamp that names no time (a FAT month 0, an NTFS time the system cannot convert, a
// year past 9999).
std::optional<std::string> ModifiedIso(uint64_t stamp, bool ntfs);
// A FAT entry's access date word as "2027-01-04"; none for a word that names no date.
std::optional<std::string> FatDateIso(uint16_t word);

}  // namespace vexa::inspect
