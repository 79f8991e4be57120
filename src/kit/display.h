// Which of the toolkit's platforms the windows go to, and a start without a display.
//
// The tour's promises (a tour window that stays above the main window, F6 between the two,
// every window at its design place) are X11's: a Wayland compositor lets no client place
// itself, keep itself above another or take the keyboard. In a Wayland session that also
// runs an X server (Xwayland), the windows therefore go to the X display, unless the user
// chose a platform (QT_QPA_PLATFORM).
#pragma once

#include <functional>
#include <memory>
#include <string>

class QApplication;

namespace vexa::kit {

struct DisplayChoice {
  // The platform asked of the toolkit ("xcb"); empty: the toolkit's own choice, or the user's.
  std::string platform;
  // No display in the environment at all: the program says so and ends.
  bool none = false;
};

// From the session's settings (QT_QPA_PLATFORM, WAYLAND_DISPLAY, XDG_SESSION_TYPE, DISPLAY),
// each read through `env` (empty when unset).
DisplayChoice ChooseDisplay(const std::function<std::string(const char*)>& env);

// The line said when no display can be reached.
std::string NoDisplayLine(const std::string& program);

// What does not hold when the windows run natively on Wayland, said once on standard error.
std::string WaylandNotice(const std::string& program);

// The application on the display the session offers. When there is none, or the toolkit
// cannot connect to it, `program`'s one line goes to standard error and the process ends
// with status 1 (the toolkit's own advice is not shown). On native Wayland the notice is said.
std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, const std::string& program);

}  // namespace vexa::kit
