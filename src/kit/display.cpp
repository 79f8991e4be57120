/*
 * Starts the Qt application on a display picked from the environment, and turns a failed
 * connection into one line and exit status 1. OpenApplication asks ChooseDisplay for a platform,
 * exports it, then has ConnectWatch's handler installed only around the QApplication constructor.
 * The watch's state is static because a Qt message handler is a plain function pointer, so the
 * program name must be stored before the handler goes in.
 */
#include "kit/display.h"

#include <QApplication>
#include <QByteArray>
#include <QGuiApplication>
#include <QString>

#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vexa::kit {

DisplayChoice ChooseDisplay(const std::function<std::string(const char*)>& env) {
  DisplayChoice c;
  if (!env("QT_QPA_PLATFORM").empty()) return c;  // the user's choice stands
  const bool wayland = !env("WAYLAND_DISPLAY").empty() || env("XDG_SESSION_TYPE") == "wayland";
  const bool x11 = !env("DISPLAY").empty();
  // With WAYLAND_DISPLAY=wayland-0 and DISPLAY=:0 both flags are true and the result is "xcb";
  // with just one of them set, both fields keep their defaults and Qt chooses.
  if (wayland && x11)
    c.platform = "xcb";
  else if (!wayland && !x11)
    c.none = true;
  return c;
}

std::string NoDisplayLine(const std::string& program) {
  return program + ": cannot connect to a display: set DISPLAY or run under Xvfb";
}

std::string WaylandNotice(const std::string& program) {
  return program +
         ": running on Wayland without an X display: the tour window is not kept above the main "
         "window, F6 may not move the keyboard between them, and the compositor places the "
         "windows (start it where DISPLAY names Xwayland's display for the whole tour)";
}

namespace {

// What the toolkit says while it connects: its platform's complaints are held back until it
// is known whether they end in its fatal "no platform plugin could be initialized".
struct ConnectWatch {
  static inline std::string program;
  static inline QtMessageHandler previous = nullptr;
  struct Held {
    QtMsgType type;
    QByteArray file, function, category;
    int line;
    QString text;
  };
  static inline std::vector<Held> held;

  static void handler(QtMsgType type, const QMessageLogContext& context, const QString& text) {
    // Qt aborts once a fatal message's handler returns, so the process ends here, with the held
    // messages unsaid. _Exit skips static destructors and atexit handlers while QApplication is
    // half built.
    if (type == QtFatalMsg) {
      std::fprintf(stderr, "%s\n", NoDisplayLine(program).c_str());
      std::fflush(stderr);
      std::_Exit(1);
    }
    const QByteArray category(context.category ? context.category : "");
    if (category.startsWith("qt.qpa")) {
      // The context's pointers are lent for this call only, so the QByteArray members copy the
      // strings.
      held.push_back({type, context.file, context.function, category, context.line, text});
      return;
    }
    previous(type, context, text);
  }

  // The connection stands: what was held is said after all.
  static void release() {
    // The handler comes out before the replay: a qt.qpa message logged meanwhile would otherwise
    // be appended to the vector being walked.
    qInstallMessageHandler(previous);
    for (const Held& h : held) {
      const QMessageLogContext context(h.file.constData(), h.line, h.function.constData(),
                                       h.category.constData());
      previous(h.type, context, h.text);
    }
    held.clear();
  }
};

}  // namespace

std::unique_ptr<QApplication> OpenApplication(int& argc, char** argv, const std::string& program) {
  const DisplayChoice choice = ChooseDisplay([](const char* name) {
    const char* v = std::getenv(name);
    return std::string(v ? v : "");
  });
  if (choice.none) {
    std::fprintf(stderr, "%s\n", NoDisplayLine(program).c_str());
    std::exit(1);
  }
  // Must precede the QApplication constructor, which reads the variable.
  if (!choice.platform.empty()) qputenv("QT_QPA_PLATFORM", QByteArray::fromStdString(choice.platform));
  ConnectWatch::program = program;
  ConnectWatch::previous = qInstallMessageHandler(&ConnectWatch::handler);
  auto app = std::make_unique<QApplication>(argc, argv);
  ConnectWatch::release();
  if (QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
    std::fprintf(stderr, "%s\n", WaylandNotice(program).c_str());
  return app;
}

}  // namespace vexa::kit
