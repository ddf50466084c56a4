#pragma once

#include <string>
#include <string_view>

namespace rongfan::core {

// Text in memory is UTF-8; files and service answers are GBK (code page 936).

// Decodes GBK bytes. A byte that does not start a valid character becomes
// U+FFFD; decoding never fails.
std::string gbkToUtf8(std::string_view gbk);

// Encodes UTF-8 text as GBK. A character GBK cannot represent, and a byte
// that is not valid UTF-8, becomes "?".
std::string utf8ToGbk(std::string_view utf8);

// Length in bytes of the GBK character that starts at bytes[pos]: 2 for a
// lead byte followed by a valid trail byte, 1 otherwise.
std::size_t gbkCharLength(std::string_view bytes, std::size_t pos);

// The longest prefix of at most maxBytes bytes that does not cut a
// double-byte character in two.
std::string_view gbkPrefix(std::string_view bytes, std::size_t maxBytes);

// True when every byte is below 0x80 (such text is the same in GBK and UTF-8).
bool isAscii(std::string_view text);

}  // namespace rongfan::core
