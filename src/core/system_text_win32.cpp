/*
 * Windows versions of the system text functions: each reads the wide (UTF-16) API and converts to
 * UTF-8, ignoring the narrow argc, argv and C runtime environment.
 */
#include <windows.h>
// The shell's headers need windows.h first.
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>
#include <shlobj.h>

#include <cstdio>
#include <cstdlib>

#include "core/system_text.h"
#include "core/utf16_win32.h"

namespace rongfan::core {
namespace {

// Zero means not saved yet; useUtf8StandardStreams saves it once and the atexit handler puts it
// back.
UINT savedConsoleOutputCodePage = 0;

void restoreConsoleOutputCodePage() { SetConsoleOutputCP(savedConsoleOutputCodePage); }

}  // namespace

std::optional<std::string> environmentValue(const char* name) {
  const std::wstring wideName = utf8ToUtf16(name);
  // Without a buffer the call returns the size needed including the null, so 1 or less means empty
  // or unset.
  const DWORD size = GetEnvironmentVariableW(wideName.c_str(), nullptr, 0);
  if (size <= 1) return std::nullopt;
  std::wstring value(size, L'\0');
  const DWORD n = GetEnvironmentVariableW(wideName.c_str(), value.data(), size);
  // A result at or above size means the variable grew between the two calls; it is then treated as
  // missing.
  if (n == 0 || n >= size) return std::nullopt;
  value.resize(n);
  return utf16ToUtf8(value);
}

std::vector<std::string> commandLineArguments(int, char**) {
  int n = 0;
  LPWSTR* words = CommandLineToArgvW(GetCommandLineW(), &n);
  std::vector<std::string> args;
  for (int i = 1; words != nullptr && i < n; ++i) args.push_back(utf16ToUtf8(words[i]));
  LocalFree(words);
  return args;
}

void useUtf8StandardStreams() {
  std::fflush(stdout);
  std::fflush(stderr);
  // Binary mode keeps the C runtime from turning "\n" into CR LF.
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
  if (savedConsoleOutputCodePage == 0) {
    savedConsoleOutputCodePage = GetConsoleOutputCP();
    if (savedConsoleOutputCodePage != 0 && SetConsoleOutputCP(CP_UTF8)) {
      std::atexit(restoreConsoleOutputCodePage);
    }
  }
}

std::optional<std::filesystem::path> localApplicationDataFolder() {
  if (const auto value = environmentValue("LOCALAPPDATA")) return pathFromUtf8(*value);
  PWSTR folder = nullptr;
  std::optional<std::filesystem::path> result;
  if (SHGetKnownFolderPath(FOLDERID_LocalAppData, 0, nullptr, &folder) == S_OK) {
    result = std::filesystem::path(folder);
  }
  CoTaskMemFree(folder);
  return result;
}

}  // namespace rongfan::core
