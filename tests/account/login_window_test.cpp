/*
 * Drives the login window end to end against the reference service, or against a small local HTTP
 * server when an answer must be fixed. Browser loads are advanced by hand, message boxes are
 * recorded and settings are held in memory. Each test builds a fresh program through makeWindow,
 * disables Timer1 and Timer3, and then calls the window's timer and click handlers directly in the
 * order a real run would fire them. This lets the network check, its retries, the automatic
 * decision on Timer11 and the member, guest and built-in logins be stepped one tick at a time.
 * Results are read from the status label, the recorded dialogs, the program's login fields, the
 * remembered settings and which registered windows are visible.
 */
#include "account/login_window.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QTest>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "account/login_answer.h"
#include "core/gbk.h"
#include "platform/http_transfer.h"
#include "reference_service.h"
#include "shell/program.h"
#include "shell/tray_window.h"
#include "support/fake_browser.h"
#include "support/memory_settings.h"
#include "support/recording_dialogs.h"
#include "support/test_tls.h"
#include "support/tray_availability.h"
#include "support/window_test.h"
#include "ui/placeholder_edit.h"
#include "ui/signal_label.h"
#include "ui/vb_timer.h"
#include "ui/wait.h"

namespace rongfan::account {
namespace {

using test::FakeBrowser;
using namespace std::chrono_literals;

// Matches the first line SetUp writes to members.txt, so the reference service accepts this pair.
const std::string kMember = "13912345678";
const std::string kMemberPassword = "pass&1";
const std::string kExempt = "13800000000";  // in the members file without a password
// Status texts compared verbatim across tests; kChecking can carry Timer2's dots around it, which
// is why the retry test also uses contains().
const QString kChecking = QStringLiteral("正在检查网络状态");
const QString kTimedOutRetry = QStringLiteral("网络状态超时, 3秒后重试");
const QString kUnreachable = QStringLiteral("无法访问服务器，请检查网络");

using test::MemorySettings;

// Answers the login check with a fixed body (sent in GBK) and keeps the last vb6 it got.
class CannedLoginServer {
 public:
  // Binding the port before the listener thread starts makes host() valid at once. The loop then
  // waits up to five seconds for is_running, so the window's first request is not sent before the
  // server accepts it.
  explicit CannedLoginServer(std::string answer) {
    server_.Get("/gegu/login_yanzheng.asp",
                [this, answer](const httplib::Request& req, httplib::Response& res) {
                  {
                    // The handler runs on the server's thread, so token_ is shared with token() on
                    // the test thread only under mutex_.
                    const std::lock_guard lock(mutex_);
                    token_ = req.get_param_value("vb6");
                  }
                  // The answer is converted from UTF-8 to GBK before sending; an empty answer
                  // stays an empty body, which the window reports as NoAnswer.
                  res.set_content(core::utf8ToGbk(answer), "text/html");
                });
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  // stop() has to come first: listen_after_bind keeps the thread busy until the server stops, so
  // join() alone would not return.
  ~CannedLoginServer() {
    server_.stop();
    thread_.join();
  }
  // Host and port without a scheme, the form makeWindow passes on as the service host.
  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // The last vb6 parameter the server received; it stays empty until a request arrives.
  std::string token() {
    const std::lock_guard lock(mutex_);
    return token_;
  }

 private:
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::string token_;
};

// The login window over a scripted browser (its loads advance by hand),
// recorded message boxes, settings in memory, the real tray and stand-ins for
// the windows it opens. The reference service knows two members.
class LoginWindowTest : public test::WindowTest {
 protected:
  void SetUp() override {
    // A fatal failure in the base setup stops here, before any file is written or the service is
    // started.
    ASSERT_NO_FATAL_FAILURE(WindowTest::SetUp());
    const QString members = dataPath("members.txt");
    QFile file(members);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Two members: the member with a password and a further field, then the exempt number with an
    // empty password.
    file.write((kMember + "\t" + kMemberPassword + "\tm@example.cn\n" + kExempt + "\t\n").c_str());
    file.close();
    service::ServiceOptions options;
    options.membersFile = members.toStdString();
    ASSERT_TRUE(startService(options));
  }

