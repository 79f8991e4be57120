/*
 * Builds the splash window as a fixed dialog without a taskbar entry: a frame holding the banner
 * and two italic lines, with the legal notice beneath.
 */
#include "forms/frmStartup.h"

#include "forms/design.h"
#include "forms/pictures.h"

namespace vexa::forms {

using namespace design;

frmStartup::frmStartup(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmStartup");
  setFont(defaultFont());
  setCaption("VexaCopy for Windows NT");
  setBorderStyle(kit::BorderStyle::FixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setShowInTaskbar(false);
  setDesignBoundsTw(1395, 1410, 6690, 4170);

  QWidget* c = client();
  Frame1 = frame(c, "Frame1", 60, 0, 6555, 3795);
  Picture1 = pictureBox(Frame1, "Picture1", 3360, 300, 3015, 915, kGrey);
  // The banner is drawn to the box's own area, so the box must exist first. At 15 twips a pixel,
  // 3015 by 915 gives 201 by 61.
  Picture1->setPicture(pictures::productBanner(Picture1->areaSize()));
  Label4 = autoLabel(Frame1, "Label4", 360, 1860, "The Ultimate in System Security",
                             kit::arial(20.25, false, true));
  Label5 = autoLabel(Frame1, "Label5", 2160, 2580, "VexaCopy Tour",
                             kit::arial(15.75, false, true));
  Label1 = autoLabel(c, "Label1", 60, 3900,
                     "This program is protected by copyright law. All rights reserved.");
}

}  // namespace vexa::forms
