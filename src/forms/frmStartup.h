// The splash window shown while the system disk is read.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmStartup : public kit::Form {
  Q_OBJECT
 public:
  explicit frmStartup(QWidget* parent = nullptr);

  kit::Frame* Frame1;
  kit::PictureBox* Picture1;  // the product banner
  kit::Label* Label4;         // "The Ultimate in System Security", Arial 20.25 italic
  kit::Label* Label5;         // "VexaCopy Tour", Arial 15.75 italic
  kit::Label* Label1;         // the legal notice, below the frame
};

}  // namespace vexa::forms
