// The System menu's Files log: the changes the last files backup found, one row each, in the
// order found, with a line above saying which backup they are from.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmFilesLog : public kit::Form {
  Q_OBJECT
 public:
  explicit frmFilesLog(QWidget* parent = nullptr);

  kit::Frame* Frame1;
  kit::Label* Label1;     // which files backup the list is from, or that there was none
  kit::ListView* List1;   // name with its folder, change, size, date, time
  kit::Button* Command1;  // "Close"
};

}  // namespace vexa::forms
