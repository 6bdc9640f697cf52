#pragma once
// The IP-phone link (device kind 13): the UDP conversation with one desk IP phone or IP-PBX
// in 524-byte packets. The link registers with the phone (with the MD5 digest of the
// password when asked), sends the panel's requests with a resend schedule, receives the
// phone's packets (only from the phone's address; during discovery only discovery answers
// from anywhere; extension notices only from the phone's subnet), drops repeats,
// acknowledges what it did not ask for and turns rings and notices into calls, call rows,
// recordings and the indicators of the phone panel.
//
// No widget lives here: the panel reads PhonePanelState and the status the link reports,
// and the timers come from a PhoneClock, so a test can run the timing without sleeping.
// Calls, the state line and the recording buttons go to the link's call event sink.
//
// This header declares the whole link; its parts are defined in the files named for them:
// Unipphonelink.cpp the conversation with the phone (sockets, packets, registration, the
// panel's requests), Unipphoneevents.cpp the rings and notices turned into calls, and
// Unipphonerec.cpp the recording.
#include "core/data/Unrecords.h"
#include "telephony/engine/Uncallevents.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/ipphone/Unipphonepacket.h"
#include "telephony/ipphone/Unphoneaudio.h"
#include "telephony/ipphone/Unphoneclock.h"

#include <QColor>
#include <QDateTime>
#include <QHostAddress>
#include <QObject>
#include <QString>

#include <array>
#include <functional>
#include <memory>
#include <optional>

class QUdpSocket;
class QStandardItemModel;
class TPhoneStates;

struct PhoneLine
{
    QString sid;       // 72: CALLERSID of the call's row
    QString number;    // 22
    QString callId;    // 72: the phone's CALLID
    QString peer;      // 22: the caller as resolved
    QString startTime; // 20: "yyyy-MM-dd HH:mm:ss"
    QString rowOid;    // the row written for this call, the only row its updates touch
};

inline constexpr int kPhoneRing = 20;

struct PhoneLinkState
{
    int registered = 0;
    int currentLine = 0; // -1 dialled, 1 received, 0 none
    QString hookWord = QStringLiteral("ONHOOK"); // the last hook state reported
    QString earlierCallWord; // "FOUND" / "NOTFOUND"
    QString recordingBase;
    QString codecName;
    QString protocolName = QString::fromLatin1(kPhoneProtocol);
    QString ownExtension;
    QString phoneAddress;
    int codecFlag = 0; // 1 A-law, 2 µ-law
    std::array<quint16, 2> rtpPorts{};
    int discoveryCount = 0;
    int retryCount = 0;
    int resendCount = 0;
    int sequence = 0; // never reset during a run
    int sentIndex = 0;
    int receivedIndex = 0;
    PhoneLine dialled;
    PhoneLine received;
    PhonePacket send;
    PhonePacket receive;
    std::array<PhonePacket, kPhoneRing> sentRing;
    std::array<PhonePacket, kPhoneRing> receivedRing;
    // The phone's state as its notices report it (and "IDLE" after registration): what the
    // dial, redial, hang-up and pick-up buttons decide by.
    QString phoneState;
    // Discovery.
    bool discovery = false;
    QString typedBroadcast;
};

// What the phone panel shows; the link changes it and emits PanelChanged.
struct PhonePanelState
{
    bool registered = false;   // labPhoene_number white (else grey)
    QString ownExtensionText;  // labPhoene_number
    bool onHook = true;
    int earpieceGlyph = 0;     // SetEarpieceGlyph picture 0..4
    int earpieceMode = 0;      // 3 headset, else handset
    bool talking = false;
    bool holdLit = false;      // labHold lime
    bool tranLit = false;      // labTran lime
    bool muted = true;         // sbMute picture
    bool threeWayEnabled = false;
    QString recordpt;          // labRecordpt: codec of the recording
    bool recordVisible = false;
    bool stopVisible = false;
    bool recordClockRunning = false; // timeRec
    QDateTime recordStart;
    QString statusTitle;       // labSubcmd
    QString statusText;        // labState
    QColor statusColour = Qt::white;
    QString lastSubCommand;    // the receive packet's SUBCOMMAND
};

class TPhoneLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kResendMs[3] = {500, 1000, 2000};
    static constexpr int kReregistMs = 30000;
    static constexpr int kMaxDiscovered = 256;

    explicit TPhoneLink(std::shared_ptr<PhoneClock> clock = SystemPhoneClock(), QObject *parent = nullptr);
    ~TPhoneLink() override;

    PhoneLinkState State;
    PhonePanelState Panel;
    // Where the listeners bind: every IPv4 address, as the phone is a station of the LAN;
    // tests bind loopback.
    QHostAddress ListenAddress = QHostAddress::AnyIPv4;
    // The extension states that BC_NOTIFY fills and the call look-ups read; may be null.
    TPhoneStates *States = nullptr;
    // The discovery answers: the packet log mtUTP, one row per phone that answered.
    QStandardItemModel *Discovered = nullptr;
    // Set by the settings dialog after it saved: the next registration writes the volumes.
    bool VolumesChanged = false;
    // Where the link reports; set by its owner (nothing is reported without one).
    CallEventSink *Events = nullptr;
    // Runs the record button's action (automatic recording); tests replace it.
    std::function<void()> recordAction;
    // Wakes or starts the merge program after a job was written; tests replace it.
    std::function<void()> wakeMerger;
    // Starts the connect timer again (the phone rebooted); set by the subsystem.
    std::function<void()> restartConnect;
    QDateTime Now() const;

    // --- link ---
    bool ConnectPhone();
    bool PhoneLinkUp();
    void PhoneLinkDown(bool resetRecordButtons);
    bool OpenPhoneListener(const QString &portText);
    bool OpenPhoneSender(const QString &address, const QString &portText, bool broadcast);
    bool ReopenPhoneSender(const QString &address, const QString &portText, bool broadcast);
    static QString MakeBroadcastAddress(const QString &address);
    bool IsListenerOpen() const;
    bool IsSenderOpen() const;
    quint16 ListenerPort() const;
    QString SenderHost() const { return senderHost_; }
    // False when nothing was sent (and the status says why).
    bool SendPhoneCommand(const QString &command, const QString &subCommand, const QString &callId = QString(),
                          const QString &display = QString(), const QString &dial = QString());
    bool PhoneRegister(const std::optional<QByteArray> &nonce = std::nullopt);
    void ReplyToPhone(const QString &word);
    void ResetPhonePacket(int which);
    // One datagram of the listener.
    void HandleDatagram(const QByteArray &datagram, const QHostAddress &from, quint16 port);
    void timeSendTimer();
    void timeReregistTimer();
    void PhoneLinkLost();
    PhoneTimer &SendTimer() { return *timeSend_; }
    PhoneTimer &ReregistTimer() { return *timeReregist_; }
    PhoneTimer &AutorecordingTimer() { return *timeAutorecording_; }

    void ShowPhoneStatus(const QString &title, const QString &text, const QColor &colour = Qt::white);
    void ShowPhoneState(const QString &text, const QColor &colour = Qt::white);
    void ClearPhoneStatus(bool emptyTable);
    void ShowPhoneError(const QString &title, const QString &errorWord);

    // --- requests of the phone panel ---
    bool SendQueryAlive();
    bool PhoneDial(const QString &number);
    bool PhoneHangUp();
    bool PhoneDecline();
    bool PhonePickup();
    bool PhoneAnswer();
    bool PhoneHold();
    bool PhoneTransfer();
    bool PhoneThreeWay();
    bool PhoneMute();
    bool PhoneRecordStop();
    void ReadPhoneVolumes();
    void WritePhoneVolumes();
    // Item 0 (or any unknown) "DISABLE" without a number, 1 "ALWAYS", 2 "BUSY", 3 "NO ANSWER".
    bool SetPhoneCallForward(int item, const QString &number);
    void SetEarpieceGlyph(int picture);
    // Whether the phone is idle enough to dial.
    bool CanDial() const;
    bool IsRinging() const { return State.phoneState == QLatin1String("RECEIVE"); }

    // --- call events ---
    void HandlePhoneNotify(const PhonePacket &packet);
    void HandlePhoneRing();
    void PostPhoneRing();
    void StartOutgoingPhoneCall();
    void WriteOutgoingCallRow(const QString &number, CurrentCallRecord record);
    bool UpdatePhoneCallRow(const QString &word = QString());
    void HandlePhoneBye(const PhonePacket &packet);
    void ShowHookState(int type, bool onHook);
    void ShowTalkControls(bool talking);
    QString NotifyText(const PhonePacket &packet) const;
    int GeneratedIdCounter() const { return idCounter_; }

    // --- recording ---
    void StartPhoneRecording(const QString &callId, const QString &number);
    bool OpenRecordingFiles();
    int CreateChannelFiles(const QString &base);
    void CloseRecordingStreams();
    void WriteRecordingCallRow(const QString &calling, const QString &called, const QString &base);
    void HandleRecordAnswer(const PhonePacket &packet);
    // One datagram of the audio listener.
    void HandleRtpDatagram(const QByteArray &datagram, const QHostAddress &from, quint16 port);
    void StopPhoneRecording();
    void FinishPhoneRecording();
    void QueueRecordingMerge(const QString &base);
    void QueuePendingRecordings();
    void ShowRecordingRunning();
    void ResetRecordButtons();
    void timeAutorecordingTimer();
    // The record button: records the call on the current line.
    void RecordCurrentCall();
    bool IsRecordingOpen() const;
    AlignedChannelWriter &Channels() { return channels_; }
    quint16 RecordingPort() const;

