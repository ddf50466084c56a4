/*
 * Serves the client's pages over HTTP or HTTPS from a background thread. start() loads the daily
 * history and opens the member store, once each, then configures a HardenedServer, binds, launches
 * listen_after_bind and waits until the loop runs; stop() stops the server and joins the thread.
 * Every GET goes through Impl::route, which dispatches on the path and converts UTF-8 pages to
 * GBK. Login and password change count each guess through LoginAttempt against the shared
 * LoginLimiter, and the logger hides the query of both.
 */
#include "reference_service.h"

#include <httplib.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "account/cipher.h"
#include "core/gbk.h"
#include "core/history.h"
#include "login_limiter.h"
#include "members.h"
#include "pages.h"
#include "query.h"

namespace rongfan::service {
namespace {

constexpr const char* ContentType = "text/html; charset=gbk";
constexpr std::string_view CredentialSeparator = "{ssp}";
constexpr std::string_view LoginPath = "/gegu/login_yanzheng.asp";
constexpr std::string_view PasswordChangePath = "/gegu/mima_xiugai_.asp";

struct Answer {
  int status = 200;
  std::string body;  // GBK bytes
};

Answer page(const std::string& utf8, int status = 200) { return {status, core::utf8ToGbk(utf8)}; }

Answer refused(int status, const std::string& reason) {
  return page(errorPage(status, reason), status);
}

// The address to reach a service bound to `host` from this machine.
std::string reachableHost(const std::string& host) {
  // A wildcard bind is reached through the loopback address. A literal IPv6 address gets brackets
  // for the URL, so "fe80::1" becomes "[fe80::1]".
  if (host.empty() || host == "0.0.0.0") return "127.0.0.1";
  if (host == "::") return "[::1]";
  if (host.find(':') != std::string::npos) return "[" + host + "]";
  return host;
}

// One attempt at a password, counted by the limiter from its start to the
// end of the scope; neutral unless an outcome is set (so also when the check
// throws).
class LoginAttempt {
 public:
  // begun_ is initialised last and uses limiter_, phone_, address_ and started_; that works only
  // because the members are declared in that order.
  LoginAttempt(LoginLimiter& limiter, std::string phone, std::string address)
      : limiter_(limiter),
        phone_(std::move(phone)),
        address_(std::move(address)),
        started_(LoginLimiter::Clock::now()),
        begun_(limiter_.begin(phone_, address_, started_)) {}
  // end() is reported only for an attempt that begin() admitted, with the same start time and
  // whatever outcome the caller set.
  ~LoginAttempt() {
    if (begun_) limiter_.end(phone_, address_, started_, outcome);
  }
  LoginAttempt(const LoginAttempt&) = delete;
  LoginAttempt& operator=(const LoginAttempt&) = delete;

  bool begun() const { return begun_; }
  LoginLimiter::Outcome outcome = LoginLimiter::Outcome::Neutral;

 private:
  LoginLimiter& limiter_;
  std::string phone_;
  std::string address_;
  LoginLimiter::Clock::time_point started_;
  bool begun_;
};

}  // namespace

struct ReferenceService::Impl {
  explicit Impl(ServiceOptions o)
      : options(std::move(o)), limiter(options.failedLoginLimit, options.failedLoginWindow) {}

  ServiceOptions options;
  // Null until openMembers succeeds. The handlers use it unchecked because start() only creates
  // the server after it is set.
  std::unique_ptr<MemberStore> members;
  LoginLimiter limiter;

  // Made once from the daily history at the first start.
  bool dataLoaded = false;
  std::string exportBytes;
  MarketSummary market;

  std::unique_ptr<HardenedServer> server;
  bool tls = false;
  std::thread thread;
  // Set by the listening thread when listen_after_bind returns, so start() stops waiting even if
  // the loop ends without ever running.
  std::atomic<bool> listenEnded{false};
  int port = 0;
  std::string error;
  // Serialises log output, since the logger can be called from several request threads at once.
  std::mutex logMutex;

