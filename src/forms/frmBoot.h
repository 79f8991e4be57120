// The recovery diskette dialog: how the diskette is made, and its Create button.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmBoot : public kit::Form {
  Q_OBJECT
 public:
  explicit frmBoot(QWidget* parent = nullptr);

  // The explanation, blanks and all, as the label shows it wrapped.
  static const QString kExplanation;

  kit::Frame* Frame1;
  kit::Label* Label1;
  kit::Button* Command1;  // "Create"
};

}  // namespace vexa::forms
