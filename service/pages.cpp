/*
 * Builds the UTF-8 texts the service answers with: full HTML pages through htmlPage, plus short
 * script and plain answers. Variable text is passed through htmlEscape before it enters markup.
 * bodyHtml given to htmlPage is inserted as it stands, so callers escape their own fragments.
 * scriptEscape uses codePoints to decode the text and then writes escape() style units. Pictures
 * are drawn as SVG and embedded as a base64 data URI, so a page fetches nothing further.
 */
#include "pages.h"

#include <cstdint>
#include <cstdio>

namespace rongfan::service {
namespace {

// Standard base64 with = padding: each group of three bytes becomes four characters, and for Ma, n
// = 0x4D6100 gives TWE=.
std::string base64(std::string_view bytes) {
  static constexpr char Alphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Room for four characters per started group of three bytes: 4 input bytes reserve 8.
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    std::uint32_t n = static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    if (i + 1 < bytes.size())
      n |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (i + 2 < bytes.size()) n |= static_cast<unsigned char>(bytes[i + 2]);
    out.push_back(Alphabet[(n >> 18) & 63]);
    out.push_back(Alphabet[(n >> 12) & 63]);
    // The third and fourth characters exist only when the group had a second or third byte;
    // missing ones become =.
    out.push_back(i + 1 < bytes.size() ? Alphabet[(n >> 6) & 63] : '=');
    out.push_back(i + 2 < bytes.size() ? Alphabet[n & 63] : '=');
  }
  return out;
}

// Code points of UTF-8 text; a byte that starts no valid sequence stands for
// U+FFFD, so that escaping never fails.
std::vector<char32_t> codePoints(std::string_view utf8) {
  std::vector<char32_t> out;
  for (std::size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    // The lead byte sets how many continuation bytes follow: 0xxxxxxx none, 110xxxxx one, 1110xxxx
    // two, 11110xxx three; any other lead, such as a lone continuation byte, gives -1.
    int extra = b < 0x80 ? 0 : (b >> 5) == 6 ? 1 : (b >> 4) == 14 ? 2 : (b >> 3) == 30 ? 3 : -1;
    // The payload bits of the lead byte; in the -1 case the value is never used.
    char32_t cp = extra == 0 ? b : extra == 1 ? (b & 0x1F) : extra == 2 ? (b & 0x0F) : (b & 0x07);
    // A sequence that would run past the end of the text counts as invalid from the start.
    bool ok = extra >= 0 && i + static_cast<std::size_t>(extra) < utf8.size();
    for (int k = 1; ok && k <= extra; ++k) {
      const auto c = static_cast<unsigned char>(utf8[i + static_cast<std::size_t>(k)]);
      ok = (c >> 6) == 2;
      // Each continuation byte adds six bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9.
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(0xFFFD);
      // Only the bad lead byte is replaced and skipped, so decoding resumes at the next byte,
      // which may start a valid sequence.
      ++i;
    } else {
      out.push_back(cp);
      i += static_cast<std::size_t>(extra) + 1;
    }
  }
  return out;
}

std::string levelText(core::Level level) { return core::formatLevel(level); }

// Cells in the order of DayHeader: date, open, high, low, close.
std::string dayRow(const core::DailyBar& bar) {
  return "<tr><td>" + core::formatDate(bar.date) + "</td><td>" + levelText(bar.open) + "</td><td>" +
         levelText(bar.high) + "</td><td>" + levelText(bar.low) + "</td><td>" +
         levelText(bar.close) + "</td></tr>\n";
}

// Header row shared by the market and quote tables; its columns match dayRow.
const char* const DayHeader =
    "<tr><th>日期</th><th>开盘</th><th>最高</th><th>最低</th><th>收盘</th></tr>\n";

// A simple drawing: a frame, a caption and a curve. The forecast picture
// ("dapan") gets five labelled years; any other name a plain rising curve.
std::string pictureSvg(std::string_view name) {
  const bool forecast = name == "dapan";
  std::string svg =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"700\" height=\"450\" "
      "viewBox=\"0 0 700 450\">"
      "<rect width=\"700\" height=\"450\" fill=\"#f4f8ff\" stroke=\"#3366aa\" stroke-width=\"2\"/>"
      "<line x1=\"60\" y1=\"390\" x2=\"670\" y2=\"390\" stroke=\"#333\"/>"
      "<line x1=\"60\" y1=\"60\" x2=\"60\" y2=\"390\" stroke=\"#333\"/>";
  svg += "<text x=\"350\" y=\"40\" font-size=\"22\" text-anchor=\"middle\" fill=\"#1a3d7c\">";
  // The name is escaped because it sits inside SVG text, so a < or & in it keeps the SVG well
  // formed.
  svg += forecast ? std::string("大盘未来五年走势预测（示意）") : "图片 " + htmlEscape(name);
  svg += "</text>";
  if (forecast) {
    svg +=
        "<polyline fill=\"none\" stroke=\"#d22\" stroke-width=\"3\" "
        "points=\"60,300 120,330 180,350 240,320 300,280 360,300 420,240 480,200 540,220 "
        "600,150 660,110\"/>";
    // Year labels sit under the axis at x = 120, 240, 360, 480 and 600; the last pass, i = 4,
    // writes year 5 at x = 600.
    for (int i = 0; i < 5; ++i) {
      char label[80];
      // snprintf cuts the text at the buffer size rather than overflowing; the widest label here,
      // about 72 bytes, fits in 80.
      std::snprintf(
          label, sizeof label,
          "<text x=\"%d\" y=\"415\" font-size=\"16\" text-anchor=\"middle\">第%d年</text>",
          120 + i * 120, i + 1);
      svg += label;
    }
  } else {
    svg +=
        "<polyline fill=\"none\" stroke=\"#2a7\" stroke-width=\"3\" "
        "points=\"60,350 160,300 260,320 360,240 460,260 560,170 660,120\"/>";
  }
  svg += "</svg>";
  return svg;
}

}  // namespace