  // Each call builds a new program over a fresh in-memory settings store seeded with remembered,
  // so a test may call it more than once, as the keyring and TLS tests do. The configuration fixes
  // the support contact, the exempt number and the built-in code rf that the expected messages and
  // checks rely on.
  login& makeWindow(const std::string& host, QMap<QString, QString> remembered = {},
                    const std::string& caBundle = "") {
    auto memory = std::make_unique<MemorySettings>();
    memory->values = std::move(remembered);
    // settings keeps only a raw pointer; ownership of the store moves into services on the next
    // lines.
    settings = memory.get();
    shell::Services services;
    services.settings = std::move(memory);
    shell::Configuration config = configuration(host);
    config.RegistrationHost = "reg.example:81";
    config.SupportContact = "555";
    config.ExemptPhoneNumber = kExempt;
    config.BuiltinAccountCode = "rf";
    config.CaBundle = caBundle;
    // With the Manual pace a browser load finishes only when a test calls finishLoad.
    makeProgram(config, FakeBrowser::Pace::Manual, std::move(services));
    program->registerWindowClass<login>("login");
    program->registerWindowClass<shell::tray>("tray");
    program->registerWindow("main_zhishu", [](shell::Program&) -> QWidget* { return new QWidget; });
    program->registerWindow("main_jilu1", [](shell::Program&) -> QWidget* {
      auto* web = new QWidget;
      (new QLineEdit(web))->setObjectName("Text1");
      return web;
    });
    program->registerWindow("login_zhuce", [this](shell::Program&) -> QWidget* {
      auto* change = new QWidget;
      auto* mode = new ui::SignalLabel(QStringLiteral("xiugai"), change);
      mode->setObjectName("Label10");
      QObject::connect(mode, &ui::SignalLabel::changed,
                       [this](const QString& text) { modeWords << text; });
      return change;
    });

    login& window = *program->windowAs<login>("login");
    // dynamic_cast yields null if WebBrowser1 is not the scripted browser, and this check reports
    // that.
    browser = dynamic_cast<FakeBrowser*>(window.WebBrowser1);
    EXPECT_NE(browser, nullptr);
    // The remembered login arrives from the secret store a moment later.
    EXPECT_TRUE(
        ui::waitUntil([&window] { return !window.loadingRememberedLogin(); }, &window, 10000));
    return window;
  }

  // The timers that nothing restarts; the tests tick them by hand.
  static void holdTimers(login& window) {
    // Disabled so neither timer starts a probe or counts a retry by itself while a test calls the
    // handlers.
    window.Timer1->setEnabled(false);
    window.Timer3->setEnabled(false);
  }

  static void fill(login& window, const std::string& phone, const std::string& password) {
    window.Text1->setText(QString::fromStdString(phone));
    window.Text2->setText(QString::fromStdString(password));
  }

  // Ticks Timer2 through a whole network check that never succeeds.
  static void tickToTimeOut(login& window) {
    // Sixteen ticks, because the retry test shows that fifteen leave the check running and the
    // sixteenth declares the timeout.
    for (int tick = 0; tick < 16; ++tick) window.Timer2_Timer();
  }

  // The page the network check navigates to; probes() counts visits to it to tell how many checks
  // have run.
  QString probeUrl() const {
    return QStringLiteral("http://") + QString::fromStdString(program->config().ServiceHost) +
           QStringLiteral("/blank.htm?111");
  }
  qsizetype probes() const { return browser->navigations.count(probeUrl()); }
  bool visible(const std::string& name) const {
    // existingWindow is used so that asking does not create the window; a window never made counts
    // as not visible.
    QWidget* window = program->existingWindow(name);
    return window != nullptr && window->isVisible();
  }
  QString textForm() const {
    // The tray's Text_form holds the name of the window the login last handed over to, such as
    // main_zhishu after a login.
    return program->existingWindow("tray")->findChild<QLineEdit*>("Text_form")->text();
  }
  // Remembered login values live under the Data group, as the keys Data/Username and Data/Password
  // seeded by makeWindow show.
  QString remembered(const char* key) const { return settings->value("Data", key); }

