#include "platform/web_browser.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <QRegularExpression>
#include <QVBoxLayout>
#include <QWebEngineCertificateError>
#include <QWebEngineHistory>
#include <QWebEngineLoadingInfo>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineView>

#include "platform/ca_bundle.h"

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

namespace rongfan::platform {

namespace {

// Our scripts run in their own world, out of reach of the pages' scripts.
constexpr quint32 kScriptWorld = QWebEngineScript::ApplicationWorld;

const QString kBodyTextScript = QStringLiteral("document.body ? document.body.innerText : ''");

// Each document reports its own progress: once its DOM is ready (3) and at its
// load event (4), as a console message carrying the state, its address and
// its body text. The engine's own load signals are not enough: when a load
// replaces one still in progress, they report neither its start nor its end.
const QString kReportMarker = QStringLiteral("\u0001rongfan-state\u0001");
const QString kReportScript = QStringLiteral(
    "(function () {"
    "  function report(state) {"
    "    console.info('\\u0001rongfan-state\\u0001' + state + location.href + '\\u0001' +"
    "                 (document.body ? document.body.innerText : ''));"
    "  }"
    "  report('3');"
    "  if (document.readyState === 'complete') report('4');"
    "  else window.addEventListener('load', function () { report('4'); });"
    "})();");

// "about:" pages are shown from a data: URL made here, so no request leaves.
QUrl aboutPageUrl(const QString& text) {
  static const QRegularExpression lineBreak(QStringLiteral("<br\\s*/?>"),
                                            QRegularExpression::CaseInsensitiveOption);
  QStringList lines = text.split(lineBreak);
  for (QString& line : lines) line = line.toHtmlEscaped();
  const QString html = QStringLiteral(
                           "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title></title>"
                           "</head><body>") +
                       lines.join(QStringLiteral("<br>")) + QStringLiteral("</body></html>");
  return QUrl(QStringLiteral("data:text/html;charset=utf-8;base64,") +
              QString::fromLatin1(html.toUtf8().toBase64()));
}

// The engine writes addresses in its own normal form ("http://host/" for
// "http://host", %-escapes for non-ASCII); compare in that form.
bool sameAddress(const QUrl& a, const QUrl& b) {
  const auto form = QUrl::StripTrailingSlash | QUrl::NormalizePathSegments | QUrl::RemoveFragment;
  return a.adjusted(form).toEncoded() == b.adjusted(form).toEncoded();
}

// Time the engine gets to start a navigation, and to answer for the body text
// once a load has ended. Generous: the first page of a run starts the engine.
constexpr int kStartTimeoutMs = 60000;
constexpr int kBodyTimeoutMs = 5000;
// A pop-up page that never navigates is dropped after this.
constexpr int kPopupLifetimeMs = 30000;

}  // namespace

void prepareWebEngineEnvironment() {
#if defined(Q_OS_UNIX)
  if (::geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) {
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  }
#endif
  // The engine's own pages (a page that cannot be opened, for one) speak
  // Chinese, whatever the system's language; a --lang the user gives wins.
  QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
  if (!flags.contains("--lang=")) {
    if (!flags.isEmpty()) flags += ' ';
    flags += "--lang=" + QByteArray(kBrowserLanguage);
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
  }
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
}

QWebEngineProfile* sharedBrowserProfile() {
  static QPointer<QWebEngineProfile> profile;
  if (!profile) {
    // No storage name: off the record, nothing written to disk.
    profile = new QWebEngineProfile(QCoreApplication::instance());
    profile->setHttpCacheType(QWebEngineProfile::MemoryHttpCache);
    // What the pages see: navigator.language and the Accept-Language header.
    profile->setHttpAcceptLanguage(QString::fromLatin1(kBrowserLanguage));
    QWebEngineScript script;
    script.setName(QStringLiteral("rongfan-state"));
    script.setInjectionPoint(QWebEngineScript::DocumentReady);
    script.setWorldId(kScriptWorld);
    script.setRunsOnSubFrames(false);
    script.setSourceCode(kReportScript);
    profile->scripts()->insert(script);
  }
  return profile;
}

class WebBrowser::Page : public QWebEnginePage {
 public:
  explicit Page(WebBrowser* owner) : QWebEnginePage(sharedBrowserProfile(), owner), owner_(owner) {}

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override {
    const bool accepted = QWebEnginePage::acceptNavigationRequest(url, type, isMainFrame);
    if (accepted && isMainFrame) owner_->onNavigationStarting(url, type == NavigationTypeRedirect);
    return accepted;
  }
  void javaScriptAlert(const QUrl&, const QString& text) override {
    owner_->dialogs_->message(text);
  }
  bool javaScriptConfirm(const QUrl&, const QString& text) override {
    return owner_->dialogs_->question(text);
  }
  bool javaScriptPrompt(const QUrl&, const QString& text, const QString& defaultValue,
                        QString* result) override {
    QString value = defaultValue;
    if (!owner_->dialogs_->input(text, &value)) return false;
    *result = value;
    return true;
  }
  void javaScriptConsoleMessage(JavaScriptConsoleMessageLevel level, const QString& message,
                                int line, const QString& source) override {
    if (message.startsWith(kReportMarker) && message.size() > kReportMarker.size()) {
      const int state = message.at(kReportMarker.size()) == u'4' ? Complete : Interactive;
      const QString rest = message.mid(kReportMarker.size() + 1);
      const qsizetype split = rest.indexOf(QChar(u'\u0001'));
      if (split >= 0) owner_->onDocumentReport(state, QUrl(rest.left(split)), rest.mid(split + 1));
      return;
    }
    if (!owner_->silent_) QWebEnginePage::javaScriptConsoleMessage(level, message, line, source);
  }
  QWebEnginePage* createWindow(WebWindowType) override;

