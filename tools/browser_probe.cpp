// Measures the start of the embedded browser: creates the first browser,
// shows an about: page and prints how long each step took. Run it under
// /usr/bin/time -v for the peak memory (docs/performance.md).
#include <QApplication>
#include <QElapsedTimer>
#include <QTimer>
#include <cstdio>

#include "platform/web_browser.h"
#include "ui/wait.h"

int main(int argc, char** argv) {
  QElapsedTimer clock;
  clock.start();
  rongfan::platform::prepareWebEngineEnvironment();
  QApplication app(argc, argv);
  const qint64 appReady = clock.elapsed();

  auto* browser = new rongfan::platform::WebBrowser;
  browser->resize(640, 480);
  browser->show();
  const qint64 created = clock.elapsed();
  browser->navigate(QStringLiteral("about:请稍等。。。<br>第二行"));
  const bool complete = rongfan::ui::waitUntil(
      [&] { return browser->readyState() == rongfan::platform::BrowserView::Complete; }, browser,
      60000);
  const qint64 shown = clock.elapsed();
  std::printf("application %lld ms, browser created %lld ms, about: page complete %lld ms (%s)\n",
              static_cast<long long>(appReady), static_cast<long long>(created - appReady),
              static_cast<long long>(shown - created), complete ? "ok" : "timed out");
  delete browser;
  return complete ? 0 : 1;
}
