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
  void walkProgress(int64_t done, int64_t total) override;

 private:
  ProgressView& to_;
};

}  // namespace vexa::views
