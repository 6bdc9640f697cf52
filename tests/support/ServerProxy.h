#pragma once
// The loopback proxy of tests/peers/vanishing_proxy.py in front of the test Firebird server:
// a server that vanishes, stalls (every byte held, the connections open) or refuses, for one
// test alone while the other tests go on using the server itself.
#include <QByteArray>
#include <QProcess>
#include <QString>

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
    // The text of the errors it wrote, for a failure message.
    QByteArray Errors() { return process_.readAllStandardError(); }

private:
    QProcess process_;
    quint16 port_ = 0;
};

// How many attachments the process `pid` holds on the test server's database `databaseName`
// ("host/port:path", reached directly), read from the server's monitoring tables; -1 when
// they cannot be read.
int ServerAttachmentsOf(const QString &databaseName, qint64 pid);
