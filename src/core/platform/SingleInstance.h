#pragma once
// One running instance per user and program name, in place of a named mutex; the window
// messages between instances (1134 bring to front, 1234 close) travel over a local socket.
#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

constexpr int UM_BRINGTOFRONT = 1134;
constexpr int UM_CLOSEAPP = 1234;

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    explicit SingleInstance(const QString &name, QObject *parent = nullptr);
    ~SingleInstance() override;

    // Becomes the running instance unless another one already is; false then.
    bool TryBecomeFirst();
    // Sends a message to the running instance; false when none answered.
    static bool Send(const QString &name, int message);

Q_SIGNALS:
    void MessageReceived(int message);

private:
    QString name_;
    QLocalServer *server_ = nullptr;
};

// The socket of a program name: a path in the user's private folder (PrivateRuntimeFolder),
// so two users of one machine don't meet; empty when that folder cannot be used.
QString InstanceSocketName(const QString &name);

// True when the process at the other end of the local socket runs as this user
// (SO_PEERCRED); messages from anybody else are dropped unread.
bool PeerIsThisUser(qintptr descriptor);

} // namespace platform
