#pragma once

// A key of a whole window: Esc for its close or cancel, the main window's
// arrows and function keys.
#include <QKeySequence>
#include <QWidget>
#include <functional>

namespace rongfan::ui {

// Runs `action` when `key` is pressed in `window` (whichever of its widgets
// has the focus) while the window is active.
void onKey(QWidget* window, const QKeySequence& key, std::function<void()> action);

}  // namespace rongfan::ui
