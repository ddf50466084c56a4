// The scripted browser keeps the promises window tests build on.
#include "support/fake_browser.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <vector>

#include "platform/web_browser.h"

namespace rongfan::test {
namespace {

using platform::BrowserView;
using platform::WebBrowser;

// One recorded notification: the ready state and the body read back from the browser at the moment
// statusTextChange fired; the defaulted == lets whole sequences be compared at once.
struct Seen {
  int readyState;
  QString text;
  QString body;
  bool operator==(const Seen&) const = default;
};

class FakeBrowserTest : public testing::Test {
 protected:
  // The browser is the connection's context object, so the recording lambda is disconnected when
  // the browser is destroyed.
  void watch(FakeBrowser& browser) {
    QObject::connect(&browser, &BrowserView::statusTextChange, &browser,
                     [this, &browser](const QString& text) {
                       seen.push_back({browser.readyState(), text, browser.bodyText()});
                     });
  }
  std::vector<Seen> seen;
};

TEST_F(FakeBrowserTest, LoadsPlayOutFromTheEventLoopOneStepAPass) {
  FakeBrowser browser;
  browser.script(QStringLiteral("http://s/blank.htm?111"), FakePage{});
  browser.script(QStringLiteral("http://s/quotes"), FakePage{QStringLiteral("行情"), false});
  browser.script(QStringLiteral("http://s/down"), FakePage{QString(), true, true});
  watch(browser);

  struct Case {
    const char* url;
    std::vector<Seen> expected;
  };
  const Case cases[] = {
      {"about:请稍等<br>二",
       {{1, WebBrowser::kLoadingText, ""},
        {3, WebBrowser::kInteractiveText, "请稍等\n二"},
        {4, WebBrowser::kDoneText, "请稍等\n二"}}},
      {"http://s/blank.htm?111",
       {{1, WebBrowser::kLoadingText, ""},
        {3, WebBrowser::kInteractiveText, ""},
        {4, WebBrowser::kDoneText, ""}}},
      {"http://s/quotes",
       {{1, WebBrowser::kLoadingText, ""}, {3, WebBrowser::kInteractiveText, "行情"}}},
      {"http://s/down",
       {{1, WebBrowser::kLoadingText, ""}, {4, WebBrowser::kFailedText, WebBrowser::kFailedBody}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    seen.clear();
    browser.navigate(QString::fromUtf8(c.url));
    // Nothing happens inside navigate() but the state.
    EXPECT_EQ(browser.readyState(), BrowserView::Loading);
    EXPECT_TRUE(seen.empty());
    // Each timer callback runs one step and only then queues the next, so one pass delivers
    // exactly one notification.
    QCoreApplication::processEvents();
    EXPECT_EQ(seen.size(), 1u);
    // Five more passes are more than the longest script needs, which is three steps; the extra
    // passes show that nothing further arrives after state 3 or 4.
    for (int pass = 0; pass < 5; ++pass) QCoreApplication::processEvents();
    EXPECT_EQ(seen, c.expected);
    EXPECT_EQ(browser.locationUrl(), QString::fromUtf8(c.url));
  }
}

TEST_F(FakeBrowserTest, ANewLoadOrAStopReplacesTheStepsLeft) {
  FakeBrowser browser(FakeBrowser::Pace::Manual);
  browser.script(QStringLiteral("http://s/a"), FakePage{QStringLiteral("a")});
  watch(browser);

  browser.navigate(QStringLiteral("http://s/a"));
  ASSERT_TRUE(browser.advance());
  browser.navigate(QStringLiteral("about:b"));
  browser.finishLoad();
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen.back(), (Seen{4, WebBrowser::kDoneText, "b"}));

  browser.navigate(QStringLiteral("http://s/a"));
  browser.advance();
  browser.advance();
  // After the loading and interactive steps the load sits at 3 with body a, so stop() queues a
  // single failure step that keeps that body instead of the failure body.
  browser.stop();
  EXPECT_EQ(browser.pendingSteps(), 1u);
  browser.finishLoad();
  EXPECT_EQ(seen.back(), (Seen{4, WebBrowser::kFailedText, "a"}));
  EXPECT_EQ(browser.stops, 1);
}

TEST_F(FakeBrowserTest, HistoryAndNewWindowsBehaveAsTheRealBrowser) {
  FakeBrowser browser(FakeBrowser::Pace::Manual);
  EXPECT_THROW(browser.goBack(), platform::BrowserError);
  browser.navigate(QStringLiteral("about:1"));
  browser.navigate(QStringLiteral("about:2"));
  EXPECT_THROW(browser.goForward(), platform::BrowserError);
  // goBack() loads about:1 without adding to navigations and leaves about:2 in the history as the
  // forward entry.
  browser.goBack();
  browser.finishLoad();
  EXPECT_EQ(browser.locationUrl(), QStringLiteral("about:1"));
  EXPECT_THROW(browser.goBack(), platform::BrowserError);

  // A window nobody cancels opens in place, dropping the forward history.
  EXPECT_FALSE(browser.requestNewWindow(QStringLiteral("http://s/pop")));
  // Nobody cancelled and no handler navigated, so the fallback navigate() cut off the forward
  // entry about:2.
  EXPECT_EQ(browser.history(), (QStringList{"about:1", "http://s/pop"}));

  QObject::connect(&browser, &BrowserView::newWindow,
                   [](const QString&, bool* cancel) { *cancel = true; });
  EXPECT_TRUE(browser.requestNewWindow(QStringLiteral("http://s/other")));
  EXPECT_EQ(browser.navigations.size(), 3);
}

}  // namespace
}  // namespace rongfan::test
