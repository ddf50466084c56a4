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

// Whether a window may hide itself into the tray: only while the tray icon is
// shown, so that a hidden window can always come back. Elsewhere (no tray on
// the desktop, or no icon yet before the first login) a minimised window
// stays minimised and a closed main window ends the program.
bool canHideIntoTray(Program& program);

// Takes a minimised window off the screen into the tray: back to the normal
// state first, then hidden. The other order leaves an empty frame behind on
// X11, where leaving the minimised state maps the window again.
void hideIntoTray(QWidget* window);

// Ends the program as the tray's "退出软件" does: the tray icon goes first.
void exitProgram(Program& program);

// Whether the desktop has a tray to show the icon in. Tests set the answer.
bool systemTrayAvailable();
void setTrayAvailableForTests(bool available);

}  // namespace rongfan::shell
