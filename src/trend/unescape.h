#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rongfan::trend {

// What the script expression "unescape('" + text + "')" evaluates to, text
// and result in UTF-8; nullopt when that expression would not parse.
//
// The text is first read as the body of a single-quoted script string:
// \n \t \r \b \f \v \' \" \\ as usual; \xHH and \uHHHH with exactly two and
// four hex digits (else a failure; there is no \u{...} form); legacy octal
// escapes as a non-strict script reads them (\0 to \377, so "\0" alone is NUL
// and "\101" is "A"; "\8" and "\9" are the digits); a backslash before a line
// break (LF, CR, CR LF, U+2028, U+2029) continues the line and gives nothing;
// a backslash before any other character gives that character. A bare single
// quote, a bare line break (U+2028 and U+2029 included, as in the older
// script dialects), or a lone backslash at the end is a failure.
//
// The value is then unescaped: "%uXXXX" is the UTF-16 code unit XXXX, "%XX"
// the code unit XX (Latin-1: "%E4" is "ä"), any other "%" stays. Code units
// pair up into characters; a lone surrogate becomes U+FFFD.
std::optional<std::string> Unescape(std::string_view text);

// The investment plan as the service sends it, ready to show: unescaped (or
// the answer itself when that fails), each "<br>" turned into CR LF.
std::string decodePlan(std::string_view answer);

}  // namespace rongfan::trend
