#include "inspect/inspect_dir.h"

#include <ostream>

// Placeholder until the directory reader lands.
namespace vexa::inspect {
int CmdDir(Program&, const std::vector<std::string>&, std::ostream&, std::ostream& err) {
  err << "vexatour-inspect: dir is not available yet\n";
  return 2;
}
}  // namespace vexa::inspect
