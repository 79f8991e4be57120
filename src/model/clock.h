// The present date and time and the tick count, per program.
//
// Every step that asks for the time asks the Program's clock. The program's clock reads the
// system; a test's clock is set and moved by the test, so that each test runs on its own
// time and a process never switches time for everybody.
//
// Waiting for a given minute in a test: the one-second tick and the elapsed-time steps are
// plain functions over the clock, so a test sets its ManualClock past the minute and runs
// the tick itself (from a queued callback while the wait pumps events) instead of waiting
// for the real timer and the real minute.
#pragma once

#include <cstdint>

namespace vexa {

class Clock {
 public:
  virtual ~Clock() = default;
  // The present local date and time as a date value (days since 1899-12-30, the time of day
  // as the fraction), to the millisecond.
  virtual double Now() = 0;
  // Milliseconds of a monotonic clock as an unsigned 32-bit value; it wraps like the real one.
  virtual uint32_t GetTickCount() = 0;
};

// The machine's clocks.
class SystemClock : public Clock {
 public:
  double Now() override;
  uint32_t GetTickCount() override;
};

// A clock that stands still until it is moved. Moving it moves the date value and the tick
// count together, as real time would.
class ManualClock : public Clock {
 public:
  explicit ManualClock(double now = 0, uint32_t ticks = 0) : now_(now), ticks_(ticks) {}
  double Now() override { return now_; }
  uint32_t GetTickCount() override { return ticks_; }

  // Sets the date value; the tick count stays.
  void set(double now) { now_ = now; }
  void setTicks(uint32_t ticks) { ticks_ = ticks; }
  // Moves both on by `seconds` (the ticks wrap like the real ones).
  void advance(double seconds);

 private:
  double now_;
  uint32_t ticks_;
};

}  // namespace vexa
