/*
 * Tests a ReferenceService that is started once per suite on a free port, with a members text file
 * and a database in a temporary directory, and fetches its pages over HTTP through HttpTransfer.
 * Helpers build the login query, phone and password joined by "{ssp}" and enciphered with
 * account::LoginKey, and the password-change query, with each field percent-encoded as GBK.
 * keywordsIn reports which answer keywords appear, so each test can require exactly one. Because
 * the service and its database are shared, tests that change a password change it back. The start
 * tests build their own services to check error texts and port reuse.
 */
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

// Fixed keyword lists; an answer must contain exactly the expected one, so an answer that carries
// two keywords fails.
const char* const LoginKeywords[] = {"登录成功", "密码错误", "尚未注册"};
const char* const ChangeKeywords[] = {"修改成功", "密码错误", "尚未注册", "没有修改"};

// Members: one with an ASCII password, one with a Chinese password and no
// e-mail; a comment line that a rewrite must keep.
const std::string MembersText =
    "# reference members\n"
    "13800000000\tsecret\ta@b.cn\n"
    "13900000000\t榕帆2013\n";

// mkdtemp fills in the XXXXXX suffix in place. An empty string signals failure, which
// RefusesWhatItCannotServe asserts against.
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
  // Upper-case hex digits for the %XX escapes.
  static constexpr char Hex[] = "0123456789ABCDEF";
  std::string out;
  for (const char c : core::utf8ToGbk(utf8)) {
    const auto b = static_cast<unsigned char>(c);
    // Bytes of 0x80 and above are escaped whatever std::isalnum says about them under the current
    // locale, so every GBK lead and trail byte becomes %XX. For example, "a&b=c" becomes
    // "a%26b%3Dc".
    if (std::isalnum(b) && b < 0x80) {
      out.push_back(c);
    } else {
      // The high nibble first, then the low one: a space, 0x20, becomes "%20".
      out += {'%', Hex[b >> 4], Hex[b & 15]};
    }
  }
  return out;
}

// Every field goes through gbkQueryValue, so "&", "=", "+" and Chinese text reach the service as
// data rather than as query syntax.
std::string changePath(const std::string& phone, const std::string& pass, const std::string& email,
                       const std::string& passNew) {
  return "/gegu/mima_xiugai_.asp?zhanghao=" + gbkQueryValue(phone) +
         "&pass=" + gbkQueryValue(pass) + "&email=" + gbkQueryValue(email) +
         "&pass_new=" + gbkQueryValue(passNew);
}

// Returns the keywords found, in list order rather than in the order they appear in the text.
std::vector<std::string> keywordsIn(const std::string& text, const char* const* begin,
                                    const char* const* end) {
  std::vector<std::string> found;
  for (auto k = begin; k != end; ++k) {
    if (text.find(*k) != std::string::npos) found.emplace_back(*k);
  }
  return found;
}

// One service for the suite, on a free port with the repository's history
// and a members database imported from the text format. Tests that change a
// password change it back. Failed logins are not limited here (the limit has
// its own tests).
class ReferenceServiceTest : public ::testing::Test {
 protected:
  // Only records whether the service started; SetUp then asserts it for each test, so a failed
  // start fails every test with the service's errorText. The limit of 1000 keeps the
  // wrong-password cases from locking a number.
  static void SetUpTestSuite() {
    dir_ = tempDir("reference_service_test");
    ASSERT_TRUE(core::writeFileAtomically(dir_ + "/members.txt", MembersText));
    ServiceOptions options;
    options.port = 0;
    options.databaseFile = databasePath();
    options.membersFile = dir_ + "/members.txt";
    options.failedLoginLimit = 1000;
    service_ = std::make_unique<ReferenceService>(options);
    started_ = service_->start();
  }
  static void TearDownTestSuite() {
    // Destroys the service before removing the directory, so the database is closed before its
    // files go.
    service_.reset();
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  void SetUp() override { ASSERT_TRUE(started_) << service_->errorText(); }

  static std::string databasePath() { return dir_ + "/db/members.db"; }
  std::string url(const std::string& path) const { return service_->baseUrl() + path; }
  std::string fetch(const std::string& path) { return http_.openUrl(url(path)); }
  std::string fetchBytes(const std::string& path) { return http_.openUrlBytes(url(path)); }
  bool loginSucceeds(const std::string& phone, const std::string& password) {
    return fetch(loginPath(phone, password)).find("登录成功") != std::string::npos;
  }

  // Shared by all tests of the suite; http_ is per test.
  static std::string dir_;
  static std::unique_ptr<ReferenceService> service_;
  static bool started_;
  HttpTransfer http_;
};

std::string ReferenceServiceTest::dir_;
std::unique_ptr<ReferenceService> ReferenceServiceTest::service_;
bool ReferenceServiceTest::started_ = false;

// Each page must come as complete GBK HTML declaring that charset, must contain its marker text,
// and must load nothing from other hosts. blank.htm must be empty with or without a query.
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
    // The marker is converted to GBK before searching, because the answer is raw bytes.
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
  // The newest bar of the repository's history CSV is the date that both the date script and the
  // export must report.
  const std::vector<core::DailyBar> bars = core::readDailyCsv(RONGFAN_DEFAULT_HISTORY);
  ASSERT_FALSE(bars.empty());
  const core::Date newest = bars.back().date;

