#pragma once
// The IP-PBX link: the manager interface of an Asterisk-based exchange over TCP. The link
// logs in (plain, or by the MD5 challenge when cti.ini says so), reads the event stream,
// works out which calls involve this PC's extension, raises the ring of an incoming call,
// starts the row of an outgoing call, notes the trunk a call came in on, sets each call's
// result when it ends, starts and stops recordings and dials out (Originate). It reads both
// event vocabularies: Dial/Bridge of the older exchanges, followed per extension, and
// DialBegin/DialEnd/BridgeEnter of Asterisk 13 and later, followed per call: each call is
// known by its Linkedid and each of its channels by its Uniqueid, so an extension may be on
// several calls at once, a channel's end ends only that channel, and a call leaves one row
// for the own extension whatever number of phones, rounds or transfers it went through.
// Recording is per call too: each answered call is recorded on the channel of the phone that
// took it, whatever other call of the extension is recorded, and its recording ends with that
// channel; a recording the exchange refuses is told and names no file. A recorded call that
// comes back to the extension on a new channel (taken back from the parking lot, or rung back
// by it) is recorded on into the file its row names. A call cut off with the
// link keeps its row, and goes on in it should its events go on after the reconnect. Each row
// takes its end and length when the call's last channel hangs up.
// A dropped link, a refused login, a peer that never greets or answers the login, and a peer
// that leaves a keep-alive Ping unanswered all reconnect with a growing pause (3 s first, at
// most 60 s). Rings, dialled calls and the link's state go to its call event sink.
#include "telephony/ami/Unamiparse.h"
#include "telephony/engine/Uncallevents.h"

#include <QColor>
#include <QHash>
#include <QList>
#include <QObject>
#include <QSet>
#include <QString>

#include <array>

class QTcpSocket;
class QTimer;

struct AmiSide
{
    QString number;
    QString channel;
    QString uniqueid;
};

struct AmiCallState
{
    QString monitoredChannel;
    QString monitoredUniqueId;
    QString monitorFileBase;
    QString ownPrefix; // "sip/<own extension>-"
    bool ownAnswered = false; // the own side of the current call was linked
    QString rowOid, rowStart;  // the current call's row and its start time, once written
    AmiSide own;
    AmiSide calling;
    AmiSide called;
};

struct AmiExtensionRow
{
    int direction = -1;
    int kind = -1;
    int state = -1;
    QString key; // digits of the called extension; empty: the row is free
    QString firstCaller;
    QString callerid1, callerid2, channel1, channel2, uniqueid1, uniqueid2;
};
inline constexpr int kAmiExtensionRows = 100;

// One channel of a call on the newer exchanges.
struct AmiLeg
{
    QString uniqueid;
    QString channel;
    QString call;   // the Linkedid of the call it was first seen in; it stays there
    QString number; // the number a dial named it by, else its own caller id
    QString rowCall; // the call whose own row this channel rings or answers for
    bool own = false;   // a channel of the own extension (a phone, or a queue's local half)
    bool trunk = false; // came in from a trunk
    bool ringing = false;
    bool answered = false;
    bool dialled = false;  // some dial rang it
    bool dialling = false; // it dialled someone
    bool held = false;     // its phone holds the call (Hold, until Unhold)
};

// One call on the newer exchanges: its channels, and the own extension's row and recording.
struct AmiCall
{
    QString linkedid;
    QStringList legs; // unique ids, in the order they were seen
    int row = 0;      // the own extension's row: 0 none yet, 1 rung, 2 dialled out, 3 none to write
    QString rowSid, rowChannel; // the row's caller side (its key in the log)
    bool ownAnswered = false;
    QString ownEnd;  // the word of the own extension's last dial that ended unanswered
    QString written; // the result word last written into the row
    QString rowOid, rowStart; // the row's key and start time, once the row was handed to the writer
    bool recordDecided = false;
    QString recording; // the action id of its recording (see AmiRecording), while one runs
    // What became of its recordings. The row names one file: a call taken back on a new own
    // channel (from the parking lot, or rung back by it) is recorded on into that file.
    QString recordBase;        // the file the row names, once a recording of the call was made
    QStringList recordedLegs;  // the own channels (unique ids) a recording was asked on
    bool recordRefused = false; // its automatic recording was refused: the row names no file
    bool userStopped = false;   // the user stopped its recording: it is not taken up again
};