  MemorySettings* settings = nullptr;
  QStringList modeWords;  // what login_zhuce's Label10 was set to
};

// err.txt is truncated to zero bytes at load even when an earlier run left text in it. The test
// then checks the window's shape, captions, placeholders, start page and both timers before a
// single Timer1 tick.
TEST_F(LoginWindowTest, LoadWritesTheMarkerAndStartsTheCheckHalfASecondLater) {
  QFile old(dataPath("err.txt"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("left from an earlier run");
  old.close();

  login& window = makeWindow(serviceHost());
  EXPECT_TRUE(QFile::exists(dataPath("err.txt")));
  EXPECT_EQ(QFile(dataPath("err.txt")).size(), 0);

  // An ellipse filling the box (5, 30)-(400, 300), give or take the
  // rasterisation of its edge; the box's corners are cut away.
  const QRegion shape = window.mask();
  EXPECT_TRUE(QRect(5, 30, 395, 270).contains(shape.boundingRect())) << shape.boundingRect().y();
  EXPECT_GE(shape.boundingRect().width(), 393);
  EXPECT_GE(shape.boundingRect().height(), 268);
  EXPECT_TRUE(shape.contains(QPoint(202, 165)));
  // Both points lie inside the bounding box but outside the ellipse, near opposite corners.
  EXPECT_FALSE(shape.contains(QPoint(12, 36)));
  EXPECT_FALSE(shape.contains(QPoint(392, 292)));
  EXPECT_EQ(window.width(), 403);  // 6045 twips
  EXPECT_EQ(window.Label7->text(), QStringLiteral("V3.5"));
  EXPECT_EQ(window.Label6->text(), QStringLiteral("游客"));
  EXPECT_TRUE(window.Text1->holdsPlaceholder());
  EXPECT_EQ(window.Text2->text(), QStringLiteral("请在此处输入密码"));
  EXPECT_TRUE(window.Text2->isPasswordMode());
  EXPECT_EQ(window.diyici->text(), QStringLiteral("y"));
  EXPECT_TRUE(browser->silent());
  EXPECT_EQ(browser->navigations, QStringList{QStringLiteral("about:稍等")});
  EXPECT_EQ(window.Label8->text(), kChecking);
  EXPECT_FALSE(window.Label8->isHidden());
  EXPECT_TRUE(window.Timer1->isTicking());
  EXPECT_EQ(window.Timer1->interval(), 500);
  EXPECT_TRUE(window.Timer3->isTicking());
  EXPECT_EQ(window.Timer3->interval(), 4000);

  // One Timer1 tick disables Timer1, shows a second wait page and navigates to the probe. It then
  // starts Timer2 at 500 ms to watch the probe.
  window.Timer1_Timer();
  EXPECT_FALSE(window.Timer1->isEnabled());
  EXPECT_EQ(browser->navigations, (QStringList{QStringLiteral("about:稍等"),
                                               QStringLiteral("about:请稍等"), probeUrl()}));
  EXPECT_EQ(window.Timer2->interval(), 500);
  EXPECT_TRUE(window.Timer2->isTicking());
}

// Drawn at twice the density, the ellipse's edge blends into the transparent
// corners instead of stepping, and stays inside the mask that gives the
// window its shape.
TEST_F(LoginWindowTest, EllipseEdgeIsSmoothAtTwiceTheDensity) {
  login& window = makeWindow(serviceHost());
  ASSERT_TRUE(window.smoothEdge());  // the offscreen desktop shows transparency
  // Twice the window's size with a device pixel ratio of 2, so render works in logical coordinates
  // while the antialiased edge shows as partial alpha in device pixels.
  QImage image(window.size() * 2, QImage::Format_ARGB32_Premultiplied);
  image.setDevicePixelRatio(2);
  image.fill(Qt::transparent);
  // Rendering a masked widget starts at the mask's corner: put that where it is.
  const QRegion shape = window.mask();
  window.render(&image, shape.boundingRect().topLeft(), QRegion(), QWidget::DrawWindowBackground);
  int blended = 0;
  int outside = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      const int alpha = qAlpha(image.pixel(x, y));
      if (alpha > 0 && alpha < 255) ++blended;
      // Halving x and y maps a device pixel back to the logical point the mask is defined in; any
      // painted pixel outside the mask is counted.
      if (alpha > 0 && !shape.contains(QPoint(x / 2, y / 2))) ++outside;
    }
  }
  // Around an ellipse of 395 by 270 pixels, 1,700 or so device pixels.
  EXPECT_GT(blended, 1000);
  EXPECT_EQ(outside, 0);
  EXPECT_EQ(qAlpha(image.pixel(2 * 12, 2 * 36)), 0);      // a corner of the box
  EXPECT_EQ(qAlpha(image.pixel(2 * 202, 2 * 165)), 255);  // the middle
}
// Every case makes a fresh window. A remembered user without a password, or a password without a
// user, leaves both boxes at their placeholders.
TEST_F(LoginWindowTest, RememberedLoginNeedsBothValues) {
  struct Case {
    QString user;
    QString password;
    bool filled;
  };
  const Case cases[] = {
      {QString::fromStdString(kMember), "", false},
      {"", "secret", false},
      {QString::fromStdString(kMember), "secret", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.user.toStdString() + " / " + c.password.toStdString());
    login& window =
        makeWindow(serviceHost(), {{"Data/Username", c.user}, {"Data/Password", c.password}});
    holdTimers(window);
    if (c.filled) {
      EXPECT_EQ(window.Text1->text(), c.user);
      EXPECT_EQ(window.Text2->text(), c.password);
      continue;
    }
    EXPECT_TRUE(window.Text1->holdsPlaceholder());
    EXPECT_TRUE(window.Text2->holdsPlaceholder());
    // Nothing to log in with: the decision only asks for a login.
    window.Timer11_Timer();
    EXPECT_EQ(window.Label8->text(), QStringLiteral("请登陆"));
    EXPECT_TRUE(dialogs->boxes.empty());
    // An empty token shows no login request was sent.
    EXPECT_TRUE(program->LoginToken.empty());
  }
}

TEST_F(LoginWindowTest, GoodNetworkLogsTheRememberedMemberIn) {
  login& window =
      makeWindow(serviceHost(), {{"Data/Username", QString::fromStdString(kMember)},
                                 {"Data/Password", QString::fromStdString(kMemberPassword)}});
  holdTimers(window);
  window.show();
  // Command9 starts the probe by hand. Timer11 stays off until the probe's page finishes, and then
  // ticks every second to make the automatic decision.
  window.Command9_Click();
  EXPECT_FALSE(window.Timer11->isTicking());
  browser->finishLoad();  // the probe answers with an empty page
  EXPECT_EQ(window.Label8->text(), QStringLiteral("网络状态良好"));
  EXPECT_TRUE(window.Timer11->isTicking());
  EXPECT_EQ(window.Timer11->interval(), 1000);

  // The tick disables Timer11 and logs in with the remembered pair. It then hands over to
  // main_zhishu and hides the login window.
  window.Timer11_Timer();
  EXPECT_FALSE(window.Timer11->isEnabled());
  EXPECT_TRUE(dialogs->boxes.empty()) << dialogs->texts().join('|').toStdString();
  EXPECT_EQ(window.Label8->text(), QStringLiteral("登录成功"));
  EXPECT_EQ(program->LoginUser, kMember);
  EXPECT_EQ(program->LoginLevel, "注册用户");
  EXPECT_TRUE(visible("main_zhishu"));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(textForm(), QStringLiteral("main_zhishu"));

  // The tray's "会员登录" brings the window back and keeps it from logging
  // in again by itself.
  program->windowAs<shell::tray>("tray")->menu_login_Click();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(visible("main_zhishu"));
  // diyici turning to n is what makes the next Timer11 tick leave the window alone.
  EXPECT_EQ(window.diyici->text(), QStringLiteral("n"));
  window.Timer11_Timer();
  EXPECT_TRUE(window.isVisible());
  EXPECT_FALSE(visible("main_zhishu"));
  EXPECT_EQ(window.Label8->text(), QStringLiteral("登录成功"));
}

// The automatic login is for a user who has not logged in: once a login of
// the user's own has taken them in, or while one runs, a probe that answers
// late starts none.
TEST_F(LoginWindowTest, LateProbeStartsNoLoginAfterTheUsersOwn) {
  const QMap<QString, QString> member = {
      {"Data/Username", QString::fromStdString(kMember)},
      {"Data/Password", QString::fromStdString(kMemberPassword)}};
  // Stands for a late probe: finishing the load arms Timer11, and its tick is where an automatic
  // login would start.
  const auto probeAnswers = [this](login& window) {
    browser->finishLoad();
    ASSERT_TRUE(window.Timer11->isTicking());
    window.Timer11_Timer();
  };
  {
    SCOPED_TRACE("a guest in first: no member login on 游客");
    login& window = makeWindow(serviceHost());
    holdTimers(window);
    window.show();
    window.Command9_Click();
    // A guest login before the probe answers leaves 游客 in the phone box, which the late decision
    // must not try as a member.
    window.Command1_Click();
    probeAnswers(window);
    EXPECT_TRUE(dialogs->boxes.empty()) << dialogs->texts().join('|').toStdString();
    EXPECT_EQ(window.Text1->text(), QStringLiteral("游客"));
    EXPECT_TRUE(program->LoginToken.empty());
    EXPECT_TRUE(visible("main_zhishu"));
  }
  {
    SCOPED_TRACE("a member in first: no second request");
    login& window = makeWindow(serviceHost(), member);
    holdTimers(window);
    window.show();
    window.Command9_Click();
    window.Command2_Click();
    ASSERT_EQ(program->LoginUser, kMember);
    program->LoginToken.clear();  // every request writes it
    probeAnswers(window);
    EXPECT_TRUE(program->LoginToken.empty());
    EXPECT_TRUE(dialogs->boxes.empty()) << dialogs->texts().join('|').toStdString();
  }
  {
    SCOPED_TRACE("the probe answers while a member login shows its message");
    login& window = makeWindow(serviceHost(), member);
    holdTimers(window);
    window.show();
    window.Command9_Click();
    fill(window, kMember, "wrong");
    // The late probe fires from inside the first message box, while Command2 is still reporting.
    // Only the single wrong-password message may appear, so no second login may start meanwhile.
    dialogs->onShow = [&](const test::RecordingDialogs::Box&) {
      if (dialogs->boxes.size() == 1) probeAnswers(window);
    };
    window.Command2_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("您的密码错误")});
  }
}

TEST_F(LoginWindowTest, UnreachableServiceTimesOutRetriesThreeTimesThenLogsInAnyway) {
  // Port 1 refuses both the probe (the browser's load fails) and the login.
  login& window = makeWindow("127.0.0.1:1", {{"Data/Username", QString::fromStdString(kMember)},
                                             {"Data/Password", "secret"}});
  holdTimers(window);
  // Every page load, the probe included, fails.
  browser->defaultPage.fails = true;

  window.Timer3_Timer();  // first tick: counter set, the check still runs
  window.Command9_Click();
  browser->finishLoad();
  // A failed load neither ends the check nor arms Timer11; only Timer2's ticks end it.
  EXPECT_EQ(window.Label8->text(), kChecking);
  EXPECT_FALSE(window.Timer11->isTicking());

  for (int tick = 0; tick < 15; ++tick) window.Timer2_Timer();
  EXPECT_TRUE(window.Label8->text().contains(kChecking));
  window.Timer2_Timer();
  EXPECT_EQ(window.Label8->text(), kTimedOutRetry);
  EXPECT_FALSE(window.Timer2->isEnabled());
  // The timeout shows a wait page numbered with the retry count, here 1.
  EXPECT_EQ(browser->navigations.last(), QStringLiteral("about:请稍等1"));

  // The pointer over the status line retries at once, without counting.
  window.Label8_MouseMove();
  EXPECT_EQ(window.Label8->text(), kChecking);
  EXPECT_EQ(probes(), 2);
  browser->finishLoad();
  tickToTimeOut(window);
  // The retry from the status line leaves the number at 1.
  EXPECT_EQ(browser->navigations.last(), QStringLiteral("about:请稍等1"));

  // Timer3 ticks two to four each start another check and raise the wait-page number. Together
  // with the first check and the mouse retry, that makes five probes.
  for (int retry = 2; retry <= 4; ++retry) {
    window.Timer3_Timer();
    EXPECT_EQ(window.Label8->text(), kChecking);
    browser->finishLoad();
    tickToTimeOut(window);
    EXPECT_EQ(browser->navigations.last(), QStringLiteral("about:请稍等%1").arg(retry));
  }
  EXPECT_EQ(probes(), 5);

  // The fifth Timer3 tick gives up: the status shows the timeout without a retry and Timer11 is
  // armed. A further tick starts no probe.
  window.Timer3_Timer();
  EXPECT_EQ(window.Label8->text(), QStringLiteral("网络状态超时"));
  EXPECT_TRUE(window.Timer11->isTicking());
  window.Timer3_Timer();
  EXPECT_EQ(probes(), 5);

  // The decision still logs the remembered member in, who meets the dead
  // service in turn.
  window.Timer11_Timer();
  EXPECT_EQ(window.Label8->text(), kUnreachable);
  ASSERT_EQ(dialogs->messages().size(), 1);
  // The message carries the request error's number and description, which loginAnswerReport adds
  // only for Unreachable.
  EXPECT_TRUE(dialogs->messages()[0].contains(QStringLiteral("错误号：35754\n错误描述：")))
      << dialogs->messages()[0].toStdString();
  EXPECT_EQ(program->existingWindow("main_zhishu"), nullptr);
}

// Outside a check, Timer2 animates the status line. Ticks one to three wrap the text in one, two
// and three dots, and the fourth restores the plain text, so one cycle is four ticks.
TEST_F(LoginWindowTest, StatusLineDotsGoRoundEveryFourTicks) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  window.Label8->setText(QStringLiteral("正在登录服务器 "));
  const QStringList expected = {
      QStringLiteral("。正在登录服务器 。"), QStringLiteral("。。正在登录服务器 。。"),
      QStringLiteral("。。。正在登录服务器 。。。"), QStringLiteral("正在登录服务器 ")};
  for (const QString& text : expected) {
    window.Timer2_Timer();
    EXPECT_EQ(window.Label8->text(), text);
  }
}

