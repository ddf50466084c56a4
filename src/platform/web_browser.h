// The embedded browser of the windows, over QtWebEngine.
//
// Ready state: navigate() sets 1 at once (so a caller that waits for 4 never
// sees the previous page's 4); 3 when the new document's DOM is ready, 4 at
// its load event. Both come with the body text already read, as the document
// itself reports them. statusTextChange follows every change, with
// readyState() already updated; a hovered link shows its address, and leaving
// it shows the loading state's text again.
//
// A load that fails (no connection, refused, bad address, stopped) still ends
// at 4, with the status text "无法打开网页". Its body text is the text of the
// error page the engine shows, or "无法显示此网页" when that is empty, so a failed
// load never reads as an empty page.
//
// An https page whose certificate neither the engine nor the configured CA
// bundle (ca_bundle.h) verifies is refused: the load fails, and its body text
// is kCertificateBody.
//
// A window a page opens is reported by newWindow and never opened: if no
// handler cancels it (and none has navigated), its address loads in place.
//
// A page's own alert(), confirm() and prompt() are shown, silent or not, as
// the program's message boxes (dialogs.h), under the program's title: the
// service's pages tell and ask their users things that way. Silent mode keeps
// only the pages' console output (script errors among it) quiet.
//
// The engine's profile (one off-the-record profile for all browsers) is made
// when the first WebBrowser is, so that a program that never shows a page never
// starts QtWebEngine.
#pragma once

#include <QHash>
#include <QTimer>
#include <QUrl>

#include "platform/browser_view.h"
#include "platform/dialogs.h"

class QWebEngineView;
class QWebEngineProfile;
class QWebEngineLoadingInfo;

namespace rongfan::platform {

// The language of the browser: of the engine's own pages (errors), and the
// one the pages are asked for.
inline constexpr const char* kBrowserLanguage = "zh-CN";

// Call before the QApplication exists. Sets QTWEBENGINE_DISABLE_SANDBOX=1 when
// running as root (the engine's sandbox refuses to start as root), sets the
// engine's language (--lang in QTWEBENGINE_CHROMIUM_FLAGS, unless one is
// there) and shares OpenGL contexts, which QtWebEngine requires of the
// application.
void prepareWebEngineEnvironment();

// The profile all browsers share, created on first use.
QWebEngineProfile* sharedBrowserProfile();

class WebBrowser : public BrowserView {
  Q_OBJECT

 public:
  static inline const QString kLoadingText = QStringLiteral("正在打开网页...");
  static inline const QString kInteractiveText = QStringLiteral("正在载入网页...");
  static inline const QString kDoneText = QStringLiteral("完成");
  static inline const QString kFailedText = QStringLiteral("无法打开网页");
  static inline const QString kFailedBody = QStringLiteral("无法显示此网页");
  static inline const QString kCertificateBody =
      QStringLiteral("服务器证书无法验证，网页没有打开（连接不安全）");

  // The pages' dialogs go to `dialogs` (which must outlive the browser), or
  // to real message boxes when none is given.
  explicit WebBrowser(QWidget* parent = nullptr, Dialogs* dialogs = nullptr);
  ~WebBrowser() override;

  void navigate(const QString& url) override;
  void stop() override;
  void goBack() override;
  void goForward() override;

  int readyState() const override { return readyState_; }
  QString locationUrl() const override;
  QString bodyText() const override { return body_; }

  void setSilent(bool silent) override { silent_ = silent; }
  bool silent() const override { return silent_; }

 private:
  class Page;
  class PopupCatcher;
  friend class Page;
  friend class PopupCatcher;

  void onNavigationStarting(const QUrl& url, bool redirect);
  void onDocumentReport(int state, const QUrl& url, const QString& body);
  void onLoadingChanged(const QWebEngineLoadingInfo& info);
  void endLoad();
  void failNow();
  void finish(quint64 generation, const QString& body);
  void setState(int state, const QString& statusText);
  void onLinkHovered(const QString& url);
  void reportNewWindow(const QUrl& url);
  QString statusTextFor(int state) const;
  QString failedBody(const QString& body) const;

  QWebEngineView* view_ = nullptr;
  Page* page_ = nullptr;
  Dialogs* dialogs_;
  int readyState_ = Uninitialized;
  QString body_;
  bool silent_ = false;
  // Counts loads, so that answers about an earlier load are dropped.
  quint64 generation_ = 0;
  // The generation at the engine's last report of a load start.
  quint64 engineLoad_ = 0;
  // navigate() was called and the engine has not begun that navigation yet;
  // until then every report belongs to the page being left.
  bool awaitingStart_ = false;
  // What navigate() asked for, and the address the current load is for
  // (moved by redirects); reports about other addresses are stale.
  QUrl requestedUrl_;
  QUrl expectedUrl_;
  // The load has ended and the body text has been asked for.
  bool finishing_ = false;
  bool loadFailed_ = false;
  // The generation whose page had its certificate refused (0: none).
  quint64 certificateRefused_ = 0;
  QString hoveredLink_;
  // The data: URL of each about: page shown, with its about: address.
  QHash<QUrl, QString> aboutPages_;
  // Ends a load whose end never comes: a navigation the engine never starts,
  // a body text the page never gives.
  QTimer watchdog_;
};

}  // namespace rongfan::platform
