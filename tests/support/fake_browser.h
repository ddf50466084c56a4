#pragma once

// Stands in for the embedded browser in window tests: plays a scripted load
// for every address it is sent to, with the notifications of the real one.
//
// A load goes through steps, each one notification: loading (1), interactive
// (3, body text known), complete (4); a page may stop at 3 for ever, or fail
// (4 with the failure text and a non-empty body). navigate() sets 1 at once
// and notifies nothing itself. With Pace::Automatic the steps run from the
// event loop, one per pass, so a window that waits for 4 while running events
// sees them in order; with Pace::Manual they run only on advance().
#include <QHash>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>

#include "platform/browser_view.h"

namespace rongfan::test {

struct FakePage {
  QString body;
  // false: the load stays at 3 ("never 4").
  bool completes = true;
  // true: the load fails, as a refused connection does in the real browser.
  bool fails = false;
};

class FakeBrowser : public platform::BrowserView {
 public:
  enum class Pace { Automatic, Manual };

  explicit FakeBrowser(Pace pace = Pace::Automatic, QWidget* parent = nullptr);

  // The page for an address. about: addresses need no script (their text,
  // "<br>" breaking the line); other unscripted addresses load defaultPage.
  void script(const QString& url, FakePage page) { pages_.insert(url, std::move(page)); }
  FakePage defaultPage;

  // Runs the next step of the current load; false when none is left.
  bool advance();
  // Runs every step left (a page that never completes stays at 3).
  void finishLoad();
  std::size_t pendingSteps() const { return steps_.size(); }

  // As a page would: asks for a new window; true when a handler cancelled it.
  bool requestNewWindow(const QString& url);
  // As the mouse over a link would.
  void hoverLink(const QString& url) { emit statusTextChange(url); }

  // What the browser was asked to do.
  QStringList navigations;  // every navigate(), in order
  int stops = 0;
  QStringList history() const { return history_; }

  void navigate(const QString& url) override;
  void stop() override;
  void goBack() override;
  void goForward() override;
  int readyState() const override { return readyState_; }
  QString locationUrl() const override { return location_; }
  QString bodyText() const override { return body_; }
  void setSilent(bool silent) override { silent_ = silent; }
  bool silent() const override { return silent_; }

 private:
  void load(const QString& url);
  void schedule();
  void step(int state, const QString& text, const QString& body);

  Pace pace_;
  QHash<QString, FakePage> pages_;
  std::deque<std::function<void()>> steps_;
  bool scheduled_ = false;
  QStringList history_;
  qsizetype current_ = -1;
  int readyState_ = Uninitialized;
  QString location_;
  QString body_;
  bool silent_ = false;
};

}  // namespace rongfan::test
