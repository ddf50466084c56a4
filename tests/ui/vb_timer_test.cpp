/*
 * Tests VbTimer: it ticks only while it is enabled and its interval is above zero, whatever the
 * order in which those two are set. A table of cases applies enable, disable and interval steps to
 * a new timer and checks isTicking. Further tests check that a new interval restarts the countdown
 * while enabling again does not, and that the timer signal fires only while ticking.
 */
#include "ui/vb_timer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/wait.h"

namespace rongfan::ui {
namespace {

// One step applied to a timer: 'E' enable, 'D' disable, 'I' set the interval.
struct Step {
  char op;
  // Read only by the 'I' step, as the new interval.
  int value = 0;
};

struct TimerCase {
  const char* name;
  bool enabled;
  int interval;
  std::vector<Step> steps;
  // Whether the timer should be ticking after every step has run.
  bool ticking;
};

TEST(VbTimer, TicksOnlyWhileEnabledWithAnInterval) {
  const TimerCase cases[] = {
      {"new timer waits for an interval", true, 0, {}, false},
      {"interval on an enabled timer starts it", true, 0, {{'I', 500}}, true},
      {"interval on a disabled timer does not", false, 0, {{'I', 500}}, false},
      {"enabling a timer with an interval starts it", false, 500, {{'E'}}, true},
      {"enabling without an interval does not", false, 0, {{'E'}}, false},
      {"disabling stops", true, 500, {{'D'}}, false},
      {"interval 0 stops", true, 500, {{'I', 0}}, false},
      {"negative interval stops", true, 500, {{'I', -5}}, false},
      {"disable, new interval, enable", true, 500, {{'D'}, {'I', 200}, {'E'}}, true},
  };
  for (const TimerCase& c : cases) {
    // The constructor takes the parent, the starting enabled state and the starting interval.
    VbTimer timer(nullptr, c.enabled, c.interval);
    for (const Step& step : c.steps) {
      if (step.op == 'E') timer.setEnabled(true);
      if (step.op == 'D') timer.setEnabled(false);
      if (step.op == 'I') timer.setInterval(step.value);
    }
    EXPECT_EQ(timer.isTicking(), c.ticking) << c.name;
  }
}

TEST(VbTimer, NewIntervalRestartsTheCountdownButEnablingAgainDoesNot) {
  VbTimer timer(nullptr, true, 300);
  // The predicate never holds, so this only lets about 60 ms of the 300 ms countdown pass.
  waitUntil([] { return false; }, nullptr, 60);
  const int before = timer.remainingTime();
  ASSERT_LT(before, 290);

  // Enabling a timer that is already enabled keeps its countdown running, so the remaining time
  // can only have fallen.
  timer.setEnabled(true);  // already enabled
  EXPECT_LE(timer.remainingTime(), before);

  // setInterval restarts the countdown even with the same value, so the remaining time rises back
  // toward 300.
  timer.setInterval(300);  // the same value still restarts
  EXPECT_GT(timer.remainingTime(), before);
  EXPECT_EQ(timer.interval(), 300);
}

TEST(VbTimer, EmitsTimerWhileTicking) {
  // A default timer has no interval and does not tick until one is set.
  VbTimer timer;
  int ticks = 0;
  QObject::connect(&timer, &VbTimer::timer, [&] { ++ticks; });
  timer.setInterval(5);
  EXPECT_TRUE(waitUntil([&] { return ticks >= 2; }, nullptr, 900));
  timer.setEnabled(false);
  const int stoppedAt = ticks;
  // Pending events are processed once more; no tick may arrive after the timer was disabled.
  pumpEvents();
  EXPECT_EQ(ticks, stoppedAt);
}

}  // namespace
}  // namespace rongfan::ui
