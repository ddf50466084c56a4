#pragma once

namespace rongfan::shell {
class Program;
}

namespace rongfan::app {

// Registers every window of the windowed program with the program object
// under its name. The program and the windows ask for each other by these
// names only; this is the one place that knows the window classes, so a new
// window is added here.
void registerProgramWindows(shell::Program& program);

}  // namespace rongfan::app
