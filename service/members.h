#pragma once

#include <sqlite3.h>

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace rongfan::service {

// A member as the pages show it; the password is kept only as its hash.
struct Member {
  std::string phone;
  std::string email;  // "" when recorded without one
};

enum class LoginCheck { Success, WrongPassword, NotRegistered };

enum class PasswordChange {
  Changed,
  WrongPassword,  // old password or recorded e-mail address does not match
  NotRegistered,
  NothingChanged,  // new password empty or equal to the old one
  Unstorable,      // new password the client could not send back (below)
  WriteFailed,
};

struct MemberStoreError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A line of the members text file: "phone<TAB>password<TAB>email".
struct MemberLine {
  std::string phone;
  std::string password;
  std::string email;
};

// The members of the text format (UTF-8; empty lines, "#" lines and lines
// without a tab ignored; a byte-order mark skipped; the first line of a phone
// number counts).
std::vector<MemberLine> parseMembersText(std::string_view text);

// True when a password can be stored and typed again: no NUL, CR, LF or tab,
// and every character one that GBK can represent (the client sends GBK, so it
// could never send anything else back).
bool storablePassword(std::string_view utf8);

// Members in an SQLite database, each password as an Argon2id hash. One
// connection writes (the write lock is held only for the statement, never
// while hashing); reads use connections of their own, which WAL mode lets
// run beside the writer. A password change only lands when the hash it
// verified is still the stored one, so two changes at once cannot both
// succeed from the same old password.
//
// The database and the folders created for it are private to the user
// (0600, 0700); an existing database readable by others is made 0600.
// Nothing of it is copied elsewhere: temporary tables stay in memory.
class MemberStore {
 public:
  // Opens the database at `path`, creating it with its table when missing;
  // "" keeps the members in memory for the life of the object. Throws
  // MemberStoreError when the database cannot be opened or created.
  explicit MemberStore(const std::string& path = "");
  ~MemberStore();
  MemberStore(const MemberStore&) = delete;
  MemberStore& operator=(const MemberStore&) = delete;

  // Adds the members of a text file whose phone numbers the database does
  // not hold yet (so a password changed since is kept); returns how many.
  // Throws MemberStoreError when the file cannot be read or written.
  std::size_t importText(const std::string& textFile);

  // False when the phone number is taken. Throws MemberStoreError on a write
  // failure.
  bool add(const MemberLine& member);

  std::optional<Member> find(const std::string& phone) const;
  LoginCheck checkLogin(const std::string& phone, std::string_view password) const;

  // The e-mail address given at sign-up is a second proof of identity; a
  // member recorded without one is not asked for it (letter case of ASCII
  // ignored).
  PasswordChange changePassword(const std::string& phone, std::string_view oldPassword,
                                std::string_view email, std::string_view newPassword);

 private:
  struct Record {
    std::string hash;
    std::string email;
  };
  std::optional<Record> record(const std::string& phone) const;
  void withReader(const std::function<void(sqlite3*)>& use) const;

  std::string path_;
  sqlite3* writer_ = nullptr;
  mutable std::mutex writerMutex_;
  mutable std::mutex readersMutex_;
  mutable std::vector<sqlite3*> idleReaders_;
};

}  // namespace rongfan::service
