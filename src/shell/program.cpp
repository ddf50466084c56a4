/*
 * Resolves the program's configuration from command-line options, environment variables, a config
 * file and built-in defaults, and implements Program, which owns the platform services and the
 * named windows. loadConfiguration reads the options and the file once, then walks
 * configurationKeys in order, taking the first non-empty source for each key. ServiceHost comes
 * first in that order, so later defaults can be built from it. The Program constructor fills each
 * service the caller left empty with the real one. window() makes a registered window through its
 * factory on first use and tracks it with a QPointer, so a window deleted on close is made again
 * next time.
 */
#include "shell/program.h"

#include <QByteArray>
#include <QFile>
#include <QStandardPaths>
#include <QTextStream>
#include <cstdlib>
#include <optional>
#include <stdexcept>

#include "core/data_dir.h"
#include "core/service_address.h"
#include "platform/ca_bundle.h"
#include "platform/web_browser.h"

namespace rongfan::shell {

namespace {

using Values = std::map<std::string, std::string, std::less<>>;

// ASCII only: UTF-8 bytes and all other characters pass through unchanged.
std::string lower(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// Empty or all-whitespace input gives an empty string; "  a b \n" gives "a b".
std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

bool isOurOption(std::string_view name) {
  // Accepted as an option even though it has no ConfigurationKey.
  if (name == "data-dir") return true;
  for (const ConfigurationKey& key : configurationKeys()) {
    if (key.option == name) return true;
  }
  return false;
}

// Values of our options; the last occurrence of an option wins. Other
// arguments are left alone, so they never swallow one of ours.
Values readOptions(const QStringList& arguments) {
  Values values;
  for (qsizetype i = 0; i < arguments.size(); ++i) {
    const std::string argument = arguments[i].toStdString();
    // Skips the program name and every argument without a leading "--".
    if (argument.rfind("--", 0) != 0) continue;
    std::string name = argument.substr(2);
    std::optional<std::string> value;
    // "--service-host=h:1" splits into its name and value. "--service-host=" gives an empty value,
    // which lookup then treats as absent.
    if (const auto eq = name.find('='); eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    if (!isOurOption(name)) continue;
    // "--service-host h:1" consumes "h:1" as the value and skips over it. An option with no value
    // after it is dropped.
    if (!value && i + 1 < arguments.size() && !arguments[i + 1].startsWith(QLatin1String("--"))) {
      value = arguments[++i].toStdString();
    }
    // A later occurrence overwrites an earlier one.
    if (value) values[name] = *value;
  }
  return values;
}

// Non-empty values of rongfan.conf, keyed by the lower-case name.
Values readConfigurationFile(const std::string& path) {
  Values values;
  QFile file(QString::fromStdString(path));
  // A missing or unreadable file simply contributes no values.
  if (!file.open(QIODevice::ReadOnly | QIODevice::Text)) return values;
  while (!file.atEnd()) {
    const QByteArray raw = file.readLine();
    const std::string line = trimmed(std::string_view(raw.constData(), raw.size()));
    // Section headers are skipped, so a key counts whatever section it stands under.
    if (line.empty() || line[0] == '#' || line[0] == ';' || line[0] == '[') continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Lower-cased so that "servicehost", "ServiceHost" and "SERVICEHOST" all match the key.
    const std::string name = lower(trimmed(std::string_view(line).substr(0, eq)));
    const std::string value = trimmed(std::string_view(line).substr(eq + 1));
    // Here the first non-empty occurrence wins, unlike command-line options, where the last one
    // wins.
    if (!value.empty() && !values.count(name)) values[name] = value;
  }
  return values;
}

// An empty stored value counts as not given.
std::optional<std::string> lookup(const Values& values, std::string_view key) {
  const auto it = values.find(key);
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second;
}

// An unset or empty variable counts as not given.
std::optional<std::string> environment(std::string_view name) {
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr || *value == '\0') return std::nullopt;
  return std::string(value);
}

// Built-in values; the addresses follow the service host, so that moving the
// service moves every page with it.
std::string defaultValue(std::string Configuration::*field, const std::string& serviceHost) {
  const std::string site = core::serviceSite(serviceHost);
  if (field == &Configuration::ServiceHost) return "127.0.0.1:8070";
  // Falls back to the already resolved ServiceHost.
  if (field == &Configuration::RegistrationHost) return serviceHost;
  if (field == &Configuration::QuotePage1Url) return site + "/quotes/1.htm";
  if (field == &Configuration::QuotePage2Url) return site + "/quotes/2.htm";
  if (field == &Configuration::ProbeUrl1) return site + "/blank.htm?1";
  if (field == &Configuration::ProbeUrl2) return site + "/blank.htm?2";
  if (field == &Configuration::SupportContact) return "12345678";
  if (field == &Configuration::SupportEmail) return "support@rongfan.example";
  if (field == &Configuration::ExemptPhoneNumber) return "13800000000";
  if (field == &Configuration::BuiltinAccountCode) return "rf";
  // Fields with no built-in value, such as CaBundle, are left empty.
  return {};
}

}  // namespace

const std::vector<ConfigurationKey>& configurationKeys() {
  // Built once. The order is load-bearing: ServiceHost must come before every key whose default is
  // derived from it.
  static const std::vector<ConfigurationKey> keys = {
      {"ServiceHost", "service-host", "RONGFAN_SERVICE_HOST", &Configuration::ServiceHost},
      {"RegistrationHost", "registration-host", "RONGFAN_REGISTRATION_HOST",
       &Configuration::RegistrationHost},
      {"QuotePage1Url", "quote-page1-url", "RONGFAN_QUOTE_PAGE1_URL",
       &Configuration::QuotePage1Url},
      {"QuotePage2Url", "quote-page2-url", "RONGFAN_QUOTE_PAGE2_URL",
       &Configuration::QuotePage2Url},
      {"ProbeUrl1", "probe-url1", "RONGFAN_PROBE_URL1", &Configuration::ProbeUrl1},
      {"ProbeUrl2", "probe-url2", "RONGFAN_PROBE_URL2", &Configuration::ProbeUrl2},
      {"SupportContact", "support-contact", "RONGFAN_SUPPORT_CONTACT",
       &Configuration::SupportContact},
      {"SupportEmail", "support-email", "RONGFAN_SUPPORT_EMAIL", &Configuration::SupportEmail},
      {"ExemptPhoneNumber", "exempt-phone-number", "RONGFAN_EXEMPT_PHONE_NUMBER",
       &Configuration::ExemptPhoneNumber},
      {"BuiltinAccountCode", "builtin-account-code", "RONGFAN_BUILTIN_ACCOUNT_CODE",
       &Configuration::BuiltinAccountCode},
      {"CaBundle", "ca-bundle", "RONGFAN_CA_BUNDLE", &Configuration::CaBundle},
  };
  return keys;
}

std::string configurationFilePath() {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation).toStdString() +
         "/rongfan/rongfan.conf";
}

Configuration loadConfiguration(const QStringList& arguments) {
  const Values options = readOptions(arguments);
  const Values file = readConfigurationFile(configurationFilePath());

  Configuration config;
  // DataDir reads only the command-line option here and passes the rest to core::resolveDataDir.
  config.DataDir = core::resolveDataDir(lookup(options, "data-dir"));
  // ServiceHost first: the defaults of the addresses depend on it.
  for (const ConfigurationKey& key : configurationKeys()) {
    std::optional<std::string> value = lookup(options, key.option);
    if (!value) value = environment(key.environment);
    if (!value) value = lookup(file, lower(key.name));
    // The option beats the environment, which beats the file, which beats the default. With
    // RONGFAN_SERVICE_HOST set and no option given, the variable wins over rongfan.conf.
    config.*key.field = value ? *value : defaultValue(key.field, config.ServiceHost);
  }
  return config;
}

Program::Program(Configuration config, Services services)
    : config_(std::move(config)),
      components_(std::move(services.components)),
      dialogs_(std::move(services.dialogs)),
      settings_(std::move(services.settings)),
      secrets_(std::move(services.secrets)),
      launcher_(std::move(services.launcher)),
      browsers_(std::move(services.browsers)) {
  store_.DataDir = config_.DataDir;
  // Trust is the process's: each program object sets it from its own
  // configuration, so that none inherits another's.
  if (std::string error; !platform::trustCaBundle(config_.CaBundle, &error)) {
    qWarning("rongfan: CaBundle: %s; HTTPS trusts the system's authorities only", error.c_str());
  }
  if (!components_) components_ = std::make_unique<platform::ProductionComponentFactory>();
  if (!dialogs_) dialogs_ = std::make_unique<platform::MessageBoxDialogs>();
  if (!settings_) settings_ = std::make_unique<platform::QtSettingsStore>();
  if (!secrets_) secrets_ = std::make_unique<platform::KeychainSecretStore>();
  // Built after the settings and secrets are filled in, because it is constructed from both.
  rememberedLogin_ = std::make_unique<platform::RememberedLogin>(*settings_, *secrets_);
  if (!launcher_) launcher_ = std::make_unique<platform::DesktopLauncher>();
  if (!browsers_) {
    // QtWebEngine starts with the first browser, not with the program.
    browsers_ = [this](QWidget* parent) -> platform::BrowserView* {
      return new platform::WebBrowser(parent, dialogs_.get());
    };
  }
}

Program::~Program() {
  // Windows may still use the services while they go, but make no new ones.
  shuttingDown_ = true;
  // Runs before the members are destroyed, so closing windows can still reach the services. A
  // QPointer whose window is gone yields null, and deleting null does nothing.
  for (auto& [name, entry] : windows_) delete entry.widget.data();
}

void Program::registerWindow(const std::string& name, WindowFactory factory) {
  // Replaces only the factory; an existing window is kept.
  windows_[name].factory = std::move(factory);
}

QWidget* Program::window(const std::string& name) {
  const auto it = windows_.find(name);
  if (it == windows_.end()) return nullptr;
  WindowEntry& entry = it->second;
  // During shutdown it returns whatever still exists, possibly null, and never creates a window.
  if (entry.widget || shuttingDown_) return entry.widget;
  // Guards against a factory asking, directly or indirectly, for the window it is creating.
  if (entry.creating) {
    throw std::logic_error("window \"" + name + "\" asked for while it is being created");
  }
  entry.creating = true;
  try {
    entry.widget = entry.factory(*this);
  } catch (...) {
    // Clears the flag before rethrowing, so a later call can try again.
    entry.creating = false;
    throw;
  }
  entry.creating = false;
  // Window managers and session managers tell a program's windows apart by
  // their role (WM_WINDOW_ROLE on X11).
  if (entry.widget) entry.widget->setWindowRole(QString::fromStdString(name));
  return entry.widget;
}

QWidget* Program::existingWindow(const std::string& name) const {
  const auto it = windows_.find(name);
  // Never creates a window; the QPointer reads null once its window is destroyed.
  return it == windows_.end() ? nullptr : it->second.widget.data();
}

}  // namespace rongfan::shell
