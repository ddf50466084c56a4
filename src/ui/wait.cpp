#include "ui/wait.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QPointer>
#include <QTimer>
#include <QWidget>

namespace rongfan::ui {

namespace {
// How often a waiting loop looks at its predicate: short against the waits it
// serves (page loads, transfers), long enough to stay idle in between.
constexpr int kPollMs = 20;
}  // namespace

void pumpEvents() { QCoreApplication::processEvents(); }

bool waitUntil(const std::function<bool()>& predicate, QWidget* window, int timeoutMs) {
  const bool watched = window != nullptr;
  const QPointer<QWidget> guard(window);
  const auto gone = [&] { return watched && guard.isNull(); };

  if (gone()) return false;
  if (predicate()) return true;
  if (timeoutMs == 0) return false;

  QEventLoop loop;
  QTimer poll;
  poll.setInterval(kPollMs);
  QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
    if (gone() || predicate()) loop.quit();
  });
  QTimer deadline;
  deadline.setSingleShot(true);
  deadline.setTimerType(Qt::PreciseTimer);  // a coarse timer may end the wait early
  QObject::connect(&deadline, &QTimer::timeout, &loop, &QEventLoop::quit);
  if (watched) QObject::connect(window, &QObject::destroyed, &loop, &QEventLoop::quit);

  poll.start();
  if (timeoutMs > 0) deadline.start(timeoutMs);
  loop.exec();

  if (gone()) return false;
  return predicate();
}

}  // namespace rongfan::ui
