// Each program has its own clock: the system's by default, or one a test sets and moves.
#include <gtest/gtest.h>

#include <memory>

#include "model/program.h"
#include "platform/dates.h"

namespace vexa {
namespace {

TEST(Clock, AProgramReadsTheSystemClockUntilGivenAnother) {
  Program p;
  const double before = platform::SystemNow();
  const double now = p.Now();
  const double after = platform::SystemNow();
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
  EXPECT_LE(uint32_t(platform::SystemTickCount() - p.GetTickCount()), 1000u);
}

TEST(Clock, ATestClockIsThisProgramsAlone) {
  Program a, b;
  auto clock = std::make_unique<ManualClock>(platform::DateSerial(1997, 7, 14), 1000);
  ManualClock& c = *clock;
  a.useClock(std::move(clock));
  EXPECT_EQ(a.Now(), platform::DateSerial(1997, 7, 14));
  EXPECT_EQ(a.GetTickCount(), 1000u);
  // The other program keeps the real time.
  EXPECT_GT(b.Now(), platform::DateSerial(2020, 1, 1));

  c.advance(90);  // a minute and a half: the date value and the ticks move together
  EXPECT_EQ(platform::FormatDate(a.Now(), "h:mm am/pm"), "12:01 am");
  EXPECT_EQ(platform::SplitDate(a.Now()).second, 30);
  EXPECT_EQ(a.GetTickCount(), 91000u);
}

TEST(Clock, TicksWrapLikeTheRealOnes) {
  ManualClock c(0, 0xFFFFFF00u);
  const uint32_t start = c.GetTickCount();
  c.advance(5);  // past zero
  EXPECT_EQ(c.GetTickCount() - start, 5000u);
  EXPECT_LT(c.GetTickCount(), start);
}

}  // namespace
}  // namespace vexa
