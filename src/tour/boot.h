// The recovery diskette dialog: it explains the diskette and offers Create, which only
// closes it. No drive is touched.
#pragma once

namespace vexa::forms {
class frmBoot;
}

namespace vexa::tour {

void ConnectBoot(forms::frmBoot& f);

}  // namespace vexa::tour
