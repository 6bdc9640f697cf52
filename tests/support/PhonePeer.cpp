/*
 * Plays the phone's side of a UDP link for tests and drives the link's timers from a clock that
 * moves when told to. OnRead sorts incoming datagrams into requests and acknowledgements, and
 * AnswerRequest replies to a request as the public settings say. A late answer is queued against
 * the clock, so a test advances the clock first and then calls SendDueAnswers. Real time still
 * passes in Settle, which lets socket traffic keep up with the faked time.
 */
#include "PhonePeer.h"

#include "AmiPeer.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

#include <algorithm>

// Repeats until Stop is called, since Advance re-arms it after it fires. The clock holds a plain
// pointer to it, so the destructor takes it off the list and needs the clock to be still alive.
struct FakePhoneClock::Timer : public PhoneTimer
{
    FakePhoneClock *clock = nullptr;
    int interval = 0;
    bool active = false;
    QDateTime due;
    ~Timer() override
    {
        auto &v = clock->timers;
        v.erase(std::remove(v.begin(), v.end(), this), v.end());
    }
    void Start() override
    {
        active = true;
        due = clock->Now().addMSecs(interval);
    }
    void Stop() override { active = false; }
    bool IsActive() const override { return active; }
    void SetInterval(int ms) override
    {
        interval = ms;
        if (active)
            due = clock->Now().addMSecs(interval);
    }
    int Interval() const override { return interval; }
};

FakePhoneClock::FakePhoneClock(const QDateTime &start)
{
    QDateTime t = start.isValid() ? start : QDateTime::currentDateTime();
    t.setTime(QTime(t.time().hour(), t.time().minute(), t.time().second()));
    start_ = now_ = t;
}

// The caller owns the timer, which is inactive until Start.
std::unique_ptr<PhoneTimer> FakePhoneClock::MakeTimer(int intervalMs)
{
    auto t = std::make_unique<Timer>();
    t->clock = this;
    t->interval = intervalMs;
    timers.push_back(t.get());
    return t;
}

// Jumps from one due time to the next. With one 500 ms timer just started, Advance(1200) fires it
// at 500 and 1000, ends at 1200 and leaves it due at 1500.
void FakePhoneClock::Advance(int ms)
{
    const QDateTime target = now_.addMSecs(ms);
    for (;;) {
        Timer *next = nullptr;
        // Scanned afresh each round because a handler may start, stop or add timers; on equal due
        // times the one made first wins.
        for (Timer *t : timers)
            if (t->active && t->due <= target && (!next || t->due < next->due))
                next = t;
        if (!next)
            break;
        // The time is set before the handler runs, so a timer started there counts from this
        // firing and not from the target.
        now_ = next->due;
        const QDateTime before = next->due;
        if (next->onTimeout)
            next->onTimeout();
        // A timer still running with its old due time gets its next period here, while one the
        // handler restarted keeps its new time. The minimum of 1 ms lets the loop end even with an
        // interval of 0.
        if (next->active && next->due == before)
            next->due = now_.addMSecs(std::max(1, next->interval));
        PhonePeer::Settle(20);
    }
    now_ = target;
    PhonePeer::Settle(20);
}

PhonePeer::PhonePeer(const QString &address) : address_(address)
{
    // The system picks a port, and the probes test that this number and the one 5 above it are
    // free on 127.0.0.1. They close at the end of the round, which frees both ports for the link.
    // The limit of 65000 keeps port + 5 within 16 bits.
    for (int attempt = 0; attempt < 50 && !socket_; ++attempt) {
        auto s = std::make_unique<QUdpSocket>();
        if (!s->bind(QHostAddress(address_), 0))
            continue;
        const quint16 port = s->localPort();
        QUdpSocket probe, probeRtp;
        if (port > 65000 || !probe.bind(QHostAddress(QStringLiteral("127.0.0.1")), port)
            || !probeRtp.bind(QHostAddress(QStringLiteral("127.0.0.1")), port + 5))
            continue;
        port_ = port;
        socket_ = std::move(s);
    }
    QObject::connect(socket_.get(), &QUdpSocket::readyRead, [this] { OnRead(); });
    for (auto &r : rtp_) {
        r = std::make_unique<QUdpSocket>();
        r->bind(QHostAddress(address_), 0);
    }
}

// Defined here because the header only forward-declares QUdpSocket, and unique_ptr needs the full
// type to delete it.
PhonePeer::~PhonePeer() = default;

bool PhonePeer::WaitFor(const std::function<bool()> &condition, int ms)
{
    return AmiPeer::WaitFor(condition, ms);
}

void PhonePeer::Settle(int ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::msleep(1);
    }
}

QString PeerText(const PhonePacket &p, PhoneField f)
{
    return p.Text(f);
}

PhonePacket PhonePeer::Make(const QString &command, const QString &sub, const QString &dial, const QString &callId)
{
    PhonePacket p;
    p.Set(PhoneField::COMMAND, command);
    p.Set(PhoneField::SUBCOMMAND, sub);
    if (!dial.isEmpty())
        p.Set(PhoneField::DIAL, dial);
    if (!callId.isEmpty())
        p.Set(PhoneField::CALLID, callId);
    p.Set(PhoneField::sequence, QString::number(++sequence));
    return p;
}

void PhonePeer::Send(const PhonePacket &packet)
{
    socket_->writeDatagram(packet.Bytes(), pc, port_);
}

void PhonePeer::SendRaw(const QByteArray &bytes)
{
    socket_->writeDatagram(bytes, pc, port_);
}

