#pragma once
// The loopback proxy of tests/peers/vanishing_proxy.py in front of the test Firebird server:
// a server that vanishes, stalls (every byte held, the connections open) or refuses, for one
// test alone while the other tests go on using the server itself.
#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <functional>
#include <thread>

class ServerProxy
{
public:
    ServerProxy() = default;
    ~ServerProxy();
    ServerProxy(const ServerProxy &) = delete;
    ServerProxy &operator=(const ServerProxy &) = delete;

    // Starts it in front of the test server (TARNWICK_TEST_FB_HOST); its port, 0 when it failed.
    quint16 Start();
    quint16 Port() const { return port_; }
    // "hold", "hold 40" (held, forwarding again by itself after 40 s), "refuse", "vanish",
    // "resume"; true once the proxy has answered it.
    bool Command(const QByteArray &command);
    // The line the proxy answers `command` with ("count": "sent N held H"), empty when none came.
    QByteArray Reply(const QByteArray &command);
    // The bytes the clients have sent through it so far (its "count"), -1 when it did not say.
    qint64 SentBytes();
    // True once a "hold-after" has been reached and nothing is forwarded.
    bool HeldAfter();
    // The text of the errors it wrote, for a failure message.
    QByteArray Errors() { return process_.readAllStandardError(); }
    // Holds every byte once `seen` says so, asked every 50 ms on a thread of its own: the client
    // may be waiting on the test's thread meanwhile, where no command could be sent. The proxy
    // process is stopped, which holds its connections as "hold" does; "resume" lets it go on.
    // `seen` runs on that thread.
    void HoldWhen(std::function<bool()> seen);
    bool HeldByWatch() const { return stopped_; }

private:
    void EndWatch();

    QProcess process_;
    quint16 port_ = 0;
    std::thread watch_;
    std::atomic<bool> watching_{false};
    std::atomic<bool> stopped_{false};
};

// How many attachments the process `pid` holds on the test server's database `databaseName`
// ("host/port:path", reached directly), read from the server's monitoring tables; -1 when
// they cannot be read.
int ServerAttachmentsOf(const QString &databaseName, qint64 pid);

// The first commit of a transaction that changed one of `tables` of the test server's database
// `databaseName` keeps the server busy for 8 s, as a large change's commit does, and says so first
// in a transaction of its own, which HoldAtTheCommit waits for; later commits are quick. An
// attachment reads the database's commit triggers when it starts: attach after this. False with
// `error` set when the triggers could not be made.
bool MakeTheFirstCommitSlow(const QString &databaseName, const QStringList &tables, QString *error);
// The network through `proxy` goes silent once the server is at that commit ("resume" lets it go on).
void HoldAtTheCommit(ServerProxy &proxy, const QString &databaseName);
