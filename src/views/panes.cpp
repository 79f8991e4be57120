#include "views/panes.h"

#include <QKeyEvent>
#include <QStringList>
#include <algorithm>
#include <cstdio>

#include "forms/frmMain.h"
#include "fs/dirmodel.h"
#include "model/program.h"
#include "views/loads.h"
#include "views/text.h"

namespace vexa::views {

namespace {

constexpr int kRow = 14;            // pixels per row
constexpr int kScrollLeftAlone = 4460;  // beside the system pane when there is no backup
constexpr int kScrollLeftBoth = 9120;

// The main window's directory view by what each control holds; the form keeps the design's
// names.
struct PaneControls {
  explicit PaneControls(forms::frmMain& f)
      : systemPane(f.Picture1),
        backupPane(f.Picture2),
        systemBar(f.Indexbox1),
        backupBar(f.Indexbox2),
        scroll(f.Scroll) {}
  kit::PictureBox* paneOf(Side side) const { return side == Side::System ? systemPane : backupPane; }
  kit::PictureBox* barOf(Side side) const { return side == Side::System ? systemBar : backupBar; }
  kit::PictureBox* systemPane;
  kit::PictureBox* backupPane;
  kit::PictureBox* systemBar;  // the selected row of each pane
  kit::PictureBox* backupBar;
  kit::VScrollBar* scroll;     // the rows of both panes
};

bool isFolder(const DirEntry& e) { return (e.Attributes & kAttrFolder) != 0; }

PathLevel& currentLevel(Program& p) { return p.fs.dir.levelAt(p.fs.dir.PathDepth); }

// A name as far as it fits in its column of `width` pixels, with a blank's room left before
// the next column: a long name (a record without a short one is named by it) is cut there
// rather than drawn over the date. A name that fits at the design's size is kept whole on a
// scaled screen too, where it may take the blank's room but not the next column's. The blanks
// that pad a short name draw nothing and take no room.
QString CutToColumn(const kit::PictureBox& box, const QString& name, int width) {
  const int room = width - box.TextWidth(QStringLiteral(" "));
  qsizetype inked = name.size();
  while (inked > 0 && name[inked - 1] == QLatin1Char(' ')) --inked;
  const QString seen = name.left(inked);
  const int drawn = box.TextWidth(seen);
  if (drawn <= room || (box.DesignTextWidth(seen) <= room && drawn <= width)) return name;
  // The longest start that fits: widths grow with the characters kept.
  qsizetype low = 0, high = name.size();
  while (low < high) {
    const qsizetype mid = (low + high + 1) / 2;
    if (box.TextWidth(name.left(mid)) <= room)
      low = mid;
    else
      high = mid - 1;
  }
  // A character beyond the Basic Multilingual Plane stays whole or goes.
  if (low > 0 && name[low - 1].isHighSurrogate()) --low;
  return name.left(low);
}

// One side of one row: the columns in the pane at y, or in the bar at y = 0.
void drawSide(Program& p, forms::frmMain& f, const EntryPair& pair, Side side, int row) {
  const DirModel& d = p.fs.dir;
  const bool sys = side == Side::System;
  const PaneControls c(f);
  kit::PictureBox* pane = c.paneOf(side);
  kit::PictureBox* bar = c.barOf(side);
  int32_t ei = sys ? pair.SystemEntry : pair.BackupEntry;
  if (ei < 0 || ei >= d.EntryCount || size_t(ei) >= d.Entries.size()) return;
  const DirEntry& e = d.Entries[size_t(ei)];
  const int y = kRow * row;

  if (pair.PairFlags & kPairDiffer) pane->PaintPicture(*f.NotEqual, 2, y);
  if (isFolder(e)) pane->PaintPicture(*f.Directory, 2, y);
  // What the pictures say, for a reader.
  QStringList says;
  if (isFolder(e)) says << QStringLiteral("folder");
  if (pair.PairFlags & kPairDiffer)
    says << (sys ? QStringLiteral("differs from the backup") : QStringLiteral("differs from the system disk"));
  pane->setRowDescription(row, says.join(QStringLiteral(", ")));

  const QString size = isFolder(e) ? QString() : SizeText(e.Size);
  if (row == p.view.PaneRow) {
    const uint8_t longFlag = sys ? kPairSystemLong : kPairBackupLong;
    if (p.view.LongNameShown && (pair.PairFlags & longFlag)) {
      bar->Print(4, 0, DiskText(fs::ShownLongName(d, sys ? pair.SystemLongName : pair.BackupLongName)));
    } else {
      bar->Print(4, 0, CutToColumn(*bar, DiskText(pair.Name), 92 - 4));
      bar->Print(92, 0, ProgramText(e.DateText));
      bar->Print(144, 0, ProgramText(e.TimeText));
      if (!size.isEmpty()) bar->Print(200, 0, size);
    }
  } else {
    pane->Print(24, y, CutToColumn(*pane, DiskText(pair.Name), 112 - 24));
    pane->Print(112, y, ProgramText(e.DateText));
    pane->Print(164, y, ProgramText(e.TimeText));
    if (!size.isEmpty()) pane->Print(220, y, size);
  }
}

// Opens the folder of the selected row on one side. A reader is told the pane anew: its
// folder and its rows.
void descend(Program& p, forms::frmMain& f, Side side) {
  if (p.view.PaneRow >= p.view.VisibleRows || p.view.PaneRow < 0) return;
  const PaneControls c(f);
  if (!fs::PushFolderLevel(p, side, p.view.PaneRow + c.scroll->value(), p.view.PaneRow,
                           c.scroll->value()))
    return;
  p.view.PaneRow = 0;
  c.scroll->setValueV(0);
  ReadFolder(p);
  c.paneOf(side)->tellListAnew();
  DrawPanes(p, f);
}

void toggleLongName(Program& p, forms::frmMain& f) {
  const DirModel& d = p.fs.dir;
  if (d.PairCount == 0) return;
  const int32_t pi = p.view.PaneRow + PaneControls(f).scroll->value();
  if (pi >= 0 && pi < d.PairCount &&
      (d.Pairs[size_t(pi)].PairFlags & (kPairSystemLong | kPairBackupLong)))
    p.view.LongNameShown = !p.view.LongNameShown;
  DrawPanes(p, f);
}

// The keys of a focused pane: the selection moves as clicks and the scroll bar would move
// it, Enter opens a folder where a double-click would, Space is the bar's double-click.
void paneKey(Program& p, forms::frmMain& f, Side side, int key) {
  const DirModel& d = p.fs.dir;
  ViewState& v = p.view;
  switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
      if (p.TourPage != TourPage::DirectoryPanes) return;
      v.LongNameShown = false;
      descend(p, f, side);
      return;
    case Qt::Key_Space:
      toggleLongName(p, f);
      return;
    default:
      break;
  }
  if (d.PairCount <= 0) return;
  const int top = f.Scroll->value();
  const int shown = std::max<int>(1, v.VisibleRows);
  const int at = std::max(0, int(v.PaneRow)) + top;
  int want = at;
  switch (key) {
    case Qt::Key_Up: want = at - 1; break;
    case Qt::Key_Down: want = at + 1; break;
    case Qt::Key_PageUp: want = at - shown; break;
    case Qt::Key_PageDown: want = at + shown; break;
    case Qt::Key_Home: want = 0; break;
    case Qt::Key_End: want = d.PairCount - 1; break;
    default: return;
  }
  want = std::clamp(want, 0, d.PairCount - 1);
  int newTop = 0;
  if (d.PairCount > v.PaneRows) {
    newTop = top;
    if (want < top) newTop = want;
    if (want >= top + shown) newTop = want - shown + 1;
    newTop = std::clamp(newTop, 0, std::max(0, d.PairCount - v.PaneRows));
  }
  const int row = want - newTop;
  if (row == v.PaneRow && newTop == top) return;
  v.PaneRow = int16_t(row);
  v.LongNameShown = false;
  currentLevel(p).Row = int16_t(row);
  // The scroll bar's change step stores the new top and draws; otherwise draw here.
  if (newTop != top)
    f.Scroll->setValueV(newTop);
  else
    DrawPanes(p, f);
}

}  // namespace

