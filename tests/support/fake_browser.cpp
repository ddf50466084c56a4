/*
 * Plays a scripted page load as a queue of steps, each of which sets the ready state and body and
 * emits one status-text notification. navigate() records the address and trims the forward history
 * before load(); goBack() and goForward() only move the history index and call load(), so they add
 * nothing to navigations. load() and stop() replace the queued steps. In Automatic pace,
 * schedule() drains the queue one step per event-loop pass through a single pending zero-time
 * timer; Manual pace leaves the queue to advance().
 */
#include "support/fake_browser.h"

#include <QRegularExpression>
#include <QTimer>

#include "platform/web_browser.h"

namespace rongfan::test {

using platform::BrowserError;
using platform::WebBrowser;

FakeBrowser::FakeBrowser(Pace pace, QWidget* parent) : BrowserView(parent), pace_(pace) {}

bool FakeBrowser::advance() {
  if (steps_.empty()) return false;
  // Taken off first: the step's handlers may start another load.
  auto next = std::move(steps_.front());
  steps_.pop_front();
  next();
  return true;
}

void FakeBrowser::finishLoad() {
  while (advance()) {
  }
}

bool FakeBrowser::requestNewWindow(const QString& url) {
  bool cancel = false;
  // A handler that navigated on its own makes navigations grow, which keeps the fallback
  // navigate() below from loading the address a second time.
  const auto before = navigations.size();
  emit newWindow(url, &cancel);
  // As the real browser: a window nobody cancelled opens in place.
  if (!cancel && navigations.size() == before) navigate(url);
  return cancel;
}

void FakeBrowser::navigate(const QString& url) {
  navigations << url;
  // Drops every entry after the current one, so with history a, b, c at index 0, navigating to d
  // leaves a, d.
  history_.resize(current_ + 1);
  history_ << url;
  current_ = history_.size() - 1;
  load(url);
}

void FakeBrowser::stop() {
  ++stops;
  // Only a load still at 1 or 3 is cut short; a completed or failed load keeps its state, and only
  // the stop count grows.
  if (readyState_ != Loading && readyState_ != Interactive) return;
  steps_.clear();
  const QString body = body_.isEmpty() ? WebBrowser::kFailedBody : body_;
  steps_.push_back([this, body] { step(Complete, WebBrowser::kFailedText, body); });
  schedule();
}

void FakeBrowser::goBack() {
  if (current_ <= 0) throw BrowserError("no earlier page in the history");
  load(history_[--current_]);
}

void FakeBrowser::goForward() {
  if (current_ + 1 >= history_.size()) throw BrowserError("no later page in the history");
  load(history_[++current_]);
}

void FakeBrowser::load(const QString& url) {
  steps_.clear();
  readyState_ = Loading;
  body_.clear();

  FakePage page = pages_.value(url, defaultPage);
  // An unscripted about: address shows the text after its six-character prefix, so about:x<br>y
  // gives the body x, a line break, then y.
  if (url.startsWith(QStringLiteral("about:"), Qt::CaseInsensitive) && !pages_.contains(url)) {
    static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                              QRegularExpression::CaseInsensitiveOption);
    page = FakePage{url.mid(6).replace(lineBreak, QStringLiteral("\n"))};
  }
  steps_.push_back([this, url] {
    location_ = url;
    step(Loading, WebBrowser::kLoadingText, QString());
  });
  if (page.fails) {
    const QString body = page.body.isEmpty() ? WebBrowser::kFailedBody : page.body;
    steps_.push_back([this, body] { step(Complete, WebBrowser::kFailedText, body); });
  } else {
    steps_.push_back(
        [this, body = page.body] { step(Interactive, WebBrowser::kInteractiveText, body); });
    if (page.completes) {
      steps_.push_back([this, body = page.body] { step(Complete, WebBrowser::kDoneText, body); });
    }
  }
  schedule();
}

void FakeBrowser::schedule() {
  if (pace_ != Pace::Automatic || scheduled_ || steps_.empty()) return;
  scheduled_ = true;
  QTimer::singleShot(0, this, [this] {
    scheduled_ = false;
    advance();
    schedule();
  });
}

void FakeBrowser::step(int state, const QString& text, const QString& body) {
  readyState_ = state;
  body_ = body;
  emit statusTextChange(text);
}

}  // namespace rongfan::test
