/*
 * Sets the dialog's heights and makes Command1 unload it.
 */
#include "tour/boot.h"

#include "forms/frmBoot.h"

namespace vexa::tour {

void ConnectBoot(forms::frmBoot& f) {
  kit::setHeightTw(f.Label1, 1155);
  kit::setHeightTw(f.Frame1, 1455);
  kit::setTopTw(f.Command1, 1500);
  f.setHeightTw(2250);
  auto* form = &f;
  // With the form as context, Qt drops the connection when the form is destroyed.
  QObject::connect(f.Command1, &kit::Button::Click, &f, [form] { form->Unload(); });
}

}  // namespace vexa::tour
