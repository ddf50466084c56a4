/*
 * Converts between UTF-8 and GBK by splitting text into single characters itself and passing each
 * one to decodeGbkChar or encodeGbkChar, so the system converters only ever see one character at a
 * time. Pure ASCII input is returned unchanged without reaching them. gbkPrefix cuts GBK text on
 * the same character boundaries that gbkCharLength defines for decoding.
 */
#include "core/gbk.h"

#include "core/gbk_codec.h"

namespace rongfan::core {
namespace {

bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
// Trail bytes run from 0x40 to 0xFE without 0x7F; a lead byte followed by anything else is taken
// as a one-byte character.
bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length of the UTF-8 sequence starting at s[pos], or 0 when it is not valid.
std::size_t utf8SequenceLength(std::string_view s, std::size_t pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  std::size_t n = 0;
  if (b < 0x80) return 1;
  // Leads 0xC0, 0xC1 and above 0xF4 are rejected; past the lead, only the top bits of the
  // continuation bytes are checked.
  if (b >= 0xC2 && b <= 0xDF)
    n = 2;
  else if (b >= 0xE0 && b <= 0xEF)
    n = 3;
  else if (b >= 0xF0 && b <= 0xF4)
    n = 4;
  else
    return 0;
  if (pos + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i) {
    if ((static_cast<unsigned char>(s[pos + i]) & 0xC0) != 0x80) return 0;
  }
  return n;
}

}  // namespace

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::size_t gbkCharLength(std::string_view bytes, std::size_t pos) {
  if (pos + 1 < bytes.size() && isLead(static_cast<unsigned char>(bytes[pos])) &&
      isTrail(static_cast<unsigned char>(bytes[pos + 1]))) {
    return 2;
  }
  return 1;
}

std::string_view gbkPrefix(std::string_view bytes, std::size_t maxBytes) {
  if (bytes.size() <= maxBytes) return bytes;
  std::size_t pos = 0;
  while (pos < bytes.size()) {
    const std::size_t n = gbkCharLength(bytes, pos);
    // Stops before a character that would pass the limit: for one ASCII byte and two double-byte
    // characters with maxBytes 4, it keeps 3 bytes.
    if (pos + n > maxBytes) break;
    pos += n;
  }
  return bytes.substr(0, pos);
}

std::string gbkToUtf8(std::string_view gbk) {
  if (isAscii(gbk)) return std::string(gbk);
  std::string out;
  out.reserve(gbk.size() * 3 / 2);
  for (std::size_t pos = 0; pos < gbk.size();) {
    const auto b = static_cast<unsigned char>(gbk[pos]);
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      ++pos;
      continue;
    }
    const std::size_t n = gbkCharLength(gbk, pos);
    // A lone byte at or above 0x80, such as a lead at the end of the text, is passed alone to the
    // converter; whatever it rejects becomes U+FFFD.
    if (!decodeGbkChar(gbk.substr(pos, n), out)) out += "\xEF\xBF\xBD";
    pos += n;
  }
  return out;
}

std::string utf8ToGbk(std::string_view utf8) {
  if (isAscii(utf8)) return std::string(utf8);
  std::string out;
  out.reserve(utf8.size());
  for (std::size_t pos = 0; pos < utf8.size();) {
    const std::size_t n = utf8SequenceLength(utf8, pos);
    if (n == 0) {
      out.push_back('?');
      ++pos;
      continue;
    }
    if (n == 1) {
      out.push_back(utf8[pos]);
    } else if (!encodeGbkChar(utf8.substr(pos, n), out)) {
      out.push_back('?');
    }
    pos += n;
  }
  return out;
}

}  // namespace rongfan::core
