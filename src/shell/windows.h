// The program's windows beside its state: one lazy holder per form, the window-side system
// services (the colour table, the help window), and what the core shows while it works,
// implemented on the main window and the integrity dialog and reached from the worker thread
// through queued calls. Which subsystem connects to which form's events when it loads is
// decided by the application (app/wiring), not here.
#pragma once

#include <functional>

#include "kit/kit.h"
#include "model/program.h"
#include "model/shell_state.h"
#include "platform/qt/system.h"
#include "views/integrity_view.h"
#include "views/progress_view.h"

namespace vexa::forms {
class frmMain;
class frmTour;
class frmTourMess;
class frmAuto;
class frmInt;
class frmOptions;
class frmBoot;
class frmMessage;
class frmStartup;
class frmFilesLog;
class frmDrives;
}  // namespace vexa::forms

namespace vexa::shell {

class Windows;

// The window steps of the directory loads and the capacity summary, done on frmMain while it
// is loaded.
class MainLoadView : public LoadView {
 public:
  explicit MainLoadView(Windows& w) : w_(w) {}
  void showPathLabel(const std::string& text) override;
  void setMainCloseEnabled(bool enabled) override;
  void setBusyPointer(bool busy) override;
  void resetPaneScroll() override;
  void setCapacityLegend(const std::string& text) override;

 private:
  Windows& w_;
};

// The load view as the core reaches it from the worker thread: each step queued for the
// window thread, in order, where `to` takes it. Resetting the scroll bar draws the panes from
// the directory model: the load waits for it.
class QueuedLoadView : public LoadView {
 public:
  explicit QueuedLoadView(LoadView& to) : to_(to) {}
  void showPathLabel(const std::string& text) override {
    kit::PostToWindowThread(to_, &LoadView::showPathLabel, text);
  }
  void setMainCloseEnabled(bool enabled) override {
    kit::PostToWindowThread(to_, &LoadView::setMainCloseEnabled, enabled);
  }
  void setBusyPointer(bool busy) override { kit::PostToWindowThread(to_, &LoadView::setBusyPointer, busy); }
  void resetPaneScroll() override { kit::CallOnWindowThread(to_, &LoadView::resetPaneScroll); }
  void setCapacityLegend(const std::string& text) override {
    kit::PostToWindowThread(to_, &LoadView::setCapacityLegend, text);
  }

 private:
  LoadView& to_;
};

class Windows {
 public:
  explicit Windows(Program& p);
  ~Windows();
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  Program& p;
  ShellState& shell;  // the program's shell values (p.shell)

  // The system colours as the program sees and sets them, and its help window.
  platform::SystemColours colours;
  platform::HelpWindow help;

  kit::Lazy<forms::frmMain> main;
  kit::Lazy<forms::frmTour> tour;
  kit::Lazy<forms::frmTourMess> tourMess;
  kit::Lazy<forms::frmAuto> automatic;
  kit::Lazy<forms::frmInt> integrity;
  kit::Lazy<forms::frmOptions> options;
  kit::Lazy<forms::frmBoot> boot;
  kit::Lazy<forms::frmMessage> message;
  kit::Lazy<forms::frmStartup> startup;
  // The System menu's windows.
  kit::Lazy<forms::frmFilesLog> filesLog;
  kit::Lazy<forms::frmDrives> drives;

  // What ending the program does after every window is closed (the application quits;
  // tests record it instead of leaving the process).
  std::function<void()> onEnd;
  // Ends the program: every window is unloaded, then onEnd runs. The start-up sequence
  // stops at its next step once this has happened.
  void End();
  bool ended() const { return ended_; }

  // Installs what the core shows through (the load view, the progress view and the integrity
  // dialog's lines) when the main window loads, and removes them when it unloads.
  void installMainViews();
  void removeMainViews();

 private:
  MainLoadView mainLoadView_;
  QueuedLoadView loadView_;
  views::MainProgressView mainProgressView_;
  views::QueuedProgressView progressView_;
  views::DialogIntegrityView dialogIntegrityView_;
  views::QueuedIntegrityView integrityView_;
  LoadView* defaultLoadView_;
  ProgressView* defaultProgressView_;
  IntegrityView* defaultIntegrityView_;
  bool ended_ = false;
};

}  // namespace vexa::shell
