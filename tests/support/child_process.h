#pragma once

// Runs a program as a child process, as a user at a shell would: its output
// and errors into files, extra environment variables for it alone.
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#ifdef _WIN32
#include <windows.h>

#include "core/utf16_win32.h"
#else
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#endif

namespace rongfan::test {

struct ChildResult {
  bool exited = false;  // false: killed (a signal, a Windows exception) or never started
  int code = -1;        // the exit status when exited
};

using Environment = std::vector<std::pair<std::string, std::string>>;

#ifdef _WIN32

namespace detail {

// One argument as the C runtime's command-line parser reads it back.
inline std::wstring quotedArgument(const std::wstring& arg) {
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
    } else if (c == L'"') {
      out.append(backslashes * 2 + 1, L'\\');
      out += c;
      backslashes = 0;
    } else {
      out.append(backslashes, L'\\');
      out += c;
      backslashes = 0;
    }
  }
  out.append(backslashes * 2, L'\\');
  return out + L"\"";
}

inline HANDLE inheritableFile(const std::filesystem::path& path) {
  SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
  return CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa,
                     CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace detail

inline ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                            const Environment& env, const std::filesystem::path& outFile,
                            const std::filesystem::path& errFile) {
  std::wstring commandLine = detail::quotedArgument(core::utf8ToUtf16(program));
  for (const auto& a : args) commandLine += L" " + detail::quotedArgument(core::utf8ToUtf16(a));

  // The child takes a copy of this process's environment; the changes are
  // undone once it has started.
  std::vector<std::pair<std::wstring, std::optional<std::wstring>>> saved;
  for (const auto& [name, value] : env) {
    const std::wstring wideName = core::utf8ToUtf16(name);
    wchar_t old[32768];
    const DWORD n = GetEnvironmentVariableW(wideName.c_str(), old, 32768);
    saved.emplace_back(wideName,
                       n > 0 ? std::optional<std::wstring>(std::wstring(old, n)) : std::nullopt);
    SetEnvironmentVariableW(wideName.c_str(), core::utf8ToUtf16(value).c_str());
  }

  HANDLE out = detail::inheritableFile(outFile);
  HANDLE err = detail::inheritableFile(errFile);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  si.dwFlags = STARTF_USESTDHANDLES;
  si.hStdInput = INVALID_HANDLE_VALUE;
  si.hStdOutput = out;
  si.hStdError = err;
  PROCESS_INFORMATION pi{};
  const bool started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                      CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi) != 0;
  for (const auto& [name, value] : saved) {
    SetEnvironmentVariableW(name.c_str(), value ? value->c_str() : nullptr);
  }
  CloseHandle(out);
  CloseHandle(err);
  ChildResult r;
  if (!started) return r;
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 0;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  // An exception status (0xC0000005 and the like) is what a signal is on POSIX.
  r.exited = code < 0xC0000000u;
  r.code = r.exited ? static_cast<int>(code) : -1;
  return r;
}

#else

inline ChildResult runChild(const std::string& program, const std::vector<std::string>& args,
                            const Environment& env, const std::filesystem::path& outFile,
                            const std::filesystem::path& errFile) {
  std::vector<std::string> words{program};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  const pid_t pid = ::fork();
  if (pid == 0) {
    for (const auto& [name, value] : env) ::setenv(name.c_str(), value.c_str(), 1);
    const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (out < 0 || err < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0) ::_exit(127);
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
  }
  ChildResult r;
  int status = 0;
  if (pid < 0 || ::waitpid(pid, &status, 0) != pid) return r;
  r.exited = WIFEXITED(status);
  r.code = r.exited ? WEXITSTATUS(status) : -1;
  return r;
}

#endif

}  // namespace rongfan::test
