#pragma once

#include <string>
#include <string_view>

namespace rongfan::account {

// Key of the login credential string; the service deciphers with the same key.
inline constexpr std::string_view LoginKey = "qzvtrwpoyxusgk";

// Enciphers UTF-8 text under a UTF-8 key into tokens "." + signed decimal, one
// per character: the XOR of the character's GBK code and the key character's
// code (a double-byte code read as signed 16-bit). A character GBK cannot
// represent counts as "?". An even-length result has each half reversed in
// place. Empty text or empty key gives "".
std::string Encrypt(std::string_view text, std::string_view key);

struct DecryptResult {
  bool ok = false;
  std::string text;   // UTF-8; set when ok
  std::string error;  // what was wrong; set when not ok
};

// The inverse of Encrypt. A malformed token (not a decimal integer in
// -32768..32767), a cipher not starting with ".", or an empty key for a
// non-empty cipher is an error. A code that is no GBK character deciphers
// to U+FFFD.
DecryptResult Decrypt(std::string_view cipher, std::string_view key);

}  // namespace rongfan::account
