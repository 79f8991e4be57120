#include "forms/frmInt.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmInt::frmInt(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmInt");
  setFont(defaultFont());
  setCaption("Backup Integrity Check");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setDesignBoundsTw(2970, 2265, 3555, 2475);

  QWidget* c = client();
  Label1 = autoLabel(c, "Label1", 60, 0, "Backup Integrity check scheduled for :");
  Text1 = textBox(c, "Text1", 60, 240, 3435, 315, "Text1", kGrey);
  // The check view's lines; in the schedule view the frame lies over them.
  Label3 = autoLabel(c, "Label3", 120, 660, "Estimated time equals");
  Label4 = autoLabel(c, "Label4", 1740, 660, "00.00.00");
  Label5 = autoLabel(c, "Label5", 120, 900, "Elasped time equals");
  Label6 = autoLabel(c, "Label6", 1740, 900, "00.00.00");
  // Each value stays clear of its caption's text, whatever the font makes of it.
  Label4->keepClearOf(Label3);
  Label6->keepClearOf(Label5);

  Frame1 = frame(c, "Frame1", 60, 600, 3435, 1815);
  // The result line shares the frame with the options; they stay on top of it.
  Label2 = label(Frame1, "Label2", 60, 180, 3315, 1050, "Label2", true);
  Option1 = option(Frame1, "Option1", 180, 240, 1335, 255, " Monthly");
  Option2 = option(Frame1, "Option2", 180, 645, 1335, 255, " Weekly");
  Option3 = option(Frame1, "Option3", 180, 1035, 1335, 255, " Daily ");
  Option4 = option(Frame1, "Option4", 180, 1440, 1335, 255, " Always");
  Option3->setValue(true);

  // Over the frame, beside the options.
  Command1 = button(c, "Command1", 2340, 840, 1030, 315, "Check Now");
  // The dialog's one action: Enter presses it from any of its controls.
  Command1->setDefaultButton(true);

  Label1->names(Text1);
  Frame1->setAccessibleName("Frequency");
  // Each time value is read with its caption.
  Label3->setBuddy(Label4);
  Label5->setBuddy(Label6);
}

}  // namespace vexa::forms
