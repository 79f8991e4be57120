// The main window's design: every control, the menus, the design window state.
#include <gtest/gtest.h>

#include <QMenu>
#include <QMenuBar>

#include "forms/form_checks.h"
#include "forms/frmMain.h"

namespace vexa::test {
namespace {

using forms::frmMain;

// Blue is the high colour byte and red the low one: 0x0000FFFF is red plus green, so yellow, and
// 0x00800000 is blue at half strength.
constexpr uint32_t kGrey = 0x00C0C0C0, kWhite = 0x00FFFFFF, kBlack = 0x00000000,
                   kNavy = 0x00800000, kYellow = 0x0000FFFF;

// The rows hold plain pointers to the form's widgets, so the form must outlive the table.
// LegendFrame, ProgressFrame, Imagebox and ProgressBox start hidden, in places that overlap
// controls shown at design. Labels inside the hidden frames are still expected visible, because
// the check reads each control's own state; Status3 is hidden on its own account.
std::vector<ControlRow> mainRows(frmMain& f) {
  // Places are relative to the parent named in each row. Frame1 has its top at -60, so its upper
  // edge lies 4 pixels above the client area.
  QWidget* c = f.client();
  QWidget* pic1 = f.Picture1;
  // Twips turn into pixels by whole division: ProgressBMP at 15 by 210 is 1 by 14 pixels, and
  // Imagebox at 3800 high is 253 pixels, with the remainder of 5 dropped. Where both colours are
  // nullopt before a border value, they only hold the place and those colours go unchecked.
  return {
      {"Frame1", f.Frame1, c, 120, -60, 9315, 795, "", true},
      {"Picture3", f.Picture3, f.Frame1, 3300, 180, 540, 540, std::nullopt, true},
      {"Date", f.Date, f.Frame1, 5520, 300, 2655, 315, "", true, kGrey},
      {"Time", f.Time, f.Frame1, 8220, 300, 975, 315, "", true, kGrey},
      {"Image1", f.Image1, f.Frame1, 900, 60, 240, 240, std::nullopt, false},
      {"Command1", f.Command1, c, 240, 240, 855, 315, "Backup", true},
      {"Command2", f.Command2, c, 1200, 240, 855, 315, "Restore", true},
      {"Command4", f.Command4, c, 2160, 240, 855, 315, "Verify", true},
      {"Command3", f.Command3, c, 4380, 240, 855, 315, "Files", true},
      {"Filesframe", f.Filesframe, c, 120, 780, 9315, 675, "", true},
      {"Image2", f.Image2, f.Filesframe, 6540, 0, 240, 240, std::nullopt, false},
      {"Selectbox", f.Selectbox, c, 240, 1020, 5355, 300, std::nullopt, true, kWhite, kBlack, true},
      {"Selectscroll", f.Selectscroll, f.Selectbox, 5040, 0, 255, 240, std::nullopt, true},
      {"SelectIndex", f.SelectIndex, f.Selectbox, 300, 0, 5010, 240, std::nullopt, true, kNavy,
       kYellow, false},
      {"Command6", f.Command6, c, 5700, 1020, 375, 315, "", true},
      {"Back", f.Back, c, 5760, 1050, 240, 240, std::nullopt, true, std::nullopt, std::nullopt,
       false},
      {"Command7", f.Command7, c, 6180, 1020, 1515, 315, "Files Backup", true},
      {"Command8", f.Command8, c, 7800, 1020, 1515, 315, "Restore Files", true},
      {"Label1", f.Label1, c, 150, 1530, kAuto, kAuto, "Label1", true},
      {"Picture1", f.Picture1, c, 120, 1800, 4620, 4050, std::nullopt, true, kWhite, kBlack, true},
      {"Indexbox1", f.Indexbox1, pic1, 300, 0, 4275, 210, std::nullopt, true, kNavy, kYellow,
       false},
      {"Picture2", f.Picture2, c, 4800, 1800, 4620, 4050, std::nullopt, true, kWhite, kBlack, true},
      {"Indexbox2", f.Indexbox2, f.Picture2, 300, 0, 4395, 210, std::nullopt, true, kNavy, kYellow,
       false},
      {"Scroll", f.Scroll, c, 9120, 1800, 270, 4050, std::nullopt, true},
      {"BlankBMP", f.BlankBMP, pic1, 0, 0, 120, 120, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"VerifyBMP", f.VerifyBMP, pic1, 0, 0, 120, 120, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"BackupBMP", f.BackupBMP, pic1, 0, 0, 120, 120, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"RestoreBMP", f.RestoreBMP, pic1, 0, 0, 120, 120, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"ProgressBMP", f.ProgressBMP, pic1, 0, 0, 15, 210, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"Directory", f.Directory, pic1, 0, 0, 195, 195, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"NotEqual", f.NotEqual, pic1, 0, 0, 195, 195, std::nullopt, false, std::nullopt,
       std::nullopt, false},
      {"Kalvori", f.Kalvori, pic1, 0, 0, 240, 240, std::nullopt, false, std::nullopt, std::nullopt,
       false},
      {"LegendFrame", f.LegendFrame, c, 120, 4620, 3375, 1425, "Operation Status", false},
      {"Status9", f.Status9, f.LegendFrame, 150, 240, kAuto, kAuto, "Estimated time equals", true,
       kGrey, kBlack},
      {"Status10", f.Status10, f.LegendFrame, 150, 450, kAuto, kAuto, "Elapsed time equals", true,
       kGrey, kBlack},
      {"Status11", f.Status11, f.LegendFrame, 1620, 450, kAuto, kAuto, "Status11", true, kGrey,
       kBlack},
      {"Status12", f.Status12, f.LegendFrame, 150, 660, kAuto, kAuto, "Status 12", true},
      {"ProgressFrame", f.ProgressFrame, c, 3600, 4620, 5850, 1425, "", false},
      {"Status1", f.Status1, f.ProgressFrame, 360, 240, kAuto, kAuto, "Status 1", true, kGrey,
       kBlack},
      {"Status2", f.Status2, f.ProgressFrame, 360, 450, kAuto, kAuto, "Status 2", true, kGrey,
       kBlack},
      {"Status3", f.Status3, f.ProgressFrame, 3060, 480, kAuto, kAuto, "Status 3", false, kGrey,
       kBlack},
      {"Status4", f.Status4, f.ProgressFrame, 360, 660, kAuto, kAuto,
       "Clusters remaining on this partition equals", true, kGrey, kBlack},
      {"Status5", f.Status5, f.ProgressFrame, 3420, 660, kAuto, kAuto, "0", true, kGrey, kBlack},
      {"Status6", f.Status6, f.ProgressFrame, 5100, 1020, kAuto, kAuto, "100%", true, kGrey,
       kBlack},
      {"Imagebox", f.Imagebox, c, 120, 780, 9315, 3800, std::nullopt, false, kGrey, std::nullopt,
       true},
      {"ProgressBox", f.ProgressBox, c, 3900, 5625, 4635, 225, std::nullopt, false, kWhite,
       std::nullopt, true},
      {"Legend1", f.Legend1, c, 180, 5940, kAuto, kAuto, "Label1", true},
  };
}

TEST(FrmMainDesign, WindowHasItsDesignValues) {
  frmMain f;
  // The fixed border does not rule out a maximize button: checkForm drops it only for FixedDialog,
  // so both buttons are expected here.
  checkForm(f, {"VexaCopy Backup and Restore Strategy", 60, 630, 9495, 6120,
                kit::BorderStyle::FixedSingle, true, true, true, true, kGrey});
  // Maximized when first shown; the form itself stays at its design size until then.
  EXPECT_EQ(frmMain::kDesignWindowState, kit::WindowState::Maximized);
  EXPECT_EQ(f.windowStateV(), kit::WindowState::Normal);
}

TEST(FrmMainDesign, EveryControlHasItsDesignValues) {
  frmMain f;
  // One table serves both calls: the first finds a control that differs from its row, the second a
  // control that has no row.
  const auto rows = mainRows(f);
  checkControls(rows);
  checkAllListed(f, rows);
}

// checkAllListed does not look for timers, so a missing or changed one would show only here. The
// settings are read; the test waits for no tick.
TEST(FrmMainDesign, ScheduleClockTicksEverySecond) {
  frmMain f;
  ASSERT_NE(f.Timer1, nullptr);
  EXPECT_EQ(f.Timer1->parent(), f.Frame1);
  EXPECT_EQ(f.Timer1->objectName(), "Timer1");
  EXPECT_EQ(f.Timer1->interval(), 1000);
  EXPECT_TRUE(f.Timer1->enabled());
}

TEST(FrmMainDesign, OverlappingControlsStackAsDesigned) {
  frmMain f;
  // A later sibling is drawn over an earlier one.
  auto above = [](QWidget* upper, QWidget* lower) {
    // Both widgets must be children of one parent. indexOf gives -1 for a widget that is not in
    // the list, and the upper one would then pass at any index.
    const auto kids = upper->parentWidget()->children();
    return kids.indexOf(upper) > kids.indexOf(lower);
  };
  // Back covers 5760 to 6000 by 1050 to 1290 twips, wholly inside Command6 at 5700 to 6075 by 1020
  // to 1335, so the button would hide it if it came later.
  EXPECT_TRUE(above(f.Back, f.Command6));
  // The two overlap from 5040 to 5295 twips at the same height; under the index bar the scroll bar
  // would be covered.
  EXPECT_TRUE(above(f.Selectscroll, f.SelectIndex));
  EXPECT_TRUE(above(f.Selectbox, f.Filesframe));
  // ProgressBox is a sibling of ProgressFrame, not its child, though it lies within the frame's
  // area, so only the order keeps it in sight.
  EXPECT_TRUE(above(f.ProgressBox, f.ProgressFrame));
  // Both start at 120, 780 with the same width; when the image box is shown it has to cover the
  // files frame.
  EXPECT_TRUE(above(f.Imagebox, f.Filesframe));
}

TEST(FrmMainDesign, PaneAndListFontsAreArial825) {
  frmMain f;
  // A picture box has a font of its own, read apart from the form's, and the row table has no
  // column for it.
  for (kit::PictureBox* p : {f.Selectbox, f.SelectIndex, f.Picture1, f.Picture2, f.Indexbox1,
                             f.Indexbox2}) {
    SCOPED_TRACE(p->objectName().toStdString());
    EXPECT_EQ(p->fontV().family(), "Arial");
    EXPECT_DOUBLE_EQ(p->fontV().pointSizeF(), 8.25);
  }
}

struct MenuRow {
  kit::MenuEntry* entry;
  const char* name;
  // Whole thousands are top-level menus, and the entries of a menu count up from its number: 1001
  // to 1004 belong to 1000.
  int index;
  const char* caption;
  kit::MenuEntry* menu;  // the top-level menu it belongs to; null for a top-level menu
};

TEST(FrmMainDesign, MenusHaveTheirIndexesNamesAndCaptions) {
  frmMain f;
  // Captions are not unique: SELECT_MENU and AUTOMATIC_SELECT both read Select, so it takes the
  // name or index to tell entries apart.
  const std::vector<MenuRow> rows = {
      {f.CONFIGURE_MENU, "CONFIGURE_MENU", 1000, "Configure", nullptr},
      {f.CONFIGURE_DRIVES, "CONFIGURE_DRIVES", 1001, "Drives", f.CONFIGURE_MENU},
      {f.CONFIGURE_ALIAS, "CONFIGURE_ALIAS", 1002, "Alias", f.CONFIGURE_MENU},
      {f.CONFIGURE_OPTIONS, "CONFIGURE_OPTIONS", 1003, "Options", f.CONFIGURE_MENU},
      {f.CONFIGURE_BOOTDISK, "CONFIGURE_BOOTDISK", 1004, "Boot disk", f.CONFIGURE_MENU},
      {f.SYSTEM_MENU, "SYSTEM_MENU", 2000, "System", nullptr},
      {f.SYSTEM_DRIVES, "SYSTEM_DRIVES", 2001, "System drives", f.SYSTEM_MENU},
      {f.SYSTEM_ERRORLOG, "SYSTEM_ERRORLOG", 2002, "Error log", f.SYSTEM_MENU},
      {f.SYSTEM_RELOCATIONLOG, "SYSTEM_RELOCATIONLOG", 2003, "Relocation log", f.SYSTEM_MENU},
      {f.SYSTEM_FILESLOG, "SYSTEM_FILESLOG", 2004, "Files log", f.SYSTEM_MENU},
      {f.LOGICAL_MENU, "LOGICAL_MENU", 3000, "Logical", nullptr},
      {f.LOGICAL_DRIVES, "LOGICAL_DRIVES", 3001, "Logical drives", f.LOGICAL_MENU},
      {f.LOGICAL_BACKUP, "LOGICAL_BACKUP", 3002, "Backup drives", f.LOGICAL_MENU},
      {f.SELECT_MENU, "SELECT_MENU", 4000, "Select", nullptr},
      {f.AUTOMATIC_MENU, "AUTOMATIC_MENU", 5000, "Automatic", nullptr},
      {f.AUTOMATIC_SELECT, "AUTOMATIC_SELECT", 5001, "Select", f.AUTOMATIC_MENU},
      {f.AUTOMATIC_ENABLE, "AUTOMATIC_ENABLE", 5002, "Enable", f.AUTOMATIC_MENU},
      {f.AUTOMATIC_FILES, "AUTOMATIC_FILES", 5003, "Files", f.AUTOMATIC_MENU},
      {f.INTEGRITY_MENU, "INTEGRITY_MENU", 6000, "Integrity", nullptr},
      {f.HELP_MENU, "HELP_MENU", 7000, "Help", nullptr},
      {f.HELP_CONTENTS, "HELP_CONTENTS", 7001, "Contents", f.HELP_MENU},
      {f.HELP_ABOUTVEXACOPY, "HELP_ABOUTVEXACOPY", 7002, "About VexaCopy", f.HELP_MENU},
  };
  for (const MenuRow& r : rows) {
    SCOPED_TRACE(r.name);
    ASSERT_NE(r.entry, nullptr);
    EXPECT_EQ(r.entry->name(), r.name);
    EXPECT_EQ(r.entry->index(), r.index);
    EXPECT_EQ(r.entry->caption(), r.caption);
    // Looking an entry up by its index must lead back to the same object, not just to one with
    // equal values.
    EXPECT_EQ(f.menuEntry(r.index), r.entry);
    EXPECT_TRUE(r.entry->enabled());
    EXPECT_FALSE(r.entry->checked());
    // Membership is tested here, not position. A top-level entry has no owner and is covered by
    // the menu bar list below.
    if (r.menu) {
      ASSERT_NE(r.menu->menu(), nullptr);
      EXPECT_TRUE(r.menu->menu()->actions().contains(r.entry->action()));
    }
  }
  // The menu bar in its design order; the menus without entries are chosen directly.
  QStringList bar;
  // Comparing the whole list fails on a missing, extra or misplaced title, which the loop above
  // does not look at.
  for (QAction* a : f.menuBar()->actions()) bar << a->text();
  EXPECT_EQ(bar, QStringList({"Configure", "System", "Logical", "Select", "Automatic", "Integrity",
                              "Help"}));
  EXPECT_EQ(f.SELECT_MENU->menu(), nullptr);
  EXPECT_EQ(f.INTEGRITY_MENU->menu(), nullptr);
  // Entries of a menu appear in their index order.
  QStringList configure;
  // Separators are actions too, so they are left out before the captions are compared.
  for (QAction* a : f.CONFIGURE_MENU->menu()->actions())
    if (!a->isSeparator()) configure << a->text();
  EXPECT_EQ(configure, QStringList({"Drives", "Alias", "Options", "Boot disk"}));
}

}  // namespace
}  // namespace vexa::test
