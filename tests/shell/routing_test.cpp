/*
 * Tests planRoute, which maps a tray command word, the current window name, that window's
 * visibility, the main window's visibility and the registration host to a RoutePlan, with no
 * widgets involved. Small builders spell out the expected plans. One table pins every command
 * against current names, including unknown words, wrong letter case and names outside the routed
 * windows.
 */
#include "shell/routing.h"

#include <gtest/gtest.h>

#include <ostream>

namespace rongfan::shell {

// Readable failures for the table below.
void PrintTo(const RoutePlan& plan, std::ostream* os) {
  *os << "{hide=\"" << plan.hide
      << "\" current=" << (plan.current ? "\"" + *plan.current + "\"" : "-")
      << " diyici=" << plan.suppressAutoLogin << " address=\"" << plan.address << "\" caption=\""
      << plan.caption << "\" show=\"" << plan.show << "\"}";
}

namespace {

// Fields not named keep their defaults, so current stays unset and only the one hide or show given
// is planned.
RoutePlan hideOnly(const char* window) { return {.hide = window}; }
RoutePlan showOnly(const char* window) { return {.show = window}; }
// An empty from means nothing is hidden, as in the rows where Text_form names no routed window.
RoutePlan handOver(const char* from, const char* to) {
  return {.hide = from, .current = to, .show = to};
}
// suppressAutoLogin prints as diyici; the tray test expects it to write n into the login window.
RoutePlan loginFrom(const char* from) {
  RoutePlan plan = handOver(from, "login");
  plan.suppressAutoLogin = true;
  return plan;
}
RoutePlan registrationFrom(const char* from) {
  RoutePlan plan = handOver(from, "main_jilu1");
  // Built from the registrationHost passed to planRoute in the loop below.
  plan.address = "http://reg.example:81/";
  plan.caption = "榕帆股票软件（免费注册）";
  return plan;
}

TEST(PlanRoute, CommandAgainstCurrentWindow) {
  // Each row gives the command, the Text_form name, whether that window and the main window are
  // visible, and the expected plan.
  const struct {
    const char* command;
    const char* current;
    bool currentVisible;
    bool mainVisible;
    RoutePlan expected;
  } cases[] = {
      // The tray's start: "显示" brings the login window.
      {"dis", "login", false, false, showOnly("login")},
      {"dis", "main_hangqing", true, true, showOnly("main_hangqing")},
      {"hide", "main_jilu1", true, false, hideOnly("main_jilu1")},
      {"hide", "main_gengxin", false, true, hideOnly("main_gengxin")},
      {"shift", "main1", true, false, hideOnly("main1")},
      {"shift", "main1", false, false, showOnly("main1")},
      {"login", "main_zhishu", true, true, loginFrom("main_zhishu")},
      // The target is current: hidden and shown again, diyici still "n".
      {"login", "login", true, false, loginFrom("login")},
      {"reg", "login", true, false, registrationFrom("login")},
      {"reg", "main_jilu1", true, false, registrationFrom("main_jilu1")},
      {"yuce", "main1", true, false, handOver("main1", "main_zhishu")},
      {"yuce", "main_zhishu", false, false, handOver("main_zhishu", "main_zhishu")},
      // A visible main window leaves everything, Text_form too.
      {"yuce", "main1", true, true, RoutePlan{}},
      {"yuce", "main_zhishu", true, true, RoutePlan{}},
      {"main1", "main_hangqing", true, true, handOver("main_hangqing", "main1")},
      {"main1", "main1", false, false, handOver("main1", "main1")},
      // Unknown words, and words in the wrong letter case, do nothing.
      {"", "main_zhishu", true, true, RoutePlan{}},
      {"about", "main_zhishu", true, true, RoutePlan{}},
      {"DIS", "main_zhishu", false, false, RoutePlan{}},
      {"dis ", "main_zhishu", false, false, RoutePlan{}},
      // No current window: hide, dis and shift have nothing to act on; the
      // other words bring their window without hiding anything.
      {"dis", "Main_Zhishu", false, false, RoutePlan{}},
      {"hide", "guanyu", true, false, RoutePlan{}},
      {"shift", "", false, false, RoutePlan{}},
      {"shift", "setup", true, false, RoutePlan{}},
      {"login", "MAIN1", false, false, loginFrom("")},
      {"reg", "guanyu", false, false, registrationFrom("")},
      {"yuce", "", false, false, handOver("", "main_zhishu")},
      {"main1", "tray", false, false, handOver("", "main1")},
  };
  // Every row shares one registration host, so registrationFrom's address matches each reg row.
  for (const auto& c : cases) {
    const RoutePlan plan = planRoute(c.command, {.current = c.current,
                                                 .currentVisible = c.currentVisible,
                                                 .mainVisible = c.mainVisible,
                                                 .registrationHost = "reg.example:81"});
    // The streamed context names the failing row, since two rows can share a command and current
    // window and differ only in visibility.
    EXPECT_EQ(plan, c.expected) << "command \"" << c.command << "\" with Text_form \"" << c.current
                                << "\" visible " << c.currentVisible << ", main visible "
                                << c.mainVisible;
  }
}

TEST(PlanRoute, RegistrationAddressFollowsTheHost) {
  EXPECT_EQ(planRoute("reg", {.current = "login", .registrationHost = "127.0.0.1:8070"}).address,
            "http://127.0.0.1:8070/");
  EXPECT_EQ(planRoute("reg", {.current = "login", .registrationHost = "www.example.com"}).address,
            "http://www.example.com/");
}

}  // namespace
}  // namespace rongfan::shell
