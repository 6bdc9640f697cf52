#pragma once
// The CTI-server link: a PC without a telephony device of its own takes its calls from a CTI
// server on the network (`is_autoip` 1, `main_ip`:`main_port`). The client logs in with one
// text line and then receives frames, STX body ETX: 543-byte call events and short commands
// ("[RECORD:...<START>", "[RECORD:...<STOP>", "[CTISERVER_DEVICE:16]"). A dropped or failed
// link retries with a growing pause (5 s first, at most 60 s). The listening side lets a
// PC that shares its serial box accept the other PCs' connections on the same port; it
// never sends anything and discards what they send. Rings, recording commands and the
// link's state go to its call event sink.
#include "core/services/Telephony.h"
#include "telephony/engine/Uncallevents.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

class QHostAddress;
class QTcpServer;
class QTcpSocket;
class QTimer;

// Cuts the server's frames out of the received bytes. Bytes before an STX are skipped; a
// frame is STX to the first ETX after the last STX before it; an STX that gets no ETX
// within kMaxFrame bytes is given up, so the buffer stays below kMaxFrame + one read.
class CtiServerFrameReader
{
public:
    static constexpr int kMaxFrame = 543;
    static constexpr int kReadChunk = 1024;

    QList<QByteArray> Feed(const QByteArray &bytes);
    qsizetype Buffered() const { return buffer_.size(); }
    void Reset() { buffer_.clear(); }

private:
    QByteArray buffer_;
};

// "KEYNO:<extension>;RECMODE:RECON|RECOFF;CIDMODE:MYCID|ALLCID|NOCID;" and LF.
QByteArray CtiServerLoginLine(const CtiSettings &settings);
// The device kind of a "[CTISERVER_DEVICE:<digits>]" command: the digits up to the ']';
// -1 when the frame is no such command.
int CtiServerDeviceOf(const QByteArray &frame);
// GetDeviceModeName: the name shown for a device kind.
QString GetDeviceModeName(int kind);

// The device kind the CTI server last named (0 until it names one).
int CtiServerDeviceKind();
void SetCtiServerDeviceKind(int kind);

class TCtiServerLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectIntervalMs = 4000;
    static constexpr int kRetryIntervalMs = 5000;
    static constexpr int kMaxRetryMs = 60000;
    static constexpr int kConnectTimeoutMs = 10000;

    explicit TCtiServerLink(QObject *parent = nullptr);
    ~TCtiServerLink() override;

    // The link start: the connect timer runs (first connect after ConnectIntervalMs).
    void Start();
    void Stop();
    bool IsConnected() const;
    int ConnectIntervalMs = kConnectIntervalMs;
    int RetryIntervalMs = kRetryIntervalMs;
    int NextRetryMs() const { return retryMs_; }
    bool TimerActive() const;

    // timeCtireadconnectionTimer: the connect step.
    void timeCtireadconnectionTimer();
    // The frames of one read (tests feed them straight in).
    void HandleFrame(const QByteArray &frame);

    static int LoginCounter; // process-wide, shown and incremented at every login
    CtiServerFrameReader Reader;
    // Where the link reports; set by its owner (nothing is reported without one).
    CallEventSink *Events = nullptr;

private:
    void ConnectNow(const QString &host, quint16 port);
    void OnConnected();
    void OnDisconnected();
    void OnError();
    void ReadCtiServerFrames();
    void SendCtiServerLogin();
    void HandleCtiServerCommand(const QByteArray &frame);
    void Retry();
    void ShowState(const QString &text, const QColor &colour = Qt::white);

    QTcpSocket *csCtiRead = nullptr;
    QTimer *timeCtireadconnection = nullptr;
    QTimer *connectTimeout_ = nullptr;
    int retryMs_ = kRetryIntervalMs;
    bool stopped_ = true;
};

// ssCtiServer: the listening side of a PC that shares its serial box.
class TCtiShareServer : public QObject
{
    Q_OBJECT
public:
    static constexpr int kMaxPeers = 32;
    // One program holding idle sockets must not lock the other PCs out. Every loopback
    // address (127.0.0.0/8, ::1, and 127.x seen through an IPv6 socket) is this PC, one
    // source: any local user can pick among the 127.x addresses.
    static constexpr int kMaxPeersPerAddress = 4;
    static constexpr qint64 kPeerReadBuffer = 4096;

    explicit TCtiShareServer(QObject *parent = nullptr);
    ~TCtiShareServer() override;

    // Listens on `main_port` at the address of `main_ip` when it is an address of this PC's
    // (loopback when it is empty or a name); false when it cannot.
    bool Open();
    void Close();
    bool IsListening() const;
    quint16 Port() const;
    int Peers() const { return peers_.size(); }
    // The places one source may hold (tests raise it to fill every place from this PC).
    int MaxPeersPerSource = kMaxPeersPerAddress;

    // The source a peer's address counts for: "loopback" for every address of this PC's
    // loopback, else the address itself (an IPv4 one seen through an IPv6 socket as IPv4).
    static QString SourceOf(const QHostAddress &address);

private:
    void OnConnection();
    void Refuse(QTcpSocket *peer, const QString &why);

    QTcpServer *ssCtiServer = nullptr;
    QList<QTcpSocket *> peers_;
};
