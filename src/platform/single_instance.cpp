#include "platform/single_instance.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>

namespace rongfan::platform {

namespace {

// The one request there is, and its answer; each one line.
constexpr char kRequest[] = "dis\n";
constexpr char kAnswer[] = "ok\n";
constexpr qint64 kLongestRequest = 64;

}  // namespace

SingleInstance::SingleInstance(const QString& key, QObject* parent) : QObject(parent) {
  // The runtime folder is the user's own (mode 0700), so nobody else can
  // take the name; the hash keeps the path short enough for a socket.
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  if (folder.isEmpty()) return;
  const QByteArray hash = QCryptographicHash::hash(key.toUtf8(), QCryptographicHash::Sha256);
  path_ = folder + "/rongfan-" + QString::fromLatin1(hash.toHex().left(16)) + ".socket";
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Claim SingleInstance::claim(QString& error, int answerMs) {
  if (path_.isEmpty()) {
    error = "the user has no runtime folder";
    return Claim::Unguarded;
  }
  // Two starts at the same moment must not both find no copy and both
  // listen: looking and listening happen under one lock. A lock left by a
  // killed copy is stale at once (its process is gone).
  QLockFile lock(path_ + ".lock");
  if (!lock.tryLock(answerMs)) {
    error = "cannot lock " + path_ + ".lock";
    return Claim::Unguarded;
  }

  QLocalSocket socket;
  socket.connectToServer(path_);
  if (socket.waitForConnected(1000)) {
    lock.unlock();
    socket.write(kRequest);
    socket.flush();
    // The running copy answers from its event loop, which a fetch may block
    // for a while.
    const QDeadlineTimer deadline(answerMs);
    while (!socket.canReadLine() && !deadline.hasExpired() &&
           socket.waitForReadyRead(static_cast<int>(deadline.remainingTime()))) {
    }
    if (socket.canReadLine() && socket.readLine() == kAnswer) return Claim::HandedOver;
    error = "the running copy (" + path_ + ") did not answer";
    return Claim::NotAnswering;
  }

  // Nobody listens: a socket file left here belongs to a copy that died.
  QLocalServer::removeServer(path_);
  server_ = new QLocalServer(this);
  server_->setSocketOptions(QLocalServer::UserAccessOption);
  if (!server_->listen(path_)) {
    error = "cannot listen on " + path_ + ": " + server_->errorString();
    delete server_;
    server_ = nullptr;
    return Claim::Unguarded;
  }
  connect(server_, &QLocalServer::newConnection, this, [this] {
    while (QLocalSocket* client = server_->nextPendingConnection()) {
      connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
      connect(client, &QLocalSocket::readyRead, this, [this, client] { readRequest(client); });
      readRequest(client);
    }
  });
  return Claim::First;
}

void SingleInstance::readRequest(QLocalSocket* socket) {
  if (!socket->canReadLine()) {
    // A request is one short line; anything longer is no request of ours.
    if (socket->bytesAvailable() > kLongestRequest) socket->disconnectFromServer();
    return;
  }
  const QByteArray request = socket->readLine(kLongestRequest + 1);
  if (request == kRequest) {
    socket->write(kAnswer);
    socket->flush();
    emit activationRequested();
  }
  socket->disconnectFromServer();
}

}  // namespace rongfan::platform
