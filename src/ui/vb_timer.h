#pragma once

#include <QObject>
#include <QTimer>

namespace rongfan::ui {

// A timer with the semantics the windows were written for: it ticks only while
// it is enabled and its interval is above 0. A new interval on an enabled
// timer (even the same value) starts the countdown afresh; enabling an
// already running timer leaves its countdown alone. A new timer is enabled
// with interval 0, so it waits for its first interval.
class VbTimer : public QObject {
  Q_OBJECT

 public:
  explicit VbTimer(QObject* parent = nullptr, bool enabled = true, int intervalMs = 0);

  bool isEnabled() const { return enabled_; }
  int interval() const { return interval_; }

  // Whether the timer is really counting down now.
  bool isTicking() const { return timer_.isActive(); }

  // Milliseconds to the next tick, -1 when not ticking.
  int remainingTime() const { return timer_.remainingTime(); }

  void setEnabled(bool enabled);
  // A negative interval counts as 0.
  void setInterval(int intervalMs);

 signals:
  // One tick; the owner connects its Timer_x_Timer handler.
  void timer();

 private:
  void apply();

  QTimer timer_;
  bool enabled_;
  int interval_;
};

}  // namespace rongfan::ui
