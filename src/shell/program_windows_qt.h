#pragma once

#include <QString>

// The program's start and its snapshots. They ask for windows by name: the
// windows themselves are registered by the program's composition root
// (app/windows_qt.cpp).
namespace rongfan::shell {

class Program;

// The program's start: the start-up check window, which leads to the login
// window.
void startProgram(Program& program);

// Opens the main window as a guest login does: "游客" as LoginUser,
// "main_zhishu" in the routing channel (the tray is made here, on first use),
// then the main window shown.
void startAsGuest(Program& program);

// Shows the named window with the current data, lets it draw, writes a PNG
// of it and hides it again. False when the name is unknown or the file
// cannot be written; `error` says why.
bool writeSnapshot(Program& program, const QString& windowName, const QString& file,
                   QString& error);

}  // namespace rongfan::shell
