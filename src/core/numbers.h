#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rongfan::core {

// Reads a decimal number as the data files write it: digits with "." as the
// decimal point, a leading "." allowed (".213"), an optional sign, blanks
// around it. Anything else, and the empty text, gives no value.
std::optional<double> parseDecimal(std::string_view text);

// Rounds to the nearest whole number, halves to the even neighbour.
double roundHalfEven(double x);

// Writes a double as the original platform wrote one into text: at most 15
// significant digits, no trailing zeros, no exponent for ordinary values
// (1 - 0.1 - 0.1 - 0.1 gives "0.7", 293 gives "293").
std::string formatDouble(double x);

// The first n characters (code points) of UTF-8 text.
std::string leftChars(std::string_view utf8, std::size_t n);

}  // namespace rongfan::core
