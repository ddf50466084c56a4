#pragma once

// The operating system's paths, environment and command line as UTF-8, the
// program's text in memory. On Windows these go through the wide (UTF-16)
// calls, so that a folder or an argument in Chinese arrives whole; elsewhere
// the bytes pass as they are.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rongfan::core {

// A path from UTF-8 text, and back. Every file the logic opens goes through
// these: on Windows a narrow std::string path would be read in the ANSI code
// page.
std::filesystem::path pathFromUtf8(std::string_view utf8);
std::string pathToUtf8(const std::filesystem::path& path);

// The value of an environment variable; no value when unset or empty.
std::optional<std::string> environmentValue(const char* name);

// The program's arguments after its name.
std::vector<std::string> commandLineArguments(int argc, char** argv);

// Makes standard output and error carry UTF-8 bytes unchanged ("\n" stays
// "\n"); a Windows console shows them as UTF-8 until the program ends.
void useUtf8StandardStreams();

// The user's local application data folder: %LOCALAPPDATA% on Windows;
// $XDG_DATA_HOME, else ~/.local/share, elsewhere. No value when the system
// names none.
std::optional<std::filesystem::path> localApplicationDataFolder();

}  // namespace rongfan::core
