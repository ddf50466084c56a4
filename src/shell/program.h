#pragma once

#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/ini_store.h"
#include "platform/browser_view.h"
#include "platform/component_factory.h"
#include "platform/dialogs.h"
#include "platform/launcher.h"
#include "platform/remembered_login.h"
#include "platform/secret_store.h"
#include "platform/settings_store.h"

namespace rongfan::shell {

// Values that a user (or a test) sets without rebuilding the program. Each
// comes from, in this order: its command-line option ("--service-host=HOST"
// or "--service-host HOST"), its environment variable (RONGFAN_SERVICE_HOST),
// the line "ServiceHost = HOST" of rongfan.conf in the user's config folder,
// the built-in default. An empty value counts as not given. DataDir takes
// only the first two and then the user's data folder (core::resolveDataDir).
struct Configuration {
  std::string DataDir;  // always with a trailing separator
  // "host:port" (HTTP), or "https://host:port" for TLS (core::serviceSite);
  // default "127.0.0.1:8070", rongfan-service.
  std::string ServiceHost;
  std::string RegistrationHost;  // default: ServiceHost
  std::string QuotePage1Url;     // default: the service's site + /quotes/1.htm
  std::string QuotePage2Url;     // default: the service's site + /quotes/2.htm
  std::string ProbeUrl1;         // default: the service's site + /blank.htm?1
  std::string ProbeUrl2;         // default: the service's site + /blank.htm?2
  std::string SupportContact;    // a QQ number
  std::string SupportEmail;
  std::string ExemptPhoneNumber;   // may log in without a password
  std::string BuiltinAccountCode;  // two lowercase letters
  // A PEM file of certificate authorities trusted for HTTPS besides the
  // system's (platform::trustCaBundle); default: none.
  std::string CaBundle;
};

// One configurable value and the names it goes by.
struct ConfigurationKey {
  std::string_view name;         // in rongfan.conf
  std::string_view option;       // without the leading "--"
  std::string_view environment;  // variable name
  std::string Configuration::*field;
};

// Every key but DataDir, in the order of Configuration.
const std::vector<ConfigurationKey>& configurationKeys();

// $XDG_CONFIG_HOME/rongfan/rongfan.conf (~/.config/rongfan/rongfan.conf): the
// same folder as the settings store's file.
std::string configurationFilePath();

// Resolves the configuration for these command-line arguments (the program
// name and arguments that are no option of ours are passed over). The file is
// UTF-8 "Name = value" lines; blank lines, lines starting with "#" or ";",
// section headers and unknown names are passed over; names match without
// regard to letter case.
Configuration loadConfiguration(const QStringList& arguments);

// The platform services. A service left empty gets the real implementation;
// tests put doubles in.
struct Services {
  std::unique_ptr<platform::ComponentFactory> components;
  std::unique_ptr<platform::Dialogs> dialogs;
  std::unique_ptr<platform::SettingsStore> settings;
  std::unique_ptr<platform::SecretStore> secrets;
  std::unique_ptr<platform::Launcher> launcher;
  // Makes the embedded browser of a window (its WebBrowser1), owned by parent.
  std::function<platform::BrowserView*(QWidget* parent)> browsers;
};

// What the original kept in its module and its global form variables. Windows
// reach each other, the services and the shared values only through it.
class Program {
 public:
  // Makes a window; the program owns what it returns (a top-level widget).
  using WindowFactory = std::function<QWidget*(Program&)>;

  explicit Program(Configuration config, Services services = {});
  ~Program();  // deletes the windows that still exist, before the services
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  const Configuration& config() const { return config_; }

  // The data folder, the INI file in use and GetIniValue over them.
  const std::string& DataDir() const { return store_.DataDir; }
  const std::string& IniBaseName() const { return store_.IniBaseName; }
  void setIniBaseName(std::string name) { store_.IniBaseName = std::move(name); }
  core::LocalStore& store() { return store_; }
  std::string GetIniValue(std::string_view section, std::string_view key,
                          std::string_view def = "") {
    return store_.GetIniValue(section, key, def);
  }

  // Empty at start; written only by the login window.
  std::string LoginUser;
  std::string LoginPassword;
  std::string LoginToken;
  std::string LoginLevel;

  platform::ComponentFactory& components() { return *components_; }
  platform::Dialogs& dialogs() { return *dialogs_; }
  platform::SettingsStore& settings() { return *settings_; }
  // The login window's remembered login, over the settings and the secrets.
  platform::RememberedLogin& rememberedLogin() { return *rememberedLogin_; }
  platform::Launcher& launcher() { return *launcher_; }
  // A new embedded browser for a window: the real one, or a test's stand-in.
  platform::BrowserView* createBrowser(QWidget* parent) { return browsers_(parent); }

  // Windows by name. A registered name is created by its factory at its first
  // use and kept while it exists; a window that destroys itself on close
  // (WA_DeleteOnClose, deleteLater) is made again at the next use after its
  // destruction. Registering a name again replaces the factory, not a window
  // that exists.
  void registerWindow(const std::string& name, WindowFactory factory);
  template <class W>
  void registerWindowClass(const std::string& name) {
    registerWindow(name, [](Program& program) -> QWidget* { return new W(program); });
  }
  bool isRegistered(const std::string& name) const { return windows_.count(name) != 0; }

  // The window of this name, created (not shown) when it does not exist;
  // nullptr for a name nobody registered. Asking for a window from inside
  // its own factory throws std::logic_error. Hold the result in a QPointer
  // across anything that runs events.
  QWidget* window(const std::string& name);
  template <class W>
  W* windowAs(const std::string& name) {
    return qobject_cast<W*>(window(name));
  }

  // The window of this name if it exists now; never creates one. A window
  // closed with WA_DeleteOnClose still exists until its deferred deletion.
  QWidget* existingWindow(const std::string& name) const;

 private:
  struct WindowEntry {
    WindowFactory factory;
    QPointer<QWidget> widget;
    bool creating = false;
  };

  Configuration config_;
  core::LocalStore store_;
  std::unique_ptr<platform::ComponentFactory> components_;
  std::unique_ptr<platform::Dialogs> dialogs_;
  std::unique_ptr<platform::SettingsStore> settings_;
  std::unique_ptr<platform::SecretStore> secrets_;
  std::unique_ptr<platform::RememberedLogin> rememberedLogin_;
  std::unique_ptr<platform::Launcher> launcher_;
  std::function<platform::BrowserView*(QWidget*)> browsers_;
  std::map<std::string, WindowEntry> windows_;
  bool shuttingDown_ = false;
};

}  // namespace rongfan::shell
