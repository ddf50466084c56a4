#include "members.h"

#include <string_view>
#include <vector>

#include "core/data_dir.h"

namespace rongfan::service {
namespace {

// One line of the file as read, without its line break.
struct Line {
  std::string text;  // without a trailing CR
  bool crlf = false;
};

std::vector<Line> readLines(const std::string& path) {
  std::vector<Line> lines;
  if (path.empty()) return lines;
  const std::optional<std::string> bytes = core::readFile(path);
  if (!bytes) return lines;
  std::string_view rest = *bytes;
  if (rest.substr(0, 3) == "\xEF\xBB\xBF") rest.remove_prefix(3);
  while (!rest.empty()) {
    const std::size_t end = rest.find('\n');
    std::string_view text = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    Line line;
    if (!text.empty() && text.back() == '\r') {
      text.remove_suffix(1);
      line.crlf = true;
    }
    line.text = std::string(text);
    lines.push_back(std::move(line));
  }
  return lines;
}

std::optional<Member> parseMember(std::string_view text) {
  if (text.empty() || text.front() == '#') return std::nullopt;
  const std::size_t tab1 = text.find('\t');
  if (tab1 == std::string_view::npos) return std::nullopt;
  Member m;
  m.phone = std::string(text.substr(0, tab1));
  const std::string_view rest = text.substr(tab1 + 1);
  const std::size_t tab2 = rest.find('\t');
  m.password = std::string(rest.substr(0, tab2));
  if (tab2 != std::string_view::npos) {
    const std::string_view email = rest.substr(tab2 + 1);
    m.email = std::string(email.substr(0, email.find('\t')));
  }
  return m;
}

// Index of the member's line; the first line for a phone number counts.
std::optional<std::size_t> findLine(const std::vector<Line>& lines, const std::string& phone) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto m = parseMember(lines[i].text);
    if (m && m->phone == phone) return i;
  }
  return std::nullopt;
}

bool sameEmail(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

}  // namespace

MemberStore::MemberStore(std::string path) : path_(std::move(path)) {}

std::optional<Member> MemberStore::find(const std::string& phone) const {
  std::lock_guard lock(mutex_);
  const std::vector<Line> lines = readLines(path_);
  const auto index = findLine(lines, phone);
  if (!index) return std::nullopt;
  return parseMember(lines[*index].text);
}

LoginCheck checkLogin(const std::optional<Member>& member, const std::string& password) {
  if (!member) return LoginCheck::NotRegistered;
  return member->password == password ? LoginCheck::Success : LoginCheck::WrongPassword;
}

PasswordChange MemberStore::changePassword(const std::string& phone, const std::string& oldPassword,
                                           const std::string& email,
                                           const std::string& newPassword) {
  std::lock_guard lock(mutex_);
  std::vector<Line> lines = readLines(path_);
  const auto index = findLine(lines, phone);
  if (!index) return PasswordChange::NotRegistered;
  const Member member = *parseMember(lines[*index].text);
  // The e-mail address given at sign-up is a second proof of identity; a
  // member recorded without one is not asked for it.
  if (member.password != oldPassword ||
      (!member.email.empty() && !sameEmail(member.email, email))) {
    return PasswordChange::WrongPassword;
  }
  if (newPassword.empty() || newPassword == oldPassword) return PasswordChange::NothingChanged;
  if (newPassword.find_first_of("\t\r\n") != std::string::npos) return PasswordChange::Unstorable;

  // Only the password field changes; whatever follows it stays as written.
  std::string& text = lines[*index].text;
  const std::size_t passwordStart = text.find('\t') + 1;
  const std::size_t passwordEnd = text.find('\t', passwordStart);
  text.replace(passwordStart,
               (passwordEnd == std::string::npos ? text.size() : passwordEnd) - passwordStart,
               newPassword);
  std::string bytes;
  for (const Line& line : lines) {
    bytes += line.text;
    bytes += line.crlf ? "\r\n" : "\n";
  }
  return core::writeFileAtomically(path_, bytes) ? PasswordChange::Changed
                                                 : PasswordChange::WriteFailed;
}

}  // namespace rongfan::service
