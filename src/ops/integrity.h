// The backup integrity check: the partition's allocation data and every used cluster read
// from the backup side, stopping at the first read that fails; and the next check's date.
#pragma once

#include <cstdint>
#include <string>

#include "model/disk_state.h"

namespace vexa {
struct Program;
}

namespace vexa::ops {

// IntegrityFrequency values.
constexpr uint16_t kCheckMonthly = 1;
constexpr uint16_t kCheckWeekly = 2;
constexpr uint16_t kCheckDaily = 4;
constexpr uint16_t kCheckAlways = 8;

// The check of the partition at `partition` (the tour's is 0, C:), written into the integrity
// dialog that the caller has shown and closes afterwards: leaves IntegrityFailures and
// IntegrityResult, the next check's date and IntegrityCheckSeconds. A volume whose file system
// the program does not read is not read: its result says it cannot be, and no failure is
// counted.
void CheckBackupIntegrity(Program& p, int partition = 0);

// The reads of the check over CurrentPartition, on the backup side's own handle (opened and
// closed here). True when every read succeeded; a failure writes the result line and counts
// in IntegrityFailures. CheckReads and CheckBytes count what was read.
bool CheckFatIntegrity(Program& p);
bool CheckNtfsIntegrity(Program& p);

// CheckBitmap from the volume bitmap's runs as record 6 on the backup side gives them (through
// the backup MFT map, which the caller has built for `part`); false when the record or a run
// cannot be read.
bool ReadCheckBitmap(Program& p, const Partition& part);

// Label6 from the whole seconds since PhaseStartTick, when they differ from the ones shown.
void UpdateCheckElapsed(Program& p);

// The next check's date after a check on `today` (a date value; its time of day is dropped):
// a month of days, a week or a day on, by the frequency; `current` for Always (and for a
// frequency the dialog does not offer).
double NextCheckDate(uint16_t frequency, double today, double current);
// Text1 of the schedule view: " Next Backup" with no date or under Always, else a blank and
// the date as " dddd - mmmm d, yyyy".
std::string NextCheckText(const Program& p);

// "Bad clusters were detected" line for a drive letter.
std::string CheckFailureText(int partition);
// The result line of a check of a volume whose file system the program does not read: that
// it cannot be read, and why (" Logical Backup drive D: cannot be read: exFAT format not
// supported").
std::string CannotReadText(int partition, const Partition& part);

}  // namespace vexa::ops
