#pragma once

// A fresh, empty folder for one test, removed with its contents at the end.
// The name is random, so that test programs running at the same time (other
// builds on the same machine too) never share a folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

#include "core/system_text.h"

namespace rongfan::test {

class TempDir {
 public:
  explicit TempDir(std::string_view stem = "rongfan-test") {
    namespace fs = std::filesystem;
    std::random_device rd;
    std::error_code ec;
    const fs::path base = fs::temp_directory_path(ec);
    for (int attempt = 0; attempt < 100 && path_.empty(); ++attempt) {
      const fs::path candidate = base / (std::string(stem) + "-" + std::to_string(rd()));
      if (fs::create_directory(candidate, ec)) path_ = candidate;
    }
    if (path_.empty()) ADD_FAILURE() << "cannot make a folder in " << base.string();
  }
  ~TempDir() {
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  // The folder as the program's UTF-8 text, without a trailing separator.
  std::string utf8() const { return core::pathToUtf8(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace rongfan::test