struct AnswerCase {
  const char* name;
  std::string canned;  // "-" for the reference service, "refused" for a dead port
  std::string phone;
  std::string password;
  QString status;
  QStringList messages;  // an entry ending in "…" is a prefix
};

class LoginAnswerWindowTest : public LoginWindowTest,
                              public ::testing::WithParamInterface<AnswerCase> {};

// canned selects the server: the reference service, port 1, or a CannedLoginServer with that body.
// login_zhuce is shown and the program's login fields are set to "before", so the test sees which
// of them a success overwrites and a failure leaves alone.
TEST_P(LoginAnswerWindowTest, ServerCheckReportsEachAnswer) {
  const AnswerCase& c = GetParam();
  std::unique_ptr<CannedLoginServer> canned;
  std::string host = serviceHost();
  if (c.canned == "refused") {
    host = "127.0.0.1:1";
  } else if (c.canned != "-") {
    canned = std::make_unique<CannedLoginServer>(c.canned);
    host = canned->host();
  }
  // A remembered pair that a failed login must leave in the settings.
  login& window = makeWindow(host, {{"Data/Username", "13600000000"}, {"Data/Password", "old"}});
  holdTimers(window);
  program->LoginUser = "before";
  program->LoginPassword = "before";
  program->LoginLevel = "before";
  program->window("login_zhuce")->show();
  window.show();

  fill(window, c.phone, c.password);
  window.Command2_Click();

  // Built the same way as the window builds it. The program holds it after every request, and a
  // canned server must have received exactly it.
  const std::string token = loginToken(c.phone, c.password);
  EXPECT_EQ(program->LoginToken, token);  // whatever the answer
  if (canned) {
    EXPECT_EQ(canned->token(), token);
  }
  EXPECT_EQ(window.Label8->text(), c.status);
  const QStringList shown = dialogs->messages();
  ASSERT_EQ(shown.size(), c.messages.size()) << shown.join('|').toStdString();
  for (qsizetype i = 0; i < shown.size(); ++i) {
    QString want = c.messages[i];
    // A trailing "…" makes the entry a prefix, so the error description after it may vary.
    if (want.endsWith(QStringLiteral("…"))) {
      want.chop(1);
      EXPECT_TRUE(shown[i].startsWith(want)) << shown[i].toStdString();
    } else {
      EXPECT_EQ(shown[i], want);
    }
  }

  // Success shows main_zhishu and hides both the login and login_zhuce; failure does the reverse.
  const bool success = c.status == QStringLiteral("登录成功");
  EXPECT_EQ(visible("main_zhishu"), success);
  EXPECT_EQ(window.isVisible(), !success);
  EXPECT_EQ(visible("login_zhuce"), !success);
  if (success) {
    EXPECT_EQ(program->LoginUser, c.phone);
    EXPECT_EQ(program->LoginPassword, c.password);
    EXPECT_EQ(program->LoginLevel, "注册用户");
    // Stored once the secret store has answered (here: none answers).
    EXPECT_TRUE(ui::waitUntil([&] { return remembered("Username").toStdString() == c.phone; },
                              nullptr, 10000));
    EXPECT_EQ(remembered("Password").toStdString(), c.password);
  } else {
    EXPECT_EQ(program->LoginUser, "before");
    EXPECT_EQ(program->LoginPassword, "before");
    EXPECT_EQ(program->LoginLevel, "before");
    // A failed login neither saves nor forgets the remembered one.
    EXPECT_EQ(remembered("Username"), QStringLiteral("13600000000"));
    EXPECT_EQ(remembered("Password"), QStringLiteral("old"));
  }
}

