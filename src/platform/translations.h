// Qt's own texts in Chinese: the standard buttons of message boxes and
// dialogs ("确定", "是", "否", "取消"), the editing menus of text boxes and the
// embedded browser's menu. Qt ships them as catalogues (qtbase_zh_CN.qm,
// qtwebengine_zh_CN.qm); on Debian they come with qt6-translations-l10n.
#pragma once

#include <QStringList>

class QObject;

namespace rongfan::platform {

// Where the catalogues are looked for: Qt's translations folder, then a
// "translations" folder beside the program (where a Windows installation
// keeps them).
QStringList qtTranslationFolders();

// Installs every catalogue found in the first folder that has it, as
// translators owned by `owner` (deleting it takes them out again), and
// returns how many were installed. A catalogue found nowhere is passed over:
// Qt's texts then stay English.
int installQtTranslations(QObject* owner, const QStringList& folders = qtTranslationFolders());

}  // namespace rongfan::platform
