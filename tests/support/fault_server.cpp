/*
 * Stands in for the forecasting service on a local httplib server that runs on its own thread,
 * serving a newest-date answer, a fixed "ok" for the export request and the export body. The
 * export goes out whole, cut off or in timed pieces, as serve() chose. serve() writes the date,
 * body and delivery under mutex_, and the handlers read them under the same lock, so a test may
 * change them between requests. downloads_ and sent_ are atomics that tests read while the server
 * thread writes them.
 */
#include "support/fault_server.h"

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "core/dates.h"
#include "core/history.h"

namespace rongfan::test {

FaultServer::FaultServer() {
  // Each connection carries a single request, so every download opens a new connection.
  server_.set_keep_alive_max_count(1);
  server_.Get("/dapan/1210zuixin_rq.asp", [this](const httplib::Request&, httplib::Response& res) {
    std::lock_guard lock(mutex_);
    res.set_content("var riqi_jilu=\"" + date_ + "\";var riqi_n=\"2013\";", "text/html");
  });
  server_.Get("/dapan/daochu_zhibiao.asp", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("ok", "text/html");
  });
  server_.Get("/dapan/txt/zhibiao.htm", [this](const httplib::Request&, httplib::Response& res) {
    ++downloads_;
    std::lock_guard lock(mutex_);
    // The body is copied into a shared string that the content providers hold, so they keep their
    // bytes after the lock is released, even if serve() replaces export_ during a transfer.
    auto body = std::make_shared<std::string>(export_);
    switch (delivery_) {
      case Delivery::Whole:
        res.set_content(*body, "text/html");
        sent_ = true;
        break;
      case Delivery::Dropped: {
        // With a 10000-byte body and dropAt 4000, the first call sends bytes 0 to 3999 and the
        // next call, at offset 4000, returns false; sent_ stays false in this mode.
        const std::size_t keep = std::min(dropAt, body->size());
        res.set_content_provider(
            body->size(), "text/html",
            [body, keep](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              if (offset >= keep) return false;  // closes the connection mid-body
              sink.write(body->data() + offset, keep - offset);
              return true;
            });
        break;
      }
      case Delivery::Trickle: {
        const std::size_t piece = trickleBytes;
        const auto gap = trickleGap;
        res.set_content_provider(
            body->size(), "text/html",
            [this, body, piece, gap](std::size_t offset, std::size_t, httplib::DataSink& sink) {
              std::this_thread::sleep_for(gap);
              // A 10000-byte body in 4096-byte pieces goes out as 4096, 4096 and 1808 bytes, and
              // sent_ is set after the third.
              const std::size_t n = std::min(piece, body->size() - offset);
              if (!sink.write(body->data() + offset, n)) return false;
              if (offset + n == body->size()) sent_ = true;
              return true;
            });
        break;
      }
    }
  });
  // Binding before the thread starts makes port_, and so host(), known as soon as the constructor
  // returns.
  port_ = server_.bind_to_any_port("127.0.0.1");
  thread_ = std::thread([this] { server_.listen_after_bind(); });
  // stop() is ignored until the accept loop runs.
  for (int i = 0; i < 5000 && !server_.is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

FaultServer::~FaultServer() {
  server_.stop();
  thread_.join();
}

void FaultServer::serve(const std::string& date, const std::string& exportBody, Delivery delivery) {
  std::lock_guard lock(mutex_);
  date_ = date;
  export_ = exportBody;
  delivery_ = delivery;
  sent_ = false;
}

std::string exportUntil(const std::string& until) {
  static std::map<std::string, std::string> made;
  static const std::vector<core::DailyBar> bars =
      core::readDailyCsv(std::string(RONGFAN_SOURCE_DIR) + "/data/sse_composite_daily.csv");
  // A cached empty string counts as not yet made, so an empty result would be built again on each
  // call.
  auto& bytes = made[until];
  if (bytes.empty()) {
    core::MakeOptions options;
    options.until = *core::parseDate(until);
    bytes = core::makeIndicatorFile(bars, options);
  }
  return bytes;
}

std::string cliPath() {
  // An empty value counts as unset.
  if (const char* other = std::getenv("RONGFAN_TEST_CLI"); other && *other) return other;
  return RONGFAN_CLI;
}

}  // namespace rongfan::test
