#include "views/progress_view.h"

#include <algorithm>

#include "forms/frmMain.h"
#include "views/text.h"

namespace vexa::views {

namespace {

kit::Label* labelOf(forms::frmMain& f, StatusLabel l) {
  switch (l) {
    case StatusLabel::Status1: return f.Status1;
    case StatusLabel::Status2: return f.Status2;
    case StatusLabel::Status4: return f.Status4;
    case StatusLabel::Status5: return f.Status5;
    case StatusLabel::Status6: return f.Status6;
    case StatusLabel::Status9: return f.Status9;
    case StatusLabel::Status11: return f.Status11;
    case StatusLabel::Status12: return f.Status12;
  }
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

void MainProgressView::paintBar(int fromX, int toX) {
  auto* f = form();
  if (!f) return;
  for (int x = fromX; x <= toX; ++x) f->ProgressBox->PaintPicture(*f->ProgressBMP, x, 0);
  // To a reader the bar is a value: the part of its width that is filled.
  const int width = std::max(1, f->ProgressBox->areaSize().width());
  f->ProgressBox->setProgressValue((toX + 1) * 100 / width);
}

void MainProgressView::setStatus(StatusLabel label, const std::string& s, bool refresh) {
  auto* f = form();
  if (!f) return;
  kit::Label* l = labelOf(*f, label);
  l->setCaption(ProgramText(s));
  if (refresh) l->Refresh();
}

void MainProgressView::setStatus5Left(int twips) {
  if (auto* f = form()) kit::setLeftTw(f->Status5, twips);
}

void MainProgressView::showStatusLabels() {
  auto* f = form();
  if (!f) return;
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

void MainProgressView::keepResponsive() { kit::KeepPainting(); }

}  // namespace vexa::views
