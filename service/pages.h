#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/dates.h"
#include "core/history.h"
#include "members.h"

// The texts the service answers with, in UTF-8; the service turns them into
// GBK on the way out. Every page is a complete small HTML document that
// declares its GBK charset and loads nothing from elsewhere.
namespace rongfan::service {

// What the market pages show of the data the service was started with.
struct MarketSummary {
  core::Date newest;
  std::vector<core::DailyBar> recentDays;     // newest last
  std::vector<core::PeriodBar> recentMonths;  // newest last
};

std::string htmlEscape(std::string_view text);

// A whole HTML document with the title as heading above the body.
std::string htmlPage(std::string_view title, std::string_view bodyHtml);

// `var riqi_jilu="Y-M-D";var riqi_n="YEAR";` for the newest day of the data.
std::string newestDateScript(const core::Date& newest);

// The default version answer: the date of version 3.5, "V", "3.5".
std::string defaultVersionAnswer();

// What the script function escape() makes of the text: letters, digits and
// @*_+-./ stay, other characters below U+0100 become %XX, the rest %uXXXX
// (per UTF-16 code unit).
std::string scriptEscape(std::string_view utf8);

// The lines of the investment plan, and the answer that carries them: each
// line escaped, "<br>" between lines.
const std::vector<std::string>& planLines();
std::string planAnswer(const std::vector<std::string>& lines);

std::string homePage();
std::string marketPage(const MarketSummary& market);
std::string announcementsPage();
std::string guestbookPage();
std::string diagnosisPage();
std::string downloadPage();
std::string quotePage(int number, const MarketSummary& market);
std::string imagePage(std::string_view name);
std::string exportDonePage(const core::Date& newest);

std::string loginAnswer(LoginCheck result, std::string_view phone);
std::string memberPage(const Member& member);
std::string passwordChangeAnswer(PasswordChange result);
// The answer while a phone number or an address has too many failed logins:
// it holds the failure keyword "密码错误", as a wrong password does.
std::string tooManyFailuresAnswer(std::string_view title);

// The page of a refused request: "400", "404" or "500" with a reason.
std::string errorPage(int status, std::string_view reason);

}  // namespace rongfan::service
