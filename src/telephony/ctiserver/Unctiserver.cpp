/*
 * Keeps a client socket connected to a CTI server, turning what arrives into rings, recording
 * states and a device kind, and separately runs a listener with a limited number of places. On the
 * client side the connect timer starts an attempt, a connected socket sends the login line, and
 * received bytes pass through the frame reader to HandleFrame. Failed attempts and dropped links
 * go through Retry back to the timer. Shutting down sets stopped_ before aborting the socket, so
 * its signals schedule no new attempt. Both sides take address and port from the shared CTI
 * settings, where the link also keeps is_open.
 */
#include "core/text/Untext.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ctiserver/Unctiserver.h"

#include "core/data/Undm.h"
#include "core/text/Uncodec.h"
#include "telephony/engine/Unctirecords.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QNetworkInterface>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <algorithm>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

// Written through SetCtiServerDeviceKind, which keeps the data module's copy equal to it.
int g_serverDevice = 0;
constexpr const char *kSourceProperty = "shareSource";

} // namespace

// ---------------------------------------------------------------- frames

QList<QByteArray> CtiServerFrameReader::Feed(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    buffer_ += bytes;
    for (;;) {
        const qsizetype stx = buffer_.indexOf(kStx);
        if (stx < 0) {
            buffer_.clear();
            break;
        }
        if (stx > 0)
            buffer_.remove(0, stx);
        // The search starts at 1 because the STX now sits at index 0.
        const qsizetype etx = buffer_.indexOf(kEtx, 1);
        if (etx < 0) {
            // Exactly 543 bytes without an ETX still wait; at 544 the start is dropped and the
            // loop tries the next STX, until the rest is short enough or the buffer is empty.
            if (buffer_.size() <= kMaxFrame)
                break; // the rest of the frame is still on its way
            // No ETX within a frame's length: this start is given up.
            const qsizetype next = buffer_.indexOf(kStx, 1);
            if (next < 0)
                buffer_.clear();
            else
                buffer_.remove(0, next);
            continue;
        }
        // A second STX before the ETX restarts the frame. For the bytes 02 41 02 42 03 the ETX is
        // at 4 and the last STX at 2, so the frame is 02 42 03 and all five bytes leave the
        // buffer.
        const qsizetype start = buffer_.lastIndexOf(kStx, etx);
        // The length counts both STX and ETX. A longer frame is dropped without notice, and its
        // bytes are removed below all the same.
        if (etx - start + 1 <= kMaxFrame)
            frames << buffer_.mid(start, etx - start + 1);
        buffer_.remove(0, etx + 1);
    }
    return frames;
}

// With extension 101, auto_recording 1 and CID mode 0 this gives
// "KEYNO:101;RECMODE:RECON;CIDMODE:MYCID;" and LF. A mode outside 0 to 2 leaves the CIDMODE value
// empty, which also keeps the table index in range.
QByteArray CtiServerLoginLine(const CtiSettings &settings)
{
    static const char *const kCidModes[] = {"MYCID", "ALLCID", "NOCID"};
    const int mode = settings.cti_keyphone_cid_mode;
    QByteArray line = "KEYNO:";
    // One line, whatever the field holds.
    QByteArray keyno = ToCp949(settings.cti_keyphoneno);
    // The semicolon goes too, since it separates the fields: one inside the extension would begin
    // a field of its own.
    keyno.replace('\n', "").replace('\r', "").replace(';', "");
    line += keyno;
    line += ";RECMODE:";
    line += settings.auto_recording == 1 ? "RECON" : "RECOFF";
    line += ";CIDMODE:";
    line += (mode >= 0 && mode <= 2) ? kCidModes[mode] : "";
    line += ";\n";
    return line;
}

