#include "core/gbk.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace rongfan::core {
namespace {

// One converter per direction and thread, opened on first use.
class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts one unit; false when the input is not convertible.
  bool convert(std::string_view in, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    if (iconv(cd_, &src, &srcLeft, &dst, &dstLeft) == static_cast<std::size_t>(-1) ||
        srcLeft != 0) {
      return false;
    }
    out.append(buf, static_cast<std::size_t>(dst - buf));
    return true;
  }

 private:
  iconv_t cd_;
};

Converter& fromGbk() {
  thread_local Converter c("UTF-8", "CP936");
  return c;
}

Converter& toGbk() {
  thread_local Converter c("CP936", "UTF-8");
  return c;
}

bool isLead(unsigned char b) { return b >= 0x81 && b <= 0xFE; }
bool isTrail(unsigned char b) { return b >= 0x40 && b <= 0xFE && b != 0x7F; }

// Length of the UTF-8 sequence starting at s[pos], or 0 when it is not valid.
std::size_t utf8SequenceLength(std::string_view s, std::size_t pos) {
  const auto b = static_cast<unsigned char>(s[pos]);
  std::size_t n = 0;
  if (b < 0x80) return 1;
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
    if (!fromGbk().convert(gbk.substr(pos, n), out)) out += "\xEF\xBF\xBD";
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
    } else if (!toGbk().convert(utf8.substr(pos, n), out)) {
      out.push_back('?');
    }
    pos += n;
  }
  return out;
}

}  // namespace rongfan::core
