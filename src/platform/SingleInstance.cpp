#include "platform/SingleInstance.h"

#include "core/ConfigStore.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace lumora::platform {
namespace {

constexpr const char* kActivate = "activate\n";
constexpr int kConnectMs = 500;

}  // namespace

SingleInstance::SingleInstance(const QString& className, QObject* parent) : QObject(parent)
{
    QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        runtime = QDir::tempPath();
    const QByteArray windir = QString::fromStdString(windowsDirectory().string()).toUtf8();
    const QByteArray tag = QCryptographicHash::hash(windir, QCryptographicHash::Sha1).toHex().left(12);
    name_ = runtime + QLatin1Char('/') + QStringLiteral("lumora-") + className + QLatin1Char('-') +
            QString::fromLatin1(tag);
}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

SingleInstance::Role SingleInstance::claim()
{
    lock_ = std::make_unique<QLockFile>(lockFileName());
    // Only a lock whose process is gone is stale, never one that is merely old.
    lock_->setStaleLockTime(0);
    if (lock_->tryLock(0)) {
        listen();
        return Role::First;
    }
    if (lock_->error() != QLockFile::LockFailedError) {
        // The runtime directory takes no lock file: the socket alone decides.
        lock_.reset();
        if (bringRunningInstanceForward())
            return Role::HandedOver;
        listen();
        return Role::First;
    }
    // Another start holds the lock; it may not be listening yet.
    QElapsedTimer clock;
    clock.start();
    do {
        if (bringRunningInstanceForward())
            break;
        QThread::msleep(50);
    } while (clock.elapsed() < handOverWaitMs_);
    lock_.reset();
    return Role::HandedOver;
}

bool SingleInstance::bringRunningInstanceForward()
{
    QLocalSocket socket;
    socket.connectToServer(name_);
    if (!socket.waitForConnected(kConnectMs))
        return false;
    socket.write(kActivate);
    socket.waitForBytesWritten(kConnectMs);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::listen()
{
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(name_)) {
        // A socket left behind by a run that crashed: nobody answered on it
        // (we asked before), so it may be removed.
        QLocalServer::removeServer(name_);
        if (!server_->listen(name_))
            return false;
    }
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* peer = server_->nextPendingConnection()) {
            connect(peer, &QLocalSocket::readyRead, this, [this, peer] {
                if (peer->readAll().startsWith("activate"))
                    emit activationRequested();
                peer->disconnectFromServer();
            });
            connect(peer, &QLocalSocket::disconnected, peer, &QObject::deleteLater);
        }
    });
    return true;
}

}  // namespace lumora::platform
