// The inspector's "dir" command: a directory as the program loads it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vexa {
struct Program;
}

namespace vexa::inspect {

// args[0] is "dir", args[1] the path ("C:\FOLDER\SUB"). Returns the exit status.
int CmdDir(Program& p, const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace vexa::inspect
