// The progress view of the main window: the map in Imagebox, the bar in ProgressBox, the
// status labels of the two frames and the clock boxes, as an operation draws them.
#pragma once

#include "kit/kit.h"
#include "model/views.h"

namespace vexa::forms {
class frmMain;
}

namespace vexa::views {

class MainProgressView : public ProgressView {
 public:
  explicit MainProgressView(kit::Lazy<forms::frmMain>& main) : main_(main) {}
  void clearMap() override;
  void paintCell(int x, int y, MapCell cell) override;
  void refreshMap() override;
  void clearBar() override;
  void paintBar(int fromX, int toX) override;
  void setStatus(StatusLine line, const std::string& text, bool refresh) override;
  void placeUnitsLeft(UnitsKind kind) override;
  void showStatusLines() override;
  void setProgressCaption(const std::string& text) override;
  void setDateBox(const std::string& text) override;
  void setTimeBox(const std::string& text) override;
  void refreshMain() override;
  void setBusyPointer(bool busy) override;
  void setMainCloseEnabled(bool enabled) override;
  void showSearchLine(const std::string& text) override;

 private:
  // The main window while it is loaded; the steps do nothing without it.
  forms::frmMain* form() const;
  kit::Lazy<forms::frmMain>& main_;
};

// A progress view as the core reaches it from the worker thread: each step is queued for the
// window thread, in order, where `to` takes it. No step reads the core's state, so the work
// goes on meanwhile. The counts' heartbeat stays behind: the windows show the map instead.
class QueuedProgressView : public ProgressView {
 public:
  explicit QueuedProgressView(ProgressView& to) : to_(to) {}
  void clearMap() override { post(&ProgressView::clearMap); }
  void paintCell(int x, int y, MapCell cell) override { post(&ProgressView::paintCell, x, y, cell); }
  void refreshMap() override { post(&ProgressView::refreshMap); }
  void clearBar() override { post(&ProgressView::clearBar); }
  void paintBar(int fromX, int toX) override { post(&ProgressView::paintBar, fromX, toX); }
  void setStatus(StatusLine line, const std::string& text, bool refresh) override {
    post(&ProgressView::setStatus, line, text, refresh);
  }
  void placeUnitsLeft(UnitsKind kind) override { post(&ProgressView::placeUnitsLeft, kind); }
  void showStatusLines() override { post(&ProgressView::showStatusLines); }
  void setProgressCaption(const std::string& text) override {
    post(&ProgressView::setProgressCaption, text);
  }
  void setDateBox(const std::string& text) override { post(&ProgressView::setDateBox, text); }
  void setTimeBox(const std::string& text) override { post(&ProgressView::setTimeBox, text); }
  void refreshMain() override { post(&ProgressView::refreshMain); }
  void setBusyPointer(bool busy) override { post(&ProgressView::setBusyPointer, busy); }
  void setMainCloseEnabled(bool enabled) override { post(&ProgressView::setMainCloseEnabled, enabled); }
  void showSearchLine(const std::string& text) override { post(&ProgressView::showSearchLine, text); }
  void walkProgress(int64_t done, int64_t total) override {
    post(&ProgressView::walkProgress, done, total);
  }

 private:
  template <class... Params, class... Args>
  void post(void (ProgressView::*step)(Params...), Args&&... args) {
    kit::PostToWindowThread(to_, step, std::forward<Args>(args)...);
  }
  ProgressView& to_;
};

}  // namespace vexa::views
