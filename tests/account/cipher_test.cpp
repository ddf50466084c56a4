#include "account/cipher.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace rongfan::account {
namespace {

struct Vector {
  const char* text;
  const char* key;
  const char* cipher;
};

// Worked once by hand: "abc" under "qzv":
//   'a' 0x61 ^ 'q' 0x71 = 0x10 = 16, 'b' 0x62 ^ 'z' 0x7A = 0x18 = 24,
//   'c' 0x63 ^ 'v' 0x76 = 0x15 = 21  ->  ".16.24.21" (9 characters, kept as is).
// "中" is GBK D6 D0 = 0xD6D0, signed -10544.
const Vector Vectors[] = {
    {"abc", "qzv", ".16.24.21"},
    // ".16.24.5" has 8 characters; order 4,3,2,1,8,7,6,5 gives ".61.5.42".
    {"abs", "qzv", ".61.5.42"},
    // 0xD6D0 ^ 0x71 = 0xD6A1 -> -10591.
    {"中", "q", ".-10591"},
    // A double-byte key character: 0x61 ^ 0xD6D0 = 0xD6B1 -> -10575.
    {"a", "中", ".-10575"},
    // Two double-byte codes XOR to a positive value above 255: 0xD6D0 ^ 0xCEC4 ("文").
    {"中", "文", ".6164"},
    // A character equal to its key character gives 0.
    {"q", "q", ".0"},
    // "€" is the single byte 0x80 in this code page: 0x80 ^ 0x71 = 0xF1 = 241,
    // and ".241" has even length, so its halves turn round.
    {"€", "q", "2.14"},
    // Fourteen zeros, then the 15th character meets the 1st key character again.
    {"qzvtrwpoyxusgka", "qzvtrwpoyxusgk", ".0.0.0.0.0.0.0.0.0.0.0.0.0.0.16"},
    {"", "qzv", ""},
    {"abc", "", ""},
};

TEST(Cipher, EncryptKnownVectors) {
  for (const Vector& v : Vectors) {
    EXPECT_EQ(Encrypt(v.text, v.key), v.cipher) << v.text << " / " << v.key;
  }
}

TEST(Cipher, DecryptKnownVectors) {
  for (const Vector& v : Vectors) {
    if (*v.key == '\0') continue;
    const DecryptResult r = Decrypt(v.cipher, v.key);
    ASSERT_TRUE(r.ok) << v.cipher << ": " << r.error;
    EXPECT_EQ(r.text, v.text) << v.cipher;
  }
}

TEST(Cipher, LoginKeyIsFixed) { EXPECT_EQ(LoginKey, "qzvtrwpoyxusgk"); }

TEST(Cipher, CharacterOutsideGbkCountsAsQuestionMark) {
  // '?' 0x3F ^ 'q' 0x71 = 0x4E = 78, for an emoji and for a Hangul syllable.
  for (const char* text : {"😀", "한"}) {
    EXPECT_EQ(Encrypt(text, "q"), ".78") << text;
    EXPECT_EQ(Decrypt(".78", "q").text, "?");
  }
  EXPECT_EQ(Decrypt(Encrypt("a😀b", LoginKey), LoginKey).text, "a?b");
}

TEST(Cipher, RoundTrip) {
  const std::string texts[] = {
      "a",
      "13800138000{ssp}secret",
      "13912345678{ssp}密码abc123",
      "中文密码",
      "上证指数大盘底部预测",
      "abcdefghijklmnopqrstuvwxyz0123456789ABCDEF",  // longer than the key
      "全角ＡＢＣ，标点。",
      "€ and ~!@#$%^&*()_+",
      std::string("a\0b\t\x01", 5),
  };
  const char* keys[] = {LoginKey.data(), "k", "中文", "密钥key"};
  for (const char* key : keys) {
    for (const std::string& text : texts) {
      const std::string cipher = Encrypt(text, key);
      EXPECT_EQ(cipher.find_first_not_of(".-0123456789"), std::string::npos) << cipher;
      const DecryptResult r = Decrypt(cipher, key);
      ASSERT_TRUE(r.ok) << text << " / " << key << ": " << r.error;
      EXPECT_EQ(r.text, text) << key;
    }
  }
}

// Random texts hit both parities and every key position.
TEST(Cipher, RoundTripRandomTexts) {
  const std::vector<std::string> pool = {"a",  "Z",  "0",  "{",  ".", "-",  " ",   "中",
                                         "文", "榕", "帆", "，", "€", "ａ", "\x7f"};
  std::mt19937 rng(20130521);
  std::uniform_int_distribution<std::size_t> pick(0, pool.size() - 1);
  std::uniform_int_distribution<int> length(1, 40);
  for (int round = 0; round < 300; ++round) {
    std::string text;
    std::string key;
    for (int i = length(rng); i > 0; --i) text += pool[pick(rng)];
    for (int i = length(rng) % 16 + 1; i > 0; --i) key += pool[pick(rng)];
    const DecryptResult r = Decrypt(Encrypt(text, key), key);
    ASSERT_TRUE(r.ok) << r.error;
    ASSERT_EQ(r.text, text) << "key " << key;
  }
}

TEST(Cipher, OddLengthIsNeverRearranged) {
  // Read as if rearranged, ".16.24.21" would not even start with a dot.
  EXPECT_EQ(Decrypt(".16.24.21", "qzv").text, "abc");
  // The same tokens written in even-length form must be rearranged back first.
  EXPECT_EQ(Decrypt("61.42.", "qz").text, "ab");
  EXPECT_FALSE(Decrypt(".16.24", "qz").ok);
}

TEST(Cipher, EmptyCipherAndEmptyKey) {
  EXPECT_TRUE(Decrypt("", "qzv").ok);
  EXPECT_EQ(Decrypt("", "qzv").text, "");
  EXPECT_TRUE(Decrypt("", "").ok);
  const DecryptResult r = Decrypt(".16", "");
  EXPECT_FALSE(r.ok);
  EXPECT_FALSE(r.error.empty());
}

TEST(Cipher, DecryptRejectsBadTokens) {
  struct Bad {
    const char* cipher;
    const char* token;  // must appear in the error text
  };
  // All of odd length (or unchanged by the rearrangement), so the token is as written.
  const Bad cases[] = {
      {"5", "5"},  // no leading dot
      {"abc", "abc"},
      {".", "\"\""},  // empty token
      {".1..2", "\"\""},
      {".1.", "\"\""},
      {".+5", "+5"},
      {". 5", " 5"},
      {".5 ", "5 "},
      {".5a", "5a"},
      {".-", "-"},
      {".--55", "--55"},
      {".327680", "327680"},
      {".-32769", "-32769"},
      {".99999999999999999999", "99999999999999999999"},  // would overflow a naive parse
  };
  for (const Bad& b : cases) {
    const DecryptResult r = Decrypt(b.cipher, "qzv");
    EXPECT_FALSE(r.ok) << b.cipher;
    EXPECT_NE(r.error.find(b.token), std::string::npos) << b.cipher << ": " << r.error;
  }
  EXPECT_FALSE(Decrypt(".１", "qzv").ok);  // full-width digit
}

TEST(Cipher, CodesThatAreNoCharacterDecipherToReplacement) {
  const std::string replacement = "\xEF\xBF\xBD";
  // -32768 ^ 'q' = 0x8071: 0x80 starts no double-byte character.
  EXPECT_EQ(Decrypt(".-32768", "q").text, replacement);
  // "23.767" is ".32767" rearranged; 32767 ^ 'q' = 0x7F8E, above any single byte.
  EXPECT_EQ(Decrypt("23.767", "q").text, replacement);
  // 0x81 ^ 'q' = 0xF0 = 240: a lone lead byte must not swallow the next character.
  EXPECT_EQ(Decrypt(".240.16", "qq").text, replacement + "a");
}

TEST(Cipher, DecryptSurvivesArbitraryInput) {
  const std::string alphabet = ".-0123456789x ";
  std::mt19937 rng(7);
  std::uniform_int_distribution<std::size_t> pick(0, alphabet.size() - 1);
  std::uniform_int_distribution<int> length(0, 24);
  for (int round = 0; round < 2000; ++round) {
    std::string cipher;
    for (int i = length(rng); i > 0; --i) cipher += alphabet[pick(rng)];
    const DecryptResult r = Decrypt(cipher, "中q");
    EXPECT_NE(r.ok, !r.error.empty()) << cipher;
  }
}

}  // namespace
}  // namespace rongfan::account
