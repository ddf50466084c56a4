/*
 * These tests check how resolveDataDir picks the data folder: an explicit argument first, then
 * RONGFAN_DATA_DIR unless it is empty, then a rongfan folder under the user's local data location.
 * The returned path always ends with a separator. ScopedEnv sets or clears one variable for its
 * scope, so each case runs with a known environment.
 */
#include "core/data_dir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/system_text.h"
#include "support/scoped_env.h"
#include "support/temp_dir.h"

namespace rongfan::core {
namespace {

namespace fs = std::filesystem;

// Where the user's local application data lives by default.
#ifdef _WIN32
constexpr const char* kLocalDataVariable = "LOCALAPPDATA";
#else
// On other systems the local data location comes from XDG_DATA_HOME; without it, the HOME fallback
// is checked below.
constexpr const char* kLocalDataVariable = "XDG_DATA_HOME";
#endif

// Compares lexically normalised paths without touching the disk, so a "." segment does not matter.
bool samePlace(const std::string& a, const fs::path& b) {
  return pathFromUtf8(a).lexically_normal() == b.lexically_normal();
}

TEST(DataDir, OptionThenEnvironmentThenTheUsersLocalDataFolder) {
  test::TempDir temp("data_dir");
  // Chinese and a blank: on Windows the name comes through the wide calls.
  const fs::path local = temp.path() / pathFromUtf8("用户 数据");
  test::ScopedEnv localData(kLocalDataVariable, pathToUtf8(local));
  test::ScopedEnv dataDir("RONGFAN_DATA_DIR", std::nullopt);

  const std::string fallback = resolveDataDir();
  EXPECT_TRUE(samePlace(fallback, local / "rongfan" / "")) << fallback;
  // The trailing separator lets callers append a file name directly, as the next line does.
  EXPECT_EQ(fallback.back(), static_cast<char>(fs::path::preferred_separator));
  ASSERT_TRUE(writeFileAtomically(fallback + "zhibiao.ini", "[yue]\r\n"));
  EXPECT_TRUE(fs::is_regular_file(local / "rongfan" / "zhibiao.ini"));

  {
    test::ScopedEnv set("RONGFAN_DATA_DIR", pathToUtf8(temp.path() / "env"));
    EXPECT_TRUE(samePlace(resolveDataDir(), temp.path() / "env" / ""));
    // An explicit argument wins over the variable and comes back unchanged.
    EXPECT_EQ(resolveDataDir("given/"), "given/");
  }
  {
    test::ScopedEnv empty("RONGFAN_DATA_DIR", "");  // empty counts as unset
    // An empty argument falls through as well, reaching the same fallback as before.
    EXPECT_EQ(resolveDataDir(""), fallback);
  }
}

TEST(DataDir, SystemFolderServesWithoutTheVariable) {
  test::ScopedEnv noLocalData(kLocalDataVariable, std::nullopt);
  test::ScopedEnv noDataDir("RONGFAN_DATA_DIR", std::nullopt);
#ifdef _WIN32
  // The shell's known folder for local application data.
  const std::string dir = resolveDataDir();
  EXPECT_TRUE(dir.ends_with("\\rongfan\\")) << dir;
  EXPECT_TRUE(pathFromUtf8(dir).is_absolute()) << dir;
#else
  test::ScopedEnv home("HOME", "/home/榕帆");
  // With XDG_DATA_HOME unset, the folder is HOME/.local/share/rongfan/.
  EXPECT_EQ(resolveDataDir(), "/home/榕帆/.local/share/rongfan/");
#endif
}

}  // namespace
}  // namespace rongfan::core
