// The two views of the integrity check dialog: the schedule view with the four frequencies,
// and the check view with the estimate, the elapsed time and the result line; and the check's
// lines written on it.
#pragma once

#include <string>

#include "kit/kit.h"
#include "model/views.h"

namespace vexa {
struct Program;
}

namespace vexa::forms {
class frmInt;
}

namespace vexa::views {

// Frame1 at top 600, 1815 high; the options, Label1 and Command1 shown; Label2 hidden.
void ShowScheduleView(forms::frmInt& f);
// Frame1 at top 1080, 1335 high, below the time lines; the options, Label1 and Command1
// hidden; Label2 shown.
void ShowCheckView(forms::frmInt& f);

// Text1: the next check's date, or " Next Backup" when none is set or under Always.
void ShowNextCheckText(const Program& p, forms::frmInt& f);

// The dialog's events, connected when it loads: its activation sets it up with Daily selected
// (storing nothing), the four options store their frequency once it is ready, and Check Now
// closes it.
void ConnectIntegrityDialog(Program& p, forms::frmInt& f);

// The check's lines on the dialog while it is loaded, each repainted at once.
class DialogIntegrityView : public IntegrityView {
 public:
  explicit DialogIntegrityView(kit::Lazy<forms::frmInt>& dialog) : dialog_(dialog) {}
  void showCheckView() override;
  void setProgressLine(const std::string& text) override;
  void setResult(const std::string& text) override;
  void setEstimate(const std::string& text) override;
  void setElapsed(const std::string& text) override;

 private:
  kit::Lazy<forms::frmInt>& dialog_;
};

// The check's lines as the core writes them from the worker thread: each queued for the window
// thread, in order, where `to` takes it (none reads the core's state).
class QueuedIntegrityView : public IntegrityView {
 public:
  explicit QueuedIntegrityView(IntegrityView& to) : to_(to) {}
  void showCheckView() override { kit::PostToWindowThread(to_, &IntegrityView::showCheckView); }
  void setProgressLine(const std::string& text) override {
    kit::PostToWindowThread(to_, &IntegrityView::setProgressLine, text);
  }
  void setResult(const std::string& text) override {
    kit::PostToWindowThread(to_, &IntegrityView::setResult, text);
  }
  void setEstimate(const std::string& text) override {
    kit::PostToWindowThread(to_, &IntegrityView::setEstimate, text);
  }
  void setElapsed(const std::string& text) override {
    kit::PostToWindowThread(to_, &IntegrityView::setElapsed, text);
  }

 private:
  IntegrityView& to_;
};

}  // namespace vexa::views
