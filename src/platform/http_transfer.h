#pragma once

#include <QObject>
#include <QString>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "platform/curl_fetch.h"

namespace rongfan::platform {

// A fetch that could not give an answer. `number` is one of the numbers
// below, or the HTTP status for an answer of 400 and above; what() is the
// description.
struct HttpError : std::runtime_error {
  HttpError(int errorNumber, std::string text)
      : std::runtime_error(text), number(errorNumber), description(std::move(text)) {}
  int number;
  std::string description;
};

// Error numbers. They keep the numbering of the transfer control the callers
// were written against, so texts such as "序号：35761" mean the same thing.
namespace http_errors {
inline constexpr int kSessionFailed = 35750;        // "无法建立网络会话"
inline constexpr int kBadAddress = 35752;           // "URL格式错误"
inline constexpr int kUnsupportedProtocol = 35753;  // "不支持的协议"
inline constexpr int kCannotConnect = 35754;  // "无法连接到服务器" (refused, unreachable)
inline constexpr int kHostNotFound = 35755;   // "找不到服务器" (name not resolved)
inline constexpr int kRequestFailed = 35756;  // "请求失败" (broken transfer, anything else)
inline constexpr int kTooManyRedirects = 35757;  // "重定向次数过多"
inline constexpr int kAnswerTooLarge = 35758;    // "应答超过32 MiB"
inline constexpr int kTimedOut = 35761;          // "请求超时"
inline constexpr int kCancelled = 35763;         // "请求已取消"
inline constexpr int kStillExecuting = 35764;    // "仍在执行上一个请求"
}  // namespace http_errors

// One synchronous HTTP GET per call, over libcurl. The URL goes out as the
// caller built it: only bytes that cannot stand in a URL (controls, the blank,
// DEL and the bytes of non-ASCII characters) are percent-encoded; existing
// escapes, dot segments and the query stay as they are. No header, cookie or
// body of our own is added to what libcurl sends (Host, Accept).
//
// Bounds: the time-out covers the whole transfer; answers above 32 MiB are
// refused; at most 5 redirects (http and https only) are followed. Proxies
// from the environment (http_proxy, no_proxy) are honoured as libcurl does.
// An HTTP status of 400 or above raises HttpError{status, "HTTP 404 Not
// Found"}: the callers treat any raised error as "no usable answer".
class HttpTransfer : public QObject {
  Q_OBJECT

 public:
  static constexpr int kProtocolHttp = 4;
  static constexpr int kDefaultTimeoutSeconds = 60;
  static constexpr std::size_t kMaxAnswerBytes = platform::kMaxAnswerBytes;
  static constexpr long kMaxRedirects = platform::kMaxRedirects;

  explicit HttpTransfer(QObject* parent = nullptr, const QString& name = QString());
  ~HttpTransfer() override;

  // Recorded for the callers, who set HTTP before each fetch; the scheme of
  // the URL decides what is fetched.
  void setProtocol(int protocol) { protocol_ = protocol; }
  int protocol() const { return protocol_; }

  // Whole seconds for the whole transfer. 0 or less means the default of 60:
  // the fetch blocks the window thread, so it is never left unbounded.
  void setRequestTimeout(int seconds);
  int requestTimeout() const { return timeoutSeconds_; }

  // The body decoded from GBK to UTF-8 (invalid bytes become U+FFFD).
  std::string openUrl(const std::string& url);
  // The body unchanged.
  std::string openUrlBytes(const std::string& url);

  // True only while a fetch of this instance runs.
  bool stillExecuting() const { return executing_.load(); }
  // Aborts the running fetch (it raises kCancelled within about a second);
  // does nothing when idle.
  void cancel();

  // The URL as it is handed to libcurl (see the class comment).
  static std::string encodeUrl(const std::string& url);

 private:
  int protocol_ = kProtocolHttp;
  int timeoutSeconds_ = kDefaultTimeoutSeconds;
  std::mutex stateMutex_;  // cancel() may come from another thread
  std::atomic<bool> executing_{false};
  std::atomic<bool> cancelRequested_{false};
};

}  // namespace rongfan::platform
