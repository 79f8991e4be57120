// The status text of a partition as the selection lists show it.
#pragma once

#include <string>

namespace vexa {
struct Program;
}

namespace vexa::views {

// Why a volume is not read ("FAT12 format not supported", "exFAT format not supported", ...:
// UnsupportedFormatText), "Backup data not available", "INI data not available" or
// "Last Backup - " with the date and time of the partition's last backup.
std::string PartitionStatusText(const Program& p, int index);

}  // namespace vexa::views