  bool loadData();
  bool openMembers();
  Answer route(const httplib::Request& req);
  Answer login(const Query& query, const std::string& address);
  Answer changePassword(const Query& query, const std::string& address);
  void log(const httplib::Request& req, const httplib::Response& res);
};

bool ReferenceService::Impl::loadData() {
  if (dataLoaded) return true;
  try {
    const std::vector<core::DailyBar> bars = core::readDailyCsv(options.dataCsv);
    if (bars.empty()) {
      error = options.dataCsv + ": no daily bars";
      return false;
    }
    core::MakeOptions make;
    make.until = bars.back().date;
    exportBytes = core::makeIndicatorFile(bars, make);
    market.newest = make.until;
    // Keeps at most the 10 newest days and the 12 newest months: with 7 bars, days is 7 and
    // recentDays holds all of them.
    const std::size_t days = std::min<std::size_t>(bars.size(), 10);
    market.recentDays.assign(bars.end() - static_cast<long>(days), bars.end());
    const std::vector<core::PeriodBar> months =
        core::monthlyBars(bars, make.firstMonth, make.until);
    const std::size_t n = std::min<std::size_t>(months.size(), 12);
    market.recentMonths.assign(months.end() - static_cast<long>(n), months.end());
  } catch (const core::HistoryError& e) {
    error = e.what();
    return false;
  }
  // Set only after every step has succeeded, so a failed load is tried again on the next start().
  dataLoaded = true;
  return true;
}

bool ReferenceService::Impl::openMembers() {
  if (members) return true;
  try {
    // The store stays local until the import succeeds, so a failing members file leaves members
    // null and the next start() begins again.
    auto store = std::make_unique<MemberStore>(options.databaseFile);
    if (!options.membersFile.empty()) store->importText(options.membersFile);
    members = std::move(store);
  } catch (const std::exception& e) {
    error = e.what();
    return false;
  }
  return true;
}

Answer ReferenceService::Impl::login(const Query& query, const std::string& address) {
  const std::optional<std::string> token = query.value("vb6");
  if (!token || token->empty()) return refused(400, "缺少登录凭据（参数 vb6）");
  const account::DecryptResult plain = account::Decrypt(*token, account::LoginKey);
  if (!plain.ok) return refused(400, "登录凭据无法解密：" + plain.error);
  // Splits at the first "{ssp}": a decrypted "phone{ssp}a{ssp}b" gives the phone "phone" and the
  // password "a{ssp}b".
  const std::size_t separator = plain.text.find(CredentialSeparator);
  if (separator == std::string::npos) return refused(400, "登录凭据中没有分隔符 {ssp}");
  const std::string phone = plain.text.substr(0, separator);
  const std::string password = plain.text.substr(separator + CredentialSeparator.size());

  // The limiter is consulted only after the token has been decrypted and split, so requests
  // answered with 400 are never counted.
  LoginAttempt attempt(limiter, phone, address);
  // A refused attempt gets an ordinary 200 page, not an error status.
  if (!attempt.begun()) return page(tooManyFailuresAnswer("登录验证"));
  const LoginCheck result = members->checkLogin(phone, password);
  // Set only after checkLogin returns; if the check throws, the outcome stays neutral and the
  // guess is not counted as a failure.
  attempt.outcome = result == LoginCheck::Success ? LoginLimiter::Outcome::Succeeded
                                                  : LoginLimiter::Outcome::Failed;
  // Comparing the optional with a literal is false when "from" is absent, so only a successful
  // login from the index page shows the member page.
  if (result == LoginCheck::Success && query.value("from") == "index.asp") {
    if (const std::optional<Member> member = members->find(phone)) return page(memberPage(*member));
  }
  return page(loginAnswer(result, phone));
}

Answer ReferenceService::Impl::changePassword(const Query& query, const std::string& address) {
  std::string values[4];
  const char* const names[4] = {"zhanghao", "pass", "email", "pass_new"};
  // Each of the four names must be present, though an empty value is accepted and passed on.
  for (int i = 0; i < 4; ++i) {
    std::optional<std::string> value = query.value(names[i]);
    if (!value) return refused(400, std::string("缺少参数 ") + names[i]);
    values[i] = std::move(*value);
  }
  // The old password is guessed as a login is: the same count applies.
  LoginAttempt attempt(limiter, values[0], address);
  if (!attempt.begun()) return page(tooManyFailuresAnswer("用户修改密码"));
  const PasswordChange result = members->changePassword(values[0], values[1], values[2], values[3]);
  // Only a wrong password or an unknown account counts as a failure; a write failure stays neutral
  // and answers 500.
  if (result == PasswordChange::WrongPassword || result == PasswordChange::NotRegistered) {
    attempt.outcome = LoginLimiter::Outcome::Failed;
  }
  return page(passwordChangeAnswer(result), result == PasswordChange::WriteFailed ? 500 : 200);
}

Answer ReferenceService::Impl::route(const httplib::Request& req) {
  // Multi-range requests are refused before any path is matched, so the 416 applies to every page.
  if (HardenedServer::rangesRefused(req)) {
    return refused(416, "一次请求最多一个字节范围（Range）");
  }
  const std::string& path = req.path;
  // The query is taken raw from the target, after its first '?', so that Query::parse does all of
  // the decoding itself.
  const std::size_t mark = req.target.find('?');
  const std::string_view rawQuery = mark == std::string::npos
                                        ? std::string_view{}
                                        : std::string_view(req.target).substr(mark + 1);
  if (path == "/blank.htm") return {};
  if (path == "/dapan/1210zuixin_rq.asp") return page(newestDateScript(market.newest));
  if (path == "/dapan/daochu_zhibiao.asp") return page(exportDonePage(market.newest));
  // The export is already a byte string from makeIndicatorFile and is sent without conversion.
  if (path == "/dapan/txt/zhibiao.htm") return {200, exportBytes};
  if (path == "/houtai/rongfan_ver.asp") {
    return page(options.versionAnswer.empty() ? defaultVersionAnswer() : options.versionAnswer);
  }
  if (path == "/gegu/gupiao_jihua_.asp") return page(planAnswer(planLines()));
  if (path == LoginPath) return login(Query::parse(rawQuery), req.remote_addr);
  if (path == PasswordChangePath) return changePassword(Query::parse(rawQuery), req.remote_addr);
  if (path == "/img.asp") {
    const std::optional<std::string> name = Query::parse(rawQuery).value("src");
    if (!name || name->empty()) return refused(400, "缺少图片名（参数 src）");
    return page(imagePage(*name));
  }
  if (path == "/") return page(homePage());
  if (path == "/dapan" || path == "/dapan/") return page(marketPage(market));
  if (path == "/dh/liuyan_xianshi.asp") return page(announcementsPage());
  if (path == "/guestbook/") return page(guestbookPage());
  if (path == "/mysql/daima.htm") return page(diagnosisPage());
  if (path == "/html/down.htm") return page(downloadPage());
  if (path == "/quotes/1.htm") return page(quotePage(1, market));
  if (path == "/quotes/2.htm") return page(quotePage(2, market));
  return refused(404, "没有这个页面：" + path);
}

void ReferenceService::Impl::log(const httplib::Request& req, const httplib::Response& res) {
  // The query of the credential requests holds the token or the passwords.
  // A request line that could not be read has no path; its method and
  // target may hold anything of it (a password with a bare space cuts the
  // line in the middle of the query), so neither is shown.
  const bool unread = req.path.empty();
  const bool secret = req.path == LoginPath || req.path == PasswordChangePath;
  // A request for "/gegu/login_yanzheng.asp?vb6=..." is written as "GET /gegu/login_yanzheng.asp";
  // other requests are written with their full target.
  const std::string shown = unread ? "- -" : req.method + " " + (secret ? req.path : req.target);
  const std::string line = (req.remote_addr.empty() ? "-" : req.remote_addr) + " " + shown + " " +
                           std::to_string(res.status) + " " + std::to_string(res.body.size()) +
                           "\n";
  std::lock_guard lock(logMutex);
  if (options.logSink) {
    options.logSink(line);
  } else {
    std::fputs(line.c_str(), stderr);
  }
}

ReferenceService::ReferenceService(ServiceOptions options)
    : impl_(std::make_unique<Impl>(std::move(options))) {}

ReferenceService::~ReferenceService() { stop(); }

bool ReferenceService::start() {
  Impl& d = *impl_;
  // A non-null server marks a running service, so a second start() returns true without changing
  // anything.
  if (d.server) return true;
  d.error.clear();
  // On a later start both steps return at once, so the data and members loaded the first time are
  // reused.
  if (!d.loadData() || !d.openMembers()) return false;

  auto server = std::make_unique<HardenedServer>(d.options.limits);
  // Either file alone is an error. With both, useTls fills d.error itself when it fails.
  if (!d.options.certFile.empty() || !d.options.keyFile.empty()) {
    if (d.options.certFile.empty() || d.options.keyFile.empty()) {
      d.error = "HTTPS needs both a certificate and its key";
      return false;
    }
    if (!server->useTls(d.options.certFile, d.options.keyFile, d.error)) return false;
  }
  // The handler captures d by reference. That holds because the destructor's stop() joins the
  // thread before Impl is destroyed.
  server->Get(".*", [&d](const httplib::Request& req, httplib::Response& res) {
    Answer answer;
    try {
      answer = d.route(req);
    } catch (const std::exception& e) {
      answer = refused(500, e.what());
    }
    res.status = answer.status;
    res.set_content(std::move(answer.body), ContentType);
  });
  // Whatever httplib refuses by itself (other methods, malformed requests)
  // still gets a readable page.
  server->set_error_handler([](const httplib::Request&, httplib::Response& res) {
    if (res.body.empty()) {
      const Answer answer = refused(res.status, "请求无法处理");
      res.set_content(answer.body, ContentType);
    }
  });
  // httplib's default also sets SO_REUSEPORT, which would let a second
  // service share a port that is already taken instead of failing to bind.
  server->set_socket_options([](socket_t sock) {
    int yes = 1;
    ::setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  server->set_payload_max_length(d.options.limits.maxRequestBytes);
  // Fewer new connections (and TLS handshakes) per client; an idle one is
  // still closed after the keep-alive time-out.
  server->set_keep_alive_max_count(100);
  if (d.options.log) {
    server->set_logger(
        [&d](const httplib::Request& req, const httplib::Response& res) { d.log(req, res); });
  }

  int bound = -1;
  if (d.options.port == 0) {
    // With port 0, bind_to_any_port's return value is taken as the port; 0 or less is treated as
    // failure below.
    bound = server->bind_to_any_port(d.options.host);
  } else if (server->bind_to_port(d.options.host, d.options.port)) {
    bound = d.options.port;
  }
  if (bound <= 0 || !server->widenBacklog()) {
    d.error = "cannot listen on " + d.options.host + ":" + std::to_string(d.options.port);
    return false;
  }
  d.tls = server->tls();
  d.port = bound;
  d.server = std::move(server);
  // Reset before the thread starts so the wait below does not see the flag left by an earlier run.
  d.listenEnded = false;
  d.thread = std::thread([&d] {
    d.server->listen_after_bind();
    d.listenEnded = true;
  });
  // stop() only reaches a server that has entered its loop.
  while (!d.server->is_running() && !d.listenEnded) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

void ReferenceService::stop() {
  Impl& d = *impl_;
  if (!d.server) return;
  d.server->stop();
  if (d.thread.joinable()) d.thread.join();
  // After stop the port reads 0, while the loaded data, the members and the tls flag are kept for
  // the next start().
  d.server.reset();
  d.port = 0;
}

int ReferenceService::port() const { return impl_->port; }

std::string ReferenceService::baseUrl() const {
  return (impl_->tls ? "https://" : "http://") + reachableHost(impl_->options.host) + ":" +
         std::to_string(impl_->port);
}

std::string ReferenceService::errorText() const { return impl_->error; }

}  // namespace rongfan::service
