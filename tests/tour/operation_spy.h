// Looking at an operation while it runs on the real main window: a progress view and the
// integrity dialog's lines that pass every step on to the window side's own and keep what
// the tests look at (the map as the verify left it, the progress view as the copy left it).
// And the progress map's cells read back from Imagebox's kept drawing.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <map>
#include <string>

#include "forms/frmMain.h"
#include "model/program.h"
#include "shell/harness.h"

namespace vexa::test {

// The look of one cell of the map, from its pixels.
enum class Cell { Empty, Blank, Verify, Backup, Restore, Other };

inline Cell cellAt(const QImage& map, int column, int row) {
  const int x = column * 8 + 1, y = row * 8 + 1;
  // Known by its top left pixel and its face; a cell the box cuts off below still shows both.
  if (x + 3 >= map.width() || y + 3 >= map.height()) return Cell::Other;
  const QColor face = map.pixelColor(x + 3, y + 3);
  const QColor corner = map.pixelColor(x, y);  // raised: white; sunken: black
  if (face == QColor(192, 192, 192)) {
    if (corner == QColor(255, 255, 255)) return Cell::Blank;
    if (corner == QColor(192, 192, 192)) return Cell::Empty;
    return Cell::Other;
  }
  if (corner != QColor(0, 0, 0)) return Cell::Other;
  if (face == QColor(0, 128, 0)) return Cell::Verify;
  if (face == QColor(0, 0, 255)) return Cell::Backup;
  if (face == QColor(255, 255, 0)) return Cell::Restore;
  return Cell::Other;
}

struct CellCounts {
  std::map<Cell, int> count;
  int lastNonEmpty = -1;  // index, row by row
};

inline CellCounts countCells(const QImage& map, int rows) {
  CellCounts c;
  for (int i = 0; i < rows * 77; ++i) {
    const Cell k = cellAt(map, i % 77, i / 77);
    ++c.count[k];
    if (k != Cell::Empty) c.lastNonEmpty = i;
  }
  return c;
}

// Every cell before `cells` looks like `look`, every one after is empty.
inline void expectMap(const QImage& map, int rows, int cells, Cell look) {
  const CellCounts c = countCells(map, rows);
  EXPECT_EQ(c.count.at(look), cells) << "cells of the colour";
  EXPECT_EQ(c.lastNonEmpty, cells - 1);
  int other = 0;
  for (const auto& [k, n] : c.count)
    if (k != look && k != Cell::Empty) other += n;
  EXPECT_EQ(other, 0) << "cells of another look";
}

// The bar's red columns: the first x without red at the top row.
inline int barEnd(const QImage& bar) {
  int x = 0;
  while (x < bar.width() && bar.pixelColor(x, 0) == QColor(255, 0, 0)) ++x;
  return x;
}

// No column of the caption's ink reaches its value label, as they are shown.
inline void expectClear(kit::Label* caption, const kit::Label* value) {
  SCOPED_TRACE(caption->objectName().toStdString() + " / " + value->objectName().toStdString());
  const QImage img = caption->grab().toImage();
  const QColor back = caption->palette().color(QPalette::Window);
  int lastInk = -1;
  for (int x = 0; x < img.width(); ++x)
    for (int y = 0; y < img.height(); ++y)
      if (img.pixelColor(x, y) != back) lastInk = x;
  ASSERT_GE(lastInk, 0) << "the caption shows nothing";
  EXPECT_LT(caption->x() + lastInk, value->x());
}

// The status texts of the progress view at one moment.
struct StatusShot {
  std::map<std::string, std::string> text;
  std::map<std::string, int> x;  // shown place, pixels
  std::string frameCaption;
  QImage map, bar;
};

inline StatusShot shoot(forms::frmMain& f) {
  StatusShot s;
  for (kit::Label* l : {f.Status1, f.Status2, f.Status4, f.Status5, f.Status6, f.Status9, f.Status10,
                        f.Status11, f.Status12}) {
    s.text[l->objectName().toStdString()] = l->caption().toStdString();
    s.x[l->objectName().toStdString()] = l->x();
  }
  s.frameCaption = f.ProgressFrame->caption().toStdString();
  s.map = f.Imagebox->picture().copy();
  s.bar = f.ProgressBox->picture().copy();
  return s;
}

// Passes every step on to the window side and keeps pictures of the progress view: the
// blank map as first drawn, the map as the verify left it, and everything as the copy left it
// (when the integrity check begins to write). The operations call it on the worker thread: it
// looks at the windows, and runs the test's hooks, on the window thread, once the steps before
// have reached them.
class OperationSpy : public ProgressView, public IntegrityView {
 public:
  explicit OperationSpy(TourRun& r)
      : r_(r), view_(r.p->progressView), integrity_(r.p->integrityView) {
    r.p->progressView = this;
    r.p->integrityView = this;
  }
  ~OperationSpy() override {
    r_.p->progressView = view_;
    r_.p->integrityView = integrity_;
  }

