// The system's code-page tables differ between platforms (iconv, Win32 code
// page 936); these cases hold on every one of them.
#include "core/gbk.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace rongfan::core {
namespace {

const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

TEST(Gbk, DecodesCharactersAndReplacesWhatIsNone) {
  const struct {
    const char* what;
    std::string gbk, utf8;
  } cases[] = {
      {"Chinese", "\xE9\xC5\xB7\xAB\xB4\xF3\xC5\xCC", "榕帆大盘"},
      {"full-width and symbols", "\xA3\xA8\xA1\xA2\xA1\xAA\xA1\xAB", "（、—～"},
      {"pinyin letter", "\xA8\xA6", "é"},
      {"single-byte euro", "\x80", "€"},
      {"lone lead byte at the end", "a\xB0", "a" + kReplacement},
      {"lead byte before a non-trail byte", "\xB0\x7F\xB0 ",
       kReplacement + "\x7F" + kReplacement + " "},
      {"0xFF", "\xFF\xFFz", kReplacement + kReplacement + "z"},
      {"unassigned code", "\xD7\xFA", kReplacement},
      {"user-defined areas", "\xAA\xA1\xFE\xFE\xA1\x40",
       kReplacement + kReplacement + kReplacement},
  };
  for (const auto& c : cases) EXPECT_EQ(gbkToUtf8(c.gbk), c.utf8) << c.what;
}

TEST(Gbk, EncodesWhatGbkHoldsAndMarksTheRest) {
  const struct {
    const char* what;
    std::string utf8, gbk;
  } cases[] = {
      {"Chinese and ASCII", "上证 2012-12-4", "\xC9\xCF\xD6\xA4 2012-12-4"},
      {"euro", "€", "\x80"},
      {"Hangul", "한", "?"},
      {"outside the BMP", "a😀b", "a?b"},
      {"private use", "\xEE\x80\x80", "?"},
      // No best fit: "À" is not "A".
      {"no best fit", "À", "?"},
      {"invalid UTF-8", "\xC3(\xE6\x96", "?(??"},
  };
  for (const auto& c : cases) EXPECT_EQ(utf8ToGbk(c.utf8), c.gbk) << c.what;
}

TEST(Gbk, PrefixEndsBetweenWholeCharacters) {
  const std::string text = std::string(498, 'x') + "\xE9\xC5" + "t";
  EXPECT_EQ(gbkPrefix(text, 499), std::string(498, 'x'));
  EXPECT_EQ(gbkPrefix(text, 500), std::string(498, 'x') + "\xE9\xC5");
  // A lead byte without its trail counts as one character.
  EXPECT_EQ(gbkPrefix(std::string(498, 'x') + "\xE9", 499), std::string(498, 'x') + "\xE9");
  EXPECT_EQ(gbkPrefix("ab", 499), "ab");
}

// Every GBK code and every code point of the Basic Multilingual Plane,
// through the program's own rules, folded into one fingerprint per
// direction. The figures were taken from iconv; the Windows build must come
// to the same ones through code page 936, or a file would read differently
// there.
std::uint64_t fold(std::uint64_t hash, const std::string& bytes) {
  for (const unsigned char c : bytes + '\n') hash = (hash ^ c) * 1099511628211ULL;
  return hash;
}

TEST(Gbk, WholeTablesAreTheSameOnEverySystem) {
  std::uint64_t decoded = 14695981039346656037ULL;
  for (int lead = 0x80; lead <= 0xFF; ++lead) {
    decoded = fold(decoded, gbkToUtf8(std::string(1, static_cast<char>(lead))));
    for (int trail = 0x40; trail <= 0xFE; ++trail) {
      if (trail == 0x7F) continue;
      decoded =
          fold(decoded, gbkToUtf8(std::string{static_cast<char>(lead), static_cast<char>(trail)}));
    }
  }
  std::uint64_t encoded = 14695981039346656037ULL;
  for (char32_t c = 0x80; c <= 0xFFFF; ++c) {
    if (c >= 0xD800 && c <= 0xDFFF) continue;
    std::string utf8;
    if (c < 0x800) {
      utf8 = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 = {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
              static_cast<char>(0x80 | (c & 0x3F))};
    }
    encoded = fold(encoded, utf8ToGbk(utf8));
  }
  EXPECT_EQ(decoded, 357642177360066596ULL);
  EXPECT_EQ(encoded, 15141337136033645435ULL);
}

}  // namespace
}  // namespace rongfan::core
