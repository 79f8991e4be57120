// The options dialog: five check boxes, each with its text in a label to its left.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmOptions : public kit::Form {
  Q_OBJECT
 public:
  explicit frmOptions(QWidget* parent = nullptr);

  kit::Frame* Frame1;
  kit::Label* Label2;     // " Write Verify after Backup"
  kit::CheckBox* Check1;
  kit::Label* Label3;     // " Clear Bad block flags in verify menu"
  kit::CheckBox* Check2;
  kit::Label* Label4;     // "24 Hour time"
  kit::CheckBox* Check3;
  kit::Label* Label1;     // "Always select"
  kit::CheckBox* Check4;
  kit::Label* Label5;     // "Disable Tooltips"
  kit::CheckBox* Check5;
  kit::Button* Command1;  // "Save"
};

}  // namespace vexa::forms
