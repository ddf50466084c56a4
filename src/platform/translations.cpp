/*
 * Installs Qt's Chinese catalogues for its base widgets and its web engine, taking each catalogue
 * from the first folder that has it.
 */
#include "platform/translations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

namespace rongfan::platform {

QStringList qtTranslationFolders() {
  return {QLibraryInfo::path(QLibraryInfo::TranslationsPath),
          QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
}

int installQtTranslations(QObject* owner, const QStringList& folders) {
  int installed = 0;
  for (const char* catalogue : {"qtbase_zh_CN", "qtwebengine_zh_CN"}) {
    for (const QString& folder : folders) {
      auto* translator = new QTranslator(owner);
      if (translator->load(QString::fromLatin1(catalogue), folder) &&
          QCoreApplication::installTranslator(translator)) {
        ++installed;
        // Stop at the first folder that worked, so a catalogue is never installed twice; the count
        // is therefore at most 2.
        break;
      }
      // A translator that failed to load or install is deleted here, so `owner` keeps only the
      // installed ones.
      delete translator;
    }
  }
  return installed;
}

}  // namespace rongfan::platform
