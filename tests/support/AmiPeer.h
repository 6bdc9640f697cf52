#pragma once
// A scripted manager-interface peer on loopback: it greets with the banner, checks the login
// (plain, or the MD5 challenge), answers every action with its ActionID, records the actions
// it got, and sends the event sequences a test scripts, whole or cut into separate reads. It
// can drop the client, stop listening and listen again on the same port (a restarted
// exchange).
#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QTcpServer;
class QTcpSocket;

class AmiPeer
{
public:
    AmiPeer();
    ~AmiPeer();

    quint16 Port() const { return port_; }

    QString user = QStringLiteral("admin");
    QString secret = QStringLiteral("mirabelt");
    QString challenge = QStringLiteral("840415273");
    bool refuseLogin = false;
    bool splitBanner = false; // the banner arrives in two reads
    QByteArray banner = "Asterisk Call Manager/1.1\r\n";
    bool silent = false;        // accepts and never says a word (a hung exchange)
    bool ignoreLogin = false;   // greets, then never answers the login
    bool answerPing = true;     // false: a keep-alive Ping goes unanswered
    bool refuseMonitor = false; // an exchange without Monitor (Asterisk 21 and later)

    // Every action received, headers lower-cased by name ("action", "username", ...).
    QList<QMap<QString, QString>> actions;
    int connections = 0;
    int logins = 0; // accepted

    bool HasClient() const;
    // Sends to the connected client at once.
    void Send(const QByteArray &bytes);
    // Sends each part as its own read of the client (the loop runs between them).
    void SendInReads(const QList<QByteArray> &parts, int pauseMs = 30);
    void Drop();    // closes the client connection
    void Stop();    // stops listening and drops the client
    bool Restart(); // listens again on the same port

    // Runs the event loop until the condition holds or the time is up.
    static bool WaitFor(const std::function<bool()> &condition, int ms = 5000);
    bool WaitLoggedIn(int count = 1, int ms = 5000);
    int CountActions(const QString &action) const;

    // One event block: "Event: <name>\r\n" and the headers in order, closed by an empty line.
    static QByteArray Event(const QString &name, const QList<QPair<QString, QString>> &headers);

private:
    void OnConnection();
    void OnRead();
    void Answer(const QMap<QString, QString> &action);

    std::unique_ptr<QTcpServer> server_;
    QTcpSocket *client_ = nullptr;
    QByteArray buffer_;
    quint16 port_ = 0;
};
