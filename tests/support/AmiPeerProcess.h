#pragma once
// The scripted manager-interface exchange of tests/peers/ami_peer.py, run as a process of its
// own on loopback: the call shapes live there, written once, and play to the link over a real
// socket. Each command waits for the peer's "ok"; the peer's reports (connections, accepted
// logins, the actions it got) are read as they come.
#include <QJsonObject>
#include <QList>
#include <QPair>
#include <QProcess>
#include <QString>
#include <QStringList>

class AmiPeerProcess
{
public:
    // Starts the peer (vocabulary 1 or 2 for its banner) and waits for its port; Port() is 0
    // when it did not come up.
    explicit AmiPeerProcess(int vocabulary = 2);
    ~AmiPeerProcess();

    quint16 Port() const { return port_; }
    // Sends one control line and waits for its "ok"; false on an error or no answer in time.
    bool Command(const QString &line, int ms = 10000);
    // "play <shape> <vocabulary> [key=value ...]"
    bool Play(const QString &shape, int vocabulary, const QString &args = QString());

    int connections = 0;
    int logins = 0;
    QList<QJsonObject> actions; // headers lower-cased by name
    QString errors;             // what the peer said went wrong
    // The rows the calls it played must leave, as the peer reported them: the caller side's
    // unique id, "answered", "missed" or "cancelled", and the caller's number.
    struct Expect
    {
        QString sid;
        QString word;
        QString number;
    };
    QList<Expect> expects;
    // The recordings the exchange started (channel and file, in order) and the channels it
    // records now.
    QList<QPair<QString, QString>> recordingsStarted;
    QStringList recording;

    bool WaitLoggedIn(int count = 1, int ms = 10000);
    int CountActions(const QString &action) const;

private:
    void ReadLines();
    QProcess process_;
    QByteArray pending_;
    quint16 port_ = 0;
    int oks_ = 0;
};
