/*
 * Tests the password-change window against a canned HTTP server or the reference service, checking
 * the form checks, the request sent, how the answer is reported and what is remembered. Each test
 * calls start() first, because it builds the program, its in-memory settings and the window
 * registrations that open() and the buttons rely on. open() makes or finds the window, shows it
 * and writes the mode word into Label10 to switch it to the change layout. fill() then types the
 * five boxes. Command2_Click confirms and Command4_Click cancels, while dialogs records every
 * message box so its texts can be compared. CannedService records each request target, so a test
 * can also prove that no request was sent.
 */
#include "account/login_zhuce_window.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QCoreApplication>
#include <QMap>
#include <QPointer>
#include <QTest>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "account/cipher.h"
#include "core/data_dir.h"
#include "core/gbk.h"
#include "reference_service.h"
#include "shell/program.h"
#include "support/memory_settings.h"
#include "support/recording_dialogs.h"
#include "support/window_test.h"
#include "ui/twips.h"
#include "ui/wait.h"

namespace rongfan::account {
namespace {

using namespace std::chrono_literals;
using test::refusedPort;

// Expected once per failed request; the refused-port test compares two of them after two clicks.
const QString kFault = "通讯故障！请检查网络或者重试。";
const std::string kPhone = "13800000000";
const std::string kEmail = "someone@example.cn";

// Answers every request with one GBK body and records the request targets.
class CannedService {
 public:
  // The body is converted to GBK once here, and the same bytes are served to every request.
  explicit CannedService(const std::string& utf8Body) : body_(core::utf8ToGbk(utf8Body)) {
    // The pattern ".*" matches every path, so whatever target the window builds gets the body;
    // only GET is answered.
    server_.Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
      {
        // The handler runs on the server's thread while targets() is read from the test thread, so
        // both take mutex_.
        std::lock_guard lock(mutex_);
        targets_.push_back(req.target);
      }
      res.set_content(body_, "text/html; charset=gb2312");
    });
    // Binding first fixes the loopback port before listening starts, so host() is valid as soon as
    // the constructor returns.
    port_ = server_.bind_to_any_port("127.0.0.1");
    // listen_after_bind blocks until stop(), so it runs on its own thread, which the destructor
    // joins.
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    // Polls every 1 ms for at most 5 s; if the server never reports running, the constructor
    // returns anyway.
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  // stop() must come before join(): the listening thread returns only once the server is stopped,
  // so joining first would wait forever.
  ~CannedService() {
    server_.stop();
    thread_.join();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Returns a copy taken under the lock, so the caller can compare it without holding mutex_.
  std::vector<std::string> targets() {
    std::lock_guard lock(mutex_);
    return targets_;
  }

 private:
  std::string body_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
  std::mutex mutex_;
  std::vector<std::string> targets_;
};

class LoginZhuceTest : public test::WindowTest {
 protected:
  // A program on this service, with a stand-in login window.
  void start(const std::string& serviceHost, const std::string& loginUser = "",
             QMap<QString, QString> remembered = {}) {
    // The settings object is moved into services below; the raw pointer is kept first so
    // remembered() can read it while the program owns it.
    auto memory = std::make_unique<test::MemorySettings>();
    memory->values = std::move(remembered);
    settings = memory.get();
    shell::Services services;
    services.settings = std::move(memory);
    makeProgram(configuration(serviceHost), test::FakeBrowser::Pace::Automatic,
                std::move(services));
    program->LoginUser = loginUser;
    // A plain widget named "login" is registered so that cancel has a login window to show.
    program->registerWindow("login", [](shell::Program&) {
      auto* login = new QWidget;
      login->setObjectName("login");
      return login;
    });
    program->registerWindowClass<login_zhuce>("login_zhuce");
  }

  // As the login window's "修改密码" does.
  login_zhuce* open() {
    // In the first test a window that was closed and deleted is made again by this call, and then
    // reads LoginUser afresh.
    auto* window = program->windowAs<login_zhuce>("login_zhuce");
    window->show();
    // The text "xiugai" switches the layout, as the first test shows: new title, Frame2 shown at
    // 120 twips and Frame1 hidden.
    window->findChild<ui::SignalLabel*>("Label10")->setText("xiugai");
    return window;
  }

  static void fill(login_zhuce* w, const std::string& phone, const std::string& old,
                   const std::string& email, const std::string& fresh, const std::string& again) {
    w->Text5->setText(QString::fromStdString(phone));
    w->Text6->setText(QString::fromStdString(old));
    w->Text7->setText(QString::fromStdString(email));
    w->Text8->setText(QString::fromStdString(fresh));
    w->Text9->setText(QString::fromStdString(again));
  }

