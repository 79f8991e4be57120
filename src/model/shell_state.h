// The shell's and the tour's run values: paths, the two colour tables, the message dialog's
// mode and answer. Qt-free, held by Program beside the other records.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace vexa {

constexpr int kSysColourCount = 25;

struct ShellState {
  std::string AppPath;
  std::string HelpPath;
  std::string IniPath;  // never assigned: the stamp goes to the per-user file
  uint32_t MainWindowHandle = 0;

  std::array<uint32_t, kSysColourCount> SavedColours{};  // 0x00BBGGRR
  std::array<uint32_t, kSysColourCount> TourColours{};

  uint8_t MessageMode = 0;    // 0 no buttons, 1 Abort, 2 Yes and No
  uint8_t MessageAnswer = 0;  // 0 Yes or Close command, 1 No or Abort
  uint8_t MessageLines = 0;

  int32_t TourMessageState = 0;  // 0 waiting, 1 running, 2 done
};

}  // namespace vexa