void DrawPanes(Program& p, forms::frmMain& f) {
  const DirModel& d = p.fs.dir;
  ViewState& v = p.view;
  const PaneControls c(f);
  const Partition& part = p.selectedPartition();
  const bool hasBackup = (part.PartitionFlags & kPartitionHasBackup) != 0;

  if (!hasBackup) {
    c.backupBar->hide();
    c.backupPane->setBackColor(kit::vbColor(0x00C0C0C0));
    kit::setLeftTw(c.scroll, kScrollLeftAlone);
  } else {
    c.backupBar->show();
    c.backupPane->setBackColor(kit::vbColor(0x00FFFFFF));
    kit::setLeftTw(c.scroll, kScrollLeftBoth);
  }

  if (d.PairCount > v.PaneRows) {
    v.VisibleRows = v.PaneRows;
    c.scroll->show();
    // Lowering the maximum may move the value, whose change step redraws first; the
    // drawing below then starts from the settled value.
    c.scroll->setMax(d.PairCount - v.PaneRows);
  } else {
    v.VisibleRows = int16_t(d.PairCount);
    c.scroll->hide();
  }

  v.PaneRow = currentLevel(p).Row;
  if (v.PaneRow > v.VisibleRows - 1) v.PaneRow = int16_t(v.VisibleRows - 1);

  c.systemPane->Cls();
  c.backupPane->Cls();
  c.systemBar->Cls();
  c.backupBar->Cls();

  if (part.FsType != kFsFat12) {
    const int top = c.scroll->value();
    for (int r = 0; r < v.VisibleRows; ++r) {
      const int32_t pi = r + top;
      if (pi < 0 || pi >= d.PairCount) break;
      const EntryPair& pair = d.Pairs[size_t(pi)];
      if (pair.PairFlags & kPairSystem) drawSide(p, f, pair, Side::System, r);
      if (hasBackup && (pair.PairFlags & kPairBackup)) drawSide(p, f, pair, Side::Backup, r);
    }
  }

  kit::setTopTw(c.systemBar, kRow * v.PaneRow * kit::kTwipsPerPixel);
  kit::setTopTw(c.backupBar, kRow * v.PaneRow * kit::kTwipsPerPixel);
  // To a reader each pane is a list of the rows shown; the grey pane of a partition
  // without a backup shows none.
  const int rows = part.FsType != kFsFat12 ? std::max<int>(0, v.VisibleRows) : 0;
  c.systemPane->setListRows(rows, kRow);
  c.backupPane->setListRows(hasBackup ? rows : 0, kRow);
  // Each pane is described by the folder it shows and its number of rows.
  const int count = part.FsType != kFsFat12 ? std::max<int>(0, d.PairCount) : 0;
  const QString folder =
      DiskText(d.PathText) + (count == 1 ? QStringLiteral(", 1 row") : QStringLiteral(", %1 rows").arg(count));
  for (kit::PictureBox* pane : {c.systemPane, c.backupPane})
    if (pane->accessibleDescription() != folder) pane->setAccessibleDescription(folder);
  c.systemPane->Refresh();
  c.backupPane->Refresh();
}