// One recording on the exchange, known by the ActionID of its Monitor (or MixMonitor). It
// belongs to the call it records and ends with the own channel it records: at that channel's
// hang-up, its MonitorStop, or the end of the link. Only a recording the exchange took (its
// answer, or its MonitorStart) names a file in the row and files a download job.
struct AmiRecording
{
    QString action;  // "tw-monitor-<n>"
    QString call;    // the Linkedid of the recorded call; empty on the older exchanges
    QString rowSid, rowChannel; // the row it belongs to
    QString channel; // the recorded own channel (lower case, as read)
    QString uniqueid;
    QString base;    // the file's base name; empty for a recording this PC did not start
    bool mix = false;      // sent as MixMonitor
    bool append = false;   // records on at the end of the call's file (MixMonitor's option a)
    bool byHand = false;   // the user pressed "녹취" for it
    bool refile = false;   // its job was filed as the link dropped: its end files it again
    bool accepted = false; // the exchange took it
    bool ended = false;    // its channel is gone while the exchange's answer is still awaited
};

// What is kept of a call whose link was cut: the row it has, so that its events on the next
// connection go on in that row (no second ring, its word, its recording) and nothing else.
struct AmiCutCall
{
    int row = 0;
    QString rowSid, rowChannel, rowOid, rowStart, written;
    bool ownAnswered = false;
    bool recordDecided = false;
    QString recordBase;
    QStringList recordedLegs;
    bool recordRefused = false;
    bool userStopped = false;
};

// A recording base name "yyyymmdd_hhnnss.<caller>.<callee>" with every character that is
// not a digit, a letter, '_', '-' or '.' taken out of the two ids, so no name leaves its
// folder.
QString AmiRecordingBase(const QString &stamp, const QString &callerid1, const QString &callerid2);
// Only what can safely stand in one header value: no line breaks.
QString AmiHeaderText(const QString &value);
// The MD5 login key: lower-case hex of md5(challenge + secret).
QByteArray AmiMd5Key(const QByteArray &challenge, const QByteArray &secret);
// The sides of the call an event names (its ids, unique ids and channels).
CallSides AmiCallSides(const AmiEventRecord &r);

class TAmiLink : public QObject
{
    Q_OBJECT
public:
    static constexpr int kConnectIntervalMs = 3000;
    static constexpr int kMaxBackoffMs = 60000;
    static constexpr int kConnectTimeoutMs = 10000;
    static constexpr int kLoginTimeoutMs = 10000;
    static constexpr int kKeepAliveIdleMs = 30000;
    static constexpr int kKeepAliveAnswerMs = 10000;

    explicit TAmiLink(QObject *parent = nullptr);
    ~TAmiLink() override;

    // StartAmiLink: (re)connect now; the timer repeats it until the socket connects.
    void Start();
    void Stop();
    bool IsLoggedIn() const { return loggedIn_; }
    bool IsConnected() const;
    int NextRetryMs() const { return retryMs_; }
    // The first pause before a reconnect (tests shorten it); it doubles up to kMaxBackoffMs.
    int ConnectIntervalMs = kConnectIntervalMs;
    // How long the banner and the login answer may take, how much silence makes the link
    // ask with a Ping, and how long that Ping may go unanswered (tests shorten them).
    int LoginTimeoutMs = kLoginTimeoutMs;
    int KeepAliveIdleMs = kKeepAliveIdleMs;
    int KeepAliveAnswerMs = kKeepAliveAnswerMs;
    // True once the exchange refused Monitor: it records with MixMonitor from then on.
    bool UsesMixMonitor() const { return mixMonitor_; }
    // The recordings running or awaiting the exchange's answer.
    int RecordingsHeld() const { return int(recordings_.size()); }

