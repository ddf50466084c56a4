#pragma once

// Plays a desktop with or without a tray for the length of a scope; the
// window tests otherwise run as on a desktop that has one.
#include "shell/routing_qt.h"

namespace rongfan::test {

class TrayAvailability {
 public:
  explicit TrayAvailability(bool available) { shell::setTrayAvailableForTests(available); }
  ~TrayAvailability() { shell::setTrayAvailableForTests(true); }
  TrayAvailability(const TrayAvailability&) = delete;
  TrayAvailability& operator=(const TrayAvailability&) = delete;
};

}  // namespace rongfan::test
