// The tour program: the application's look, the state, the windows, then start-up. Nothing
// is read from the command line.
//
// VEXATOUR_SCREENSHOT=<file.png>: about two seconds after the first window is up, the whole
// screen is saved to that file and the program quits (for runs under a virtual display).
// VEXATOUR_SCREENSHOT_PAGE=<n>: the tour's Next button is pressed n times first.
#include <QApplication>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>

#include "app/wiring.h"
#include "forms/frmTour.h"
#include "kit/kit.h"
#include "platform/qt/system.h"
#include "model/program.h"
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

}  // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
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

  vexa::shell::RunStartup(windows);
  if (windows.ended()) return 0;
  return app.exec();
}
