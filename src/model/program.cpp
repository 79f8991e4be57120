/*
 * Wires up the default drive map and clock, and lets either be replaced later.
 */
#include "model/program.h"

namespace vexa {

Program::Program()
    : opener(std::make_unique<platform::DriveMap>(platform::DriveMap::fromEnvironment())),
      io(opener.get()),
      clock(std::make_unique<SystemClock>()) {
  // SelectedPartition starts at 0, so selectedPartition() needs one entry.
  disk.VolumeList.resize(1);
  Backups.resize(1);
}

Program::~Program() = default;

void Program::useOpener(std::unique_ptr<platform::DeviceOpener> o) {
  opener = std::move(o);
  // io was given the old opener's raw pointer.
  io.setOpener(opener.get());
}

void Program::useClock(std::unique_ptr<Clock> c) { clock = std::move(c); }

}  // namespace vexa
