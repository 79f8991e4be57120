#include "support/fixtures.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>

namespace vexa::test {

std::string fixtureDir() {
  const char* d = std::getenv("VEXATOUR_FIXTURES");
  return d ? d : "";
}

std::string fixture(const std::string& name) { return fixtureDir() + "/" + name; }

std::string outputDir() {
  const char* d = std::getenv("VEXATOUR_TEST_OUT");
  std::string dir = d ? d : "/tmp/vexatour-test-out";
  mkdir(dir.c_str(), 0755);
  return dir;
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (!p) {
    if (status) *status = -1;
    return out;
  }
  std::array<char, 4096> buf;
  size_t n;
  while ((n = fread(buf.data(), 1, buf.size(), p)) > 0) out.append(buf.data(), n);
  int rc = pclose(p);
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

}  // namespace vexa::test
