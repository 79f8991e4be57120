// The inspector's "dir" command: a directory as the program loads it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vexa {
struct Program;
}

namespace vexa::inspect {

// args[0] is "dir", args[1] the path ("C:\FOLDER\SUB"). Returns the exit status. With `json`
// the listing is one JSON document: {"PathText", "Pairs": [{the pair's fields, "System" and
// "Backup" with their entry's fields}]}.
int CmdDir(Program& p, const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
           bool json = false);

}  // namespace vexa::inspect
