/*
 * Shows one partition at a time, the one at the scroll bar's value, and turns clicks and keys into
 * changes of selection or backup mark. Scrolling only browses: the scroll value picks the row
 * drawn, while State.SelectedPartition changes only when choose runs. The handlers change the
 * shared Program first and then call DrawSelectionList, which rebuilds the row from it.
 */
#include "views/selection_list.h"

#include "forms/frmMain.h"
#include "fs/dirmodel.h"
#include "platform/dates.h"
#include "model/program.h"
#include "views/loads.h"
#include "views/panes.h"
#include "views/status_text.h"
#include "views/text.h"

namespace vexa::views {

namespace {

bool isMaximized(const forms::frmMain& f) {
  return f.windowStateV() == kit::WindowState::Maximized;
}

}  // namespace

// The caller must pass an index inside VolumeList, as it is not checked here. The tests run from
// the strongest obstacle down, so an unsupported format hides any backup date. Backups may be
// shorter than VolumeList; a missing entry counts as a LastBackup of 0, which gives the INI
// message.
std::string PartitionStatusText(const Program& p, int index) {
  const Partition& part = p.disk.VolumeList[size_t(index)];
  const std::string unsupported = UnsupportedFormatText(part);
  if (!unsupported.empty()) return unsupported;
  if (!(part.PartitionFlags & kPartitionHasBackup)) return "Backup data not available";
  const double last = size_t(index) < p.Backups.size() ? p.Backups[size_t(index)].LastBackup : 0;
  if (last == 0) return "INI data not available";
  return "Last Backup - " + platform::FormatDate(last, "dddd - mmmm d, yyyy", p.dateNames) + " at " +
         platform::FormatDate(last, "h:mm am/pm", p.dateNames);
}

void DrawSelectionList(Program& p, forms::frmMain& f) {
  const int pi = f.Selectscroll->value();
  f.Selectbox->Cls();
  f.SelectIndex->Cls();
  if (pi < 0 || size_t(pi) >= p.disk.VolumeList.size()) return;

  const uint16_t marks = size_t(pi) < p.Backups.size() ? p.Backups[size_t(pi)].Marks : 0;
  const QString letter = QString(QChar(DriveLetter(pi))) + ":";
  // The date names in it are the locale's, in UTF-8.
  const QString status = ProgramText(PartitionStatusText(p, pi));

  // The selected row is written in the SelectIndex bar and other rows directly in Selectbox, so
  // the bar has to be hidden for those. Both layouts keep 20 units between letter and status: 4 to
  // 24, and 24 to 44.
  if (pi == p.State.SelectedPartition) {
    if ((marks & kMarkSelected) || p.ScheduleWatch == kWatchRunning)
      f.Selectbox->PaintPicture(*f.Kalvori, 2, 2);
    f.SelectIndex->show();
    f.SelectIndex->Print(4, 2, letter);
    f.SelectIndex->Print(24, 2, status);
  } else {
    f.SelectIndex->hide();
    f.Selectbox->Print(24, 0, letter);
    if (marks & kMarkSelected) f.Selectbox->PaintPicture(*f.Kalvori, 2, 2);
    f.Selectbox->Print(44, 0, status);
  }
  f.Selectbox->Refresh();
  // Key presses are handled on Selectbox, so it takes the focus back after a redraw.
  if (isMaximized(f)) f.Selectbox->setFocus();
}

void ConnectSelectionList(Program& p, forms::frmMain& f) {
  auto choose = [&p, &f] {
    // Set before the read, which receives only the Program; the panes are drawn last, from the
    // newly read partition.
    p.State.SelectedPartition = int16_t(f.Selectscroll->value());
    if (isMaximized(f)) {
      ReadSelectedPartition(p);
      DrawPanes(p, f);
    }
    DrawSelectionList(p, f);
  };
  auto flipMark = [&p, &f] {
    if (!p.DialogReady) return;
    // A negative selection becomes a huge size_t here and fails the bounds tests below.
    const size_t sel = size_t(p.State.SelectedPartition);
    if (sel < p.disk.VolumeList.size() && sel < p.Backups.size() &&
        (p.disk.VolumeList[sel].PartitionFlags & kPartitionMarkable))
      p.Backups[sel].Marks ^= kMarkSelected;
    DrawSelectionList(p, f);
  };
  QObject::connect(f.Selectbox, &kit::PictureBox::DblClick, &f, choose);
  QObject::connect(f.SelectIndex, &kit::PictureBox::DblClick, &f, flipMark);
  // The keys of the focused list: its scroll bar's steps, Enter as the row's double-click,
  // Space as the bar's (when the bar is shown).
  QObject::connect(f.Selectbox, &kit::PictureBox::KeyDown, &f, [&f, choose, flipMark](int key) {
    kit::VScrollBar* sb = f.Selectscroll;
    switch (key) {
      case Qt::Key_Up: sb->setValueV(sb->value() - sb->singleStep()); break;
      case Qt::Key_Down: sb->setValueV(sb->value() + sb->singleStep()); break;
      case Qt::Key_PageUp: sb->setValueV(sb->value() - sb->pageStep()); break;
      case Qt::Key_PageDown: sb->setValueV(sb->value() + sb->pageStep()); break;
      case Qt::Key_Home: sb->setValueV(sb->min()); break;
      case Qt::Key_End: sb->setValueV(sb->max()); break;
      case Qt::Key_Return:
      case Qt::Key_Enter: choose(); break;
      case Qt::Key_Space:
        // flipMark acts on the selected partition, not on the row scrolled to. DrawSelectionList
        // hides the bar on other rows, so this test keeps Space from changing a mark that is out
        // of sight.
        if (f.SelectIndex->isVisibleTo(f.Selectbox)) flipMark();
        break;
      default: break;
    }
  });
  QObject::connect(f.Selectscroll, &kit::VScrollBar::Change, &f, [&p, &f] {
    const size_t pi = size_t(f.Selectscroll->value());
    // The bounds test comes first, so an empty list disables both buttons without reading an
    // element.
    const bool hasBackup =
        pi < p.disk.VolumeList.size() && (p.disk.VolumeList[pi].PartitionFlags & kPartitionHasBackup);
    f.Command7->setEnabled(hasBackup);
    f.Command8->setEnabled(hasBackup);
    DrawSelectionList(p, f);
  });
}

}  // namespace vexa::views
