/*
 * Keeps secrets in the platform keychain through QtKeychain, all under one service name and the
 * caller's key. Each of read, write and remove starts a self-deleting job and, through runJob,
 * reports one Answer from the event loop while the caller's context still exists. On a Unix
 * session other than macOS without a D-Bus session bus address, no job is started and Unavailable
 * is answered from the event loop.
 */
#include "platform/secret_store.h"

#include <qt6keychain/keychain.h>

#include <QPointer>
#include <QTimer>
#include <memory>

namespace rongfan::platform {
namespace {

const QString kService = QStringLiteral("rongfan");

bool sessionCanHaveAStore() {
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
  return !qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS");
#else
  return true;
#endif
}

// Answers once: from the job's end or from the time-out, whichever is first.
void runJob(QKeychain::Job* job, QObject* context, SecretStore::Done done,
            std::function<SecretStore::Answer(QKeychain::Job*)> okAnswer) {
  // Shared by the finish handler and the time-out, so whichever fires second finds it set and
  // stays silent. For example, a job finishing after kTimeoutMs, once Unavailable was already
  // answered, is ignored.
  auto answered = std::make_shared<bool>(false);
  auto answer = [answered, guard = QPointer<QObject>(context),
                 done = std::move(done)](const SecretStore::Answer& a) {
    if (*answered) return;
    *answered = true;
    if (guard) done(a);
  };
  QObject::connect(job, &QKeychain::Job::finished, job, [answer, okAnswer](QKeychain::Job* j) {
    // Every error except a missing entry, such as denied access or no backend, is reported as
    // Unavailable with QtKeychain's own text.
    switch (j->error()) {
      case QKeychain::NoError:
        answer(okAnswer(j));
        break;
      case QKeychain::EntryNotFound:
        answer({SecretStore::Status::NotFound, {}, {}});
        break;
      default:
        answer({SecretStore::Status::Unavailable, {}, j->errorString()});
        break;
    }
  });
  // Not parented to the job: the job deletes itself when it finishes, which
  // may be never.
  QTimer::singleShot(KeychainSecretStore::kTimeoutMs, context, [answer] {
    answer(
        {SecretStore::Status::Unavailable, {}, QStringLiteral("the secret store did not answer")});
  });
  // Set before start() so that the finished job frees itself; nothing here keeps the pointer
  // afterwards.
  job->setAutoDelete(true);
  job->start();
}

// The answer of a session without a store, from the event loop as always.
void answerUnavailable(QObject* context, SecretStore::Done done) {
  // Scheduled against context, so Qt drops the call if context is destroyed first, matching the
  // guard in runJob.
  QTimer::singleShot(0, context, [done = std::move(done)] {
    done({SecretStore::Status::Unavailable, {}, QStringLiteral("no D-Bus session bus")});
  });
}

}  // namespace

void KeychainSecretStore::read(const QString& key, QObject* context, Done done) {
  if (!sessionCanHaveAStore()) return answerUnavailable(context, std::move(done));
  auto* job = new QKeychain::ReadPasswordJob(kService);
  job->setKey(key);
  runJob(job, context, std::move(done), [](QKeychain::Job* j) {
    // The cast holds because read always creates a ReadPasswordJob; textData() is the stored
    // secret.
    return Answer{Status::Ok, static_cast<QKeychain::ReadPasswordJob*>(j)->textData(), {}};
  });
}

void KeychainSecretStore::write(const QString& key, const QString& secret, QObject* context,
                                Done done) {
  if (!sessionCanHaveAStore()) return answerUnavailable(context, std::move(done));
  auto* job = new QKeychain::WritePasswordJob(kService);
  job->setKey(key);
  job->setTextData(secret);
  runJob(job, context, std::move(done), [](QKeychain::Job*) { return Answer{Status::Ok, {}, {}}; });
}

void KeychainSecretStore::remove(const QString& key, QObject* context, Done done) {
  if (!sessionCanHaveAStore()) return answerUnavailable(context, std::move(done));
  auto* job = new QKeychain::DeletePasswordJob(kService);
  job->setKey(key);
  // The wrapper turns NotFound into Ok before done sees it; removing a key twice answers Ok both
  // times.
  runJob(
      job, context,
      [done = std::move(done)](const Answer& a) {
        // Nothing to remove is what removing wants.
        done(a.status == Status::NotFound ? Answer{Status::Ok, {}, {}} : a);
      },
      [](QKeychain::Job*) {
        return Answer{Status::Ok, {}, {}};
      });
}

}  // namespace rongfan::platform
