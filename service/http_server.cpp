#include "http_server.h"

#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <functional>
#include <optional>

namespace rongfan::service {
namespace {

using Clock = std::chrono::steady_clock;

// A request header of our own that marks refused ranges; a client's header
// of the same name is removed first.
constexpr const char* kRangesRefusedHeader = "X-Rongfan-Ranges-Refused";
constexpr auto kPollSlice = std::chrono::milliseconds(100);

std::string tlsErrorText() {
  const unsigned long code = ERR_get_error();
  if (code == 0) return "unknown TLS error";
  char text[256];
  ERR_error_string_n(code, text, sizeof text);
  return text;
}

// One accepted connection, plain or TLS, as the library's parser reads and
// writes it. The socket is non-blocking; every wait is a poll bounded by the
// deadline of the current request, in short slices so that a stopping
// server is noticed.
class Connection final : public httplib::Stream {
 public:
  Connection(int fd, SSL* ssl, const ServerLimits& limits, std::function<bool()> stopping)
      : fd_(fd), ssl_(ssl), limits_(limits), stopping_(std::move(stopping)) {}

  // Starts the clock and the byte budget of a request.
  void beginRequest() {
    readDeadline_ = Clock::now() + limits_.readTimeout;
    writeDeadline_.reset();
    requestBytes_ = 0;
  }

  // True once a read or write failed (deadline, byte budget, error): the
  // library has answered what it could, and the connection must end.
  bool broken() const { return broken_; }

  // Between requests of a kept-alive connection.
  bool waitForNextRequest() {
    if (buffered() > 0) return true;
    return waitFor(POLLIN, Clock::now() + limits_.keepAliveTimeout);
  }

  bool handshake() {
    for (;;) {
      ERR_clear_error();
      const int r = SSL_accept(ssl_);
      if (r == 1) return true;
      if (!waitForTls(SSL_get_error(ssl_, r), readDeadline_)) return false;
    }
  }

  bool is_readable() const override { return buffered() > 0 || waitFor(POLLIN, readDeadline_); }
  bool is_writable() const override {
    return waitFor(POLLOUT, writeDeadline_.value_or(Clock::now() + limits_.writeTimeout));
  }

  ssize_t read(char* ptr, size_t size) override {
    if (buffered() == 0) {
      const ssize_t n = fill();
      if (n < 0) broken_ = true;
      if (n <= 0) return n;
    }
    const std::size_t n = std::min(size, buffered());
    std::copy_n(buffer_.data() + begin_, n, ptr);
    begin_ += n;
    return static_cast<ssize_t>(n);
  }

  ssize_t write(const char* ptr, size_t size) override {
    if (!writeDeadline_) writeDeadline_ = Clock::now() + limits_.writeTimeout;
    for (;;) {
      if (ssl_) {
        ERR_clear_error();
        const int r = SSL_write(ssl_, ptr, static_cast<int>(std::min<size_t>(size, INT_MAX)));
        if (r > 0) return r;
        if (!waitForTls(SSL_get_error(ssl_, r), *writeDeadline_)) break;
      } else {
        const ssize_t n = ::send(fd_, ptr, size, MSG_NOSIGNAL);
        if (n >= 0) return n;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) break;
        if (!waitFor(POLLOUT, *writeDeadline_)) break;
      }
    }
    broken_ = true;
    return -1;
  }

  void get_remote_ip_and_port(std::string& ip, int& port) const override {
    address(::getpeername, ip, port);
  }
  void get_local_ip_and_port(std::string& ip, int& port) const override {
    address(::getsockname, ip, port);
  }
  socket_t socket() const override { return fd_; }

 private:
  std::size_t buffered() const { return end_ - begin_; }

  // Reads what is there into the buffer: >0 bytes, 0 at the end, -1 on an
  // error, at the deadline or when the request has used its byte budget.
  ssize_t fill() {
    if (requestBytes_ >= limits_.maxRequestBytes) return -1;
    const std::size_t want = std::min(buffer_.size(), limits_.maxRequestBytes - requestBytes_);
    for (;;) {
      ssize_t n = 0;
      if (ssl_) {
        ERR_clear_error();
        const int r = SSL_read(ssl_, buffer_.data(), static_cast<int>(want));
        if (r <= 0) {
          const int error = SSL_get_error(ssl_, r);
          if (error == SSL_ERROR_ZERO_RETURN) return 0;
          if (!waitForTls(error, readDeadline_)) return -1;
          continue;
        }
        n = r;
      } else {
        n = ::recv(fd_, buffer_.data(), want, 0);
        if (n == 0) return 0;
        if (n < 0) {
          if (errno == EINTR) continue;
          if (errno != EAGAIN && errno != EWOULDBLOCK) return -1;
          if (!waitFor(POLLIN, readDeadline_)) return -1;
          continue;
        }
      }
      begin_ = 0;
      end_ = static_cast<std::size_t>(n);
      requestBytes_ += end_;
      return n;
    }
  }

  bool waitForTls(int sslError, Clock::time_point deadline) const {
    if (sslError == SSL_ERROR_WANT_READ) return waitFor(POLLIN, deadline);
    if (sslError == SSL_ERROR_WANT_WRITE) return waitFor(POLLOUT, deadline);
    return false;
  }

