/*
 * Table-driven checks for the pure login helpers: how a server answer and a request-failure flag
 * become a LoginAnswer, which status and message steps each answer reports, how the phone and
 * password boxes are vetted before a member login, when the built-in account applies, and what the
 * login token and check URL carry. Each case table is walked in order, and every failure prints
 * the input that produced it, so a change in the classifier's precedence shows up as one named
 * mismatching row.
 */
#include "account/login_answer.h"

#include <gtest/gtest.h>

#include <string>

#include "account/cipher.h"

namespace rongfan::account {
namespace {

using Kind = LoginReportStep::Kind;

// The marker texts are tested in a fixed precedence, not by where they sit in the body: wrong
// password beats not registered, which beats success. For example, "尚未注册 登录成功" holds both of the
// later markers and comes out NotRegistered.
TEST(LoginAnswerTest, ClassesInTheirOrder) {
  struct Case {
    const char* answer;
    bool requestFailed;
    LoginAnswer expected;
  };
  // requestFailed matters only when the answer is empty, where it separates Unreachable from
  // NoAnswer. "\r\n" with the flag set is still Failed, because a non-empty answer never reaches
  // that split.
  const Case cases[] = {
      {"", true, LoginAnswer::Unreachable},
      {"", false, LoginAnswer::NoAnswer},
      {"<p>密码错误</p>", false, LoginAnswer::WrongPassword},
      // The first test that matches decides.
      {"登录成功 密码错误", false, LoginAnswer::WrongPassword},
      {"尚未注册 登录成功", false, LoginAnswer::NotRegistered},
      {"密码错误尚未注册", false, LoginAnswer::WrongPassword},
      {"<html>登录成功</html>", false, LoginAnswer::Success},
      // Blanks are an answer, just not a known one.
      {"   ", false, LoginAnswer::Failed},
      {"\r\n", true, LoginAnswer::Failed},
      {"登录", false, LoginAnswer::Failed},
  };
  for (const Case& c : cases) {
    // The streamed text names the answer and flag of a failing row, since EXPECT_EQ alone would
    // show only the two enum values.
    EXPECT_EQ(classifyLoginAnswer(c.answer, c.requestFailed), c.expected)
        << '"' << c.answer << "\" failed=" << c.requestFailed;
  }
}

// loginAnswerReport gives an ordered list of Status and Message steps, and the order differs by
// answer. Unreachable puts its status first, NoAnswer and the two refusals put the message first,
// and Failed adds a third step. For that reason whole vectors are compared.
TEST(LoginAnswerTest, ReportsInTheirOrder) {
  const LoginRequestError error{35754, "无法连接到服务器"};
  // Only Unreachable folds the request error's number and description into its message; the other
  // calls pass an empty error and show none.
  EXPECT_EQ(loginAnswerReport(LoginAnswer::Unreachable, "", error, "555"),
            (std::vector<LoginReportStep>{
                {Kind::Status, "无法访问服务器，请检查网络"},
                {Kind::Message,
                 "链接超时，无法访问网络,"
                 "请检查网络或者重试。\n或者您可以选择以游客身份登录，查看离线数据\n"
                 "错误号：35754\n错误描述：无法连接到服务器"}}));
  EXPECT_EQ(loginAnswerReport(LoginAnswer::NoAnswer, "", {}, "555"),
            (std::vector<LoginReportStep>{
                {Kind::Message,
                 "通讯故障！请检查网络或者重试。\n\n或者您可以选择以游客身份登录，查看离线数据"},
                {Kind::Status, "无法访问服务器，请检查网络"}}));
  EXPECT_EQ(loginAnswerReport(LoginAnswer::WrongPassword, "x", {}, "555"),
            (std::vector<LoginReportStep>{{Kind::Message, "您的密码错误"},
                                          {Kind::Status, "您的密码错误"}}));
  EXPECT_EQ(loginAnswerReport(LoginAnswer::NotRegistered, "x", {}, "555"),
            (std::vector<LoginReportStep>{{Kind::Message, "您填的手机号尚未注册"},
                                          {Kind::Status, "您填的手机号尚未注册"}}));
  // Success reports a status step only, so no message box appears.
  EXPECT_EQ(loginAnswerReport(LoginAnswer::Success, "登录成功", {}, "555"),
            (std::vector<LoginReportStep>{{Kind::Status, "登录成功"}}));
  // The second box shows the answer whole, blanks included.
  EXPECT_EQ(loginAnswerReport(LoginAnswer::Failed, "  ", {}, "555"),
            (std::vector<LoginReportStep>{
                {Kind::Status, "登录失败，请尝试重新登录！"},
                {Kind::Message, "登录失败，请尝试重新登录！\r\n若仍有问题，请把下面截屏后给QQ 555"},
                {Kind::Message, "登录失败\r\n  "}}));
}

// The rows show the order of the checks: a placeholder phone gives NoPhone, and the guest word
// gives GuestPhone and clears both boxes. A placeholder password gives NoPassword unless the phone
// is the exempt number; that number proceeds and asks for the password box alone to be cleared.
// Empty boxes are not placeholders, so they proceed.
TEST(LoginAnswerTest, MemberInputChecksInOrder) {
  const std::string exempt = "13800000000";
  const std::string phoneHint(PhonePlaceholder);
  const std::string passwordHint(PasswordPlaceholder);
  struct Case {
    std::string phone;
    std::string password;
    MemberInputVerdict verdict;
    const char* message;
    bool clearBoxes;
    bool clearPassword;
  };
  const Case cases[] = {
      // The phone check comes before the password check.
      {phoneHint, passwordHint, MemberInputVerdict::NoPhone, "请输入用手机号", false, false},
      {"游客", "******", MemberInputVerdict::GuestPhone, "请输入您注册的手机号码", true, false},
      {"游客", passwordHint, MemberInputVerdict::GuestPhone, "请输入您注册的手机号码", true, false},
      {"13912345678", passwordHint, MemberInputVerdict::NoPassword, "请输入密码", false, false},
      {exempt, passwordHint, MemberInputVerdict::Proceed, "", false, true},
      {exempt, "typed", MemberInputVerdict::Proceed, "", false, false},
      {"13912345678", "", MemberInputVerdict::Proceed, "", false, false},
      {"", "secret", MemberInputVerdict::Proceed, "", false, false},
  };
  for (const Case& c : cases) {
    const MemberInputCheck check = checkMemberInput(c.phone, c.password, exempt);
    SCOPED_TRACE(c.phone + " / " + c.password);
    EXPECT_EQ(check.verdict, c.verdict);
    EXPECT_EQ(check.message, c.message);
    EXPECT_EQ(check.clearBoxes, c.clearBoxes);
    EXPECT_EQ(check.clearPassword, c.clearPassword);
  }
  // Without a configured number nobody is exempt, an empty phone box included.
  EXPECT_EQ(checkMemberInput("", passwordHint, "").verdict, MemberInputVerdict::NoPassword);
}

// Both boxes must equal the configured code exactly, case included; a match in one box alone is
// not enough.
TEST(LoginAnswerTest, BuiltinAccountNeedsTheCodeInBothBoxes) {
  EXPECT_TRUE(isBuiltinAccount("rf", "rf", "rf"));
  EXPECT_FALSE(isBuiltinAccount("rf", "RF", "rf"));
  EXPECT_FALSE(isBuiltinAccount("rf", "", "rf"));
  EXPECT_FALSE(isBuiltinAccount("13800000000", "rf", "rf"));
  // A code that is not two lowercase letters switches the account off.
  for (const char* code : {"", "r", "rfx", "RF", "r1", "榕"}) {
    // isBuiltinAccount rejects an invalid code even when every argument equals it, so such a code
    // can never be matched by typing it.
    EXPECT_FALSE(isValidBuiltinAccountCode(code)) << code;
    EXPECT_FALSE(isBuiltinAccount(code, code, code)) << code;
  }
}

// The token is phone, the literal {ssp} and password, encrypted under LoginKey. It consists only
// of dots, minus signs and digits, and loginCheckUrl appends it after vb6= as it stands.
TEST(LoginAnswerTest, TokenCarriesPhoneAndPasswordUnderTheLoginKey) {
  const std::string token = loginToken("13912345678", "p&ss 密码");
  EXPECT_EQ(token.find_first_not_of(".-0123456789"), std::string::npos);
  const DecryptResult plain = Decrypt(token, LoginKey);
  ASSERT_TRUE(plain.ok) << plain.error;
  // The ampersand, the space and the non-ASCII characters of the password come back byte for byte.
  EXPECT_EQ(plain.text, "13912345678{ssp}p&ss 密码");
  // An exempt number sends its empty password.
  EXPECT_EQ(Decrypt(loginToken("13800000000", ""), LoginKey).text, "13800000000{ssp}");

  EXPECT_EQ(loginCheckUrl("127.0.0.1:8070", ".1.-2"),
            "http://127.0.0.1:8070/gegu/login_yanzheng.asp?vb6=.1.-2");
}

}  // namespace
}  // namespace rongfan::account
