// The display the windows go to, from the session's settings.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kit/display.h"

namespace vexa::kit {
namespace {

// Each row feeds ChooseDisplay a made-up environment through a lookup callback, so the result does
// not depend on the session running the tests. The rows expect "xcb" only when DISPLAY is set,
// WAYLAND_DISPLAY or the session type tells of Wayland, and QT_QPA_PLATFORM is absent.
TEST(ChooseDisplay, AWaylandSessionWithAnXDisplayRunsThroughItUnlessThePlatformIsChosen) {
  const struct {
    const char* name;
    std::map<std::string, std::string> env;
    std::string platform;
    // True only in rows with no platform chosen and no sign of X or Wayland; a session type of
    // "tty" alone does not count as a display.
    bool none;
  } cases[] = {
      {"X11 session", {{"DISPLAY", ":0"}, {"XDG_SESSION_TYPE", "x11"}}, "", false},
      {"X display alone", {{"DISPLAY", ":5"}}, "", false},
      {"Wayland with Xwayland", {{"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, "xcb", false},
      {"Wayland session type with Xwayland",
       {{"XDG_SESSION_TYPE", "wayland"}, {"DISPLAY", ":1"}}, "xcb", false},
      {"Wayland without an X display", {{"WAYLAND_DISPLAY", "wayland-0"}}, "", false},
      {"Wayland session type alone", {{"XDG_SESSION_TYPE", "wayland"}}, "", false},
      {"the user's platform under Wayland",
       {{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_DISPLAY", "wayland-0"}, {"DISPLAY", ":1"}}, "",
       false},
      {"the user's platform without any display", {{"QT_QPA_PLATFORM", "offscreen"}}, "", false},
      {"nothing at all", {}, "", true},
      {"a console session", {{"XDG_SESSION_TYPE", "tty"}}, "", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A variable missing from the row reads as an empty string, so unset and empty look the same
    // to ChooseDisplay.
    const DisplayChoice d = ChooseDisplay([&](const char* name) {
      const auto it = c.env.find(name);
      return it == c.env.end() ? std::string() : it->second;
    });
    EXPECT_EQ(d.platform, c.platform);
    EXPECT_EQ(d.none, c.none);
  }
}

}  // namespace
}  // namespace vexa::kit