    // Where the link reports; set by its owner (nothing is reported without one).
    CallEventSink *Events = nullptr;

    bool AmiOriginate(const QString &number);
    // Records the own channel of the older exchanges' call (one at a time on the extension).
    bool AmiMonitor(const QString &uniqueid, const QString &callerid1, const QString &callerid2, const QString &channel);
    bool AmiStopMonitor(const QString &channel);
    // The record button: records the own extension's current call; false without one.
    bool RecordOwnCall() { return RecordOwnCall(true); }
    // The stop button: stops the recording the exchange reported started.
    bool StopOwnRecording();
    bool SendAmiText(const QByteArray &text);

    // One block as the reader hands it out (tests feed blocks straight in).
    void HandleBlock(const QByteArray &block);
    // The classification of an event record in place (needs the own prefix and the table).
    void ClassifyAmiEvent(AmiEventRecord &r);
    // True while the link keeps anything of a call: a call of the newer exchanges, or the
    // older exchanges' own call and extension table.
    bool HoldsCallState() const;
    int CallsHeld() const { return int(calls_.size()); }
    // The call the record buttons act on (its Linkedid): the own extension's answered call it
    // talks in; empty without one.
    QString CurrentCall() const { return ownCall_; }

    AmiCallState State;
    std::array<AmiExtensionRow, kAmiExtensionRows> Extensions;
    AmiStreamReader Reader;
    // The record controls' clock and tag, as the controls last told them. Recording is per
    // call: neither keeps a call from being recorded while another one is.
    bool RecordingClockRunning = false;
    int RecordButtonTag = 0;

Q_SIGNALS:
    void LoggedIn();
    void LoginRefused();
    void Disconnected();
    // A dial-pad call (Originate): the exchange rings the own phone, or cannot (the text
    // names the channel and why; the state line shows it too).
    void DialUnderWay();
    void DialFailed(const QString &text);

private:
    void ConnectAmiSocket();
    void ForgetCalls();
    void ReadAmiStream();
    void OnConnected();
    void OnDisconnected();
    void OnError();
    void OnBanner();
    void ScheduleReconnect();
    void ResetAmiCallState(int part);
    bool IsOwnChannel(const QString &channel) const;
    QString MapExtensionToCaller(const QString &callerid1) const;
    void HandleAmiOwnCall(AmiEventRecord &r);
    void StoreAmiCallSides(AmiEventRecord &r, bool ownIsCalled);
    void PostAmiRing(const AmiEventRecord &r);
    void TrackAmiExtension(const AmiEventRecord &r);
    void ClearAmiExtension(const QString &uniqueid, const QString &channel, bool callers);
    bool ExtensionHeld(const QString &callerid2) const;
    void RecordTrunkChannel(const AmiEventRecord &r);
    void HandleAmiCallEnd(const AmiEventRecord &r);
    bool HandleAnswer(const QByteArray &block);
    bool HandleOriginateOutcome(const QByteArray &block);
    void OriginateFailed(const QString &channel, const QString &why);
    // The newer exchanges' events, followed per call.
    static bool IsCallModelEvent(const AmiEventRecord &r);
    void HandleCallEvent(AmiEventRecord &r);
    AmiLeg &TakeLeg(const QString &uniqueid, const QString &channel, const QString &linkedid, const QString &number);
    void CallDialBegin(const AmiEventRecord &r);
    void CallDialEnd(const AmiEventRecord &r);
    void CallBridgeEnter(const AmiEventRecord &r);
    void CallHangup(const AmiEventRecord &r);
    void CallMonitor(const AmiEventRecord &r, bool started);
    void CallHold(const AmiEventRecord &r, bool held);
    // The call an answered own phone talks in, one not on hold first; empty without one.
    QString TalkingOwnCall() const;
    // The record controls show the current call's recording.
    void ShowOwnCallRecording();
    void RingOwnCall(AmiCall &call, const AmiLeg &caller, AmiLeg &own);
    void DecideRecording(AmiCall &call, const AmiLeg &own, const AmiLeg &other);
    // "녹취": onto the end of the file the call's row names when `onto`, else into a file of its own.
    bool RecordOwnCall(bool onto);
    // A recorded call bridged again to a new own channel: recorded on into its file.
    void RecordCallAgain(AmiCall &call, const AmiLeg &phone, const AmiLeg &other);
    // Starts the recording of an answered call on `phone`; into `appendTo` (a file the call's
    // row already names) when given. False when none was started.
    bool StartCallRecording(AmiCall &call, const AmiLeg &phone, const AmiLeg &other, const QString &appendTo);
    void WriteOwnResult(AmiCall &call);
    AmiLeg CallerOf(const AmiCall &call, const AmiLeg &fallback) const;
    void NoteRow(AmiCall &call);
    void CloseRow(const QString &sid, const QString &oid, const QString &start);
    // Recordings, per call.
    QString StartRecording(const QString &call, const QString &uniqueid, const QString &callerid1,
                           const QString &callerid2, const QString &channel, const QString &rowSid,
                           const QString &rowChannel, const QString &appendTo = QString());
    bool SendRecording(const AmiRecording &rec);
    void RecordingAnswered(const QString &action, bool refused, const QString &message);
    // Takes a copy: the recording leaves the link's list on the way.
    void RecordingRefused(AmiRecording rec, const QString &message);
    void FinishRecording(const QString &action);
    void FinishRecordingsOf(const QString &channel);
    QString RecordingOfChannel(const QString &channel) const;
    // A recording whose answer the cut link never brought, taken up again by its channel's
    // Monitor event on the next connection (the exchange took it after all); empty when none.
    QString TakeUncertainRecording(const QString &channel);
    bool RecordingLive(const QString &action) const;
    void EndCall(const QString &linkedid);
    bool OwnRinging() const;
    QString OutsideCallerOf(const QString &extension, const QString &exceptCall) const;
    bool IsOutsideDial(const AmiEventRecord &r) const;
    bool CallerIsOutside(const AmiEventRecord &r) const;
    void DropSilentLink(const QString &why);
    void LinkLog(const QString &text);
    void ShowState(const QString &text, const QColor &colour = Qt::white);

