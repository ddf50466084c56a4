/*
 * Turns a raw URL query into a name-to-value map with case-insensitive names. parse splits the
 * pairs, percentDecode turns escapes into bytes, the GBK bytes become UTF-8, and names are
 * lower-cased both when stored and when looked up.
 */
#include "query.h"

#include "core/gbk.h"

namespace rongfan::service {
namespace {

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string lowerAscii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

}  // namespace

std::string percentDecode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // An escape needs two hex digits after the '%': "a%2Bb" gives "a+b", while "50%" and "%zz" are
    // copied unchanged.
    if (text[i] == '%' && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
        hexValue(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

Query Query::parse(std::string_view rawQuery) {
  Query query;
  std::size_t start = 0;
  // The <= lets the text after the last '&' be read. Empty pairs, as in "a=1&&b=2" or after a
  // trailing '&', are skipped.
  while (start <= rawQuery.size()) {
    std::size_t end = rawQuery.find('&', start);
    if (end == std::string_view::npos) end = rawQuery.size();
    const std::string_view pair = rawQuery.substr(start, end - start);
    if (!pair.empty()) {
      const std::size_t eq = pair.find('=');
      const std::string_view name = pair.substr(0, eq);
      const std::string_view value =
          eq == std::string_view::npos ? std::string_view{} : pair.substr(eq + 1);
      // try_emplace keeps the first value of a repeated name. Names are lower-cased only after
      // decoding, so "%4E" and "n" count as one name.
      query.values_.try_emplace(lowerAscii(core::gbkToUtf8(percentDecode(name))),
                                core::gbkToUtf8(percentDecode(value)));
    }
    start = end + 1;
  }
  return query;
}

std::optional<std::string> Query::value(std::string_view name) const {
  const auto it = values_.find(lowerAscii(name));
  if (it == values_.end()) return std::nullopt;
  return it->second;
}

}  // namespace rongfan::service
