#include "trend/data_file_tools.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "core/gbk.h"
#include "core/system_text.h"
#include "support/temp_dir.h"

namespace rongfan::trend {
namespace {
namespace fs = std::filesystem;

std::string embedded(std::string_view name) {
  const auto bytes = core::embeddedFile(name);
  return bytes ? std::string(*bytes) : std::string();
}

class DataFileToolsTest : public ::testing::Test {
 protected:
  void SetUp() override { dataDir_ = root_ + "/rongfan/"; }

  std::string file(std::string_view name) const {
    return core::readFile(dataDir_ + std::string(name)).value_or("<missing>");
  }
  void write(std::string_view name, const std::string& bytes) const {
    ASSERT_TRUE(core::writeFileAtomically(dataDir_ + std::string(name), bytes));
  }

  // A folder name in Chinese, with a blank: the files must land there on
  // Windows too, where a narrow path would be read in the ANSI code page.
  test::TempDir temp_{"榕帆 data_file_tools"};
  std::string root_ = temp_.utf8();
  std::string dataDir_;
};

TEST_F(DataFileToolsTest, ReleaseIntoAFolderThatDoesNotExistYet) {
  ASSERT_TRUE(releaseIniFiles(dataDir_, ReleaseMode::IfEmpty).released);
  EXPECT_EQ(file(IndicatorFileName), embedded("zhibiao.ini"));
  EXPECT_EQ(file(ReadMeFileName), embedded("1_说明_V3.2.txt"));
  EXPECT_EQ(file(QuestionsFileName), embedded("2_常见问题.txt"));
  // The principle text is written only when the user asks for it.
  EXPECT_FALSE(fs::exists(core::pathFromUtf8(dataDir_ + "yuanli.txt")));

  // Without the trailing separator the files land in the same place.
  const std::string bare = root_ + "/rongfan";
  EXPECT_TRUE(releasePrinciple(bare));
  EXPECT_EQ(file(PrincipleFileName), embedded("yuanli.txt"));
  const auto samePlace = [](const std::string& a, const std::string& b) {
    return core::pathFromUtf8(a).lexically_normal() == core::pathFromUtf8(b).lexically_normal();
  };
  EXPECT_TRUE(samePlace(principlePath(bare), dataDir_ + "yuanli.txt")) << principlePath(bare);
  EXPECT_TRUE(samePlace(indicatorPath(bare), dataDir_ + "zhibiao.ini")) << indicatorPath(bare);
}

TEST_F(DataFileToolsTest, ReleaseReplacesTheIndicatorFileButKeepsTheUsersTexts) {
  const std::string larger = embedded("zhibiao.ini") + "[zhou]\r\nz999=1:2030-1-4\r\n";
  write(IndicatorFileName, larger);
  write(ReadMeFileName, "my notes");
  write(QuestionsFileName, "");  // even an empty file counts as present

  // The program's own release keeps a file with data; the user's restores
  // the built-in copy and keeps the old one beside it.
  ASSERT_TRUE(releaseIniFiles(dataDir_, ReleaseMode::IfEmpty).ok());
  EXPECT_EQ(file(IndicatorFileName), larger);
  EXPECT_EQ(file(IndicatorBackupName), "<missing>");
  ASSERT_TRUE(releaseIniFiles(dataDir_, ReleaseMode::Restore).released);
  EXPECT_EQ(file(IndicatorFileName), embedded("zhibiao.ini"));
  EXPECT_EQ(file(IndicatorBackupName), larger);
  EXPECT_EQ(file(ReadMeFileName), "my notes");
  EXPECT_EQ(file(QuestionsFileName), "");
}

TEST_F(DataFileToolsTest, PrincipleOverwritesTheUsersEditCompletely) {
  const std::string text = embedded("yuanli.txt");
  // A longer edit: a plain overwrite without truncation would leave its tail.
  write(PrincipleFileName, text + text + "\r\n我的笔记\r\n");
  ASSERT_TRUE(releasePrinciple(dataDir_));
  EXPECT_EQ(file(PrincipleFileName), text);
  // No temporary file is left beside it, only the lock file.
  int entries = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator(core::pathFromUtf8(dataDir_)))
    ++entries;
  EXPECT_EQ(entries, 2);
}

TEST_F(DataFileToolsTest, UnwritableFolderGivesFalse) {
  const std::string blocker = root_ + "/blocker";
  ASSERT_TRUE(core::writeFileAtomically(blocker, "a regular file"));
  const std::string underFile = blocker + "/rongfan/";
  EXPECT_FALSE(releaseIniFiles(underFile, ReleaseMode::IfEmpty).ok());
  EXPECT_FALSE(releasePrinciple(underFile));
  EXPECT_EQ(core::readFile(blocker), "a regular file");
}

// The released texts are read by the desktop's text viewer as GBK with CR LF.
TEST(EmbeddedTexts, AreGbkWithCrLfAndAboutTheirIntendedSize) {
  const struct {
    std::string_view name;
    std::size_t size;
    std::vector<std::string> mustContain;
  } texts[] = {
      {ReadMeFileName, 691, {"V3.2", "2012.12.04", "~/.local/share/rongfan/", "4. "}},
      {PrincipleFileName, 2060, {"元气", "红点", "黄点", "关注", "牛↑", "黄点坚决买入"}},
      {QuestionsFileName, 795, {"组件注册", "make run", "安全软件"}},
  };
  for (const auto& t : texts) {
    SCOPED_TRACE(std::string(t.name));
    const auto bytes = core::embeddedFile(t.name);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_GE(bytes->size(), t.size * 3 / 4);
    EXPECT_LE(bytes->size(), t.size * 5 / 4);

    const std::string utf8 = core::gbkToUtf8(*bytes);
    EXPECT_EQ(utf8.find("\xEF\xBF\xBD"), std::string::npos) << "not valid GBK";
    EXPECT_EQ(core::utf8ToGbk(utf8), *bytes);

    for (std::size_t i = 0; i < bytes->size(); ++i) {
      if ((*bytes)[i] == '\r') {
        EXPECT_TRUE(i + 1 < bytes->size() && (*bytes)[i + 1] == '\n') << i;
      }
      if ((*bytes)[i] == '\n') {
        EXPECT_TRUE(i > 0 && (*bytes)[i - 1] == '\r') << i;
      }
    }
    EXPECT_TRUE(bytes->ends_with("\r\n"));

    for (const auto& word : t.mustContain) {
      EXPECT_NE(utf8.find(word), std::string::npos) << word;
    }
    // Written for this platform: no Windows folders or registration tool.
    for (const char* word : {"regsvr32", "System32", "SysWOW64", "D:\\"}) {
      EXPECT_EQ(utf8.find(word), std::string::npos) << word;
    }
  }
}

}  // namespace
}  // namespace rongfan::trend
