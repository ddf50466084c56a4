/*
 * Performs plain blocking GETs through libcurl without Qt. setGetOptions applies the shared limits
 * to a handle, and curlFetch adds a body collector and an error text around one curl_easy_perform.
 * libcurl's global initialisation runs once per process, before the first transfer. Each call owns
 * its easy handle, which EasyDeleter frees on every return path.
 */
#include "platform/curl_fetch.h"

#include <curl/curl.h>

#include <cstddef>
#include <memory>
#include <mutex>

namespace rongfan::platform {

namespace {

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// Write callback that appends each chunk to the std::string passed as CURLOPT_WRITEDATA. Returning
// 0 instead of n makes libcurl abort with a write error. For example, 31 MiB already stored plus a
// 2 MiB chunk passes 32 MiB and is refused.
std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* body = static_cast<std::string*>(user);
  const std::size_t n = size * count;
  // An answer without a length is bounded here; libcurl bounds the others.
  if (body->size() + n > kMaxAnswerBytes) return 0;
  body->append(data, n);
  return n;
}

}  // namespace

void setGetOptions(CURL* handle, long timeoutSeconds) {
  curl_easy_setopt(handle, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(handle, CURLOPT_PATH_AS_IS, 1L);
#if LIBCURL_VERSION_NUM >= 0x075500
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
#else
  curl_easy_setopt(handle, CURLOPT_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
  curl_easy_setopt(handle, CURLOPT_REDIR_PROTOCOLS, long{CURLPROTO_HTTP | CURLPROTO_HTTPS});
#endif
  curl_easy_setopt(handle, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(handle, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(handle, CURLOPT_TIMEOUT, timeoutSeconds > 0 ? timeoutSeconds : 60L);
  curl_easy_setopt(handle, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(kMaxAnswerBytes));
  curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
}

std::optional<std::string> curlFetch(const std::string& url, std::string* error,
                                     long timeoutSeconds) {
  static std::once_flag initialised;
  // curl_global_init must not run concurrently with itself, so call_once keeps two first calls
  // from racing.
  std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  const auto fail = [&](std::string why) -> std::optional<std::string> {
    if (error) *error = std::move(why);
    return std::nullopt;
  };

  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) return fail("cannot start a transfer");
  CURL* handle = easy.get();
  std::string body;
  char message[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
  setGetOptions(handle, timeoutSeconds);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
  curl_easy_setopt(handle, CURLOPT_ERRORBUFFER, message);

  const CURLcode code = curl_easy_perform(handle);
  // The error buffer holds libcurl's specific message and is preferred when filled; otherwise the
  // generic text for the code is used.
  if (code != CURLE_OK) return fail(message[0] != '\0' ? message : curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  // Redirects have already been followed, so a final status below 400 counts as success; the body
  // of an error answer is dropped.
  if (status >= 400) return fail("HTTP " + std::to_string(status));
  return body;
}

}  // namespace rongfan::platform
