// The inspector's "dir" command: a directory as the program loads it.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace vexa {
struct Program;
}

namespace vexa::inspect {

// "C:\A\B" or "C:/A/B" into the upper-case letter and the steps below the root; false when it
// does not start with a drive letter and a colon.
bool SplitPath(const std::string& path, char& letter, std::vector<std::string>& steps);

// The pairs of the folder at `path` (SplitPath's form: the command line has checked it), on
// the volume list the caller loaded. Each step names a folder by its short name or either
// side's long name, as typed or in any case. Returns the exit status (Status). With `json`
// the listing is one JSON document: {"PathText", "FsType", "Pairs": [{the pair's fields,
// "System" and "Backup" with their entry's fields}]}.
int CmdDir(Program& p, const std::string& path, std::ostream& out, std::ostream& err,
           bool json = false);

}  // namespace vexa::inspect
