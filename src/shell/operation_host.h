// What an operation brings up around its work, done on the program's windows: the main
// window's layouts and Close command, the message dialog, the panes and the selection list,
// and the integrity check dialog.
#pragma once

#include "model/views.h"

namespace vexa::shell {

class Windows;

class MainOperationHost : public OperationHost {
 public:
  explicit MainOperationHost(Windows& w) : w_(w) {}
  void showOperationLayout() override;
  void showDirectoryLayout() override;
  void setMainCloseEnabled(bool enabled) override;
  uint8_t showMessage(const std::string& text, uint8_t mode) override;
  void drawPanes() override;
  void drawSelectionList() override;
  void setPathLabelVisible(bool visible) override;
  void showSelectionBarText(const std::string& text) override;
  bool mainMaximized() override;
  void showIntegrityDialog() override;
  void setIntegrityCheckView() override;
  void setIntegrityProgressLine(const std::string& text) override;
  void setIntegrityResult(const std::string& text) override;
  void setIntegrityEstimate(const std::string& text) override;
  void setIntegrityElapsed(const std::string& text) override;
  void closeIntegrityDialog() override;

 private:
  Windows& w_;
};

}  // namespace vexa::shell
