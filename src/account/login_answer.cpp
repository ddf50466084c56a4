/*
 * Handles the member login. It checks the phone and password boxes against their placeholders,
 * enciphers phone, separator and password into a token for the login-check URL, sorts the
 * service's answer text by the words it contains, and turns that kind into an ordered list of
 * status and message steps for the window to show.
 */
#include "account/login_answer.h"

#include "account/cipher.h"
#include "core/service_address.h"

namespace rongfan::account {

namespace {

// Both the Unreachable and the NoAnswer reports use this status text.
constexpr std::string_view ServerUnreachable = "无法访问服务器，请检查网络";

bool contains(std::string_view text, std::string_view word) {
  return text.find(word) != std::string_view::npos;
}

}  // namespace

bool isExemptPhoneNumber(std::string_view phone, std::string_view exemptPhoneNumber) {
  // An empty exempt number never matches, so no phone is exempt when none is configured.
  return !exemptPhoneNumber.empty() && phone == exemptPhoneNumber;
}

bool isValidBuiltinAccountCode(std::string_view code) {
  // It must be exactly two lowercase ASCII letters: "ab" passes, while "aB" and "abc" do not.
  if (code.size() != 2) return false;
  for (const char c : code) {
    if (c < 'a' || c > 'z') return false;
  }
  return true;
}

bool isBuiltinAccount(std::string_view phone, std::string_view password, std::string_view code) {
  // For example, ("ab", "ab", "ab") is a built-in account, but ("ab", "ab", "cd") is not.
  return isValidBuiltinAccountCode(code) && phone == code && password == code;
}

MemberInputCheck checkMemberInput(std::string_view phone, std::string_view password,
                                  std::string_view exemptPhoneNumber) {
  MemberInputCheck check;
  // Checks run in order and the first match wins, so the password is looked at only when the phone
  // box holds neither the placeholder nor the guest name.
  if (phone == PhonePlaceholder) {
    check.verdict = MemberInputVerdict::NoPhone;
    check.message = "请输入用手机号";
  } else if (phone == GuestName) {
    check.verdict = MemberInputVerdict::GuestPhone;
    check.message = "请输入您注册的手机号码";
    check.clearBoxes = true;
  } else if (password == PasswordPlaceholder) {
    // An exempt phone with the placeholder password raises no message and only asks for the
    // password box to be cleared.
    if (isExemptPhoneNumber(phone, exemptPhoneNumber)) {
      check.clearPassword = true;
    } else {
      check.verdict = MemberInputVerdict::NoPassword;
      check.message = "请输入密码";
    }
  }
  return check;
}

std::string loginToken(std::string_view phone, std::string_view password) {
  std::string credential(phone);
  credential += CredentialSeparator;
  credential += password;
  return Encrypt(credential, LoginKey);
}

std::string loginCheckUrl(std::string_view serviceHost, std::string_view token) {
  // The token is appended as it is after "vb6=".
  return core::serviceUrl(serviceHost, "/gegu/login_yanzheng.asp?vb6=" + std::string(token));
}

LoginAnswer classifyLoginAnswer(std::string_view answer, bool requestFailed) {
  // An empty answer is Unreachable when the request itself failed and NoAnswer when it succeeded
  // with no body.
  if (answer.empty()) return requestFailed ? LoginAnswer::Unreachable : LoginAnswer::NoAnswer;
  // The wrong-password and not-registered words are tested before the success word, so an answer
  // holding both is reported as the failure.
  if (contains(answer, "密码错误")) return LoginAnswer::WrongPassword;
  if (contains(answer, "尚未注册")) return LoginAnswer::NotRegistered;
  if (contains(answer, "登录成功")) return LoginAnswer::Success;
  return LoginAnswer::Failed;
}

std::vector<LoginReportStep> loginAnswerReport(LoginAnswer kind, std::string_view answer,
                                               const LoginRequestError& error,
                                               std::string_view supportContact) {
  using Kind = LoginReportStep::Kind;
  const auto status = [](std::string_view text) {
    return LoginReportStep{Kind::Status, std::string(text)};
  };
  const auto message = [](std::string text) { return LoginReportStep{Kind::Message, text}; };

  // Steps are shown in the listed order: Unreachable gives status then message, NoAnswer gives
  // message then status, and Failed adds a second message carrying the raw answer.
  switch (kind) {
    case LoginAnswer::Unreachable:
      return {status(ServerUnreachable),
              message("链接超时，无法访问网络,请检查网络或者重试。\n"
                      "或者您可以选择以游客身份登录，查看离线数据\n"
                      "错误号：" +
                      std::to_string(error.number) + "\n错误描述：" + error.description)};
    case LoginAnswer::NoAnswer:
      return {message("通讯故障！请检查网络或者重试。\n\n"
                      "或者您可以选择以游客身份登录，查看离线数据"),
              status(ServerUnreachable)};
    case LoginAnswer::WrongPassword:
      return {message("您的密码错误"), status("您的密码错误")};
    case LoginAnswer::NotRegistered:
      return {message("您填的手机号尚未注册"), status("您填的手机号尚未注册")};
    case LoginAnswer::Success:
      return {status("登录成功")};
    case LoginAnswer::Failed:
      return {status("登录失败，请尝试重新登录！"),
              message("登录失败，请尝试重新登录！\r\n若仍有问题，请把下面截屏后给QQ " +
                      std::string(supportContact)),
              message("登录失败\r\n" + std::string(answer))};
  }
  // This is reached only for a value outside the enumerators, and it gives no steps.
  return {};
}

}  // namespace rongfan::account
