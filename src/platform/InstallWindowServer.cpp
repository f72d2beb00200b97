#include "platform/InstallWindowServer.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QStandardPaths>

namespace lumora::platform {

QString installWindowServerPath()
{
    QString dir = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return dir + QStringLiteral("/lumora-window-Install-LumSetup");
}

bool installWindowExists()
{
    QLocalSocket socket;
    socket.connectToServer(installWindowServerPath());
    const bool found = socket.waitForConnected(500);
    socket.abort();
    return found;
}

QLocalServer* listenAsInstallWindow(QObject* parent)
{
    if (installWindowExists())
        return nullptr;
    // A socket file left by an installer that did not end cleanly.
    QLocalServer::removeServer(installWindowServerPath());
    auto* server = new QLocalServer(parent);
    server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server->listen(installWindowServerPath())) {
        delete server;
        return nullptr;
    }
    // A caller only looks whether the window is there.
    QObject::connect(server, &QLocalServer::newConnection, server, [server] {
        while (QLocalSocket* s = server->nextPendingConnection()) {
            QObject::connect(s, &QLocalSocket::disconnected, s, &QObject::deleteLater);
            s->disconnectFromServer();
        }
    });
    return server;
}

}  // namespace lumora::platform