void ConnectPanes(Program& p, forms::frmMain& f) {
  auto storeMouse = [&p](int x, int y) {
    p.view.LastMouseX = x;
    p.view.LastMouseY = y;
  };
  auto click = [&p, &f] {
    const int row = p.view.LastMouseY / kRow;
    if (row == p.view.PaneRow) return;
    p.view.PaneRow = int16_t(row);
    p.view.LongNameShown = false;
    currentLevel(p).Row = int16_t(row);
    DrawPanes(p, f);
  };
  auto open = [&p, &f](Side side) {
    if (p.TourPage != TourPage::DirectoryPanes) return;
    p.view.PaneRow = int16_t(p.view.LastMouseY / kRow);
    p.view.LongNameShown = false;
    descend(p, f, side);
  };
  auto scrolled = [&p, &f] {
    p.view.LongNameShown = false;
    currentLevel(p).Top = f.Scroll->value();
    DrawPanes(p, f);
  };

  for (kit::PictureBox* pane : {f.Picture1, f.Picture2}) {
    QObject::connect(pane, &kit::PictureBox::MouseMove, &f, storeMouse);
    QObject::connect(pane, &kit::PictureBox::MouseDown, &f, storeMouse);
    QObject::connect(pane, &kit::PictureBox::Click, &f, click);
  }
  QObject::connect(f.Picture1, &kit::PictureBox::DblClick, &f, [open] { open(Side::System); });
  QObject::connect(f.Picture2, &kit::PictureBox::DblClick, &f, [open] { open(Side::Backup); });
  for (kit::PictureBox* bar : {f.Indexbox1, f.Indexbox2})
    QObject::connect(bar, &kit::PictureBox::DblClick, &f, [&p, &f] { toggleLongName(p, f); });
  QObject::connect(f.Picture1, &kit::PictureBox::KeyDown, &f,
                   [&p, &f](int key) { paneKey(p, f, Side::System, key); });
  QObject::connect(f.Picture2, &kit::PictureBox::KeyDown, &f,
                   [&p, &f](int key) { paneKey(p, f, Side::Backup, key); });
  QObject::connect(f.Scroll, &kit::VScrollBar::Change, &f, scrolled);
  QObject::connect(f.Scroll, &kit::VScrollBar::Scroll, &f, scrolled);
}

}  // namespace vexa::views
