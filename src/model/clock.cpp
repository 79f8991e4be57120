/*
 * Forwards system time to the platform layer and steps manual time.
 */
#include "model/clock.h"

#include <cmath>

#include "platform/dates.h"

namespace vexa {

double SystemClock::Now() { return platform::SystemNow(); }

uint32_t SystemClock::GetTickCount() { return platform::SystemTickCount(); }

void ManualClock::advance(double seconds) {
  now_ += seconds / 86400.0;
  // Going through int64_t lets -1 second wrap to 1000 ticks less.
  ticks_ += uint32_t(int64_t(std::llround(seconds * 1000.0)));
}

}  // namespace vexa
