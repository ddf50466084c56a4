#include "platform/settings_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <unistd.h>
#endif

namespace rongfan::platform {

namespace {

constexpr QFileDevice::Permissions kOwnerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// Creates the file empty with mode 0600 (its folder 0700) before QSettings
// first writes it, so that it is never readable by others, not even between
// the write and the chmod that follows it (QSettings keeps the mode of an
// existing file). The folder is the program's own: it is made private too
// when it exists.
bool createPrivateFile(const QString& path) {
  const QString folder = QFileInfo(path).absolutePath();
  if (!QDir().mkpath(folder) || !QFile::setPermissions(folder, kOwnerOnlyFolder)) return false;
  if (QFileInfo::exists(path)) return true;
#ifdef Q_OS_UNIX
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  return ::close(fd) == 0;
#else
  return true;
#endif
}

QString keyPath(const QString& section, const QString& key) { return section + u'/' + key; }

}  // namespace

QtSettingsStore::QtSettingsStore()
    : settings_(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("rongfan"),
                QStringLiteral("rongfan")) {}

QString QtSettingsStore::value(const QString& section, const QString& key) const {
  return settings_.value(keyPath(section, key)).toString();
}

bool QtSettingsStore::setValue(const QString& section, const QString& key, const QString& value) {
  const QString path = settings_.fileName();
  const bool created = createPrivateFile(path);
  settings_.setValue(keyPath(section, key), value);
  settings_.sync();
  const bool privateMode = QFile::setPermissions(path, kOwnerOnly);
  return created && privateMode && settings_.status() == QSettings::NoError;
}

bool QtSettingsStore::remove(const QString& section, const QString& key) {
  if (!settings_.contains(keyPath(section, key))) return true;
  settings_.remove(keyPath(section, key));
  settings_.sync();
  return settings_.status() == QSettings::NoError;
}

}  // namespace rongfan::platform
