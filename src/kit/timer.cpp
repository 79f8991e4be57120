#include "kit/timer.h"

#include "kit/worker.h"

namespace vexa::kit {

Timer::Timer(QObject* parent) : QObject(parent) {
  connect(&timer_, &QTimer::timeout, this, [this] {
    // The window thread waits: the tick that falls due meanwhile is not made up for.
    if (WindowThreadWaits()) return;
    emit Tick();
  });
}

namespace {
void syncTimer(QTimer& t, bool enabled) {
  if (enabled && t.interval() > 0) {
    if (!t.isActive()) t.start();
  } else {
    t.stop();
  }
}
}  // namespace

void Timer::setInterval(int ms) {
  const bool restart = timer_.isActive();
  timer_.setInterval(ms);
  if (restart) timer_.stop();
  syncTimer(timer_, enabled_);
}

int Timer::interval() const { return timer_.interval(); }

void Timer::setEnabled(bool on) {
  enabled_ = on;
  syncTimer(timer_, enabled_);
}

bool Timer::enabled() const { return enabled_; }

}  // namespace vexa::kit
