#pragma once

#include <mutex>
#include <optional>
#include <string>

namespace rongfan::service {

struct Member {
  std::string phone;
  std::string password;
  std::string email;
};

enum class LoginCheck { Success, WrongPassword, NotRegistered };

// The login check of a phone number's member (none: not registered).
LoginCheck checkLogin(const std::optional<Member>& member, const std::string& password);

enum class PasswordChange {
  Changed,
  WrongPassword,  // old password or recorded e-mail address does not match
  NotRegistered,
  NothingChanged,  // new password empty or equal to the old one
  Unstorable,      // new password holds a tab or a line break
  WriteFailed,
};

// The members file: UTF-8 text, one member per line as
// "phone<TAB>password<TAB>email" (the e-mail may be left out). Empty lines,
// lines starting with "#" and lines without a tab are kept but ignored. The
// file is read afresh for every request, so edits by hand count at once; a
// missing file (or no file configured) means no members.
class MemberStore {
 public:
  explicit MemberStore(std::string path);

  std::optional<Member> find(const std::string& phone) const;

  // Rewrites the file atomically, every other line as it was. Serialised, so
  // two changes at once cannot lose one another.
  PasswordChange changePassword(const std::string& phone, const std::string& oldPassword,
                                const std::string& email, const std::string& newPassword);

 private:
  std::string path_;
  mutable std::mutex mutex_;
};

}  // namespace rongfan::service