Q_SIGNALS:
    void PanelChanged();
    void StatusShown(const QString &title, const QString &text, const QColor &colour);
    void PhoneDiscovered();
    void Registered();

private:
    void SendTo(const PhonePacket &packet, const QString &host);
    void CloseSockets();
    void StoreSentPacket();
    void StoreReceivedPacket();
    int FindSentPacket() const;
    int FindReceivedPacket() const;
    bool IsLastPacketAnswered() const;
    void ResendLastPacket();
    void HandlePhonePacket(const QHostAddress &from, quint16 port);
    void HandleRegisterAnswer(const PhonePacket &packet);
    void AddDiscoveredPhone(const QHostAddress &from, quint16 port);
    bool InPhoneSubnet(const QHostAddress &from) const;
    QString GeneratedId();
    PhoneLine &CurrentLine();
    // The current line's call row for the writer's updates: its key where the link knows it
    // (or the writer still holds its insert), else its call id.
    CallRowRef CallRowOf(PhoneLine &line);
    void SetPanel(const std::function<void(PhonePanelState &)> &change);
    void ReadRtp();

    std::shared_ptr<PhoneClock> clock_;
    std::unique_ptr<PhoneTimer> timeSend_;
    std::unique_ptr<PhoneTimer> timeReregist_;
    std::unique_ptr<PhoneTimer> timeAutorecording_;
    QUdpSocket *listener_ = nullptr;
    QUdpSocket *sender_ = nullptr;
    QUdpSocket *recording_ = nullptr;
    bool senderOpen_ = false;
    bool senderBroadcast_ = false;
    QString senderHost_;
    quint16 senderPort_ = 0;
    quint16 listenerPort_ = 0;
    bool lastAnswered_ = true;
    bool statusPinned_ = false;
    int idCounter_ = 0;
    AlignedChannelWriter channels_;
};

// The link of the running program (one for the whole run), or nullptr.
TPhoneLink *PhoneLink();
void SetPhoneLink(TPhoneLink *link);