const QString kFailed = QStringLiteral("登录失败，请尝试重新登录！");
const QString kFailedHelp =
    QStringLiteral("登录失败，请尝试重新登录！\r\n若仍有问题，请把下面截屏后给QQ 555");

// WrongPasswordBeatsSuccess checks the classifier's precedence through the window, and Blanks
// shows the raw body in the second box. Empty and Refused both end at the unreachable status, but
// with different messages.
INSTANTIATE_TEST_SUITE_P(
    LoginAnswers, LoginAnswerWindowTest,
    ::testing::Values(
        AnswerCase{"Member", "-", kMember, kMemberPassword, QStringLiteral("登录成功"), {}},
        AnswerCase{"WrongPassword",
                   "-",
                   kMember,
                   "wrong",
                   QStringLiteral("您的密码错误"),
                   {QStringLiteral("您的密码错误")}},
        AnswerCase{"NotRegistered",
                   "-",
                   "13700000000",
                   "x",
                   QStringLiteral("您填的手机号尚未注册"),
                   {QStringLiteral("您填的手机号尚未注册")}},
        AnswerCase{"WrongPasswordBeatsSuccess",
                   "登录成功，密码错误",
                   kMember,
                   "x",
                   QStringLiteral("您的密码错误"),
                   {QStringLiteral("您的密码错误")}},
        AnswerCase{"Blanks",
                   "   ",
                   kMember,
                   "x",
                   kFailed,
                   {kFailedHelp, QStringLiteral("登录失败\r\n   ")}},
        AnswerCase{"Empty",
                   "",
                   kMember,
                   "x",
                   kUnreachable,
                   {QStringLiteral("通讯故障！请检查网络或者重试。\n\n"
                                   "或者您可以选择以游客身份登录，查看离线数据")}},
        AnswerCase{"Refused",
                   "refused",
                   kMember,
                   "x",
                   kUnreachable,
                   {QStringLiteral("链接超时，无法访问网络,请检查网络或者重试。\n"
                                   "或者您可以选择以游客身份登录，查看离线数据\n"
                                   "错误号：35754\n错误描述：…")}}),
    [](const ::testing::TestParamInfo<AnswerCase>& param) {
      // gtest uses this as the test name's suffix, so case names must be unique and made of
      // letters, digits and underscores.
      return std::string(param.param.name);
    });

