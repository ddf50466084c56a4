#include "ui/vb_timer.h"

#include <algorithm>

namespace rongfan::ui {

VbTimer::VbTimer(QObject* parent, bool enabled, int intervalMs)
    : QObject(parent), enabled_(enabled), interval_(std::max(intervalMs, 0)) {
  connect(&timer_, &QTimer::timeout, this, &VbTimer::timer);
  apply();
}

void VbTimer::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  apply();
}

void VbTimer::setInterval(int intervalMs) {
  interval_ = std::max(intervalMs, 0);
  apply();
}

// Starting a QTimer that runs restarts its countdown, as a new interval must.
void VbTimer::apply() {
  if (enabled_ && interval_ > 0) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

}  // namespace rongfan::ui