int CtiServerDeviceOf(const QByteArray &frame)
{
    static const QByteArray tag = "[CTISERVER_DEVICE:";
    const qsizetype at = frame.indexOf(tag);
    if (at < 0)
        return -1;
    const qsizetype from = at + tag.size();
    const qsizetype close = frame.indexOf(']', from);
    if (close < 0)
        return -1;
    int kind = 0;
    int digits = 0;
    // Characters other than digits are skipped, so "1x6" reads as 16 and an empty value as 0.
    // Stopping after nine digits keeps the result within an int.
    for (qsizetype i = from; i < close && digits < 9; ++i) {
        const char c = frame.at(i);
        if (c >= '0' && c <= '9') {
            kind = kind * 10 + (c - '0');
            ++digits;
        }
    }
    return kind;
}

QString GetDeviceModeName(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Not DEVICE");
    case 1: return QStringLiteral("LG_PHONE");
    case 2: return QStringLiteral("LG_DCS");
    case 3: return QStringLiteral("CTIWORLD_READ");
    case 4: return QStringLiteral("CTIWORLD_READWRITE");
    case 7: return QStringLiteral("CTIWORLD_PHONE");
    case 11: return QStringLiteral("SUNPO_READWRITE");
    case 12: return QStringLiteral("SUNPO_READ");
    case 14: return QStringLiteral("KT_OPENAPI");
    case 16: return QStringLiteral("VoIP PBX (*)");
    default: return QStringLiteral("Not ETC");
    }
}

int CtiServerDeviceKind()
{
    return g_serverDevice;
}

void SetCtiServerDeviceKind(int kind)
{
    g_serverDevice = kind;
    // Windows that read the data module's copy see the same kind.
    if (Dm)
        Dm->CtiServerDeviceKind = kind;
}

// ---------------------------------------------------------------- the client

int TCtiServerLink::LoginCounter = 1;

TCtiServerLink::TCtiServerLink(QObject *parent) : QObject(parent)
{
    csCtiRead = new QTcpSocket(this);
    // In answer mode 2 nothing is read: the socket stops taking bytes once this is full.
    csCtiRead->setReadBufferSize(64 * 1024);
    timeCtireadconnection = new QTimer(this);
    timeCtireadconnection->setSingleShot(true);
    connectTimeout_ = new QTimer(this);
    connectTimeout_->setSingleShot(true);
    connect(timeCtireadconnection, &QTimer::timeout, this, &TCtiServerLink::timeCtireadconnectionTimer);
    // A timeout that arrives after the connection was made is ignored. Otherwise the half-open
    // attempt is aborted and counts as a failure.
    connect(connectTimeout_, &QTimer::timeout, this, [this] {
        if (csCtiRead->state() == QAbstractSocket::ConnectedState)
            return;
        csCtiRead->abort();
        ShowState(U("발신자 확인 장치의 CtiServer 측 연결에 실패했습니다."));
        Retry();
    });
    connect(csCtiRead, &QTcpSocket::connected, this, &TCtiServerLink::OnConnected);
    connect(csCtiRead, &QTcpSocket::disconnected, this, &TCtiServerLink::OnDisconnected);
    connect(csCtiRead, &QTcpSocket::errorOccurred, this, &TCtiServerLink::OnError);
    connect(csCtiRead, &QTcpSocket::readyRead, this, &TCtiServerLink::ReadCtiServerFrames);
}

TCtiServerLink::~TCtiServerLink()
{
    // Set before the abort, which can emit disconnected at once; OnDisconnected then returns
    // before it reports or retries.
    stopped_ = true;
    csCtiRead->abort();
}

bool TCtiServerLink::IsConnected() const
{
    return csCtiRead->state() == QAbstractSocket::ConnectedState;
}

bool TCtiServerLink::TimerActive() const
{
    return timeCtireadconnection->isActive();
}

void TCtiServerLink::Start()
{
    // Clears an earlier run's timers, socket and partial frame, so Start may be called on a
    // running link.
    Stop();
    stopped_ = false;
    retryMs_ = RetryIntervalMs;
    timeCtireadconnection->start(ConnectIntervalMs);
}

