/*
 * Runs HttpTransfer against a live cpp-httplib server on a loopback port, with one route per
 * behaviour: GBK text, raw bytes, empty bodies, error statuses, redirect chains, large answers
 * with and without a declared length, an echo of the request target and a list of request headers.
 * The fixture starts the server on its own thread in SetUp and stops it in TearDown. A mutex and
 * condition variable let the "/slow" handler report that a request has arrived and hold it until
 * it is released. Failures are read as the HttpError number through errorNumberOf and compared
 * with the http_errors constants.
 */
#include "platform/http_transfer.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

namespace rongfan::platform {
namespace {

using namespace http_errors;
using namespace std::chrono_literals;

// openUrl is expected to put these bytes where a GBK byte cannot be decoded, as with the lead byte
// that ends /gbk.
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// A real server on a free port of 127.0.0.1. "/slow" holds its answer until
// the test ends, so a fetch of it can only end by time-out or cancel.
class HttpTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
      // "上证指数" in GBK, then a lead byte without its trail byte.
      res.set_content(
          "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD"
          "ok\x81",
          "text/plain");
    });
    server_.Get("/bytes", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(allBytes(), "application/octet-stream");
    });
    server_.Get("/empty", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("", "text/html");
    });
    // Sets whatever status the path names and still sends a body, so an error status must raise an
    // error rather than return that page.
    server_.Get(R"(/status/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      res.status = std::stoi(req.matches[1]);
      res.set_content("an error page", "text/html");
    });
    server_.Get(R"(/redirect/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // Each hop redirects to the next lower number until it reaches 0, so /redirect/n takes n
      // redirects before the body arrives.
      const int left = std::stoi(req.matches[1]);
      if (left == 0) {
        res.set_content("arrived", "text/plain");
      } else {
        res.set_redirect("/redirect/" + std::to_string(left - 1));
      }
    });
    // Large answers, sent in pieces so that the server never holds them whole.
    server_.Get(R"(/sized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      // The declared length is the number in the path, and each call writes up to 64 KiB of 'x'
      // whatever the offset, so the answer is that many bytes of 'x'.
      const std::size_t total = std::stoul(req.matches[1]);
      res.set_content_provider(total, "application/octet-stream",
                               [](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                                 (void)offset;
                                 const std::string piece(std::min<std::size_t>(length, 1 << 16),
                                                         'x');
                                 return sink.write(piece.data(), piece.size());
                               });
    });
    server_.Get(R"(/unsized/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t total = std::stoul(req.matches[1]);
      // No Content-Length is sent: chunks of up to 64 KiB go out until total bytes have been sent,
      // then done() ends the stream, so the client can learn the size only by counting.
      res.set_chunked_content_provider(
          "application/octet-stream", [total](std::size_t offset, httplib::DataSink& sink) {
            if (offset >= total) {
              sink.done();
              return true;
            }
            const std::string piece(std::min<std::size_t>(total - offset, 1 << 16), 'x');
            return sink.write(piece.data(), piece.size());
          });
    });
    server_.Get(R"(/echo.*)", [](const httplib::Request& req, httplib::Response& res) {
      // Sends back the target as the server received it, so tests see exactly how the client
      // encoded the URL.
      res.set_content(req.target, "text/plain");
    });
    // Answers with the method and the body size on the first line, then one header name per line.
    server_.Get("/request", [](const httplib::Request& req, httplib::Response& res) {
      std::string names;
      for (const auto& [name, value] : req.headers) {
        // The server's own notes on the connection are not request headers.
        if (name.find('_') == std::string::npos) names += name + "\n";
      }
      res.set_content(req.method + " body=" + std::to_string(req.body.size()) + "\n" + names,
                      "text/plain");
    });
    // Records the arrival under the lock and notifies, then blocks until TearDown sets released_
    // or 10 s have passed.
    server_.Get("/slow", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      requestArrived_ = true;
      changed_.notify_all();
      changed_.wait_for(lock, 10s, [this] { return released_; });
      res.set_content("late", "text/plain");
    });

    // The system picks a free port. If binding fails, the ASSERT ends SetUp before any thread
    // starts.
    port_ = server_.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port_, 0);
    // listen_after_bind blocks in the accept loop until stop() is called.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs, so wait for it.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(server_.is_running());
  }

  // The slow handler is released before stop(), so that a handler still holding a request does not
  // keep the server thread, and the join, waiting for up to 10 s.
  void TearDown() override {
    {
      std::lock_guard lock(mutex_);
      released_ = true;
    }
    changed_.notify_all();
    server_.stop();
    thread_.join();
  }

  std::string url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Blocks until the /slow handler has the request, so that a cancel is sent only while the fetch
  // is really in flight; it fails after 5 s.
  void waitForSlowRequest() {
    std::unique_lock lock(mutex_);
    ASSERT_TRUE(changed_.wait_for(lock, 5s, [this] { return requestArrived_; }));
  }

  // Every byte value from 0 to 255 once, in order, NUL included, to show that openUrlBytes changes
  // none of them.
  static std::string allBytes() {
    std::string bytes;
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    return bytes;
  }

  // The number of the HttpError that fetching `address` raises, or -1 when none.
  static int errorNumberOf(HttpTransfer& transfer, const std::string& address,
                           std::string* description = nullptr) {
    try {
      transfer.openUrlBytes(address);
    } catch (const HttpError& error) {
      if (description != nullptr) *description = error.description;
      EXPECT_EQ(std::string(error.what()), error.description);
      return error.number;
    }
    return -1;
  }

  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::condition_variable changed_;
  // Set by the /slow handler once it has the request; guarded by mutex_.
  bool requestArrived_ = false;
  // Set in TearDown to let the /slow handler answer; guarded by mutex_.
  bool released_ = false;
};

