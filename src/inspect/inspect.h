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

// Runs one command ("drives", "partitions", "volumes", "dir <path>") on a Program built from
// the drive map; returns the exit status.
int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);
int Main(int argc, char** argv);

// A text inside double quotes: a backslash before " and \, \xHH for bytes below 32.
std::string Quote(const std::string& text);
// The same, written at `at`, which has room for 2 + 4 * text.size() bytes; returns the end.
char* QuoteInto(char* at, std::string_view text);

}  // namespace vexa::inspect
