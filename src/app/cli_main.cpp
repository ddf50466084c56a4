// rongfan-cli: the program's logic without windows, for scripts and checks.
// Usage and the JSON schema: docs/cli.md.
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "account/cipher.h"
#include "core/data_age.h"
#include "core/data_dir.h"
#include "core/data_file.h"
#include "core/history.h"
#include "core/indicator_file.h"
#include "core/ini_store.h"
#include "core/system_text.h"
#include "core/version.h"
#include "trend/chart_json.h"
#include "trend/chart_layout.h"
#include "trend/data_file_tools.h"
#include "trend/track_record.h"
#include "trend/track_record_report.h"
#include "trend/unescape.h"
#include "update/update_command.h"

namespace {

using namespace rongfan;

// Exit status 1 is for a file or store that could not be read or written; 2 is for wrong usage, a
// bad layout or record status, a failed decrypt, and any exception that main catches.
constexpr int ExitFailed = 1;
constexpr int ExitUsage = 2;

// The update line is compiled in only with RONGFAN_HAVE_FETCH, the same condition that decides
// run's update branch.
const char* const Usage =
    "usage: rongfan-cli [--data-dir DIR] COMMAND ...\n"
    "  ini get SECTION KEY\n"
    "  chart [--month N] [--week N] [--json]\n"
    "  track-record [--json|--csv]\n"
    "  make-data --from CSV --until YYYY-M-D [--first-month YYYY-M] [--first-week YYYY-M-D] "
    "--out FILE\n"
    "  encrypt TEXT [--key K]\n"
    "  decrypt CIPHER [--key K]\n"
    "  unescape TEXT\n"
#ifdef RONGFAN_HAVE_FETCH
    "  update [--service-host H]\n"
#endif
    "  --version\n";

// Thrown during argument handling and caught in main, which prints the message with a pointer to
// help and exits with ExitUsage.
struct UsageError {
  std::string message;
};

// Takes "--name VALUE" (or "--name=VALUE") out of args; no value when absent.
std::optional<std::string> takeOption(std::vector<std::string>& args, const std::string& name) {
  // Only the first occurrence is taken. A repeated option stays in args, and expectArgs then
  // rejects it, either as an unknown option or through a wrong argument count.
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      // An option name given as the last argument is a usage error; it is never read as a flag.
      if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
      std::string value = args[i + 1];
      // Both the name and its value are removed, so only positional arguments remain: {"--key",
      // "k", "abc"} becomes {"abc"}.
      args.erase(args.begin() + static_cast<long>(i), args.begin() + static_cast<long>(i) + 2);
      return value;
    }
    // rfind at position 0 is a prefix test; "--key=" gives an empty value, not an error.
    if (args[i].rfind(name + "=", 0) == 0) {
      std::string value = args[i].substr(name.size() + 1);
      args.erase(args.begin() + static_cast<long>(i));
      return value;
    }
  }
  return std::nullopt;
}