// Without a secret store, a successful login writes both the username and the password into the
// settings, and the status line says so.
TEST_F(LoginWindowTest, WithoutASecretStoreTheStatusLineSaysOnceWhereThePasswordWent) {
  const QString notice = QStringLiteral("没有可用的密钥环，密码存于设置文件");
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  window.show();
  fill(window, kMember, kMemberPassword);
  window.Command2_Click();
  // The settings are written only after the secret store has been tried, so the test waits for the
  // password to appear rather than reading at once.
  ASSERT_TRUE(ui::waitUntil([this] { return !remembered("Password").isEmpty(); }, nullptr, 10000));
  EXPECT_EQ(remembered("Username").toStdString(), kMember);
  EXPECT_EQ(remembered("Password").toStdString(), kMemberPassword);
  EXPECT_EQ(window.Label8->text(), notice);

  // The next login of the run is only reported as a success.
  window.show();
  fill(window, kExempt, "");
  window.Command2_Click();
  ASSERT_TRUE(ui::waitUntil([this] { return remembered("Username").toStdString() == kExempt; },
                            nullptr, 10000));
  EXPECT_EQ(window.Label8->text(), QStringLiteral("登录成功"));
}

// With a Secret Service (scripts/with_keyring.sh): the password of a login
// goes there, not into the settings, and the next start finds it there.
class KeyringLoginWindowTest : public LoginWindowTest {
 protected:
  void SetUp() override {
    // Skipped unless RONGFAN_TEST_KEYRING is set, since a Secret Service must be running.
    if (qEnvironmentVariableIsEmpty("RONGFAN_TEST_KEYRING")) {
      GTEST_SKIP() << "runs under scripts/with_keyring.sh";
    }
    LoginWindowTest::SetUp();
  }
};

TEST_F(KeyringLoginWindowTest, TheNextStartLogsInWithThePasswordFromTheSecretStore) {
  // A password left in the settings must be cleared once the keyring holds it, not kept beside it.
  login& first = makeWindow(serviceHost(), {{"Data/Password", "left by an older run"}});
  holdTimers(first);
  first.show();
  fill(first, kMember, kMemberPassword);
  first.Command2_Click();
  ASSERT_TRUE(ui::waitUntil([this] { return !remembered("Username").isEmpty(); }, nullptr, 10000));
  EXPECT_EQ(remembered("Username").toStdString(), kMember);
  EXPECT_EQ(remembered("Password"), "");  // moved, not copied
  EXPECT_EQ(first.Label8->text(), QStringLiteral("登录成功"));

  // The next start: the same settings, a new program and window.
  login& next = makeWindow(serviceHost(), settings->values);
  holdTimers(next);
  EXPECT_EQ(next.Text1->text().toStdString(), kMember);
  EXPECT_EQ(next.Text2->text().toStdString(), kMemberPassword);
  next.Timer11_Timer();
  EXPECT_EQ(next.Label8->text(), QStringLiteral("登录成功"));
  EXPECT_EQ(program->LoginUser, kMember);
}

