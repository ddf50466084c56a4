#pragma once

// How other windows use the tray's routing channel, without including the
// tray's header. Each call creates the tray window when it does not exist
// yet; without a registered "tray" it does nothing.
#include <QString>

class QWidget;

namespace rongfan::shell {

class Program;

// Writes the name of the window that is now current into Text_form.
void setCurrentWindow(Program& program, const QString& name);

// Text_form, or an empty text without a tray.
QString currentWindow(Program& program);

// Adds 1 to the counter box "jihuo" (runs "dis") or "new_v_down" (runs
// "yuce"). Text that is not a number counts as 0.
void incrementCounter(Program& program, const char* box);

// Makes the window visible, restores it from minimised or maximised, raises
// it and gives it the focus.
void bringForward(QWidget* window);

// What a second start of the program asks of the running one: the current
// window comes forward as "dis" brings it (through jihuo). Before the first
// login there is no routing channel yet; the start-up check or the login
// window, whichever is on screen, comes forward instead.
void bringCurrentWindowForward(Program& program);

// Whether a minimised window may hide itself into the tray: only where the
// desktop shows a tray icon, so that a hidden window can always come back.
// Elsewhere it stays minimised in the taskbar. Tests set the answer.
bool canHideIntoTray();
void setTrayAvailableForTests(bool available);

}  // namespace rongfan::shell
