// The program's windows beside its state: one lazy holder per form, each connecting the
// form's events to the subsystem that owns them when the form loads, and the window steps
// the model reports (UiHooks) implemented on the main window.
#pragma once

#include <functional>

#include "kit/kit.h"
#include "shell/program.h"
#include "shell/shell_state.h"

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
}  // namespace vexa::forms

namespace vexa::shell {

class Windows;

// The window steps of loads and operations, done on frmMain while it is loaded.
class MainUi : public UiHooks {
 public:
  explicit MainUi(Windows& w) : w_(w) {}
  void showPathLabel(const std::string& text) override;
  void setMainCloseEnabled(bool enabled) override;
  void setBusyPointer(bool busy) override;
  void resetPaneScroll() override;
  void setCapacityLegend(const std::string& text) override;

 private:
  Windows& w_;
};

class Windows {
 public:
  explicit Windows(Program& p);
  ~Windows();
  Windows(const Windows&) = delete;
  Windows& operator=(const Windows&) = delete;

  Program& p;
  ShellState shell;

  kit::Lazy<forms::frmMain> main;
  kit::Lazy<forms::frmTour> tour;
  kit::Lazy<forms::frmTourMess> tourMess;
  kit::Lazy<forms::frmAuto> automatic;
  kit::Lazy<forms::frmInt> integrity;
  kit::Lazy<forms::frmOptions> options;
  kit::Lazy<forms::frmBoot> boot;
  kit::Lazy<forms::frmMessage> message;
  kit::Lazy<forms::frmStartup> startup;

  // Subsystems whose dialogs land separately connect here; each runs when its form loads.
  std::function<void(Windows&, forms::frmAuto&)> connectScheduler;
  std::function<void(Windows&, forms::frmInt&)> connectIntegrity;

  // What ending the program does after every window is closed (the application quits;
  // tests record it instead of leaving the process).
  std::function<void()> onEnd;
  // Ends the program: every window is unloaded, then onEnd runs. The start-up sequence
  // stops at its next step once this has happened.
  void End();
  bool ended() const { return ended_; }

  // Installs the main window's hooks as p.ui (when frmMain loads) and removes them again.
  void installMainUi();
  void removeMainUi();

 private:
  MainUi mainUi_;
  UiHooks* defaultUi_;
  bool ended_ = false;
};

}  // namespace vexa::shell
