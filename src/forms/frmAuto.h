// The automatic backup scheduler dialog: frequency, day or weekday, hour and minute with
// their spin controls, the enabled and files switches, and the partition list.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmAuto : public kit::Form {
  Q_OBJECT
 public:
  explicit frmAuto(QWidget* parent = nullptr);

  kit::Label* Label1;         // heading
  kit::TextBox* Text1;        // the next backup time
  kit::Button* Command1;      // "Set", the default button
  kit::CheckBox* Check2;      // "Full" or "Files"
  kit::CheckBox* Check1;      // "Enabled" or "Disabled"
  kit::Frame* Frame1;
  kit::OptionButton* Option1;  // " Monthly"
  kit::OptionButton* Option2;  // " Weekly"
  kit::OptionButton* Option3;  // " Daily", set
  kit::OptionButton* Option4;  // " Hourly"
  kit::Label* Label2;         // " Day" or " Weekday", hidden
  kit::Label* Label3;         // " Hour", hidden
  kit::Label* Label4;         // " Minute"
  kit::TextBox* Text2;        // day or weekday, hidden
  kit::TextBox* Text3;        // hour, hidden
  kit::TextBox* Text4;        // minute
  kit::VScrollBar* Scroll2;   // day or weekday spin, 0..32, hidden
  kit::VScrollBar* Scroll3;   // hour spin, -1..24, hidden
  kit::VScrollBar* Scroll4;   // minute spin, -1..60
  kit::PictureBox* Selectbox;  // the partition list
  kit::PictureBox* Indexbox;   // its selection bar
  kit::VScrollBar* Selectscroll;  // the list's scroll bar, hidden
  kit::Button* Command2;      // " Backup Now"
};

}  // namespace vexa::forms
