#include <gtest/gtest.h>

#include <string>

#include "trend/version_answer.h"

namespace rongfan::trend {
namespace {

using Kind = VersionAnswer::Kind;

std::string repeat(const std::string& piece, int times) {
  std::string s;
  for (int i = 0; i < times; ++i) s += piece;
  return s;
}

TEST(VersionAnswer, ClassifiesTheServiceAnswers) {
  const struct {
    std::string answer;
    Kind kind;
    std::string newVersion;
  } cases[] = {
      {"2013-5-21V3.5", Kind::Current, ""},
      {"2013-05-21V3.5", Kind::Current, ""},
      {" 2013-5-21 V3.5", Kind::Current, ""},
      // Only the date decides, not the number.
      {"2013-5-21V3.6", Kind::Current, ""},
      {"2013-6-1V3.6", Kind::NewVersion, "3.6"},
      // An earlier date is announced too: only equality counts.
      {"2012-12-4V3.2", Kind::NewVersion, "3.2"},
      // A first piece that is not a date announces the text after the first "V".
      {"新版本V3.6", Kind::NewVersion, "3.6"},
      {"V3.6", Kind::NewVersion, "3.6"},
      {"2013-2-30V3.6", Kind::NewVersion, "3.6"},
      {"2013-6-1V", Kind::NewVersion, ""},
      {"2013-6-1V3.6V附注", Kind::NewVersion, "3.6"},
      // 49 characters but far more bytes: still used.
      {"2013-6-1V" + repeat("新", 40), Kind::NewVersion, repeat("新", 40)},
      {"2013-6-1V" + repeat("x", 41), Kind::Failed, ""},
      {"2013-5-21V" + repeat("新", 40), Kind::Failed, ""},
      {"2013-5-21 3.5", Kind::Failed, ""},
      {"2013-5-21v3.5", Kind::Failed, ""},
      {"", Kind::Failed, ""},
  };
  for (const auto& c : cases) {
    const VersionAnswer got = classifyVersionAnswer(c.answer);
    EXPECT_EQ(got.kind, c.kind) << c.answer;
    EXPECT_EQ(got.newVersion, c.newVersion) << c.answer;
  }
}

TEST(VersionAnswer, MessageNamesTheNewAndTheRunningVersion) {
  EXPECT_EQ(newVersionMessage("3.6"),
            "网上最新版本为V3.6，目前这个版本V3.5\n由于是绿色软件，请下载后手动启用新版本软件");
}

}  // namespace
}  // namespace rongfan::trend