  bool waitFor(short events, Clock::time_point deadline) const {
    if (ssl_ && (events & POLLIN) && SSL_pending(ssl_) > 0) return true;
    for (;;) {
      const auto left = deadline - Clock::now();
      if (left <= Clock::duration::zero() || stopping_()) return false;
      const auto slice = std::min<Clock::duration>(left, kPollSlice);
      pollfd p{fd_, events, 0};
      const int r = ::poll(
          &p, 1, static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(slice).count()));
      if (r > 0) return true;
      if (r < 0 && errno != EINTR) return false;
    }
  }

  template <typename Get>
  void address(Get get, std::string& ip, int& port) const {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    ip.clear();
    port = 0;
    if (get(fd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0) return;
    char host[NI_MAXHOST];
    char serv[NI_MAXSERV];
    if (::getnameinfo(reinterpret_cast<sockaddr*>(&addr), len, host, sizeof host, serv, sizeof serv,
                      NI_NUMERICHOST | NI_NUMERICSERV) == 0) {
      ip = host;
      port = std::atoi(serv);
    }
  }

  int fd_;
  SSL* ssl_;
  const ServerLimits& limits_;
  std::function<bool()> stopping_;
  std::array<char, 4096> buffer_{};
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::size_t requestBytes_ = 0;
  bool broken_ = false;
  Clock::time_point readDeadline_{};
  std::optional<Clock::time_point> writeDeadline_;
};

}  // namespace

HardenedServer::HardenedServer(const ServerLimits& limits) : limits_(limits) {
  // A client that goes away mid-answer must not end the process.
  ::signal(SIGPIPE, SIG_IGN);
  const std::size_t workers = std::max<std::size_t>(limits_.workers, 1);
  new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
}

HardenedServer::~HardenedServer() {
  if (tls_) SSL_CTX_free(tls_);
}

bool HardenedServer::useTls(const std::string& certFile, const std::string& keyFile,
                            std::string& error) {
  ERR_clear_error();
  SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
  if (!ctx) {
    error = tlsErrorText();
    return false;
  }
  SSL_CTX_set_min_proto_version(ctx, TLS1_2_VERSION);
  SSL_CTX_set_options(ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION);
  SSL_CTX_set_mode(ctx, SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  if (SSL_CTX_use_certificate_chain_file(ctx, certFile.c_str()) != 1) {
    error = certFile + ": " + tlsErrorText();
  } else if (SSL_CTX_use_PrivateKey_file(ctx, keyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
    error = keyFile + ": " + tlsErrorText();
  } else if (SSL_CTX_check_private_key(ctx) != 1) {
    error = keyFile + ": the key does not belong to the certificate";
  } else {
    if (tls_) SSL_CTX_free(tls_);
    tls_ = ctx;
    return true;
  }
  SSL_CTX_free(ctx);
  return false;
}

bool HardenedServer::widenBacklog() {
  // listen() on a listening socket only changes the length of its queue.
  return svr_sock_ != INVALID_SOCKET && ::listen(svr_sock_, limits_.backlog) == 0;
}

bool HardenedServer::rangesRefused(const httplib::Request& req) {
  return req.has_header(kRangesRefusedHeader);
}

bool HardenedServer::stopping() const { return svr_sock_ == INVALID_SOCKET; }

bool HardenedServer::process_and_close_socket(socket_t sock) {
  const int flags = ::fcntl(sock, F_GETFL, 0);
  ::fcntl(sock, F_SETFL, flags | O_NONBLOCK);
  int one = 1;
  // Header and body go out in separate writes; without this the body waits
  // for the client's delayed acknowledgement of the header.
  ::setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);

  SSL* ssl = nullptr;
  if (tls_) {
    ssl = SSL_new(tls_);
    if (ssl) SSL_set_fd(ssl, sock);
  }
  Connection connection(sock, ssl, limits_, [this] { return stopping(); });
  // Set when the library has read a request's line and headers; a request
  // it could not read (answered 400 or 414) ends the connection, as what
  // follows it cannot be told apart from the next request.
  bool readable = false;
  const auto setupRequest = [this, &readable](httplib::Request& req) {
    readable = true;
    req.headers.erase(kRangesRefusedHeader);
    if (req.ranges.size() > limits_.maxRanges) req.set_header(kRangesRefusedHeader, "1");
    req.ranges.clear();
  };

  bool ok = false;
  connection.beginRequest();  // the first request's time includes the handshake
  if (!tls_ || (ssl && connection.handshake())) {
    for (std::size_t left = keep_alive_max_count_; left > 0 && !stopping(); --left) {
      if (left != keep_alive_max_count_) {
        if (!connection.waitForNextRequest()) break;
        connection.beginRequest();
      }
      bool closed = false;
      readable = false;
      ok = process_request(connection, left == 1, closed, setupRequest);
      if (!ok || closed || !readable || connection.broken()) break;
    }
  }
  if (ssl) {
    SSL_shutdown(ssl);  // one try: the socket is non-blocking
    SSL_free(ssl);
  }
  ::shutdown(sock, SHUT_RDWR);
  ::close(sock);
  return ok;
}

}  // namespace rongfan::service
