// The backup integrity check dialog: the schedule view with its four frequencies, and the
// check view with the estimate, the elapsed time and the result line.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmInt : public kit::Form {
  Q_OBJECT
 public:
  explicit frmInt(QWidget* parent = nullptr);

  kit::Label* Label1;          // heading of the schedule view
  kit::TextBox* Text1;         // the next check date, or the check in progress
  kit::Label* Label3;          // "Estimated time equals"
  kit::Label* Label4;          // the estimate
  kit::Label* Label5;          // "Elasped time equals"
  kit::Label* Label6;          // the elapsed time
  kit::Frame* Frame1;
  kit::OptionButton* Option1;  // " Monthly"
  kit::OptionButton* Option2;  // " Weekly"
  kit::OptionButton* Option3;  // " Daily ", set
  kit::OptionButton* Option4;  // " Always"
  kit::Label* Label2;          // the result line, word-wrapped
  kit::Button* Command1;       // "Check Now"
};

}  // namespace vexa::forms
