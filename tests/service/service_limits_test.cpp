// The reference service facing clients that are slow, many, hostile or
// killed with it: each fault is made to happen against a real service.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <QProcessEnvironment>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "account/cipher.h"
#include "core/data_dir.h"
#include "core/gbk.h"
#include "members.h"
#include "reference_service.h"
#include "service_load.h"
#include "support/test_tls.h"

namespace rongfan::service {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

struct TempDir {
  TempDir() {
    std::string pattern = (fs::temp_directory_path() / "service_limits_XXXXXX").string();
    if (::mkdtemp(pattern.data())) path = pattern;
  }
  ~TempDir() {
    std::error_code ec;
    fs::remove_all(path, ec);
  }
  std::string path;
};

std::string loginPath(const std::string& phone, const std::string& password) {
  return "/gegu/login_yanzheng.asp?vb6=" +
         account::Encrypt(phone + "{ssp}" + password, account::LoginKey);
}

std::string changePath(const std::string& phone, const std::string& pass, const std::string& email,
                       const std::string& passNew) {
  return "/gegu/mima_xiugai_.asp?zhanghao=" + phone + "&pass=" + pass + "&email=" + email +
         "&pass_new=" + passNew;
}

// A blocking TCP connection to 127.0.0.1:port; -1 on failure.
int connectTo(int port, bool nonBlocking = false) {
  const int fd =
      ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | (nonBlocking ? SOCK_NONBLOCK : 0), 0);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(port));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int r = ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  if (r != 0 && !(nonBlocking && errno == EINPROGRESS)) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// True when the peer has closed the connection (or reset it) within `wait`.
bool closedByPeer(int fd, std::chrono::milliseconds wait) {
  pollfd p{fd, POLLIN, 0};
  char buffer[4096];
  const auto end = std::chrono::steady_clock::now() + wait;
  while (std::chrono::steady_clock::now() < end) {
    if (::poll(&p, 1, 100) <= 0) continue;
    const ssize_t n = ::recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
    if (n <= 0) return true;  // an answer (400/408) may come first; read on
  }
  return false;
}

ServiceOptions quickOptions() {
  ServiceOptions options;
  options.port = 0;
  return options;
}

// What a service with --log writes, line by line, from its threads.
struct LogLines {
  std::mutex mutex;
  std::vector<std::string> lines;

  std::function<void(std::string_view)> sink() {
    return [this](std::string_view line) {
      std::lock_guard lock(mutex);
      lines.emplace_back(line);
    };
  }

  void expectNoneHolds(const std::vector<std::string>& secrets) const {
    for (const std::string& line : lines) {
      SCOPED_TRACE(line);
      for (const std::string& secret : secrets) {
        EXPECT_EQ(line.find(secret), std::string::npos) << secret;
      }
    }
  }
};

// Connections that send a request a byte at a time, each byte well within
// any per-read time-out, never finishing: the service must cut them at its
// request deadline and answer everyone else meanwhile.
TEST(ServiceLimits, TricklingClientsAreCutAndOthersAreServedMeanwhile) {
  ServiceOptions options = quickOptions();
  options.limits.readTimeout = 1000ms;
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();

  constexpr int Tricklers = 24;  // more than processors, more than a small pool
  std::vector<int> fds;
  for (int i = 0; i < Tricklers; ++i) {
    const int fd = connectTo(service.port());
    ASSERT_GE(fd, 0);
    fds.push_back(fd);
  }
  std::atomic<bool> done{false};
  std::atomic<int> cut{0};
  std::thread trickle([&] {
    const std::string request = "GET /dapan/1210zuixin_rq.asp HTTP/1.1\r\nHost: x\r\nX-Pad: ";
    std::vector<bool> open(fds.size(), true);
    // One byte to each every 100 ms, for at most 10 s.
    for (std::size_t step = 0; step < 100 && cut < Tricklers; ++step) {
      for (std::size_t i = 0; i < fds.size(); ++i) {
        if (!open[i]) continue;
        const char byte = request[std::min(step, request.size() - 1)];
        char sink[512];
        if (::recv(fds[i], sink, sizeof sink, MSG_DONTWAIT) == 0 ||
            ::send(fds[i], &byte, 1, MSG_NOSIGNAL) != 1) {
          open[i] = false;
          ++cut;
        }
      }
      std::this_thread::sleep_for(100ms);
    }
    done = true;
  });

  httplib::Client other(service.baseUrl());
  other.set_read_timeout(10);
  const httplib::Result answer = other.Get("/houtai/rongfan_ver.asp");
  const bool servedWhileTrickling = !done;
  trickle.join();
  for (const int fd : fds) ::close(fd);

  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  EXPECT_TRUE(servedWhileTrickling);
  EXPECT_EQ(cut, Tricklers);
}

