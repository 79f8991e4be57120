// The program's windows beside its state: one lazy holder per form, the window-side system
// services (the colour table, the help window), and what the core shows while it loads,
// implemented on the main window. Which subsystem connects to which form's events when it
// loads is decided by the application (app/wiring), not here.
#pragma once

#include <functional>
#include <optional>

#include "kit/kit.h"
#include "kit/responsive.h"
#include "model/program.h"
#include "model/shell_state.h"
#include "platform/qt/system.h"
#include "shell/operation_host.h"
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
  // From the greying of the Close command to its return, the load holds the window thread.
  std::optional<kit::HoldThread> holding_;
};

// Every read keeps the windows drawn while an operation or a load holds the window thread.
class MainReadWatcher : public ReadWatcher {
 public:
  void afterRead() override;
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

  // Installs what the core shows through (the load view, the progress view, the operation
  // host and the read watcher) on the main window when it loads, and removes them when it unloads.
  void installMainViews();
  void removeMainViews();

 private:
  MainLoadView mainLoadView_;
  views::MainProgressView mainProgressView_;
  MainOperationHost mainHost_;
  MainReadWatcher mainReadWatcher_;
  LoadView* defaultLoadView_;
  ProgressView* defaultProgressView_;
  OperationHost* defaultHost_;
  ReadWatcher* defaultReadWatcher_;
  bool ended_ = false;
};

}  // namespace vexa::shell
