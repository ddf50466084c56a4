#include "trend/unescape.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace rongfan::trend {
namespace {

using namespace std::string_literals;

struct Case {
  std::string text;
  std::optional<std::string> expected;
};

void checkAll(const Case* begin, const Case* end) {
  for (const Case* c = begin; c != end; ++c) {
    EXPECT_EQ(Unescape(c->text), c->expected) << "input: " << c->text;
  }
}

TEST(Unescape, BackslashEscapes) {
  const Case cases[] = {
      {"", ""},
      {"plain 中文 \"text\"", "plain 中文 \"text\""},
      {R"(a\nb\tc\rd\be\ff\vg)", "a\nb\tc\rd\be\ff\vg"},
      {R"(\'\"\\)", R"('"\)"},
      {R"(\x41\xe4\xE4)", "Aää"},
      {R"(\u4E2D\u6587)", "中文"},
      {R"(\uD83D\uDE00)", "😀"},
      // Legacy octal, as a non-strict script reads it.
      {R"(\0)", "\0"s},
      {R"(\08)",
       "\0"
       "8"s},
      {R"(\101\7)", "A\x07"},
      {R"(\400)", " 0"},  // \40 is a blank; four to seven take one more digit at most
      {R"(\8\9)", "89"},
      // Any other escaped character stands for itself.
      {R"(\q\%\中)", "q%中"},
      // Line continuations vanish.
      {"a\\\nb", "ab"},
      {"a\\\r\nb", "ab"},
      {"a\\\rb", "ab"},
      {"a\\\u2028b\\\u2029c", "abc"},
  };
  checkAll(std::begin(cases), std::end(cases));
}

TEST(Unescape, InvalidLiteralFails) {
  const Case cases[] = {
      {"'", std::nullopt},         {"it's", std::nullopt},      {"a\nb", std::nullopt},
      {"a\rb", std::nullopt},      {"a\u2028b", std::nullopt},  {"\\", std::nullopt},
      {"ab\\", std::nullopt},  // would escape the closing quote
      {R"(\x4)", std::nullopt},    {R"(\xG1)", std::nullopt},   {R"(\u12)", std::nullopt},
      {R"(\u12G4)", std::nullopt}, {R"(\u{41})", std::nullopt}, {R"(\'')", std::nullopt},
  };
  checkAll(std::begin(cases), std::end(cases));
}

TEST(Unescape, PercentEscapes) {
  const Case cases[] = {
      {"%41%62", "Ab"},
      {"%E4%e4", "ää"},  // code units, not bytes of some encoding
      {"%u4E2D%u6587", "中文"},
      {"%uD83D%uDE00", "😀"},
      {"%uD83D", "\uFFFD"},
      {"%uDE00x%uD83D", "\uFFFDx\uFFFD"},
      {"%u0041%41%", "AA%"},
      {"100%", "100%"},
      {"%4", "%4"},
      {"%G1", "%G1"},
      {"%u12", "%u12"},
      {"%u12G4", "%u12G4"},
      {"%%41", "%A"},
      {"%2541", "%41"},  // decoded once only
  };
  checkAll(std::begin(cases), std::end(cases));
}

TEST(Unescape, BothStepsTogether) {
  const Case cases[] = {
      // The literal's value is what gets unescaped.
      {R"(\x2541)", "A"},       {R"(\u0025u4E2D)", "中"},
      {R"(%uD83D\uDE00)", "😀"}, {R"(Hi %u4F60%u597D, 50%25 off\n)", "Hi 你好, 50% off\n"},
      {"\xFF", "\uFFFD"},  // a byte that is no UTF-8
  };
  checkAll(std::begin(cases), std::end(cases));
}

TEST(DecodePlan, Answers) {
  const Case cases[] = {
      {"%u4E2D%u6587<br>%u8BA1%u5212", "中文\r\n计划"},
      {"a<br><br>b<BR>c<br", "a\r\n\r\nb<BR>c<br"},
      {"a%3Cbr%3Eb", "a\r\nb"},  // the break may itself be escaped
      {"", ""},
      // Undecodable answers are kept as received.
      {"it's %u4E2D", "it's %u4E2D"},
      {R"(bad \x escape)", R"(bad \x escape)"},
      {"it's<br>%u4E2D", "it's\r\n%u4E2D"},
  };
  for (const Case& c : cases) EXPECT_EQ(decodePlan(c.text), *c.expected) << c.text;
}

}  // namespace
}  // namespace rongfan::trend
