/*
 * Runs one blocking GET for HttpTransfer through libcurl and turns every failure into an HttpError
 * carrying an http_errors number or the HTTP status. openUrlBytes marks the instance busy under
 * stateMutex_, then percent-encodes and checks the URL. It hands a stack Transfer to the body,
 * header and progress callbacks, which collect the body, keep the status line and poll the cancel
 * flag. A scope guard clears the busy and cancel flags on every exit, throws included. cancel()
 * may come from another thread and only sets the flag that onProgress reads.
 */
#include "platform/http_transfer.h"

#include <curl/curl.h>

#include <memory>
#include <mutex>
#include <string_view>

#include "core/gbk.h"
#include "platform/curl_fetch.h"

namespace rongfan::platform {

namespace {

using namespace http_errors;

// What one transfer collects in libcurl's callbacks.
struct Transfer {
  std::string body;
  std::string statusLine;  // of the last answer, after any redirects
  // Set by onBody so that errorFor reports a size overflow instead of the write error libcurl
  // returns for the refused chunk.
  bool tooLarge = false;
  // Points at the owner's cancelRequested_; it is set before the transfer starts, so onProgress
  // reads it without a null check.
  const std::atomic<bool>* cancelRequested = nullptr;
};

std::size_t onBody(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  // A server that sends no length, or a wrong one, is counted here.
  if (transfer->body.size() + bytes > HttpTransfer::kMaxAnswerBytes) {
    transfer->tooLarge = true;
    return 0;  // aborts the transfer with a write error
  }
  transfer->body.append(data, bytes);
  return bytes;
}

std::size_t onHeader(char* data, std::size_t size, std::size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const std::size_t bytes = size * count;
  std::string_view line(data, bytes);
  // Each answer in a redirect chain sends its own status line, so the line kept is the final
  // answer's; all other headers are ignored.
  if (line.starts_with("HTTP/")) {
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n')) line.remove_suffix(1);
    transfer->statusLine = line;
  }
  return bytes;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* transfer = static_cast<Transfer*>(user);
  // A non-zero return makes libcurl abort with CURLE_ABORTED_BY_CALLBACK, which errorFor maps to
  // kCancelled; libcurl calls this callback regularly even while no data flows.
  return transfer->cancelRequested->load() ? 1 : 0;
}

// "HTTP 404 Not Found" from the status line "HTTP/1.1 404 Not Found"; the
// reason phrase is optional (HTTP/2 has none).
std::string statusDescription(long status, const std::string& statusLine) {
  std::string text = "HTTP " + std::to_string(status);
  // For "HTTP/1.1 404 Not Found" the first blank is at 8 and the second at 12, so " Not Found" is
  // appended. For "HTTP/2 404" there is no second blank, giving just "HTTP 404".
  const auto codeStart = statusLine.find(' ');
  if (codeStart != std::string::npos) {
    const auto reasonStart = statusLine.find(' ', codeStart + 1);
    if (reasonStart != std::string::npos && reasonStart + 1 < statusLine.size()) {
      text += statusLine.substr(reasonStart);
    }
  }
  return text;
}

HttpError errorFor(CURLcode code, bool tooLarge) {
  // Checked before the code, because onBody's refusal surfaces only as CURLE_WRITE_ERROR, which
  // would otherwise fall to the generic default case.
  if (tooLarge) return {kAnswerTooLarge, "应答超过32 MiB"};
  switch (code) {
    case CURLE_URL_MALFORMAT:
      return {kBadAddress, "URL格式错误"};
    case CURLE_UNSUPPORTED_PROTOCOL:
      return {kUnsupportedProtocol, "不支持的协议"};
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return {kHostNotFound, "找不到服务器"};
    case CURLE_COULDNT_CONNECT:
      return {kCannotConnect, "无法连接到服务器"};
    case CURLE_OPERATION_TIMEDOUT:
      return {kTimedOut, "请求超时"};
    case CURLE_TOO_MANY_REDIRECTS:
      return {kTooManyRedirects, "重定向次数过多"};
    case CURLE_FILESIZE_EXCEEDED:
      return {kAnswerTooLarge, "应答超过32 MiB"};
    case CURLE_ABORTED_BY_CALLBACK:
      return {kCancelled, "请求已取消"};
    case CURLE_FAILED_INIT:
    case CURLE_OUT_OF_MEMORY:
      return {kSessionFailed, "无法建立网络会话"};
    default:
      return {kRequestFailed, std::string("请求失败（") + curl_easy_strerror(code) + "）"};
  }
}

// libcurl guesses "http://" for an address without a scheme; the callers
// always build complete URLs, so anything else is a mistake worth reporting.
bool hasScheme(const std::string& url) {
  const auto end = url.find("://");
  if (end == std::string::npos || end == 0) return false;
  for (std::size_t i = 0; i < end; ++i) {
    const char c = url[i];
    const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                    (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!ok) return false;
  }
  return true;
}

void initialiseCurlOnce() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct EasyDeleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

}  // namespace

HttpTransfer::HttpTransfer(QObject* parent, const QString& name) : QObject(parent) {
  if (!name.isEmpty()) setObjectName(name);
}

HttpTransfer::~HttpTransfer() = default;

void HttpTransfer::setRequestTimeout(int seconds) {
  timeoutSeconds_ = seconds > 0 ? seconds : kDefaultTimeoutSeconds;
}

void HttpTransfer::cancel() {
  std::lock_guard lock(stateMutex_);
  // Only a running fetch is flagged. Sharing the lock with the end-of-fetch reset stops a cancel
  // from landing between a fetch's end and that reset, where it would stop the next fetch.
  if (executing_.load()) cancelRequested_.store(true);
}

std::string HttpTransfer::encodeUrl(const std::string& url) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(url.size());
  for (const char c : url) {
    const auto byte = static_cast<unsigned char>(c);
    // Example: a blank becomes %20 and the two UTF-8 bytes of é become %C3%A9, while '%' passes
    // unchanged, so existing escapes are not doubled.
    if (byte <= 0x20 || byte >= 0x7F) {
      out += '%';
      out += kHex[byte >> 4];
      out += kHex[byte & 0x0F];
    } else {
      out += c;
    }
  }
  return out;
}