void TCtiServerLink::Stop()
{
    stopped_ = true;
    timeCtireadconnection->stop();
    connectTimeout_->stop();
    // Read before the abort, which resets the state. A link that had no socket in use leaves the
    // shared is_open as it is.
    const bool wasOpen = csCtiRead->state() != QAbstractSocket::UnconnectedState;
    csCtiRead->abort();
    Reader.Reset();
    if (wasOpen)
        CurrentCtiSettings().is_open = 0;
}

void TCtiServerLink::Retry()
{
    if (stopped_)
        return;
    // The current pause is used first and then doubled for the next failure: 5, 10, 20, 40 and
    // then 60 seconds with the default interval. Starting a timer that already runs restarts it,
    // so one attempt is pending at a time.
    timeCtireadconnection->start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, kMaxRetryMs);
}

void TCtiServerLink::timeCtireadconnectionTimer()
{
    timeCtireadconnection->stop();
    // With is_autoip other than 1 the link goes idle here: no retry is scheduled, and Start has to
    // be called again.
    if (stopped_ || CurrentCtiSettings().is_autoip != 1)
        return;
    csCtiRead->abort();
    // Half a frame from the previous connection must not be joined to the first bytes of the new
    // one.
    Reader.Reset();
    const QString host = CurrentCtiSettings().main_ip.trimmed();
    const quint16 port = quint16(CurrentCtiSettings().main_port);
    ShowState(U("연결 : CtiServer와 연결중..."));
    // The first character decides: a letter means a name to look up, while a numeric or empty host
    // goes straight to ConnectNow.
    if (!host.isEmpty() && host.at(0).isLetter()) {
        // Looked up without blocking the window; a failed look-up uses the name itself, which
        // fails to connect and retries.
        QHostInfo::lookupHost(host, this, [this, host, port](const QHostInfo &info) {
            // Stop may have been called while the look-up was running.
            if (stopped_)
                return;
            for (const QHostAddress &a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    ConnectNow(a.toString(), port);
                    return;
                }
            }
            ConnectNow(host, port);
        });
        return;
    }
    ConnectNow(host, port);
}

void TCtiServerLink::ConnectNow(const QString &host, quint16 port)
{
    // QHostAddress is null for an empty text or an unresolved name. Such a setting counts as a
    // failed attempt and is retried, so a corrected setting is picked up at the next timer run.
    if (QHostAddress(host).isNull() || port == 0) {
        ShowState(U("발신자 확인 장치의 CtiServer 측 연결에 실패했습니다."));
        Retry();
        return;
    }
    csCtiRead->connectToHost(host, port);
    // Covers a host that does not answer at all; a connection, an error or a disconnect stops this
    // timer earlier.
    connectTimeout_->start(kConnectTimeoutMs);
}

void TCtiServerLink::OnConnected()
{
    connectTimeout_->stop();
    // A link that drops after a long outage starts again with the short pause, not the one the
    // outage had reached.
    retryMs_ = RetryIntervalMs;
    ShowState(U("연결 : CTI SERVER 시스템과 연결됨."));
    SendCtiServerLogin();
}

void TCtiServerLink::SendCtiServerLogin()
{
    timeCtireadconnection->stop();
    CurrentCtiSettings().is_open = 1;
    ShowState(U("CTI 연동 정보 Server에 전송중 [ %1 회]").arg(LoginCounter));
    ++LoginCounter;
    const QByteArray line = CtiServerLoginLine(CurrentCtiSettings());
    // write() only queues the bytes, so this notices a socket that refuses them, not a server that
    // fails to receive them.
    if (csCtiRead->write(line) != line.size())
        ShowState(U("접속 정보 전송 실패"));
}

