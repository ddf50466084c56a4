// The program's GET over libcurl, without Qt: the options every transfer sets
// (HttpTransfer's as well as the command line's) and the plain fetch that
// "rongfan-cli update" uses.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <optional>
#include <string>

namespace rongfan::platform {

inline constexpr std::size_t kMaxAnswerBytes = 32u * 1024u * 1024u;
inline constexpr long kMaxRedirects = 5;

// The options every GET of the program sets on a libcurl handle, the
// windows' HttpTransfer as well as curlFetch: a plain GET of the URL as
// written (not normalised), http and https only (redirects too), at most
// kMaxRedirects redirects, one time-out for the whole transfer (60 s when 0 or
// less), answers bounded to kMaxAnswerBytes by their declared length, no
// signals (the program has other threads).
void setGetOptions(CURL* handle, long timeoutSeconds);

// The body of a GET of `url`. No value when there is no answer (refused,
// unknown host, time-out, more than 32 MiB, more than 5 redirects) or the
// status is 400 or above; `error`, when given, then says why.
std::optional<std::string> curlFetch(const std::string& url, std::string* error = nullptr,
                                     long timeoutSeconds = 60);

}  // namespace rongfan::platform
