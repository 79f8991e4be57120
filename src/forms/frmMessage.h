// The program's message box: a text of any length and, by mode, no button, Abort, or Yes
// and No. It sizes itself to the text when it is activated.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmMessage : public kit::Form {
  Q_OBJECT
 public:
  explicit frmMessage(QWidget* parent = nullptr);

  kit::Frame* Frame1;
  kit::Label* Label1;      // the message, word-wrapped
  kit::Button* Command2;   // "Yes", hidden
  kit::Button* Command1;   // "Abort"
  kit::Button* Command3;   // "No", hidden
};

}  // namespace vexa::forms
