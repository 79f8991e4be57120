/*
 * Builds the options dialog as rows of label and check box in one frame with Save below, then ties
 * each label to its box.
 */
#include "forms/frmOptions.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmOptions::frmOptions(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmOptions");
  setFont(defaultFont());
  setCaption("Options");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setBackColor(kit::vbColor(kGrey));
  setDesignBoundsTw(2895, 3375, 3630, 2220);

  QWidget* c = client();
  Frame1 = frame(c, "Frame1", 60, 0, 3495, 1755);
  // The boxes carry no caption; the labels on their left hold the texts.
  Label2 = autoLabel(Frame1, "Label2", 180, 255, " Write Verify after Backup");
  // Box and label share a top to form a row; the tops step by 270 from 255 to 1065, then by 255 to
  // 1320.
  Check1 = checkBox(Frame1, "Check1", 3060, 255, 255, 195, QString());
  Label3 = autoLabel(Frame1, "Label3", 180, 525, " Clear Bad block flags in verify menu");
  Check2 = checkBox(Frame1, "Check2", 3060, 525, 255, 195, QString());
  Label4 = autoLabel(Frame1, "Label4", 240, 795, "24 Hour time");
  Check3 = checkBox(Frame1, "Check3", 3060, 795, 255, 195, QString());
  Label1 = autoLabel(Frame1, "Label1", 240, 1065, "Always select");
  Check4 = checkBox(Frame1, "Check4", 3060, 1065, 255, 195, QString());
  Label5 = autoLabel(Frame1, "Label5", 240, 1320, "Disable Tooltips");
  Check5 = checkBox(Frame1, "Check5", 3060, 1320, 255, 195, QString());
  Command1 = button(c, "Command1", 1440, 1860, 795, 315, "Save");
  // Each box is named by the label on its left.
  Label2->names(Check1);
  Label3->names(Check2);
  Label4->names(Check3);
  // The pairs follow the rows, not the numbers: Label1 goes with Check4. The boxes have empty
  // captions, so a wrong pair would give a box another option's name.
  Label1->names(Check4);
  Label5->names(Check5);
}

}  // namespace vexa::forms
