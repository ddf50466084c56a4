#include <windows.h>

#include "core/gbk_codec.h"

namespace rongfan::core {
namespace {

constexpr UINT kGbkCodePage = 936;

// Code page 936 gives GBK's user-defined areas (AAA1-AFFE, F8A1-FEFE,
// A140-A7A0) private-use characters; iconv's table, and the service, have
// none there. Both sides treat them as no character, so that a file reads the
// same on every system.
bool isPrivateUse(const wchar_t* wide, int n) {
  for (int i = 0; i < n; ++i) {
    if (wide[i] >= 0xE000 && wide[i] <= 0xF8FF) return true;
  }
  return false;
}

}  // namespace

bool decodeGbkChar(std::string_view gbk, std::string& out) {
  wchar_t wide[4];
  const int n = MultiByteToWideChar(kGbkCodePage, MB_ERR_INVALID_CHARS, gbk.data(),
                                    static_cast<int>(gbk.size()), wide, 4);
  if (n <= 0 || isPrivateUse(wide, n)) return false;
  char utf8[16];
  const int m = WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
  if (m <= 0) return false;
  out.append(utf8, static_cast<std::size_t>(m));
  return true;
}

bool encodeGbkChar(std::string_view utf8, std::string& out) {
  wchar_t wide[4];
  const int n = MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, utf8.data(),
                                    static_cast<int>(utf8.size()), wide, 4);
  if (n <= 0 || isPrivateUse(wide, n)) return false;
  // No best fit: "é" must not quietly become "e".
  char gbk[8];
  BOOL usedDefault = FALSE;
  const int m = WideCharToMultiByte(kGbkCodePage, WC_NO_BEST_FIT_CHARS, wide, n, gbk, sizeof gbk,
                                    nullptr, &usedDefault);
  if (m <= 0 || usedDefault) return false;
  out.append(gbk, static_cast<std::size_t>(m));
  return true;
}

}  // namespace rongfan::core
