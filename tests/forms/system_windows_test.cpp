// The designs of the System menu's windows: Files log and System drives, in the dialogs'
// style (grey, Arial 8.25, a frame round the content and a Close button below it).
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QHeaderView>

#include "forms/form_checks.h"
#include "forms/frmDrives.h"
#include "forms/frmFilesLog.h"

namespace vexa::test {
namespace {

using namespace forms;
using kit::BorderStyle;
// Stands in a row for a control without a caption, where captionOf must return no value.
const std::nullopt_t none = std::nullopt;

// Column titles in column index order, so comparing the result checks their number, wording and
// order at once.
QStringList headings(const kit::ListView& l) {
  QStringList out;
  for (int c = 0; c < l.columnCount(); ++c) out.push_back(l.headerItem()->text(c));
  return out;
}

// Every heading is shown whole in its column, and the columns fill the list without a
// horizontal scroll bar.
void expectColumnsFit(kit::Form& f, kit::ListView& l) {
  // The form has to be shown and its pending events handled before measuring, since layout and
  // viewport width may settle only then.
  f.show();
  QCoreApplication::processEvents();
  const QFontMetrics fm(l.header()->font());
  int total = 0;
  for (int c = 0; c < l.columnCount(); ++c) {
    SCOPED_TRACE(l.headerItem()->text(c).toStdString());
    EXPECT_GE(l.columnWidth(c), fm.horizontalAdvance(l.headerItem()->text(c)));
    total += l.columnWidth(c);
  }
  // The viewport leaves out the list's frame and a vertical scroll bar, so this is the room the
  // columns really have.
  EXPECT_LE(total, l.viewport()->width());
}

TEST(FrmFilesLogDesign, WindowAndControls) {
  frmFilesLog f;
  // The four flags are control box, minimize, maximize and taskbar: a system menu, neither size
  // button, and not a tool window.
  checkForm(f, {"Files log", 1080, 1500, 8355, 4500, BorderStyle::FixedDialog, true, false, false,
                true});
  QWidget* c = f.client();
  // Places are relative to the parent in the same row. The list ends at 480 + 3495 = 3975, 120
  // twips above the frame's bottom edge, and Close starts 45 below the frame.
  const std::vector<ControlRow> rows = {
      {"Frame1", f.Frame1, c, 60, 0, 8235, 4095, "", true},
      {"Label1", f.Label1, f.Frame1, 120, 240, kAuto, kAuto, "", true},
      {"List1", f.List1, f.Frame1, 120, 480, 7995, 3495, none, true},
      {"Command1", f.Command1, c, 3780, 4140, 795, 315, "Close", true},
  };
  checkControls(rows);
  checkAllListed(f, rows);
  EXPECT_EQ(headings(*f.List1), (QStringList{"Name", "Change", "Size", "Date", "Time"}));
  EXPECT_TRUE(f.Command1->isCancel());
  // Runs last because it shows the form; the checks above see it before that.
  expectColumnsFit(f, *f.List1);
}

TEST(FrmDrivesDesign, WindowAndControls) {
  frmDrives f;
  checkForm(f, {"System drives", 1080, 1200, 8355, 5040, BorderStyle::FixedDialog, true, false,
                false, true});
  QWidget* c = f.client();
  // The same 45 twip gap separates the parts: 1695 + 45 = 1740 for the second frame, 1740 + 2895 +
  // 45 = 4680 for the button.
  const std::vector<ControlRow> rows = {
      {"Frame1", f.Frame1, c, 60, 0, 8235, 1695, "Physical drives", true},
      {"List1", f.List1, f.Frame1, 120, 240, 7995, 1335, none, true},
      {"Frame2", f.Frame2, c, 60, 1740, 8235, 2895, "Partitions", true},
      {"List2", f.List2, f.Frame2, 120, 240, 7995, 2535, none, true},
      {"Command1", f.Command1, c, 3780, 4680, 795, 315, "Close", true},
  };
  checkControls(rows);
  checkAllListed(f, rows);
  EXPECT_EQ(headings(*f.List1), (QStringList{"Drive", "Media", "Cylinders", "Heads",
                                             "Sectors per track", "Size (MB)"}));
  EXPECT_EQ(headings(*f.List2),
            (QStringList{"Entry", "Drive", "Table", "Type", "First sector", "Sectors"}));
  // A list has no caption of its own, so its accessible name repeats the caption of the frame
  // round it and tells the two lists apart.
  EXPECT_EQ(f.List1->accessibleName(), "Physical drives");
  EXPECT_EQ(f.List2->accessibleName(), "Partitions");
  EXPECT_TRUE(f.Command1->isCancel());
  expectColumnsFit(f, *f.List1);
  expectColumnsFit(f, *f.List2);
}

}  // namespace
}  // namespace vexa::test