// Replaces the five characters that are special in HTML text and attribute values. Every other
// byte, including each byte of multi-byte UTF-8, is copied unchanged, so a<b & 'c' becomes a&lt;b
// &amp; &#39;c&#39;.
std::string htmlEscape(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&#39;";
        break;
      default:
        out.push_back(c);
    }
  }
  return out;
}

// The title is escaped once for the title element and once for the heading; bodyHtml is appended
// raw, so it must already be markup.
std::string htmlPage(std::string_view title, std::string_view bodyHtml) {
  std::string page =
      "<!DOCTYPE html>\n<html lang=\"zh-CN\">\n<head>\n<meta charset=\"gbk\">\n<title>";
  page += htmlEscape(title);
  page +=
      "</title>\n<style>body{font-family:sans-serif;margin:16px;color:#123}"
      "table{border-collapse:collapse}td,th{border:1px solid #89a;padding:2px 8px}"
      "h1{font-size:20px;color:#1a3d7c}</style>\n</head>\n<body>\n<h1>";
  page += htmlEscape(title);
  page += "</h1>\n";
  page += bodyHtml;
  page += "\n</body>\n</html>\n";
  return page;
}

std::string newestDateScript(const core::Date& newest) {
  // formatDate's text goes inside the quotes as it is; riqi_n holds only the year as a decimal
  // number.
  return "var riqi_jilu=\"" + core::formatDate(newest) + "\";var riqi_n=\"" +
         std::to_string(newest.year) + "\";";
}

// The formatted date is followed directly by V3.5, with no separator.
std::string defaultVersionAnswer() { return core::formatDate(core::Date{2013, 5, 21}) + "V3.5"; }

std::string scriptEscape(std::string_view utf8) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  // Handles one UTF-16 code unit. Units below 0x100 become %XX, so a space is %20 and U+00E9 is
  // %E9; larger ones become %uXXXX in uppercase hex, so U+4E2D is %u4E2D.
  auto unit = [&](char32_t u) {
    // The u < 0x80 test keeps the cast to char from matching a unit whose low byte happens to
    // equal one of @*_+-./, such as 0x12E.
    if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
        (u < 0x80 &&
         std::string_view("@*_+-./").find(static_cast<char>(u)) != std::string_view::npos)) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x100) {
      out += {'%', Hex[u >> 4], Hex[u & 15]};
    } else {
      out += {'%', 'u', Hex[(u >> 12) & 15], Hex[(u >> 8) & 15], Hex[(u >> 4) & 15], Hex[u & 15]};
    }
  };
  for (char32_t cp : codePoints(utf8)) {
    // Code points above U+FFFF are split into a surrogate pair, as JavaScript strings hold them:
    // U+1F600 minus 0x10000 is 0xF600, giving %uD83D%uDE00.
    if (cp >= 0x10000) {
      unit(0xD800 + ((cp - 0x10000) >> 10));
      unit(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
      unit(cp);
    }
  }
  return out;
}

