/*
 * Builds a small fixed dialog filled by one picture box with a margin of 60 on each side: across,
 * 60 + 6495 + 60 = 6615.
 */
#include "forms/frmTourMess.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

frmTourMess::frmTourMess(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmTourMess");
  setFont(defaultFont());
  setCaption("Form1");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setDesignBoundsTw(1395, 2550, 6615, 660);

  Picture1 = pictureBox(client(), "Picture1", 60, 60, 6495, 540, kLightYellow);
  // The role and name present the picture box to assistive tools as text.
  Picture1->setBoxRole(kit::BoxRole::Text);
  Picture1->setAccessibleName("Message");
}

}  // namespace vexa::forms
