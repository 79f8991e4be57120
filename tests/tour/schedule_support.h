// What the scheduler, clock and demonstration tests share: a program on a clock the test
// moves, with a volume list made to measure, and a picture box drawn as a list should be.
#pragma once

#include <QImage>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

#include "forms/pictures.h"
#include "kit/kit.h"
#include "model/clock.h"
#include "ops/schedule_times.h"
#include "platform/dates.h"
#include "shell/harness.h"
#include "support_qt/drawn_like.h"

namespace vexa::test {

// A time of day by the decimal hour and minute, as the schedule stores it.
inline double scheduledAt(int y, int mo, int d, int h, int mi) {
  return platform::DateSerial(y, mo, d) + h * ops::kHourDays + mi * ops::kMinuteDays;
}
inline double at(int y, int mo, int d, int h, int mi, int s, int ms = 0) {
  return platform::DateSerial(y, mo, d) + platform::TimeSerial(h, mi, s) + ms / 86400000.0;
}

// The tour's windows without a disk, on a ManualClock, with `partitions` volume-list entries:
// each has a backup and may be marked unless `fat12` names it (type byte 1).
struct ScheduleRun {
  explicit ScheduleRun(double now, int partitions = 1, int fat12 = -1) : run(kNoDrives) {
    auto c = std::make_unique<ManualClock>(now, 1000);
    clock = c.get();
    run.p->useClock(std::move(c));
    Program& p = *run.p;
    p.disk.VolumeList.assign(size_t(std::max(1, partitions)), Partition{});
    p.disk.PartitionCount = int16_t(partitions);
    p.Backups.assign(p.disk.VolumeList.size(), PartitionBackupState{});
    for (int i = 0; i < partitions; ++i) {
      Partition& part = p.disk.VolumeList[size_t(i)];
      part.DriveNumber = 1;
      part.PartitionFlags = kPartitionMarkable | kPartitionHasBackup;
      part.FsType = i == fat12 ? kFsFat12 : kFsFat16;
    }
  }
  Program& p() { return *run.p; }
  shell::Windows& w() { return *run.w; }
  TourRun run;
  ManualClock* clock = nullptr;
};

}  // namespace vexa::test