void TCtiServerLink::OnDisconnected()
{
    connectTimeout_->stop();
    // Cleared before the stopped_ test, so the setting is right after a deliberate stop too.
    CurrentCtiSettings().is_open = 0;
    if (stopped_)
        return;
    ShowState(U("종료 : CtiServer와 연결이 종료되었습니다."), Qt::yellow);
    Retry();
}

// When the server closes the link, Qt emits errorOccurred and then disconnected. Retrying in both
// handlers would double the pause twice: after a 5 second setting the timer would be restarted
// with 10 and the next pause would be 20.
void TCtiServerLink::OnError()
{
    connectTimeout_->stop();
    if (stopped_)
        return;
    ShowState(U("오류 : CtiServer와의 오류 발생. 환경 확인"), Qt::red);
    // A connected socket reports its end through the disconnect; anything else (refused,
    // unreachable, timed out) retries here, whatever the other links are doing.
    if (csCtiRead->state() == QAbstractSocket::ConnectedState || csCtiRead->error() == QAbstractSocket::RemoteHostClosedError)
        return;
    CurrentCtiSettings().is_open = 0;
    Retry();
}

void TCtiServerLink::ReadCtiServerFrames()
{
    if (CurrentCtiSettings().cti_keyphone_cid_mode == 2)
        return; // answer no calls: the data stays in the socket
    while (csCtiRead->bytesAvailable() > 0) {
        const QByteArray chunk = csCtiRead->read(CtiServerFrameReader::kReadChunk);
        if (chunk.isEmpty())
            break;
        for (const QByteArray &frame : Reader.Feed(chunk)) {
            HandleFrame(frame);
            // An event handler may stop the link. The frames left in this list belong to the
            // closed connection and are not handled.
            if (stopped_)
                return;
        }
    }
}

void TCtiServerLink::HandleFrame(const QByteArray &frame)
{
    // Byte 0 is the STX, so a '[' right after it marks a text command. This is tested before the
    // size, because commands vary in length while an event record must match kSize exactly.
    if (frame.size() >= 2 && frame.at(1) == '[') {
        HandleCtiServerCommand(frame);
        return;
    }
    if (frame.size() != CtiEventRecord::kSize)
        return;
    CtiEventRecord event = CtiEventRecord::FromBytes(frame);
    if (event.Command() != 'I')
        return; // only a ring rings
    // A server that fills the number byte by byte may leave a NUL or a control byte inside.
    event.CleanText(CtiField::str);
    event.SetLogFlag(CurrentCtiSettings().device_offset != 0 ? 'N' : 'Y');
    if (Events)
        Events->Ring(event, nullptr);
}

void TCtiServerLink::HandleCtiServerCommand(const QByteArray &frame)
{
    // Tested before the device tag, so a recording command never changes the device kind. One with
    // neither START nor STOP is ignored.
    if (frame.contains("[RECORD:")) {
        if (!Events)
            return;
        if (frame.contains("<START>"))
            Events->ShowRecordState(12);
        else if (frame.contains("<STOP>"))
            Events->ShowRecordState(13);
        return;
    }
    const int kind = CtiServerDeviceOf(frame);
    if (kind < 0)
        return;
    // Stored even when no sink is set; the sink is told afterwards, so it can already read the new
    // kind.
    SetCtiServerDeviceKind(kind);
    if (Events)
        Events->DeviceKindChanged();
}

void TCtiServerLink::ShowState(const QString &text, const QColor &colour)
{
    if (Events)
        Events->ShowState(text, colour);
}

// ---------------------------------------------------------------- the listening side

TCtiShareServer::TCtiShareServer(QObject *parent) : QObject(parent)
{
    ssCtiServer = new QTcpServer(this);
    ssCtiServer->setMaxPendingConnections(kMaxPeers);
    connect(ssCtiServer, &QTcpServer::newConnection, this, &TCtiShareServer::OnConnection);
}

TCtiShareServer::~TCtiShareServer()
{
    Close();
}

