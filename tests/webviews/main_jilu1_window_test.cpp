/*
 * Tests the web window main_jilu1 against a scripted FakeBrowser, which the program's browser
 * factory creates when the window is built. Message boxes are recorded, and plain QWidgets are
 * registered as main_zhishu and login. The tray window's Text_form line edit holds the name of the
 * window in front, and tests read it back to see where the web window handed control. Pages are
 * opened by setting the caption and the hidden Text1 address field, showing the window and then
 * finishing the load.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <memory>

#include "shell/program.h"
#include "shell/tray_window.h"
#include "support/fake_browser.h"
#include "support/recording_dialogs.h"
#include "support/tray_availability.h"
#include "webviews/main_jilu1.h"

namespace rongfan::webviews {
namespace {

using test::FakeBrowser;

const QString kRegistrationCaption = QStringLiteral("榕帆股票软件（免费注册）");

// A program with the web window, a scripted browser, recorded message boxes
// and stand-ins for the windows it hands over to: the tray with its Text_form,
// the main window and, when asked for, the login window.
class WebWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { makeProgram(true); }

  // Rebuilding lets a test choose whether a login window is registered. Resetting the program
  // first destroys the previous windows, and clearing browser means the check below sees only this
  // program's browser.
  void makeProgram(bool withLogin) {
    program.reset();
    browser = nullptr;
    auto recorder = std::make_unique<test::RecordingDialogs>();
    dialogs = recorder.get();
    shell::Services services;
    services.dialogs = std::move(recorder);
    // Records each browser the factory makes; the window passes itself as the parent.
    services.browsers = [this](QWidget* parent) -> platform::BrowserView* {
      browser = new FakeBrowser(FakeBrowser::Pace::Automatic, parent);
      return browser;
    };
    shell::Configuration config;
    config.DataDir = dir.path().toStdString() + "/";
    program = std::make_unique<shell::Program>(config, std::move(services));

    program->registerWindowClass<main_jilu1>("main_jilu1");
    program->registerWindowClass<shell::tray>("tray");
    // Text_form starts as main_jilu1 so that tests can tell whether a close changed it.
    program->windowAs<shell::tray>("tray")->Text_form->setText(QStringLiteral("main_jilu1"));
    program->registerWindow("main_zhishu", [](shell::Program&) -> QWidget* { return new QWidget; });
    if (withLogin) {
      program->registerWindow("login", [](shell::Program&) -> QWidget* { return new QWidget; });
    }
    // Fetching the window builds it, which calls the browser factory; that is why browser is
    // checked afterwards.
    web = program->windowAs<main_jilu1>("main_jilu1");
    ASSERT_NE(web, nullptr);
    ASSERT_NE(browser, nullptr);
  }

  QString textForm() {
    // Finds the edit by object name among the tray window's children.
    return program->window("tray")->findChild<QLineEdit*>(QStringLiteral("Text_form"))->text();
  }

  // Opens a page as the openers do.
  void open(const QString& caption, const QString& address) {
    web->setWindowTitle(caption);
    web->Text1->setText(address);
    web->show();
    browser->finishLoad();
  }

  QTemporaryDir dir;
  test::RecordingDialogs* dialogs = nullptr;
  FakeBrowser* browser = nullptr;
  std::unique_ptr<shell::Program> program;
  main_jilu1* web = nullptr;
};

TEST_F(WebWindowTest, StartsSilentOnTheWaitPage) {
  EXPECT_TRUE(browser->silent());
  // Before any address is set, the wait page is the only navigation.
  EXPECT_EQ(browser->navigations, QStringList{main_jilu1::kWaitPage});
  EXPECT_EQ(web->windowTitle(), main_jilu1::kDefaultCaption);
  EXPECT_EQ(web->Text1->text(), QStringLiteral("Text1"));
  EXPECT_FALSE(web->Text1->isVisibleTo(web));
}

TEST_F(WebWindowTest, AddressChangeLoadsThePageOnceThroughTheWaitPage) {
  const QString page = QStringLiteral("http://127.0.0.1:8070/dapan/");
  open(QStringLiteral("榕帆股票软件(历史预测结果展示)"), page);
  // The first wait page comes from construction. Setting the address loads the wait page again and
  // only then the page itself.
  EXPECT_EQ(browser->navigations,
            (QStringList{main_jilu1::kWaitPage, main_jilu1::kWaitPage, page}));
  EXPECT_EQ(browser->locationUrl(), page);

  // The user browses on; opening the same page again keeps where they are.
  browser->navigate(QStringLiteral("http://127.0.0.1:8070/dapan/2012.htm"));
  const auto before = browser->navigations.size();
  open(QStringLiteral("榕帆股票软件(历史预测结果展示)"), page);
  // A repeated address causes no navigation, so the page the user browsed to stays.
  EXPECT_EQ(browser->navigations.size(), before);
}

TEST_F(WebWindowTest, BackAndForwardPastTheEndsSayWhyAndStay) {
  // With no history, back and forward each show one message box and navigate nowhere. The first
  // message comes from Command1, the second from Command2.
  web->Command1_Click();
  web->Command2_Click();
  ASSERT_EQ(dialogs->boxes.size(), 2u);
  EXPECT_EQ(dialogs->messages(), (QStringList{QStringLiteral("后面已经没有浏览记录"),
                                              QStringLiteral("前面已经没有浏览记录")}));
  for (const auto& box : dialogs->boxes)
    EXPECT_EQ(box.title, QStringLiteral("榕帆大盘底部预测软件"));
  EXPECT_EQ(browser->navigations.size(), 1);
}

TEST_F(WebWindowTest, NewWindowOpensInPlaceAndBackReturnsToTheLinkPage) {
  const QString page = QStringLiteral("http://127.0.0.1:8070/guestbook/");
  const QString popup = QStringLiteral("http://127.0.0.1:8070/guestbook/write.asp?id=3");
  open(QStringLiteral("榕帆股票软件(建议与反馈)"), page);

  // A true result means the new window was cancelled, and the popup's address then loads once in
  // this browser.
  EXPECT_TRUE(browser->requestNewWindow(popup));  // cancelled
  EXPECT_EQ(browser->navigations.last(), popup);
  EXPECT_EQ(browser->navigations.count(popup), 1);
  browser->finishLoad();
  EXPECT_EQ(browser->locationUrl(), popup);

  // Back and forward move between the link page and the popup without a message, which shows the
  // popup entered the history.
  web->Command1_Click();
  browser->finishLoad();
  EXPECT_EQ(browser->locationUrl(), page);
  web->Command2_Click();
  browser->finishLoad();
  EXPECT_EQ(browser->locationUrl(), popup);
  EXPECT_TRUE(dialogs->boxes.empty());
}

TEST_F(WebWindowTest, CloseLeadsToLoginOrMainByCaption) {
  const struct {
    const char* name;
    QString caption;
    bool loginExists;
    const char* form;  // Text_form afterwards, also the window shown
  } cases[] = {
      {"main page", main_jilu1::kDefaultCaption, true, "main_zhishu"},
      {"other page", QStringLiteral("榕帆股票软件(最新公告)"), true, "main_zhishu"},
      {"registration", kRegistrationCaption, true, "login"},
      // Before the login window exists the registration page returns to the main window.
      {"registration, no login window", kRegistrationCaption, false, "main_zhishu"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case needs a fresh program because whether login exists is fixed when the program is
    // built.
    makeProgram(c.loginExists);
    web->setWindowTitle(c.caption);
    web->show();
    web->Command3_Click();
    EXPECT_FALSE(web->isVisible());
    EXPECT_EQ(textForm(), QString::fromUtf8(c.form));
    EXPECT_TRUE(program->existingWindow(c.form)->isVisible());
    // Whichever of the two windows was not chosen must stay hidden if it was ever created.
    const std::string other = std::string(c.form) == "login" ? "main_zhishu" : "login";
    if (QWidget* window = program->existingWindow(other)) {
      EXPECT_FALSE(window->isVisible());
    }
  }
}

TEST_F(WebWindowTest, FrameCloseOnlyHidesAndKeepsThePage) {
  const QString page = QStringLiteral("http://127.0.0.1:8070/mysql/daima.htm");
  open(QStringLiteral("榕帆股票软件(个股诊断与综合查询)"), page);
  const QPointer<main_jilu1> guard(web);

  // close() returning false means the close was refused. Flushing deferred deletions then shows
  // that no deletion was scheduled either.
  EXPECT_FALSE(web->close());
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_FALSE(guard.isNull());
  EXPECT_FALSE(web->isVisible());
  EXPECT_EQ(textForm(), QStringLiteral("main_zhishu"));
  EXPECT_EQ(program->window("main_jilu1"), web);
  EXPECT_EQ(browser->locationUrl(), page);
}

TEST_F(WebWindowTest, MinimisingHidesIntoTheTrayOnlyWhereThereIsOne) {
  for (const bool desktopHasTray : {true, false}) {
    SCOPED_TRACE(desktopHasTray ? "tray" : "no tray");
    const test::TrayAvailability desktop(desktopHasTray);
    // The state is reset first because the previous case may have left the window minimised.
    web->setWindowState(Qt::WindowNoState);
    web->show();
    // As the desktop's minimise button does (showMinimized would show it again).
    web->setWindowState(web->windowState() | Qt::WindowMinimized);
    // With a tray the window hides and is no longer minimised; without one it stays visible and
    // minimised. In both cases Text_form keeps main_jilu1.
    EXPECT_EQ(web->isVisible(), !desktopHasTray);
    EXPECT_EQ(web->isMinimized(), !desktopHasTray);
    EXPECT_EQ(textForm(), QStringLiteral("main_jilu1"));
  }
}

TEST_F(WebWindowTest, PageFillsTheWindow) {
  web->show();
  web->resize(1100, 600);
  // After a resize the browser must cover the window's whole rect.
  EXPECT_EQ(browser->geometry(), web->rect());
  // The buttons stay over the page.
  for (QPushButton* button : {web->Command1, web->Command2, web->Command3}) {
    // childAt returns the topmost child, so each button must lie above the browser at its centre.
    EXPECT_EQ(web->childAt(button->geometry().center()), button)
        << button->objectName().toStdString();
  }
}

}  // namespace
}  // namespace rongfan::webviews