TEST(ServiceLimits, OversizedAndRangeAmplifyingRequestsAreRefused) {
  ReferenceService service(quickOptions());
  ASSERT_TRUE(service.start()) << service.errorText();
  httplib::Client http(service.baseUrl());
  const httplib::Result whole = http.Get("/dapan/txt/zhibiao.htm");
  ASSERT_TRUE(whole);
  const std::size_t size = whole->body.size();

  std::string manyRanges = "bytes=0-";
  for (int i = 1; i < 1500; ++i) manyRanges += ",0-";
  struct Case {
    const char* what;
    httplib::Headers headers;
    int status;
  };
  const Case cases[] = {
      {"one range: the whole answer", {{"Range", "bytes=0-99"}}, 200},
      {"two ranges", {{"Range", "bytes=0-99,200-299"}}, 416},
      {"1500 ranges", {{"Range", manyRanges}}, 416},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const httplib::Result answer = http.Get("/dapan/txt/zhibiao.htm", c.headers);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, c.status);
    EXPECT_LE(answer->body.size(), size);
  }

  // A head far beyond any real request: 64 KiB of headers in short lines.
  {
    const int fd = connectTo(service.port());
    ASSERT_GE(fd, 0);
    std::string head = "GET / HTTP/1.1\r\nHost: x\r\n";
    for (int i = 0; i < 4096; ++i) head += "X-A" + std::to_string(i) + ": 0123456789\r\n";
    ::send(fd, head.data(), head.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
    EXPECT_TRUE(closedByPeer(fd, 5000ms));
    ::close(fd);
  }
  const httplib::Result longUri = http.Get("/" + std::string(10000, 'a'));
  ASSERT_TRUE(longUri);
  EXPECT_EQ(longUri->status, 414);

  const httplib::Result after = http.Get("/dapan/1210zuixin_rq.asp");
  ASSERT_TRUE(after);
  EXPECT_EQ(after->status, 200);
}

TEST(ServiceLimits, FiftyClientsOfTwoHundredRequestsEachGetEveryAnswer) {
  ReferenceService service(quickOptions());
  ASSERT_TRUE(service.start()) << service.errorText();
  tools::LoadOptions load;
  load.baseUrl = service.baseUrl();
  const tools::LoadResult result = tools::runLoad(load);
  EXPECT_EQ(result.requests, 50u * 200u);
  EXPECT_EQ(result.errors, 0u) << result.firstError;
}

TEST(ServiceLimits, FailedLoginsAreLimitedPerNumberAndAddress) {
  TempDir dir;
  ASSERT_TRUE(core::writeFileAtomically(dir.path + "/m.txt", "1380\tright\n1390\tother\n"));
  ServiceOptions options = quickOptions();
  options.membersFile = dir.path + "/m.txt";
  options.failedLoginLimit = 3;
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();
  httplib::Client http(service.baseUrl());
  auto body = [&](const std::string& path) {
    const httplib::Result r = http.Get(path);
    return r ? r->body : std::string("<no answer>");
  };
  const std::string success = "\xB5\xC7\xC2\xBC\xB3\xC9\xB9\xA6";  // 登录成功 in GBK
  const std::string wrong = "\xC3\xDC\xC2\xEB\xB4\xED\xCE\xF3";    // 密码错误 in GBK

  ASSERT_NE(body(loginPath("1380", "right")).find(success), std::string::npos);
  for (int i = 0; i < 3; ++i) body(loginPath("1380", "guess" + std::to_string(i)));
  // The right password no longer helps, for this number or any other from
  // this address, nor through the password change.
  for (const std::string& path : {loginPath("1380", "right"), loginPath("1390", "other"),
                                  changePath("1380", "right", "", "x")}) {
    SCOPED_TRACE(path);
    const std::string answer = body(path);
    EXPECT_NE(answer.find(wrong), std::string::npos);
    EXPECT_EQ(answer.find(success), std::string::npos);
  }
}

