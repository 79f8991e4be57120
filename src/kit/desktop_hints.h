// What a form's design asks of the window manager, in the terms an EWMH window manager reads:
// the Motif hints, the window type, the extra window states and the owner a dialog belongs to.
// Qt's own mapping of window flags gives a window without a control box every function (Motif
// "all"), and no Qt flag says "leave me out of the taskbar" or "no minimise button" in a way
// that every window manager honours, so the kit writes these properties itself.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class QWidget;

namespace vexa::kit {

enum class BorderStyle;

// The design properties that decide the decorations.
struct DecorationDesign {
  BorderStyle border;
  bool controlBox = true;
  bool minButton = true;
  bool maxButton = true;
  bool showInTaskbar = true;
  // Shown maximized: the window manager must be let resize it to fit the work area (a fixed
  // border's size hints keep the user from resizing it once it is restored).
  bool maximized = false;
};

// Motif's _MOTIF_WM_HINTS bits (flags, functions, decorations).
namespace mwm {
constexpr uint32_t kFlagFunctions = 1, kFlagDecorations = 2;
constexpr uint32_t kFuncResize = 2, kFuncMove = 4, kFuncMinimize = 8, kFuncMaximize = 16,
                   kFuncClose = 32;
constexpr uint32_t kDecorBorder = 2, kDecorResizeH = 4, kDecorTitle = 8, kDecorMenu = 16,
                   kDecorMinimize = 32, kDecorMaximize = 64;
}  // namespace mwm

struct DesktopHints {
  uint32_t motifFlags = 0, motifFunctions = 0, motifDecorations = 0;
  // _NET_WM_WINDOW_TYPE atoms in order of preference; empty: Qt's own choice stays.
  std::vector<std::string> windowTypes;
  // _NET_WM_STATE atoms added to Qt's own (above, modal).
  std::vector<std::string> extraStates;
};

DesktopHints HintsFor(const DecorationDesign& d);

// Writes the hints on the form's native window (X11 only; elsewhere nothing happens). Called
// while the window is created but not yet mapped, since window managers read most of these
// only when they take a window on.
void ApplyDesktopHints(QWidget* window, const DesktopHints& h);
// Makes a shown window belong to `owner` (WM_TRANSIENT_FOR): the window manager keeps it
// above its owner. Written after the window is mapped, since Qt clears it when mapping a
// window of the normal kind.
void SetWindowOwner(QWidget* window, QWidget* owner);
// Whether an EWMH window manager runs on the display (it places, sizes and maximizes the
// windows; without one the program must do it itself).
bool WindowManagerRuns();

}  // namespace vexa::kit
