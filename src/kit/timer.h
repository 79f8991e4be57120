// A timer that ticks while it is enabled and has an interval, but never while the window thread
// waits (for the worker thread, or for the window system).
#pragma once

#include <QObject>
#include <QTimer>

namespace vexa::kit {

class Timer : public QObject {
  Q_OBJECT
 public:
  explicit Timer(QObject* parent);
  void setInterval(int ms);
  int interval() const;
  void setEnabled(bool on);
  bool enabled() const;
 signals:
  void Tick();

 private:
  QTimer timer_;
  bool enabled_ = true;
};

}  // namespace vexa::kit
