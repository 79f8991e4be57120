// The files backup: the first partition's folders and files compared, side by side, with the
// simulated backup disk, and the changes counted. Nothing is written anywhere.
#pragma once

namespace vexa {
struct Program;
}

namespace vexa::ops {

// The files backup of the first partition. The manual form ends with the report message; the
// scheduled form (ScheduleWatch 2) returns right after recording the partition's last backup.
void FilesBackup(Program& p);

}  // namespace vexa::ops
