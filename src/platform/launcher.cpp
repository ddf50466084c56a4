#include "platform/launcher.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace rongfan::platform {

bool DesktopLauncher::openText(const QString& path) {
  // A missing file would only make the viewer show an error of its own.
  const QFileInfo file(path);
  if (!file.isFile()) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(file.absoluteFilePath()));
}

}  // namespace rongfan::platform
