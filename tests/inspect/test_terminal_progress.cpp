// The inspector's progress line on a terminal: its figures, and how often it is rewritten.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>

#include "inspect/terminal_progress.h"
#include "model/program.h"

namespace vexa::inspect {
namespace {

TEST(ProgressLine, SaysHowFarHowMuchHowFastAndHowLongStill) {
  struct Case {
    const char* what;
    double done, total;
    const char* unit;
    double seconds;
    bool finished;
    const char* line;
  } cases[] = {
      // A quarter of 8 MiB in 2 s: 1 MiB/s, 6 s still.
      {"integrity C:", 2 << 20, 8 << 20, "", 2, false,
       "integrity C:   25%  2.0 MiB of 8.0 MiB  1.0 MiB/s  00:00:06 left"},
      {"backup D: copy", 1234, 2468, "clusters", 4, false,
       "backup D: copy   50%  1,234 of 2,468 clusters  308 clusters/s  00:00:04 left"},
      // No total yet: no fraction and no time left; no time yet: no rate.
      {"files-backup C:", 12, 0, "entries", 1, false, "files-backup C:  12 entries  12 entries/s"},
      {"integrity C:", 0, 1000, "", 0, false, "integrity C:    0%  0 B of 1000 B"},
      // More than the estimate stays at 100%; the end says how long it took.
      {"integrity C:", 3000, 2048, "", 3.4, true,
       "integrity C:  100%  2.9 KiB of 2.0 KiB  882 B/s  in 00:00:03"},
      {"backup C: verify", 99999, 100000, "clusters", 7200, false,
       "backup C: verify   99%  99,999 of 100,000 clusters  13 clusters/s  00:00:01 left"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressLine(c.what, c.done, c.total, c.unit, c.seconds, c.finished), c.line);
}

// Calls made as often as an operation makes them give a few lines a second, each in place of
// the last, and the last line ends with a line end.
TEST(TerminalProgress, RewritesItsLineAFewTimesASecondAndEndsIt) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  fcntl(fds[0], F_SETFL, O_NONBLOCK);
  Program p;
  Partition part;
  part.FsType = kFsFat16;
  part.UsedClusters = 1000;
  part.ClusterSectors = 8;
  p.disk.VolumeList.push_back(part);
  ProgressView* before = p.progressView;
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const auto span = std::chrono::milliseconds(1100);
  {
    TerminalProgress progress(p, fds[1], ProgressKind::Integrity, 0);
    EXPECT_EQ(p.progressView, &progress);
    while (Clock::now() - start < span) {
      p.ops.CheckBytes += 4096;
      p.progressView->countsChanged();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  EXPECT_EQ(p.progressView, before);
  std::string got;
  char buf[4096];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) got.append(buf, size_t(n));
  close(fds[0]);
  close(fds[1]);
  size_t lines = 0;
  for (char c : got) lines += c == '\r';
  // The first call, one every 200 ms, and the last: about 7.
  EXPECT_GE(lines, 4u) << got;
  EXPECT_LE(lines, 9u) << got;
  EXPECT_EQ(got.rfind("\rintegrity C:  ", 0), 0u) << got;
  ASSERT_GE(got.size(), 1u);
  EXPECT_EQ(got.back(), '\n');
  EXPECT_NE(got.find(" in 00:00:01"), std::string::npos) << got;
}

}  // namespace
}  // namespace vexa::inspect
