#include "ui/program_icon.h"

#include <QDirIterator>

namespace rongfan::ui {

QString applicationId() { return QStringLiteral(RONGFAN_APP_ID); }

namespace {

// The PNGs the build drew (tools/make_icons.cpp) and compiled in under
// :/icons/SIZE/apps/.
QIcon builtinIcon() {
  QIcon icon;
  QDirIterator it(QStringLiteral(":/icons"), {applicationId() + ".png"}, QDir::Files,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) icon.addFile(it.next());
  return icon;
}

}  // namespace

QIcon lookUpProgramIcon() { return QIcon::fromTheme(applicationId(), builtinIcon()); }

QIcon programIcon() {
  // Never destroyed: a pixmap must not outlive the application object.
  static const QIcon* icon = new QIcon(lookUpProgramIcon());
  return *icon;
}

}  // namespace rongfan::ui
