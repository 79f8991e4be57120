// The automatic backup's run values beside ProgramState's schedule (ScheduleFlags and
// NextBackup): the caption the minimized main window shows, and the flags the clock and the
// tour's demonstration hand to each other. Qt-free, held by Program.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {

// ScheduleFlags: the frequency in bits 0 to 3, and two switches.
constexpr uint16_t kFrequencyMask = 0x000F;
constexpr uint16_t kMonthly = 1;
constexpr uint16_t kWeekly = 2;
constexpr uint16_t kDaily = 4;
constexpr uint16_t kHourly = 8;
constexpr uint16_t kScheduleFiles = 0x80;     // clear: a full backup
constexpr uint16_t kScheduleEnabled = 0x100;

// ScheduleWatch: what the one-second tick does besides keeping the clock.
constexpr uint8_t kWatchArmed = 0;
constexpr uint8_t kWatchIdle = 1;
constexpr uint8_t kWatchRunning = 2;

struct ScheduleState {
  // "VexaCopy - " and the time of NextBackup; the main window's caption while minimized.
  std::string MinimizedCaption;
  // Set once the minimized caption is up, until the next scheduled backup ends.
  bool TaskbarCaptionShown = false;
  // Set when a scheduled backup has finished (the demonstration waits for it).
  bool ScheduledBackupDone = false;
  // While the demonstration waits for its backup, a due minute that passed without a tick
  // still runs it at the next tick: the tour must not wait for ever.
  bool DemonstrationWaiting = false;
  // The days of the present month, as the scheduler dialog's day spin wraps them.
  int16_t DaysInMonth = 31;
  // The day of the month a monthly schedule was set to (1 to 31; 0 before one was chosen). The
  // schedule falls on the month's last day in a shorter month and comes back to this day after.
  int16_t MonthlyDay = 0;
  // The monotonic tick count when the demonstration armed its schedule, and the milliseconds
  // until the due time from then: a wall clock set back meanwhile does not keep it waiting.
  uint32_t DemonstrationArmedTick = 0;
  uint32_t DemonstrationDueMs = 0;
};

}  // namespace vexa
