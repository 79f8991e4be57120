/*
 * Draws an operation's progress straight into the main window's widgets: the map cells, the bar,
 * the status labels and the clock boxes. Every step first asks form() for the window and returns
 * without effect when there is none. The steps touch widgets, so they must run on the window
 * thread; QueuedProgressView carries calls there from a worker. Map cells are painted singly and
 * refreshed by a separate call, so a caller can paint a batch before refreshMap().
 */
#include "views/progress_view.h"

#include <algorithm>

#include "forms/frmMain.h"
#include "views/text.h"

namespace vexa::views {

namespace {

// The units-left count's left edge in ProgressFrame after each caption (twips).
constexpr int kUnitsLeftAfterClustersTw = 3420;
constexpr int kUnitsLeftAfterTracksTw = 3330;

// The label of each status line: the first five in ProgressFrame, the others in LegendFrame.
kit::Label* labelOf(forms::frmMain& f, StatusLine l) {
  switch (l) {
    case StatusLine::Task: return f.Status1;
    case StatusLine::Block: return f.Status2;
    case StatusLine::UnitsCaption: return f.Status4;
    case StatusLine::UnitsLeft: return f.Status5;
    case StatusLine::Percent: return f.Status6;
    case StatusLine::Estimate: return f.Status9;
    case StatusLine::Elapsed: return f.Status11;
    case StatusLine::Phase: return f.Status12;
  }
  // Reached only by a value that matches no case. A new StatusLine without a case here would
  // overwrite the Task line.
  return f.Status1;
}

kit::PictureBox* pictureOf(forms::frmMain& f, MapCell c) {
  switch (c) {
    case MapCell::Blank: return f.BlankBMP;
    case MapCell::Verify: return f.VerifyBMP;
    case MapCell::Backup: return f.BackupBMP;
    case MapCell::Restore: return f.RestoreBMP;
  }
  return f.BlankBMP;
}

}  // namespace

// Looked up again on each call instead of being stored, so a step that arrives after the window
// has been unloaded finds null, not a stale pointer.
forms::frmMain* MainProgressView::form() const { return main_.peek(); }

void MainProgressView::clearMap() {
  if (auto* f = form()) f->Imagebox->Cls();
}

void MainProgressView::paintCell(int x, int y, MapCell cell) {
  if (auto* f = form()) f->Imagebox->PaintPicture(*pictureOf(*f, cell), x, y);
}

void MainProgressView::refreshMap() {
  if (auto* f = form()) f->Imagebox->Refresh();
}

void MainProgressView::clearBar() {
  if (auto* f = form()) {
    f->ProgressBox->Cls();
    f->ProgressBox->setProgressValue(0);
  }
}

// Both ends are inclusive, and fromX lets a caller add only the new columns.
void MainProgressView::paintBar(int fromX, int toX) {
  auto* f = form();
  if (!f) return;
  for (int x = fromX; x <= toX; ++x) f->ProgressBox->PaintPicture(*f->ProgressBMP, x, 0);
  // To a reader the bar is a value: the part of its width that is filled.
  const int width = std::max(1, f->ProgressBox->areaSize().width());
  // The value counts from column 0, whatever fromX is, and toX + 1 turns the last column into a
  // number of columns. With a width of 200 and toX of 49 it is 50 * 100 / 200 = 25. The division
  // truncates, and the minimum width of 1 keeps it from dividing by zero.
  f->ProgressBox->setProgressValue((toX + 1) * 100 / width);
}

void MainProgressView::setStatus(StatusLine line, const std::string& s, bool refresh) {
  auto* f = form();
  if (!f) return;
  kit::Label* l = labelOf(*f, line);
  l->setCaption(ProgramText(s));
  if (refresh) l->Refresh();
}

void MainProgressView::placeUnitsLeft(UnitsKind kind) {
  if (auto* f = form())
    kit::setLeftTw(labelOf(*f, StatusLine::UnitsLeft),
                   kind == UnitsKind::Tracks ? kUnitsLeftAfterTracksTw : kUnitsLeftAfterClustersTw);
}

// The list must stay in step with labelOf(): a label left out here could receive captions and
// still be hidden.
void MainProgressView::showStatusLines() {
  auto* f = form();
  if (!f) return;
  // Status10 is the elapsed time's caption; Status3 is never shown.
  for (QWidget* l : {f->Status1, f->Status2, f->Status4, f->Status5, f->Status6, f->Status9,
                     f->Status10, f->Status11, f->Status12})
    l->show();
}

void MainProgressView::setProgressCaption(const std::string& s) {
  if (auto* f = form()) f->ProgressFrame->setCaption(ProgramText(s));
}

void MainProgressView::setDateBox(const std::string& s) {
  auto* f = form();
  if (!f) return;
  f->Date->setTextValue(ProgramText(s));
  f->Date->Refresh();
}

void MainProgressView::setTimeBox(const std::string& s) {
  auto* f = form();
  if (!f) return;
  f->Time->setTextValue(ProgramText(s));
  f->Time->Refresh();
}

void MainProgressView::refreshMain() {
  if (auto* f = form()) f->Refresh();
}

void MainProgressView::setBusyPointer(bool busy) {
  if (auto* f = form()) f->setBusyPointer(busy);
}

void MainProgressView::setMainCloseEnabled(bool enabled) {
  if (auto* f = form()) f->setCloseCommandEnabled(enabled);
}

// The line borrows SelectIndex, the same box the selection list uses as its bar, so the text stays
// only until something such as DrawSelectionList clears it.
void MainProgressView::showSearchLine(const std::string& s) {
  auto* f = form();
  if (!f) return;
  f->SelectIndex->show();
  f->SelectIndex->Cls();
  f->SelectIndex->Print(4, 0, ProgramText(s));
  f->SelectIndex->Refresh();
}

}  // namespace vexa::views
