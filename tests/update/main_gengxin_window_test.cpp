/*
 * Tests the update window and the update command line. On first show the window opens a waiting
 * page and arms Timer1; one tick asks the service for its newest date, compares it with the riqi
 * of zhibiao.ini, downloads the export when they differ, rewrites the file and, on success, writes
 * "" and then the done text to the main window's Label8 and hides itself. Failures leave the file
 * as it was, show a message and keep the window open. The services are the reference service,
 * small canned httplib servers or a refused port.
 */
#include "update/main_gengxin_window.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <QPalette>
#include <atomic>
#include <chrono>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "core/data_dir.h"
#include "core/embedded_files.h"
#include "reference_service.h"
#include "shell/program.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"
#include "support/window_test.h"
#include "ui/signal_label.h"
#include "update/update_command.h"
#include "update/update_protocol.h"

namespace rongfan::update {
namespace {

using namespace std::chrono_literals;
using test::refusedPort;

// The message texts compared with what the recording dialogs saw and with Label8.
const QString kCheckFault = "核对大盘历史数据时发生通讯故障，请检查您的网络或者重试。";
const QString kLocalBroken = "本地缓存数据错误，正在修复";
const QString kDownloadFault = "下载历史数据是发生通讯失败";
const QString kUpdated = "更新完成";

// The embedded zhibiao.ini, used both as the starting file and as the bytes expected when an
// update must not touch it.
std::string builtInFile() { return std::string(*core::embeddedFile("zhibiao.ini")); }

std::string dateAnswer(const std::string& date) {
  // The date sits inside the quotes of riqi_jilu; the cases show that an answer with no quotes, or
  // with quoted text that is not a date, counts as a check failure.
  return "var riqi_jilu=\"" + date + "\";var riqi_n=\"2013\";";
}

// A small export whose newest month and week carry `riqi`.
std::string exportFile(const std::string& riqi) {
  // Each section holds two rows: the oldest, dated 2012-11-30, and the newest, dated riqi. For
  // exportFile("2013-1-4"), both [yue] riqi and the newest rows carry 2013-1-4, which is the value
  // fileDate() reads back.
  const std::string newest = "=1:" + riqi + " 2:2000 3:2020 4:1990 5:2010.5 6:1 7:50.5 8:\r\n";
  const std::string oldest = "1=1:2012-11-30 2:1980 3:1990 4:1970 5:1980.1 6: 7: 8:\r\n";
  return "[yue]\r\nyn=1to2\r\nriqi=" + riqi + "\r\ny" + oldest + "y2" + newest +
         "[zhou]\r\nzn=1to2\r\nz" + oldest + "z2" + newest;
}

// A service with fixed answers to the newest-date query and the export.
class CannedService {
 public:
  CannedService(std::string dateBody, std::string exportBody)
      : date_(std::move(dateBody)), export_(std::move(exportBody)) {
    // One request per connection, so each of the window's requests opens its own connection.
    server_.set_keep_alive_max_count(1);
    server_.Get(std::string(kNewestDatePath),
                [this](const httplib::Request&, httplib::Response& res) {
                  res.set_content(date_, "text/html");
                });
    // The export request is answered without being counted; only downloads of the export itself
    // count toward exportDownloads.
    server_.Get(std::string(kExportRequestPath),
                [](const httplib::Request&, httplib::Response& res) {
                  res.set_content("ok", "text/html");
                });
    server_.Get(std::string(kExportPath), [this](const httplib::Request&, httplib::Response& res) {
      ++exportDownloads;
      res.set_content(export_, "text/html");
    });
    // A free port is taken, and host() builds the address from it, so each canned service can run
    // alongside the others.
    port_ = server_.bind_to_any_port("127.0.0.1");
    thread_ = std::thread([this] { server_.listen_after_bind(); });
    // stop() is ignored until the accept loop runs.
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!server_.is_running() && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(1ms);
    }
  }
  // stop() must come before join(), because listen_after_bind on the server thread does not return
  // until the server is stopped.
  ~CannedService() {
    server_.stop();
    thread_.join();
  }

  std::string host() const { return "127.0.0.1:" + std::to_string(port_); }
  // Atomic because the server thread increments it while the test thread reads it.
  std::atomic<int> exportDownloads{0};