// Attempts that arrive together count from their start: however many
// guesses come at once, no more than the limit are checked. Good logins
// sent at once wait for each other instead, and all get in.
TEST(ServiceLimits, AttemptsSentAtOnceAreCountedFromTheirStart) {
  TempDir dir;
  ASSERT_TRUE(core::writeFileAtomically(dir.path + "/m.txt", "1380\tright\n"));
  ServiceOptions options = quickOptions();
  options.membersFile = dir.path + "/m.txt";
  options.failedLoginLimit = 5;
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();

  constexpr int Clients = 30;
  const std::string success = core::utf8ToGbk("登录成功");
  const std::string limited = core::utf8ToGbk("失败次数过多");
  // The answers of `Clients` logins sent at once with these passwords.
  const auto atOnce = [&](auto password) {
    std::atomic<int> ready{0};
    std::vector<std::string> answers(Clients);
    std::vector<std::thread> clients;
    for (int i = 0; i < Clients; ++i) {
      clients.emplace_back([&, i] {
        httplib::Client http(service.baseUrl());
        http.set_read_timeout(60);
        ++ready;
        while (ready < Clients) std::this_thread::yield();
        const httplib::Result r = http.Get(loginPath("1380", password(i)));
        answers[static_cast<std::size_t>(i)] = r ? r->body : "no answer";
      });
    }
    for (std::thread& t : clients) t.join();
    return answers;
  };
  const auto count = [](const std::vector<std::string>& answers, const std::string& text) {
    return std::count_if(answers.begin(), answers.end(),
                         [&](const std::string& a) { return a.find(text) != std::string::npos; });
  };

  const auto good = atOnce([](int) { return std::string("right"); });
  EXPECT_EQ(count(good, success), Clients);

  const auto guesses = atOnce([](int i) { return "guess" + std::to_string(i); });
  EXPECT_EQ(count(guesses, "no answer"), 0);
  EXPECT_EQ(Clients - count(guesses, limited), 5);

  // A good login after them is refused as well.
  httplib::Client http(service.baseUrl());
  const httplib::Result r = http.Get(loginPath("1380", "right"));
  ASSERT_TRUE(r);
  EXPECT_NE(r->body.find(limited), std::string::npos);
}

TEST(ServiceLog, HoldsPathsAndStatusesButNoSecret) {
  TempDir dir;
  ASSERT_TRUE(core::writeFileAtomically(dir.path + "/m.txt", "13800000000\tPw-One\tme@x.cn\n"));
  LogLines log;
  ServiceOptions options = quickOptions();
  options.membersFile = dir.path + "/m.txt";
  options.log = true;
  options.logSink = log.sink();
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();

  const std::string goodToken = account::Encrypt("13800000000{ssp}Pw-One", account::LoginKey);
  const std::string badToken = account::Encrypt("13800000000{ssp}Guess-7", account::LoginKey);
  struct Case {
    std::string target;
    std::string logged;  // what the line shows of the target
    int status;
  };
  const Case cases[] = {
      {"/gegu/login_yanzheng.asp?vb6=" + goodToken, "/gegu/login_yanzheng.asp", 200},
      {"/gegu/login_yanzheng.asp?vb6=" + goodToken + "&from=index.asp", "/gegu/login_yanzheng.asp",
       200},
      {"/gegu/login_yanzheng.asp?vb6=" + badToken, "/gegu/login_yanzheng.asp", 200},
      {"/gegu/login_yanzheng.asp?vb6=.1.x", "/gegu/login_yanzheng.asp", 400},
      {changePath("13800000000", "Pw-One", "me@x.cn", "Pw-Two"), "/gegu/mima_xiugai_.asp", 200},
      {changePath("13800000000", "Pw-Two", "me@x.cn", "Pw-One"), "/gegu/mima_xiugai_.asp", 200},
      {"/img.asp?src=dapan", "/img.asp?src=dapan", 200},
      {"/no/such/page", "/no/such/page", 404},
  };
  httplib::Client http(service.baseUrl());
  for (const Case& c : cases) ASSERT_TRUE(http.Get(c.target));
  service.stop();

  // Lines come in the order the answers ended, which need not be the order
  // of the requests.
  ASSERT_EQ(log.lines.size(), std::size(cases));
  for (const Case& c : cases) {
    const std::string shown = " GET " + c.logged + " " + std::to_string(c.status) + " ";
    EXPECT_TRUE(std::any_of(log.lines.begin(), log.lines.end(), [&](const std::string& l) {
      return l.find(shown) != std::string::npos;
    })) << shown;
  }
  log.expectNoneHolds(
      {goodToken, badToken, "Pw-One", "Pw-Two", "Guess-7", "me@x.cn", "vb6", "pass"});
}

