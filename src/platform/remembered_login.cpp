#include "platform/remembered_login.h"

#include <QPointer>
#include <QTimer>

namespace rongfan::platform {
namespace {

const QString kSection = QStringLiteral("Data");
const QString kUser = QStringLiteral("Username");
const QString kPassword = QStringLiteral("Password");

// `done`, called only while `context` exists.
template <typename... Args>
std::function<void(Args...)> whileAlive(QObject* context, std::function<void(Args...)> done) {
  return [guard = QPointer<QObject>(context), done = std::move(done)](Args... args) {
    if (guard && done) done(args...);
  };
}

}  // namespace

RememberedLogin::RememberedLogin(SettingsStore& settings, SecretStore& secrets)
    : settings_(settings), secrets_(secrets) {}

void RememberedLogin::load(QObject* context, std::function<void(const Loaded&)> done) {
  auto answer = whileAlive<const Loaded&>(context, std::move(done));
  const QString user = settings_.value(kSection, kUser);
  if (user.isEmpty()) {
    // From the event loop all the same, as the other paths answer.
    QTimer::singleShot(0, &lifetime_, [answer] { answer({}); });
    return;
  }
  // A password in the file is the newer one: a login that the store
  // accepts removes it from the file, so it was written where no store
  // answered, after anything the store may still hold for this number.
  const QString inFile = settings_.value(kSection, kPassword);
  if (!inFile.isEmpty()) {
    QTimer::singleShot(0, &lifetime_, [answer, user, inFile] { answer({user, inFile, true}); });
    return;
  }
  secrets_.read(user, &lifetime_, [user, answer](const SecretStore::Answer& secret) {
    const bool found = secret.status == SecretStore::Status::Ok;
    answer({user, found ? secret.secret : QString(), false});
  });
}

void RememberedLogin::remember(const QString& user, const QString& password, QObject* context,
                               std::function<void(Place)> done) {
  auto answer = whileAlive<Place>(context, std::move(done));
  // The file changes only once the store has answered, so that it never
  // pairs the new number with the password of the one before.
  secrets_.write(user, password, &lifetime_,
                 [this, user, password, answer](const SecretStore::Answer& written) {
                   const QString before = settings_.value(kSection, kUser);
                   settings_.setValue(kSection, kUser, user);
                   if (written.status != SecretStore::Status::Ok) {
                     settings_.setValue(kSection, kPassword, password);
                     answer(Place::SettingsFile);
                     return;
                   }
                   settings_.remove(kSection, kPassword);
                   if (!before.isEmpty() && before != user) {
                     secrets_.remove(before, &lifetime_, [](const SecretStore::Answer&) {});
                   }
                   answer(Place::SecretStore);
                 });
}

void RememberedLogin::rememberChangedPassword(const QString& user, const QString& newPassword,
                                              QObject* context, std::function<void(Place)> done) {
  if (user.isEmpty() || settings_.value(kSection, kUser) != user) return;
  remember(user, newPassword, context, std::move(done));
}

void RememberedLogin::forget(QObject* context,
                             std::function<void(bool, SecretStore::Status)> done) {
  auto answer = whileAlive<bool, SecretStore::Status>(context, std::move(done));
  const QString user = settings_.value(kSection, kUser);
  const bool userRemoved = settings_.remove(kSection, kUser);
  const bool fileCleared = settings_.remove(kSection, kPassword) && userRemoved;
  if (user.isEmpty()) {
    QTimer::singleShot(0, &lifetime_,
                       [answer, fileCleared] { answer(fileCleared, SecretStore::Status::Ok); });
    return;
  }
  secrets_.remove(user, &lifetime_, [answer, fileCleared](const SecretStore::Answer& removed) {
    answer(fileCleared, removed.status);
  });
}

}  // namespace rongfan::platform