  const std::string script = fetch("/dapan/1210zuixin_rq.asp");
  // The whole answer must match this form; the first quoted value is the date.
  const std::regex form(R"re(var riqi_jilu="([^"]*)";var riqi_n="[^"]*";)re");
  std::smatch m;
  ASSERT_TRUE(std::regex_match(script, m, form)) << script;
  EXPECT_EQ(core::parseDate(m[1].str()), newest);

  core::MakeOptions make;
  make.until = newest;
  const std::string exported = fetchBytes("/dapan/txt/zhibiao.htm");
  // The export must equal, byte for byte, what makeIndicatorFile builds from the same bars up to
  // the newest date.
  EXPECT_EQ(exported, core::makeIndicatorFile(bars, make));
  // After a download the client's second check must find the dates equal.
  EXPECT_NE(exported.find("\r\nriqi=" + core::formatDate(newest) + "\r\n"), std::string::npos);
}

// Only the part before the first "V" is parsed as a date. The version is the text up to the next
// "V"; when there is none, find returns npos and substr stops at the end of the answer.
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
  // A versionAnswer option is served exactly as given, whatever it holds.
  options.versionAnswer = "2014-1-1V3.6 新版";
  ReferenceService other(options);
  ASSERT_TRUE(other.start()) << other.errorText();
  EXPECT_EQ(http_.openUrl(other.baseUrl() + "/houtai/rongfan_ver.asp"), "2014-1-1V3.6 新版");
}

// The plan answer is ASCII, and decodePlan must return planLines joined by CRLF, with no line
// break after the last line.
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

// Passwords compare with case, an empty password is wrong for a member that has one, and an
// unknown number is not registered; a Chinese password must survive the cipher.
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

  // Without members nobody is registered.
  ServiceOptions empty;
  empty.port = 0;
  ReferenceService nobody(empty);
  ASSERT_TRUE(nobody.start()) << nobody.errorText();
  EXPECT_NE(http_.openUrl(nobody.baseUrl() + loginPath("13800000000", "secret")).find("尚未注册"),
            std::string::npos);
}

// A wrong old password and a wrong e-mail both answer "wrong password". A new password equal to
// the old one, empty, or containing a tab, CR, LF or NUL is not stored. None of these cases
// changes anything, which the final login checks.
TEST_F(ReferenceServiceTest, PasswordChangeAnswers) {
  struct Case {
    const char* phone;
    const char* pass;
    const char* email;
    std::string passNew;
    const char* keyword;
  };
  const Case cases[] = {
      {"13700000000", "secret", "a@b.cn", "new", "尚未注册"},
      {"13800000000", "wrong", "a@b.cn", "new", "密码错误"},
      {"13800000000", "secret", "other@b.cn", "new", "密码错误"},
      {"13800000000", "secret", "a@b.cn", "secret", "没有修改"},
      {"13800000000", "secret", "a@b.cn", "", "没有修改"},
      // Passwords the client could never send back are not stored.
      {"13800000000", "secret", "a@b.cn", "a\tb", "没有修改"},
      {"13800000000", "secret", "a@b.cn", "a\rb", "没有修改"},
      {"13800000000", "secret", "a@b.cn", "a\nb", "没有修改"},
      {"13800000000", "secret", "a@b.cn", std::string("a\0b", 3), "没有修改"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.pass) + " / " + c.email + " / " + c.passNew);
    const std::string answer = fetch(changePath(c.phone, c.pass, c.email, c.passNew));
    EXPECT_EQ(keywordsIn(answer, std::begin(ChangeKeywords), std::end(ChangeKeywords)),
              std::vector<std::string>{c.keyword});
  }
  // Bytes that are no GBK character at all, as a raw query.
  for (const char* raw : {"%FF", "%FF%FE", "a%81"}) {
    SCOPED_TRACE(raw);
    const std::string answer =
        fetch("/gegu/mima_xiugai_.asp?zhanghao=13800000000&pass=secret&email=a@b.cn&pass_new=" +
              std::string(raw));
    EXPECT_EQ(keywordsIn(answer, std::begin(ChangeKeywords), std::end(ChangeKeywords)),
              std::vector<std::string>{"没有修改"});
  }
  EXPECT_TRUE(loginSucceeds("13800000000", "secret"));
}

