// What the core shows, recorded: a load view, a progress view and the integrity dialog's lines
// that keep every step in order, for the core's tests; and the backup's and the restore's
// core steps in the order the tour runs them.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "fs/dirmodel.h"
#include "model/clock.h"
#include "model/program.h"
#include "model/views.h"
#include "ops/backup.h"
#include "ops/integrity.h"
#include "platform/dates.h"

namespace vexa::test {

// The window steps of a load and of the capacity summary, in order.
class RecordingLoadView : public LoadView {
 public:
  void showPathLabel(const std::string& t) override { steps.push_back("label " + t); }
  void setMainCloseEnabled(bool e) override { steps.push_back(e ? "close on" : "close off"); }
  void setBusyPointer(bool b) override { steps.push_back(b ? "hourglass" : "arrow"); }
  void resetPaneScroll() override { steps.push_back("scroll 0"); }
  void setCapacityLegend(const std::string& t) override { steps.push_back("legend " + t); }
  std::vector<std::string> steps;
};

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
  void setMainCloseEnabled(bool e) override { steps.push_back(e ? "close on" : "close off"); }
  void showSearchLine(const std::string& t) override {
    searchLines.push_back(t);
    steps.push_back("search line");
  }
  void countsChanged() override { ++countsChanges; }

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
  int countsChanges = 0;
  std::map<StatusLine, std::string> status;
  std::map<StatusLine, std::vector<std::string>> history;
  std::vector<UnitsKind> unitsLeftPlaces;
  std::string caption;
  std::vector<std::string> dateBox, timeBox;
  std::vector<std::string> searchLines;
  std::vector<std::string> steps;
};

// The integrity dialog's lines as the check writes them, each kind in order, and the order of
// the kinds.
class RecordingIntegrityView : public IntegrityView {
 public:
  void showCheckView() override { steps.push_back("check view"); }
  void setProgressLine(const std::string& t) override {
    progressLines.push_back(t);
    steps.push_back("progress line");
  }
  void setResult(const std::string& t) override {
    results.push_back(t);
    steps.push_back("result");
  }
  void setEstimate(const std::string& t) override {
    estimates.push_back(t);
    steps.push_back("estimate");
  }
  void setElapsed(const std::string& t) override { elapsed.push_back(t); }

  std::vector<std::string> progressLines, results, estimates, elapsed;
  std::vector<std::string> steps;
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
  RecordingIntegrityView integrity;
  ManualClock* clock = nullptr;
  explicit Recorded(double now = platform::DateSerial(1997, 7, 14) + 0.5,  // a Monday, noon
                    uint32_t ticks = 1000) {
    auto c = std::make_unique<ManualClock>(now, ticks);
    clock = c.get();
    p.useClock(std::move(c));
    p.progressView = &view;
    p.integrityView = &integrity;
  }
};

// A backup's and a restore's core steps, in the order the tour runs them between its window
// steps: the verify, the copy and the integrity check (or the restore's copy), the selected
// partition's root read again, the work arrays let go.
inline void BackupSteps(Program& p, int partition = 0) {
  p.fs.OperationModeFlag = false;
  ops::BackupVerify(p, partition);
  ops::CopyPartition(p, partition, ops::CopyDirection::Backup);
  ops::CheckBackupIntegrity(p, partition);
  fs::LoadSelectedPartition(p);
  ops::ReleaseWorkArrays(p);
}
inline void RestoreSteps(Program& p, int partition = 0) {
  p.fs.OperationModeFlag = true;
  ops::CopyPartition(p, partition, ops::CopyDirection::Restore);
  fs::LoadSelectedPartition(p);
  ops::ReleaseWorkArrays(p);
}

}  // namespace vexa::test
