// The designs of the tour windows, the dialogs and the splash: every control's design values.
#include <gtest/gtest.h>

#include "forms/form_checks.h"
#include "forms/frmAuto.h"
#include "forms/frmBoot.h"
#include "forms/frmInt.h"
#include "forms/frmMessage.h"
#include "forms/frmOptions.h"
#include "forms/frmStartup.h"
#include "forms/frmTour.h"
#include "forms/frmTourMess.h"

namespace vexa::test {
namespace {

using namespace forms;
using kit::BorderStyle;

// Colours are packed blue, green, red from the high byte down, the reverse of the usual RGB hex.
// kNavy 0x00800000 has blue 0x80 and nothing else, and kYellow 0x0000FFFF has green and red full
// with no blue. Read as RGB, that yellow would be cyan, so a new constant must be written in the
// same order.
constexpr uint32_t kGrey = 0x00C0C0C0, kWhite = 0x00FFFFFF, kBlack = 0x00000000,
                   kNavy = 0x00800000, kYellow = 0x0000FFFF, kLightYellow = 0x00C0FFFF;
// Fills the caption place of rows for picture boxes, images and scroll bars, which have no caption
// to compare. It differs from "", which the rows use for a control that has a text and whose text
// is empty.
const std::nullopt_t none = std::nullopt;

// Takes each form's table through both shared checks. The second also gets the form itself, so a
// control added to a design needs a row here as well. The rows hold plain pointers into the form,
// which must outlive the call.
void checkAll(const kit::Form& f, const std::vector<ControlRow>& rows) {
  checkControls(rows);
  checkAllListed(f, rows);
}

TEST(FrmTourDesign, WindowAndControls) {
  frmTour f;
  checkForm(f, {"Form1", 150, 705, 9285, 1710, BorderStyle::FixedSingle, false, false, false, true,
                kGrey});
  QWidget* c = f.client();
  // Each row names the parent its position is measured from, here the client area. kAuto replaces
  // width and height for labels whose size is not fixed by the design; the labels that wrap, in
  // the message, integrity and boot dialogs, have explicit sizes instead.
  checkAll(f, {
      {"Picture1", f.Picture1, c, 60, 60, 9135, 1275, none, true, kLightYellow, kBlack, true},
      {"Command1", f.Command1, c, 8220, 1380, 975, 315, "Next", true},
      {"Command3", f.Command3, c, 60, 1380, 975, 315, "Exit Tour", true},
      {"Image1", f.Image1, c, 5340, 1440, 240, 240, none, false},
      {"Label1", f.Label1, c, 2700, 1440, kAuto, kAuto, "Click here to return to root directory",
       false},
  });
  EXPECT_EQ(f.Picture1->fontV().family(), "Arial");
  EXPECT_DOUBLE_EQ(f.Picture1->fontV().pointSizeF(), 9.75);
  // The picture is 16 pixels square in a control of 240 by 240 design units, so 15 units make one
  // pixel.
  EXPECT_EQ(f.Image1->picture().size(), QSize(16, 16));
}

TEST(FrmTourMessDesign, WindowAndControls) {
  frmTourMess f;
  // The form's colour is left off here, as for most of the dialogs, so that last member keeps its
  // default; the tour window and the options dialog give kGrey.
  checkForm(f, {"Form1", 1395, 2550, 6615, 660, BorderStyle::FixedDialog, true, false, false, true});
  checkAll(f, {
      {"Picture1", f.Picture1, f.client(), 60, 60, 6495, 540, none, true, kLightYellow, kBlack,
       true},
  });
}

TEST(FrmMessageDesign, WindowAndControls) {
  frmMessage f;
  checkForm(f, {"Important message", 1440, 3210, 6690, 1830, BorderStyle::FixedDialog, true, false,
                false, true});
  QWidget* c = f.client();
  // Label1 is placed inside Frame1, not on the client: its bottom is at 240 + 1110 = 1350, within
  // the frame's 1455. The buttons are the client's own and start below the frame, at 1500.
  checkAll(f, {
      {"Frame1", f.Frame1, c, 60, 0, 6555, 1455, "", true},
      {"Label1", f.Label1, f.Frame1, 120, 240, 6315, 1110, "", true},
      {"Command2", f.Command2, c, 60, 1500, 795, 315, "Yes", false},
      {"Command1", f.Command1, c, 2940, 1500, 795, 315, "Abort", true},
      {"Command3", f.Command3, c, 5820, 1500, 795, 315, "No", false},
  });
  EXPECT_TRUE(f.Label1->wordWrap());
}

TEST(FrmAutoDesign, WindowAndControls) {
  frmAuto f;
  checkForm(f, {"Automatic backup", 2085, 1785, 5535, 4080, BorderStyle::FixedDialog, true, false,
                false, false});
  QWidget* c = f.client();
  QWidget* fr = f.Frame1;
  // Positions restart inside each container: Option1 at 240 in Frame1, which is at 600, lies at
  // 840 on the client. Selectscroll overlaps the right edge of Selectbox on purpose of the layout:
  // 5220 + 255 and 60 + 5415 both give 5475.
  checkAll(f, {
      {"Label1", f.Label1, c, 60, 0, kAuto, kAuto, "Automatic backup scheduled for :", true},
      {"Text1", f.Text1, c, 60, 240, 3435, 315, "", true, kGrey},
      {"Command1", f.Command1, c, 3600, 240, 795, 315, "Set", true},
      {"Check2", f.Check2, c, 4500, 60, 915, 210, "Full", true},
      {"Check1", f.Check1, c, 4500, 300, 915, 210, "Enabled", true},
      {"Frame1", f.Frame1, c, 60, 600, 5415, 1815, "", true},
      {"Option1", f.Option1, fr, 960, 240, 1335, 255, " Monthly", true},
      {"Option2", f.Option2, fr, 960, 645, 1335, 255, " Weekly", true},
      {"Option3", f.Option3, fr, 960, 1035, 1335, 255, " Daily", true},
      {"Option4", f.Option4, fr, 960, 1440, 1335, 255, " Hourly", true},
      {"Label2", f.Label2, fr, 2580, 645, kAuto, kAuto, " Weekday", false},
      {"Label3", f.Label3, fr, 2580, 1035, kAuto, kAuto, " Hour", false},
      {"Label4", f.Label4, fr, 2580, 1440, kAuto, kAuto, " Minute", true},
      {"Text2", f.Text2, fr, 3360, 600, 615, 315, "", false, kWhite, kBlack},
      {"Text3", f.Text3, fr, 3360, 990, 615, 315, "", false, kWhite, kBlack},
      {"Text4", f.Text4, fr, 3360, 1380, 615, 315, "", true, kWhite, kBlack},
      {"Scroll2", f.Scroll2, fr, 4080, 600, 315, 315, none, false},
      {"Scroll3", f.Scroll3, fr, 4080, 990, 315, 315, none, false},
      {"Scroll4", f.Scroll4, fr, 4080, 1380, 315, 315, none, true},
      {"Selectbox", f.Selectbox, c, 60, 2520, 5415, 1110, none, true, kWhite, kBlack, true},
      {"Indexbox", f.Indexbox, f.Selectbox, 300, 0, 5055, 210, none, true, kNavy, kYellow, false},
      {"Selectscroll", f.Selectscroll, c, 5220, 2520, 255, 1110, none, false},
      {"Command2", f.Command2, c, 2160, 3720, 1155, 315, " Backup Now", true},
  });
  // Set is the default button, not Backup Now.
  EXPECT_TRUE(f.Command1->isDefault());
  EXPECT_FALSE(f.Option1->value());
  EXPECT_FALSE(f.Option2->value());
  // Daily is the one period chosen on a new form. The four options share Frame1, so a second one
  // turned on in the design would contradict this.
  EXPECT_TRUE(f.Option3->value());
  EXPECT_FALSE(f.Option4->value());
  EXPECT_EQ(f.Check1->value(), 0);
  EXPECT_EQ(f.Check2->value(), 0);
}

// One spin bar with its expected limits. The bar belongs to the form, so a row is valid only while
// that form lives.
struct RangeRow {
  const char* name;
  kit::VScrollBar* bar;
  int min, max;
};

// The limits include one position beyond each end of the usable values: 0 to 32 leaves 1 to 31
// between them, -1 to 24 leaves hours 0 to 23, and -1 to 60 leaves minutes 0 to 59. Narrowing a
// bar to its usable values would fail here.
TEST(FrmAutoDesign, SpinControlsReachOneStepPastTheirValues) {
  frmAuto f;
  for (const RangeRow& r : std::vector<RangeRow>{{"Scroll2", f.Scroll2, 0, 32},
                                                 {"Scroll3", f.Scroll3, -1, 24},
                                                 {"Scroll4", f.Scroll4, -1, 60}}) {
    SCOPED_TRACE(r.name);
    EXPECT_EQ(r.bar->min(), r.min);
    EXPECT_EQ(r.bar->max(), r.max);
    // The starting value is held only to the range, since the design row gives no exact figure for
    // it.
    EXPECT_GE(r.bar->value(), r.min);
    EXPECT_LE(r.bar->value(), r.max);
  }
}

TEST(FrmIntDesign, WindowAndControls) {
  frmInt f;
  checkForm(f, {"Backup Integrity Check", 2970, 2265, 3555, 2475, BorderStyle::FixedDialog, true,
                false, false, true});
  QWidget* c = f.client();
  QWidget* fr = f.Frame1;
  // Blanks in captions belong to the design: " Daily " ends with one here, while the automatic
  // backup dialog has " Daily". Label2 shares the frame's area with the first three options: it
  // spans 180 to 1230, and they start at 240, 645 and 1035.
  checkAll(f, {
      {"Label1", f.Label1, c, 60, 0, kAuto, kAuto, "Backup Integrity check scheduled for :", true},
      {"Text1", f.Text1, c, 60, 240, 3435, 315, "Text1", true, kGrey},
      {"Label3", f.Label3, c, 120, 660, kAuto, kAuto, "Estimated time equals", true},
      {"Label4", f.Label4, c, 1740, 660, kAuto, kAuto, "00.00.00", true},
      {"Label5", f.Label5, c, 120, 900, kAuto, kAuto, "Elasped time equals", true},
      {"Label6", f.Label6, c, 1740, 900, kAuto, kAuto, "00.00.00", true},
      {"Command1", f.Command1, c, 2340, 840, 1030, 315, "Check Now", true},
      {"Frame1", f.Frame1, c, 60, 600, 3435, 1815, "", true},
      {"Option1", f.Option1, fr, 180, 240, 1335, 255, " Monthly", true},
      {"Option2", f.Option2, fr, 180, 645, 1335, 255, " Weekly", true},
      {"Option3", f.Option3, fr, 180, 1035, 1335, 255, " Daily ", true},
      {"Option4", f.Option4, fr, 180, 1440, 1335, 255, " Always", true},
      {"Label2", f.Label2, fr, 60, 180, 3315, 1050, "Label2", true},
  });
  EXPECT_TRUE(f.Label2->wordWrap());
  EXPECT_TRUE(f.Option3->value());
  EXPECT_FALSE(f.Option1->value() || f.Option2->value() || f.Option4->value());
  // The schedule view's frame covers the check view's lines; Check Now lies over the frame.
  const auto kids = c->children();
  // Qt paints siblings in the order of the parent's child list, later ones on top, so a smaller
  // index means lying underneath. Frame1 spans 600 to 2415 on the client and these labels start at
  // 660 and 900, so the order decides what is seen. Creating the controls in another order, or
  // calling raise() on one, changes the result.
  for (QWidget* w : {static_cast<QWidget*>(f.Label3), static_cast<QWidget*>(f.Label4),
                     static_cast<QWidget*>(f.Label5), static_cast<QWidget*>(f.Label6)})
    EXPECT_LT(kids.indexOf(w), kids.indexOf(f.Frame1)) << w->objectName().toStdString();
  // The button spans 840 to 1155, inside the frame's area, and would be covered by it if it came
  // earlier in the list.
  EXPECT_GT(kids.indexOf(f.Command1), kids.indexOf(f.Frame1));
}

TEST(FrmOptionsDesign, WindowAndControls) {
  frmOptions f;
  checkForm(f, {"Options", 2895, 3375, 3630, 2220, BorderStyle::FixedDialog, true, false, false, true,
                kGrey});
  QWidget* c = f.client();
  // The labels and check boxes share this frame as parent, so their coordinates can be compared
  // directly below. All five boxes start at 3060, which lets Check1's position serve for every
  // label.
  QWidget* fr = f.Frame1;
  checkAll(f, {
      {"Frame1", f.Frame1, c, 60, 0, 3495, 1755, "", true},
      {"Label2", f.Label2, fr, 180, 255, kAuto, kAuto, " Write Verify after Backup", true},
      {"Check1", f.Check1, fr, 3060, 255, 255, 195, "", true},
      {"Label3", f.Label3, fr, 180, 525, kAuto, kAuto, " Clear Bad block flags in verify menu",
       true},
      {"Check2", f.Check2, fr, 3060, 525, 255, 195, "", true},
      {"Label4", f.Label4, fr, 240, 795, kAuto, kAuto, "24 Hour time", true},
      {"Check3", f.Check3, fr, 3060, 795, 255, 195, "", true},
      {"Label1", f.Label1, fr, 240, 1065, kAuto, kAuto, "Always select", true},
      {"Check4", f.Check4, fr, 3060, 1065, 255, 195, "", true},
      {"Label5", f.Label5, fr, 240, 1320, kAuto, kAuto, "Disable Tooltips", true},
      {"Check5", f.Check5, fr, 3060, 1320, 255, 195, "", true},
      {"Command1", f.Command1, c, 1440, 1860, 795, 315, "Save", true},
  });
  // Each text ends before its check box.
  for (kit::Label* l : {f.Label1, f.Label2, f.Label3, f.Label4, f.Label5})
    EXPECT_LT(l->geometry().right(), f.Check1->x()) << l->objectName().toStdString();
}

TEST(FrmBootDesign, WindowAndControls) {
  frmBoot f;
  checkForm(f, {"Restore boot disk", 1590, 3210, 6390, 1845, BorderStyle::FixedDialog, true, false,
                false, true});
  // The adjacent literals join into one caption. Its leading blanks, the double blanks after some
  // commas and the one at the end are part of the text.
  const QString text =
      "         In the event of a catastrophic failure of your boot drive,  you will need to "
      "convert your backup drive to a bootable disk. This is accomplished with a recovery "
      "diskette. To make this diskette,  place a floppy in drive A and click on the Create "
      "button. This floppy should be labeled appropriately and stored in a safe place. ";
  QWidget* c = f.client();
  checkAll(f, {
      {"Frame1", f.Frame1, c, 60, 0, 6255, 1455, "", true},
      {"Label1", f.Label1, f.Frame1, 180, 240, 5955, 1155, text, true},
      {"Command1", f.Command1, c, 2760, 1500, 795, 315, "Create", true},
  });
  // Wrapping is checked first because the fit below measures the height of the wrapped lines at
  // the label's present width. That height depends on the font in use, so a font change can break
  // the fit with the text untouched.
  EXPECT_TRUE(f.Label1->wordWrap());
  // The wrapped text fits the label's design height.
  EXPECT_LE(f.Label1->heightForWidth(f.Label1->width()), f.Label1->height());
}

TEST(FrmStartupDesign, WindowAndControls) {
  frmStartup f;
  checkForm(f, {"VexaCopy for Windows NT", 1395, 1410, 6690, 4170, BorderStyle::FixedDialog, true,
                false, false, false});
  QWidget* c = f.client();
  checkAll(f, {
      {"Frame1", f.Frame1, c, 60, 0, 6555, 3795, "", true},
      {"Picture1", f.Picture1, f.Frame1, 3360, 300, 3015, 915, none, true},
      {"Label4", f.Label4, f.Frame1, 360, 1860, kAuto, kAuto, "The Ultimate in System Security",
       true},
      {"Label5", f.Label5, f.Frame1, 2160, 2580, kAuto, kAuto, "VexaCopy Tour", true},
      {"Label1", f.Label1, c, 60, 3900, kAuto, kAuto,
       "This program is protected by copyright law. All rights reserved.", true},
  });
  // The row table has no place for fonts, so the two large labels are checked separately. Both
  // sizes are whole quarters of a point, which a double holds exactly.
  struct FontRow {
    kit::Label* label;
    double points;
  };
  for (const FontRow& r : {FontRow{f.Label4, 20.25}, FontRow{f.Label5, 15.75}}) {
    SCOPED_TRACE(r.label->objectName().toStdString());
    EXPECT_EQ(r.label->font().family(), "Arial");
    EXPECT_DOUBLE_EQ(r.label->font().pointSizeF(), r.points);
    EXPECT_TRUE(r.label->font().italic());
  }
  // The banner fills the picture box's drawing area.
  EXPECT_EQ(f.Picture1->picture().size(), f.Picture1->areaSize());
}

}  // namespace
}  // namespace vexa::test