// Changing with the e-mail in different letter case must succeed, after which the files must hold
// only Argon2id hashes. Finally the password is changed back so later tests still log in with
// "secret".
TEST_F(ReferenceServiceTest, PasswordChangeStoresOnlyAHash) {
  // "&" and "=" must survive the query; the e-mail matches in any letter case.
  const std::string newPassword = "a&b=c 中+";
  EXPECT_NE(fetch(changePath("13800000000", "secret", "A@B.cn", newPassword)).find("修改成功"),
            std::string::npos);
  EXPECT_TRUE(loginSucceeds("13800000000", newPassword));
  EXPECT_FALSE(loginSucceeds("13800000000", "secret"));
  EXPECT_TRUE(loginSucceeds("13900000000", "榕帆2013"));  // the other member is untouched

  // Neither the old nor the new password stands anywhere in the database's
  // files; the hashes are Argon2id.
  std::string stored;
  for (const char* suffix : {"", "-wal"}) {
    // value_or tolerates a missing WAL file; together the two files must not be empty.
    stored += core::readFile(databasePath() + suffix).value_or("");
  }
  ASSERT_FALSE(stored.empty());
  // Searches for the UTF-8 bytes of each password, in plain form only.
  for (const std::string& secret : {std::string("secret"), newPassword, std::string("榕帆2013")}) {
    EXPECT_EQ(stored.find(secret), std::string::npos) << secret;
  }
  EXPECT_NE(stored.find("$argon2id$"), std::string::npos);

  // And back, with the new password as the old one.
  EXPECT_NE(fetch(changePath("13800000000", newPassword, "a@b.cn", "secret")).find("修改成功"),
            std::string::npos);
  EXPECT_TRUE(loginSucceeds("13800000000", "secret"));
}

// openUrl throws HttpError carrying the status, so an answer that arrives at all is a failure.
// Missing, empty or undecipherable login data and a change without pass_new give 400, an unknown
// path gives 404, and the service must still answer afterwards.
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
  EXPECT_TRUE(loginSucceeds("13800000000", "secret"));
  EXPECT_NE(fetch("/").find("榕帆"), std::string::npos);
}

// Each unusable option, whether missing history, a missing members file, a file that is not a
// database, or an invalid certificate and key, makes start return false with the path named in
// errorText. After that a second service cannot take a port that is in use until the first stops.
TEST(ReferenceServiceStart, RefusesWhatItCannotServe) {
  const std::string dir = tempDir("reference_service_start");
  ASSERT_FALSE(dir.empty());
  ASSERT_TRUE(core::writeFileAtomically(dir + "/not-a-db", "plain text, not a database"));
  ASSERT_TRUE(core::writeFileAtomically(dir + "/cert.pem", "no certificate"));
  struct Case {
    const char* what;
    // Captureless lambdas convert to this plain function pointer.
    void (*change)(ServiceOptions&, const std::string& dir);
    const char* named;  // the error text names it
  };
  const Case cases[] = {
      {"data", [](ServiceOptions& o, const std::string&) { o.dataCsv = "/nonexistent/h.csv"; },
       "/nonexistent/h.csv"},
      {"members file",
       [](ServiceOptions& o, const std::string& d) { o.membersFile = d + "/missing.txt"; },
       "missing.txt"},
      {"database",
       [](ServiceOptions& o, const std::string& d) { o.databaseFile = d + "/not-a-db"; },
       "not-a-db"},
      {"certificate",
       [](ServiceOptions& o, const std::string& d) {
         o.certFile = d + "/cert.pem";
         o.keyFile = d + "/cert.pem";
       },
       "cert.pem"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ServiceOptions options;
    options.port = 0;
    c.change(options, dir);
    ReferenceService service(options);
    EXPECT_FALSE(service.start());
    EXPECT_NE(service.errorText().find(c.named), std::string::npos) << service.errorText();
  }

  ServiceOptions options;
  options.port = 0;
  ReferenceService first(options);
  ASSERT_TRUE(first.start()) << first.errorText();
  // port() gives the port actually bound, even though port 0 was requested.
  options.port = first.port();
  ReferenceService second(options);
  EXPECT_FALSE(second.start());
  // Stopping frees the port for a new start.
  first.stop();
  EXPECT_TRUE(second.start()) << second.errorText();
  // Removes the scratch files left by the failure cases.
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace
}  // namespace rongfan::service
