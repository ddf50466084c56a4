/*
 * Checks the member password change form, builds the service request address from it and reads the
 * service's answer text, with no window or network code. The form check and the address builder
 * are separate steps: passwordChangeUrl does not check the form itself, and it sends every value
 * through percentEncodeGbk. The reply the service sends is then given to readPasswordChangeAnswer,
 * which turns it into messages for the user and a changed flag.
 */
#include "account/password_change.h"

#include "core/gbk.h"
#include "core/service_address.h"

namespace rongfan::account {

// Returns at the first failing check, so a form with both an empty phone and an empty email
// reports only the phone. Values are not trimmed, so a box holding only a blank passes its empty
// test.
std::optional<PasswordChangeProblem> checkPasswordChangeForm(const PasswordChangeForm& form) {
  using F = PasswordChangeField;
  if (form.phone.empty()) return PasswordChangeProblem{F::Phone, "请填入手机号码"};
  if (form.oldPassword.empty()) return PasswordChangeProblem{F::OldPassword, "请填入密码"};
  if (form.email.empty()) {
    return PasswordChangeProblem{F::Email, "请填入邮箱，要与注册时填的一致"};
  }
  if (form.newPassword.empty()) return PasswordChangeProblem{F::NewPassword, "新密码不能为空"};
  if (form.repeated.empty()) return PasswordChangeProblem{F::Repeated, "新密码重新输入"};
  // A mismatch puts the focus on the new password box, not on the repeated one.
  if (form.newPassword != form.repeated) {
    return PasswordChangeProblem{F::NewPassword, "两次新密码不一致"};
  }
  return std::nullopt;
}

std::string percentEncodeGbk(std::string_view utf8) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  // The text becomes GBK first, so GBK bytes are encoded and not UTF-8 bytes: a character of two
  // GBK bytes comes out as "%XX%XX".
  const std::string bytes = core::utf8ToGbk(utf8);
  std::string out;
  out.reserve(bytes.size() * 3);
  for (const char c : bytes) {
    // Taken as unsigned so that bytes from 0x80 up give a high nibble of 8 to 15 and never a
    // negative index into kHex.
    const auto b = static_cast<unsigned char>(c);
    const bool unreserved = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                            (b >= '0' && b <= '9') || b == '-' || b == '_' || b == '.' || b == '~';
    if (unreserved) {
      out += c;
    } else {
      out += '%';
      // High nibble first, then low: "&" (0x26) becomes "%26" and a blank (0x20) becomes "%20".
      out += kHex[b >> 4];
      out += kHex[b & 0x0F];
    }
  }
  return out;
}

std::string passwordChangeUrl(std::string_view serviceHost, const PasswordChangeForm& form) {
  // The repeated new password is never sent; only the four values below go into the address.
  std::string url = core::serviceUrl(
      serviceHost, "/gegu/mima_xiugai_.asp?zhanghao=" + percentEncodeGbk(form.phone));
  url += "&pass=" + percentEncodeGbk(form.oldPassword);
  url += "&email=" + percentEncodeGbk(form.email);
  url += "&pass_new=" + percentEncodeGbk(form.newPassword);
  return url;
}

PasswordChangeAnswer readPasswordChangeAnswer(std::string_view answer) {
  PasswordChangeAnswer out;
  const auto has = [answer](std::string_view keyword) {
    return answer.find(keyword) != std::string_view::npos;
  };
  // The checks are independent and not chained with else, so an answer holding several keywords
  // gives several messages in this order; only "修改成功" sets changed.
  if (has("密码错误")) out.messages.emplace_back("旧密码错误");
  if (has("尚未注册")) out.messages.emplace_back("你的手机号尚未注册过");
  if (has("没有修改")) out.messages.emplace_back("没有修改项目");
  if (has("修改成功")) {
    out.messages.emplace_back("你的资料修改成功");
    out.changed = true;
  }
  return out;
}

}  // namespace rongfan::account
