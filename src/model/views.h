// What the core shows while it works, as the window side implements it. The core (the loads,
// the capacity summary, the operations) reads and counts; where its steps touch a window (a
// label, the pointer, the map, a message) it calls one of these. Every method has an empty
// default, so the inspector, the fuzz targets and the benchmarks run the core without
// windows, and tests record only what they look at.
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
  // An operation holds the window thread from start to end; it calls this at every completed
  // cell and every few hundred reads, so that the windows can repaint what was exposed
  // meanwhile. Called often: it must cost next to nothing when nothing is due.
  virtual void keepResponsive() {}
  // The files backup's walk: `done` of `total` folder entries (a FAT tree, whose total grows
  // as folders are read) or MFT records looked at. Called at every folder and every few dozen
  // records, for a view that shows the figures (the inspector on a terminal).
  virtual void walkProgress(int64_t /*done*/, int64_t /*total*/) {}
};

// Told of every read of a disk. An operation, or a partition's load that greys the Close
// command, holds the window thread for as long as it reads, on a slow disk for a second or
// more at a single read: the windows repaint and answer the window manager meanwhile. Called
// at every read: it must cost next to nothing when nothing is due.
class ReadWatcher {
 public:
  virtual ~ReadWatcher() = default;
  virtual void afterRead() {}
};

// The windows an operation brings up or changes around its work: the main window's layouts
// and Close command, the message dialog, the panes and lists it redraws, and the integrity
// check dialog.
class OperationHost {
 public:
  virtual ~OperationHost() = default;
  // The main window's progress view replaces its directory view, and back.
  virtual void showOperationLayout() {}
  virtual void showDirectoryLayout() {}
  virtual void setMainCloseEnabled(bool /*enabled*/) {}
  // The message dialog, modal: mode 0 no buttons, 1 Abort, 2 Yes and No. Returns the answer:
  // 0 for Yes or the Close command, 1 for No or Abort.
  virtual uint8_t showMessage(const std::string& /*text*/, uint8_t /*mode*/) { return 0; }
  // The directory panes and the selection list drawn again from the model.
  virtual void drawPanes() {}
  virtual void drawSelectionList() {}
  // The path label hidden (a files backup) or shown again.
  virtual void setPathLabelVisible(bool /*visible*/) {}
  // The selection list's bar shows a line of its own (the files backup's search).
  virtual void showSelectionBarText(const std::string& /*text*/) {}
  // Whether the main window is maximized (the files backup then reloads the directory view).
  virtual bool mainMaximized() { return false; }

  // The integrity check dialog: shown not modally (its activation runs), put into its check
  // view, its lines written and repainted at once, and closed.
  virtual void showIntegrityDialog() {}
  virtual void setIntegrityCheckView() {}
  virtual void setIntegrityProgressLine(const std::string& /*text*/) {}  // Text1
  virtual void setIntegrityResult(const std::string& /*text*/) {}        // Label2
  virtual void setIntegrityEstimate(const std::string& /*text*/) {}      // Label4
  virtual void setIntegrityElapsed(const std::string& /*text*/) {}       // Label6
  virtual void closeIntegrityDialog() {}
};

}  // namespace vexa
