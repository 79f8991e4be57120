// The tour window: the page text area, Next and Exit Tour, and the page-7 marker with its
// label. Each page places and sizes the window itself.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmTour : public kit::Form {
  Q_OBJECT
 public:
  explicit frmTour(QWidget* parent = nullptr);

  kit::PictureBox* Picture1;  // the page text, Arial 9.75 on light yellow
  kit::Button* Command1;      // "Next"
  kit::Button* Command3;      // "Exit Tour"
  kit::Image* Image1;         // the heart marker, hidden
  kit::Label* Label1;         // "Click here to return to root directory", hidden
};

}  // namespace vexa::forms
