// The real browser (QtWebEngine, offscreen) against a server on 127.0.0.1.
#include "platform/web_browser.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "core/gbk.h"
#include "reference_service.h"
#include "support/recording_dialogs.h"

namespace rongfan::platform {
namespace {

// The first page of a process starts the engine, which is slow on a small
// machine; no single wait should need more.
constexpr int kWaitMs = 20000;

// Pages in GBK, as the service sends them. "/slow.htm" answers only when the
// test lets it (or after a few seconds), so a load of it can be stopped midway.
class PageServer {
 public:
  PageServer() {
    server_.set_logger([this](const httplib::Request& req, const httplib::Response&) {
      std::lock_guard lock(mutex_);
      paths_.push_back(req.path);
    });
    const auto page = [this](const char* path, const std::string& utf8) {
      server_.Get(path,
                  [body = core::utf8ToGbk(utf8)](const httplib::Request&, httplib::Response& res) {
                    res.set_content(body, "text/html; charset=gbk");
                  });
    };
    page("/text.htm", "<html><body><p>上证指数</p><p>second line</p></body></html>");
    page("/blank.htm", "");
    page("/opener.htm",
         "<html><body>opener<script>window.open('/target.htm');</script></body></html>");
    page("/target.htm", "<html><body>target page</body></html>");
    page("/dialogs.htm",
         "<html><body><script>alert('提醒已保存');"
         "document.write('answered ' + confirm('删除这条提醒吗？') + ' ' +"
         "               prompt('您的手机号', '139'));"
         "</script></body></html>");
    // The language asked for, as the server heard it and as the page's
    // scripts read it.
    server_.Get("/language.htm", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content("<html><body><p>" + req.get_header_value("Accept-Language") +
                          "</p><p><script>document.write(navigator.language)</script></p>"
                          "</body></html>",
                      "text/html; charset=utf-8");
    });
    server_.Get("/slow.htm", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(mutex_);
      released_.wait_for(lock, std::chrono::seconds(5), [this] { return release_; });
      res.set_content("late", "text/html");
    });
    // One request a connection: the engine keeps idle connections open, and
    // stopping the server would wait for them to time out.
    server_.set_keep_alive_max_count(1);
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
  }
  ~PageServer() {
    releaseSlowPages();
    server_.stop();
    thread_.join();
  }
  QString url(const char* path) const {
    return QStringLiteral("http://127.0.0.1:%1%2").arg(port_).arg(QString::fromUtf8(path));
  }
  bool requested(const std::string& path) {
    std::lock_guard lock(mutex_);
    return std::find(paths_.begin(), paths_.end(), path) != paths_.end();
  }
  std::size_t requestCount() {
    std::lock_guard lock(mutex_);
    return paths_.size();
  }
  void releaseSlowPages() {
    std::lock_guard lock(mutex_);
    release_ = true;
    released_.notify_all();
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::condition_variable released_;
  bool release_ = false;
  std::vector<std::string> paths_;
};

// A port of 127.0.0.1 that nothing listens on.
int closedPort() {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), length);
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

struct Notification {
  int readyState;
  QString text;
  QString body;
};

class WebBrowserTest : public testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new PageServer; }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    browser_ = std::make_unique<WebBrowser>(nullptr, &dialogs_);
    browser_->setSilent(true);
    browser_->resize(800, 600);
    QObject::connect(browser_.get(), &BrowserView::statusTextChange, [this](const QString& text) {
      seen_.push_back({browser_->readyState(), text, browser_->bodyText()});
    });
  }

  // Runs the event loop until the condition holds, waking on the browser's
  // notifications; false on time-out.
  bool waitUntil(const std::function<bool()>& done) {
    if (done()) return true;
    QEventLoop loop;
    QTimer timeout;
    timeout.setSingleShot(true);
    QObject::connect(&timeout, &QTimer::timeout, &loop, &QEventLoop::quit);
    const auto check = [&] {
      if (done()) loop.quit();
    };
    QObject::connect(browser_.get(), &BrowserView::statusTextChange, &loop, check);
    // Queued: the condition may be set by another handler of the same signal.
    QObject::connect(browser_.get(), &BrowserView::newWindow, &loop, check, Qt::QueuedConnection);
    timeout.start(kWaitMs);
    loop.exec();
    return done();
  }

  bool complete() {
    return waitUntil([this] { return browser_->readyState() == BrowserView::Complete; });
  }

  bool load(const QString& url) {
    browser_->navigate(url);
    return complete();
  }

  static PageServer* server_;
  test::RecordingDialogs dialogs_;
  std::unique_ptr<WebBrowser> browser_;
  std::vector<Notification> seen_;
};

PageServer* WebBrowserTest::server_ = nullptr;