// Request lines the server cannot read (a password with a bare space, an
// unknown method or version, no space after the method) are answered 400,
// the connection closed (its header lines are not read as further requests)
// and logged once; the line shows none of what they carried.
TEST(ServiceLog, UnreadableRequestLinesShowNothingTheyCarried) {
  LogLines log;
  ServiceOptions options = quickOptions();
  options.limits.keepAliveTimeout = 30s;  // only the refusal closes within the test's wait
  options.log = true;
  options.logSink = log.sink();
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();

  const std::string token = account::Encrypt("13800000000{ssp}Pw-One", account::LoginKey);
  const std::string requestLines[] = {
      "GET /gegu/mima_xiugai_.asp?zhanghao=13800000000&pass=Pw-One&email=me@x.cn"
      "&pass_new=Pw Two HTTP/1.1",
      "GET /gegu/login_yanzheng.asp?vb6=" + token + " HTTP/2.0",
      "FETCH /gegu/login_yanzheng.asp?vb6=" + token + " HTTP/1.1",
      "GET/gegu/login_yanzheng.asp?vb6=" + token + " HTTP/1.1",
  };
  for (const std::string& requestLine : requestLines) {
    SCOPED_TRACE(requestLine);
    const int fd = connectTo(service.port());
    ASSERT_GE(fd, 0);
    const std::string request = requestLine + "\r\nHost: x\r\n\r\n";
    ASSERT_EQ(::send(fd, request.data(), request.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(request.size()));
    char answer[16] = {};
    ASSERT_GT(::recv(fd, answer, sizeof answer - 1, 0), 0);
    EXPECT_EQ(std::string(answer).substr(0, 12), "HTTP/1.1 400");
    EXPECT_TRUE(closedByPeer(fd, 5000ms));
    ::close(fd);
  }
  service.stop();

  ASSERT_EQ(log.lines.size(), std::size(requestLines));
  for (const std::string& line : log.lines)
    EXPECT_NE(line.find(" 400 "), std::string::npos) << line;
  log.expectNoneHolds({token, "Pw-One", "me@x.cn", "vb6", "pass"});
}

TEST(ServiceTls, ServesHttpsToClientsThatTrustItsCertificate) {
  TempDir dir;
  const test::TestCertificates mine = test::makeTestCertificates(dir.path, "service");
  const test::TestCertificates stranger = test::makeTestCertificates(dir.path, "stranger");
  ASSERT_TRUE(core::writeFileAtomically(dir.path + "/m.txt", "13800000000\tsecret\n"));
  ServiceOptions options = quickOptions();
  options.membersFile = dir.path + "/m.txt";
  options.certFile = mine.certFile;
  options.keyFile = mine.keyFile;
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();
  ASSERT_EQ(service.baseUrl().rfind("https://127.0.0.1:", 0), 0u) << service.baseUrl();

  httplib::Client trusting(service.baseUrl());
  trusting.set_ca_cert_path(mine.caFile.c_str());
  const httplib::Result login = trusting.Get(loginPath("13800000000", "secret"));
  ASSERT_TRUE(login) << httplib::to_string(login.error());
  EXPECT_NE(login->body.find("\xB5\xC7\xC2\xBC\xB3\xC9\xB9\xA6"), std::string::npos);

  httplib::Client distrusting(service.baseUrl());
  distrusting.set_ca_cert_path(stranger.caFile.c_str());
  const httplib::Result refused = distrusting.Get("/blank.htm");
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), httplib::Error::SSLServerVerification);

  // Plain HTTP to the TLS port gets nothing, and the service goes on.
  httplib::Client plain("http://127.0.0.1:" + std::to_string(service.port()));
  plain.set_read_timeout(5);
  const httplib::Result cleartext = plain.Get("/blank.htm");
  EXPECT_TRUE(!cleartext || cleartext->status >= 400);
  EXPECT_TRUE(trusting.Get("/blank.htm"));
}

