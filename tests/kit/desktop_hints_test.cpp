// What each kind of form design asks of the window manager.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/desktop_hints.h"
#include "kit/form.h"

namespace vexa::kit {
namespace {

using namespace mwm;

struct Case {
  const char* what;
  DecorationDesign d;
  uint32_t functions, decorations;
  const char* firstType;  // nullptr: Qt's own type stays
  bool skipTaskbar;
};

const Case kCases[] = {
    // The main window: fixed single border, every button.
    {"main window", {BorderStyle::FixedSingle, true, true, true, true},
     kFuncMove | kFuncMinimize | kFuncMaximize | kFuncClose,
     kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize | kDecorMaximize, nullptr, false},
    // The tour: no control box, so no button and no close.
    {"tour window", {BorderStyle::Sizable, false, false, false, true}, kFuncMove | kFuncResize,
     kDecorBorder | kDecorTitle | kDecorResizeH, "_NET_WM_WINDOW_TYPE_SPLASH", false},
    // The message dialog: sizable, only the close button.
    {"message dialog", {BorderStyle::Sizable, true, false, false, true},
     kFuncMove | kFuncResize | kFuncClose, kDecorBorder | kDecorTitle | kDecorResizeH | kDecorMenu,
     "_NET_WM_WINDOW_TYPE_TOOLBAR", false},
    // The scheduler and the splash: fixed dialog border, not in the taskbar.
    {"fixed dialog", {BorderStyle::FixedDialog, true, false, false, false}, kFuncMove | kFuncClose,
     kDecorBorder | kDecorTitle | kDecorMenu, "_NET_WM_WINDOW_TYPE_TOOLBAR", true},
    // A fixed dialog border has no maximise button even when the flag is left on.
    {"fixed dialog, minimise only", {BorderStyle::FixedDialog, true, true, true, true},
     kFuncMove | kFuncMinimize | kFuncClose, kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize,
     nullptr, false},
    // Without a control box the buttons' flags count for nothing.
    {"no control box, buttons on", {BorderStyle::FixedSingle, false, true, true, true}, kFuncMove,
     kDecorBorder | kDecorTitle, "_NET_WM_WINDOW_TYPE_SPLASH", false},
    {"no border", {BorderStyle::None, true, true, true, true}, kFuncMove, 0, nullptr, false},
    // Maximized, a fixed border lets the window manager size it to the work area.
    {"main window maximized", {BorderStyle::FixedSingle, true, true, true, true, true},
     kFuncMove | kFuncResize | kFuncMinimize | kFuncMaximize | kFuncClose,
     kDecorBorder | kDecorTitle | kDecorMenu | kDecorMinimize | kDecorMaximize, nullptr, false},
};

TEST(DesktopHints, FromTheDesign) {
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    const DesktopHints h = HintsFor(c.d);
    EXPECT_EQ(h.motifFlags, kFlagFunctions | kFlagDecorations);
    EXPECT_EQ(h.motifFunctions, c.functions);
    EXPECT_EQ(h.motifDecorations, c.decorations);
    if (c.firstType) {
      ASSERT_FALSE(h.windowTypes.empty());
      EXPECT_EQ(h.windowTypes.front(), c.firstType);
      EXPECT_EQ(h.windowTypes.back(), "_NET_WM_WINDOW_TYPE_NORMAL");  // the fallback
    } else {
      EXPECT_TRUE(h.windowTypes.empty());
    }
    const bool skip = std::find(h.extraStates.begin(), h.extraStates.end(),
                                "_NET_WM_STATE_SKIP_TASKBAR") != h.extraStates.end();
    EXPECT_EQ(skip, c.skipTaskbar);
  }
}

}  // namespace
}  // namespace vexa::kit
