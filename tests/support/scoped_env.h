#pragma once

// Sets (or, with no value, removes) an environment variable of this process
// until the end of the scope. Text is UTF-8 on every platform.
#include <optional>
#include <string>

#include "core/system_text.h"

#ifdef _WIN32
#include <windows.h>

#include "core/utf16_win32.h"
#else
#include <cstdlib>
#endif

namespace rongfan::test {

class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value)
      : name_(std::move(name)), saved_(core::environmentValue(name_.c_str())) {
    set(value);
  }
  ~ScopedEnv() { set(saved_); }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  void set(const std::optional<std::string>& value) const {
#ifdef _WIN32
    const std::wstring wideValue = value ? core::utf8ToUtf16(*value) : std::wstring();
    SetEnvironmentVariableW(core::utf8ToUtf16(name_).c_str(), value ? wideValue.c_str() : nullptr);
#else
    if (value) {
      ::setenv(name_.c_str(), value->c_str(), 1);
    } else {
      ::unsetenv(name_.c_str());
    }
#endif
  }

  std::string name_;
  std::optional<std::string> saved_;
};

}  // namespace rongfan::test
