#include "core/platform/SingleInstance.h"

#include "core/platform/PrivateFolder.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>

#include <sys/socket.h>
#include <unistd.h>

namespace platform {

namespace {
// A message is a short decimal number and a line end; a peer that sends more is dropped.
constexpr qint64 kMaxPendingBytes = 64;
} // namespace

QString InstanceSocketName(const QString &name)
{
    // In the user's private folder: a socket in a shared folder could be made first by
    // another user, who would then keep the program from starting or feed it messages.
    const QString folder = PrivateRuntimeFolder();
    if (folder.isEmpty())
        return {};
    return QStringLiteral("%1/%2.socket").arg(folder, name);
}

bool PeerIsThisUser(qintptr descriptor)
{
#ifdef SO_PEERCRED
    struct ucred cred {};
    socklen_t size = sizeof cred;
    if (::getsockopt(int(descriptor), SOL_SOCKET, SO_PEERCRED, &cred, &size) != 0)
        return false;
    return cred.uid == ::geteuid();
#else
    Q_UNUSED(descriptor);
    return true; // the private folder alone has to do
#endif
}

SingleInstance::SingleInstance(const QString &name, QObject *parent) : QObject(parent), name_(name) {}

SingleInstance::~SingleInstance()
{
    if (server_)
        server_->close();
}

bool SingleInstance::Send(const QString &name, int message)
{
    const QString socketName = InstanceSocketName(name);
    if (socketName.isEmpty())
        return false;
    QLocalSocket socket;
    socket.connectToServer(socketName);
    if (!socket.waitForConnected(1000))
        return false;
    if (!PeerIsThisUser(socket.socketDescriptor())) {
        socket.abort();
        return false;
    }
    socket.write(QByteArray::number(message) + '\n');
    socket.flush();
    socket.waitForBytesWritten(1000);
    socket.disconnectFromServer();
    return true;
}

bool SingleInstance::TryBecomeFirst()
{
    QString problem;
    const QString folder = PrivateRuntimeFolder(&problem);
    if (folder.isEmpty()) {
        // Without a private folder there is no safe place for the socket: the program runs,
        // but neither guards against a second instance nor takes messages.
        qWarning("single instance: %s", qUtf8Printable(problem));
        return true;
    }
    const QString socketName = InstanceSocketName(name_);
    // Two programs started at the same moment must not both become the first.
    QLockFile lock(socketName + QStringLiteral(".lock"));
    lock.lock();
    {
        QLocalSocket probe;
        probe.connectToServer(socketName);
        if (probe.waitForConnected(500) && PeerIsThisUser(probe.socketDescriptor()))
            return false;
    }
    // Nobody of ours answers: a socket file left by a crashed run must not keep us out.
    QLocalServer::removeServer(socketName);
    server_ = new QLocalServer(this);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketName))
        return true; // no messages then, but the program still runs
    connect(server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket *client = server_->nextPendingConnection()) {
            connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
            if (!PeerIsThisUser(client->socketDescriptor())) {
                client->abort();
                client->deleteLater();
                continue;
            }
            connect(client, &QLocalSocket::readyRead, this, [this, client] {
                while (client->canReadLine()) {
                    bool ok = false;
                    const int message = client->readLine(kMaxPendingBytes).trimmed().toInt(&ok);
                    if (ok)
                        Q_EMIT MessageReceived(message);
                }
                if (client->bytesAvailable() > kMaxPendingBytes)
                    client->abort();
            });
        }
    });
    return true;
}

} // namespace platform
