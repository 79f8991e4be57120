// The command-line inspector over the disk and directory code: stable plain text, one line
// per record, for users ("why is my disk empty?"), tests and benchmarks.
#pragma once

#include <iosfwd>
#include <string>
#include <string_view>
#include <vector>

namespace vexa {
struct Program;
}

namespace vexa::inspect {

// The exit statuses. --help lists them from kStatuses; the manual page says the same.
enum Status : int {
  kDone = 0,        // the command ran (an integrity check that found bad clusters too)
  kInputError = 1,  // a drive, image, letter or folder that cannot be read, or a write error
  kUsage = 2,       // a wrong command line
};
struct StatusText {
  Status status;
  const char* what;
};
inline constexpr StatusText kStatuses[] = {
    {kDone, "done (an integrity check that found bad clusters too)"},
    {kInputError, "an input or I/O error: a drive, image or volume that cannot be opened, is "
                  "empty, is shorter than its partition table or boot sector says or holds "
                  "nothing this program reads; a drive letter or folder that is not there; a "
                  "refused platform; a failed write of the output"},
    {kUsage, "a wrong command line"},
};

// Runs one command ("drives", "partitions", "volumes", "dir <path>", ...) on a Program built
// from the drive map; returns the exit status (Status).
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Main(int argc, char** argv);

// A text inside double quotes: a backslash before " and \, \xHH for the characters below
// U+0020, U+007F and U+0080 to U+009F (HH: the character's code).
std::string Quote(const std::string& text);
// The same, written at `at`, which has room for 2 + 4 * text.size() bytes; returns the end.
char* QuoteInto(char* at, std::string_view text);

}  // namespace vexa::inspect
