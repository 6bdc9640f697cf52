#pragma once
// A scripted IP phone on loopback (address 127.0.0.10, long enough for the link's address
// check) on the same port number as the PC's listener on 127.0.0.1. It registers the PC
// with the digest challenge, answers requests (at once, late, twice or never), sends rings,
// notices and extension notices, streams RTP from two source ports, and records every
// packet it got. A fake clock runs the link's timers without sleeping.
#include "telephony/ipphone/Unipphonelink.h"
#include "telephony/ipphone/Unipphonepacket.h"

#include <QByteArray>
#include <QDateTime>
#include <QHostAddress>
#include <QList>
#include <QMap>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QUdpSocket;

// Timers that fire only when the test advances the clock.
class FakePhoneClock : public PhoneClock
{
public:
    // Starts at the wall clock's second, so rows the engine stamps itself fall in the same day.
    explicit FakePhoneClock(const QDateTime &start = QDateTime());
    QDateTime Now() const override { return now_; }
    std::unique_ptr<PhoneTimer> MakeTimer(int intervalMs) override;
    // Moves the time on, firing every timer that falls due on the way, in order. Between
    // firings the event loop runs so datagrams sent by a handler are delivered.
    void Advance(int ms);
    qint64 Elapsed() const { return start_.msecsTo(now_); }

    struct Timer;
    std::vector<Timer *> timers;

private:
    QDateTime start_;
    QDateTime now_;
};

struct PeerPacket
{
    PhonePacket packet;
    qint64 atMs = 0; // the fake clock's elapsed time when it arrived (-1 without a clock)
};

class PhonePeer
{
public:
    enum class Answer { Now, Never, Twice, Late };

    // Binds the phone's address on a port whose number is free on 127.0.0.1 as well (and +5
    // for the audio).
    explicit PhonePeer(const QString &address = QStringLiteral("127.0.0.10"));
    ~PhonePeer();

    QString Address() const { return address_; }
    quint16 Port() const { return port_; }
    QString PortText() const { return QString::number(port_); }
    QHostAddress pc = QHostAddress(QStringLiteral("127.0.0.1"));

    std::shared_ptr<FakePhoneClock> clock; // stamps arrivals when set

    QString extension = QStringLiteral("201");
    QByteArray password = "s3cret";
    QByteArray nonce = "5c1d0a9e";
    bool requireDigest = true;
    int unauthorized = 0;      // answer "Unauthorized" this many times first
    QString codec = QStringLiteral("g.711a");
    // How each COMMAND is answered (default: at once).
    QMap<QString, Answer> answers;
    int lateMs = 700;          // a late answer waits for this much fake time

    QList<PeerPacket> requests; // what the PC asked (REPLY empty)
    QList<PeerPacket> acks;     // the PC's acknowledgements (REPLY "OK")
    int registrations = 0;      // accepted

    // The phone's own packets to the PC; each takes the phone's next sequence number.
    PhonePacket Make(const QString &command, const QString &sub, const QString &dial = QString(),
                     const QString &callId = QString()) ;
    void Send(const PhonePacket &packet);
    void SendRaw(const QByteArray &bytes);
    void Notify(const QString &word, const QString &dial = QString(), const QString &callId = QString());
    void Ring(const QString &dial, const QString &callId);
    int sequence = 0;

    // RTP from source socket 0, 1 or 2 to the PC's audio port.
    void Rtp(int source, const QByteArray &payload, quint16 toPort);
    quint16 RtpSourcePort(int source) const;

    QList<PeerPacket> Requests(const QString &command) const;
    static bool WaitFor(const std::function<bool()> &condition, int ms = 3000);
    // Runs the loop a little so what was sent is delivered.
    static void Settle(int ms = 30);
    // Answers due late (called by the test after advancing the clock).
    void SendDueAnswers();

private:
    void OnRead();
    void AnswerRequest(const PhonePacket &request);
    PhonePacket AnswerTo(const PhonePacket &request, const QString &reply, const QString &error = QString());

    QString address_;
    quint16 port_ = 0;
    std::unique_ptr<QUdpSocket> socket_;
    std::unique_ptr<QUdpSocket> rtp_[3];
    QList<QPair<qint64, PhonePacket>> late_;
};

// A sender on another loopback address whose packets the link must ignore.
class SpoofSender
{
public:
    explicit SpoofSender(const QString &address = QStringLiteral("127.0.0.2"));
    ~SpoofSender();
    void Send(const PhonePacket &packet, quint16 port);
    void SendRaw(const QByteArray &bytes, quint16 port);

private:
    std::unique_ptr<QUdpSocket> socket_;
};

// An event record of the 543-byte ring as text, for assertions.
QString PeerText(const PhonePacket &p, PhoneField f);
