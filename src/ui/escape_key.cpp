/*
 * Binds Esc to an action through a shortcut the window owns, so both go together.
 */
#include "ui/escape_key.h"

#include <QShortcut>

namespace rongfan::ui {

void onEscape(QWidget* window, std::function<void()> action) {
  auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Escape), window);
  shortcut->setContext(Qt::WindowShortcut);
  QObject::connect(shortcut, &QShortcut::activated, window, std::move(action));
}

}  // namespace rongfan::ui
