// Where the test-time disk images are, and small helpers to run the tools that read them.
#pragma once

#include <string>
#include <vector>

namespace vexa::test {

// Sets what the tests expect unless the caller set it: VEXATOUR_FIXTURES, VEXATOUR_INSPECT,
// VEXATOUR_TEST_OUT (from the build), TZ=UTC and QT_QPA_PLATFORM=offscreen.
void applyTestEnvironment();

// The folder the fixture script wrote (VEXATOUR_FIXTURES); the test is skipped by the
// caller when it is empty.
std::string fixtureDir();
// A fixture file's full path ("demo.img", ...).
std::string fixture(const std::string& name);
// A fixture script's full path ("make-fat-disk.sh", ...), in the source tree's tests/fixtures.
std::string fixtureScript(const std::string& name);
// Folder for screenshots and other test output (VEXATOUR_TEST_OUT), created on demand.
std::string outputDir();
// Runs a shell command, returns its standard output; *status gets the exit status.
std::string run(const std::string& command, int* status = nullptr);
// Splits text into lines (without the line ends).
std::vector<std::string> lines(const std::string& text);

// Sets (or, with null, removes) an environment variable for one scope and puts the old state
// back at its end. TZ changes take effect at once.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  bool had_ = false;
  std::string old_;
};

// A loop device over an image, attached read only with a logical sector of `sectorBytes`
// (losetup --sector-size) and detached when it goes. Where the machine gives none (not root,
// no loop devices), path() is empty and why() says so, for the test to skip with.
class LoopDevice {
 public:
  LoopDevice(const std::string& image, unsigned sectorBytes);
  ~LoopDevice();
  LoopDevice(const LoopDevice&) = delete;
  LoopDevice& operator=(const LoopDevice&) = delete;
  const std::string& path() const { return path_; }
  const std::string& why() const { return why_; }

 private:
  std::string path_, why_;
};

}  // namespace vexa::test
