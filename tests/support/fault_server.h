#pragma once

// A stand-in for the forecasting service that answers the newest-date query
// and the export the way a faulty service or network would: an export cut
// short or damaged, a connection dropped in the middle of the body, a slow
// trickle. Listens on 127.0.0.1 on a free port.
#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <thread>

namespace rongfan::test {

class FaultServer {
 public:
  enum class Delivery {
    Whole,    // the body as set, in one answer
    Dropped,  // the full length announced, `dropAt` bytes sent, then the connection closed
    Trickle,  // `trickleBytes` at a time, `trickleGap` apart
  };

  FaultServer();
  ~FaultServer();
  FaultServer(const FaultServer&) = delete;
  FaultServer& operator=(const FaultServer&) = delete;

  // What the next requests get. The date is the date of the newest-date
  // answer ("var riqi_jilu=\"DATE\";var riqi_n=\"2013\";").
  void serve(const std::string& date, const std::string& exportBody,
             Delivery delivery = Delivery::Whole);
  std::size_t dropAt = 0;
  std::size_t trickleBytes = 4096;
  std::chrono::milliseconds trickleGap{5};

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  int exportDownloads() const { return downloads_.load(); }
  // Set once the last byte of an export has been handed to the connection.
  bool exportSent() const { return sent_.load(); }

 private:
  httplib::Server server_;
  std::thread thread_;
  int port_ = 0;
  std::mutex mutex_;
  std::string date_;
  std::string export_;
  Delivery delivery_ = Delivery::Whole;
  std::atomic<int> downloads_{0};
  std::atomic<bool> sent_{false};
};

// The sound export of the index history up to `until` (a date of
// data/sse_composite_daily.csv), as the service would make it.
std::string exportUntil(const std::string& until);

// The command line under test: RONGFAN_TEST_CLI when set (to run the tests
// against another build), else the one built with the tests.
std::string cliPath();

}  // namespace rongfan::test
