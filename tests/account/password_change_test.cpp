#include "account/password_change.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace rongfan::account {
namespace {

TEST(PercentEncodeGbk, EncodesEveryByteButTheUnreservedOnes) {
  const struct {
    const char* text;
    const char* encoded;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a&b=c", "a%26b%3Dc"},
      {"#%+ ", "%23%25%2B%20"},
      {"%41", "%2541"},  // an escape already typed goes as typed
      {"/?;:@!$'()*,", "%2F%3F%3B%3A%40%21%24%27%28%29%2A%2C"},
      {"\t\r\n", "%09%0D%0A"},
      {"榕帆", "%E9%C5%B7%AB"},  // GBK bytes, not UTF-8
      {"pw中1", "pw%D6%D01"},
      {"😀", "%3F"},  // no GBK character: "?"
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percentEncodeGbk(c.text), c.encoded) << c.text;
  }
}

TEST(PasswordChangeUrl, PutsTheFourEncodedValuesInTheirPlaces) {
  const PasswordChangeForm form{"13800000000", "a&pass=x", "me+you@example.cn", "新 #1%", "新 #1%"};
  EXPECT_EQ(passwordChangeUrl("127.0.0.1:8070", form),
            "http://127.0.0.1:8070/gegu/mima_xiugai_.asp?zhanghao=13800000000"
            "&pass=a%26pass%3Dx&email=me%2Byou%40example.cn&pass_new=%D0%C2%20%231%25");
}

// Each row empties one box and every box after it, so a check made out of
// order shows up as the wrong message.
TEST(CheckPasswordChangeForm, ReportsTheFirstProblemInOrder) {
  using F = PasswordChangeField;
  const PasswordChangeForm full{"13800000000", "old", "a@b.cn", "new", "new"};
  std::string PasswordChangeForm::*const fields[] = {
      &PasswordChangeForm::phone, &PasswordChangeForm::oldPassword, &PasswordChangeForm::email,
      &PasswordChangeForm::newPassword, &PasswordChangeForm::repeated};
  const struct {
    F focus;
    const char* message;
  } expected[] = {
      {F::Phone, "请填入手机号码"},
      {F::OldPassword, "请填入密码"},
      {F::Email, "请填入邮箱，要与注册时填的一致"},
      {F::NewPassword, "新密码不能为空"},
      {F::Repeated, "新密码重新输入"},
  };
  for (std::size_t first = 0; first < 5; ++first) {
    // Also with the repetition differing: an empty box outranks a mismatch.
    for (const bool mismatch : {false, true}) {
      if (first == 4 && mismatch) continue;
      SCOPED_TRACE(testing::Message() << "box " << first << (mismatch ? ", mismatch" : ""));
      PasswordChangeForm form = full;
      for (std::size_t i = first; i < 5; ++i) form.*fields[i] = "";
      if (mismatch) form.repeated = "differs";
      const auto problem = checkPasswordChangeForm(form);
      ASSERT_TRUE(problem.has_value());
      EXPECT_EQ(problem->focus, expected[first].focus);
      EXPECT_EQ(problem->message, expected[first].message);
    }
  }
}

TEST(CheckPasswordChangeForm, ComparesOnlyTheTwoNewEntriesExactly) {
  PasswordChangeForm form{"13800000000", "same", "a@b.cn", "Secret", "secret"};
  auto problem = checkPasswordChangeForm(form);
  ASSERT_TRUE(problem.has_value());
  EXPECT_EQ(problem->focus, PasswordChangeField::NewPassword);
  EXPECT_EQ(problem->message, "两次新密码不一致");

  form.repeated = "Secret ";
  EXPECT_TRUE(checkPasswordChangeForm(form).has_value());

  // The same as the old one is still sent; blanks count as content.
  form = {"13800000000", "same", "a@b.cn", "same", "same"};
  EXPECT_FALSE(checkPasswordChangeForm(form).has_value());
  form = {" ", " ", " ", " ", " "};
  EXPECT_FALSE(checkPasswordChangeForm(form).has_value());
}

TEST(ReadPasswordChangeAnswer, TestsEachKeywordOnItsOwn) {
  const struct {
    const char* answer;
    std::vector<std::string> messages;
    bool changed;
  } cases[] = {
      {"", {}, false},
      {"<html>出错了</html>", {}, false},
      {"密码错误", {"旧密码错误"}, false},
      {"尚未注册", {"你的手机号尚未注册过"}, false},
      {"没有修改", {"没有修改项目"}, false},
      {"<b>修改成功</b>", {"你的资料修改成功"}, true},
      // Several keywords: every message, in the fixed order, whatever the
      // order in the answer.
      {"修改成功没有修改", {"没有修改项目", "你的资料修改成功"}, true},
      {"尚未注册 密码错误", {"旧密码错误", "你的手机号尚未注册过"}, false},
      {"修改成功尚未注册没有修改密码错误",
       {"旧密码错误", "你的手机号尚未注册过", "没有修改项目", "你的资料修改成功"},
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    const PasswordChangeAnswer read = readPasswordChangeAnswer(c.answer);
    EXPECT_EQ(read.messages, c.messages);
    EXPECT_EQ(read.changed, c.changed);
  }
}

}  // namespace
}  // namespace rongfan::account