  void writeMembers(const std::string& text) {
    // ASSERT_TRUE in a helper returns only from the helper, so the calling test goes on even after
    // a failed write.
    ASSERT_TRUE(core::writeFileAtomically(membersPath(), text));
  }
  std::string membersPath() const { return dataPath("members.txt").toStdString(); }
  // Reads key under section "Data"; start() seeds the same entries as "Data/Username" and
  // "Data/Password".
  QString remembered(const char* key) const { return settings->value("Data", key); }

  test::MemorySettings* settings = nullptr;
};

TEST_F(LoginZhuceTest, ModeWordLaysOutTheFormAndThePhoneBoxIsReadOnlyAtCreation) {
  // Port 1 is given because this test sends no request.
  start("127.0.0.1:1");
  auto* window = program->windowAs<login_zhuce>("login_zhuce");
  EXPECT_EQ(window->Text5->text(), "");
  EXPECT_EQ(window->width(), ui::twips(4290));
  EXPECT_EQ(window->windowTitle(), "榕帆（免费注册）");
  EXPECT_EQ(window->Text6->echoMode(), QLineEdit::Password);
  EXPECT_EQ(window->Text7->echoMode(), QLineEdit::Normal);

  window->show();
  // Before any mode word Frame2 is hidden and sits at 4200 twips; the word "zhuce" keeps it hidden
  // and leaves Frame1 shown.
  EXPECT_FALSE(window->Frame2->isVisible());
  EXPECT_EQ(window->Frame2->x(), ui::twips(4200));
  window->Label10->setText("zhuce");
  EXPECT_FALSE(window->Frame2->isVisible());
  EXPECT_TRUE(window->Frame1->isVisible());

  window->Label10->setText("xiugai");
  EXPECT_EQ(window->windowTitle(), "用户修改密码");
  EXPECT_TRUE(window->Frame2->isVisible());
  EXPECT_EQ(window->Frame2->x(), ui::twips(120));
  EXPECT_FALSE(window->Frame1->isVisible());
  // Below the visible area.
  EXPECT_GE(window->Label10->y(), window->height());

  // A guest login after the window exists does not reach the box; a window
  // made again after closing reads it.
  program->LoginUser = "游客";
  EXPECT_EQ(window->Text5->text(), "");
  QPointer<QWidget> closed(window);
  window->close();
  // Closing schedules the deletion; delivering DeferredDelete events now runs it, so the QPointer
  // turns null and open() must make a new window.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closed.isNull());
  window = open();
  EXPECT_EQ(window->Text5->text(), "游客");
  EXPECT_TRUE(window->Frame2->isVisible());
}

TEST_F(LoginZhuceTest, EachMissingEntryIsReportedWithItsBoxFocusedAndNothingSent) {
  CannedService service("修改成功");
  start(service.host(), kPhone);
  login_zhuce* w = open();
  const struct {
    const char* old;
    const char* email;
    const char* fresh;
    const char* again;
    bool phone;
    const char* message;
    // A pointer to member, so each case can name the box that must have focus after the message.
    QLineEdit* login_zhuce::*focus;
  } cases[] = {
      {"old", "e", "n", "n", false, "请填入手机号码", &login_zhuce::Text5},
      {"", "", "", "", true, "请填入密码", &login_zhuce::Text6},
      {"old", "", "n", "n", true, "请填入邮箱，要与注册时填的一致", &login_zhuce::Text7},
      {"old", "e", "", "n", true, "新密码不能为空", &login_zhuce::Text8},
      {"old", "e", "n", "", true, "新密码重新输入", &login_zhuce::Text9},
      {"old", "e", "new", "New", true, "两次新密码不一致", &login_zhuce::Text8},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    dialogs->boxes.clear();
    fill(w, c.phone ? kPhone : "", c.old, c.email, c.fresh, c.again);
    // Focus is first moved to the button, so the focus check shows that the click itself moved it
    // to the box.
    w->Command2->setFocus();
    w->Command2_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{c.message});
    EXPECT_EQ(w->focusWidget(), w->*c.focus);
    EXPECT_TRUE(w->isVisible());
  }
  // No case reached the server, because every failed check stops before the request.
  EXPECT_TRUE(service.targets().empty());
}

// Enter goes from box to box and, in the last, confirms as "确定" does.
TEST_F(LoginZhuceTest, EnterGoesFromBoxToBoxAndConfirmsInTheLast) {
  CannedService service("修改成功");
  start(service.host(), kPhone);
  login_zhuce* w = open();
  fill(w, kPhone, "old", kEmail, "new", "new");
  QLineEdit* const order[] = {w->Text5, w->Text6, w->Text7, w->Text8, w->Text9};
  // Stops one before the end, because Enter in the last box confirms rather than moving on.
  for (std::size_t i = 0; i + 1 < std::size(order); ++i) {
    SCOPED_TRACE(order[i]->objectName().toStdString());
    order[i]->setFocus();
    QTest::keyClick(order[i], Qt::Key_Return);
    EXPECT_EQ(w->focusWidget(), order[i + 1]);
  }
  // Enter in the first four boxes sent nothing; only Enter in Text9 sends the request.
  EXPECT_TRUE(service.targets().empty());
  QTest::keyClick(w->Text9, Qt::Key_Return);
  EXPECT_EQ(service.targets().size(), 1u);
  EXPECT_EQ(dialogs->messages(), QStringList{"你的资料修改成功"});
}

TEST_F(LoginZhuceTest, EachKeywordOfTheAnswerIsReportedOnItsOwn) {
  const struct {
    const char* answer;
    QStringList messages;
    bool changed;
  } cases[] = {
      {"<p>密码错误</p>", {"旧密码错误"}, false},
      {"尚未注册", {"你的手机号尚未注册过"}, false},
      {"没有修改", {"没有修改项目"}, false},
      {"修改成功", {"你的资料修改成功"}, true},
      {"修改成功，没有修改", {"没有修改项目", "你的资料修改成功"}, true},
      {"尚未注册；密码错误", {"旧密码错误", "你的手机号尚未注册过"}, false},
      {"出错了", {}, false},
      {"", {}, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    // A fresh service and program per case, so targets() holds exactly this case's one request.
    CannedService service(c.answer);
    start(service.host(), kPhone);
    login_zhuce* w = open();
    fill(w, kPhone, "a b", "me+1@x.cn", "新&#%", "新&#%");
    w->Command2_Click();

    EXPECT_EQ(dialogs->messages(), c.messages);
    EXPECT_EQ(service.targets(),
              std::vector<std::string>{"/gegu/mima_xiugai_.asp?zhanghao=13800000000&pass=a%20b"
                                       "&email=me%2B1%40x.cn&pass_new=%D0%C2%26%23%25"});
    // The window hides only when the answer reports a change; the expected messages come from the
    // keywords alone.
    EXPECT_EQ(w->isVisible(), !c.changed);
    EXPECT_EQ(w->Text5->text(), QString::fromStdString(kPhone));
    EXPECT_EQ(w->Text7->text(), "me+1@x.cn");
    // After a change the three password boxes are cleared; phone and email are kept in every case.
    const QString left = c.changed ? "" : "新&#%";
    EXPECT_EQ(w->Text6->text(), c.changed ? "" : "a b");
    EXPECT_EQ(w->Text8->text(), left);
    EXPECT_EQ(w->Text9->text(), left);
  }
}

TEST_F(LoginZhuceTest, PasswordsWithUrlCharactersReachTheServiceWhole) {
  writeMembers("# phone\tpassword\temail\n" + kPhone + "\tsecret\t" + kEmail +
               "\n13900000000\tother\n");
  service::ServiceOptions options;
  options.membersFile = membersPath();
  options.failedLoginLimit = 1000;  // old passwords are tried on purpose below
  ASSERT_TRUE(startService(options));
  start(serviceHost(), kPhone);
  login_zhuce* w = open();

  // Whether the service now takes this password at its login check.
  httplib::Client check(reference->baseUrl());
  // Logs in through the service's own check with the encrypted phone and password, and counts it
  // accepted only when the GBK reply holds the success text.
  auto accepted = [&check](const std::string& phone, const std::string& password) {
    const httplib::Result r =
        check.Get("/gegu/login_yanzheng.asp?vb6=" + Encrypt(phone + "{ssp}" + password, LoginKey));
    return r && r->body.find(core::utf8ToGbk("登录成功")) != std::string::npos;
  };

  std::string current = "secret";
  // Each new password becomes the old one for the next round, so every change starts from the
  // password the previous round set.
  for (const std::string fresh :
       {"a&pass_new=b", "x#y", "50%25", "1+1", "two words", "榕帆2013", "&"}) {
    SCOPED_TRACE(fresh);
    dialogs->boxes.clear();
    w->show();
    fill(w, kPhone, current, kEmail, fresh, fresh);
    w->Command2_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{"你的资料修改成功"});
    EXPECT_TRUE(accepted(kPhone, fresh));
    // The previous password must stop working, which shows the whole new password was stored, not
    // a part cut off at "&", "#" or "%".
    EXPECT_FALSE(accepted(kPhone, current));
    current = fresh;
  }
  // The other member's password is untouched by the changes of kPhone.
  EXPECT_TRUE(accepted("13900000000", "other"));

  // The service's refusals, through the same request.
  const struct {
    std::string phone, old, email, fresh;
    const char* message;
  } refusals[] = {
      {kPhone, "secret", kEmail, "x", "旧密码错误"},
      {kPhone, current, "other@example.cn", "x", "旧密码错误"},
      {"13700000000", current, kEmail, "x", "你的手机号尚未注册过"},
      {kPhone, current, kEmail, current, "没有修改项目"},
  };
  for (const auto& r : refusals) {
    SCOPED_TRACE(r.message);
    dialogs->boxes.clear();
    fill(w, r.phone, r.old, r.email, r.fresh, r.fresh);
    w->Command2_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{r.message});
  }
  // None of the refusals changed the stored password.
  EXPECT_TRUE(accepted(kPhone, current));
}

