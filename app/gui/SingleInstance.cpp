#include "app/gui/SingleInstance.h"

#include <unistd.h>

#include <QDir>
#include <QLocalSocket>
#include <QStandardPaths>

namespace vantrel::gui {
namespace {

constexpr char kShowRequest[] = "show\n";

}  // namespace

SingleInstance::SingleInstance(QString key, QObject* parent) : QObject(parent), key_(std::move(key)) {
  connect(&server_, &QLocalServer::newConnection, this, &SingleInstance::OnConnection);
}

SingleInstance::~SingleInstance() = default;

QString SingleInstance::DefaultKey() {
  // In the user's own runtime folder, which nobody else may write: in a shared temporary
  // folder another user could leave a lock that keeps this user's program from starting.
  const QString name = QStringLiteral("Vantrel-%1").arg(::getuid());
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
  return folder.isEmpty() ? name : QDir(folder).filePath(name);
}

bool SingleInstance::Claim() {
  auto lock = std::make_unique<QLockFile>(QDir(QDir::tempPath()).filePath(key_ + QStringLiteral(".lock")));
  // Only a lock whose process is gone is stale, however long the first copy has been running.
  lock->setStaleLockTime(0);
  // No retry: another copy either holds the lock now or left it stale, which tryLock settles.
  if (!lock->tryLock(0)) return false;
  lock_ = std::move(lock);
  // The lock is ours, so a socket of that name is left over from a copy that crashed.
  QLocalServer::removeServer(key_);
  server_.setSocketOptions(QLocalServer::UserAccessOption);
  server_.listen(key_);
  return true;
}

bool SingleInstance::AskFirstToShow(int timeout) const {
  QLocalSocket socket;
  socket.connectToServer(key_, QIODevice::WriteOnly);
  if (!socket.waitForConnected(timeout)) return false;
  socket.write(kShowRequest);
  const bool sent = socket.waitForBytesWritten(timeout);
  socket.disconnectFromServer();
  return sent;
}

void SingleInstance::OnConnection() {
  while (QLocalSocket* socket = server_.nextPendingConnection()) {
    // A line per request; anything else from the socket is ignored.
    const auto read = [this, socket] {
      while (socket->canReadLine()) {
        if (socket->readLine(64) == kShowRequest) emit ShowRequested();
      }
    };
    connect(socket, &QLocalSocket::readyRead, this, read);
    connect(socket, &QLocalSocket::disconnected, this, [socket, read] {
      read();
      socket->deleteLater();
    });
    read();
  }
}

}  // namespace vantrel::gui
