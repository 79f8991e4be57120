#include "views/integrity_view.h"

#include "forms/frmInt.h"

namespace vexa::views {

namespace {
void setScheduleShown(forms::frmInt& f, bool on) {
  for (QWidget* w : {static_cast<QWidget*>(f.Option1), static_cast<QWidget*>(f.Option2),
                     static_cast<QWidget*>(f.Option3), static_cast<QWidget*>(f.Option4),
                     static_cast<QWidget*>(f.Label1), static_cast<QWidget*>(f.Command1)})
    w->setVisible(on);
  f.Label2->setVisible(!on);
}
}  // namespace

void ShowScheduleView(forms::frmInt& f) {
  kit::setTopTw(f.Frame1, 600);
  kit::setHeightTw(f.Frame1, 1815);
  setScheduleShown(f, true);
}

void ShowCheckView(forms::frmInt& f) {
  kit::setTopTw(f.Frame1, 1080);
  kit::setHeightTw(f.Frame1, 1335);
  setScheduleShown(f, false);
}

}  // namespace vexa::views