TEST_F(LoginZhuceTest, FailedRequestReportsACommunicationFaultAndKeepsTheWindowUsable) {
  start("127.0.0.1:" + std::to_string(refusedPort()), kPhone);
  login_zhuce* w = open();
  fill(w, kPhone, "old", kEmail, "new", "new");
  for (int attempt = 0; attempt < 2; ++attempt) {
    w->Command2_Click();
    // After each failure the request is no longer running, so the second click can send again.
    EXPECT_FALSE(w->Inet1->stillExecuting());
  }
  EXPECT_EQ(w->Inet1->requestTimeout(), 15);
  EXPECT_EQ(dialogs->messages(), (QStringList{kFault, kFault}));
  EXPECT_TRUE(w->isVisible());
  EXPECT_EQ(w->Text6->text(), "old");
  EXPECT_EQ(w->Text8->text(), "new");

  // After the faults the form checks still run and stop a click before sending.
  w->Text9->clear();
  w->Command2_Click();
  EXPECT_EQ(dialogs->messages().last(), "新密码重新输入");
}

TEST_F(LoginZhuceTest, CancelShowsTheLoginWindowAndKeepsTheBoxes) {
  start("127.0.0.1:1", kPhone);
  login_zhuce* w = open();
  fill(w, kPhone, "old", kEmail, "new", "new");
  QWidget* login = program->window("login");
  for (int round = 0; round < 2; ++round) {  // the second time it is already visible
    w->show();
    w->Command4_Click();
    EXPECT_TRUE(login->isVisible());
    EXPECT_FALSE(w->isVisible());
  }
  EXPECT_EQ(w->Text6->text(), "old");
  EXPECT_EQ(w->Text9->text(), "new");
  // Cancel shows no message box in either round.
  EXPECT_TRUE(dialogs->boxes.empty());
}