TEST_F(HttpTransferTest, DefaultsAndTimeoutSetting) {
  HttpTransfer transfer;
  // The defaults are protocol 4 and a 60-second time-out, and setting 0 falls back to 60 rather
  // than meaning no limit.
  EXPECT_EQ(transfer.protocol(), 4);
  EXPECT_EQ(transfer.requestTimeout(), 60);
  EXPECT_FALSE(transfer.stillExecuting());
  transfer.setRequestTimeout(6);
  EXPECT_EQ(transfer.requestTimeout(), 6);
  transfer.setRequestTimeout(0);  // never unbounded
  EXPECT_EQ(transfer.requestTimeout(), 60);
}

TEST_F(HttpTransferTest, TextIsDecodedFromGbkAndBytesComeBackUnchanged) {
  HttpTransfer transfer;
  // openUrl decodes GBK into UTF-8 text, and the trailing lead byte with no trail byte becomes one
  // U+FFFD; openUrlBytes returns the same answer undecoded.
  EXPECT_EQ(transfer.openUrl(url("/gbk")), "上证指数ok" + kReplacement);
  EXPECT_EQ(transfer.openUrlBytes(url("/gbk")),
            "\xC9\xCF\xD6\xA4\xD6\xB8\xCA\xFD"
            "ok\x81");
  EXPECT_EQ(transfer.openUrlBytes(url("/bytes")), allBytes());
  EXPECT_EQ(transfer.openUrl(url("/empty")), "");
  EXPECT_EQ(transfer.openUrlBytes(url("/empty")), "");
  EXPECT_FALSE(transfer.stillExecuting());
}

TEST_F(HttpTransferTest, ErrorStatusesRaiseTheStatusAndItsText) {
  struct Case {
    std::string path;
    int number;
    std::string description;
  };
  // The description is "HTTP", then the status and its reason phrase. A path with no route gets
  // the server's own 404.
  const Case cases[] = {
      {"/status/404", 404, "HTTP 404 Not Found"},
      {"/status/500", 500, "HTTP 500 Internal Server Error"},
      {"/missing", 404, "HTTP 404 Not Found"},
  };
  HttpTransfer transfer;
  for (const auto& c : cases) {
    std::string description;
    EXPECT_EQ(errorNumberOf(transfer, url(c.path), &description), c.number) << c.path;
    EXPECT_EQ(description, c.description) << c.path;
  }
  EXPECT_EQ(transfer.openUrl(url("/status/204")), "");  // below 400 is an answer
}

TEST_F(HttpTransferTest, AddressesThatCannotBeFetched) {
  // A port that was free a moment ago and has no listener now.
  const int sock = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  // Binding to port 0 makes the system choose a free port, and getsockname reads which one; once
  // the socket is closed, nothing listens there.
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&address), length), 0);
  ASSERT_EQ(::getsockname(sock, reinterpret_cast<sockaddr*>(&address), &length), 0);
  const int closedPort = ntohs(address.sin_port);
  ::close(sock);

  struct Case {
    std::string url;
    int number;
  };
  // A refused connection, an address that cannot be parsed (port 99999 is beyond 65535), and a
  // scheme other than http or https each have their own number.
  const Case cases[] = {
      {"http://127.0.0.1:" + std::to_string(closedPort) + "/", kCannotConnect},
      {"http://", kBadAddress},
      {"nonsense", kBadAddress},
      {"", kBadAddress},
      {"127.0.0.1/blank.htm", kBadAddress},  // no scheme: not guessed
      {"http://127.0.0.1:99999/", kBadAddress},
      {"ftp://127.0.0.1/", kUnsupportedProtocol},
      {"file:///etc/passwd", kUnsupportedProtocol},
  };
  HttpTransfer transfer;
  for (const auto& c : cases) {
    EXPECT_EQ(errorNumberOf(transfer, c.url), c.number) << c.url;
    // Every failure, however early it comes, must leave the transfer idle.
    EXPECT_FALSE(transfer.stillExecuting());
  }
}