const std::vector<std::string>& planLines() {
  // Built on the first call and kept afterwards, so callers may hold the returned reference.
  static const std::vector<std::string> lines = {
      "本周投资计划（榕帆参考服务）",
      "月线指标低于25时分批建仓，每次不超过三成仓位。",
      "周线出现黄点坚决买入信号时加仓，跌破前低止损。",
      "指标高于85时逐步减仓，落袋为安。",
  };
  return lines;
}

std::string planAnswer(const std::vector<std::string>& lines) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // The separators are added after escaping so they stay literal markup; lines a and b give
    // a<br>b.
    if (i > 0) out += "<br>";
    out += scriptEscape(lines[i]);
  }
  return out;
}

std::string homePage() {
  return htmlPage("榕帆股票软件",
                  "<p>为股市投资保驾护航：大盘底部预测、个股诊断、股价短信提醒。</p>\n<ul>\n"
                  "<li><a href=\"/dapan/\">历史预测结果展示</a></li>\n"
                  "<li><a href=\"/img.asp?src=dapan\">大盘未来五年走势预测</a></li>\n"
                  "<li><a href=\"/dh/liuyan_xianshi.asp\">最新公告</a></li>\n"
                  "<li><a href=\"/mysql/daima.htm\">个股诊断与综合查询</a></li>\n"
                  "<li><a href=\"/guestbook/\">建议与反馈</a></li>\n"
                  "<li><a href=\"/html/down.htm\" target=\"_blank\">下载最新软件</a></li>\n"
                  "<li><a href=\"/quotes/1.htm\">上证指数行情</a></li>\n</ul>");
}

std::string marketPage(const MarketSummary& market) {
  std::string body = "<p>最新数据日期：" + core::formatDate(market.newest) + "</p>\n";
  body += "<h2>近期日线</h2>\n<table>\n";
  body += DayHeader;
  // recentDays holds the newest last, so reverse iteration lists the newest day first.
  for (auto it = market.recentDays.rbegin(); it != market.recentDays.rend(); ++it) {
    body += dayRow(*it);
  }
  body += "</table>\n<h2>近期月线</h2>\n<table>\n<tr><th>月份</th><th>收盘</th></tr>\n";
  // Months are also listed newest first, each labelled by year and month only.
  for (auto it = market.recentMonths.rbegin(); it != market.recentMonths.rend(); ++it) {
    body += "<tr><td>" + std::to_string(it->date.year) + "年" + std::to_string(it->date.month) +
            "月</td><td>" + levelText(it->close) + "</td></tr>\n";
  }
  body += "</table>\n<p>月线指标低于10为大盘底部区域，高于85为强势区域。</p>";
  return htmlPage("榕帆大盘底部预测", body);
}

std::string announcementsPage() {
  return htmlPage("最新公告",
                  "<ul>\n"
                  "<li>2013-5-21 榕帆大盘底部预测软件V3.5发布，请到下载页面获取。</li>\n"
                  "<li>2012-12-4 数据已更新至2012年12月4日。</li>\n"
                  "<li>本站为参考服务，公告内容仅供测试使用。</li>\n</ul>");
}

std::string guestbookPage() {
  return htmlPage("建议与反馈",
                  "<p>欢迎留下您的建议，我们会尽快答复。</p>\n"
                  "<form action=\"/guestbook/\" method=\"get\">\n"
                  "<p>称呼：<input name=\"name\"></p>\n"
                  "<p>内容：<textarea name=\"content\" rows=\"4\" cols=\"40\"></textarea></p>\n"
                  "<p><input type=\"submit\" value=\"提交\"></p>\n</form>\n"
                  "<p>暂无留言。</p>");
}

std::string diagnosisPage() {
  return htmlPage("个股诊断与综合查询",
                  "<form action=\"/mysql/daima.htm\" method=\"get\">\n"
                  "<p>股票代码：<input name=\"daima\" maxlength=\"6\">"
                  " <input type=\"submit\" value=\"诊断\"></p>\n</form>\n"
                  "<p>输入六位股票代码，查看该股的月线与周线指标。</p>");
}

std::string downloadPage() {
  return htmlPage("下载最新软件",
                  "<p>最新版本：V3.5（2013-5-21）</p>\n"
                  "<p>本软件为绿色软件，下载后解压即可使用，请手动启用新版本软件。</p>");
}

