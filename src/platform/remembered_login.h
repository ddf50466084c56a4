#pragma once

#include <QObject>
#include <QString>
#include <functional>

#include "platform/secret_store.h"
#include "platform/settings_store.h"

namespace rongfan::platform {

// The remembered login of the login window. The phone number stands in the
// settings file ([Data] Username); its password in the secret store under
// that number. Where no secret store answers, the password stands in the
// settings file ([Data] Password; the file 0600, its folder 0700) as older
// versions kept it. A password found there is moved into the secret store
// at the next successful login (remember) and removed from the file; until
// then it is the one loaded, being newer than what the store may hold.
//
// Every operation answers once, from the event loop, while `context` exists;
// what it writes is written whether or not the context still exists then.
class RememberedLogin {
 public:
  RememberedLogin(SettingsStore& settings, SecretStore& secrets);

  struct Loaded {
    QString user;      // "" when nothing is remembered
    QString password;  // "" when no password is remembered for the user
    // The password came from the settings file (an older run, or no secret
    // store then or now).
    bool fromSettingsFile = false;
  };
  void load(QObject* context, std::function<void(const Loaded&)> done);

  enum class Place { SecretStore, SettingsFile };

  // After a login the service confirmed. A different member remembered
  // before is forgotten (their secret removed).
  void remember(const QString& user, const QString& password, QObject* context,
                std::function<void(Place)> done);

  // After a password change the service confirmed: the new password, when
  // `user` is the remembered member; nothing otherwise (done is not called).
  void rememberChangedPassword(const QString& user, const QString& newPassword, QObject* context,
                               std::function<void(Place)> done);

  // Removes the phone number and the password from the settings file and
  // the password from the secret store. Answers whether the file could be
  // written, and how the secret store answered (Ok also when it held
  // nothing; Unavailable: it could not be asked).
  void forget(QObject* context, std::function<void(bool fileCleared, SecretStore::Status)> done);

 private:
  SettingsStore& settings_;
  SecretStore& secrets_;
  QObject lifetime_;  // the context of the store's answers: lives as long as this
};

}  // namespace rongfan::platform
