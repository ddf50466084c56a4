#pragma once

// Esc in a dialog-like window: the window's own close or cancel.
#include <QWidget>
#include <functional>

namespace rongfan::ui {

// Runs `action` when Esc is pressed in `window` (whichever of its widgets has
// the focus) while the window is active.
void onEscape(QWidget* window, std::function<void()> action);

}  // namespace rongfan::ui