// Connections to the TLS port that never begin their handshake, more than
// the service serves at once: they are cut at the request deadline, and a
// client that does speak TLS is answered meanwhile.
TEST(ServiceTls, SilentConnectionsAreCutBeforeTheirHandshake) {
  TempDir dir;
  const test::TestCertificates mine = test::makeTestCertificates(dir.path, "service");
  ServiceOptions options = quickOptions();
  options.certFile = mine.certFile;
  options.keyFile = mine.keyFile;
  options.limits.readTimeout = 1000ms;
  ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();

  std::vector<int> silent;
  for (std::size_t i = 0; i < options.limits.workers + 6; ++i) {
    const int fd = connectTo(service.port());
    ASSERT_GE(fd, 0);
    silent.push_back(fd);
  }
  httplib::Client trusting(service.baseUrl());
  trusting.set_ca_cert_path(mine.caFile.c_str());
  trusting.set_read_timeout(20);
  trusting.set_connection_timeout(20);
  const httplib::Result answer = trusting.Get("/blank.htm");
  ASSERT_TRUE(answer) << httplib::to_string(answer.error());
  EXPECT_EQ(answer->status, 200);
  for (const int fd : silent) {
    EXPECT_TRUE(closedByPeer(fd, 20000ms));
    ::close(fd);
  }
}

// The service as its own process, for what only a process can show: a
// listen queue while it is stopped, and a kill in the middle of a write.
class ServiceProcess {
 public:
  ServiceProcess(const QStringList& args, const QProcessEnvironment& env) {
    process_.setProcessEnvironment(env);
    process_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process_.start(QStringLiteral(RONGFAN_SERVICE_BIN), QStringList{"--port", "0"} + args);
    QByteArray out;
    while (!out.contains('\n') && process_.waitForReadyRead(20000)) out += process_.readAll();
    const qsizetype colon = out.lastIndexOf(':', out.indexOf(" ("));
    if (colon > 0) port_ = out.mid(colon + 1, out.indexOf(" (") - colon - 1).toInt();
  }
  ~ServiceProcess() { kill(SIGKILL); }
  int port() const { return port_; }
  void signal(int sig) { ::kill(static_cast<pid_t>(process_.processId()), sig); }
  void kill(int sig) {
    if (process_.state() == QProcess::NotRunning) return;
    signal(sig);
    process_.waitForFinished(20000);
  }

 private:
  QProcess process_;
  int port_ = 0;
};

QProcessEnvironment serviceEnvironment(const std::string& dir) {
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert("XDG_DATA_HOME", QString::fromStdString(dir + "/data"));
  env.insert("TMPDIR", QString::fromStdString(dir + "/tmp"));
  return env;
}

// While the service does not accept (stopped), the kernel keeps completed
// connections in its listen queue; a short queue would drop the rest, and
// their clients would wait a second for the retry.
TEST(ServiceProcessTest, ListenQueueHoldsManyPendingConnections) {
  TempDir dir;
  ServiceProcess service({"--db", ":memory:"}, serviceEnvironment(dir.path));
  ASSERT_GT(service.port(), 0);
  service.signal(SIGSTOP);

  constexpr int Clients = 150;
  std::vector<int> fds;
  for (int i = 0; i < Clients; ++i) fds.push_back(connectTo(service.port(), true));
  std::set<int> connected;
  for (int round = 0; round < 30 && connected.size() < 128; ++round) {
    std::vector<pollfd> polls;
    for (const int fd : fds) {
      if (fd >= 0 && !connected.count(fd)) polls.push_back({fd, POLLOUT, 0});
    }
    ::poll(polls.data(), polls.size(), 100);
    for (const pollfd& p : polls) {
      int error = 0;
      socklen_t len = sizeof error;
      if ((p.revents & POLLOUT) && ::getsockopt(p.fd, SOL_SOCKET, SO_ERROR, &error, &len) == 0 &&
          error == 0) {
        connected.insert(p.fd);
      }
    }
  }
  service.signal(SIGCONT);
  for (const int fd : fds) ::close(fd);
  EXPECT_GE(connected.size(), 128u);

  httplib::Client http("http://127.0.0.1:" + std::to_string(service.port()));
  const httplib::Result answer = http.Get("/blank.htm");
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
}

