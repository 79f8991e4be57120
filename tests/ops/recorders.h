// What an operation shows, recorded: a progress view and an operation host that keep every
// step in order, for the operations' tests.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "model/clock.h"
#include "model/program.h"
#include "model/views.h"
#include "platform/dates.h"

namespace vexa::test {

// The progress view's steps: map cells, bar slices, status lines and the clock boxes.
class RecordingProgressView : public ProgressView {
 public:
  struct Cell {
    int x, y;
    MapCell cell;
    bool operator==(const Cell&) const = default;
  };
  void clearMap() override {
    cells.clear();
    steps.push_back("clear map");
  }
  void paintCell(int x, int y, MapCell c) override { cells.push_back({x, y, c}); }
  void refreshMap() override { ++mapRefreshes; }
  void clearBar() override {
    barSlices.clear();
    steps.push_back("clear bar");
  }
  void paintBar(int fromX, int toX) override {
    for (int x = fromX; x <= toX; ++x) barSlices.push_back(x);
    ++barPaints;
  }
  void setStatus(StatusLine l, const std::string& t, bool) override {
    status[l] = t;
    history[l].push_back(t);
  }
  void placeUnitsLeft(UnitsKind k) override { unitsLeftPlaces.push_back(k); }
  void showStatusLines() override { steps.push_back("show labels"); }
  void setProgressCaption(const std::string& t) override {
    caption = t;
    steps.push_back("caption " + t);
  }
  void setDateBox(const std::string& t) override { dateBox.push_back(t); }
  void setTimeBox(const std::string& t) override { timeBox.push_back(t); }
  void refreshMain() override { steps.push_back("refresh main"); }
  void setBusyPointer(bool b) override { steps.push_back(b ? "hourglass" : "arrow"); }
  void keepResponsive() override { ++responsive; }

  // The cells painted with one picture, in order.
  std::vector<Cell> cellsOf(MapCell c) const {
    std::vector<Cell> out;
    for (const Cell& k : cells)
      if (k.cell == c) out.push_back(k);
    return out;
  }

  std::vector<Cell> cells;
  std::vector<int> barSlices;
  int barPaints = 0;
  int mapRefreshes = 0;
  int responsive = 0;
  std::map<StatusLine, std::string> status;
  std::map<StatusLine, std::vector<std::string>> history;
  std::vector<UnitsKind> unitsLeftPlaces;
  std::string caption;
  std::vector<std::string> dateBox, timeBox;
  std::vector<std::string> steps;
};

// The host's steps, and the answers its message dialog gives (0 Yes or Close, 1 No or Abort),
// in turn; without answers, 0.
class RecordingHost : public OperationHost {
 public:
  void showOperationLayout() override { steps.push_back("progress view"); }
  void showDirectoryLayout() override { steps.push_back("directory view"); }
  void setMainCloseEnabled(bool e) override { steps.push_back(e ? "close on" : "close off"); }
  uint8_t showMessage(const std::string& t, uint8_t mode) override {
    messages.push_back(t);
    modes.push_back(mode);
    steps.push_back("message");
    if (answers.empty()) return 0;
    const uint8_t a = answers.front();
    answers.erase(answers.begin());
    return a;
  }
  void drawPanes() override { steps.push_back("panes"); }
  void drawSelectionList() override { steps.push_back("selection list"); }
  void showIntegrityDialog() override { steps.push_back("integrity dialog"); }
  void setIntegrityCheckView() override { steps.push_back("check view"); }
  void setIntegrityProgressLine(const std::string& t) override { text1.push_back(t); }
  void setIntegrityResult(const std::string& t) override { label2.push_back(t); }
  void setIntegrityEstimate(const std::string& t) override { label4.push_back(t); }
  void setIntegrityElapsed(const std::string& t) override { label6.push_back(t); }
  void closeIntegrityDialog() override { steps.push_back("close integrity dialog"); }

  std::vector<uint8_t> answers;
  std::vector<std::string> messages;
  std::vector<uint8_t> modes;
  std::vector<std::string> steps;
  std::vector<std::string> text1, label2, label4, label6;
};

// A clock whose ticks move on by `stepMs` at every reading, the date with them: an operation
// that reads the ticks at every cell then takes a time of its own.
class TickingClock : public Clock {
 public:
  TickingClock(double now, uint32_t ticks, uint32_t stepMs) : now_(now), ticks_(ticks), step_(stepMs) {}
  double Now() override { return now_; }
  uint32_t GetTickCount() override {
    ticks_ += step_;
    now_ += step_ / 86400000.0;
    return ticks_;
  }

 private:
  double now_;
  uint32_t ticks_, step_;
};

// A program drawing into recorders, on a clock the test moves.
struct Recorded {
  Program p;
  RecordingProgressView view;
  RecordingHost host;
  ManualClock* clock = nullptr;
  explicit Recorded(double now = platform::DateSerial(1997, 7, 14) + 0.5,  // a Monday, noon
                    uint32_t ticks = 1000) {
    auto c = std::make_unique<ManualClock>(now, ticks);
    clock = c.get();
    p.useClock(std::move(c));
    p.progressView = &view;
    p.host = &host;
  }
};

}  // namespace vexa::test