// "https://" in ServiceHost: the member login goes over TLS to a service
// whose authority the configured CA bundle names; with another authority's
// bundle the certificate is refused and the message says so.
TEST_F(LoginWindowTest, MemberLogsInOverHttpsAndARefusedCertificateIsSaid) {
  // Two separate authorities: the service serves the first's certificate, and the refused window
  // trusts only the second's CA.
  const test::TestCertificates mine = test::makeTestCertificates(dataDir(), "service");
  const test::TestCertificates other = test::makeTestCertificates(dataDir(), "other");
  service::ServiceOptions options;
  options.membersFile = dataPath("members.txt").toStdString();
  options.certFile = mine.certFile;
  options.keyFile = mine.keyFile;
  ASSERT_TRUE(startService(options));
  const std::string host = "https://" + serviceHost();

  login& refused = makeWindow(host, {}, other.caFile);
  holdTimers(refused);
  fill(refused, kMember, kMemberPassword);
  refused.Command2_Click();
  EXPECT_EQ(refused.Label8->text(), kUnreachable);
  ASSERT_EQ(dialogs->messages().size(), 1);
  EXPECT_TRUE(
      dialogs->messages()[0].contains(QStringLiteral("错误号：35762\n错误描述：服务器证书")))
      << dialogs->messages()[0].toStdString();
  EXPECT_EQ(program->existingWindow("main_zhishu"), nullptr);

  // A second makeWindow gives a fresh program and window against the same running service.
  login& trusted = makeWindow(host, {}, mine.caFile);
  holdTimers(trusted);
  fill(trusted, kMember, kMemberPassword);
  trusted.Command2_Click();
  EXPECT_EQ(trusted.Label8->text(), QStringLiteral("登录成功"));
  EXPECT_EQ(program->LoginUser, kMember);
}

TEST_F(LoginWindowTest, BuiltinAccountSendsNothingAndALaterFailedLoginStaysHere) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  program->LoginUser = "earlier";
  program->LoginToken = "earlier-token";
  program->window("login_zhuce")->show();
  window.show();

  // The code typed into both boxes raises the level and hands over to main_zhishu. LoginUser and
  // the token keep their earlier values.
  fill(window, "rf", "rf");
  window.Command2_Click();
  EXPECT_EQ(program->LoginLevel, "初级");
  EXPECT_EQ(window.Label6->text(), QStringLiteral("初级"));
  EXPECT_EQ(program->LoginUser, "earlier");
  EXPECT_EQ(program->LoginToken, "earlier-token");  // no request
  EXPECT_TRUE(visible("main_zhishu"));
  EXPECT_FALSE(visible("login_zhuce"));
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(textForm(), QStringLiteral("main_zhishu"));

  // Back at the login window, a wrong password does not open the main window.
  program->window("main_zhishu")->hide();
  window.show();
  fill(window, kMember, "wrong");
  window.Command2_Click();
  EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("您的密码错误")});
  EXPECT_FALSE(visible("main_zhishu"));
  EXPECT_TRUE(window.isVisible());
  EXPECT_EQ(program->LoginLevel, "初级");
}

TEST_F(LoginWindowTest, GuestAfterMemberKeepsTheLevel) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  program->window("login_zhuce")->show();
  fill(window, kMember, kMemberPassword);
  window.Command2_Click();
  ASSERT_EQ(program->LoginLevel, "注册用户");
  const std::string token = program->LoginToken;

  program->window("main_zhishu")->hide();
  window.show();
  // A guest login changes only the user name and the boxes; level, password and token stay from
  // the member login.
  window.Command1_Click();
  EXPECT_EQ(program->LoginUser, "游客");
  EXPECT_EQ(program->LoginLevel, "注册用户");
  EXPECT_EQ(program->LoginPassword, kMemberPassword);
  EXPECT_EQ(program->LoginToken, token);
  EXPECT_EQ(window.Text1->text(), QStringLiteral("游客"));
  EXPECT_EQ(window.Text2->text(), QStringLiteral("******"));
  EXPECT_EQ(window.Label8->text(), QStringLiteral("您现在是游客"));
  EXPECT_TRUE(visible("main_zhishu"));
  EXPECT_FALSE(window.isVisible());

  // "游客" left in the phone box is no member: both boxes are emptied.
  window.show();
  window.Command2_Click();
  EXPECT_EQ(dialogs->messages(), QStringList{QStringLiteral("请输入您注册的手机号码")});
  EXPECT_TRUE(window.Text1->text().isEmpty());
  EXPECT_TRUE(window.Text2->text().isEmpty());
  EXPECT_EQ(program->LoginToken, token);
}

TEST_F(LoginWindowTest, MemberLoginStopsAtMissingInputBeforeAnyRequest) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  // The first click stops at the phone check and the second, with the phone filled, at the
  // password check. No request is sent either time.
  window.Command2_Click();  // both boxes hold their placeholders
  window.Text1->setText(QString::fromStdString(kMember));
  window.Command2_Click();
  EXPECT_EQ(dialogs->messages(),
            (QStringList{QStringLiteral("请输入用手机号"), QStringLiteral("请输入密码")}));
  EXPECT_EQ(window.Text1->text(), QString::fromStdString(kMember));
  EXPECT_TRUE(window.Text2->holdsPlaceholder());
  EXPECT_TRUE(program->LoginToken.empty());
}

