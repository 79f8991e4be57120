/*
 * Prepares the process environment for tests, finds their folders, runs shell commands and holds
 * temporary system state. The fixture and output folders are read from the environment on each
 * call, so the defaults have to be set before they are asked for. The two scoped types undo in
 * their destructors what their constructors did.
 */
#include "support/fixtures.h"

#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <sstream>

namespace vexa::test {

void applyTestEnvironment() {
#ifdef VEXA_FIXTURE_DIR
  setenv("VEXATOUR_FIXTURES", VEXA_FIXTURE_DIR, 0);
#endif
#ifdef VEXA_INSPECT_PATH
  setenv("VEXATOUR_INSPECT", VEXA_INSPECT_PATH, 0);
#endif
#ifdef VEXA_TEST_OUT_DIR
  setenv("VEXATOUR_TEST_OUT", VEXA_TEST_OUT_DIR, 0);
#endif
  // The zone is set before tzset(), which makes the C library read it again.
  setenv("TZ", "UTC", 0);
  tzset();
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
}

std::string fixtureDir() {
  const char* d = std::getenv("VEXATOUR_FIXTURES");
  return d ? d : "";
}

std::string fixture(const std::string& name) { return fixtureDir() + "/" + name; }

std::string fixtureScript(const std::string& name) {
#ifdef VEXA_FIXTURE_SCRIPTS
  return std::string(VEXA_FIXTURE_SCRIPTS) + "/" + name;
#else
  return "tests/fixtures/" + name;
#endif
}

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
  // A shell ended by a signal has no exit status and gives -1, as a failed popen does; "exit 3"
  // gives 3.
  if (status) *status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
  return out;
}

// A final line end adds no empty entry: "a\nb\n" gives two lines, and empty text gives none.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> v;
  std::istringstream in(text);
  std::string l;
  while (std::getline(in, l)) v.push_back(l);
  return v;
}

ScopedEnv::ScopedEnv(const char* name, const char* value) : name_(name) {
  if (const char* old = std::getenv(name)) {
    // Tells a variable that was set but empty from one that was not set, which the destructor
    // removes.
    had_ = true;
    old_ = old;
  }
  if (value) setenv(name, value, 1);
  else unsetenv(name);
  tzset();
}

ScopedEnv::~ScopedEnv() {
  if (had_) setenv(name_.c_str(), old_.c_str(), 1);
  else unsetenv(name_.c_str());
  tzset();
}

LoopDevice::LoopDevice(const std::string& image, unsigned sectorBytes) {
  int status = 0;
  // Error output is merged in, so that on failure the last line can serve as the reason.
  const std::string out = run("losetup -f --show -r --sector-size " + std::to_string(sectorBytes) +
                                  " '" + image + "' 2>&1",
                              &status);
  const std::vector<std::string> said = lines(out);
  if (status == 0 && said.size() == 1 && said[0].rfind("/dev/loop", 0) == 0)
    path_ = said[0];
  else
    why_ = "no loop device: " + (said.empty() ? std::string("losetup failed") : said.back());
}

LoopDevice::~LoopDevice() {
  if (!path_.empty()) run("losetup -d '" + path_ + "'");
}

}  // namespace vexa::test
