#pragma once

#include <httplib.h>
#include <openssl/types.h>

#include <chrono>
#include <cstddef>
#include <string>

namespace rongfan::service {

// What one client may take of the service.
struct ServerLimits {
  // The whole request (line, headers and body) must arrive within this time
  // from its first byte (on a new connection: from the accept, the TLS
  // handshake included), however steadily its bytes trickle in.
  std::chrono::milliseconds readTimeout{5000};
  // The whole answer must be taken within this time.
  std::chrono::milliseconds writeTimeout{30000};
  // An idle kept-alive connection is closed after this time.
  std::chrono::milliseconds keepAliveTimeout{2000};
  std::size_t maxRequestBytes = 32 * 1024;  // request line, headers and body
  std::size_t maxRanges = 1;                // more byte ranges: 416
  int backlog = 128;                        // pending connections the listen queue holds
  std::size_t workers = 64;                 // connections served at once
};

// cpp-httplib's server with the bounds above, and TLS when given a
// certificate. The connections are served by our own loop (the library's
// time-outs restart with every byte received), which hands each request to
// the library's parser and router.
//
// Byte ranges: one range is ignored (the whole answer is sent, as HTTP
// allows); a request with more than maxRanges is marked so that the handler
// refuses it (rangesRefused), since each range would repeat the answer.
class HardenedServer : public httplib::Server {
 public:
  explicit HardenedServer(const ServerLimits& limits);
  ~HardenedServer() override;
  HardenedServer(const HardenedServer&) = delete;
  HardenedServer& operator=(const HardenedServer&) = delete;

  // Serves HTTPS with this certificate chain and private key (PEM files).
  // False with the reason in `error` when they cannot be used.
  bool useTls(const std::string& certFile, const std::string& keyFile, std::string& error);
  bool tls() const { return tls_ != nullptr; }

  // After bind_to_port / bind_to_any_port: lets the listen queue hold
  // limits.backlog pending connections (the library listens with 5).
  bool widenBacklog();

  static bool rangesRefused(const httplib::Request& req);

 private:
  bool process_and_close_socket(socket_t sock) override;
  bool stopping() const;

  ServerLimits limits_;
  SSL_CTX* tls_ = nullptr;
};

}  // namespace rongfan::service
