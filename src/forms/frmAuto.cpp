/*
 * Lays out the automatic backup dialog and puts it in its starting state: Daily chosen, only the
 * minute row of the time fields visible, and the partition list empty. The constructor connects no
 * signals and reads no schedule; other code does that through the public control pointers.
 * Controls overlap on purpose in the list area, so creation order matters there.
 */
#include "forms/frmAuto.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmAuto::frmAuto(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmAuto");
  // Set before any label is made, because autoLabel measures its caption in the font its parent
  // has at that time.
  setFont(defaultFont());
  setCaption("Automatic backup");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setShowInTaskbar(false);
  setDesignBoundsTw(2085, 1785, 5535, 4080);

  QWidget* c = client();
  Label1 = autoLabel(c, "Label1", 60, 0, "Automatic backup scheduled for :");
  Text1 = textBox(c, "Text1", 60, 240, 3435, 315, QString(), kGrey);
  Command1 = button(c, "Command1", 3600, 240, 795, 315, "Set");
  Command1->setDefaultButton(true);
  // The load step writes "Full" or "Files" from the schedule; "Full" until then.
  Check2 = checkBox(c, "Check2", 4500, 60, 915, 210, "Full");
  Check1 = checkBox(c, "Check1", 4500, 300, 915, 210, "Enabled");

  Frame1 = frame(c, "Frame1", 60, 600, 5415, 1815);
  Option1 = option(Frame1, "Option1", 960, 240, 1335, 255, " Monthly");
  Option2 = option(Frame1, "Option2", 960, 645, 1335, 255, " Weekly");
  Option3 = option(Frame1, "Option3", 960, 1035, 1335, 255, " Daily");
  Option4 = option(Frame1, "Option4", 960, 1440, 1335, 255, " Hourly");
  Option3->setValue(true);
  Label2 = autoLabel(Frame1, "Label2", 2580, 645, " Weekday");
  // Each row of label, box and spin bar is hidden piece by piece, so showing one again takes a
  // show call for all three.
  Label2->hide();
  Label3 = autoLabel(Frame1, "Label3", 2580, 1035, " Hour");
  Label3->hide();
  Label4 = autoLabel(Frame1, "Label4", 2580, 1440, " Minute");
  Text2 = textBox(Frame1, "Text2", 3360, 600, 615, 315, QString(), kWhite);
  Text2->hide();
  Text3 = textBox(Frame1, "Text3", 3360, 990, 615, 315, QString(), kWhite);
  Text3->hide();
  Text4 = textBox(Frame1, "Text4", 3360, 1380, 615, 315, QString(), kWhite);
  Scroll2 = vscroll(Frame1, "Scroll2", 4080, 600, 315, 315);
  // The range goes one step beyond the days 1 to 31 at both ends, so 0 and 32 can occur and are
  // not days.
  Scroll2->setMin(0);
  Scroll2->setMax(32);
  Scroll2->hide();
  Scroll3 = vscroll(Frame1, "Scroll3", 4080, 990, 315, 315);
  Scroll3->setMin(-1);
  Scroll3->setMax(24);
  Scroll3->hide();
  Scroll4 = vscroll(Frame1, "Scroll4", 4080, 1380, 315, 315);
  // Here too the ends lie outside the real values: minutes run 0 to 59, so a value of -1 or 60
  // must be dealt with before it is used as a minute. The hour bar does the same around 0 to 23.
  Scroll4->setMin(-1);
  Scroll4->setMax(60);

  Selectbox = pictureBox(c, "Selectbox", 60, 2520, 5415, 1110, kWhite);
  // One row high, like the main window's bars: a border would leave no room for the text.
  Indexbox = pictureBox(Selectbox, "Indexbox", 300, 0, 5055, 210, kNavy, false);
  Indexbox->setForeColor(kit::vbColor(kYellow));
  // Lies over the list's right edge: 5220 + 255 = 5475, the same as 60 + 5415 for the list. It is
  // made after the list so that it stays on top.
  Selectscroll = vscroll(c, "Selectscroll", 5220, 2520, 255, 1110);
  Selectscroll->hide();
  Command2 = button(c, "Command2", 2160, 3720, 1155, 315, " Backup Now");

  // Boxes and spin bars are named by the labels beside them, the list by what it holds.
  Label1->names(Text1);
  Label2->names(Text2);
  Label2->names(Scroll2);
  Label3->names(Text3);
  Label3->names(Scroll3);
  Label4->names(Text4);
  Label4->names(Scroll4);
  Frame1->setAccessibleName("Frequency");
  Selectbox->setAccessibleName("Partitions");
  Selectbox->setBoxRole(kit::BoxRole::List);
  Selectbox->setSelectionBar(Indexbox);
  Selectscroll->setAccessibleName("Partitions");
}

}  // namespace vexa::forms
