// The program's state: one Program object owns every record the subsystems share.
// Qt-free, so that the inspector, the fuzz targets and the benchmarks use the model
// without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "model/clock.h"
#include "model/disk_state.h"
#include "model/fs_state.h"
#include "model/ops_state.h"
#include "model/schedule_state.h"
#include "model/shell_state.h"
#include "model/tour_page.h"
#include "model/views.h"
#include "platform/dates.h"
#include "platform/device.h"

namespace vexa {

struct ProgramState {
  uint32_t Options = 0;
  int16_t SelectedPartition = 0;
  int16_t ScheduleListRow = 0;
  int16_t ScheduleListTop = 0;
  uint16_t ScheduleFlags = 0;
  double NextBackup = 0;
  uint32_t WindowMode = 0;  // 0 full, 2 compact
  uint16_t IntegrityFrequency = 0;
  double NextIntegrityCheck = 0;
  int32_t IntegrityCheckSeconds = 0;
};

// PartitionBackupState::Marks bits.
constexpr uint16_t kMarkSelected = 4;   // selected for backup
constexpr uint16_t kMarkAutomatic = 8;  // in the automatic backup

struct PartitionBackupState {
  uint16_t Marks = 0;  // kMark* bits
  double LastBackup = 0;
  int32_t VerifySeconds = 0;
  int32_t BackupSeconds = 0;
};

// Pane and list values that the loads touch (the panes themselves live in views/).
struct ViewState {
  int16_t PaneRows = 19;
  int16_t VisibleRows = 0;
  int16_t PaneRow = 0;
  bool LongNameShown = false;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
  int16_t MapRows = 31;
  int32_t MapCapacity = 31 * 77;
};

// The rows of the panes and of the progress map in the main window's layout for a major
// version; the map is 77 cells wide.
struct VersionRows {
  int16_t paneRows, mapRows;
};
constexpr VersionRows RowsForVersion(int32_t majorVersion) {
  return majorVersion == 4 ? VersionRows{19, 31} : VersionRows{21, 34};
}

struct Program {
  Program();
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // Devices: the opener (the drive map by default) and the handle table over it.
  std::unique_ptr<platform::DeviceOpener> opener;
  platform::Win32Io io;

  ProgramState State;
  std::vector<PartitionBackupState> Backups;  // one per VolumeList entry
  DiskState disk;
  FsState fs;
  ViewState view;
  // The running operation's progress values, and what the operations keep between steps.
  ProgressState progress;
  OperationState ops;

  int32_t MajorVersion = 4;
  int32_t PlatformId = 2;
  int16_t TourPage = 0;  // a TourPage::Page
  bool DialogReady = false;
  uint8_t ScheduleWatch = kWatchIdle;  // kWatch*
  ScheduleState schedule;

  // The shell's and the tour's run values (paths, colour tables, the message dialog's mode).
  ShellState shell;

  // The present time and the ticks: the system's, or a test's (useClock).
  std::unique_ptr<Clock> clock;
  // Weekday and month names for the date patterns; English until the windows install the
  // locale's.
  platform::DateNames dateNames;

  // What the core shows while it works; empty until the windows install theirs.
  LoadView* loadView = &noLoadView;
  ProgressView* progressView = &noProgressView;
  IntegrityView* integrityView = &noIntegrityView;

  // Uses another opener (tests: a fixture image or a wrapped device).
  void useOpener(std::unique_ptr<platform::DeviceOpener> o);
  // Uses another clock (tests: a ManualClock).
  void useClock(std::unique_ptr<Clock> c);
  double Now() { return clock->Now(); }
  uint32_t GetTickCount() { return clock->GetTickCount(); }

  Partition& partition(int i) { return disk.VolumeList[size_t(i)]; }
  Partition& selectedPartition() { return partition(State.SelectedPartition); }
  Partition& currentPartition() { return partition(fs.dir.CurrentPartition); }

 private:
  LoadView noLoadView;
  ProgressView noProgressView;
  IntegrityView noIntegrityView;
};

}  // namespace vexa
