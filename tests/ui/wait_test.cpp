/*
 * Tests waitUntil(predicate, window, timeout in ms): it returns true once the predicate holds and
 * false when the watched window is destroyed or the time runs out. Its loop must keep processing
 * events and must sleep between looks.
 */
#include "ui/wait.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

namespace rongfan::ui {
namespace {

TEST(WaitUntil, ReturnsWhenAnEventMakesThePredicateTrue) {
  bool loaded = false;
  QTimer::singleShot(30, [&] { loaded = true; });
  QElapsedTimer clock;
  clock.start();
  EXPECT_TRUE(waitUntil([&] { return loaded; }, nullptr, 900));
  EXPECT_LT(clock.elapsed(), 500);
}

TEST(WaitUntil, ReturnsFalseWhenTheWindowIsDestroyed) {
  auto* window = new QWidget;
  window->setAttribute(Qt::WA_DeleteOnClose);
  window->show();
  QTimer::singleShot(30, window, &QWidget::close);
  int calls = 0;
  QElapsedTimer clock;
  clock.start();
  // The comma operator counts each call and always yields false, so only the window's deletion can
  // end the wait early.
  EXPECT_FALSE(waitUntil([&] { return ++calls, false; }, window, 900));
  EXPECT_LT(clock.elapsed(), 500);
}

TEST(WaitUntil, SleepsBetweenLooksUntilItsTimeOut) {
  int calls = 0;
  QElapsedTimer clock;
  clock.start();
  EXPECT_FALSE(waitUntil([&] { return ++calls, false; }, nullptr, 200));
  EXPECT_GE(clock.elapsed(), 195);
  // A busy loop would call the predicate many thousand times.
  EXPECT_LT(calls, 40);
  // A zero timeout returns false immediately.
  EXPECT_FALSE(waitUntil([] { return false; }, nullptr, 0));
}

}  // namespace
}  // namespace rongfan::ui
