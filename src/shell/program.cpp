/*
 * Builds the shared state and joins the handle table to the opener that Program owns.
 */
#include "shell/program.h"

namespace vexa {

Program::Program()
    : opener(std::make_unique<platform::DriveMap>(platform::DriveMap::fromEnvironment())),
      io(opener.get()) {
  // One entry each, so index 0 is valid before any disk is read.
  disk.VolumeList.resize(1);
  Backups.resize(1);
}

Program::~Program() = default;

void Program::useOpener(std::unique_ptr<platform::DeviceOpener> o) {
  opener = std::move(o);
  io.setOpener(opener.get());
}

}  // namespace vexa
