#pragma once

#include <QObject>
#include <QString>
#include <functional>

namespace rongfan::platform {

// Passwords kept by the desktop's secret store, under the program's name and
// a key (the phone number). Every operation answers exactly once, later,
// from the event loop (never inside the call); the answer is dropped when
// `context` is gone by then.
class SecretStore {
 public:
  enum class Status {
    Ok,
    NotFound,     // the store answered: no secret under this key
    Unavailable,  // no store answered, or it refused (locked, no keyring, time-out)
  };
  struct Answer {
    Status status = Status::Unavailable;
    QString secret;  // read: the secret when Ok
    QString error;   // Unavailable: why, for the curious
  };
  using Done = std::function<void(const Answer&)>;

  virtual ~SecretStore() = default;
  virtual void read(const QString& key, QObject* context, Done done) = 0;
  virtual void write(const QString& key, const QString& secret, QObject* context, Done done) = 0;
  // Ok also when there was nothing to remove.
  virtual void remove(const QString& key, QObject* context, Done done) = 0;
};

// QtKeychain: the Secret Service on Linux desktops, the Keychain on macOS,
// the Credential Manager on Windows; service name "rongfan". On Linux only a
// session with a D-Bus session bus (DBUS_SESSION_BUS_ADDRESS) has a Secret
// Service: without one (a bare X session, CI) the store is Unavailable at
// once, rather than starting a bus and a keyring daemon that would ask on
// the screen for a new keyring's password. An operation that has not answered
// within the time-out (a keyring waiting to be unlocked) counts as
// Unavailable.
class KeychainSecretStore : public SecretStore {
 public:
  static constexpr int kTimeoutMs = 30000;

  void read(const QString& key, QObject* context, Done done) override;
  void write(const QString& key, const QString& secret, QObject* context, Done done) override;
  void remove(const QString& key, QObject* context, Done done) override;
};

}  // namespace rongfan::platform
