#include "trend/unescape.h"

#include <cstdint>
#include <vector>

namespace rongfan::trend {
namespace {

constexpr char32_t Replacement = 0xFFFD;
constexpr char32_t LineSeparator = 0x2028;
constexpr char32_t ParagraphSeparator = 0x2029;

// UTF-8 to code points; a byte that starts no valid sequence becomes U+FFFD.
std::vector<char32_t> decodeUtf8(std::string_view s) {
  std::vector<char32_t> out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    const auto b = static_cast<unsigned char>(s[i]);
    std::size_t n = 0;
    char32_t cp = 0;
    char32_t min = 0;
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    // Lead bytes C0 and C1 are left out, since they could only start overlong two-byte forms. F5
    // and above are left out, since they would exceed U+10FFFF.
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
      cp = b & 0x1Fu;
      min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      cp = b & 0x0Fu;
      min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      cp = b & 0x07u;
      min = 0x10000;
    }
    // A sequence cut off by the end of the text is invalid.
    bool valid = n != 0 && i + n <= s.size();
    for (std::size_t k = 1; valid && k < n; ++k) {
      const auto c = static_cast<unsigned char>(s[i + k]);
      if ((c & 0xC0) != 0x80) valid = false;
      cp = cp << 6 | (c & 0x3Fu);
    }
    // min rejects overlong encodings such as E0 80 80 for U+0000; encoded surrogates are rejected
    // as well.
    if (valid && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) valid = false;
    if (valid) {
      out.push_back(cp);
      i += n;
    } else {
      out.push_back(Replacement);
      // Only the bad byte is consumed, so the bytes after it are read again as new starts: E4 41
      // gives U+FFFD and then "A".
      ++i;
    }
  }
  return out;
}

void appendUtf16(char32_t cp, std::u16string& out) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    // Example: U+1F600 minus 0x10000 is 0xF600, giving D800 + 0x3D = D83D and DC00 + 0x200 = DE00.
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void appendUtf8(char32_t cp, std::string& out) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

std::string utf16ToUtf8(const std::u16string& s) {
  std::string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    const char32_t u = s[i];
    // A high half is joined only with an immediately following low half: D83D DE00 gives 0x10000 +
    // (0x3D << 10) + 0x200 = U+1F600. Any other half becomes U+FFFD.
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 &&
        s[i + 1] <= 0xDFFF) {
      appendUtf8(0x10000 + ((u - 0xD800) << 10) + (s[i + 1] - 0xDC00), out);
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      appendUtf8(Replacement, out);
    } else {
      appendUtf8(u, out);
    }
  }
  return out;
}

int hexValue(char32_t c) {
  if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
  return -1;
}

// The value of count hex digits at s[pos], or -1 when they are not all there.
template <typename Str>
long readHex(const Str& s, std::size_t pos, std::size_t count) {
  // The bounds check comes first, so digits past the end are never read. The template serves both
  // the code point vector and the UTF-16 string.
  if (pos + count > s.size()) return -1;
  long v = 0;
  for (std::size_t k = 0; k < count; ++k) {
    const int d = hexValue(s[pos + k]);
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool isOctal(char32_t c) { return c >= '0' && c <= '7'; }

bool isLineBreak(char32_t c) {
  return c == '\n' || c == '\r' || c == LineSeparator || c == ParagraphSeparator;
}

// The value of the string literal whose body is cps, as UTF-16.
std::optional<std::u16string> readLiteralBody(const std::vector<char32_t>& cps) {
  std::u16string out;
  out.reserve(cps.size());
  for (std::size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    // A double quote needs no escape inside single quotes; only these characters end the parse.
    if (c == '\'' || isLineBreak(c)) return std::nullopt;
    if (c != '\\') {
      appendUtf16(c, out);
      continue;
    }
    if (++i == cps.size()) return std::nullopt;  // the backslash would escape the closing quote
    const char32_t e = cps[i];
    switch (e) {
      case 'n':
        out.push_back(u'\n');
        break;
      case 't':
        out.push_back(u'\t');
        break;
      case 'r':
        out.push_back(u'\r');
        break;
      case 'b':
        out.push_back(u'\b');
        break;
      case 'f':
        out.push_back(u'\f');
        break;
      case 'v':
        out.push_back(u'\v');
        break;
      case 'x':
      case 'u': {
        const std::size_t digits = e == 'x' ? 2 : 4;
        const long v = readHex(cps, i + 1, digits);
        if (v < 0) return std::nullopt;
        out.push_back(static_cast<char16_t>(v));
        i += digits;
        break;
      }
      case '\r':
        // Backslash CR LF is one continuation, so both characters are consumed.
        if (i + 1 < cps.size() && cps[i + 1] == '\n') ++i;
        break;
      case '\n':
      case LineSeparator:
      case ParagraphSeparator:
        break;
      default:
        if (isOctal(e)) {
          // Up to three octal digits, at most \377.
          unsigned v = static_cast<unsigned>(e - '0');
          // A first digit 0 to 3 allows three digits and 4 to 7 only two, keeping the value at
          // most 255: "\101" is "A", while "\477" is "\47" (a quote) followed by "7".
          const std::size_t maxDigits = e <= '3' ? 3 : 2;
          for (std::size_t k = 1; k < maxDigits && i + 1 < cps.size() && isOctal(cps[i + 1]); ++k) {
            v = v * 8 + static_cast<unsigned>(cps[++i] - '0');
          }
          out.push_back(static_cast<char16_t>(v));
        } else {
          appendUtf16(e, out);
        }
    }
  }
  return out;
}

std::u16string unescapePercent(const std::u16string& s) {
  std::u16string out;
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) {
    // The percent step runs on the literal's value, so "\x2541" first becomes "%41" and then "A".
    if (s[i] == u'%') {
      // If %u lacks four hex digits, the two-digit form is tried: "%u12" fails both ("u1" is not
      // hex), so the "%" is kept.
      if (i + 1 < s.size() && s[i + 1] == u'u') {
        const long v = readHex(s, i + 2, 4);
        if (v >= 0) {
          out.push_back(static_cast<char16_t>(v));
          i += 5;
          continue;
        }
      }
      const long v = readHex(s, i + 1, 2);
      if (v >= 0) {
        out.push_back(static_cast<char16_t>(v));
        i += 2;
        continue;
      }
    }
    out.push_back(s[i]);
  }
  return out;
}

}  // namespace

std::optional<std::string> Unescape(std::string_view text) {
  const std::optional<std::u16string> value = readLiteralBody(decodeUtf8(text));
  if (!value) return std::nullopt;
  return utf16ToUtf8(unescapePercent(*value));
}

// An answer that fails to parse is shown raw. "<br>" is replaced after unescaping, so "%3Cbr%3E"
// also becomes a line break; only the exact lower-case "<br>" matches.
std::string decodePlan(std::string_view answer) {
  const std::string text = Unescape(answer).value_or(std::string(answer));
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    if (text.compare(i, 4, "<br>") == 0) {
      out += "\r\n";
      i += 4;
    } else {
      out.push_back(text[i++]);
    }
  }
  return out;
}

}  // namespace rongfan::trend