TEST_F(LoginWindowTest, ExemptNumberSendsAnEmptyPassword) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  window.Text1->setText(QString::fromStdString(kExempt));
  ASSERT_TRUE(window.Text2->holdsPlaceholder());
  // For the exempt number, the password placeholder is emptied and the token is built with an
  // empty password.
  window.Command2_Click();
  EXPECT_TRUE(window.Text2->text().isEmpty());
  EXPECT_EQ(program->LoginToken, loginToken(kExempt, ""));
  EXPECT_EQ(window.Label8->text(), QStringLiteral("登录成功"));
  EXPECT_EQ(program->LoginUser, kExempt);
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(LoginWindowTest, RegistrationPageAndPasswordChange) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  window.show();

  // Command7 opens login_zhuce and leaves the login window shown.
  window.Command7_Click();
  EXPECT_TRUE(visible("login_zhuce"));
  // Emptied first, so the window hears "xiugai" although it held it already.
  EXPECT_EQ(modeWords, (QStringList{QString(), QStringLiteral("xiugai")}));
  EXPECT_TRUE(window.isVisible());

  // Command3 opens main_jilu1 with the registration address and title, hides the login and records
  // main_jilu1 in the tray.
  window.Command3_Click();
  QWidget* web = program->existingWindow("main_jilu1");
  ASSERT_NE(web, nullptr);
  EXPECT_EQ(web->findChild<QLineEdit*>("Text1")->text(), QStringLiteral("http://reg.example:81/"));
  EXPECT_EQ(web->windowTitle(), QStringLiteral("榕帆股票软件（免费注册）"));
  EXPECT_TRUE(web->isVisible());
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(textForm(), QStringLiteral("main_jilu1"));
}

// A window hidden into the tray comes back only by the tray icon: without
// one the window stays minimised, where the desktop can bring it back.
TEST_F(LoginWindowTest, MinimisingHidesOnlyWhileTheTrayIconIsShown) {
  struct Case {
    const char* name;
    bool trayMade;  // the first login makes the tray
    bool desktopHasTray;
    bool hides;
  };
  const Case cases[] = {
      {"before the first login", false, true, false},
      {"on a desktop without a tray", true, false, false},
      {"with the tray icon shown", true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Sets, for the rest of this iteration, whether the desktop reports a system tray.
    const test::TrayAvailability desktop(c.desktopHasTray);
    login& window = makeWindow(serviceHost());
    holdTimers(window);
    // Asking for the tray creates it, as the first login would.
    if (c.trayMade) program->window("tray");
    window.show();
    window.setWindowState(Qt::WindowMinimized);
    EXPECT_EQ(window.isVisible(), !c.hides);
    EXPECT_EQ(window.isMinimized(), !c.hides);
  }
}

TEST_F(LoginWindowTest, CloseLabelEndsThroughTheTray) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  window.show();

  auto* carrier = program->windowAs<shell::tray>("tray");
  int exits = 0;
  // The hook stands in for ending the program, so the test keeps running and can count the calls.
  carrier->setExitHook([&exits] { ++exits; });
  ASSERT_TRUE(carrier->iconAdded());
  // Ending through the tray removes its icon as well.
  window.Label5_Click();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(carrier->iconAdded());
}

// Typed as a user would: Enter in the phone box goes on to the password,
// Enter there is the member login; Esc is the close label.
TEST_F(LoginWindowTest, EnterLogsInAndEscEndsLikeTheCloseLabel) {
  login& window = makeWindow(serviceHost());
  holdTimers(window);
  window.show();
  // The window must be active for the key events to reach the focused box.
  QApplication::setActiveWindow(&window);
  window.Text1->setFocus();
  QTest::keyClicks(window.Text1, QString::fromStdString(kMember));
  // Return in the phone box only moves the focus on; no request is sent.
  QTest::keyClick(window.Text1, Qt::Key_Return);
  EXPECT_EQ(window.focusWidget(), window.Text2);
  EXPECT_TRUE(program->LoginToken.empty());
  QTest::keyClicks(window.Text2, QString::fromStdString(kMemberPassword));
  // The keypad's Enter in the password box also starts the member login.
  QTest::keyClick(window.Text2, Qt::Key_Enter);
  EXPECT_EQ(window.Label8->text(), QStringLiteral("登录成功"));
  EXPECT_EQ(program->LoginUser, kMember);
  EXPECT_TRUE(visible("main_zhishu"));

  auto* carrier = program->windowAs<shell::tray>("tray");
  carrier->menu_login_Click();
  ASSERT_TRUE(window.isVisible());
  QApplication::setActiveWindow(&window);
  int exits = 0;
  carrier->setExitHook([&exits] { ++exits; });
  // Esc ends through the same tray exit as the close label, removing the icon.
  QTest::keyClick(window.Text2, Qt::Key_Escape);
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(carrier->iconAdded());
}

}  // namespace
}  // namespace rongfan::account