  int operations = 0;  // progress views brought up (each sets its caption)
  bool blankShot = false;
  QImage blankMap;
  StatusShot afterVerify, afterCopy;
  bool verifyShot = false, copyShot = false;
  std::function<void()> duringCheck;  // runs when the integrity dialog has come up
  std::function<void()> onCheckLine;  // runs when the check has written its first line
  std::function<void()> onOperation;  // runs each time an operation's progress view comes up

  // ProgressView
  void clearMap() override { view_->clearMap(); }
  void paintCell(int x, int y, MapCell cell) override {
    lastCell_ = cell;
    view_->paintCell(x, y, cell);
  }
  void refreshMap() override {
    view_->refreshMap();
    if (lastCell_ == MapCell::Blank && !blankShot) {
      blankShot = true;
      kit::CallOnWindowThread([this] { blankMap = main().Imagebox->picture().copy(); });
    }
  }
  void clearBar() override { view_->clearBar(); }
  void paintBar(int fromX, int toX) override { view_->paintBar(fromX, toX); }
  void setStatus(StatusLine l, const std::string& t, bool refresh) override { view_->setStatus(l, t, refresh); }
  void placeUnitsLeft(UnitsKind k) override { view_->placeUnitsLeft(k); }
  void showStatusLines() override { view_->showStatusLines(); }
  void setProgressCaption(const std::string& t) override {
    view_->setProgressCaption(t);
    caption_ = t;
    ++operations;
    if (onOperation) kit::CallOnWindowThread(onOperation);
  }
  void setDateBox(const std::string& t) override { view_->setDateBox(t); }
  void setTimeBox(const std::string& t) override { view_->setTimeBox(t); }
  void refreshMain() override { view_->refreshMain(); }
  void setBusyPointer(bool busy) override {
    view_->setBusyPointer(busy);
    // The verify's last step.
    if (!busy && caption_ == "Verify Status" && !verifyShot) {
      verifyShot = true;
      kit::CallOnWindowThread([this] { afterVerify = shoot(main()); });
    }
  }
  void setMainCloseEnabled(bool on) override { view_->setMainCloseEnabled(on); }
  void showSearchLine(const std::string& t) override { view_->showSearchLine(t); }
  void walkProgress(int64_t done, int64_t total) override { view_->walkProgress(done, total); }

  // IntegrityView
  void showCheckView() override { integrity_->showCheckView(); }
  void setProgressLine(const std::string& t) override {
    integrity_->setProgressLine(t);
    if (onCheckLine && !lineSeen_) {
      lineSeen_ = true;
      kit::CallOnWindowThread(onCheckLine);
    }
  }
  void setResult(const std::string& t) override {
    checkBegins();
    integrity_->setResult(t);
  }
  void setEstimate(const std::string& t) override { integrity_->setEstimate(t); }
  void setElapsed(const std::string& t) override { integrity_->setElapsed(t); }

 private:
  // The check's first line: the integrity dialog is up, over the progress view as the copy
  // left it.
  void checkBegins() {
    if (copyShot) return;
    copyShot = true;
    kit::CallOnWindowThread([this] {
      afterCopy = shoot(main());
      if (duringCheck) duringCheck();
    });
  }
  forms::frmMain& main() { return *r_.w->main.peek(); }
  TourRun& r_;
  ProgressView* view_;
  IntegrityView* integrity_;
  MapCell lastCell_ = MapCell::Blank;
  std::string caption_;
  bool lineSeen_ = false;
};

}  // namespace vexa::test
