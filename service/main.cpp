// rongfan-service: the reference service on one address until SIGINT or
// SIGTERM. Options and endpoints: docs/service.md.
#include <pthread.h>
#include <signal.h>

#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "core/version.h"
#include "reference_service.h"

namespace {

using rongfan::service::ReferenceService;
using rongfan::service::ServiceOptions;

// Printed alone on --help, and after the message of any usage error.
const char* const Usage =
    "usage: rongfan-service [--host ADDR] [--port N] [--data CSV] [--db FILE]\n"
    "                       [--members FILE.txt] [--cert FILE --key FILE]\n"
    "                       [--version-answer TEXT] [--log]\n"
    "       rongfan-service --version | --help\n";

// $XDG_DATA_HOME/rongfan-service/members.db, else under ~/.local/share.
std::string defaultDatabase() {
  // An empty XDG_DATA_HOME counts as unset; with no HOME either, the path becomes relative to the
  // working directory, ./.local/share/rongfan-service/members.db.
  const char* data = std::getenv("XDG_DATA_HOME");
  std::string base;
  if (data && *data) {
    base = data;
  } else {
    const char* home = std::getenv("HOME");
    base = std::string(home && *home ? home : ".") + "/.local/share";
  }
  return base + "/rongfan-service/members.db";
}

// Thrown by the option parsing and caught in main, which prints the message with the usage and
// exits with 2.
struct UsageError {
  std::string message;
};

// "--name VALUE" or "--name=VALUE" at args[i]; advances i past the value.
std::optional<std::string> optionValue(const std::vector<std::string>& args, std::size_t& i,
                                       const std::string& name) {
  // Example: args "--port" "8080" at i=0 return "8080" and leave i at 1, so the caller's ++i steps
  // past the value; "--port=8080" returns the text after the equals sign without moving i.
  if (args[i] == name) {
    if (i + 1 >= args.size()) throw UsageError{name + " needs a value"};
    return args[++i];
  }
  // rfind from position 0 is a prefix test.
  if (args[i].rfind(name + "=", 0) == 0) return args[i].substr(name.size() + 1);
  return std::nullopt;
}

int parsePort(const std::string& text) {
  std::size_t used = 0;
  int port = -1;
  try {
    port = std::stoi(text, &used);
  } catch (const std::exception&) {
  }
  // used must cover the whole text, so "80x" (stoi gives 80, used 2) is refused; when stoi throws,
  // port stays -1 and is refused too. Port 0 passes; main prints the port the service reports
  // after starting.
  if (used != text.size() || port < 0 || port > 65535) {
    throw UsageError{"--port needs a number from 0 to 65535, not \"" + text + "\""};
  }
  return port;
}

// Installed, the history lies in PREFIX/share/rongfan beside bin/; run from
// the build folder, the source tree's copy is the default.
std::string defaultHistory() {
  std::error_code error;
  // Example: /usr/local/bin/rongfan-service gives
  // /usr/local/share/rongfan/sse_composite_daily.csv; any error here falls back to the default
  // below.
  const std::filesystem::path program = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    const std::filesystem::path installed =
        program.parent_path().parent_path() / "share/rongfan/sse_composite_daily.csv";
    if (std::filesystem::is_regular_file(installed, error)) return installed.string();
  }
  return ServiceOptions{}.dataCsv;
}

ServiceOptions parseOptions(const std::vector<std::string>& args) {
  ServiceOptions options;
  // Defaults come first so that options replace them; a repeated option keeps its last value.
  options.dataCsv = defaultHistory();
  options.databaseFile = defaultDatabase();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (auto v = optionValue(args, i, "--host")) {
      options.host = *v;
    } else if (auto p = optionValue(args, i, "--port")) {
      options.port = parsePort(*p);
    } else if (auto d = optionValue(args, i, "--data")) {
      options.dataCsv = *d;
    } else if (auto db = optionValue(args, i, "--db")) {
      if (db->empty()) throw UsageError{"--db needs a file name (or :memory:)"};
      // ":memory:" is passed on as an empty file name.
      options.databaseFile = *db == ":memory:" ? std::string() : *db;
    } else if (auto m = optionValue(args, i, "--members")) {
      options.membersFile = *m;
    } else if (auto c = optionValue(args, i, "--cert")) {
      options.certFile = *c;
    } else if (auto k = optionValue(args, i, "--key")) {
      options.keyFile = *k;
    } else if (auto a = optionValue(args, i, "--version-answer")) {
      options.versionAnswer = *a;
    } else if (args[i] == "--log") {
      options.log = true;
    } else {
      throw UsageError{"unknown argument " + args[i]};
    }
  }
  // Either both of the certificate and key or neither.
  if (options.certFile.empty() != options.keyFile.empty()) {
    throw UsageError{"--cert and --key go together"};
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  // --help and --version count only as the sole argument; with others they reach parseOptions and
  // fail as unknown arguments.
  if (args.size() == 1 && (args[0] == "--help" || args[0] == "-h")) {
    std::cout << Usage;
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    std::cout << rongfan::core::versionLine("rongfan-service", rongfan::core::buildRevision())
              << "\n";
    return 0;
  }
  ServiceOptions options;
  try {
    options = parseOptions(args);
  } catch (const UsageError& e) {
    std::cerr << "rongfan-service: " << e.message << "\n" << Usage;
    return 2;
  }

  // Block the stop signals before the server threads start, so that they
  // inherit the mask and only sigwait below receives them.
  sigset_t stopSignals;
  sigemptyset(&stopSignals);
  sigaddset(&stopSignals, SIGINT);
  sigaddset(&stopSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

  ReferenceService service(options);
  // A failed start exits with 1, apart from the 2 of usage errors.
  if (!service.start()) {
    std::cerr << "rongfan-service: " << service.errorText() << "\n";
    return 1;
  }
  std::cout << "rongfan-service listening on " << options.host << ":" << service.port() << " ("
            << service.baseUrl() << ")" << std::endl;

  int received = 0;
  // Blocks until SIGINT or SIGTERM arrives; the server is then stopped and the process exits with
  // 0.
  sigwait(&stopSignals, &received);
  service.stop();
  std::cout << "rongfan-service stopped" << std::endl;
  return 0;
}
