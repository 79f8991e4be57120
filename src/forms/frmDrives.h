// The System menu's System drives: the physical drives found at start-up, and the entries of
// their partition tables as read, before lettering.
#pragma once

#include "kit/kit.h"

namespace vexa::forms {

class frmDrives : public kit::Form {
  Q_OBJECT
 public:
  explicit frmDrives(QWidget* parent = nullptr);

  kit::Frame* Frame1;     // "Physical drives"
  kit::ListView* List1;   // drive, media, cylinders, heads, sectors per track, size
  kit::Frame* Frame2;     // "Partitions"
  kit::ListView* List2;   // entry, drive, table, type, first sector, sectors
  kit::Button* Command1;  // "Close"
};

}  // namespace vexa::forms