// Removes only the first match, so a repeated flag is left for expectArgs to reject.
bool takeFlag(std::vector<std::string>& args, const std::string& name) {
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == name) {
      args.erase(args.begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

// Called once all options are taken. The count is checked first, so a wrong count reports the
// usage form; any argument still starting with "--" is then refused, even as a positional value
// such as the text to encrypt.
void expectArgs(const std::vector<std::string>& args, std::size_t n, const char* what) {
  if (args.size() != n) throw UsageError{std::string("expected ") + what};
  for (const auto& a : args) {
    if (a.rfind("--", 0) == 0) throw UsageError{"unknown option " + a};
  }
}

// An absent option gives no value, and that is passed on as it is. Text that parseSerial cannot
// read as a whole number is a usage error and is never ignored.
std::optional<long> serialOption(std::vector<std::string>& args, const std::string& name) {
  const auto text = takeOption(args, name);
  if (!text) return std::nullopt;
  const auto serial = core::parseSerial(*text);
  if (!serial) throw UsageError{name + " needs a whole number, not \"" + *text + "\""};
  return serial;
}

int iniGet(core::LocalStore& store, std::vector<std::string> args) {
  expectArgs(args, 2, "ini get SECTION KEY");
  for (const std::string& name : args) {
    // Such a name would write lines of its own into the file.
    if (name.find_first_of(std::string_view("\r\n\0", 3)) != std::string::npos) {
      throw UsageError{"a section or key must not hold a line break"};
    }
  }
  const std::string value = store.GetIniValue(args[0], args[1], "");
  const auto& error = store.cache.lastError();
  // The read value is still printed when the only error has writing set; after that, any error is
  // reported and the exit status is 1.
  if (!error || error->writing) std::cout << value << "\n";
  if (error) {
    std::cerr << "rongfan-cli: " << error->english() << "\n";
    return ExitFailed;
  }
  return 0;
}

int chart(core::LocalStore& store, bool dataDirGiven, std::vector<std::string> args) {
  const auto month = serialOption(args, "--month");
  const auto week = serialOption(args, "--week");
  const bool json = takeFlag(args, "--json");
  expectArgs(args, 0, "chart [--month N] [--week N] [--json]");

  // The base name must be set before IniFilePath is called, so that the path names the zhibiao
  // file.
  store.IniBaseName = "zhibiao";
  // A file that is there but cannot be read is the user's data: say so, and
  // never put the built-in copy in its place.
  if (const auto read = core::readDataFile(store.IniFilePath()); read.error) {
    std::cerr << "rongfan-cli: " << read.error->english() << "\n";
    return ExitFailed;
  }
  // As the program does on its first start: without data, the built-in
  // file is written first.
  if (!dataDirGiven) {
    // Runs only without --data-dir: a folder named on the command line is used exactly as found.
    const auto released = trend::releaseIndicatorFile(store.DataDir, trend::ReleaseMode::IfEmpty);
    if (released.error) {
      std::cerr << "rongfan-cli: " << released.error->english() << "\n";
      return ExitFailed;
    }
  }
  const trend::ChartLayout layout = trend::computeChartLayout(store, month, week);
  if (layout.status != trend::LayoutStatus::Ok) {
    std::cerr << "rongfan-cli: " << store.IniFilePath() << ": "
              << trend::layoutStatusText(layout.status) << "\n";
    // A layout problem gives exit status 2, not 1.
    return ExitUsage;
  }
  if (json) {
    std::cout << trend::chartLayoutToJson(layout).dump(2) << "\n";
  } else {
    // The command line checks nothing with the service: the date alone says
    // whether the data is behind.
    const core::DataAge age = core::assessDataAge(core::newestRecordDate(store), core::localToday(),
                                                  core::DataCheck::Untracked);
    // An absent panel1 prints as an empty line, so the output always has five lines.
    std::cout << "month " << layout.month.newest << ", week " << layout.week.newest << "\n"
              << layout.text8 << "; " << age.text << "\n"
              << layout.text6 << "\n"
              << layout.panel1.value_or("") << "\n"
              << "signals " << layout.text7 << "\n";
  }
  return 0;
}

// The data file is only read: a damaged one is reported, never repaired or
// replaced by the built-in file.
int trackRecord(core::LocalStore& store, std::vector<std::string> args) {
  const bool json = takeFlag(args, "--json");
  const bool csv = takeFlag(args, "--csv");
  expectArgs(args, 0, "track-record [--json|--csv]");
  // Both flags are taken before this test, so giving both is reported here and not as an unknown
  // option.
  if (json && csv) throw UsageError{"--json and --csv exclude each other"};
  store.IniBaseName = "zhibiao";
  const trend::TrackRecord record = trend::computeTrackRecord(store.IniFilePath());
  if (record.error) {
    std::cerr << "rongfan-cli: " << record.error->english() << "\n";
    return ExitFailed;
  }
  if (record.status != trend::TrackStatus::Ok) {
    std::cerr << "rongfan-cli: " << store.IniFilePath() << ": "
              << trend::trackStatusText(record.status) << "\n";
    return ExitUsage;
  }
  if (json) {
    std::cout << trend::trackRecordToJson(record).dump(2) << "\n";
  } else if (csv) {
    std::cout << trend::trackRecordToCsv(record);
  } else {
    std::cout << trend::trackRecordToText(record);
  }
  return 0;
}

int encrypt(std::vector<std::string> args) {
  // The key is taken before expectArgs so that "--key K" is not counted as the one TEXT argument;
  // without the option, LoginKey is used.
  const std::string key = takeOption(args, "--key").value_or(std::string(account::LoginKey));
  expectArgs(args, 1, "encrypt TEXT [--key K]");
  std::cout << account::Encrypt(args[0], key) << "\n";
  return 0;
}

int decrypt(std::vector<std::string> args) {
  const std::string key = takeOption(args, "--key").value_or(std::string(account::LoginKey));
  expectArgs(args, 1, "decrypt CIPHER [--key K]");
  const account::DecryptResult r = account::Decrypt(args[0], key);
  if (!r.ok) {
    std::cerr << "rongfan-cli: cannot decrypt: " << r.error << "\n";
    // A cipher that cannot be decrypted counts as bad input, so the exit status is 2.
    return ExitUsage;
  }
  std::cout << r.text << "\n";
  return 0;
}

int unescape(std::vector<std::string> args) {
  expectArgs(args, 1, "unescape TEXT");
  const auto r = trend::Unescape(args[0]);
  if (!r) {
    std::cerr << "rongfan-cli: not a valid script string (a bare quote or line break?)\n";
    return 1;
  }
  std::cout << *r << "\n";
  return 0;
}

int run(std::vector<std::string> args) {
  // --version is answered only when it is the only argument; "--data-dir X --version" becomes the
  // command "--version" and fails as unknown.
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << core::versionLine("rongfan-cli", core::buildRevision()) << "\n";
    return 0;
  }
  // The whole argument list is searched, so --data-dir may also come after the command. A command
  // argument spelled "--data-dir" would be taken here too.
  const auto dataDir = takeOption(args, "--data-dir");
  if (args.empty()) throw UsageError{"no command"};
  const std::string command = args.front();
  args.erase(args.begin());

  // These four commands need no data folder, so they return before resolveDataDir runs.
  if (command == "make-data") return core::runMakeData(args, std::cerr);
  if (command == "encrypt") return encrypt(std::move(args));
  if (command == "decrypt") return decrypt(std::move(args));
  if (command == "unescape") return unescape(std::move(args));

  core::LocalStore store;
  store.DataDir = core::resolveDataDir(dataDir);
  if (command == "ini") {
    if (args.empty() || args.front() != "get") throw UsageError{"expected ini get SECTION KEY"};
    args.erase(args.begin());
    return iniGet(store, std::move(args));
  }
  if (command == "chart") return chart(store, dataDir.has_value(), std::move(args));
  if (command == "track-record") return trackRecord(store, std::move(args));
  // The update command is always recognised: without fetch support it is a usage error and never
  // an unknown command.
  if (command == "update") {
#ifdef RONGFAN_HAVE_FETCH
    return update::runUpdateCommand(args, std::cout, std::cerr, store.DataDir);
#else
    throw UsageError{"update is not part of this build (it has no HTTP client)"};
#endif
  }
  // help is reached only after the data folder is resolved, so it follows the data-folder
  // commands.
  if (command == "help" || command == "--help") {
    std::cout << Usage;
    return 0;
  }
  throw UsageError{"unknown command " + command};
}

}  // namespace

int main(int argc, char** argv) {
  // Set before any output, so that the Chinese texts printed by the commands reach the streams as
  // UTF-8.
  core::useUtf8StandardStreams();
  try {
    return run(core::commandLineArguments(argc, argv));
  } catch (const UsageError& e) {
    std::cerr << "rongfan-cli: " << e.message << " (rongfan-cli help lists the commands)\n";
    return ExitUsage;
  } catch (const std::exception& e) {
    std::cerr << "rongfan-cli: " << e.what() << "\n";
    return ExitUsage;
  }
}