std::string quotePage(int number, const MarketSummary& market) {
  std::string body;
  // Page 1 shows only the latest day with its weekday, and its body is empty when there are no
  // days; any other number lists every recent day, newest first.
  if (number == 1) {
    if (!market.recentDays.empty()) {
      const core::DailyBar& last = market.recentDays.back();
      body = "<p>上证指数 " + levelText(last.close) + "（" + core::formatDate(last.date) + " " +
             core::chineseWeekdayName(last.date) + "）</p>\n<table>\n" + DayHeader + dayRow(last) +
             "</table>";
    }
    return htmlPage("上证指数实时行情", body);
  }
  body = "<table>\n";
  body += DayHeader;
  for (auto it = market.recentDays.rbegin(); it != market.recentDays.rend(); ++it) {
    body += dayRow(*it);
  }
  body += "</table>";
  return htmlPage("上证指数近期走势", body);
}

std::string imagePage(std::string_view name) {
  // The picture travels inside the page as a base64 SVG data URI; the name is escaped again for
  // the alt attribute.
  return htmlPage("榕帆图片", "<p><img alt=\"" + htmlEscape(name) +
                                  "\" src=\"data:image/svg+xml;base64," + base64(pictureSvg(name)) +
                                  "\"></p>");
}

std::string exportDonePage(const core::Date& newest) {
  return htmlPage("数据导出", "<p>导出完成，数据截至" + core::formatDate(newest) + "。</p>");
}

// Each answer holds exactly one of the keywords the client looks for.
std::string loginAnswer(LoginCheck result, std::string_view phone) {
  // NotRegistered breaks out to the return below, which also answers any value outside the enum.
  switch (result) {
    case LoginCheck::Success:
      return htmlPage("登录验证", "<p>登录成功</p>\n<p>欢迎您，" + htmlEscape(phone) + "。</p>");
    case LoginCheck::WrongPassword:
      return htmlPage("登录验证", "<p>密码错误，请重新输入。</p>");
    case LoginCheck::NotRegistered:
      break;
  }
  return htmlPage("登录验证", "<p>该手机号尚未注册，请先免费注册。</p>");
}

std::string memberPage(const Member& member) {
  return htmlPage("自选股管理以及短信提醒设置",
                  "<p>会员：" + htmlEscape(member.phone) + "　邮箱：" + htmlEscape(member.email) +
                      "</p>\n<table>\n<tr><th>股票代码</th><th>提醒价格</th></tr>\n"
                      "<tr><td colspan=\"2\">暂无自选股</td></tr>\n</table>\n"
                      "<form action=\"/gegu/login_yanzheng.asp\" method=\"get\">\n"
                      "<p>添加自选股：<input name=\"daima\" maxlength=\"6\">"
                      " <input type=\"submit\" value=\"添加\"></p>\n</form>");
}

std::string passwordChangeAnswer(PasswordChange result) {
  // Starts empty so that a value outside the enum still yields a page, with an empty paragraph.
  const char* text = "";
  switch (result) {
    case PasswordChange::Changed:
      text = "密码修改成功。";
      break;
    case PasswordChange::WrongPassword:
      text = "旧密码或邮箱与注册时不一致：密码错误。";
      break;
    case PasswordChange::NotRegistered:
      text = "该手机号尚未注册。";
      break;
    case PasswordChange::NothingChanged:
      text = "新密码为空或与旧密码相同，没有修改。";
      break;
    case PasswordChange::Unstorable:
      text = "新密码含有无法保存的字符（制表符、换行或GBK以外的字符），没有修改。";
      break;
    case PasswordChange::WriteFailed:
      text = "会员资料无法保存，请稍后再试。";
      break;
  }
  return htmlPage("用户修改密码", std::string("<p>") + text + "</p>");
}

std::string tooManyFailuresAnswer(std::string_view title) {
  return htmlPage(title, "<p>失败次数过多，请稍后再试：密码错误。</p>");
}

std::string errorPage(int status, std::string_view reason) {
  // 404, 400 and 416 have their own titles; every other status shares the server error title, and
  // the number is printed before the escaped reason.
  const char* title = status == 404   ? "找不到页面"
                      : status == 400 ? "错误的请求"
                      : status == 416 ? "无法满足的字节范围"
                                      : "服务器错误";
  return htmlPage(title, "<p>" + std::to_string(status) + " " + htmlEscape(reason) + "</p>");
}

}  // namespace rongfan::service
