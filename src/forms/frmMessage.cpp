/*
 * Builds the message window in its design state: a framed, wrapping label that starts empty, and
 * below it a row of buttons with Abort in the middle.
 */
#include "forms/frmMessage.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmMessage::frmMessage(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmMessage");
  setFont(defaultFont());
  setCaption("Important message");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setDesignBoundsTw(1440, 3210, 6690, 1830);

  QWidget* c = client();
  Frame1 = frame(c, "Frame1", 60, 0, 6555, 1455);
  Label1 = label(Frame1, "Label1", 120, 240, 6315, 1110, QString(), true);
  // Yes and No start hidden, so a window shown as built offers Abort alone.
  Command2 = button(c, "Command2", 60, 1500, 795, 315, "Yes");
  Command2->hide();
  Command1 = button(c, "Command1", 2940, 1500, 795, 315, "Abort");
  Command3 = button(c, "Command3", 5820, 1500, 795, 315, "No");
  Command3->hide();
}

}  // namespace vexa::forms
