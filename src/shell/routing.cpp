/*
 * Turns a command word and the tray's view of the windows into a RoutePlan without touching any
 * window; the tray then runs the plan's steps in order. isRoutedWindow decides whether Text_form
 * names a real current window, and planRoute picks the fields for each word.
 */
#include "shell/routing.h"

#include <algorithm>

#include "core/service_address.h"

namespace rongfan::shell {

bool isRoutedWindow(std::string_view name) {
  return std::find(kRoutedWindows.begin(), kRoutedWindows.end(), name) != kRoutedWindows.end();
}

RoutePlan planRoute(std::string_view command, const RouteState& state) {
  // Any name outside kRoutedWindows becomes empty, so "hide", "dis" and "shift" then leave their
  // field empty.
  const std::string current = isRoutedWindow(state.current) ? std::string(state.current) : "";
  RoutePlan plan;
  // The current window goes before Text_form changes, even when it is the
  // target: then it is hidden and at once shown again.
  const auto handOver = [&](std::string target) {
    plan.hide = current;
    plan.current = target;
    plan.show = std::move(target);
  };

  if (command == "hide") {
    plan.hide = current;
  } else if (command == "dis") {
    plan.show = current;
  } else if (command == "shift") {
    (state.currentVisible ? plan.hide : plan.show) = current;
  } else if (command == "login") {
    handOver("login");
    plan.suppressAutoLogin = true;
  } else if (command == "reg") {
    handOver("main_jilu1");
    plan.address = core::serviceSite(state.registrationHost) + "/";
    plan.caption = kRegistrationCaption;
  } else if (command == "yuce") {
    // When the main window is already visible, the whole plan stays empty.
    if (!state.mainVisible) handOver("main_zhishu");
  } else if (command == "main1") {
    handOver("main1");
  }
  return plan;
}

}  // namespace rongfan::shell
