#pragma once

#include <QIcon>
#include <QString>

namespace rongfan::ui {

// The reverse-DNS name the desktop knows the program by: the name of its
// desktop entry, its metainfo and its icon in the icon theme.
QString applicationId();

// The program's icon, used by every window and the tray: a red "榕" on a gold
// round badge. It comes from the icon theme where the program is installed,
// else from the copy compiled in (16 to 256 pixels). Looked up once; needs
// the QGuiApplication.
QIcon programIcon();

// The same, looked up now: for a test that changes the theme's folders.
QIcon lookUpProgramIcon();

}  // namespace rongfan::ui
