#include "core/platform/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <unistd.h>

namespace platform {

QString InstanceSocketName(const QString &name)
{
    return QStringLiteral("%1-%2").arg(name).arg(::getuid());
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::Send(const QString &name, int message)
{
    QLocalSocket socket;
    socket.connectToServer(InstanceSocketName(name));
    if (!socket.waitForConnected(1000))
        return false;
    socket.write(QByteArray::number(message) + '\n');
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::TryBecomeFirst()
{
    const QString socketName = InstanceSocketName(name_);
    // Two programs started at the same moment must not both become the first.
    QLockFile lock(QDir::temp().filePath(socketName + QStringLiteral(".lock")));
    lock.lock();
    {
        QLocalSocket probe;
        probe.connectToServer(socketName);
        if (probe.waitForConnected(500))
            return false;
    }
    // Nobody answers: a socket file left by a crashed run must not keep us out.
    QLocalServer::removeServer(socketName);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName))
        return true; // no messages then, but the program still runs
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                while (client->canReadLine()) {
                    bool ok = false;
                    const int message = client->readLine().trimmed().toInt(&ok);
                    if (ok)
                        Q_EMIT MessageReceived(message);
                }
            });
        }
    });
    return true;
}

} // namespace platform