bool TCtiShareServer::Open()
{
    // An open listener stays as it is: changed settings take effect after Close and another Open.
    if (ssCtiServer->isListening())
        return true;
    const CtiSettings &cti = CurrentCtiSettings();
    QHostAddress address(cti.main_ip.trimmed());
    // An address that is not this PC's could not be bound, so the listener falls back to loopback,
    // where other PCs cannot reach it.
    if (address.isNull() || !(address.isLoopback() || QNetworkInterface::allAddresses().contains(address)))
        address = QHostAddress::LocalHost;
    // Checked before the cast to 16 bits: 65536 would become 0, which lets the system pick a port.
    if (cti.main_port <= 0 || cti.main_port > 65535)
        return false;
    return ssCtiServer->listen(address, quint16(cti.main_port));
}

void TCtiShareServer::Close()
{
    ssCtiServer->close();
    const QList<QTcpSocket *> peers = peers_;
    peers_.clear();
    for (QTcpSocket *p : peers) {
        // Cut off first, or the abort would run the disconnected handler and change the list and
        // schedule the deletion a second time.
        p->disconnect(this);
        p->abort();
        p->deleteLater();
    }
}

bool TCtiShareServer::IsListening() const
{
    return ssCtiServer->isListening();
}

quint16 TCtiShareServer::Port() const
{
    return ssCtiServer->serverPort();
}

QString TCtiShareServer::SourceOf(const QHostAddress &address)
{
    bool v4 = false;
    const quint32 ip4 = address.toIPv4Address(&v4); // a plain or an IPv4-mapped address
    if (v4 ? (ip4 >> 24) == 127 : address.isLoopback())
        return QStringLiteral("loopback");
    if (v4)
        return QHostAddress(ip4).toString();
    QHostAddress plain = address;
    // The scope names the network interface; left in, one link-local address seen through two
    // interfaces would count as two sources.
    plain.setScopeId(QString());
    return plain.toString();
}

void TCtiShareServer::Refuse(QTcpSocket *peer, const QString &why)
{
    // Traced before the abort, after which the socket no longer knows its peer's address and port.
    WriteCallTrace(QStringLiteral("\r\ncti share refused"),
                   QStringLiteral("%1 port %2 (%3)").arg(peer->peerAddress().toString()).arg(peer->peerPort()).arg(why));
    peer->abort();
    peer->deleteLater();
}

void TCtiShareServer::OnConnection()
{
    // One newConnection signal may stand for several waiting connections, so the queue is emptied
    // here.
    while (QTcpSocket *peer = ssCtiServer->nextPendingConnection()) {
        if (peers_.size() >= kMaxPeers) {
            Refuse(peer, QStringLiteral("all %1 places taken").arg(kMaxPeers));
            continue;
        }
        const QString source = SourceOf(peer->peerAddress());
        const auto sameSource = std::count_if(peers_.cbegin(), peers_.cend(),
                                              [&](const QTcpSocket *p) { return p->property(kSourceProperty).toString() == source; });
        // With the default of 4, a fifth connection from one source is refused while other sources
        // can still take the remaining places.
        if (sameSource >= MaxPeersPerSource) {
            Refuse(peer, QStringLiteral("%1 places of %2 taken").arg(sameSource).arg(source));
            continue;
        }
        // Kept with the peer: a closing socket forgets its address before it leaves the list.
        peer->setProperty(kSourceProperty, source);
        peers_ << peer;
        peer->setReadBufferSize(kPeerReadBuffer);
        // Nothing is read from the peers: whatever they send is thrown away.
        connect(peer, &QTcpSocket::readyRead, peer, [peer] { peer->readAll(); });
        // Frees the place for the next connection. The handler is bound to this server, which is
        // what lets Close detach it.
        connect(peer, &QTcpSocket::disconnected, this, [this, peer] {
            peers_.removeAll(peer);
            peer->deleteLater();
        });
    }
}
