#include "account/cipher.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "core/gbk.h"

namespace rongfan::account {
namespace {

constexpr std::string_view ReplacementChar = "\xEF\xBF\xBD";

// GBK codes of the characters of UTF-8 text: a single byte is its value, a
// double-byte character lead*256+trail as signed 16-bit.
std::vector<std::int16_t> gbkCodes(std::string_view utf8) {
  const std::string gbk = core::utf8ToGbk(utf8);
  std::vector<std::int16_t> codes;
  codes.reserve(gbk.size());
  for (std::size_t pos = 0; pos < gbk.size();) {
    const std::size_t n = core::gbkCharLength(gbk, pos);
    const auto lead = static_cast<unsigned char>(gbk[pos]);
    if (n == 2) {
      const auto trail = static_cast<unsigned char>(gbk[pos + 1]);
      codes.push_back(static_cast<std::int16_t>(static_cast<std::uint16_t>(lead << 8 | trail)));
    } else {
      codes.push_back(static_cast<std::int16_t>(lead));
    }
    pos += n;
  }
  return codes;
}

std::int16_t xorCodes(std::int16_t a, std::int16_t b) {
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(a) ^ static_cast<std::uint16_t>(b));
}

// Reverses each half of an even-length string; its own inverse. The cipher
// is ASCII, so bytes are characters.
void reverseHalves(std::string& s) {
  if (s.size() % 2 != 0) return;
  const auto mid = s.begin() + static_cast<std::ptrdiff_t>(s.size() / 2);
  std::reverse(s.begin(), mid);
  std::reverse(mid, s.end());
}

// Optional "-" and at least one digit, value within int16.
bool parseToken(std::string_view token, std::int16_t& value) {
  bool negative = false;
  if (!token.empty() && token.front() == '-') {
    negative = true;
    token.remove_prefix(1);
  }
  if (token.empty()) return false;
  long magnitude = 0;
  for (char c : token) {
    if (c < '0' || c > '9') return false;
    magnitude = magnitude * 10 + (c - '0');
    if (magnitude > 32768) return false;  // stop before any overflow
  }
  const long v = negative ? -magnitude : magnitude;
  if (v > 32767) return false;
  value = static_cast<std::int16_t>(v);
  return true;
}

// One deciphered code as UTF-8. Codes that are no single GBK character
// (a lone lead byte, an invalid pair, a positive value above 255) give U+FFFD
// rather than bytes that would merge with their neighbours.
void appendCode(std::int16_t code, std::string& out) {
  if (code >= 0 && code < 0x80) {
    out.push_back(static_cast<char>(code));
    return;
  }
  std::string bytes;
  if (code < 0) {
    const auto u = static_cast<std::uint16_t>(code);
    bytes.push_back(static_cast<char>(u >> 8));
    bytes.push_back(static_cast<char>(u & 0xFF));
    if (core::gbkCharLength(bytes, 0) != 2) {
      out += ReplacementChar;
      return;
    }
  } else if (code <= 0xFF) {
    bytes.push_back(static_cast<char>(code));
  } else {
    out += ReplacementChar;
    return;
  }
  out += core::gbkToUtf8(bytes);
}

DecryptResult failure(std::string error) { return {false, {}, std::move(error)}; }

}  // namespace

std::string Encrypt(std::string_view text, std::string_view key) {
  if (text.empty() || key.empty()) return {};
  const std::vector<std::int16_t> keyCodes = gbkCodes(key);
  std::string result;
  std::size_t keyPos = 0;  // 0-based form of the 1-based position that wraps after the last
  for (std::int16_t code : gbkCodes(text)) {
    result += '.';
    result += std::to_string(xorCodes(code, keyCodes[keyPos]));
    keyPos = (keyPos + 1) % keyCodes.size();
  }
  reverseHalves(result);
  return result;
}

DecryptResult Decrypt(std::string_view cipher, std::string_view key) {
  if (cipher.empty()) return {true, {}, {}};
  if (key.empty()) return failure("empty key");
  if (!core::isAscii(cipher)) return failure("cipher holds a non-ASCII character");

  std::string s(cipher);
  reverseHalves(s);

  const std::vector<std::int16_t> keyCodes = gbkCodes(key);
  const std::size_t firstDot = s.find('.');
  if (firstDot != 0) {
    return failure("text before the first \".\": \"" + s.substr(0, firstDot) + "\"");
  }

  DecryptResult result{true, {}, {}};
  std::size_t keyPos = 0;
  std::size_t start = 1;
  while (true) {
    const std::size_t end = std::min(s.find('.', start), s.size());
    const std::string_view token = std::string_view(s).substr(start, end - start);
    std::int16_t code = 0;
    if (!parseToken(token, code)) return failure("bad token \"" + std::string(token) + "\"");
    appendCode(xorCodes(code, keyCodes[keyPos]), result.text);
    keyPos = (keyPos + 1) % keyCodes.size();
    if (end == s.size()) break;
    start = end + 1;
  }
  return result;
}

}  // namespace rongfan::account
