#pragma once

#include <QString>

namespace rongfan::platform {

// Starts other programs for the user.
class Launcher {
 public:
  virtual ~Launcher() = default;

  // Opens a text file in the desktop's viewer and returns at once, without
  // waiting for the viewer. False when the file is missing or no viewer could
  // be started.
  virtual bool openText(const QString& path) = 0;
};

// Through QDesktopServices (xdg-open on Linux).
class DesktopLauncher : public Launcher {
 public:
  bool openText(const QString& path) override;
};

}  // namespace rongfan::platform
