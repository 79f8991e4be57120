// A program and its windows on a fixture disk, as the window tests build them: the end of
// the program is recorded instead of leaving the process, the splash is not held, the
// initialisation file goes to the test output folder, and colours start from the palette.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QCoreApplication>
#include <QEvent>
#include <QImage>
#include <QPointer>
#include <QTimer>
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/wiring.h"
#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmInt.h"
#include "forms/frmMain.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTourMess.h"
#include "forms/frmTour.h"
#include "fs/system_disks.h"
#include "platform/device.h"
#include "platform/qt/system.h"
#include "model/program.h"
#include "shell/startup.h"
#include "shell/windows.h"
#include "support/fixtures.h"

namespace vexa::test {

// Sets an environment value for the life of the guard.
class EnvGuard {
 public:
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    had_ = qEnvironmentVariableIsSet(name);
    old_ = qgetenv(name);
    qputenv(name, QByteArray::fromStdString(value));
  }
  ~EnvGuard() {
    if (had_)
      qputenv(name_, old_);
    else
      qunsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  QByteArray old_;
};

inline std::array<uint32_t, 25> currentColours(const shell::Windows& w) {
  std::array<uint32_t, 25> c{};
  for (int i = 0; i < 25; ++i) c[size_t(i)] = w.colours.GetSysColor(i);
  return c;
}

// No drive at all: nothing opens.
inline const std::vector<std::string> kNoDrives{};

// This test process's settings folder (the per-user initialisation file lies below it).
inline std::string configDir() { return outputDir() + "/config-" + std::to_string(getpid()); }

struct TourRun {
  // drives: the files standing for drives 0, 1, ...; empty: no drive opens.
  explicit TourRun(std::vector<std::string> drives = {fixture("demo.img")}) {
    qputenv("VEXATOUR_SPLASH_MS", "0");
    // Test processes run side by side: each writes its own settings folder.
    qputenv("XDG_CONFIG_HOME", QByteArray::fromStdString(configDir()));
    p = std::make_unique<Program>();
    p->useOpener(std::make_unique<platform::DriveMap>(std::move(drives),
                                                      std::map<char, std::string>{}));
    w = std::make_unique<shell::Windows>(*p);
    app::Wire(*w);
    w->onEnd = [this] { ++ends; };
  }
  ~TourRun() {
    w.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The disk model as start-up reads it, without the windows of start-up.
  void readDisk() { fs::LoadSystemDisks(*p); }

  // Start-up with the welcome page answered by Next; returns when the tour is at page 1.
  void startToPage1() {
    QTimer::singleShot(0, &context, [this] {
      forms::frmTour* t = w->tour.peek();
      if (!t || !t->isModalShowing()) {
        ADD_FAILURE() << "the welcome page is not up modally";
        w->End();
        return;
      }
      welcomeCaption = t->caption();
      emit t->Command1->Click();
    });
    shell::RunStartup(*w);
  }

  // The context of the queued answers: a case that ends early takes its pending answers
  // with it instead of leaving them to the next case.
  QObject context;
  std::unique_ptr<Program> p;
  std::unique_ptr<shell::Windows> w;
  int ends = 0;
  QString welcomeCaption;
};

inline bool haveFixtures() { return !fixtureDir().empty(); }

// Answers the message dialog each time it is up modally, in order: "Yes", "No" and "Abort"
// press that button, "Close" gives its Close command. Each text is kept. It looks from a
// timer, so it also answers a message that comes up in the middle of an operation.
class MessageAnswers {
 public:
  MessageAnswers(TourRun& r, std::vector<std::string> answers)
      : r_(r), answers_(std::move(answers)) {
    timer_.setInterval(5);
    QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
    timer_.start();
  }
  std::vector<std::string> texts;
  std::vector<uint8_t> modes;  // the modes the messages were shown in
  std::vector<bool> operationModes;  // OperationModeFlag as each message came up
  std::function<void()> onMessage;   // runs as each message is seen, before it is answered
  bool allGiven() const { return next_ == answers_.size(); }

 private:
  void answer() {
    forms::frmMessage* f = r_.w->message.peek();
    if (!f || !f->isModalShowing() || f == answered_) return;
    answered_ = f;
    texts.push_back(f->Label1->caption().toStdString());
    modes.push_back(r_.w->shell.MessageMode);
    operationModes.push_back(r_.p->fs.OperationModeFlag);
    if (onMessage) onMessage();
    if (next_ >= answers_.size()) {
      ADD_FAILURE() << "an unexpected message: " << texts.back();
      f->requestClose();
      return;
    }
    const std::string& a = answers_[next_++];
    kit::Button* b = a == "Yes" ? f->Command2 : a == "No" ? f->Command3 : a == "Abort" ? f->Command1 : nullptr;
    if (!b) {
      f->requestClose();
      return;
    }
    EXPECT_TRUE(b->isVisible()) << a << " is not offered";
    emit b->Click();
  }
  TourRun& r_;
  std::vector<std::string> answers_;
  size_t next_ = 0;
  QPointer<forms::frmMessage> answered_;
  QTimer timer_;
};

// The kept drawing of a picture box: which pixel rows hold anything but the back colour.
inline std::vector<bool> inkRows(const QImage& img, QColor back) {
  std::vector<bool> rows(size_t(img.height()), false);
  for (int y = 0; y < img.height(); ++y)
    for (int x = 0; x < img.width(); ++x)
      if (img.pixelColor(x, y) != back) {
        rows[size_t(y)] = true;
        break;
      }
  return rows;
}

// The first column with ink within rows [top, bottom), or -1.
inline int firstInkColumn(const QImage& img, QColor back, int top, int bottom) {
  for (int x = 0; x < img.width(); ++x)
    for (int y = top; y < bottom && y < img.height(); ++y)
      if (img.pixelColor(x, y) != back) return x;
  return -1;
}

// Saves what the widget shows; false when nothing could be written.
inline bool saveShot(QWidget* widget, const std::string& name) {
  return widget->grab().save(QString::fromStdString(outputDir() + "/" + name + ".png"));
}

}  // namespace vexa::test