 private:
  WebBrowser* owner_;
};

// Stands in for the window a page opens: the address of a pop-up is known only
// when its first navigation begins; that navigation is refused, reported, and
// the page dropped.
class WebBrowser::PopupCatcher : public QWebEnginePage {
 public:
  explicit PopupCatcher(WebBrowser* owner)
      : QWebEnginePage(sharedBrowserProfile(), owner), owner_(owner) {
    QTimer::singleShot(kPopupLifetimeMs, this, &QObject::deleteLater);
  }

 protected:
  bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
    if (!isMainFrame || reported_) return false;
    reported_ = true;
    // Reported from the event loop: the handler may navigate or delete the
    // browser, which must not happen inside the engine's call.
    QMetaObject::invokeMethod(
        owner_,
        [owner = owner_, url] {
          if (owner) owner->reportNewWindow(url);
        },
        Qt::QueuedConnection);
    deleteLater();
    return false;
  }

 private:
  QPointer<WebBrowser> owner_;
  bool reported_ = false;
};

QWebEnginePage* WebBrowser::Page::createWindow(WebWindowType) { return new PopupCatcher(owner_); }

WebBrowser::WebBrowser(QWidget* parent, Dialogs* dialogs) : BrowserView(parent), dialogs_(dialogs) {
  if (dialogs_ == nullptr) {
    static MessageBoxDialogs boxes;
    dialogs_ = &boxes;
  }
  view_ = new QWebEngineView(this);
  page_ = new Page(this);
  view_->setPage(page_);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(view_);

  connect(page_, &QWebEnginePage::loadingChanged, this, &WebBrowser::onLoadingChanged);
  connect(page_, &QWebEnginePage::linkHovered, this, &WebBrowser::onLinkHovered);
  connect(page_, &QWebEnginePage::certificateError, this, [this](QWebEngineCertificateError error) {
    // Only an authority the configuration names may vouch for a
    // certificate the engine refused; nothing is passed over.
    if (verifiedByCaBundle(error.certificateChain(), error.url().host())) {
      error.acceptCertificate();
      return;
    }
    certificateRefused_ = generation_;
    error.rejectCertificate();
  });
  connect(page_, &QWebEnginePage::renderProcessTerminated, this, [this] {
    if (readyState_ == Loading || readyState_ == Interactive) failNow();
  });
  watchdog_.setSingleShot(true);
  connect(&watchdog_, &QTimer::timeout, this, [this] {
    if (awaitingStart_) {
      failNow();
    } else if (finishing_) {
      finish(generation_, body_);
    }
  });
}

WebBrowser::~WebBrowser() {
  watchdog_.stop();
  page_->disconnect(this);
  // The page goes before its view.
  delete page_;
  page_ = nullptr;
}

void WebBrowser::navigate(const QString& address) {
  ++generation_;
  readyState_ = Loading;
  body_.clear();
  loadFailed_ = false;
  finishing_ = false;
  awaitingStart_ = true;
  watchdog_.start(kStartTimeoutMs);

  if (address.startsWith(QStringLiteral("about:"), Qt::CaseInsensitive)) {
    requestedUrl_ = aboutPageUrl(address.mid(6));
    aboutPages_.insert(requestedUrl_, address);
  } else {
    requestedUrl_ = QUrl::fromUserInput(address);
  }
  expectedUrl_ = requestedUrl_;
  if (!requestedUrl_.isValid() || address.trimmed().isEmpty()) {
    // Nothing the engine could start: fail from the event loop, as a real
    // load would.
    QTimer::singleShot(0, this, [this, generation = generation_] {
      if (generation == generation_ && awaitingStart_) failNow();
    });
    return;
  }
  page_->load(requestedUrl_);
}

void WebBrowser::stop() {
  const bool loading = readyState_ == Loading || readyState_ == Interactive;
  page_->triggerAction(QWebEnginePage::Stop);
  if (loading && !finishing_) {
    // The load ends here, as a failed one, with whatever document is shown.
    awaitingStart_ = false;
    loadFailed_ = true;
    endLoad();
  }
}

