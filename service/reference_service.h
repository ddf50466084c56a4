#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "http_server.h"

namespace rongfan::service {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8070;  // 0 picks a free port
  std::string dataCsv = RONGFAN_DEFAULT_HISTORY;
  // The members database (SQLite); "" keeps the members in memory while the
  // service runs.
  std::string databaseFile;
  // A members text file whose members the database does not hold yet are
  // added at start ("" adds none; a file that cannot be read stops the start).
  std::string membersFile;
  std::string versionAnswer;  // "" gives the answer of version 3.5
  // HTTPS with this certificate chain and key (PEM); both empty: HTTP.
  std::string certFile;
  std::string keyFile;
  ServerLimits limits;
  // Failed logins (and failed password changes) allowed per phone number and
  // per client address within the window; further attempts are refused.
  std::size_t failedLoginLimit = 10;
  std::chrono::seconds failedLoginWindow{60};
  // One line per request: client address, method, path, status, body size.
  // The query of the login and password-change requests is never written.
  bool log = false;
  std::function<void(std::string_view line)> logSink;  // unset: stderr
};

// A stand-in for the forecasting service: answers every request the client
// sends, over HTTP (or HTTPS) on one address, in GBK. Endpoints: docs/service.md.
class ReferenceService {
 public:
  explicit ReferenceService(ServiceOptions options);
  ~ReferenceService();  // stops
  ReferenceService(const ReferenceService&) = delete;
  ReferenceService& operator=(const ReferenceService&) = delete;

  // Reads the data and opens the members (once), binds and serves in a
  // background thread. False when the data or the members cannot be read,
  // the certificate cannot be used or the address cannot be bound;
  // errorText() then says why. True at once when already running.
  bool start();
  // Stops serving and waits for the background thread; harmless when stopped.
  void stop();

  int port() const;             // the bound port; 0 before start()
  std::string baseUrl() const;  // "http://127.0.0.1:PORT", or https with a certificate
  std::string errorText() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rongfan::service
