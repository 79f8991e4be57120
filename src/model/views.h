// What the core shows while it works, as the window side implements it. The core (the loads,
// the capacity summary, the operations) reads and counts; where its steps touch a window (a
// label, the pointer, the map, the integrity dialog's lines) it calls one of these. The windows
// take the calls on their own thread, in order, while the core works on the worker thread.
// Every method has an empty default, so the inspector, the fuzz targets and the benchmarks run
// the core without windows, and tests record only what they look at.
#pragma once

#include <cstdint>
#include <string>

namespace vexa {

// The main window's steps during a directory load and the capacity summary.
class LoadView {
 public:
  virtual ~LoadView() = default;
  // Label1 made visible, showing the path, refreshed.
  virtual void showPathLabel(const std::string& /*text*/) {}
  // The main window's Close command (system menu position 6).
  virtual void setMainCloseEnabled(bool /*enabled*/) {}
  // The main window's pointer: the hourglass while busy, else the arrow.
  virtual void setBusyPointer(bool /*busy*/) {}
  // The panes' scroll bar value becomes 0.
  virtual void resetPaneScroll() {}
  // Legend1's caption.
  virtual void setCapacityLegend(const std::string& /*text*/) {}
};

// The cell pictures of the progress map.
enum class MapCell { Blank, Verify, Backup, Restore };

// The lines of the status panel an operation writes, by what each shows.
enum class StatusLine {
  Task,          // what is done to which drive ("Verifying Logical drive C: on ...")
  Block,         // what one cell of the map stands for ("Each Block equals 28 clusters")
  UnitsCaption,  // the caption before the units left ("Clusters remaining on this partition equals")
  UnitsLeft,     // the count of units left
  Percent,       // the part done, "0%" to "100%"
  Estimate,      // "Estimated time equals " and hh:mm:ss
  Elapsed,       // the time since the operation's start, hh:mm:ss
  Phase,         // the kind of partition and operation ("Verifying a MSDOS partition")
};

// What the units left count: the caption before them differs in length, and the count is
// placed after it.
enum class UnitsKind { Clusters, Tracks };

// The main window's progress view: the map, the bar, the status labels and the clock boxes.
class ProgressView {
 public:
  virtual ~ProgressView() = default;
  // Imagebox cleared to its back colour.
  virtual void clearMap() {}
  // The cell picture painted with its top left pixel at (x, y) of the map.
  virtual void paintCell(int /*x*/, int /*y*/, MapCell /*cell*/) {}
  // Imagebox repainted now (not at the next return to the event loop).
  virtual void refreshMap() {}
  // ProgressBox cleared.
  virtual void clearBar() {}
  // The bar's red slice painted at every x from `fromX` to `toX` inclusive.
  virtual void paintBar(int /*fromX*/, int /*toX*/) {}
  // A status line's text; with `refresh` it is repainted at once.
  virtual void setStatus(StatusLine /*line*/, const std::string& /*text*/, bool /*refresh*/) {}
  // The units-left count placed after the caption for clusters or for tracks.
  virtual void placeUnitsLeft(UnitsKind /*kind*/) {}
  // Every status line made visible, with the elapsed time's caption.
  virtual void showStatusLines() {}
  // ProgressFrame's caption.
  virtual void setProgressCaption(const std::string& /*text*/) {}
  // The main window's Date and Time boxes, each repainted at once.
  virtual void setDateBox(const std::string& /*text*/) {}
  virtual void setTimeBox(const std::string& /*text*/) {}
  // The main window repainted now.
  virtual void refreshMain() {}
  // The main window's pointer: the hourglass while busy, else the arrow.
  virtual void setBusyPointer(bool /*busy*/) {}
  // The main window's Close command (system menu position 6), greyed while a copy or a files
  // backup runs.
  virtual void setMainCloseEnabled(bool /*enabled*/) {}
  // The line the files backup shows while it searches (in the selection list's bar).
  virtual void showSearchLine(const std::string& /*text*/) {}
  // The files backup's walk: `done` of `total` folder entries (a FAT tree, whose total grows
  // as folders are read) or MFT records looked at. Called at every folder and every few dozen
  // records, for a view that shows the figures (the inspector on a terminal).
  virtual void walkProgress(int64_t /*done*/, int64_t /*total*/) {}
  // The operation's counts moved on: called at every completed cell and every few dozen reads
  // of the integrity check, for a view that shows the figures from the counts, on the
  // operation's own thread (the inspector on a terminal; the windows draw the map instead).
  // Called often: it must cost next to nothing when nothing is due.
  virtual void countsChanged() {}
};

// The integrity check dialog's lines as the check writes them, each repainted at once. The
// dialog itself is shown before the check and closed after it by the demonstration.
class IntegrityView {
 public:
  virtual ~IntegrityView() = default;
  // The dialog in its check view: the time lines and the result line in place of the
  // frequencies.
  virtual void showCheckView() {}
  // What is checked ("Checking logical Backup drive C:").
  virtual void setProgressLine(const std::string& /*text*/) {}
  // The result line (" No Errors found", or the bad clusters found).
  virtual void setResult(const std::string& /*text*/) {}
  // The estimated and the elapsed time, hh:mm:ss.
  virtual void setEstimate(const std::string& /*text*/) {}
  virtual void setElapsed(const std::string& /*text*/) {}
};

}  // namespace vexa
