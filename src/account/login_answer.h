#pragma once

// The login window's decisions that need no window: the checks of a member
// login, the built-in account, the request of the server check and what its
// answer means. Texts are UTF-8.
#include <string>
#include <string_view>
#include <vector>

namespace rongfan::account {

inline constexpr std::string_view PhonePlaceholder = "请在此处输入手机号";
inline constexpr std::string_view PasswordPlaceholder = "请在此处输入密码";
inline constexpr std::string_view GuestName = "游客";
inline constexpr std::string_view GuestPasswordFiller = "******";
// Between phone number and password in the credential string.
inline constexpr std::string_view CredentialSeparator = "{ssp}";

// The configured number that may log in with the password box untouched. An
// empty setting exempts nobody (an emptied phone box must not pass for it).
bool isExemptPhoneNumber(std::string_view phone, std::string_view exemptPhoneNumber);

// A usable built-in account code is two lowercase ASCII letters; anything
// else switches the built-in account off, so that a bad setting can never
// open it with, say, two empty boxes.
bool isValidBuiltinAccountCode(std::string_view code);
// Both boxes hold the code.
bool isBuiltinAccount(std::string_view phone, std::string_view password, std::string_view code);

enum class MemberInputVerdict {
  Proceed,
  NoPhone,     // the phone box holds its placeholder
  GuestPhone,  // the phone box holds "游客" (left from a guest login)
  NoPassword,  // the password box holds its placeholder, number not exempt
};

struct MemberInputCheck {
  MemberInputVerdict verdict = MemberInputVerdict::Proceed;
  std::string message;         // the box to show when the login stops here
  bool clearBoxes = false;     // empty both boxes (GuestPhone)
  bool clearPassword = false;  // Proceed with an empty password (exempt number)
};

// The checks of a member login, in their order, on the texts the two boxes
// hold (placeholders included).
MemberInputCheck checkMemberInput(std::string_view phone, std::string_view password,
                                  std::string_view exemptPhoneNumber);

// Encrypt(phone + "{ssp}" + password) under LoginKey: the value of "vb6".
std::string loginToken(std::string_view phone, std::string_view password);
// The service's "/gegu/login_yanzheng.asp?vb6=" + token (core::serviceUrl);
// the token needs no escaping (digits, dots and minus signs).
std::string loginCheckUrl(std::string_view serviceHost, std::string_view token);

enum class LoginAnswer {
  Unreachable,    // empty, the request failed
  NoAnswer,       // empty, no error
  WrongPassword,  // holds "密码错误"
  NotRegistered,  // holds "尚未注册"
  Success,        // holds "登录成功"
  Failed,         // anything else, blanks included
};

// The first class that matches, in the order above: an answer holding both
// "密码错误" and "登录成功" is a wrong password.
LoginAnswer classifyLoginAnswer(std::string_view answer, bool requestFailed);

// One thing the window does with an answer, in order.
struct LoginReportStep {
  enum class Kind { Status, Message };
  Kind kind;
  std::string text;

  bool operator==(const LoginReportStep&) const = default;
};

struct LoginRequestError {
  int number = 0;
  std::string description;
};

// The status line and message boxes of an answer class. For Success only the
// status line; logging in is the window's part.
std::vector<LoginReportStep> loginAnswerReport(LoginAnswer kind, std::string_view answer,
                                               const LoginRequestError& error,
                                               std::string_view supportContact);

}  // namespace rongfan::account
