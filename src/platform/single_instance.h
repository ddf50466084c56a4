#pragma once

#include <QObject>
#include <QString>

class QLocalServer;
class QLocalSocket;

namespace rongfan::platform {

// Keeps one running copy of the program per user and key (the data folder,
// which two copies would fight over). The first copy listens on a local
// socket in the user's runtime folder; a later start hands the running copy a
// request to bring its window forward and ends.
class SingleInstance : public QObject {
  Q_OBJECT

 public:
  enum class Claim {
    First,         // this copy runs and listens; requests arrive as activationRequested
    HandedOver,    // another copy runs and has taken the request
    NotAnswering,  // another copy runs but did not answer in time (it is busy)
    Unguarded,     // no socket could be made: this copy runs without the guard
  };

  explicit SingleInstance(const QString& key, QObject* parent = nullptr);
  ~SingleInstance() override;

  // Becomes the running copy or hands the request over; waits at most
  // `answerMs` for a running copy's answer. `error` says why for NotAnswering
  // and Unguarded.
  Claim claim(QString& error, int answerMs = 10000);

  // $XDG_RUNTIME_DIR/rongfan-HASH.socket, HASH from the key; empty when the
  // user has no runtime folder.
  QString socketPath() const { return path_; }

 signals:
  // A later start asked for the current window to come forward.
  void activationRequested();

 private:
  void readRequest(QLocalSocket* socket);

  QString path_;
  QLocalServer* server_ = nullptr;
};

}  // namespace rongfan::platform