TEST_F(WebBrowserTest, AboutPageShowsItsTextLocallyWithLineBreaks) {
  const std::size_t requestsBefore = server_->requestCount();
  const QString address = QStringLiteral("about:请稍等。。。<br>第二行 <b>&amp;");
  ASSERT_TRUE(load(address));
  // Only "<br>" is markup; everything else is shown as written.
  EXPECT_EQ(browser_->bodyText(), QStringLiteral("请稍等。。。\n第二行 <b>&amp;"));
  EXPECT_EQ(browser_->locationUrl(), address);
  EXPECT_EQ(server_->requestCount(), requestsBefore);
}

// What the login probe relies on: at every notification at 3 or 4 the body
// text is already that of the new page.
TEST_F(WebBrowserTest, BodyTextIsKnownAtEveryInteractiveOrCompleteNotification) {
  ASSERT_TRUE(load(QStringLiteral("about:稍等")));
  seen_.clear();
  browser_->navigate(server_->url("/text.htm"));
  // The page being left no longer counts as complete.
  EXPECT_EQ(browser_->readyState(), BrowserView::Loading);
  ASSERT_TRUE(complete());

  const QString text = QStringLiteral("上证指数\n\nsecond line");
  EXPECT_EQ(browser_->bodyText(), text);
  EXPECT_EQ(browser_->locationUrl(), server_->url("/text.htm"));
  ASSERT_FALSE(seen_.empty());
  EXPECT_EQ(seen_.front().readyState, BrowserView::Loading);
  EXPECT_EQ(seen_.back().text, WebBrowser::kDoneText);
  for (std::size_t i = 0; i < seen_.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(seen_[i].readyState, seen_[i - 1].readyState) << i;
    }
    if (seen_[i].readyState >= BrowserView::Interactive) {
      EXPECT_EQ(seen_[i].body, text) << i;
    }
  }

  // The same address again, as a refresh does, loads again.
  seen_.clear();
  ASSERT_TRUE(load(server_->url("/text.htm")));
  EXPECT_EQ(seen_.front().readyState, BrowserView::Loading);
  EXPECT_EQ(browser_->bodyText(), text);
}

TEST_F(WebBrowserTest, EmptyPageReadsAsEmptyAndFailedLoadDoesNot) {
  // The login's network probe, against the reference service.
  service::ServiceOptions options;
  options.port = 0;
  service::ReferenceService service(options);
  ASSERT_TRUE(service.start()) << service.errorText();
  ASSERT_TRUE(load(QString::fromStdString(service.baseUrl() + "/blank.htm?111")));
  EXPECT_EQ(browser_->bodyText(), QString());
  EXPECT_EQ(seen_.back().text, WebBrowser::kDoneText);

  ASSERT_TRUE(load(QStringLiteral("http://127.0.0.1:%1/blank.htm?111").arg(closedPort())));
  EXPECT_FALSE(browser_->bodyText().isEmpty());
  EXPECT_EQ(seen_.back().text, WebBrowser::kFailedText);
}

TEST_F(WebBrowserTest, StopEndsTheLoadAndLeavesNothingBehindForTheNextOne) {
  ASSERT_TRUE(load(QStringLiteral("about:稍等")));
  seen_.clear();
  browser_->navigate(server_->url("/slow.htm"));
  ASSERT_TRUE(waitUntil([this] { return !seen_.empty(); }));
  ASSERT_EQ(browser_->readyState(), BrowserView::Loading);
  browser_->stop();
  ASSERT_TRUE(complete());
  EXPECT_EQ(seen_.back().text, WebBrowser::kFailedText);
  EXPECT_EQ(browser_->bodyText(), QStringLiteral("稍等"));

  // Stop, then at once the next page, as the login probe does.
  browser_->navigate(QStringLiteral("about:x"));
  browser_->stop();
  ASSERT_TRUE(load(server_->url("/blank.htm?111")));
  EXPECT_EQ(browser_->bodyText(), QString());
  server_->releaseSlowPages();
}

TEST_F(WebBrowserTest, BackAndForwardMoveInTheHistoryAndRaiseAtItsEnds) {
  EXPECT_THROW(browser_->goBack(), BrowserError);
  EXPECT_THROW(browser_->goForward(), BrowserError);
  ASSERT_TRUE(load(QStringLiteral("about:first")));
  EXPECT_THROW(browser_->goBack(), BrowserError);
  ASSERT_TRUE(load(server_->url("/text.htm")));
  EXPECT_THROW(browser_->goForward(), BrowserError);

  browser_->goBack();
  ASSERT_TRUE(waitUntil([this] {
    return browser_->readyState() == BrowserView::Complete &&
           browser_->locationUrl() == QStringLiteral("about:first");
  }));
  EXPECT_EQ(browser_->bodyText(), QStringLiteral("first"));
  EXPECT_THROW(browser_->goBack(), BrowserError);

  browser_->goForward();
  ASSERT_TRUE(waitUntil([this] {
    return browser_->readyState() == BrowserView::Complete &&
           browser_->locationUrl() == server_->url("/text.htm");
  }));
}

