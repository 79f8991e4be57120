// The Options dialog: shows the option word as five check boxes. It only displays: Save
// closes it and nothing is stored.
#pragma once

namespace vexa {
struct Program;
}
namespace vexa::forms {
class frmOptions;
}

namespace vexa::schedule {

void ConnectOptions(Program& p, forms::frmOptions& f);

}  // namespace vexa::schedule