// The service as `make run` starts it (scripts/run.sh): the demo member of
// the README, imported from data/demo_members.txt into a database, logs in;
// a password changed while trying the program survives the next start,
// which imports the same file again.
TEST(ServiceProcessTest, TheReadmesDemoMemberLogsInAsMakeRunStartsTheService) {
  TempDir dir;
  const QStringList args = {"--db", QString::fromStdString(dir.path + "/build/service/members.db"),
                            "--members",
                            QStringLiteral(RONGFAN_SOURCE_DIR "/data/demo_members.txt")};
  const auto answer = [](const ServiceProcess& service, const std::string& path) {
    httplib::Client http("http://127.0.0.1:" + std::to_string(service.port()));
    const httplib::Result r = http.Get(path);
    return r ? core::gbkToUtf8(r->body) : std::string("no answer");
  };
  {
    ServiceProcess service(args, serviceEnvironment(dir.path));
    ASSERT_GT(service.port(), 0);
    EXPECT_NE(answer(service, loginPath("13800138000", "123456")).find("登录成功"),
              std::string::npos);
    EXPECT_NE(answer(service, changePath("13800138000", "123456", "demo@rongfan.example", "654321"))
                  .find("修改成功"),
              std::string::npos);
    service.kill(SIGTERM);
  }
  ServiceProcess again(args, serviceEnvironment(dir.path));
  ASSERT_GT(again.port(), 0);
  EXPECT_NE(answer(again, loginPath("13800138000", "654321")).find("登录成功"), std::string::npos);
  EXPECT_NE(answer(again, loginPath("13800138000", "123456")).find("密码错误"), std::string::npos);
}

int sqliteIntegrity(const std::string& path, std::string& result) {
  sqlite3* db = nullptr;
  int rc = sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
  sqlite3_stmt* stmt = nullptr;
  if (rc == SQLITE_OK) rc = sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr);
  if (rc == SQLITE_OK && sqlite3_step(stmt) == SQLITE_ROW) {
    result = reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
  }
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rc;
}

unsigned modeOf(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

// SIGKILL at varied moments while password changes are being written: the
// database stays whole, holds one of the two passwords, and no copy of the
// member data is left anywhere (the folder or the temporary folder).
TEST(ServiceProcessTest, KilledDuringPasswordChangesLeavesOneWholePrivateDatabase) {
  TempDir dir;
  fs::create_directories(dir.path + "/tmp");
  ASSERT_TRUE(core::writeFileAtomically(dir.path + "/m.txt", "13800000000\tpa\n"));
  const std::string dbDir = dir.path + "/data/rongfan-service";  // the default place
  const std::string db = dbDir + "/members.db";
  std::string current = "pa";

  for (int trial = 0; trial < 5; ++trial) {
    SCOPED_TRACE(trial);
    ServiceProcess service({"--members", QString::fromStdString(dir.path + "/m.txt")},
                           serviceEnvironment(dir.path));
    ASSERT_GT(service.port(), 0);

    std::mutex mutex;
    std::condition_variable changed;
    int changes = 0;
    std::thread client([&, from = current]() mutable {
      httplib::Client http("http://127.0.0.1:" + std::to_string(service.port()));
      http.set_read_timeout(20);
      for (int i = 0; i < 200; ++i) {
        const std::string to = from == "pa" ? "pb" : "pa";
        const httplib::Result r = http.Get(changePath("13800000000", from, "", to));
        if (!r) return;  // killed
        from = to;
        std::lock_guard lock(mutex);
        ++changes;
        changed.notify_all();
      }
    });
    {
      std::unique_lock lock(mutex);
      changed.wait_for(lock, 30s, [&] { return changes > trial; });
    }
    // Into the next change, a little further each trial.
    std::this_thread::sleep_for(std::chrono::milliseconds(trial * 13));
    service.kill(SIGKILL);
    client.join();
    ASSERT_GT(changes, trial);

    std::string integrity;
    ASSERT_EQ(sqliteIntegrity(db, integrity), SQLITE_OK);
    EXPECT_EQ(integrity, "ok");
    MemberStore store(db);
    const bool isA = store.checkLogin("13800000000", "pa") == LoginCheck::Success;
    const bool isB = store.checkLogin("13800000000", "pb") == LoginCheck::Success;
    EXPECT_NE(isA, isB);
    current = isA ? "pa" : "pb";
  }

  EXPECT_EQ(modeOf(dir.path + "/data"), 0700u);
  EXPECT_EQ(modeOf(dbDir), 0700u);
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dbDir)) {
    names.insert(entry.path().filename().string());
    EXPECT_EQ(modeOf(entry.path().string()), 0600u) << entry.path();
  }
  const std::set<std::string> allowed = {"members.db", "members.db-wal", "members.db-shm"};
  for (const std::string& name : names) EXPECT_TRUE(allowed.count(name)) << name;
  EXPECT_TRUE(fs::is_empty(dir.path + "/tmp"));
}

}  // namespace
}  // namespace rongfan::service
