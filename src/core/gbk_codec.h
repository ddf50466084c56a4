#pragma once

// The system's GBK tables, one character at a time: iconv's CP936 in
// gbk_posix.cpp, the Win32 code page 936 in gbk_win32.cpp. core/gbk.h builds
// the program's rules (what becomes U+FFFD or "?", where a character ends)
// on these.

#include <string>
#include <string_view>

namespace rongfan::core {

// Appends the UTF-8 form of the one GBK character in `gbk` (one or two
// bytes); false, appending nothing, when the bytes are no character.
bool decodeGbkChar(std::string_view gbk, std::string& out);

// Appends the GBK form of the one character in `utf8` (one valid UTF-8
// sequence); false, appending nothing, when GBK has no such character.
bool encodeGbkChar(std::string_view utf8, std::string& out);

}  // namespace rongfan::core
