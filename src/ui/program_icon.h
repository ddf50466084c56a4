#pragma once

#include <QIcon>

namespace rongfan::ui {

// The program's icon, used by every window and the tray: a red "榕" on a gold
// round badge, drawn at 16, 32, 48 and 64 pixels. Drawn once; needs the
// QGuiApplication.
QIcon programIcon();

}  // namespace rongfan::ui