 private:
  std::string date_;
  std::string export_;
  httplib::Server server_;
  int port_ = 0;
  std::thread thread_;
};

// A program with the update window, a scripted browser, recorded messages
// and a stand-in main window whose Label8 records what it is sent.
class MainGengxinTest : public test::WindowTest {
 protected:
  // Resets the program and window first, so each case in a loop starts with a fresh data folder; a
  // null dataFile leaves no zhibiao.ini at all.
  void start(const std::string& serviceHost, const char* dataFile = nullptr) {
    window = nullptr;
    program.reset();
    label8.clear();
    ASSERT_NO_FATAL_FAILURE(newDataFolder());
    iniPath = dataPath("zhibiao.ini").toStdString();
    if (dataFile) {
      ASSERT_TRUE(core::writeFileAtomically(iniPath, dataFile));
    }

    makeProgram(configuration(serviceHost));
    program->registerWindow("main_zhishu", [this](shell::Program&) {
      auto* main = new QWidget;
      // As after an earlier update: only emptying it first makes the next
      // "更新完成" a change.
      auto* label = new ui::SignalLabel(kUpdated, main);
      label->setObjectName("Label8");
      QObject::connect(label, &ui::SignalLabel::changed,
                       [this](const QString& text) { label8 << text; });
      return main;
    });
    program->registerWindowClass<main_gengxin>("main_gengxin");
    program->window("main_zhishu");
    window = program->windowAs<main_gengxin>("main_gengxin");
    ASSERT_NE(window, nullptr);
  }

  // The first show as the main window starts it, with Timer1's tick run at once.
  void firstShow() {
    window->show();
    // The tick runs directly, so the whole check-and-download chain completes before firstShow
    // returns.
    window->Timer1_Timer();
  }

  // The sentinel keeps a missing file apart from any content it could hold.
  std::string fileBytes() const { return core::readFile(iniPath).value_or("<no file>"); }
  std::string fileDate() { return program->GetIniValue("yue", "riqi"); }

  std::string iniPath;
  main_gengxin* window = nullptr;
  QStringList label8;
};

TEST_F(MainGengxinTest, FirstShowDownloadsFromTheServiceAndSignalsTheMainWindowOnce) {
  ASSERT_TRUE(startService());
  const std::string host = serviceHost();
  httplib::Client client("127.0.0.1", reference->port());
  // The export and the date are fetched straight from the reference service, so the expected file
  // bytes and date come from that service.
  const auto exportAnswer = client.Get(std::string(kExportPath));
  const auto dateResult = client.Get(std::string(kNewestDatePath));
  ASSERT_TRUE(exportAnswer && dateResult);
  const std::string serviceDate = *extractDateText(dateResult->body);

  const struct {
    const char* what;
    bool withFile;
    QStringList messages;
  } starts[] = {
      {"built-in file", true, {}},
      {"no file", false, {kLocalBroken}},
  };
  const std::string builtIn = builtInFile();
  for (const auto& s : starts) {
    SCOPED_TRACE(s.what);
    start(host, s.withFile ? builtIn.c_str() : nullptr);

    window->show();
    EXPECT_TRUE(browser->silent());
    // Showing only navigates to the waiting page and arms Timer1 at 100 ms; no request to the
    // service has been made yet.
    EXPECT_EQ(browser->navigations, QStringList{"about:请稍后，正在登录网页更新界面"});
    EXPECT_EQ(window->Timer1->interval(), 100);
    EXPECT_TRUE(window->Timer1->isTicking());

    window->Timer1_Timer();
    // The tick disables Timer1, so the chain runs only once.
    EXPECT_FALSE(window->Timer1->isEnabled());
    EXPECT_EQ(browser->navigations.last(), QString::fromStdString("http://" + host + "/dapan"));
    EXPECT_EQ(dialogs->messages(), s.messages);
    EXPECT_EQ(fileBytes(), exportAnswer->body);
    EXPECT_EQ(fileDate(), serviceDate);
    // One update gives exactly these two writes to Label8.
    EXPECT_EQ(label8, (QStringList{"", kUpdated}));
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->Label1->text(), "已经更新");
    EXPECT_EQ(window->Command2->text(), "目前是最新数据");
    EXPECT_TRUE(window->Command2->isEnabled());
    EXPECT_EQ(window->Label2->text(), "页面已载入完成");
  }
}

