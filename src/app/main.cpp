// The tour program: the application's look, the state, the windows, then start-up. The
// command line names the disks and the system version in place of their settings (see
// --help); the toolkit's own settings come from its environment variables (QT_QPA_PLATFORM,
// QT_SCALE_FACTOR, ...), and the display from the session's (kit/display.h).
//
// VEXATOUR_SCREENSHOT=<file.png>: about two seconds after the first window is up, the whole
// screen is saved to that file and the program quits (for runs under a virtual display).
// VEXATOUR_SCREENSHOT_PAGE=<n>: the tour's Next button is pressed n times first.
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include <getopt.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "disk/device_check.h"
#include "forms/frmTour.h"
#include "kit/display.h"
#include "kit/kit.h"
#include "platform/command_line.h"
#include "platform/device.h"
#include "platform/qt/system.h"
#include "model/program.h"
#include "shell/drive_report.h"
#include "shell/startup.h"
#include "shell/windows.h"

namespace {

using vexa::shell::Windows;

void pressNext(Windows& w, int remaining, const QString& file);

void grabAndQuit(const QString& file) {
  if (QScreen* s = QGuiApplication::primaryScreen()) s->grabWindow(0).save(file);
  QCoreApplication::exit(0);
  // Start-up may still be waiting in a window of its own.
  std::exit(0);
}

// Presses Next on whichever tour window is up, one press per turn of the event loop.
void pressNext(Windows& w, int remaining, const QString& file) {
  if (remaining <= 0) {
    QTimer::singleShot(2000, [file] { grabAndQuit(file); });
    return;
  }
  QTimer::singleShot(1500, [&w, remaining, file] {
    if (auto* t = w.tour.peek(); t && t->isVisible() && t->Command1->isVisible())
      emit t->Command1->Click();
    pressNext(w, remaining - 1, file);
  });
}

void printUsage(FILE* to) {
  std::fputs("usage: vexatour [-d PATH]... [-b PATH]... [--volume L=PATH]... [--nt-major N]\n"
             "       vexatour -h | --help | -V | --version\n", to);
}

void printHelp() {
  printUsage(stdout);
  std::printf("\nThe guided tour, on the disks of the drive map (read only).\n\n"
              "options (each wins over its setting):\n%s"
              "  -h, --help               this text\n"
              "  -V, --version            the version\n\n"
              "Each drive, backup image or volume of the map that cannot be read is said on\n"
              "standard error at start-up; when no drive can be read, a message says why\n"
              "before the tour starts.\n\n"
              "settings (environment): VEXATOUR_DRIVES, VEXATOUR_BACKUP_DRIVES, VEXATOUR_VOLUMES,\n"
              "VEXATOUR_NT_MAJOR, VEXATOUR_PLATFORM_ID; QT_SCALE_FACTOR=2 draws every window\n"
              "twice the size. In a Wayland session the windows go to its X display (Xwayland)\n"
              "unless QT_QPA_PLATFORM chooses another platform.\n",
              vexa::platform::CommonOptionsHelp());
}

// The options, before any window: --help needs no display. Returns -1 to go on, else the
// exit status.
int takeOptions(int argc, char** argv) {
  using namespace vexa::platform;
  std::vector<option> longs = CommonLongOptions();
  longs.push_back({"help", no_argument, nullptr, 'h'});
  longs.push_back({"version", no_argument, nullptr, 'V'});
  longs.push_back({nullptr, 0, nullptr, 0});
  const std::string shorts = std::string(":") + kCommonShortOptions + "hV";
  opterr = 0;
  CommonOptions options;
  std::string why;
  for (;;) {
    const int code = getopt_long(argc, argv, shorts.c_str(), longs.data(), nullptr);
    if (code == -1) break;
    if (code == 'h') {
      printHelp();
      return 0;
    }
    if (code == 'V') {
      std::printf("vexatour %s\n", VEXATOUR_VERSION);
      return 0;
    }
    if (code == '?' || code == ':')
      why = OptionError(code, optopt, argv[optind - 1]);
    else if (TakeCommonOption(code, optarg, options, &why) == Taken::Yes)
      continue;
    std::fprintf(stderr, "vexatour: %s\n", why.c_str());
    printUsage(stderr);
    return 2;
  }
  if (optind < argc) {
    std::fprintf(stderr, "vexatour: unexpected argument '%s'\n", argv[optind]);
    printUsage(stderr);
    return 2;
  }
  SetDriveOverrides(options.drives);
  // Start-up reads the version from its setting.
  if (options.ntMajor >= 0) setenv("VEXATOUR_NT_MAJOR", std::to_string(options.ntMajor).c_str(), 1);
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (const int status = takeOptions(argc, argv); status >= 0) return status;
  // The toolkit sees no arguments: they were the program's.
  int qtArgc = 1;
  const std::unique_ptr<QApplication> application = vexa::kit::OpenApplication(qtArgc, argv, "vexatour");
  QApplication& app = *application;
  vexa::kit::SetupApplication(app);
  // Only Exit Tour ends the program; the tour window is closed during demonstrations.
  app.setQuitOnLastWindowClosed(false);

  vexa::Program program;
  program.dateNames = vexa::platform::LocaleDateNames();
  Windows windows(program);
  vexa::app::Wire(windows);
  windows.onEnd = [] { QCoreApplication::exit(0); };

  const QString shot = qEnvironmentVariable("VEXATOUR_SCREENSHOT");
  if (!shot.isEmpty()) {
    const int presses = qEnvironmentVariableIntValue("VEXATOUR_SCREENSHOT_PAGE");
    // The first window shows as soon as start-up runs; the timers fire inside its wait.
    QTimer::singleShot(0, [&windows, presses, shot] { pressNext(windows, presses, shot); });
  }

  // What cannot be read is said before the tour starts.
  vexa::shell::SayUnreadableDrives(
      windows, vexa::disk::CheckDriveMap(vexa::platform::DriveMap::fromEnvironment()));
  vexa::shell::RunStartup(windows);
  if (windows.ended()) return 0;
  return app.exec();
}