TEST_F(WebBrowserTest, WindowOpenIsReportedWithItsAddressAndCanBeCancelled) {
  QStringList reported;
  QObject::connect(browser_.get(), &BrowserView::newWindow, [&](const QString& url, bool* cancel) {
    reported << url;
    *cancel = true;
  });
  ASSERT_TRUE(load(server_->url("/opener.htm")));
  ASSERT_TRUE(waitUntil([&] { return !reported.isEmpty(); }));
  EXPECT_EQ(reported, QStringList{server_->url("/target.htm")});
  // Cancelled: nothing was fetched and the page stays.
  EXPECT_FALSE(server_->requested("/target.htm"));
  EXPECT_EQ(browser_->locationUrl(), server_->url("/opener.htm"));
}

TEST_F(WebBrowserTest, WindowNobodyCancelsOpensInPlace) {
  bool reported = false;
  QObject::connect(browser_.get(), &BrowserView::newWindow,
                   [&](const QString&, bool*) { reported = true; });
  ASSERT_TRUE(load(server_->url("/opener.htm")));
  ASSERT_TRUE(waitUntil([this] {
    return browser_->readyState() == BrowserView::Complete &&
           browser_->locationUrl() == server_->url("/target.htm");
  }));
  EXPECT_TRUE(reported);
  EXPECT_EQ(browser_->bodyText(), QStringLiteral("target page"));
}

// The browser speaks Chinese whatever the system's language: pages are asked
// for in zh-CN, and the engine's own page for a refused connection is Chinese.
TEST_F(WebBrowserTest, PagesAreAskedForInChineseAndErrorPagesAreChinese) {
  ASSERT_TRUE(load(server_->url("/language.htm")));
  const QStringList lines = browser_->bodyText().split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  ASSERT_EQ(lines.size(), 2) << browser_->bodyText().toStdString();
  EXPECT_TRUE(lines[0].startsWith(QStringLiteral("zh-CN"))) << lines[0].toStdString();
  EXPECT_EQ(lines[1], QStringLiteral("zh-CN"));

  ASSERT_TRUE(load(QStringLiteral("http://127.0.0.1:%1/").arg(closedPort())));
  EXPECT_EQ(seen_.back().text, WebBrowser::kFailedText);
  EXPECT_TRUE(browser_->bodyText().contains(QStringLiteral("无法访问此网站")))
      << browser_->bodyText().toStdString();
}

// The service's pages tell and ask their users things: silent mode keeps
// their dialogs, shown as the program's boxes, and the answers reach the page.
TEST_F(WebBrowserTest, SilentPageShowsItsDialogsAsTheProgramsBoxes) {
  struct Case {
    const char* name;
    bool confirmed;
    std::optional<QString> typed;  // nullopt: the prompt is cancelled
    QString body;
  };
  const Case cases[] = {
      {"answered", true, QStringLiteral("13912345678"),
       QStringLiteral("answered true 13912345678")},
      {"refused and cancelled", false, std::nullopt, QStringLiteral("answered false null")},
  };
  ASSERT_TRUE(browser_->silent());
  const QString title = QString::fromUtf8(kProgramTitle);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dialogs_.boxes.clear();
    dialogs_.answers = {c.confirmed};
    dialogs_.textAnswers = {c.typed};
    ASSERT_TRUE(load(server_->url("/dialogs.htm")));
    EXPECT_EQ(browser_->bodyText(), c.body);
    ASSERT_EQ(dialogs_.boxes.size(), 3u);
    const auto& alert = dialogs_.boxes[0];
    const auto& confirm = dialogs_.boxes[1];
    const auto& prompt = dialogs_.boxes[2];
    EXPECT_FALSE(alert.isQuestion || alert.isInput);
    EXPECT_EQ(alert.text, QStringLiteral("提醒已保存"));
    EXPECT_TRUE(confirm.isQuestion);
    EXPECT_EQ(confirm.text, QStringLiteral("删除这条提醒吗？"));
    EXPECT_TRUE(prompt.isInput);
    EXPECT_EQ(prompt.text, QStringLiteral("您的手机号"));
    EXPECT_EQ(prompt.offered, QStringLiteral("139"));
    for (const auto& box : dialogs_.boxes) EXPECT_EQ(box.title, title);
  }
}

}  // namespace
}  // namespace rongfan::platform
