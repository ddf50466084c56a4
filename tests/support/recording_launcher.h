#pragma once

#include <QString>
#include <QStringList>

#include "platform/launcher.h"

namespace rongfan::test {

// Stands in for the desktop's own viewer: records what it was asked to
// open and answers as told.
class RecordingLauncher : public platform::Launcher {
 public:
  QStringList opened;
  bool works = true;

  bool openText(const QString& path) override {
    opened << path;
    return works;
  }
};

}  // namespace rongfan::test