    QTcpSocket *socket_ = nullptr;
    QTimer *connectTimer_ = nullptr;
    QTimer *connectTimeout_ = nullptr;
    QTimer *loginTimeout_ = nullptr;
    QTimer *idleTimer_ = nullptr;
    QTimer *pingTimeout_ = nullptr;
    int retryMs_ = kConnectIntervalMs;

    // Manager protocol 2 and later: the calls by Linkedid, their channels by Uniqueid, the
    // channels in each bridge, and the call the record buttons act on.
    QHash<QString, AmiCall> calls_;
    QHash<QString, AmiLeg> legs_;
    QHash<QString, QStringList> callBridges_;
    QString ownCall_;
    QHash<QString, AmiCutCall> cutCalls_; // by Linkedid, of the connections before this one
    QHash<QString, AmiCutCall> cutSids_;  // the older exchanges' cut calls, by their caller side
    // The recordings by their action id; exchanges without Monitor record with MixMonitor.
    QHash<QString, AmiRecording> recordings_;
    // The recordings asked for on a connection cut before the exchange answered, by channel: the
    // exchange may have taken them, and then tells their end on the next connection.
    QHash<QString, AmiRecording> uncertain_;
    int recordingSeq_ = 0;
    QString baseStamp_;          // the second of the last recording's file name
    QSet<QString> basesOfStamp_; // the file names given in that second
    // The older exchanges: the channels a trunk's context opened, until they hang up.
    QSet<QString> trunkChannels_;
    bool mixMonitor_ = false;
    bool lastResponseError_ = false;
    QHash<QString, QString> originates_; // ActionID of a pending Originate -> its channel
    int actionSeq_ = 0;
    bool loggedIn_ = false;
    bool awaitingChallenge_ = false;
    bool refused_ = false;
    bool stopped_ = true;
};
