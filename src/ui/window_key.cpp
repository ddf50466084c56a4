/*
 * Binds a window-wide key through a shortcut parented to the window, which owns it and ends the
 * connection.
 */
#include "ui/window_key.h"

#include <QShortcut>

namespace rongfan::ui {

void onKey(QWidget* window, const QKeySequence& key, std::function<void()> action) {
  auto* shortcut = new QShortcut(key, window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}

}  // namespace rongfan::ui
