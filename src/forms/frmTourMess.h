// The tour's one-line message window shown while a demonstration runs.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmTourMess : public kit::Form {
  Q_OBJECT
 public:
  explicit frmTourMess(QWidget* parent = nullptr);

  kit::PictureBox* Picture1;  // the message text on light yellow
};

}  // namespace vexa::forms
