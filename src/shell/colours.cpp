#include "shell/colours.h"

#include "shell/windows.h"

namespace vexa::shell {

namespace {

constexpr uint32_t kTourScheme[kSysColourCount] = {
    0xC0C0C0,  // scroll bar
    0xC0C0C0,  // desktop (never applied)
    0x800000,  // active caption
    0x800000,  // inactive caption
    0xC0C0C0,  // menu
    0xFFFFFF,  // window
    0x000000,  // window frame
    0x000000,  // menu text
    0x000000,  // window text
    0xFFFFFF,  // caption text
    0xC0C0C0,  // active border
    0xC0C0C0,  // inactive border
    0x808080,  // application workspace
    0x800000,  // highlight
    0xFFFFFF,  // highlight text
    0xC0C0C0,  // button face
    0x808080,  // button shadow
    0x808080,  // grey text
    0x000000,  // button text
    0xFFFFFF,  // inactive caption text
    0xFFFFFF,  // button highlight
    0x000000,  // 3D dark shadow
    0xC0C0C0,  // 3D light
    0xFFFFFF,  // tooltip text
    0xFFFFFF,  // tooltip background
};

void setFrom(Windows& w, const std::array<uint32_t, kSysColourCount>& table) {
  int indexes[kSysColourCount - 1];
  uint32_t values[kSysColourCount - 1];
  int n = 0;
  for (int i = 0; i < kSysColourCount; ++i) {
    if (i == 1) continue;
    indexes[n] = i;
    values[n] = table[size_t(i)];
    ++n;
  }
  w.colours.SetSysColors(n, indexes, values);
}

}  // namespace

void SaveColours(Windows& w) {
  for (int i = 0; i < kSysColourCount; ++i)
    w.shell.SavedColours[size_t(i)] = w.colours.GetSysColor(i);
}

void FillTourColours(Windows& w) {
  for (int i = 0; i < kSysColourCount; ++i) w.shell.TourColours[size_t(i)] = kTourScheme[i];
}

void ApplyTourColours(Windows& w) { setFrom(w, w.shell.TourColours); }
void RestoreColours(Windows& w) { setFrom(w, w.shell.SavedColours); }

}  // namespace vexa::shell