void PhonePeer::Notify(const QString &word, const QString &dial, const QString &callId)
{
    Send(Make(QStringLiteral("NOTIFY"), word, dial, callId));
}

void PhonePeer::Ring(const QString &dial, const QString &callId)
{
    Send(Make(QStringLiteral("INVITE"), QStringLiteral("RECEIVE"), dial, callId));
}

void PhonePeer::Rtp(int source, const QByteArray &payload, quint16 toPort)
{
    // A 12-byte RTP header: version 2 in the first byte, zeros elsewhere, so sequence number and
    // timestamp are 0 in each packet.
    QByteArray d(12, '\0');
    d[0] = char(0x80);
    d.append(payload);
    rtp_[source]->writeDatagram(d, pc, toPort);
}

quint16 PhonePeer::RtpSourcePort(int source) const
{
    return rtp_[source]->localPort();
}

QList<PeerPacket> PhonePeer::Requests(const QString &command) const
{
    QList<PeerPacket> out;
    for (const PeerPacket &p : requests)
        if (p.packet.Command() == command)
            out << p;
    return out;
}

PhonePacket PhonePeer::AnswerTo(const PhonePacket &request, const QString &reply, const QString &error)
{
    PhonePacket a;
    a.SetRaw(PhoneField::COMMAND, request.Raw(PhoneField::COMMAND));
    a.SetRaw(PhoneField::SUBCOMMAND, request.Raw(PhoneField::SUBCOMMAND));
    a.SetRaw(PhoneField::sequence, request.Raw(PhoneField::sequence));
    a.Set(PhoneField::REPLY, reply);
    if (!error.isEmpty())
        a.Set(PhoneField::ERROR, error);
    return a;
}

void PhonePeer::OnRead()
{
    while (socket_->hasPendingDatagrams()) {
        const QNetworkDatagram d = socket_->receiveDatagram();
        const std::optional<PhonePacket> p = PhonePacket::FromDatagram(d.data());
        if (!p)
            continue;
        PeerPacket in{*p, clock ? clock->Elapsed() : -1};
        if (p->Text(PhoneField::REPLY).isEmpty()) {
            requests << in;
            AnswerRequest(*p);
        } else {
            acks << in;
        }
    }
}

// The answer is built before its timing is chosen, so an accepted registration counts even when
// its answer is late or never sent.
void PhonePeer::AnswerRequest(const PhonePacket &request)
{
    const QString command = request.Command();
    PhonePacket answer = AnswerTo(request, QStringLiteral("OK"));
    if (command == QLatin1String("REGISTER")) {
        const QByteArray digest = request.Raw(PhoneField::CALLID);
        // Forced refusals come before the digest test, so a right digest is refused too while the
        // count lasts.
        if (unauthorized > 0) {
            --unauthorized;
            answer = AnswerTo(request, QStringLiteral("ERROR"), QStringLiteral("Unauthorized"));
        } else if (requireDigest && digest.isEmpty()) {
            answer = AnswerTo(request, QStringLiteral("ERROR"), QStringLiteral("Authentication Required"));
            // The challenge: CALLID carries the nonce out, and the next REGISTER must bring the
            // digest back in the same field.
            answer.SetRaw(PhoneField::CALLID, nonce);
        } else if (requireDigest
                   && request.Bytes().mid(PhoneFieldSpanOf(PhoneField::CALLID).offset, 16)
                          != QCryptographicHash::hash(address_.toLatin1() + ':' + password + ':' + nonce,
                                                      QCryptographicHash::Md5)) {
            // The expected digest is the MD5 of address, password and nonce joined by colons. It
            // is compared as 16 binary bytes cut from the packet, because a digest may contain a
            // zero byte.
            answer = AnswerTo(request, QStringLiteral("ERROR"), QStringLiteral("Unauthorized"));
        } else {
            answer.Set(PhoneField::DIAL, extension);
            ++registrations;
        }
    } else if (command == QLatin1String("QUERYALIVE")) {
        answer.Set(PhoneField::DIAL, extension);
    } else if (command == QLatin1String("RECORD") && request.SubCommand() != QLatin1String("0")) {
        answer.Set(PhoneField::DIAL, codec);
    }
    switch (answers.value(command, Answer::Now)) {
    case Answer::Never:
        return;
    case Answer::Twice:
        Send(answer);
        Send(answer);
        return;
    case Answer::Late:
        // With lateMs at 700, a request that arrives at 1000 is due at 1700. Without a clock the
        // next SendDueAnswers sends it.
        late_ << qMakePair(clock ? clock->Elapsed() + lateMs : 0, answer);
        return;
    case Answer::Now:
        Send(answer);
        return;
    }
}

void PhonePeer::SendDueAnswers()
{
    for (qsizetype i = 0; i < late_.size();) {
        if (!clock || late_[i].first <= clock->Elapsed()) {
            Send(late_[i].second);
            // Removal moves the next entry to index i, so i stays where it is.
            late_.removeAt(i);
        } else {
            ++i;
        }
    }
}

SpoofSender::SpoofSender(const QString &address) : socket_(std::make_unique<QUdpSocket>())
{
    socket_->bind(QHostAddress(address), 0);
}

SpoofSender::~SpoofSender() = default;

void SpoofSender::Send(const PhonePacket &packet, quint16 port)
{
    SendRaw(packet.Bytes(), port);
}

void SpoofSender::SendRaw(const QByteArray &bytes, quint16 port)
{
    socket_->writeDatagram(bytes, QHostAddress(QStringLiteral("127.0.0.1")), port);
}
