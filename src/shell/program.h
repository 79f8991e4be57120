// The program's state: one Program object owns every record the subsystems share.
// Qt-free, so that the inspector, the fuzz targets and the benchmarks use the model
// without a display.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "disk/disk_state.h"
#include "fs/fs_state.h"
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

struct PartitionBackupState {
  uint16_t Marks = 0;  // 4 selected for backup, 8 in the automatic backup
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

// The window steps that a load or an operation reports while it reads. The window side
// implements them; the inspector, tests and benchmarks leave them empty.
class UiHooks {
 public:
  virtual ~UiHooks() = default;
  // Label1 made visible, showing text, refreshed.
  virtual void showPathLabel(const std::string& /*text*/) {}
  // The main window's Close command (system menu position 6).
  virtual void setMainCloseEnabled(bool /*enabled*/) {}
  // The main window's pointer: hourglass while busy, else the arrow.
  virtual void setBusyPointer(bool /*busy*/) {}
  // The panes' scroll bar value becomes 0.
  virtual void resetPaneScroll() {}
  // Legend1's caption.
  virtual void setCapacityLegend(const std::string& /*text*/) {}
};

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

  int32_t MajorVersion = 4;
  int32_t PlatformId = 2;
  int16_t TourPage = 0;
  bool DialogReady = false;
  uint8_t ScheduleWatch = 1;

  UiHooks* ui = &noHooks;

  // Uses another opener (tests: a fixture image or a wrapped device).
  void useOpener(std::unique_ptr<platform::DeviceOpener> o);

  Partition& partition(int i) { return disk.VolumeList[size_t(i)]; }
  Partition& selectedPartition() { return partition(State.SelectedPartition); }
  Partition& currentPartition() { return partition(fs.dir.CurrentPartition); }

 private:
  UiHooks noHooks;
};

}  // namespace vexa
