#pragma once

// The routing channel's decisions, free of windows: which window a command
// word hides and shows and what it writes on the way. The tray carries the
// plan out (tray::RouteCommand); it also stops the stock academy's countdown
// for every word, before it asks for a plan.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace rongfan::shell {

// The windows that take part in routing; Text_form names one of them.
inline constexpr std::array<std::string_view, 6> kRoutedWindows = {
    "login", "main1", "main_gengxin", "main_hangqing", "main_jilu1", "main_zhishu"};

// Exact comparison, letter case included.
bool isRoutedWindow(std::string_view name);

// The web window's caption while it shows the registration site; closing it
// then leads back to the login window.
inline constexpr std::string_view kRegistrationCaption = "榕帆股票软件（免费注册）";

// What the tray knows when a command arrives.
struct RouteState {
  std::string_view current{};           // Text_form
  bool currentVisible = false;          // the window named by Text_form
  bool mainVisible = false;             // main_zhishu
  std::string_view registrationHost{};  // "host[:port]"
};

// The steps of one command, in the order the tray runs them. Empty names and
// strings mean "nothing to do".
struct RoutePlan {
  std::string hide{};                    // hidden first
  std::optional<std::string> current{};  // Text_form afterwards; nullopt: untouched
  bool suppressAutoLogin = false;        // login's diyici becomes "n"
  std::string address{};                 // the web window's Text1
  std::string caption{};                 // the web window's caption
  std::string show{};                    // made visible, normal and focused last

  bool operator==(const RoutePlan&) const = default;
};

// The plan for a command word ("hide", "dis", "shift", "login", "reg",
// "yuce", "main1"); any other word gives an empty plan. A Text_form outside
// the routed names means there is no current window: "hide", "dis" and
// "shift" then do nothing, the other words still bring their window.
RoutePlan planRoute(std::string_view command, const RouteState& state);

}  // namespace rongfan::shell