TEST_F(MainGengxinTest, CannedAnswersEndTheChainWhereTheyShould) {
  const std::string builtIn = builtInFile();
  std::string brokenDate = builtIn;
  // The 14 characters of "riqi=2012-12-4" are replaced so that the file's own date no longer
  // parses.
  brokenDate.replace(brokenDate.find("riqi=2012-12-4"), 14, "riqi=someday");
  const std::string newer = exportFile("2013-1-4");
  const std::string older = exportFile("2013-1-1");
  const std::string errorPage =
      "<html><head><title>500</title></head><body>Internal Server Error</body></html>";

  // Each row gives the starting file, the date answer and the export body, then the expected
  // messages, the Command2 caption, the Label1 state, the number of export downloads, the file
  // bytes afterwards and whether the main window was signalled. "2012-12-04" is taken as the same
  // day as the file's 2012-12-4, so nothing is downloaded. An export dated otherwise than the date
  // answer is rejected, and a file date that does not parse forces a download.
  const struct {
    const char* what;
    const std::string& file;
    std::string date;
    const std::string& exportBody;
    QStringList messages;
    QString caption;
    QString state;
    int downloads;
    const std::string& fileAfter;
    bool signalled;
  } cases[] = {
      {"no-data date",
       builtIn,
       dateAnswer("1979-01-01"),
       newer,
       {kCheckFault},
       "通讯失败",
       "状态label",
       0,
       builtIn,
       false},
      {"no quotes",
       builtIn,
       "<html>busy</html>",
       newer,
       {kCheckFault},
       "通讯失败",
       "状态label",
       0,
       builtIn,
       false},
      {"quoted non-date",
       builtIn,
       dateAnswer("soon"),
       newer,
       {kCheckFault},
       "通讯失败",
       "状态label",
       0,
       builtIn,
       false},
      {"leading zero, same day",
       builtIn,
       dateAnswer("2012-12-04"),
       newer,
       {},
       "目前是最新数据",
       "已经更新",
       0,
       builtIn,
       true},
      {"error page as export",
       builtIn,
       dateAnswer("2013-1-4"),
       errorPage,
       {kDownloadFault},
       "通讯失败",
       "请点击更新",
       1,
       builtIn,
       false},
      {"export of another date",
       builtIn,
       dateAnswer("2013-1-4"),
       older,
       {kDownloadFault},
       "通讯失败",
       "请点击更新",
       1,
       builtIn,
       false},
      {"file date not a date",
       brokenDate,
       dateAnswer("2013-1-4"),
       newer,
       {kLocalBroken},
       "目前是最新数据",
       "已经更新",
       1,
       newer,
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own service on a new port, stopped when the iteration ends.
    CannedService service(c.date, c.exportBody);
    start(service.host(), c.file.c_str());
    firstShow();

    EXPECT_EQ(dialogs->messages(), c.messages);
    EXPECT_EQ(window->Command2->text(), c.caption);
    EXPECT_TRUE(window->Command2->isEnabled());
    EXPECT_EQ(window->Label1->text(), c.state);
    EXPECT_EQ(service.exportDownloads.load(), c.downloads);
    EXPECT_EQ(fileBytes(), c.fileAfter);
    EXPECT_EQ(label8, c.signalled ? (QStringList{"", kUpdated}) : QStringList());
    // The window hides exactly when it signalled the main window.
    EXPECT_EQ(window->isVisible(), !c.signalled);
  }
}

TEST_F(MainGengxinTest, WithoutAnswerTheWindowStaysUntilClosedByItsButton) {
  // Nothing answers on a refused port, so the check fails at once and the built-in file stays
  // untouched.
  start("127.0.0.1:" + std::to_string(refusedPort()), builtInFile().c_str());
  firstShow();
  EXPECT_EQ(dialogs->messages(), QStringList{kCheckFault});
  EXPECT_EQ(window->Command2->text(), "通讯失败");
  EXPECT_EQ(fileBytes(), builtInFile());

  // A retry fails again and adds two more messages; close() returns false and the window stays
  // visible.
  window->Command2_Click();
  EXPECT_FALSE(window->close());
  EXPECT_TRUE(window->isVisible());
  EXPECT_EQ(dialogs->messages(), (QStringList{kCheckFault, "通讯失败", "通讯失败"}));

  // Command5 hides the window without ever writing to Label8.
  window->Command5_Click();
  EXPECT_FALSE(window->isVisible());
  EXPECT_TRUE(label8.isEmpty());
}

TEST_F(MainGengxinTest, RepairAndRefreshCheckUnderTheirOwnCaptions) {
  start("127.0.0.1:" + std::to_string(refusedPort()), builtInFile().c_str());
  firstShow();
  // What the window shows while the check's message is up.
  QStringList seen;
  // Runs while each message box is up, recording the caption and whether Command6 is enabled at
  // that moment.
  dialogs->onShow = [&](const test::RecordingDialogs::Box&) {
    seen << window->Command2->text() + (window->Command6->isEnabled() ? " on" : " off");
  };

  // Label1 is set to the repair state before Command6 is pressed; the recorded boxes show a repair
  // check and then a refresh check, each with Command6 disabled while its message is up.
  window->Label1->setText("");
  window->Label1->setText("修复");
  window->Command6_Click();

  EXPECT_EQ(seen, (QStringList{"正在修复中。。。 off", "数据刷新中。。。 off"}));
  EXPECT_TRUE(window->Command6->isEnabled());
  EXPECT_EQ(window->Command2->text(), "通讯失败");
  // After both checks the browser is left on the market page.
  EXPECT_EQ(browser->navigations.last(), window->marketPageUrl());
}

TEST_F(MainGengxinTest, PageLoadStatusAnimatesWhileLoading) {
  start("127.0.0.1:1");
  const QColor buttonText = window->palette().color(QPalette::ButtonText);
  const auto colour = [&] { return window->Label2->palette().color(QPalette::WindowText); };

  // Steps run by hand: no event loop runs in between.
  browser->navigate("http://127.0.0.1:1/dapan");
  // Browser states advance by hand; while loading, Label2 stays empty.
  browser->advance();  // loading
  EXPECT_EQ(window->Label2->text(), "");
  browser->advance();  // interactive
  EXPECT_EQ(window->Label2->text(), "页面载入中");
  EXPECT_EQ(colour(), QColor(255, 0, 0));
  EXPECT_TRUE(window->Timer2->isEnabled());

  QStringList texts;
  // Each Timer2 tick adds one mark, up to six; the seventh tick starts over with none.
  for (int tick = 0; tick < 7; ++tick) {
    window->Timer2_Timer();
    texts << window->Label2->text();
  }
  EXPECT_EQ(texts,
            (QStringList{"页面载入中。", "页面载入中。。", "页面载入中。。。", "页面载入中。。。。",
                         "页面载入中。。。。。", "页面载入中。。。。。。", "页面载入中"}));

  // Once complete, Label2 takes the palette's button text colour again and Timer2 stops.
  browser->advance();  // complete
  EXPECT_EQ(window->Label2->text(), "页面载入完成");
  EXPECT_EQ(colour(), buttonText);
  EXPECT_FALSE(window->Timer2->isEnabled());
}

TEST_F(MainGengxinTest, AddressBarNavigates) {
  start("127.0.0.1:1");
  EXPECT_EQ(window->Text1->text(), "http://127.0.0.1:1/dapan");

  // Command4 goes to the service's root address; pressing Enter in Text1 then navigates to
  // whatever it holds.
  window->Command4_Click();
  EXPECT_EQ(window->Text1->text(), "http://127.0.0.1:1");
  window->Text1->setText("http://127.0.0.1:1/dh/liuyan_xianshi.asp");
  emit window->Text1->returnPressed();

  EXPECT_EQ(browser->navigations,
            (QStringList{"http://127.0.0.1:1", "http://127.0.0.1:1/dh/liuyan_xianshi.asp"}));
  EXPECT_EQ(browser->readyState(), platform::BrowserView::Complete);
  // Timer2 runs at 50 ms.
  EXPECT_EQ(window->Timer2->interval(), 50);
}

using UpdateCommand = test::WindowTest;

TEST_F(UpdateCommand, UpdatesFromTheServiceThenFindsItselfCurrent) {
  ASSERT_TRUE(startService());
  const std::string host = serviceHost();
  httplib::Client client("127.0.0.1", reference->port());
  const auto dateResult = client.Get(std::string(kNewestDatePath));
  ASSERT_TRUE(dateResult);
  const std::string serviceDate = *extractDateText(dateResult->body);

  const std::string dir = dataDir();
  ASSERT_TRUE(core::writeFileAtomically(dir + "zhibiao.ini", builtInFile()));
  const auto run = [&](const std::string& serviceHost, int expectedCode) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(runUpdateCommand({"--service-host", serviceHost}, out, err, dir), expectedCode);
    EXPECT_EQ(err.str(), "");
    return out.str();
  };

  // The first run updates from the built-in 2012-12-4 to the service's date; the second finds the
  // file already current and changes nothing.
  EXPECT_EQ(run(host, 0), "updated 2012-12-4 -> " + serviceDate + "\n");
  EXPECT_EQ(run(host, 0), "current " + serviceDate + "\n");
  const std::string updated = *core::readFile(dir + "zhibiao.ini");

  const std::string refused = "127.0.0.1:" + std::to_string(refusedPort());
  const std::string failed = run(refused, 1);
  // rfind from position 0 checks only that the output starts with the failure text; the file keeps
  // the updated bytes.
  EXPECT_EQ(
      failed.rfind("failed: no answer from http://" + refused + "/dapan/1210zuixin_rq.asp (", 0),
      0u)
      << failed;
  EXPECT_EQ(*core::readFile(dir + "zhibiao.ini"), updated);
}

}  // namespace
}  // namespace rongfan::update