std::string HttpTransfer::openUrl(const std::string& url) {
  return core::gbkToUtf8(openUrlBytes(url));
}

std::string HttpTransfer::openUrlBytes(const std::string& url) {
  {
    std::lock_guard lock(stateMutex_);
    // A second call while one runs, from another thread or a nested event loop, fails at once
    // rather than sharing the flags and callbacks.
    if (executing_.load()) throw HttpError(kStillExecuting, "仍在执行上一个请求");
    executing_.store(true);
  }
  // A cancel that comes after the end must not stop the next fetch.
  struct Running {
    HttpTransfer* self;
    ~Running() {
      std::lock_guard lock(self->stateMutex_);
      self->executing_.store(false);
      self->cancelRequested_.store(false);
    }
  } running{this};

  const std::string address = encodeUrl(url);
  // Checked after encoding, so a leading blank becomes %20 and fails the scheme test instead of
  // being trimmed.
  if (!hasScheme(address)) throw HttpError(kBadAddress, "URL格式错误");

  initialiseCurlOnce();
  std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
  if (!easy) throw HttpError(kSessionFailed, "无法建立网络会话");
  CURL* handle = easy.get();

  Transfer transfer;
  transfer.cancelRequested = &cancelRequested_;

  curl_easy_setopt(handle, CURLOPT_URL, address.c_str());
  setGetOptions(handle, timeoutSeconds_);
  curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, onBody);
  curl_easy_setopt(handle, CURLOPT_WRITEDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_HEADERFUNCTION, onHeader);
  curl_easy_setopt(handle, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(handle, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(handle, CURLOPT_XFERINFOFUNCTION, onProgress);
  curl_easy_setopt(handle, CURLOPT_XFERINFODATA, &transfer);

  const CURLcode code = curl_easy_perform(handle);
  if (code != CURLE_OK) throw errorFor(code, transfer.tooLarge);

  long status = 0;
  curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
  if (status >= 400) {
    // The status itself becomes the error number, e.g. 404 with "HTTP 404 Not Found"; three-digit
    // statuses lie far below the 357xx numbers.
    throw HttpError(static_cast<int>(status), statusDescription(status, transfer.statusLine));
  }
  // Moved out, because the Transfer ends with this frame.
  return std::move(transfer.body);
}

}  // namespace rongfan::platform
