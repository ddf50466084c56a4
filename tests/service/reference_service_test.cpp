#include "reference_service.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "account/cipher.h"
#include "core/data_dir.h"
#include "core/dates.h"
#include "core/gbk.h"
#include "core/history.h"
#include "members.h"
#include "pages.h"
#include "platform/http_transfer.h"
#include "trend/unescape.h"

namespace rongfan::service {
namespace {

namespace fs = std::filesystem;
using platform::HttpError;
using platform::HttpTransfer;

const char* const LoginKeywords[] = {"登录成功", "密码错误", "尚未注册"};
const char* const ChangeKeywords[] = {"修改成功", "密码错误", "尚未注册", "没有修改"};

// Members: one with an ASCII password, one with a Chinese password and no
// e-mail; a comment line that a rewrite must keep.
const std::string MembersText =
    "# reference members\n"
    "13800000000\tsecret\ta@b.cn\n"
    "13900000000\t榕帆2013\n";

std::string tempDir(const char* name) {
  std::string pattern = (fs::temp_directory_path() / (std::string(name) + "_XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

std::string loginPath(const std::string& phone, const std::string& password) {
  return "/gegu/login_yanzheng.asp?vb6=" +
         account::Encrypt(phone + "{ssp}" + password, account::LoginKey);
}

// UTF-8 text as the client puts it into a query: GBK bytes, each byte that
// is not a letter or digit as %XX.
std::string gbkQueryValue(const std::string& utf8) {
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : core::utf8ToGbk(utf8)) {
    const auto b = static_cast<unsigned char>(c);
    if (std::isalnum(b) && b < 0x80) {
      out.push_back(c);
    } else {
      out += {'%', Hex[b >> 4], Hex[b & 15]};
    }
  }
  return out;
}

std::string changePath(const std::string& phone, const std::string& pass, const std::string& email,
                       const std::string& passNew) {
  return "/gegu/mima_xiugai_.asp?zhanghao=" + gbkQueryValue(phone) +
         "&pass=" + gbkQueryValue(pass) + "&email=" + gbkQueryValue(email) +
         "&pass_new=" + gbkQueryValue(passNew);
}

std::vector<std::string> keywordsIn(const std::string& text, const char* const* begin,
                                    const char* const* end) {
  std::vector<std::string> found;
  for (auto k = begin; k != end; ++k) {
    if (text.find(*k) != std::string::npos) found.emplace_back(*k);
  }
  return found;
}

// One service for the suite, on a free port with the repository's history;
// the members file is written afresh before each test (the service reads it
// for every request).
class ReferenceServiceTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = tempDir("reference_service_test");
    ServiceOptions options;
    options.port = 0;
    options.membersFile = membersPath();
    service_ = std::make_unique<ReferenceService>(options);
    started_ = service_->start();
  }
  static void TearDownTestSuite() {
    service_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void SetUp() override {
    ASSERT_TRUE(started_) << service_->errorText();
    ASSERT_TRUE(core::writeFileAtomically(membersPath(), MembersText));
  }

  static std::string membersPath() { return dir_ + "/members.txt"; }
  std::string url(const std::string& path) const { return service_->baseUrl() + path; }
  std::string fetch(const std::string& path) { return http_.openUrl(url(path)); }
  std::string fetchBytes(const std::string& path) { return http_.openUrlBytes(url(path)); }

  static std::string dir_;
  static std::unique_ptr<ReferenceService> service_;
  static bool started_;
  HttpTransfer http_;
};

std::string ReferenceServiceTest::dir_;
std::unique_ptr<ReferenceService> ReferenceServiceTest::service_;
bool ReferenceServiceTest::started_ = false;

TEST_F(ReferenceServiceTest, PagesAreSmallChinesePagesInGbk) {
  struct Page {
    const char* path;
    const char* text;  // must appear, encoded in GBK
  };
  const Page pages[] = {
      {"/", "榕帆股票软件"},
      {"/dapan", "最新数据日期"},
      {"/dapan/", "最新数据日期"},
      {"/dh/liuyan_xianshi.asp", "最新公告"},
      {"/guestbook/", "建议与反馈"},
      {"/mysql/daima.htm", "个股诊断"},
      {"/img.asp?src=jijie.gif", "<img alt=\"jijie.gif\" src=\"data:image/svg+xml;base64,"},
      {"/img.asp?src=dapan", "data:image/svg+xml;base64,"},
      {"/html/down.htm", "V3.5"},
      {"/quotes/1.htm", "上证指数"},
      {"/quotes/2.htm", "上证指数"},
      {"/dapan/daochu_zhibiao.asp", "导出完成"},
  };
  for (const Page& page : pages) {
    SCOPED_TRACE(page.path);
    const std::string bytes = fetchBytes(page.path);
    EXPECT_NE(bytes.find(core::utf8ToGbk(page.text)), std::string::npos);
    EXPECT_NE(bytes.find("<meta charset=\"gbk\">"), std::string::npos);
    EXPECT_NE(bytes.find("</html>"), std::string::npos);
    // Nothing is loaded from elsewhere.
    EXPECT_EQ(bytes.find("src=\"http"), std::string::npos);
    EXPECT_EQ(bytes.find("href=\"http"), std::string::npos);
  }
  // The network probe needs an empty page, whatever its query.
  EXPECT_EQ(fetchBytes("/blank.htm?111"), "");
  EXPECT_EQ(fetchBytes("/blank.htm"), "");
}

TEST_F(ReferenceServiceTest, NewestDateMatchesTheExport) {
  const std::vector<core::DailyBar> bars = core::readDailyCsv(RONGFAN_DEFAULT_HISTORY);
  ASSERT_FALSE(bars.empty());
  const core::Date newest = bars.back().date;

  const std::string script = fetch("/dapan/1210zuixin_rq.asp");
  const std::regex form(R"re(var riqi_jilu="([^"]*)";var riqi_n="[^"]*";)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(script, m, form)) << script;
  EXPECT_EQ(core::parseDate(m[1].str()), newest);

  core::MakeOptions make;
  make.until = newest;
  const std::string exported = fetchBytes("/dapan/txt/zhibiao.htm");
  EXPECT_EQ(exported, core::makeIndicatorFile(bars, make));
  // After a download the client's second check must find the dates equal.
  EXPECT_NE(exported.find("\r\nriqi=" + core::formatDate(newest) + "\r\n"), std::string::npos);
}

TEST_F(ReferenceServiceTest, VersionAnswerIsThatOfVersion35) {
  // Read as the version check reads it: shorter than 50, split at "V".
  const std::string answer = fetch("/houtai/rongfan_ver.asp");
  ASSERT_LT(answer.size(), 50u);
  const std::size_t v = answer.find('V');
  ASSERT_NE(v, std::string::npos) << answer;
  EXPECT_EQ(core::parseDate(answer.substr(0, v)), (core::Date{2013, 5, 21}));
  EXPECT_EQ(answer.substr(v + 1, answer.find('V', v + 1) - v - 1), "3.5");

  ServiceOptions options;
  options.port = 0;
  options.versionAnswer = "2014-1-1V3.6 新版";
  ReferenceService other(options);
  ASSERT_TRUE(other.start()) << other.errorText();
  EXPECT_EQ(http_.openUrl(other.baseUrl() + "/houtai/rongfan_ver.asp"), "2014-1-1V3.6 新版");
}

TEST_F(ReferenceServiceTest, PlanDecodesToItsLines) {
  const std::string answer = fetch("/gegu/gupiao_jihua_.asp");
  ASSERT_TRUE(core::isAscii(answer));
  std::string expected;
  for (const std::string& line : planLines()) {
    if (!expected.empty()) expected += "\r\n";
    expected += line;
  }
  EXPECT_EQ(trend::decodePlan(answer), expected);
}

TEST_F(ReferenceServiceTest, LoginAnswersCarryOneKeyword) {
  struct Case {
    const char* phone;
    const char* password;
    const char* keyword;
  };
  const Case cases[] = {
      {"13800000000", "secret", "登录成功"},
      {"13900000000", "榕帆2013", "登录成功"},  // double-byte codes through the cipher
      {"13800000000", "Secret", "密码错误"},
      {"13800000000", "", "密码错误"},
      {"13700000000", "secret", "尚未注册"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.phone) + " / " + c.password);
    const std::string answer = fetch(loginPath(c.phone, c.password));
    EXPECT_EQ(keywordsIn(answer, std::begin(LoginKeywords), std::end(LoginKeywords)),
              std::vector<std::string>{c.keyword});
  }

  // The member pages of the main window: only after a good check.
  const std::string member = fetch(loginPath("13800000000", "secret") + "&from=index.asp");
  EXPECT_NE(member.find("自选股"), std::string::npos);
  EXPECT_NE(member.find("13800000000"), std::string::npos);
  EXPECT_NE(fetch(loginPath("13800000000", "x") + "&from=index.asp").find("密码错误"),
            std::string::npos);

  // Without a members file nobody is registered.
  fs::remove(membersPath());
  EXPECT_NE(fetch(loginPath("13800000000", "secret")).find("尚未注册"), std::string::npos);
}

TEST_F(ReferenceServiceTest, PasswordChangeAnswers) {
  struct Case {
    const char* phone;
    const char* pass;
    const char* email;
    const char* passNew;
    const char* keyword;
  };
  const Case cases[] = {
      {"13700000000", "secret", "a@b.cn", "new", "尚未注册"},
      {"13800000000", "wrong", "a@b.cn", "new", "密码错误"},
      {"13800000000", "secret", "other@b.cn", "new", "密码错误"},
      {"13800000000", "secret", "a@b.cn", "secret", "没有修改"},
      {"13800000000", "secret", "a@b.cn", "", "没有修改"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pass) + " / " + c.email + " / " + c.passNew);
    const std::string answer = fetch(changePath(c.phone, c.pass, c.email, c.passNew));
    EXPECT_EQ(keywordsIn(answer, std::begin(ChangeKeywords), std::end(ChangeKeywords)),
              std::vector<std::string>{c.keyword});
  }
  EXPECT_EQ(core::readFile(membersPath()), MembersText);
}

TEST_F(ReferenceServiceTest, PasswordChangeRewritesTheMembersFile) {
  // "&" and "=" must survive the query; the e-mail matches in any letter case.
  const std::string newPassword = "a&b=c 中+";
  EXPECT_NE(fetch(changePath("13800000000", "secret", "A@B.cn", newPassword)).find("修改成功"),
            std::string::npos);
  EXPECT_EQ(core::readFile(membersPath()),
            "# reference members\n"
            "13800000000\t" +
                newPassword +
                "\ta@b.cn\n"
                "13900000000\t榕帆2013\n");
  EXPECT_NE(fetch(loginPath("13800000000", newPassword)).find("登录成功"), std::string::npos);
  EXPECT_NE(fetch(loginPath("13800000000", "secret")).find("密码错误"), std::string::npos);

  // And back, with the new password as the old one.
  EXPECT_NE(fetch(changePath("13800000000", newPassword, "a@b.cn", "secret")).find("修改成功"),
            std::string::npos);
  EXPECT_EQ(core::readFile(membersPath()), MembersText);
}

TEST_F(ReferenceServiceTest, BadRequestsAreRefusedAndServiceGoesOn) {
  struct Case {
    std::string path;
    int status;
  };
  const Case cases[] = {
      {"/gegu/login_yanzheng.asp", 400},
      {"/gegu/login_yanzheng.asp?vb6=", 400},
      {"/gegu/login_yanzheng.asp?vb6=abc", 400},
      {"/gegu/login_yanzheng.asp?vb6=.1.x", 400},
      // Deciphers, but holds no "{ssp}".
      {"/gegu/login_yanzheng.asp?vb6=" + account::Encrypt("13800000000", account::LoginKey), 400},
      {"/gegu/mima_xiugai_.asp?zhanghao=13800000000&pass=secret&email=a@b.cn", 400},
      {"/gegu/mima_xiugai_.asp?zhanghao=13800000000&pass=secret&email=a@b.cn&pass_new=a%09b", 400},
      {"/img.asp", 400},
      {"/img.asp?src=", 400},
      {"/no/such/page.asp", 404},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    try {
      fetch(c.path);
      ADD_FAILURE() << "answered";
    } catch (const HttpError& e) {
      EXPECT_EQ(e.number, c.status) << e.description;
    }
  }
  EXPECT_EQ(core::readFile(membersPath()), MembersText);
  EXPECT_NE(fetch("/").find("榕帆"), std::string::npos);
}

TEST(ReferenceServiceStart, RefusesUnreadableDataAndTakenPort) {
  ServiceOptions badData;
  badData.port = 0;
  badData.dataCsv = "/nonexistent/history.csv";
  ReferenceService noData(badData);
  EXPECT_FALSE(noData.start());
  EXPECT_NE(noData.errorText().find("/nonexistent/history.csv"), std::string::npos);

  ServiceOptions options;
  options.port = 0;
  ReferenceService first(options);
  ASSERT_TRUE(first.start()) << first.errorText();
  options.port = first.port();
  ReferenceService second(options);
  EXPECT_FALSE(second.start());
  // Stopping frees the port for a new start.
  first.stop();
  EXPECT_TRUE(second.start()) << second.errorText();
}

// Password changes of two members at once: each rewrites the whole file, so
// without serialisation one member's change would undo the other's.
TEST(MemberStore, ConcurrentChangesKeepEveryChange) {
  const std::string dir = tempDir("member_store_test");
  ASSERT_FALSE(dir.empty());
  const std::string path = dir + "/members.txt";
  ASSERT_TRUE(core::writeFileAtomically(path, "1\tp0\te\n2\tp0\te\n"));
  MemberStore store(path);
  constexpr int Rounds = 25;
  auto changeMany = [&store](const std::string& phone, std::vector<PasswordChange>& results) {
    for (int i = 0; i < Rounds; ++i) {
      results.push_back(
          store.changePassword(phone, "p" + std::to_string(i), "e", "p" + std::to_string(i + 1)));
    }
  };
  std::vector<PasswordChange> first, second;
  std::thread a(changeMany, "1", std::ref(first));
  std::thread b(changeMany, "2", std::ref(second));
  a.join();
  b.join();
  EXPECT_EQ(first, std::vector<PasswordChange>(Rounds, PasswordChange::Changed));
  EXPECT_EQ(second, std::vector<PasswordChange>(Rounds, PasswordChange::Changed));
  const std::string last = "p" + std::to_string(Rounds);
  EXPECT_EQ(core::readFile(path), "1\t" + last + "\te\n2\t" + last + "\te\n");
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace rongfan::service
