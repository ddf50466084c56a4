#include "core/numbers.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace rongfan::core {

std::optional<double> parseDecimal(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  std::size_t pos = 0;
  if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) ++pos;
  std::size_t digits = 0;
  while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos, ++digits;
  if (pos < text.size() && text[pos] == '.') {
    ++pos;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') ++pos, ++digits;
  }
  if (digits == 0 || pos != text.size() || digits > 300) return std::nullopt;
  if (text.front() == '+') text.remove_prefix(1);  // from_chars takes no plus sign
  double value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

double roundHalfEven(double x) {
  const double r = std::round(x);  // halves away from zero
  if (std::fabs(x - std::trunc(x)) == 0.5) return 2.0 * std::round(x / 2.0);
  return r;
}

std::string formatDouble(double x) {
  if (x == 0) return "0";
  // Whole numbers (serials, rounded levels) are most of what is written.
  if (x == std::trunc(x) && std::fabs(x) < 1e15) return std::to_string(static_cast<long long>(x));
  char buf[64];
  // The shortest text that reads back as x is what 15 significant digits give
  // whenever it has no more than 15 digits and needs no exponent.
  auto end = std::to_chars(buf, buf + sizeof buf, x).ptr;
  std::string_view shortest(buf, static_cast<std::size_t>(end - buf));
  if (shortest.find('e') == std::string_view::npos) {
    std::size_t digits = 0;
    bool leading = true;
    for (char c : shortest) {
      if (c < '0' || c > '9') continue;
      if (c != '0') leading = false;
      if (!leading) ++digits;
    }
    if (digits <= 15) return std::string(shortest);
  }
  end = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::general, 15).ptr;
  std::string s(buf, end);
  // Very large or small values take an exponent; write it as the platform
  // did ("1E+20", "1E-05").
  const auto e = s.find('e');
  if (e != std::string::npos) {
    std::string mantissa = s.substr(0, e);
    const int exponent = std::atoi(s.c_str() + e + 1);
    char eb[16];
    std::snprintf(eb, sizeof eb, "E%c%02d", exponent < 0 ? '-' : '+', std::abs(exponent));
    return mantissa + eb;
  }
  return s;
}

std::string leftChars(std::string_view utf8, std::size_t n) {
  std::size_t pos = 0;
  for (std::size_t count = 0; count < n && pos < utf8.size(); ++count) {
    ++pos;
    while (pos < utf8.size() && (static_cast<unsigned char>(utf8[pos]) & 0xC0) == 0x80) ++pos;
  }
  return std::string(utf8.substr(0, pos));
}

}  // namespace rongfan::core
