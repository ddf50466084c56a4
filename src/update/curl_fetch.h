// The command line's fetch: one GET over libcurl, bounded like the windows'
// transfers, without Qt.
#pragma once

#include <optional>
#include <string>

namespace rongfan::update {

// The body of a GET of `url`. No value when there is no answer (refused,
// unknown host, time-out, more than 32 MiB, more than 5 redirects) or the
// status is 400 or above; `error`, when given, then says why.
std::optional<std::string> curlFetch(const std::string& url, std::string* error = nullptr,
                                     long timeoutSeconds = 60);

}  // namespace rongfan::update
