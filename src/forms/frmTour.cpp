#include "forms/frmTour.h"

#include "forms/design.h"
#include "forms/pictures.h"

namespace vexa::forms {

using namespace design;

frmTour::frmTour(QWidget* parent) : kit::Form(parent) {
  setObjectName("frmTour");
  setFont(defaultFont());
  setCaption("Form1");
  // Each page gives the window its size; the user does not change it.
  setBorderStyle(kit::BorderStyle::FixedSingle);
  // Only Exit Tour leaves the tour.
  setControlBox(false);
  setMinButton(false);
  setMaxButton(false);
  setBackColor(kit::vbColor(kGrey));
  setDesignBoundsTw(150, 705, 9285, 1710);

  QWidget* c = client();
  Picture1 = pictureBox(c, "Picture1", 60, 60, 9135, 1275, kLightYellow);
  Picture1->setFontV(kit::arial(9.75));
  // The page is read as text; Tab reaches it, a click does not take the focus from a button.
  Picture1->setBoxRole(kit::BoxRole::Text);
  Picture1->setAccessibleName("Tour page");
  Picture1->setFocusPolicy(Qt::TabFocus);
  Command1 = button(c, "Command1", 8220, 1380, 975, 315, "Next");
  Command3 = button(c, "Command3", 60, 1380, 975, 315, "Exit Tour");
  Image1 = image(c, "Image1", 5340, 1440, 240, 240, pictures::heart());
  // Page 7's heart: the tour window's activation brings the root back, as Backspace does
  // in a directory pane.
  Image1->setAccessibleName("Return to root directory");
  Image1->setAccessibleDescription("Backspace in a directory pane does the same");
  Image1->hide();
  Label1 = autoLabel(c, "Label1", 2700, 1440, "Click here to return to root directory");
  Label1->hide();
  setTabOrder(Command1, Command3);
  setTabOrder(Command3, Picture1);
}

}  // namespace vexa::forms
