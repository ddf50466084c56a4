#pragma once

#include <memory>
#include <string>

namespace rongfan::service {

struct ServiceOptions {
  std::string host = "127.0.0.1";
  int port = 8070;  // 0 picks a free port
  std::string dataCsv = RONGFAN_DEFAULT_HISTORY;
  std::string membersFile;    // "" or a missing file: no members
  std::string versionAnswer;  // "" gives the answer of version 3.5
  bool log = false;           // one line per request on stderr
};

// A stand-in for the forecasting service: answers every request the client
// sends, over HTTP on one address, in GBK. Endpoints: docs/service.md.
class ReferenceService {
 public:
  explicit ReferenceService(ServiceOptions options);
  ~ReferenceService();  // stops
  ReferenceService(const ReferenceService&) = delete;
  ReferenceService& operator=(const ReferenceService&) = delete;

  // Reads the data (once), binds and serves in a background thread. False
  // when the data cannot be read or the address cannot be bound; errorText()
  // then says why. True at once when already running.
  bool start();
  // Stops serving and waits for the background thread; harmless when stopped.
  void stop();

  int port() const;             // the bound port; 0 before start()
  std::string baseUrl() const;  // "http://127.0.0.1:PORT"
  std::string errorText() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace rongfan::service
