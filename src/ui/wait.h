#pragma once

#include <functional>

class QWidget;

namespace rongfan::ui {

// Runs the events that are waiting now, once (the original's DoEvents).
void pumpEvents();

// Waits, running events in a nested event loop, until `predicate` holds.
// The loop sleeps between events and looks at the predicate every few
// milliseconds, so a wait costs no processor time. Returns true when the
// predicate holds; false when `window` (if given) is destroyed while waiting
// (the predicate is not called then, since it may read that window), when
// `timeoutMs` (if not negative) passes, or when the application leaves its
// event loops. Other handlers can run during the wait.
bool waitUntil(const std::function<bool()>& predicate, QWidget* window = nullptr,
               int timeoutMs = -1);

}  // namespace rongfan::ui
