/*
 * Runs the `update` command: it picks the service host from the arguments, the environment or the
 * user's config file, then runs runUpdate against a LocalStore for the given data folder, and
 * turns the result into one output line and an exit code. Argument problems are found before any
 * data file is read. They surface as a BadArgument thrown by optionValue and caught only in
 * runUpdateCommand.
 */
#include "update/update_command.h"

#include <cstdlib>
#include <fstream>
#include <optional>
#include <ostream>

#include "core/data_dir.h"
#include "core/ini_store.h"

namespace rongfan::update {

namespace {

// Success returns a literal 0; only failures use these names.
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

struct BadArgument {
  std::string text;
};

// An all-whitespace or empty text gives "", so " \t\n" and "" trim alike; "  a b \n" gives "a b".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// Folds ASCII letters only, so other bytes must match exactly; "servicehost" matches
// "ServiceHost".
bool equalsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) {
      return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// An unset variable and an empty one both give "", so callers fall through to the next source
// either way.
std::string environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// The windowed program reads the same file (shell::loadConfiguration).
std::string configuredServiceHost() {
  // With neither XDG_CONFIG_HOME nor HOME set, no file is looked at and the host comes from the
  // default.
  std::string home = environment("XDG_CONFIG_HOME");
  if (home.empty()) {
    const std::string user = environment("HOME");
    if (user.empty()) return {};
    home = user + "/.config";
  }
  // A missing or unreadable file fails the first getline, so the loop never runs and the result is
  // empty.
  std::ifstream in(home + "/rongfan/rongfan.conf");
  std::string line;
  while (std::getline(in, line)) {
    const std::string text = trimmed(line);
    // Sections are not tracked: a ServiceHost key under any section counts.
    if (text.empty() || text[0] == '#' || text[0] == ';' || text[0] == '[') continue;
    const auto eq = text.find('=');
    if (eq == std::string::npos) continue;
    if (!equalsIgnoringCase(trimmed(std::string_view(text).substr(0, eq)), "ServiceHost")) {
      continue;
    }
    const std::string value = trimmed(std::string_view(text).substr(eq + 1));
    if (!value.empty()) return value;
  }
  return {};
}

// Every word must be the option in one of its two forms. A repeated option keeps the last value,
// and "--service-host=" gives an empty value.
std::optional<std::string> optionValue(const std::vector<std::string>& args) {
  std::optional<std::string> host;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--service-host") {
      if (i + 1 >= args.size()) throw BadArgument{"--service-host needs a value"};
      host = args[++i];
    } else if (arg.rfind("--service-host=", 0) == 0) {
      host = arg.substr(std::string_view("--service-host=").size());
    } else {
      throw BadArgument{"unexpected argument " + arg};
    }
  }
  return host;
}

std::string commandServiceHost(const std::vector<std::string>& args) {
  // An empty option value counts as not given, so the environment is tried next.
  if (auto host = optionValue(args); host && !host->empty()) return *host;
  if (std::string host = environment("RONGFAN_SERVICE_HOST"); !host.empty()) return host;
  if (std::string host = configuredServiceHost(); !host.empty()) return host;
  return "127.0.0.1:8070";
}

// Failed leaves the switch and falls through to the failure line. For example, reason "no answer
// from X" with transfer error "timeout" prints "failed: no answer from X (timeout)".
int report(const UpdateResult& result, const std::string& transferError, std::ostream& out) {
  switch (result.status) {
    case UpdateStatus::Current:
      out << "current " << result.newDate << "\n";
      return 0;
    case UpdateStatus::Updated:
      out << "updated " << (result.oldDate.empty() ? "(none)" : result.oldDate) << " -> "
          << result.newDate << "\n";
      return 0;
    case UpdateStatus::Failed:
      break;
  }
  out << "failed: " << result.reason;
  if (!transferError.empty()) out << " (" << transferError << ")";
  out << "\n";
  return kExitFailed;
}

}  // namespace

int runUpdateCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                     const std::string& dataDir, const Fetch& fetch,
                     const std::string* transferError) {
  std::string host;
  try {
    // Parsed before the store is made, so a bad argument never touches the data folder.
    host = commandServiceHost(args);
  } catch (const BadArgument& e) {
    err << "rongfan-cli: " << e.text << " (usage: rongfan-cli update [--service-host H])\n";
    return kExitUsage;
  }
  core::LocalStore store;
  // The trailing separator lets the store form the file path by appending the base name.
  store.DataDir = core::withTrailingSeparator(dataDir);
  const UpdateResult result = runUpdate(store, host, fetch);
  // Read only after runUpdate returns, so it holds whatever the fetch left after its last call.
  return report(result, transferError ? *transferError : std::string(), out);
}

}  // namespace rongfan::update