void WebBrowser::goBack() {
  if (!page_->history()->canGoBack()) throw BrowserError("no earlier page in the history");
  page_->triggerAction(QWebEnginePage::Back);
}

void WebBrowser::goForward() {
  if (!page_->history()->canGoForward()) throw BrowserError("no later page in the history");
  page_->triggerAction(QWebEnginePage::Forward);
}

QString WebBrowser::locationUrl() const {
  const QUrl url = page_->url();
  const auto about = aboutPages_.constFind(url);
  return about != aboutPages_.constEnd() ? about.value() : url.toString();
}

void WebBrowser::onNavigationStarting(const QUrl& url, bool redirect) {
  if (awaitingStart_) {
    // A navigation started before the one asked for, and already replaced.
    if (!sameAddress(url, requestedUrl_)) return;
    awaitingStart_ = false;
    watchdog_.stop();
  } else if (redirect) {
    expectedUrl_ = url;
    return;
  }
  // The page's own navigations (links, scripts, history) start here too.
  ++generation_;
  expectedUrl_ = url;
  body_.clear();
  loadFailed_ = false;
  finishing_ = false;
  setState(Loading, kLoadingText);
}

void WebBrowser::onDocumentReport(int state, const QUrl& url, const QString& body) {
  if (awaitingStart_ || finishing_ || readyState_ == Complete) return;
  // The engine's error page has an address of its own; the page's address is
  // then the one that failed.
  const bool errorPage = url.scheme() == QStringLiteral("chrome-error");
  // Reports of the page being left can arrive after the next load started.
  if (!sameAddress(errorPage ? page_->url() : url, expectedUrl_)) return;
  if (state == Interactive && readyState_ != Loading) return;
  loadFailed_ = errorPage;
  body_ = loadFailed_ ? failedBody(body) : body;
  if (state == Complete) watchdog_.stop();
  setState(state, statusTextFor(state));
}

void WebBrowser::onLoadingChanged(const QWebEngineLoadingInfo& info) {
  // The engine's end of a load counts when the document has not reported its
  // own (a failed load without an error page, a document that runs no
  // scripts). It is missing when a load replaces one still in progress, so
  // the document's reports are the main way to the end.
  if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
    engineLoad_ = generation_;
    return;
  }
  // An end whose start came before the current navigation belongs to an
  // earlier one, even at the same address (a refresh).
  if (engineLoad_ != generation_ || awaitingStart_ || finishing_ || readyState_ == Complete ||
      !sameAddress(info.url(), expectedUrl_)) {
    return;
  }
  loadFailed_ = info.status() != QWebEngineLoadingInfo::LoadSucceededStatus;
  endLoad();
}

void WebBrowser::endLoad() {
  finishing_ = true;
  QPointer<WebBrowser> self(this);
  const quint64 generation = generation_;
  page_->runJavaScript(kBodyTextScript, kScriptWorld, [self, generation](const QVariant& text) {
    if (self) self->finish(generation, text.toString());
  });
  watchdog_.start(kBodyTimeoutMs);
}

void WebBrowser::failNow() {
  awaitingStart_ = false;
  loadFailed_ = true;
  finishing_ = true;
  finish(generation_, QString());
}

void WebBrowser::finish(quint64 generation, const QString& body) {
  if (generation != generation_ || !finishing_) return;
  watchdog_.stop();
  finishing_ = false;
  body_ = loadFailed_ ? failedBody(body) : body;
  setState(Complete, statusTextFor(Complete));
}

QString WebBrowser::failedBody(const QString& body) const {
  if (certificateRefused_ == generation_) return kCertificateBody;
  return body.trimmed().isEmpty() ? kFailedBody : body;
}

void WebBrowser::setState(int state, const QString& statusText) {
  readyState_ = state;
  emit statusTextChange(statusText);
}

void WebBrowser::onLinkHovered(const QString& url) {
  // The engine also reports "no link" when nothing was hovered.
  if (url == hoveredLink_) return;
  hoveredLink_ = url;
  emit statusTextChange(url.isEmpty() ? statusTextFor(readyState_) : url);
}

QString WebBrowser::statusTextFor(int state) const {
  switch (state) {
    case Loading:
      return kLoadingText;
    case Interactive:
      return kInteractiveText;
    case Complete:
      return loadFailed_ ? kFailedText : kDoneText;
    default:
      return QString();
  }
}

void WebBrowser::reportNewWindow(const QUrl& url) {
  bool cancel = false;
  const quint64 before = generation_;
  emit newWindow(url.toString(), &cancel);
  // There are no separate browser windows in this program: a pop-up nobody
  // cancelled opens in place, unless the handler has already navigated.
  if (!cancel && generation_ == before) navigate(url.toString());
}

}  // namespace rongfan::platform
