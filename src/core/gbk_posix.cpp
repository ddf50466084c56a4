/*
 * Backs the GBK codec with iconv: each of the two functions keeps its own thread_local Converter,
 * built on that thread's first call, and converts exactly one character per call. Construction
 * throws std::runtime_error when iconv cannot open the CP936 conversion.
 */
#include <iconv.h>

#include <stdexcept>

#include "core/gbk_codec.h"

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
    // Resets the conversion state so that a failed earlier call leaves nothing behind for this
    // one.
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char buf[16];
    char* src = const_cast<char*>(in.data());
    std::size_t srcLeft = in.size();
    char* dst = buf;
    std::size_t dstLeft = sizeof buf;
    // Input left unconverted also fails, so the bytes must form one whole character; the 16-byte
    // buffer holds a single character's output.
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

}  // namespace

bool decodeGbkChar(std::string_view gbk, std::string& out) {
  thread_local Converter fromGbk("UTF-8", "CP936");
  return fromGbk.convert(gbk, out);
}

bool encodeGbkChar(std::string_view utf8, std::string& out) {
  thread_local Converter toGbk("CP936", "UTF-8");
  return toGbk.convert(utf8, out);
}

}  // namespace rongfan::core
