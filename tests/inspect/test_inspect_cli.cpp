// The inspector as a command-line tool: its help and version, and messages that name it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "support/fixtures.h"

namespace {

// Runs the inspector, whose path comes from the environment, through the shell and checks what
// each output stream holds: help and version text on standard output, complaints on standard
// error.
std::string inspector() { return std::getenv("VEXATOUR_INSPECT"); }

TEST(InspectorCommandLine, HelpListsEveryCommandAndSettingAndSucceeds) {
  for (const char* flag : {"--help", "-h"}) {
    int status = -1;
    // Standard error is dropped, so help printed there would leave the word search below with
    // nothing to find.
    const std::string out = vexa::test::run(inspector() + " " + flag + " 2>/dev/null", &status);
    EXPECT_EQ(status, 0) << flag;
    for (const char* word : {"drives", "partitions", "volumes", "dir <path>", "backup [X:]",
                             "integrity [X:]", "VEXATOUR_DRIVES", "VEXATOUR_BACKUP_DRIVES",
                             "VEXATOUR_VOLUMES", "VEXATOUR_NT_MAJOR"})
      EXPECT_NE(out.find(word), std::string::npos) << flag << " lacks " << word << ":\n" << out;
  }
}

TEST(InspectorCommandLine, VersionIsOneLineWithTheProgramsName) {
  int status = -1;
  const std::string out = vexa::test::run(inspector() + " --version", &status);
  EXPECT_EQ(status, 0);
  // A reverse search limited to position 0 matches only a prefix, so the name must open the
  // output.
  EXPECT_EQ(out.rfind("vexatour-inspect ", 0), 0u) << out;
  EXPECT_EQ(vexa::test::lines(out).size(), 1u) << out;
}

TEST(InspectorCommandLine, EveryMessageNamesTheInspector) {
  // The device layer's message about an unreadable drive, and the command line's own.
  struct Case {
    const char* env;
    const char* args;
  } cases[] = {
      {"VEXATOUR_DRIVES=/nonexistent/disk.img", "drives"},
      {"VEXATOUR_DRIVES=/nonexistent/disk.img", "volumes"},
      {"", "no-such-command"},
      {"", ""},
  };
  for (const Case& c : cases) {
    int status = -1;
    // The order of redirections matters: standard error joins the captured pipe first, then
    // standard output alone is discarded. Swapped, both would be lost. With an empty setting, env
    // simply runs the command.
    const std::string err = vexa::test::run(std::string("env ") + c.env + " " + inspector() + " " +
                                                c.args + " 2>&1 >/dev/null",
                                            &status);
    // Without output the loop below would pass having checked nothing.
    ASSERT_FALSE(err.empty()) << c.args;
    for (const std::string& line : vexa::test::lines(err)) {
      // The colon keeps "vexatour-inspect:" from matching here.
      EXPECT_EQ(line.find("vexatour:"), std::string::npos) << line;
      EXPECT_TRUE(line.rfind("vexatour-inspect:", 0) == 0 ||
                  line.rfind("usage: vexatour-inspect ", 0) == 0)
          << c.args << ": " << line;
    }
  }
}

}  // namespace
