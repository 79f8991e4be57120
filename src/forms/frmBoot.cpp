/*
 * Lays out the fixed recovery diskette dialog: a frame holding the wrapped explanation, and the
 * Create button beneath it. The constructor only builds the controls and attaches no action to the
 * button.
 */
#include "forms/frmBoot.h"

#include "forms/design.h"

namespace vexa::forms {

using namespace design;

// Adjacent literals join without a separator, so each piece ends in a blank to keep the words
// apart.
const QString frmBoot::kExplanation = QStringLiteral(
    "         In the event of a catastrophic failure of your boot drive,  you will need to "
    "convert your backup drive to a bootable disk. This is accomplished with a recovery "
    "diskette. To make this diskette,  place a floppy in drive A and click on the Create "
    "button. This floppy should be labeled appropriately and stored in a safe place. ");

frmBoot::frmBoot(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmBoot");
  setFont(defaultFont());
  setCaption("Restore boot disk");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setDesignBoundsTw(1590, 3210, 6390, 1845);

  QWidget* c = client();
  Frame1 = frame(c, "Frame1", 60, 0, 6255, 1455);
  Label1 = label(Frame1, "Label1", 180, 240, 5955, 1155, kExplanation, true);
  Command1 = button(c, "Command1", 2760, 1500, 795, 315, "Create");
}

}  // namespace vexa::forms
