#pragma once

#include <memory>

namespace rongfan::platform {
class Launcher;
}
namespace rongfan::shell {
class Program;
}

namespace rongfan::app {

// Registers every window of the windowed program with the program object
// under its name. The program and the windows ask for each other by these
// names only; this is the one place that knows the window classes, so a new
// window is added here.
void registerProgramWindows(shell::Program& program);

// The viewer the windows start for a text file (the principle text, the raw
// data): the program's own text window "wenben", from the program that
// `program` points to once it is made.
std::unique_ptr<platform::Launcher> programTextViewer(shell::Program*& program);

}  // namespace rongfan::app
