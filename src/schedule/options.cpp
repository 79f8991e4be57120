#include "schedule/options.h"

#include "forms/frmOptions.h"
#include "model/program.h"

namespace vexa::schedule {

void ConnectOptions(Program& p, forms::frmOptions& f) {
  const uint32_t o = p.State.Options;
  f.Check1->setValue((o & 1) ? 1 : 0);
  f.Check2->setValue((o & 2) ? 1 : 0);
  f.Check3->setValue((o & 4) ? 1 : 0);
  // "Always select" is ticked while its bit is clear.
  f.Check4->setValue((o & 8) ? 0 : 1);
  f.Check5->setValue((o & 16) ? 1 : 0);
  auto* form = &f;
  QObject::connect(f.Command1, &kit::Button::Click, &f, [form] { form->Unload(); });
}

}  // namespace vexa::schedule