// The remembered login follows a confirmed password change of the remembered
// member, or the next start's automatic login fails with the old password; a
// refused change, or a change of another number, leaves it as it was.
TEST_F(LoginZhuceTest, ConfirmedChangeOfTheRememberedMemberIsRemembered) {
  // Two members, so a change of the second number can be shown not to touch the remembered login
  // of the first.
  writeMembers(kPhone + "\tsecret\t" + kEmail + "\n13900000000\tother\to@example.cn\n");
  service::ServiceOptions options;
  options.membersFile = membersPath();
  ASSERT_TRUE(startService(options));
  start(serviceHost(), kPhone,
        {{"Data/Username", QString::fromStdString(kPhone)}, {"Data/Password", "secret"}});
  login_zhuce* w = open();

  const struct {
    std::string phone, old, email, fresh;
    const char* message;
  } unchanged[] = {
      {kPhone, "wrong", kEmail, "x", "旧密码错误"},
      {"13900000000", "other", "o@example.cn", "other2", "你的资料修改成功"},
  };
  // A refused change of the remembered member and a confirmed change of another number both leave
  // the remembered password as it was.
  for (const auto& c : unchanged) {
    SCOPED_TRACE(c.message);
    dialogs->boxes.clear();
    w->show();
    fill(w, c.phone, c.old, c.email, c.fresh, c.fresh);
    w->Command2_Click();
    EXPECT_EQ(dialogs->messages(), QStringList{c.message});
    // Queued events are delivered before the check, so a deferred settings write would already
    // show.
    ui::pumpEvents();
    EXPECT_EQ(remembered("Password"), "secret");
  }

  // The program may end under the box that reports the change: the new
  // password is remembered all the same.
  dialogs->boxes.clear();
  w->show();
  fill(w, kPhone, "secret", kEmail, "新密码1", "新密码1");
  // The window is deleted while the success box is showing; the remembered password must still be
  // written afterwards.
  dialogs->onShow = [w](const test::RecordingDialogs::Box&) { delete w; };
  w->Command2_Click();
  EXPECT_EQ(dialogs->messages(), QStringList{"你的资料修改成功"});
  // Polls until the new password appears or the limit passes, printing what was remembered on
  // failure.
  EXPECT_TRUE(ui::waitUntil([this] { return remembered("Password") == "新密码1"; }, nullptr, 10000))
      << remembered("Password").toStdString();
  EXPECT_EQ(remembered("Username").toStdString(), kPhone);
}

}  // namespace
}  // namespace rongfan::account
