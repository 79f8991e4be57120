#include "inspect/inspect.h"

#include <iostream>

#include "inspect/inspect_dir.h"
#include "shell/program.h"

// Placeholder: the commands land with the disk model.
namespace vexa::inspect {

std::string Quote(const std::string& text) { return "\"" + text + "\""; }

int Run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  Program p;
  if (!args.empty() && args[0] == "dir") return CmdDir(p, args, out, err);
  err << "vexatour-inspect: unknown command\n";
  return 2;
}

int Main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return Run(args, std::cout, std::cerr);
}

}  // namespace vexa::inspect
