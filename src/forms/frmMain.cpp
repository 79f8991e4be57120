/*
 * Builds the main window once: the menus, the top bar, the selection row, the two directory panes
 * and the progress view, then the accessibility names and the tab order. The progress view
 * occupies the same client area as the panes and starts hidden, so changing views means showing
 * and hiding controls rather than moving them. Many controls overlap on purpose, and siblings
 * created later lie on top, which makes the order of creation part of the layout. No handlers are
 * connected here.
 */
#include "forms/frmMain.h"

#include "forms/design.h"
#include "forms/pictures.h"

namespace vexa::forms {

using namespace design;

namespace {
// How often at most a status line tells a reader its text.
constexpr int kStatusTellMs = 250;
}  // namespace

frmMain::frmMain(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmMain");
  setFont(defaultFont());
  setCaption("VexaCopy Backup and Restore Strategy");
  setBorderStyle(kit::BorderStyle::FixedSingle);
  setBackColor(kit::vbColor(kGrey));
  setDesignBoundsTw(60, 630, 9495, 6120);

  // Each menu takes a round thousand and its entries count up from it. Separators use no number,
  // so Options is 1003 directly after Alias at 1002. A new entry needs a number that is still
  // free.
  CONFIGURE_MENU = addMenu("CONFIGURE_MENU", 1000, "Configure");
  CONFIGURE_DRIVES = addEntry(CONFIGURE_MENU, "CONFIGURE_DRIVES", 1001, "Drives");
  CONFIGURE_ALIAS = addEntry(CONFIGURE_MENU, "CONFIGURE_ALIAS", 1002, "Alias");
  addSeparator(CONFIGURE_MENU);
  CONFIGURE_OPTIONS = addEntry(CONFIGURE_MENU, "CONFIGURE_OPTIONS", 1003, "Options");
  CONFIGURE_BOOTDISK = addEntry(CONFIGURE_MENU, "CONFIGURE_BOOTDISK", 1004, "Boot disk");
  SYSTEM_MENU = addMenu("SYSTEM_MENU", 2000, "System");
  SYSTEM_DRIVES = addEntry(SYSTEM_MENU, "SYSTEM_DRIVES", 2001, "System drives");
  addSeparator(SYSTEM_MENU);
  SYSTEM_ERRORLOG = addEntry(SYSTEM_MENU, "SYSTEM_ERRORLOG", 2002, "Error log");
  SYSTEM_RELOCATIONLOG = addEntry(SYSTEM_MENU, "SYSTEM_RELOCATIONLOG", 2003, "Relocation log");
  SYSTEM_FILESLOG = addEntry(SYSTEM_MENU, "SYSTEM_FILESLOG", 2004, "Files log");
  LOGICAL_MENU = addMenu("LOGICAL_MENU", 3000, "Logical");
  LOGICAL_DRIVES = addEntry(LOGICAL_MENU, "LOGICAL_DRIVES", 3001, "Logical drives");
  LOGICAL_BACKUP = addEntry(LOGICAL_MENU, "LOGICAL_BACKUP", 3002, "Backup drives");
  // Created without entries here, as is the Integrity menu below.
  SELECT_MENU = addMenu("SELECT_MENU", 4000, "Select");
  AUTOMATIC_MENU = addMenu("AUTOMATIC_MENU", 5000, "Automatic");
  AUTOMATIC_SELECT = addEntry(AUTOMATIC_MENU, "AUTOMATIC_SELECT", 5001, "Select");
  addSeparator(AUTOMATIC_MENU);
  AUTOMATIC_ENABLE = addEntry(AUTOMATIC_MENU, "AUTOMATIC_ENABLE", 5002, "Enable");
  AUTOMATIC_FILES = addEntry(AUTOMATIC_MENU, "AUTOMATIC_FILES", 5003, "Files");
  INTEGRITY_MENU = addMenu("INTEGRITY_MENU", 6000, "Integrity");
  HELP_MENU = addMenu("HELP_MENU", 7000, "Help");
  HELP_CONTENTS = addEntry(HELP_MENU, "HELP_CONTENTS", 7001, "Contents");
  addSeparator(HELP_MENU);
  HELP_ABOUTVEXACOPY = addEntry(HELP_MENU, "HELP_ABOUTVEXACOPY", 7002, "About VexaCopy");

  QWidget* c = client();

  // Top bar.
  Frame1 = frame(c, "Frame1", 120, -60, 9315, 795);
  Timer1 = new kit::Timer(Frame1);
  Timer1->setObjectName("Timer1");
  Timer1->setInterval(1000);
  Picture3 = pictureBox(Frame1, "Picture3", 3300, 180, 540, 540, kGrey);
  // The icon is requested at the size the box reports, so the box has to be created and sized
  // first.
  Picture3->setPicture(pictures::productIcon(Picture3->areaSize()));
  Date = textBox(Frame1, "Date", 5520, 300, 2655, 315, QString(), kGrey);
  Time = textBox(Frame1, "Time", 8220, 300, 975, 315, QString(), kGrey);
  Image1 = image(Frame1, "Image1", 900, 60, 240, 240, pictures::heart());
  Image1->hide();
  // The four buttons belong to the client area, not to Frame1, although they lie within its
  // rectangle. They must be created after the frame, which is opaque and would otherwise cover
  // them.
  Command1 = button(c, "Command1", 240, 240, 855, 315, "Backup");
  Command2 = button(c, "Command2", 1200, 240, 855, 315, "Restore");
  Command4 = button(c, "Command4", 2160, 240, 855, 315, "Verify");
  Command3 = button(c, "Command3", 4380, 240, 855, 315, "Files");

  // Selection row.
  Filesframe = frame(c, "Filesframe", 120, 780, 9315, 675);
  Image2 = image(Filesframe, "Image2", 6540, 0, 240, 240, pictures::heart());
  Image2->hide();
  Selectbox = pictureBox(c, "Selectbox", 240, 1020, 5355, 300, kWhite);
  SelectIndex = pictureBox(Selectbox, "SelectIndex", 300, 0, 5010, 240, kNavy, false);
  // The pictureBox helper sets black as the fore colour, so the bar's yellow has to be set after
  // it returns.
  SelectIndex->setForeColor(kit::vbColor(kYellow));
  SelectIndex->Cls();
  // The bar runs under the scroll bar's place; the scroll bar stays on top of it.
  Selectscroll = vscroll(Selectbox, "Selectscroll", 5040, 0, 255, 240);
  Command6 = button(c, "Command6", 5700, 1020, 375, 315, QString());
  // Over Command6, as its picture.
  Back = pictureBox(c, "Back", 5760, 1050, 240, 240, kGrey, false);
  // The arrow is a sibling of Command6, not its child: hiding, moving or disabling the button does
  // not carry the picture along, so both have to be changed together.
  Back->setPicture(pictures::backArrow());
  Command7 = button(c, "Command7", 6180, 1020, 1515, 315, "Files Backup");
  Command8 = button(c, "Command8", 7800, 1020, 1515, 315, "Restore Files");

  // Path line and panes.
  Label1 = autoLabel(c, "Label1", 150, 1530, "Label1");
  Picture1 = pictureBox(c, "Picture1", 120, 1800, 4620, 4050, kWhite);
  Indexbox1 = pictureBox(Picture1, "Indexbox1", 300, 0, 4275, 210, kNavy, false);
  Indexbox1->setForeColor(kit::vbColor(kYellow));
  Picture2 = pictureBox(c, "Picture2", 4800, 1800, 4620, 4050, kWhite);
  // Starts at 300 and is 4395 wide, so it ends at 4695, past the pane's 4620; the pane clips the
  // rest.
  Indexbox2 = pictureBox(Picture2, "Indexbox2", 300, 0, 4395, 210, kNavy, false);
  Indexbox2->setForeColor(kit::vbColor(kYellow));
  // Lies over the right edge of Picture2, which spans 4800 to 9420, and so has to be created after
  // it. Seen from inside that pane, the bar begins at 9120 - 4800 = 4320.
  Scroll = vscroll(c, "Scroll", 9120, 1800, 270, 4050);

  // These holders are children of Picture1 and share its lifetime, but they stay hidden and serve
  // only as picture sources.
  BlankBMP = pictureHolder(Picture1, "BlankBMP", pictures::blankCell());
  VerifyBMP = pictureHolder(Picture1, "VerifyBMP", pictures::verifyCell());
  BackupBMP = pictureHolder(Picture1, "BackupBMP", pictures::backupCell());
  RestoreBMP = pictureHolder(Picture1, "RestoreBMP", pictures::restoreCell());
  ProgressBMP = pictureHolder(Picture1, "ProgressBMP", pictures::progressSlice());
  Directory = pictureHolder(Picture1, "Directory", pictures::folderIcon());
  NotEqual = pictureHolder(Picture1, "NotEqual", pictures::notEqualIcon());
  // The logo is painted into the white selection lists.
  Kalvori = pictureHolder(Picture1, "Kalvori", pictures::heart(kit::vbColor(kWhite)));

  // Progress view: the status frames, the map and the bar.
  const QColor grey = kit::vbColor(kGrey);
  const QColor black = kit::vbColor(kBlack);
  // Creates one status line, sized to its starting text. With greyBack unset the label keeps the
  // colours it was created with, which below applies to Status12 alone.
  auto status = [&](QWidget* parent, const char* name, int left, int top, const QString& text,
                    bool greyBack) {
    kit::Label* l = autoLabel(parent, name, left, top, text);
    if (greyBack) {
      l->setBackColor(grey);
      l->setForeColor(black);
    }
    return l;
  };
  LegendFrame = frame(c, "LegendFrame", 120, 4620, 3375, 1425, "Operation Status");
  Status9 = status(LegendFrame, "Status9", 150, 240, "Estimated time equals", true);
  Status10 = status(LegendFrame, "Status10", 150, 450, "Elapsed time equals", true);
  Status11 = status(LegendFrame, "Status11", 1620, 450, "Status11", true);
  Status12 = status(LegendFrame, "Status12", 150, 660, "Status 12", false);
  // Hiding the frame hides the status lines in it as well, so the view needs no call for each
  // label.
  LegendFrame->hide();
  ProgressFrame = frame(c, "ProgressFrame", 3600, 4620, 5850, 1425);
  Status1 = status(ProgressFrame, "Status1", 360, 240, "Status 1", true);
  Status2 = status(ProgressFrame, "Status2", 360, 450, "Status 2", true);
  Status3 = status(ProgressFrame, "Status3", 3060, 480, "Status 3", true);
  // Hidden on its own account, so showing ProgressFrame does not bring it back; it needs a show of
  // its own.
  Status3->hide();
  Status4 = status(ProgressFrame, "Status4", 360, 660, "Clusters remaining on this partition equals",
                   true);
  Status5 = status(ProgressFrame, "Status5", 3420, 660, "0", true);
  Status6 = status(ProgressFrame, "Status6", 5100, 1020, "100%", true);
  // The design places the values where a wide font's captions would run into them.
  Status11->keepClearOf(Status10);
  Status5->keepClearOf(Status4);
  ProgressFrame->hide();
  // Covers 780 to 4580 from the top, that is the selection row and the upper part of the panes,
  // and stops just above the status frames at 4620.
  Imagebox = pictureBox(c, "Imagebox", 120, 780, 9315, 3800, kGrey);
  Imagebox->hide();
  // Drawn inside ProgressFrame's rectangle but owned by the client area, so it has to be shown and
  // hidden separately from the frame. It ends at 3900 + 4635 = 8535, left of Status6, which stands
  // at 3600 + 5100 = 8700 in the same coordinates.
  ProgressBox = pictureBox(c, "ProgressBox", 3900, 5625, 4635, 225, kWhite);
  ProgressBox->hide();

  // Sits below the panes, which end at 5850, but within the area of LegendFrame, which reaches
  // 6045. Being created later, it lies on top of that frame when both are visible.
  Legend1 = autoLabel(c, "Legend1", 180, 5940, "Label1");

  // What the pictures and the unlabelled controls are to assistive technology; the lists
  // and panes are reached by Tab (no click takes the focus, so the mouse sees nothing new).
  Picture3->setAccessibleName("VexaCopy");
  Date->setAccessibleName("Date");
  Time->setAccessibleName("Time");
  Image1->setAccessibleName("Marker");
  Image2->setAccessibleName("Marker");
  Command6->setAccessibleName("Back");
  Back->setAccessibleName("Back");
  Selectbox->setAccessibleName("Partition");
  Selectbox->setBoxRole(kit::BoxRole::List);
  Selectbox->setSelectionBar(SelectIndex);
  // One row as high as the box's own area, so a single partition fills the list. The height is
  // read once, here, and does not follow a later change of size.
  Selectbox->setListRows(1, Selectbox->areaSize().height());
  Selectbox->setFocusPolicy(Qt::TabFocus);
  Selectscroll->setAccessibleName("Partition");
  Picture1->setAccessibleName("System directory");
  Picture1->setBoxRole(kit::BoxRole::List);
  Picture1->setSelectionBar(Indexbox1);
  Picture1->setFocusPolicy(Qt::TabFocus);
  Picture2->setAccessibleName("Backup directory");
  Picture2->setBoxRole(kit::BoxRole::List);
  Picture2->setSelectionBar(Indexbox2);
  Picture2->setFocusPolicy(Qt::TabFocus);
  Scroll->setAccessibleName("Directory");
  Imagebox->setAccessibleName("Progress map");
  ProgressBox->setAccessibleName("Progress");
  ProgressBox->setBoxRole(kit::BoxRole::Progress);
  // An operation rewrites its counts thousands of times: a reader is told them four times a
  // second at most.
  for (kit::Label* l : {Status1, Status2, Status3, Status4, Status5, Status6, Status9, Status10,
                        Status11, Status12})
    l->setTellInterval(kStatusTellMs);
  // The tab order follows the window from the top: buttons, list, its buttons, the panes.
  setTabOrder(Command3, Selectbox);
  // The pairs form a chain in which each call starts from the widget the last one ended with. To
  // insert a control, split the pair around it and keep the calls in order.
  setTabOrder(Selectbox, Selectscroll);
  setTabOrder(Selectscroll, Command6);
  setTabOrder(Command6, Command7);
  setTabOrder(Command7, Command8);
  setTabOrder(Command8, Picture1);
  setTabOrder(Picture1, Picture2);
  setTabOrder(Picture2, Scroll);
}

}  // namespace vexa::forms