TEST_F(HttpTransferTest, SlowAnswerRaisesTheTimeOut) {
  HttpTransfer transfer;
  // With a 1 s limit the fetch must give up long before the handler's 10 s hold, and the 3 s bound
  // leaves room for slack.
  transfer.setRequestTimeout(1);
  const auto start = std::chrono::steady_clock::now();
  std::string description;
  EXPECT_EQ(errorNumberOf(transfer, url("/slow"), &description), kTimedOut);
  EXPECT_EQ(description, "请求超时");
  EXPECT_LT(std::chrono::steady_clock::now() - start, 3s);
  EXPECT_FALSE(transfer.stillExecuting());
}

TEST_F(HttpTransferTest, CancelStopsARunningFetchAndIsHarmlessWhenIdle) {
  HttpTransfer transfer;
  transfer.cancel();  // idle: must not stop the next fetch
  EXPECT_EQ(transfer.openUrl(url("/empty")), "");

  int number = -1;
  // The fetch runs on its own thread because openUrlBytes blocks; this thread waits until the
  // server has the request, then cancels it.
  std::thread fetch([&] { number = errorNumberOf(transfer, url("/slow")); });
  waitForSlowRequest();
  EXPECT_TRUE(transfer.stillExecuting());
  transfer.cancel();
  fetch.join();
  EXPECT_EQ(number, kCancelled);
  EXPECT_FALSE(transfer.stillExecuting());
}

TEST_F(HttpTransferTest, AnswersAbove32MiBAreRefused) {
  // The limit is inclusive: an answer of exactly kMaxAnswerBytes comes back, and one byte more is
  // refused whether the length is declared up front or counted as chunks arrive.
  constexpr std::size_t kLimit = HttpTransfer::kMaxAnswerBytes;
  struct Case {
    std::string path;  // declared length, or counted while receiving
    std::size_t size;
    int number;
  };
  const Case cases[] = {
      {"/sized/", kLimit, -1},
      {"/sized/", kLimit + 1, kAnswerTooLarge},
      {"/sized/", 33u << 20, kAnswerTooLarge},
      {"/unsized/", kLimit, -1},
      {"/unsized/", kLimit + 1, kAnswerTooLarge},
  };
  HttpTransfer transfer;
  for (const auto& c : cases) {
    EXPECT_EQ(errorNumberOf(transfer, url(c.path + std::to_string(c.size))), c.number)
        << c.path << c.size;
  }
}

TEST_F(HttpTransferTest, FollowsAtMostFiveRedirects) {
  HttpTransfer transfer;
  // /redirect/5 takes five hops and is still followed, while /redirect/6 needs a sixth and is
  // refused.
  EXPECT_EQ(transfer.openUrl(url("/redirect/2")), "arrived");
  EXPECT_EQ(transfer.openUrl(url("/redirect/5")), "arrived");
  EXPECT_EQ(errorNumberOf(transfer, url("/redirect/6")), kTooManyRedirects);
}

TEST_F(HttpTransferTest, UrlGoesOutAsBuiltWithOnlyUnsafeBytesEncoded) {
  struct Case {
    std::string sent;
    std::string received;
  };
  const Case cases[] = {
      {"/echo/a b", "/echo/a%20b"},
      {"/echo?q=上证&n=1", "/echo?q=%E4%B8%8A%E8%AF%81&n=1"},
      {"/echo?q=%41%u4E0A", "/echo?q=%41%u4E0A"},
      {"/echo?t=\t\x7F", "/echo?t=%09%7F"},
      {"/echo/../echo/./x?a=b+c", "/echo/../echo/./x?a=b+c"},
  };
  HttpTransfer transfer;
  for (const auto& c : cases) EXPECT_EQ(transfer.openUrl(url(c.sent)), c.received) << c.sent;
}

TEST_F(HttpTransferTest, SendsNothingOfItsOwn) {
  HttpTransfer transfer;
  // The header names must be exactly Accept and Host, so the transfer adds no header of its own,
  // such as a User-Agent.
  const std::string answer = transfer.openUrl(url("/request"));
  std::set<std::string> names;
  std::istringstream lines(answer);
  std::string line;
  std::getline(lines, line);
  EXPECT_EQ(line, "GET body=0");
  while (std::getline(lines, line)) names.insert(line);
  EXPECT_EQ(names, (std::set<std::string>{"Accept", "Host"}));
}

}  // namespace
}  // namespace rongfan::platform
