// What the windows need of an embedded browser. The real one is WebBrowser
// (QtWebEngine); window tests use a scripted stand-in.
#pragma once

#include <QString>
#include <QWidget>
#include <stdexcept>

namespace rongfan::platform {

// Raised by goBack/goForward when the history has no page in that direction.
struct BrowserError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class BrowserView : public QWidget {
  Q_OBJECT

 public:
  // Values of readyState(), as the windows compare them.
  enum ReadyState { Uninitialized = 0, Loading = 1, Interactive = 3, Complete = 4 };

  using QWidget::QWidget;
  ~BrowserView() override = default;

  // Starts loading and returns at once; readyState() is Loading from here on.
  // "about:TEXT" shows TEXT as a local page, "<br>" breaking the line.
  virtual void navigate(const QString& url) = 0;
  virtual void stop() = 0;
  // Throw BrowserError when there is no page in that direction.
  virtual void goBack() = 0;
  virtual void goForward() = 0;

  virtual int readyState() const = 0;
  // The address shown; for an about: page the about: address itself.
  virtual QString locationUrl() const = 0;
  // Text of the document's body, known once readyState() is 3 or 4.
  virtual QString bodyText() const = 0;

  // Silent: no console output (script errors among it) from pages. The
  // pages' own alert, confirm and prompt dialogs show either way.
  virtual void setSilent(bool silent) = 0;
  virtual bool silent() const = 0;

 signals:
  // Raised on every change of the loading state (readyState() already holds
  // the new value) and of the hovered-link text.
  void statusTextChange(const QString& text);
  // A page asks for a new window showing url (absolute). A handler that sets
  // *cancel keeps the window from opening.
  void newWindow(const QString& url, bool* cancel);
};

}  // namespace rongfan::platform
