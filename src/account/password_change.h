// The password change of a member account: the form checks, the request
// address and the reading of the service's answer. No window here.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rongfan::account {

// The five boxes of the form, as typed (UTF-8).
struct PasswordChangeForm {
  std::string phone;        // Text5
  std::string oldPassword;  // Text6
  std::string email;        // Text7
  std::string newPassword;  // Text8
  std::string repeated;     // Text9
};

// The box that gets the input focus after a failed check.
enum class PasswordChangeField { Phone, OldPassword, Email, NewPassword, Repeated };

struct PasswordChangeProblem {
  PasswordChangeField focus;
  std::string message;
};

// The first failing check, in the form's order; nothing when the form may be
// sent. Only the two new entries are compared (exactly), so a new password
// equal to the old one passes.
std::optional<PasswordChangeProblem> checkPasswordChangeForm(const PasswordChangeForm& form);

// The GBK bytes of UTF-8 text with every byte but A-Z a-z 0-9 - _ . ~ written
// as %XX (upper-case hex). A character GBK lacks goes as "?" (%3F).
std::string percentEncodeGbk(std::string_view utf8);

// The service's "/gegu/mima_xiugai_.asp?zhanghao=…&pass=…&email=…
// &pass_new=…", each value percent-encoded, so that "&", "#", "%", "+" and
// blanks in a password reach the service as typed.
std::string passwordChangeUrl(std::string_view serviceHost, const PasswordChangeForm& form);

// What an answer tells the user. Each keyword is tested on its own, so one
// answer may carry several messages; an answer with none of them gives none.
struct PasswordChangeAnswer {
  std::vector<std::string> messages;  // in the order they are shown
  bool changed = false;               // "修改成功": clear the passwords, close
};

PasswordChangeAnswer readPasswordChangeAnswer(std::string_view answer);

}  // namespace rongfan::account
