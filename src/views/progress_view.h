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
  // The windows repaint what was exposed and answer the window manager; input and the clock
  // wait for the operation's end.
  void keepResponsive() override;

 private:
  // The main window while it is loaded; the steps do nothing without it.
  forms::frmMain* form() const;
  kit::Lazy<forms::frmMain>& main_;
};

}  // namespace vexa::views
