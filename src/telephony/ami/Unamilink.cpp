#include "core/text/Untext.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ami/Unamilink.h"

#include "core/data/Undm.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/recording/Unctirecord.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QHostAddress>
#include <QHostInfo>
#include <QTcpSocket>
#include <QTimer>

namespace {

bool IsTrunk(const QString &channel)
{
    return channel.contains(QLatin1String("trunk")) || channel.contains(QLatin1String("dahdi"));
}

// The dial-plan context a call from outside enters by: "from-trunk" on a plain Asterisk,
// "from-pstn" on FreePBX (its default for trunks; "from-trunk" there is an alias of it), and
// the contexts FreePBX makes from them ("from-pstn-toheader", "from-trunk-pjsip-KT").
bool IsTrunkContext(const QString &context)
{
    for (const QLatin1String name : {QLatin1String("from-trunk"), QLatin1String("from-pstn")}) {
        if (context == name || (context.startsWith(name) && context.mid(name.size()).startsWith(u'-')))
            return true;
    }
    return false;
}

void Agree(QString &a, QString &b)
{
    if (a.isEmpty())
        a = b;
    else if (b.isEmpty())
        b = a;
}

// The number in one part of a dial string: "201", "sip:201@192.168.0.21:5060" and
// "01077778888@kt-trunk" name their number before the '@'; a host, a port or a trunk's name
// is no number.
QString DialPartNumber(QString part)
{
    if (part.startsWith(QLatin1String("sip:")))
        part = part.mid(4);
    else if (part.startsWith(QLatin1String("sips:")))
        part = part.mid(5);
    const qsizetype at = part.indexOf(u'@');
    if (at >= 0)
        part.truncate(at);
    const qsizetype from = part.startsWith(u'+') ? 1 : 0;
    if (part.size() <= from)
        return {};
    for (qsizetype i = from; i < part.size(); ++i)
        if (!part.at(i).isDigit())
            return {};
    return part;
}

// The number a dial string asks for: its last part that is a number ("SIP/201",
// "trunk1/01099998888", "201/sip:201@host:5060", "Local/201@from-queue/n").
QString DialStringNumber(const QString &dialstring)
{
    const QStringList parts = dialstring.split(u'/');
    for (qsizetype i = parts.size() - 1; i >= 0; --i) {
        const QString n = DialPartNumber(parts.at(i));
        if (!n.isEmpty())
            return n;
    }
    return {};
}

// The extension a channel belongs to: "pjsip/201-0000001a" and the queue member
// "local/201@from-queue-0000000c;1" are 201; a trunk's channel names none.
QString ChannelNumber(const QString &channel)
{
    const qsizetype slash = channel.indexOf(u'/');
    if (slash < 0)
        return {};
    QString name = channel.mid(slash + 1);
    const qsizetype at = name.indexOf(u'@');
    if (at >= 0)
        name.truncate(at);
    else if (const qsizetype dash = name.lastIndexOf(u'-'); dash > 0)
        name.truncate(dash);
    return DialPartNumber(name);
}

// The number a dial asked for: from the dial string, else from the channel it rang, else the
// destination's own id.
QString DialledNumber(const AmiEventRecord &r)
{
    QString n = DialStringNumber(r.H(AmiHeader::dialstring));
    if (n.isEmpty())
        n = ChannelNumber(r.H(AmiHeader::destination).isEmpty() ? r.H(AmiHeader::destchannel) : r.H(AmiHeader::destination));
    return n.isEmpty() ? r.H(AmiHeader::destcalleridnum) : n;
}

constexpr int kChannelMemoryCap = 1000;

// What exchanges and carriers put where a caller id is missing: nothing ("<unknown>" is cut to
// nothing by the parser), the Korean caller-id boxes' "P" (withheld) and "O" (out of area), a
// lone "0", and the words SIP trunks send.
bool IsNoCallerId(const QString &id)
{
    static const QStringList words = {QStringLiteral("p"),          QStringLiteral("o"),
                                      QStringLiteral("0"),          QStringLiteral("anonymous"),
                                      QStringLiteral("unknown"),    QStringLiteral("unavailable"),
                                      QStringLiteral("private"),    QStringLiteral("restricted"),
                                      QStringLiteral("withheld")};
    const QString text = id.trimmed().toLower();
    return text.isEmpty() || words.contains(text);
}

} // namespace

QString AmiRecordingBase(const QString &stamp, const QString &callerid1, const QString &callerid2)
{
    return stamp + u'.' + SafeRecordingName(callerid1) + u'.' + SafeRecordingName(callerid2);
}

QString AmiHeaderText(const QString &value)
{
    QString out = value;
    out.remove(u'\r');
    out.remove(u'\n');
    return out;
}

QByteArray AmiMd5Key(const QByteArray &challenge, const QByteArray &secret)
{
    return QCryptographicHash::hash(challenge + secret, QCryptographicHash::Md5).toHex();
}

CallSides AmiCallSides(const AmiEventRecord &r)
{
    CallSides sides;
    sides.callerId = r.H(AmiHeader::callerid1);
    sides.calleeId = r.H(AmiHeader::callerid2);
    sides.callerSid = r.H(AmiHeader::uniqueid1);
    sides.calleeSid = r.H(AmiHeader::uniqueid2);
    sides.callerChannel = r.H(AmiHeader::channel1);
    sides.calleeChannel = r.H(AmiHeader::channel2);
    return sides;
}

TAmiLink::TAmiLink(QObject *parent) : QObject(parent)
{
    socket_ = new QTcpSocket(this);
    connectTimer_ = new QTimer(this);
    connectTimer_->setSingleShot(true);
    connectTimeout_ = new QTimer(this);
    connectTimeout_->setSingleShot(true);
    connect(connectTimer_, &QTimer::timeout, this, &TAmiLink::ConnectAmiSocket);
    connect(connectTimeout_, &QTimer::timeout, this, [this] {
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            socket_->abort();
            OnError();
        }
    });
    loginTimeout_ = new QTimer(this);
    loginTimeout_->setSingleShot(true);
    connect(loginTimeout_, &QTimer::timeout, this, [this] { DropSilentLink(QStringLiteral("no banner or login answer")); });
    idleTimer_ = new QTimer(this);
    idleTimer_->setSingleShot(true);
    connect(idleTimer_, &QTimer::timeout, this, [this] {
        if (!loggedIn_)
            return;
        SendAmiText("Action: Ping\r\nActionID: tw-ping\r\n\r\n");
        pingTimeout_->start(KeepAliveAnswerMs);
    });
    pingTimeout_ = new QTimer(this);
    pingTimeout_->setSingleShot(true);
    connect(pingTimeout_, &QTimer::timeout, this, [this] { DropSilentLink(QStringLiteral("no answer to ping")); });
    connect(socket_, &QTcpSocket::connected, this, &TAmiLink::OnConnected);
    connect(socket_, &QTcpSocket::disconnected, this, &TAmiLink::OnDisconnected);
    connect(socket_, &QTcpSocket::errorOccurred, this, &TAmiLink::OnError);
    connect(socket_, &QTcpSocket::readyRead, this, &TAmiLink::ReadAmiStream);
    Reader.onBanner = [this] { OnBanner(); };
    Reader.onBlock = [this](const QByteArray &block) { HandleBlock(block); };
    Reader.onOverflow = [](qsizetype n) {
        WriteCallTrace(QStringLiteral("\r\nami overflow"), QString::number(n));
    };
    ResetAmiCallState(0);
}

TAmiLink::~TAmiLink()
{
    stopped_ = true;
    socket_->disconnect(this);
    socket_->abort();
}

bool TAmiLink::IsConnected() const
{
    return socket_->state() == QAbstractSocket::ConnectedState;
}

void TAmiLink::Start()
{
    stopped_ = false;
    retryMs_ = ConnectIntervalMs;
    if (CurrentCtiSettings().autorun != 1) {
        ShowState(U("포트가 닫혀 있고 사용 모드가 아닙니다."));
        return;
    }
    ShowState(U("(*) IP-PBX 시스템과 연결을 시도 합니다."));
    ConnectAmiSocket();
}

void TAmiLink::Stop()
{
    stopped_ = true;
    connectTimer_->stop();
    connectTimeout_->stop();
    loginTimeout_->stop();
    idleTimer_->stop();
    pingTimeout_->stop();
    socket_->abort();
    loggedIn_ = false;
    CurrentCtiSettings().is_open = 0;
    ForgetCalls();
}

void TAmiLink::ScheduleReconnect()
{
    if (stopped_)
        return;
    connectTimer_->start(retryMs_);
    retryMs_ = std::min(retryMs_ * 2, kMaxBackoffMs);
}

void TAmiLink::ForgetCalls()
{
    // Nothing of a call cut off with the link may hold the own extension on the next
    // connection. Its row keeps what was known of it: answered, or how the own phone stopped
    // ringing, else that it ended some other way, and an end; a recording the exchange took
    // goes on there until the channel hangs up, so the row names its file. Only the row is
    // remembered: should the call's events go on after a reconnect, they go on in that row.
    constexpr int kCutCallsCap = 200;
    if (!State.calling.uniqueid.isEmpty()) {
        SetCallResultBySid(State.calling.uniqueid, U(State.ownAnswered ? "통화" : "기타"));
        if (cutSids_.size() > kCutCallsCap)
            cutSids_.clear();
        AmiCutCall cut;
        cut.rowOid = State.rowOid;
        cut.rowStart = State.rowStart;
        cutSids_.insert(State.calling.uniqueid, cut);
    }
    CloseRow(State.calling.uniqueid, State.rowOid, State.rowStart);
    const QStringList running = recordings_.keys();
    QList<AmiRecording> goingOn;
    for (const QString &action : running) {
        AmiRecording &rec = recordings_[action];
        rec.ended = false; // no answer comes any more: what is known holds
        // The exchange records on until the channel hangs up: the job filed now would fetch the
        // file before it is whole, so the channel's end, told after the reconnect, files it again.
        if (rec.accepted && !rec.call.isEmpty() && !rec.base.isEmpty() && !rec.channel.isEmpty()) {
            goingOn << rec;
            goingOn.last().refile = true;
        }
        FinishRecording(action);
    }
    // A recording asked for and not yet answered: the exchange may have taken it and records
    // the channel until it hangs up. Its row names it only once the exchange tells of it.
    constexpr int kUncertainCap = 50;
    for (const AmiRecording &rec : std::as_const(goingOn)) {
        if (uncertain_.size() >= kUncertainCap)
            uncertain_.clear();
        uncertain_.insert(rec.channel, rec);
    }
    for (const AmiRecording &rec : std::as_const(recordings_)) {
        if (rec.base.isEmpty() || rec.channel.isEmpty())
            continue;
        if (uncertain_.size() >= kUncertainCap)
            uncertain_.clear();
        uncertain_.insert(rec.channel, rec);
    }
    recordings_.clear();
    for (AmiLeg &leg : legs_)
        leg.ringing = false;
    if (cutCalls_.size() > kCutCallsCap)
        cutCalls_.clear();
    for (AmiCall &call : calls_) {
        if (call.row != 1 && call.row != 2)
            continue;
        if (!call.ownAnswered && call.ownEnd.isEmpty())
            call.ownEnd = U("기타");
        WriteOwnResult(call);
        CloseRow(call.rowSid, call.rowOid, call.rowStart);
        cutCalls_.insert(call.linkedid, AmiCutCall{call.row, call.rowSid, call.rowChannel, call.rowOid, call.rowStart,
                                                   call.written, call.ownAnswered, call.recordDecided, call.recordBase,
                                                   call.recordedLegs, call.recordRefused, call.userStopped});
    }
    ResetAmiCallState(0);
    for (AmiExtensionRow &row : Extensions)
        row = AmiExtensionRow();
    calls_.clear();
    legs_.clear();
    callBridges_.clear();
    ownCall_.clear();
    trunkChannels_.clear();
    lastResponseError_ = false;
    originates_.clear();
}

void TAmiLink::ConnectAmiSocket()
{
    connectTimer_->stop();
    loginTimeout_->stop();
    idleTimer_->stop();
    pingTimeout_->stop();
    socket_->abort();
    ForgetCalls();
    Reader.Reset();
    loggedIn_ = false;
    refused_ = false;
    awaitingChallenge_ = false;
    QString host = CurrentCtiSettings().cti_mypbx_ip.trimmed();
    if (!host.isEmpty() && host.at(0).isLetter()) {
        // Resolved without blocking the window; the link goes on when the answer comes.
        QHostInfo::lookupHost(host, this, [this](const QHostInfo &info) {
            if (stopped_)
                return;
            for (const QHostAddress &a : info.addresses()) {
                if (a.protocol() == QAbstractSocket::IPv4Protocol) {
                    ShowState(U("(*) IP-PBX 시스템과 연결중 ..."));
                    socket_->connectToHost(a, quint16(CurrentCtiSettings().cti_mypbx_port));
                    connectTimeout_->start(kConnectTimeoutMs);
                    return;
                }
            }
            ShowState(U("MyPBX 도메인 -> IP 호출 에러! "));
            ScheduleReconnect();
        });
        return;
    }
    ShowState(U("(*) IP-PBX 시스템과 연결중 ..."));
    socket_->connectToHost(host, quint16(CurrentCtiSettings().cti_mypbx_port));
    connectTimeout_->start(kConnectTimeoutMs);
}

void TAmiLink::OnConnected()
{
    connectTimeout_->stop();
    CurrentCtiSettings().is_open = 1;
    connectTimer_->stop();
    // A peer that accepts and never greets, or never answers the login, must not hold the
    // link at "logging in" for good.
    loginTimeout_->start(LoginTimeoutMs);
    ShowState(U("연결 : * IP-PBX 시스템에 로그인 중...."));
    LinkLog(U("VoIP 연결됨 : %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
}

void TAmiLink::OnDisconnected()
{
    CurrentCtiSettings().is_open = 0;
    loggedIn_ = false;
    loginTimeout_->stop();
    idleTimer_->stop();
    pingTimeout_->stop();
    if (stopped_)
        return;
    // The calls of this connection end with it, now: their rows take their word, end and
    // recording at the cut, not only once the exchange is back.
    ForgetCalls();
    if (refused_) {
        refused_ = false;
        if (!connectTimer_->isActive())
            ScheduleReconnect();
        return;
    }
    ShowState(U("종료 : IP-PBX 시스템과 연결이 종료되었습니다."), Qt::yellow);
    LinkLog(U("VoIP 종료됨 : %1").arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
    emit Disconnected();
    if (!connectTimer_->isActive())
        ScheduleReconnect();
}

void TAmiLink::DropSilentLink(const QString &why)
{
    loginTimeout_->stop();
    idleTimer_->stop();
    pingTimeout_->stop();
    if (stopped_)
        return;
    WriteCallTrace(QStringLiteral("\r\nami silent"), why);
    LinkLog(QStringLiteral("VoIP silent : ") + why);
    CurrentCtiSettings().is_open = 0;
    const bool wasLoggedIn = loggedIn_;
    loggedIn_ = false;
    refused_ = true; // the disconnect handler only schedules the next attempt
    ShowState(U("오류 : IP-PBX 시스템이 응답하지 않아 다시 연결합니다."), Qt::red);
    socket_->abort();
    refused_ = false;
    if (wasLoggedIn)
        emit Disconnected();
    if (!connectTimer_->isActive())
        ScheduleReconnect();
}

void TAmiLink::OnError()
{
    connectTimeout_->stop();
    if (stopped_ || socket_->state() == QAbstractSocket::ConnectedState)
        return;
    if (socket_->error() == QAbstractSocket::RemoteHostClosedError)
        return; // the disconnect handler takes it
    CurrentCtiSettings().is_open = 0;
    ShowState(U("오류 : IP-PBX 시스템과 연결에 실패. 환경 확인"), Qt::red);
    if (!connectTimer_->isActive())
        ScheduleReconnect();
}

void TAmiLink::OnBanner()
{
    const CtiSettings &cti = CurrentCtiSettings();
    bool sent;
    if (cti.cti_mypbx_auth_md5 == 1) {
        awaitingChallenge_ = true;
        sent = SendAmiText("Action: Challenge\r\nAuthType: MD5\r\nActionID: 1\r\n\r\n");
    } else {
        sent = SendAmiText(ToCp949(QStringLiteral("action: login\r\nusername: %1\r\nsecret: %2\r\n\r\n")
                                       .arg(AmiHeaderText(cti.cti_mypbx_id), AmiHeaderText(cti.cti_mypbx_pwd))));
    }
    if (!sent) {
        CurrentCtiSettings().is_open = 0;
        ShowState(U("오류 : MyPBX IP-PBX 로그인 실패"), Qt::yellow);
        socket_->abort();
        ScheduleReconnect();
    }
}

void TAmiLink::ReadAmiStream()
{
    const QByteArray bytes = socket_->readAll();
    if (Dm && Dm->UserSettings.IS_DEBUG_MODE == 1)
        AppendLogText(QStringLiteral("ami_read.txt"), bytes.toLower(), true);
    // Anything the exchange says shows it alive: the keep-alive waits again.
    if (!bytes.isEmpty())
        pingTimeout_->stop();
    Reader.Feed(bytes);
    if (loggedIn_ && !bytes.isEmpty() && !pingTimeout_->isActive())
        idleTimer_->start(KeepAliveIdleMs);
}

void TAmiLink::LinkLog(const QString &text)
{
    if (CtiTraceEnabled())
        AppendLogText(QStringLiteral("ami_link.txt"), ToCp949(text), true);
}

bool TAmiLink::SendAmiText(const QByteArray &text)
{
    if (socket_->state() != QAbstractSocket::ConnectedState)
        return false;
    return socket_->write(text) == text.size();
}

bool TAmiLink::AmiOriginate(const QString &number)
{
    const QString own = GetDialDigits(CurrentCtiSettings().cti_keyphoneno);
    const QString digits = GetDialDigits(number);
    if (!loggedIn_ || own.isEmpty() || digits.isEmpty())
        return false;
    // Async: the answer comes at once and the outcome later as an event, so the read loop
    // never waits for the callee to pick up. Both are read: the user hears of a failure.
    const QString id = QStringLiteral("tw-originate-%1").arg(++actionSeq_);
    const QString channel = QStringLiteral("SIP/%1").arg(own);
    if (!SendAmiText(QStringLiteral("Action: Originate\r\nActionID: %3\r\nChannel: %4\r\nExten: %2\r\n"
                                    "Priority: 1\r\nTimeout: 50000\r\nContext: DLPN_DialPlan%1\r\nAsync: true\r\n\r\n")
                         .arg(own, digits, id, channel)
                         .toLatin1()))
        return false;
    if (originates_.size() > 20)
        originates_.clear();
    originates_.insert(id, channel);
    return true;
}

bool TAmiLink::AmiMonitor(const QString &uniqueid, const QString &callerid1, const QString &callerid2,
                          const QString &channel)
{
    // The older exchanges' calls are followed per extension: one recording of it at a time.
    if (!State.monitoredUniqueId.isEmpty() && RecordingLive(RecordingOfChannel(State.monitoredChannel)))
        return false;
    const QString action = StartRecording(QString(), uniqueid, callerid1, callerid2, channel, uniqueid, channel);
    if (action.isEmpty())
        return false;
    State.monitorFileBase = recordings_.value(action).base;
    State.monitoredUniqueId = uniqueid;
    State.monitoredChannel = channel;
    return true;
}

QString TAmiLink::StartRecording(const QString &call, const QString &uniqueid, const QString &callerid1,
                                 const QString &callerid2, const QString &channel, const QString &rowSid,
                                 const QString &rowChannel, const QString &appendTo)
{
    if (CurrentCtiSettings().is_info_save != 1 || uniqueid.isEmpty() || channel.isEmpty())
        return {};
    AmiRecording rec;
    rec.action = QStringLiteral("tw-monitor-%1").arg(++recordingSeq_);
    rec.call = call;
    rec.rowSid = rowSid;
    rec.rowChannel = rowChannel;
    rec.channel = channel;
    rec.uniqueid = uniqueid;
    if (calls_.contains(call))
        calls_[call].recordedLegs << uniqueid;
    if (!appendTo.isEmpty()) {
        // The call's row names one file: what is said after the call came back goes on at its
        // end. Only MixMonitor appends; Monitor into the same name would write over the first part.
        rec.base = appendTo;
        rec.mix = true;
        rec.append = true;
        recordings_.insert(rec.action, rec);
        return SendRecording(rec) ? rec.action : QString();
    }
    // Two recordings of one second between the same two numbers (a caller who rings again at
    // once, two phones of the extension) must not write one file on the exchange.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss"));
    if (stamp != baseStamp_) {
        baseStamp_ = stamp;
        basesOfStamp_.clear();
    }
    rec.base = AmiRecordingBase(stamp, callerid1, callerid2);
    for (int n = 2; basesOfStamp_.contains(rec.base); ++n)
        rec.base = AmiRecordingBase(stamp, callerid1, callerid2) + QStringLiteral("-%1").arg(n);
    basesOfStamp_.insert(rec.base);
    rec.mix = mixMonitor_;
    recordings_.insert(rec.action, rec);
    return SendRecording(rec) ? rec.action : QString();
}

bool TAmiLink::SendRecording(const AmiRecording &rec)
{
    // Monitor records to "<base>.wav" (format wav, both sides mixed); MixMonitor takes the file
    // name whole, so the same file comes out of either.
    const QString channel = AmiHeaderText(rec.channel);
    const QString text =
        rec.append ? QStringLiteral("Action: MixMonitor\r\nActionID: %1\r\nChannel: %2\r\nFile: %3.wav\r\nOptions: a\r\n\r\n")
                         .arg(rec.action, channel, rec.base)
        : rec.mix ? QStringLiteral("Action: MixMonitor\r\nActionID: %1\r\nChannel: %2\r\nFile: %3.wav\r\n\r\n")
                      .arg(rec.action, channel, rec.base)
                : QStringLiteral("Action: Monitor\r\nActionID: %1\r\nChannel: %2\r\nFile: %3\r\nFormat: wav\r\nMix: 1\r\n\r\n")
                      .arg(rec.action, channel, rec.base);
    if (SendAmiText(ToCp949(text)))
        return true;
    RecordingRefused(rec, U("교환기와 연결되어 있지 않습니다"));
    return false;
}

bool TAmiLink::AmiStopMonitor(const QString &channel)
{
    const auto rec = recordings_.constFind(RecordingOfChannel(channel));
    const bool mix = rec != recordings_.cend() ? rec->mix : mixMonitor_;
    const char *action = mix ? "StopMixMonitor" : "StopMonitor";
    return SendAmiText(ToCp949(QStringLiteral("Action: %1\r\nChannel: %2\r\n\r\n")
                                   .arg(QLatin1String(action), AmiHeaderText(channel))));
}

namespace {

// A header's value in a lower-cased block, found at a line start; empty when absent.
QString BlockValue(const QByteArray &block, const QByteArray &name)
{
    qsizetype at = block.startsWith(name + ": ") ? 0 : block.indexOf("\n" + name + ": ");
    if (at < 0)
        return {};
    if (at > 0)
        ++at;
    at += name.size() + 2;
    qsizetype end = block.indexOf('\n', at);
    if (end < 0)
        end = block.size();
    return QString::fromLatin1(block.mid(at, end - at)).trimmed();
}

// What the exchange's reason code of a failed originate means for the user.
QString OriginateReason(const QString &reason)
{
    if (reason == QLatin1String("3"))
        return U("전화기가 응답하지 않았습니다");
    if (reason == QLatin1String("5"))
        return U("전화기가 통화 중입니다");
    if (reason == QLatin1String("1"))
        return U("전화기가 끊었습니다");
    return U("교환기에 그 전화기가 없거나 연결할 수 없습니다");
}

} // namespace

void TAmiLink::OriginateFailed(const QString &channel, const QString &why)
{
    const QString text = U("오류 : 전화 걸기 실패 - %1 : %2").arg(channel, why);
    WriteCallTrace(QStringLiteral("\r\nami originate failed"), channel + QStringLiteral(" ") + why);
    ShowState(text, Qt::red);
    if (Events)
        Events->ShowDialState(text);
    emit DialFailed(text);
}

bool TAmiLink::HandleOriginateOutcome(const QByteArray &block)
{
    const QString id = BlockValue(block, "actionid");
    const auto pending = originates_.constFind(id);
    if (pending == originates_.cend())
        return false;
    const QString channel = *pending;
    if (block.startsWith("event: originateresponse")) {
        originates_.erase(pending);
        if (BlockValue(block, "response") == QLatin1String("success"))
            emit DialUnderWay();
        else
            OriginateFailed(channel, OriginateReason(BlockValue(block, "reason")));
        return true;
    }
    // The answer to the action: queued, or refused at once.
    if (lastResponseError_) {
        originates_.erase(pending);
        const QString message = BlockValue(block, "message");
        OriginateFailed(channel, message.isEmpty() ? OriginateReason(QString()) : message.left(80));
    }
    lastResponseError_ = false;
    return true;
}

bool TAmiLink::HandleAnswer(const QByteArray &block)
{
    // Answers arrive line by line: "response: ..." first, then the rest of the answer.
    if (block.startsWith("response: ")) {
        lastResponseError_ = block.startsWith("response: error");
        return true;
    }
    if (block.contains("actionid: tw-originate-") && HandleOriginateOutcome(block))
        return true;
    if (!block.contains("actionid: tw-monitor"))
        return false;
    const bool refused = lastResponseError_;
    lastResponseError_ = false;
    RecordingAnswered(BlockValue(block, "actionid"), refused, BlockValue(block, "message"));
    return true;
}

void TAmiLink::RecordingAnswered(const QString &action, bool refused, const QString &message)
{
    const auto found = recordings_.find(action);
    if (found == recordings_.end())
        return;
    AmiRecording &rec = *found;
    if (!refused) {
        rec.accepted = true;
        if (rec.ended) {
            FinishRecording(action); // its channel went before the answer came
            return;
        }
        if (Events)
            Events->ShowRecordState(kRecordRecording);
        return;
    }
    // Exchanges without app_monitor (Asterisk 21 on, and 18/20 as shipped) know no Monitor:
    // the same recording goes to MixMonitor, which needs the manager class "system".
    if (!rec.mix && !rec.ended && message.startsWith(QLatin1String("invalid/unknown command"))) {
        mixMonitor_ = true;
        rec.mix = true;
        WriteCallTrace(QStringLiteral("\r\nami monitor refused"), QStringLiteral("mixmonitor"));
        SendRecording(rec);
        return;
    }
    const AmiRecording gone = rec;
    recordings_.erase(found);
    if (gone.append && gone.byHand && !gone.ended && gone.call == ownCall_ && calls_.contains(gone.call)) {
        // Only MixMonitor appends, and this exchange refuses it: what the user asked to record
        // is recorded all the same, in a file of its own, which the row then names.
        WriteCallTrace(QStringLiteral("\r\nami append refused"), gone.channel + QStringLiteral(" ") + message);
        calls_[gone.call].recording.clear();
        if (RecordOwnCall(false))
            return;
    }
    if (gone.ended) {
        // The channel hung up first: nothing was lost, though the call has no file (should it
        // come back to the extension, that part is recorded afresh).
        if (!gone.append && calls_.contains(gone.call) && calls_[gone.call].recordBase.isEmpty())
            calls_[gone.call].recordRefused = true;
        return;
    }
    RecordingRefused(gone, message);
}

void TAmiLink::RecordingRefused(const AmiRecording rec, const QString &message)
{
    // No recording was made: the row names no file, no job is filed, and the user is told.
    recordings_.remove(rec.action);
    if (calls_.contains(rec.call)) {
        AmiCall &call = calls_[rec.call];
        if (call.recording == rec.action)
            call.recording.clear();
        // A recording on at the end of the call's file that was refused leaves the first part
        // as it is; a call's first recording refused leaves it without one.
        if (!rec.append && call.recordBase.isEmpty())
            call.recordRefused = true;
    }
    if (rec.call.isEmpty() && State.monitoredChannel == rec.channel)
        ResetAmiCallState(4);
    WriteCallTrace(QStringLiteral("\r\nami recording refused"), rec.channel + QStringLiteral(" ") + message);
    ShowState(U("오류 : 교환기가 녹취를 거부했습니다 - %1").arg(message.isEmpty() ? rec.channel : message.left(80)), Qt::red);
    if (Events)
        Events->ShowRecordState(kRecordRefused);
}

QString TAmiLink::RecordingOfChannel(const QString &channel) const
{
    if (channel.isEmpty())
        return {};
    for (const AmiRecording &rec : recordings_)
        if (rec.channel == channel)
            return rec.action;
    return {};
}

QString TAmiLink::TakeUncertainRecording(const QString &channel)
{
    const auto found = uncertain_.find(channel);
    if (found == uncertain_.end())
        return {};
    AmiRecording rec = *found;
    uncertain_.erase(found);
    rec.accepted = true;
    rec.ended = false;
    recordings_.insert(rec.action, rec);
    if (calls_.contains(rec.call) && calls_[rec.call].recording.isEmpty())
        calls_[rec.call].recording = rec.action;
    if (rec.call.isEmpty()) {
        State.monitoredChannel = rec.channel;
        State.monitoredUniqueId = rec.uniqueid;
        State.monitorFileBase = rec.base;
    }
    return rec.action;
}

bool TAmiLink::RecordingLive(const QString &action) const
{
    return !action.isEmpty() && recordings_.contains(action) && !recordings_.value(action).ended;
}

void TAmiLink::FinishRecording(const QString &action)
{
    const auto found = recordings_.find(action);
    if (found == recordings_.end())
        return;
    if (!found->accepted) {
        // The exchange has not answered yet: its answer says whether a file was made.
        found->ended = true;
        return;
    }
    const AmiRecording rec = *found;
    recordings_.erase(found);
    if (!rec.base.isEmpty()) {
        SetCallRecFileBySid(rec.rowSid, rec.rowChannel, rec.base + QStringLiteral(".wav"));
        // The merge program fetches the recording from the exchange; a file that grew after
        // its job was filed keeps one job, due from now, so that it is fetched whole.
        const bool merge = CurrentCtiSettings().cti_is_rec_downpath == 1;
        if (rec.append || rec.refile)
            RefileRecordingJob(merge ? QStringLiteral("MERGE_") : QStringLiteral("DOWN_"), rec.base,
                               QDateTime::currentDateTime());
        else if (merge)
            FileMergeJob(rec.base);
        else
            FileDownloadJob(rec.base);
        if (calls_.contains(rec.call) && calls_[rec.call].recordBase.isEmpty())
            calls_[rec.call].recordBase = rec.base;
    }
    if (calls_.contains(rec.call) && calls_[rec.call].recording == rec.action)
        calls_[rec.call].recording.clear();
    if (rec.call.isEmpty() && State.monitoredChannel == rec.channel)
        ResetAmiCallState(4);
    bool another = false;
    for (const AmiRecording &other : std::as_const(recordings_))
        another = another || other.accepted;
    // Another call of the extension is still recorded (the one on hold, say): the panel shows it.
    if (Events)
        Events->ShowRecordState(another ? kRecordRecording : kRecordIdle);
}

void TAmiLink::FinishRecordingsOf(const QString &channel)
{
    for (QString action; !(action = RecordingOfChannel(channel)).isEmpty();) {
        const bool pending = !recordings_.value(action).accepted;
        FinishRecording(action);
        if (pending)
            break; // it waits for the exchange's answer
    }
}

bool TAmiLink::RecordOwnCall(bool onto)
{
    if (calls_.contains(ownCall_)) {
        AmiCall &call = calls_[ownCall_];
        if (RecordingLive(call.recording))
            return false;
        const AmiLeg *phone = nullptr;
        for (const AmiLeg &leg : legs_) {
            if (!leg.own || !leg.answered || leg.rowCall != ownCall_)
                continue;
            // A queue's local half goes at the optimisation: the phone's own channel stays.
            if (!phone || phone->channel.startsWith(QLatin1String("local/")))
                phone = &leg;
        }
        if (!phone)
            return false;
        const AmiLeg caller = CallerOf(call, AmiLeg());
        call.userStopped = false;
        // A call whose row already names a file (recorded before it was stopped, or before it
        // was parked) is recorded on at that file's end: the row keeps one name for all of it.
        call.recording = StartRecording(call.linkedid, phone->uniqueid, caller.number, ChannelNumber(phone->channel),
                                        phone->channel, call.rowSid, call.rowChannel,
                                        onto ? call.recordBase : QString());
        if (call.recording.isEmpty())
            return false;
        recordings_[call.recording].byHand = true;
        return true;
    }
    if (State.own.channel.isEmpty())
        return false;
    return AmiMonitor(State.own.uniqueid, State.calling.number, State.called.number, State.own.channel);
}

bool TAmiLink::StopOwnRecording()
{
    // The current call's recording, else the one running.
    QString action = calls_.value(ownCall_).recording;
    if (!RecordingLive(action)) {
        action.clear();
        for (const AmiRecording &rec : std::as_const(recordings_))
            if (!rec.ended && (action.isEmpty() || rec.accepted))
                action = rec.action;
    }
    if (action.isEmpty())
        return false;
    const AmiRecording &rec = recordings_[action];
    if (calls_.contains(rec.call))
        calls_[rec.call].userStopped = true;
    return AmiStopMonitor(rec.channel);
}

void TAmiLink::ShowState(const QString &text, const QColor &colour)
{
    if (Events)
        Events->ShowState(text, colour);
}

bool TAmiLink::IsOwnChannel(const QString &channel) const
{
    if (channel.isEmpty())
        return false;
    if (channel.contains(State.ownPrefix))
        return true;
    // A queue or ring group rings its members through local channels: the half that is
    // dialled ("local/201@from-queue-0000000c;1") stands for the extension.
    const QString own = CurrentCtiSettings().cti_keyphoneno.trimmed().toLower();
    return !own.isEmpty() && channel.startsWith(QLatin1String("local/") + own + u'@') && channel.endsWith(QLatin1String(";1"));
}

void TAmiLink::ResetAmiCallState(int part)
{
    if (part == 0)
        State = AmiCallState();
    if (part == 1)
        State.own = AmiSide(), State.ownAnswered = false, State.rowOid.clear(), State.rowStart.clear();
    if (part == 2)
        State.calling = AmiSide();
    if (part == 3)
        State.called = AmiSide();
    if (part == 4)
        State.monitoredChannel.clear(), State.monitoredUniqueId.clear(), State.monitorFileBase.clear();
    State.ownPrefix = QStringLiteral("sip/%1-").arg(CurrentCtiSettings().cti_keyphoneno.trimmed().toLower());
}

void TAmiLink::HandleBlock(const QByteArray &block)
{
    AmiEventRecord r = ParseAmiBlock(block);
    if (r.raw.isEmpty())
        return;
    if (awaitingChallenge_ && block.contains("challenge: ")) {
        awaitingChallenge_ = false;
        const int at = block.indexOf("challenge: ") + 11;
        QByteArray challenge = block.mid(at, block.indexOf('\n', at) - at).trimmed();
        const CtiSettings &cti = CurrentCtiSettings();
        SendAmiText(ToCp949(QStringLiteral("Action: Login\r\nAuthType: MD5\r\nUsername: %1\r\nKey: ")
                                .arg(AmiHeaderText(cti.cti_mypbx_id)))
                    + AmiMd5Key(challenge, ToCp949(cti.cti_mypbx_pwd)) + "\r\n\r\n");
        return;
    }
    if (block.startsWith("event: originateresponse")) {
        HandleOriginateOutcome(block);
        return;
    }
    if (r.blockClass != 0 && HandleAnswer(block))
        return;
    if (r.blockClass == 0) {
        if (r.loginResult == QLatin1String("200")) {
            loginTimeout_->stop();
            idleTimer_->start(KeepAliveIdleMs);
            loggedIn_ = true;
            retryMs_ = ConnectIntervalMs;
            ShowState(U("AMI IP-PBX 로그인 성공"));
            // The record button is there for the calls to come.
            if (Events)
                Events->ShowRecordState(kRecordStopped);
            emit LoggedIn();
        } else {
            // A refused login: a clear state, then a new attempt after a growing pause (the
            // disconnect handler schedules it).
            CurrentCtiSettings().is_open = 0;
            refused_ = true;
            ShowState(U("오류 : MyPBX IP-PBX 로그인 실패"), Qt::red);
            emit LoginRefused();
            socket_->abort();
            if (!connectTimer_->isActive())
                ScheduleReconnect();
        }
        return;
    }
    if (r.flag != 3)
        return;
    if (IsCallModelEvent(r)) {
        HandleCallEvent(r);
        return;
    }
    ClassifyAmiEvent(r);
    const QString &subevent = r.H(AmiHeader::subevent);
    const QString &channel = r.H(AmiHeader::channel);
    bool track = false;
    switch (r.kind) {
    case 0:
        if (subevent == QLatin1String("end")) {
            if (!channel.isEmpty() && (channel == State.calling.channel || channel == State.called.channel))
                HandleAmiCallEnd(r);
            else
                ClearAmiExtension(r.H(AmiHeader::uniqueid), QString(), true);
            if (Events)
                Events->FreeTrunkChannel(channel);
        } else if (IsOwnChannel(r.H(AmiHeader::channel1)) || IsOwnChannel(r.H(AmiHeader::channel2))) {
            HandleAmiOwnCall(r);
            track = true;
        } else {
            track = true; // calls of other extensions: kept for passed-on calls
        }
        break;
    case 11:
        if (IsOwnChannel(r.H(AmiHeader::channel1)) || IsOwnChannel(r.H(AmiHeader::channel2))) {
            HandleAmiOwnCall(r);
            track = true;
        }
        break;
    case 12:
        if (Events && IsOwnChannel(channel))
            Events->RingingStopped(); // the own phone no longer rings, whatever ended it
        trunkChannels_.remove(channel);
        ClearAmiExtension(QString(), channel, true);
        track = true;
        break;
    case 10:
        // A recording asked for on a connection cut before its answer: the exchange took it.
        if (!channel.isEmpty() && channel != State.monitoredChannel)
            TakeUncertainRecording(channel);
        if (!channel.isEmpty() && channel == State.monitoredChannel)
            HandleAmiCallEnd(r);
        track = true;
        break;
    case 14:
        // The exchange calls the own phone for a dial-pad call: it is under way.
        if (!originates_.isEmpty() && IsOwnChannel(channel))
            emit DialUnderWay();
        if (IsTrunkContext(r.H(AmiHeader::context)) && !channel.isEmpty()) {
            // Channels whose hang-ups never came must not grow the set for good.
            if (trunkChannels_.size() >= kChannelMemoryCap)
                trunkChannels_.clear();
            trunkChannels_.insert(channel);
        }
        RecordTrunkChannel(r);
        break;
    default:
        break;
    }
    if (track && subevent != QLatin1String("end") && r.state != 17)
        TrackAmiExtension(r);
}

void TAmiLink::ClassifyAmiEvent(AmiEventRecord &r)
{
    const QString &event = r.H(AmiHeader::event);
    if (event == QLatin1String("dial"))
        r.kind = 0;
    else if (event == QLatin1String("bridge"))
        r.kind = 11;
    else if (event == QLatin1String("monitorstart") || event == QLatin1String("monitorstop"))
        r.kind = 10;
    else if (event == QLatin1String("hangup"))
        r.kind = 12;
    else if (event == QLatin1String("newchannel"))
        r.kind = 14;
    else
        r.kind = 19;
    if (event == QLatin1String("monitorstart") && !State.own.channel.isEmpty()
        && r.H(AmiHeader::channel) == State.own.channel) {
        r.monitoredUniqueId = r.H(AmiHeader::uniqueid);
        State.monitoredChannel = r.H(AmiHeader::channel);
        State.monitoredUniqueId = r.H(AmiHeader::uniqueid);
    }
    Agree(r.H(AmiHeader::channel1), r.H(AmiHeader::channel));
    Agree(r.H(AmiHeader::uniqueid1), r.H(AmiHeader::uniqueid));
    Agree(r.H(AmiHeader::channel2), r.H(AmiHeader::destination));
    Agree(r.H(AmiHeader::uniqueid2), r.H(AmiHeader::destuniqueid));

    const QString &c1 = r.H(AmiHeader::channel1);
    const QString &c2 = r.H(AmiHeader::channel2);
    if (IsOwnChannel(c1))
        r.direction = IsTrunk(c2) ? 2 : 1;
    else if (IsOwnChannel(c2))
        r.direction = IsTrunk(c1) ? 3 : 0;
    else
        r.direction = IsTrunk(c1) ? 3 : (IsTrunk(c2) ? 2 : 0);

    QString &id1 = r.H(AmiHeader::callerid1);
    QString &id2 = r.H(AmiHeader::callerid2);
    switch (r.kind) {
    case 0: {
        Agree(id1, r.H(AmiHeader::calleridnum));
        QString dialled = DialledNumber(r);
        Agree(id2, dialled);
        r.callingNumber = id1;
        r.calledNumber = id2;
        if (id1.size() == 3 || id1.size() == 4)
            r.callingNumber = MapExtensionToCaller(id1);
        const QString &sub = r.H(AmiHeader::subevent);
        if (sub == QLatin1String("begin")) {
            r.state = 1;
        } else if (sub == QLatin1String("end")) {
            const QString &status = r.H(AmiHeader::dialstatus);
            if (status == QLatin1String("cancel"))
                r.state = 5;
            else if (status == QLatin1String("answer"))
                r.state = 2;
            else if (status == QLatin1String("noanswer"))
                r.state = 6;
        } else {
            r.kind = 19;
        }
        break;
    }
    case 11:
        r.state = r.H(AmiHeader::bridgestate) == QLatin1String("link") ? 2 : 16;
        r.callingNumber = id1;
        r.calledNumber = id2;
        if (r.direction != 2) {
            if (id1.size() == 3 || id1.size() == 4)
                r.callingNumber = MapExtensionToCaller(id1);
            else if (id1.size() >= 7)
                r.callingNumber = GetPhoneDigits(id1);
            const QString head = id2.left(3);
            if (head < QLatin1String("100") || head >= QLatin1String("600"))
                r.state = 17;
        }
        break;
    case 10:
        r.state = event == QLatin1String("monitorstart") ? 12 : 13;
        break;
    case 14:
        if (IsTrunkContext(r.H(AmiHeader::context)))
            r.H(AmiHeader::exten) = ReformPhoneNumber(r.H(AmiHeader::exten));
        break;
    default:
        break;
    }
    if ((r.kind >= 1 && r.kind <= 9) || r.kind == 13 || r.kind == 19)
        r.kind = 13;
}

QString TAmiLink::MapExtensionToCaller(const QString &callerid1) const
{
    for (const AmiExtensionRow &row : Extensions) {
        if (row.key.isEmpty())
            break;
        if (row.key == callerid1)
            return row.firstCaller.size() > 4 ? row.firstCaller : callerid1;
    }
    return callerid1;
}

bool TAmiLink::ExtensionHeld(const QString &callerid2) const
{
    const QString key = GetDigits(callerid2);
    for (const AmiExtensionRow &row : Extensions) {
        if (row.key.isEmpty())
            break;
        if (row.key == key && !row.firstCaller.isEmpty())
            return true;
    }
    return false;
}

void TAmiLink::StoreAmiCallSides(AmiEventRecord &r, bool ownIsCalled)
{
    Agree(State.calling.number, r.H(AmiHeader::callerid1));
    Agree(State.calling.channel, r.H(AmiHeader::channel1));
    Agree(State.calling.uniqueid, r.H(AmiHeader::uniqueid1));
    Agree(State.called.number, r.H(AmiHeader::callerid2));
    Agree(State.called.channel, r.H(AmiHeader::channel2));
    Agree(State.called.uniqueid, r.H(AmiHeader::uniqueid2));
    State.own = ownIsCalled ? State.called : State.calling;
}

void TAmiLink::HandleAmiOwnCall(AmiEventRecord &r)
{
    const CtiSettings &cti = CurrentCtiSettings();
    const bool dial = r.kind == 0;
    // The row the engine has just handed to the writer, for its end when the call ends.
    const auto noteRow = [this, &r] {
        if (Dm && State.rowOid.isEmpty() && !Dm->CurrentCallRecord.OID.isEmpty()
            && Dm->CurrentCallRecord.CALLERSID == r.H(AmiHeader::uniqueid1)) {
            State.rowOid = Dm->CurrentCallRecord.OID;
            State.rowStart = Dm->CurrentCallRecord.CSTIME;
        }
    };
    if (r.direction == 0 || r.direction == 3) {
        if (dial && State.own.channel.isEmpty())
            StoreAmiCallSides(r, true);
        if (r.state == 1 || r.state == 16) {
            // A call of the connection before this one (its unlink, say) does not ring again.
            if (!ExtensionHeld(r.H(AmiHeader::callerid2)) && !cutSids_.contains(r.H(AmiHeader::uniqueid1)))
                PostAmiRing(r), noteRow();
        } else if (r.state == 2) {
            if (!dial && State.own.channel.isEmpty())
                StoreAmiCallSides(r, true);
            State.ownAnswered = true;
            if (const auto cut = cutSids_.find(r.H(AmiHeader::uniqueid1)); cut != cutSids_.end()) {
                // A call that rang before the link was cut: it goes on in its row.
                State.rowOid = cut->rowOid;
                State.rowStart = cut->rowStart;
                cutSids_.erase(cut);
            } else if (!ExtensionHeld(r.H(AmiHeader::callerid2))) {
                PostAmiRing(r), noteRow();
            }
            if (cti.auto_recording == 1 && State.called.channel == r.H(AmiHeader::channel2) && r.callingNumber.size() > 4)
                AmiMonitor(State.own.uniqueid, r.H(AmiHeader::callerid1), r.H(AmiHeader::callerid2), State.own.channel);
            else if (Events)
                Events->ShowRecordState(kRecordNotStarted); // answered: recording is the user's to start
            if (Events)
                Events->RingingStopped(); // also the sound of a ring posted only now
        } else if (r.state == 17) {
            State.ownAnswered = true;
            if (Events)
                Events->RingingStopped();
            if (cti.auto_recording == 1 && r.callingNumber.size() > 4)
                AmiMonitor(State.own.uniqueid, r.H(AmiHeader::callerid1), r.H(AmiHeader::callerid2), State.own.channel);
            else if (cti.auto_recording != 1 && Events)
                Events->ShowRecordState(kRecordNotStarted);
        }
        return;
    }
    if (r.direction == 1 || r.direction == 2) {
        if (dial && State.own.channel.isEmpty())
            StoreAmiCallSides(r, false);
        if (r.state == 1) {
            if (!(r.direction == 1 && cti.cti_is_in2in_skip == 1) && Events)
                Events->OutgoingCall(r.calledNumber, AmiCallSides(r)), noteRow();
        } else if (r.state == 2) {
            if (cti.auto_recording == 1 && State.calling.channel == r.H(AmiHeader::channel1)) {
                if (r.direction == 2)
                    AmiMonitor(State.own.uniqueid, r.H(AmiHeader::callerid1), r.H(AmiHeader::callerid2), State.own.channel);
            } else if (Events) {
                Events->ShowRecordState(kRecordNotStarted);
            }
            State.ownAnswered = true;
            if (Dm)
                Dm->CurrentCallRecord.GUBUN = U("통화");
        }
    }
}

void TAmiLink::PostAmiRing(const AmiEventRecord &r)
{
    CtiSettings &cti = CurrentCtiSettings();
    CtiEventRecord event(' ');
    event.SetLine('1');
    event.SetCommand('I');
    event.SetTime(QDateTime::currentDateTime());
    // A call passed on by an extension carries the extension as its caller id; with
    // cti_recall_popup the outside number the link worked out is the one shown and looked up.
    QString number = r.H(AmiHeader::callerid1).trimmed();
    if (cti.cti_recall_popup == 1 && r.callingNumber.trimmed().size() > 4)
        number = r.callingNumber.trimmed();
    // A call from outside without a caller id is the withheld number: an unknown caller, logged
    // and shown as one. Any other id of an outside caller stays as it came.
    const bool outside = CallerIsOutside(r);
    if (outside && IsNoCallerId(number))
        number = QStringLiteral("anonymous");
    event.SetText(CtiField::str, number.size() >= 3 ? number : QStringLiteral("P"));
    const QString caller = cti.cti_recall_popup == 1 ? r.callingNumber.trimmed() : r.H(AmiHeader::callerid1).trimmed();
    event.SetText(CtiField::caller, ReformPhoneNumber(caller));
    event.SetText(CtiField::callee, ReformPhoneNumber(r.H(AmiHeader::callerid2).trimmed()));
    event.SetText(CtiField::caller_sid, r.H(AmiHeader::uniqueid1).trimmed());
    event.SetText(CtiField::callee_sid, r.H(AmiHeader::uniqueid2).trimmed());
    if (Events) {
        const QString trunk = Events->TrunkOfChannel(r.H(AmiHeader::channel));
        if (!trunk.isEmpty())
            event.SetText(CtiField::trunk_num, trunk);
    }
    cti.cti_is_memory = 1;
    if (Events) {
        CallSides sides = AmiCallSides(r);
        sides.outside = outside;
        Events->Ring(event, &sides);
    }
}

void TAmiLink::TrackAmiExtension(const AmiEventRecord &r)
{
    const QString &id2 = r.H(AmiHeader::callerid2);
    if (r.direction == 2 || id2.size() < 3)
        return;
    const QString key = GetDigits(id2);
    AmiExtensionRow *row = nullptr;
    for (AmiExtensionRow &e : Extensions) {
        if (e.key == key || e.key.isEmpty()) {
            row = &e;
            break;
        }
    }
    if (!row || !row->firstCaller.isEmpty())
        return; // a full table keeps what it holds
    row->direction = r.direction;
    row->kind = r.kind;
    row->state = r.state;
    row->firstCaller = r.callingNumber;
    row->callerid1 = r.H(AmiHeader::callerid1);
    row->callerid2 = id2;
    row->channel1 = r.H(AmiHeader::channel1);
    row->channel2 = r.H(AmiHeader::channel2);
    row->uniqueid1 = r.H(AmiHeader::uniqueid1);
    row->uniqueid2 = r.H(AmiHeader::uniqueid2);
    row->key = key;
}

void TAmiLink::ClearAmiExtension(const QString &uniqueid, const QString &channel, bool callers)
{
    // Rows are used from the top; freeing one must not end the table early, so the rows
    // after a freed one move up.
    int kept = 0;
    for (int i = 0; i < kAmiExtensionRows && !Extensions[size_t(i)].key.isEmpty(); ++i) {
        AmiExtensionRow &row = Extensions[size_t(i)];
        const bool hit = !channel.isEmpty() ? row.channel2 == channel
                                            : (!uniqueid.isEmpty() && (row.uniqueid1 == uniqueid || row.uniqueid2 == uniqueid));
        if (hit && callers)
            continue;
        if (hit) {
            row.callerid1.clear(), row.callerid2.clear(), row.channel1.clear(), row.channel2.clear();
            row.uniqueid1.clear(), row.uniqueid2.clear();
            row.direction = row.kind = row.state = -1;
        }
        Extensions[size_t(kept++)] = row;
    }
    for (int i = kept; i < kAmiExtensionRows && !Extensions[size_t(i)].key.isEmpty(); ++i)
        Extensions[size_t(i)] = AmiExtensionRow();
}

void TAmiLink::RecordTrunkChannel(const AmiEventRecord &r)
{
    if (!IsTrunkContext(r.H(AmiHeader::context)) || !Events)
        return;
    const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 0;
    const QString trunk = FormatPhoneDigits(GetDigits(r.H(AmiHeader::exten)), kPhoneModeOther, autoform).trimmed();
    Events->NoteTrunkChannel(trunk, r.H(AmiHeader::channel), r.H(AmiHeader::uniqueid), r.H(AmiHeader::calleridnum));
}

void TAmiLink::HandleAmiCallEnd(const AmiEventRecord &r)
{
    if (r.kind == 0 || r.kind == 11) {
        if (Events)
            Events->RingingStopped();
        const char *word = r.state == 2 ? "통화" : r.state == 5 ? "취소" : r.state == 6 ? "부재" : "기타";
        SetCallResultBySid(r.H(AmiHeader::uniqueid), U(word));
        CloseRow(r.H(AmiHeader::uniqueid), State.rowOid, State.rowStart);
        // The call is over: its extension must ring for the next caller.
        ClearAmiExtension(r.H(AmiHeader::uniqueid), QString(), true);
        ResetAmiCallState(1);
        ResetAmiCallState(2);
        ResetAmiCallState(3);
        // Its recording ends with it; the exchange stops it with the channel.
        const QString action = RecordingOfChannel(State.monitoredChannel);
        if (RecordingLive(action)) {
            AmiStopMonitor(State.monitoredChannel);
            FinishRecording(action);
        }
        return;
    }
    if (r.kind == 10 && r.H(AmiHeader::channel) == State.monitoredChannel) {
        const QString action = RecordingOfChannel(State.monitoredChannel);
        if (r.state == 12) {
            if (recordings_.contains(action))
                recordings_[action].accepted = true;
            if (Events)
                Events->ShowRecordState(kRecordRecording);
        } else if (!action.isEmpty()) {
            FinishRecording(action);
        } else {
            ResetAmiCallState(4);
        }
        return;
    }
    if (r.kind == 12)
        ClearAmiExtension(r.H(AmiHeader::uniqueid), r.H(AmiHeader::channel), false);
}

// ---------------------------------------------------------------- the calls of the newer exchanges

namespace {

// The result word of a dial of the own extension that ended unanswered.
const char *UnansweredWord(const QString &dialStatus)
{
    if (dialStatus == QLatin1String("cancel"))
        return "취소";
    if (dialStatus == QLatin1String("noanswer"))
        return "부재";
    return "기타";
}

// Extensions are numbered with three or four digits; a longer number is outside.
constexpr int kExtensionDigitsMax = 4;

} // namespace

bool TAmiLink::IsCallModelEvent(const AmiEventRecord &r)
{
    const QString &event = r.H(AmiHeader::event);
    static const QStringList newer = {QStringLiteral("dialbegin"),   QStringLiteral("dialend"),
                                      QStringLiteral("bridgeenter"), QStringLiteral("bridgeleave"),
                                      QStringLiteral("bridgedestroy"), QStringLiteral("mixmonitorstart"),
                                      QStringLiteral("mixmonitorstop"), QStringLiteral("dialstate"),
                                      QStringLiteral("attendedtransfer"), QStringLiteral("blindtransfer"),
                                      QStringLiteral("hold"),        QStringLiteral("unhold")};
    return newer.contains(event) || !r.H(AmiHeader::linkedid).isEmpty();
}

bool TAmiLink::HoldsCallState() const
{
    return !calls_.isEmpty() || !legs_.isEmpty() || !callBridges_.isEmpty() || !ownCall_.isEmpty()
        || !State.own.channel.isEmpty() || !State.calling.channel.isEmpty() || !State.called.channel.isEmpty()
        || !State.monitoredChannel.isEmpty() || !Extensions[0].key.isEmpty();
}

AmiLeg &TAmiLink::TakeLeg(const QString &uniqueid, const QString &channel, const QString &linkedid, const QString &number)
{
    if (legs_.size() > kChannelMemoryCap && !legs_.contains(uniqueid)) {
        // Channels whose hang-ups never came: nothing of them may hold the calls to come.
        calls_.clear();
        legs_.clear();
        callBridges_.clear();
        ownCall_.clear();
    }
    auto found = legs_.find(uniqueid);
    if (found == legs_.end()) {
        AmiLeg leg;
        leg.uniqueid = uniqueid;
        leg.call = linkedid.isEmpty() ? uniqueid : linkedid;
        const bool known = calls_.contains(leg.call);
        AmiCall &call = calls_[leg.call];
        call.linkedid = leg.call;
        call.legs << uniqueid;
        if (!known) {
            if (const auto cut = cutCalls_.find(leg.call); cut != cutCalls_.end()) {
                call.row = cut->row;
                call.rowSid = cut->rowSid;
                call.rowChannel = cut->rowChannel;
                call.rowOid = cut->rowOid;
                call.rowStart = cut->rowStart;
                call.written = cut->written;
                call.ownAnswered = cut->ownAnswered;
                call.recordDecided = cut->recordDecided;
                call.recordBase = cut->recordBase;
                call.recordedLegs = cut->recordedLegs;
                call.recordRefused = cut->recordRefused;
                call.userStopped = cut->userStopped;
                cutCalls_.erase(cut);
            }
        }
        found = legs_.insert(uniqueid, leg);
    }
    AmiLeg &leg = *found;
    if (leg.channel.isEmpty() && !channel.isEmpty()) {
        leg.channel = channel;
        leg.own = IsOwnChannel(channel);
    }
    if (leg.number.isEmpty())
        leg.number = number;
    return leg;
}

void TAmiLink::HandleCallEvent(AmiEventRecord &r)
{
    const QString &event = r.H(AmiHeader::event);
    const QString &uniqueid = r.H(AmiHeader::uniqueid);
    if (event == QLatin1String("dialbegin")) {
        CallDialBegin(r);
    } else if (event == QLatin1String("dialend")) {
        CallDialEnd(r);
    } else if (event == QLatin1String("bridgeenter")) {
        CallBridgeEnter(r);
    } else if (event == QLatin1String("bridgeleave")) {
        const QString bridge = r.H(AmiHeader::bridgeuniqueid);
        auto members = callBridges_.find(bridge);
        if (members != callBridges_.end()) {
            members->removeAll(uniqueid);
            if (members->isEmpty())
                callBridges_.erase(members);
        }
    } else if (event == QLatin1String("bridgedestroy")) {
        callBridges_.remove(r.H(AmiHeader::bridgeuniqueid));
    } else if (event == QLatin1String("hangup")) {
        CallHangup(r);
    } else if (event == QLatin1String("newchannel")) {
        if (uniqueid.isEmpty())
            return;
        AmiLeg &leg = TakeLeg(uniqueid, r.H(AmiHeader::channel), r.H(AmiHeader::linkedid), r.H(AmiHeader::calleridnum));
        leg.trunk = IsTrunkContext(r.H(AmiHeader::context));
        const bool own = leg.own;
        // The exchange calls the own phone for a dial-pad call: it is under way.
        if (!originates_.isEmpty() && own)
            emit DialUnderWay();
        RecordTrunkChannel(r);
    } else if (event.endsWith(QLatin1String("monitorstart")) || event.endsWith(QLatin1String("monitorstop"))) {
        CallMonitor(r, event.endsWith(QLatin1String("start")));
    } else if (event == QLatin1String("hold") || event == QLatin1String("unhold")) {
        CallHold(r, event == QLatin1String("hold"));
    }
}

void TAmiLink::CallHold(const AmiEventRecord &r, bool held)
{
    // A phone with line keys holds one call to take up another and goes back to it: the record
    // buttons act on the call it talks in, not on the one answered last.
    const auto found = legs_.find(r.H(AmiHeader::uniqueid));
    if (found == legs_.end() || !found->own)
        return;
    found->held = held;
    const QString call = found->rowCall;
    const QString before = ownCall_;
    if (!held && found->answered && calls_.contains(call))
        ownCall_ = call;
    else if (held && ownCall_ == call)
        ownCall_ = TalkingOwnCall();
    if (ownCall_ != before)
        ShowOwnCallRecording();
}

QString TAmiLink::TalkingOwnCall() const
{
    QString held;
    for (const AmiLeg &leg : legs_) {
        if (!leg.own || !leg.answered || leg.rowCall.isEmpty() || !calls_.contains(leg.rowCall))
            continue;
        if (!leg.held)
            return leg.rowCall;
        held = leg.rowCall;
    }
    return held;
}

void TAmiLink::ShowOwnCallRecording()
{
    if (!Events || ownCall_.isEmpty())
        return;
    const auto rec = recordings_.constFind(calls_.value(ownCall_).recording);
    const bool recorded = rec != recordings_.cend() && rec->accepted && !rec->ended;
    Events->ShowRecordState(recorded ? kRecordRecording : kRecordNotStarted);
}

bool TAmiLink::IsOutsideDial(const AmiEventRecord &r) const
{
    // Decided from what the exchange says, never from what its admin named a trunk: a number
    // longer than the extensions, a channel of a trunk's context, "number@trunk", or
    // "peer/number" through a named peer.
    if (DialledNumber(r).size() > kExtensionDigitsMax || IsTrunkContext(r.H(AmiHeader::destcontext)))
        return true;
    if (r.H(AmiHeader::destchannel).startsWith(QLatin1String("local/")))
        return false;
    QString dialstring = r.H(AmiHeader::dialstring);
    static const QStringList techs = {QStringLiteral("sip"),   QStringLiteral("pjsip"), QStringLiteral("iax2"),
                                      QStringLiteral("dahdi"), QStringLiteral("local"), QStringLiteral("motif")};
    if (const qsizetype slash = dialstring.indexOf(u'/'); slash > 0 && techs.contains(dialstring.left(slash)))
        dialstring = dialstring.mid(slash + 1);
    const QStringList parts = dialstring.split(u'/');
    if (parts.size() == 1)
        return dialstring.contains(u'@') && !DialPartNumber(dialstring).isEmpty();
    const QString &peer = parts.first();
    return DialPartNumber(peer).isEmpty() && !peer.contains(u'@') && !peer.contains(u':')
        && !DialPartNumber(parts.last()).isEmpty();
}

bool TAmiLink::CallerIsOutside(const AmiEventRecord &r) const
{
    // What the exchange says of the caller's channel: opened by a trunk's context, or of a
    // trunk's technology; never the length of its caller id, which a call without one lacks.
    const auto leg = legs_.constFind(r.H(AmiHeader::uniqueid1));
    if (leg != legs_.cend() && leg->trunk)
        return true;
    const QString &channel = r.H(AmiHeader::channel1);
    return !channel.isEmpty() && (trunkChannels_.contains(channel) || IsTrunk(channel));
}

QString TAmiLink::OutsideCallerOf(const QString &extension, const QString &exceptCall) const
{
    // A call an extension passes on names the extension as its caller: the outside number
    // is that of another call the extension is on.
    for (auto call = calls_.cbegin(); call != calls_.cend(); ++call) {
        if (call.key() == exceptCall || call->legs.isEmpty())
            continue;
        bool onIt = false;
        for (const QString &id : call->legs) {
            const AmiLeg &leg = legs_[id];
            onIt = onIt || leg.number == extension || ChannelNumber(leg.channel) == extension;
        }
        const QString first = legs_.value(call->legs.first()).number;
        if (onIt && first.size() > kExtensionDigitsMax)
            return first;
    }
    return {};
}

void TAmiLink::RingOwnCall(AmiCall &call, const AmiLeg &caller, AmiLeg &own)
{
    AmiEventRecord r;
    r.kind = 0;
    r.state = 1;
    r.H(AmiHeader::channel) = caller.channel;
    r.H(AmiHeader::channel1) = caller.channel;
    r.H(AmiHeader::uniqueid1) = caller.uniqueid;
    r.H(AmiHeader::callerid1) = caller.number;
    r.H(AmiHeader::channel2) = own.channel;
    r.H(AmiHeader::uniqueid2) = own.uniqueid;
    r.H(AmiHeader::callerid2) = ChannelNumber(own.channel).isEmpty() ? own.number : ChannelNumber(own.channel);
    r.callingNumber = caller.number;
    r.calledNumber = r.H(AmiHeader::callerid2);
    if (caller.number.size() == 3 || caller.number.size() == 4) {
        const QString outside = OutsideCallerOf(caller.number, call.linkedid);
        if (!outside.isEmpty())
            r.callingNumber = outside;
    }
    call.row = 1;
    call.rowSid = caller.uniqueid;
    call.rowChannel = caller.channel;
    own.rowCall = call.linkedid;
    PostAmiRing(r);
    NoteRow(call);
}

void TAmiLink::CallDialBegin(const AmiEventRecord &r)
{
    const QString &sourceId = r.H(AmiHeader::uniqueid);
    const QString &destId = r.H(AmiHeader::destuniqueid);
    if (sourceId.isEmpty() || destId.isEmpty())
        return;
    const QString linkedid = r.H(AmiHeader::linkedid);
    AmiLeg &source = TakeLeg(sourceId, r.H(AmiHeader::channel), linkedid, r.H(AmiHeader::calleridnum));
    source.dialling = true;
    // A link that came up after the caller's channel was made still hears its context here.
    if (IsTrunkContext(r.H(AmiHeader::context)))
        source.trunk = true;
    const QString callId = source.call;
    AmiLeg &dest = TakeLeg(destId, r.H(AmiHeader::destchannel), callId, DialledNumber(r));
    dest.dialled = true;
    dest.ringing = true;
    const AmiLeg sourceCopy = legs_.value(sourceId);
    AmiCall &call = calls_[callId];
    if (dest.own) {
        if (call.row == 0) {
            // The call's first channel is its caller (the trunk, or the extension that passes
            // it on), whichever local half or queue round dials the own phone.
            const AmiLeg caller = legs_.value(call.legs.value(0), sourceCopy);
            RingOwnCall(call, caller.uniqueid.isEmpty() ? sourceCopy : caller, dest);
        } else if (call.row == 1) {
            dest.rowCall = callId; // another phone of the extension, or the next round
        }
        return;
    }
    if (!sourceCopy.own || call.row != 0)
        return;
    AmiLeg &own = legs_[sourceId];
    own.rowCall = callId;
    call.rowSid = sourceId;
    call.rowChannel = own.channel;
    const bool outside = IsOutsideDial(r);
    if (!outside && CurrentCtiSettings().cti_is_in2in_skip == 1) {
        call.row = 3;
        return;
    }
    call.row = 2;
    CallSides sides;
    sides.callerId = own.number;
    sides.calleeId = DialledNumber(r);
    sides.callerSid = sourceId;
    sides.calleeSid = destId;
    sides.callerChannel = own.channel;
    sides.calleeChannel = r.H(AmiHeader::destchannel);
    if (Events)
        Events->OutgoingCall(sides.calleeId, sides);
    NoteRow(calls_[callId]);
}

void TAmiLink::CallDialEnd(const AmiEventRecord &r)
{
    const auto dest = legs_.find(r.H(AmiHeader::destuniqueid));
    const auto source = legs_.find(r.H(AmiHeader::uniqueid));
    if (dest == legs_.end() || source == legs_.end())
        return;
    const QString &status = r.H(AmiHeader::dialstatus);
    const bool answered = status == QLatin1String("answer");
    dest->ringing = false;
    dest->answered = answered;
    if (dest->own && !dest->rowCall.isEmpty()) {
        AmiCall &call = calls_[dest->rowCall];
        if (answered) {
            call.ownAnswered = true;
            ownCall_ = call.linkedid;
        } else {
            call.ownEnd = U(UnansweredWord(status));
        }
        if (!OwnRinging() && Events)
            Events->RingingStopped();
        WriteOwnResult(call);
    } else if (source->own && source->rowCall == source->call) {
        AmiCall &call = calls_[source->call];
        if (answered) {
            call.ownAnswered = true;
            ownCall_ = call.linkedid;
            if (Dm && call.row == 2)
                Dm->CurrentCallRecord.GUBUN = U("통화");
        } else {
            call.ownEnd = U(UnansweredWord(status));
            WriteOwnResult(call);
        }
    }
}

void TAmiLink::CallBridgeEnter(const AmiEventRecord &r)
{
    const QString &bridge = r.H(AmiHeader::bridgeuniqueid);
    const QString &uniqueid = r.H(AmiHeader::uniqueid);
    if (bridge.isEmpty() || uniqueid.isEmpty())
        return;
    TakeLeg(uniqueid, r.H(AmiHeader::channel), r.H(AmiHeader::linkedid), r.H(AmiHeader::calleridnum));
    QStringList &members = callBridges_[bridge];
    members.removeAll(uniqueid);
    members << uniqueid;
    if (members.size() < 2)
        return;
    const QStringList here = members;
    for (const QString &ownId : here) {
        AmiLeg &own = legs_[ownId];
        if (!own.own)
            continue;
        for (const QString &otherId : here) {
            const AmiLeg other = legs_.value(otherId);
            if (otherId == ownId || other.own)
                continue;
            const int ownRow = calls_.value(own.call).row;
            if (own.rowCall.isEmpty() && !own.dialled && !own.dialling && (ownRow == 1 || ownRow == 2)) {
                // A call followed before the link was cut, taken meanwhile: it goes on in its row.
                own.rowCall = own.call;
                own.answered = true;
                calls_[own.call].ownAnswered = true;
                ownCall_ = own.call;
            } else if (own.rowCall.isEmpty() && !own.dialled && !own.dialling && ownRow == 0) {
                // No dial rang the own phone into this call (that this link saw): it took a
                // parked or picked-up call, or one that rang before the link came up.
                AmiCall &taken = calls_[other.call];
                if (taken.row == 0) {
                    // Its caller is its first channel that is not the own phone's.
                    AmiLeg caller = other;
                    for (const QString &id : std::as_const(taken.legs)) {
                        const AmiLeg leg = legs_.value(id);
                        if (!leg.own && !leg.uniqueid.isEmpty()) {
                            caller = leg;
                            break;
                        }
                    }
                    RingOwnCall(taken, caller, own);
                } else if (taken.row == 1) {
                    own.rowCall = taken.linkedid;
                }
                if (own.call != taken.linkedid)
                    calls_[own.call].row = qMax(calls_[own.call].row, 3);
                own.answered = true;
                if (!own.rowCall.isEmpty()) {
                    calls_[own.rowCall].ownAnswered = true;
                    ownCall_ = own.rowCall;
                }
            }
            if (own.rowCall.isEmpty())
                continue;
            AmiCall &call = calls_[own.rowCall];
            if (call.row == 1 || call.row == 2) {
                if (Events && call.row == 1)
                    Events->RingingStopped(); // also the sound of a ring posted only now
                DecideRecording(call, own, other);
            }
            WriteOwnResult(call);
        }
    }
}

void TAmiLink::DecideRecording(AmiCall &call, const AmiLeg &own, const AmiLeg &other)
{
    // The half of a queue's local channel goes at the optimisation: the call is recorded on
    // the phone that answered, decided once that phone is known.
    const AmiLeg *phone = &own;
    if (own.channel.startsWith(QLatin1String("local/"))) {
        phone = nullptr;
        for (const AmiLeg &leg : legs_)
            if (leg.own && leg.answered && leg.rowCall == call.linkedid && !leg.channel.startsWith(QLatin1String("local/")))
                phone = &leg;
        if (!phone)
            return;
    }
    if (call.recordDecided) {
        RecordCallAgain(call, *phone, other);
        return;
    }
    call.recordDecided = true;
    const AmiLeg caller = CallerOf(call, other);
    QString outside = call.row == 2 ? other.number : caller.number;
    if (outside.size() <= kExtensionDigitsMax)
        outside = OutsideCallerOf(outside, call.linkedid);
    if (CurrentCtiSettings().auto_recording == 1 && outside.size() > kExtensionDigitsMax
        && StartCallRecording(call, *phone, other, QString()))
        return;
    if (Events)
        Events->ShowRecordState(kRecordNotStarted); // answered: recording is the user's to start
}

void TAmiLink::RecordCallAgain(AmiCall &call, const AmiLeg &phone, const AmiLeg &other)
{
    // Only a phone channel of the extension that no recording of the call was asked on yet
    // (the call taken back from the parking lot, or rung back by it), while none of the call's
    // recordings runs or awaits its answer, and not after the user stopped the recording.
    if (phone.channel.startsWith(QLatin1String("local/")) || call.recordedLegs.contains(phone.uniqueid)
        || call.userStopped)
        return;
    for (const AmiRecording &rec : std::as_const(recordings_))
        if (rec.call == call.linkedid || rec.channel == phone.channel)
            return;
    if (!call.recordBase.isEmpty()) {
        StartCallRecording(call, phone, other, call.recordBase);
        return;
    }
    // Its first recording was refused: the row names no file, so this part has a file of its own.
    if (call.recordRefused && CurrentCtiSettings().auto_recording == 1)
        StartCallRecording(call, phone, other, QString());
}

bool TAmiLink::StartCallRecording(AmiCall &call, const AmiLeg &phone, const AmiLeg &other, const QString &appendTo)
{
    const AmiLeg caller = CallerOf(call, other);
    const QString id1 = call.row == 2 ? phone.number : caller.number;
    const QString id2 = call.row == 2 ? other.number : ChannelNumber(phone.channel);
    call.recording =
        StartRecording(call.linkedid, phone.uniqueid, id1, id2, phone.channel, call.rowSid, call.rowChannel, appendTo);
    return !call.recording.isEmpty();
}

AmiLeg TAmiLink::CallerOf(const AmiCall &call, const AmiLeg &fallback) const
{
    // The side the row names as its caller; else the call's first channel that is not the own
    // extension's. The first channel seen is not always the caller: after a reconnect, or when
    // the link came up while the own phone rang, the own phone's bridge entry may come first.
    if (const auto row = legs_.constFind(call.rowSid); row != legs_.cend() && !row->own)
        return *row;
    for (const QString &id : call.legs) {
        const auto leg = legs_.constFind(id);
        if (leg != legs_.cend() && !leg->own)
            return *leg;
    }
    return fallback;
}

void TAmiLink::NoteRow(AmiCall &call)
{
    // The row the engine has just handed to the writer, for its end when the call ends.
    if (Dm && !Dm->CurrentCallRecord.OID.isEmpty() && Dm->CurrentCallRecord.CALLERSID == call.rowSid) {
        call.rowOid = Dm->CurrentCallRecord.OID;
        call.rowStart = Dm->CurrentCallRecord.CSTIME;
    }
}

void TAmiLink::CloseRow(const QString &sid, const QString &oid, const QString &start)
{
    // The row is known by its call's id whether or not this link saw its key: a second
    // caller's row is written while the first call keeps the engine's current call.
    if (!sid.isEmpty()) {
        EndCallRowsBySid(sid, QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        return;
    }
    if (oid.isEmpty() || start.isEmpty())
        return;
    CurrentCallRecord row;
    row.OID = oid;
    row.CSTIME = start;
    WriteCallLog(row, kCallLogClose);
}

void TAmiLink::WriteOwnResult(AmiCall &call)
{
    if (call.row != 1 && call.row != 2)
        return;
    // Final once an own channel answered; else the word of the own side's last unanswered
    // dial, which a later round of a queue may still turn into an answer.
    QString word;
    if (call.ownAnswered) {
        word = U("통화");
    } else if (!call.ownEnd.isEmpty()) {
        for (const AmiLeg &leg : legs_)
            if (leg.ringing && leg.rowCall == call.linkedid)
                return; // another phone of the extension still rings
        word = call.ownEnd;
    }
    if (word.isEmpty() || word == call.written)
        return;
    call.written = word;
    SetCallResultBySid(call.rowSid, word);
}

void TAmiLink::CallMonitor(const AmiEventRecord &r, bool started)
{
    const QString &channel = r.H(AmiHeader::channel);
    QString action = RecordingOfChannel(channel);
    if (action.isEmpty())
        action = TakeUncertainRecording(channel);
    if (action.isEmpty() && started) {
        // A recording the exchange or another program started on the own phone: shown, and
        // ended with it; this PC knows no file of it.
        const AmiLeg leg = legs_.value(r.H(AmiHeader::uniqueid));
        if (!leg.own || leg.rowCall.isEmpty() || !calls_.contains(leg.rowCall))
            return;
        AmiRecording rec;
        rec.action = QStringLiteral("exchange-%1").arg(++recordingSeq_);
        rec.call = leg.rowCall;
        rec.channel = channel;
        rec.uniqueid = leg.uniqueid;
        recordings_.insert(rec.action, rec);
        if (calls_[leg.rowCall].recording.isEmpty())
            calls_[leg.rowCall].recording = rec.action;
        action = rec.action;
    }
    if (action.isEmpty())
        return;
    if (started) {
        recordings_[action].accepted = true;
        if (Events)
            Events->ShowRecordState(kRecordRecording);
    } else {
        FinishRecording(action);
    }
}

bool TAmiLink::OwnRinging() const
{
    for (const AmiLeg &leg : legs_)
        if (leg.own && leg.ringing)
            return true;
    return false;
}

void TAmiLink::CallHangup(const AmiEventRecord &r)
{
    const QString &channel = r.H(AmiHeader::channel);
    auto found = legs_.find(r.H(AmiHeader::uniqueid));
    if (found == legs_.end()) {
        if (Events && IsOwnChannel(channel) && !OwnRinging())
            Events->RingingStopped();
        return;
    }
    const AmiLeg leg = *found;
    legs_.erase(found);
    for (auto bridge = callBridges_.begin(); bridge != callBridges_.end();) {
        bridge->removeAll(leg.uniqueid);
        bridge = bridge->isEmpty() ? callBridges_.erase(bridge) : std::next(bridge);
    }
    if (leg.own && !leg.rowCall.isEmpty() && calls_.contains(leg.rowCall)) {
        AmiCall &call = calls_[leg.rowCall];
        if (leg.ringing && call.ownEnd.isEmpty()) {
            // Hung up while ringing with no dial end: answered elsewhere, busy or given up.
            const QString &cause = r.H(AmiHeader::cause);
            call.ownEnd = U(cause == QLatin1String("17") ? "기타" : cause == QLatin1String("19") ? "부재" : "취소");
        }
        if (!leg.answered)
            WriteOwnResult(call);
    }
    // The recorded channel is gone: so is its recording (the exchange's MonitorStop may come
    // after the hang-up, or not at all).
    FinishRecordingsOf(leg.channel);
    // The own phone left the current call (passed on, parked) while the call goes on: the
    // buttons act on the call the extension still talks in.
    if (leg.own && leg.answered && !leg.rowCall.isEmpty() && leg.rowCall == ownCall_) {
        const QString next = TalkingOwnCall();
        if (!next.isEmpty() && next != ownCall_) {
            ownCall_ = next;
            ShowOwnCallRecording();
        }
    }
    if (Events) {
        if (leg.own && !OwnRinging())
            Events->RingingStopped(); // the own phone no longer rings, whatever ended it
        Events->FreeTrunkChannel(leg.channel);
    }
    auto call = calls_.find(leg.call);
    if (call == calls_.end())
        return;
    call->legs.removeAll(leg.uniqueid);
    if (call->legs.isEmpty())
        EndCall(leg.call);
}

void TAmiLink::EndCall(const QString &linkedid)
{
    auto found = calls_.find(linkedid);
    if (found == calls_.end())
        return;
    AmiCall &call = *found;
    // The own side never answered nor said why: the caller gave up.
    if ((call.row == 1 || call.row == 2) && !call.ownAnswered && call.ownEnd.isEmpty())
        call.ownEnd = U("취소");
    WriteOwnResult(call);
    if (call.row == 1 || call.row == 2)
        CloseRow(call.rowSid, call.rowOid, call.rowStart);
    if (!call.recording.isEmpty())
        FinishRecording(call.recording);
    // Its channels that another call's row took over (a parked call) go with it.
    for (auto leg = legs_.begin(); leg != legs_.end(); ++leg)
        if (leg->rowCall == linkedid)
            leg->rowCall.clear();
    calls_.erase(found);
    // The extension may still talk in another call (the one it held for this): the buttons
    // act on that one now.
    if (ownCall_ == linkedid) {
        ownCall_ = TalkingOwnCall();
        ShowOwnCallRecording();
    }
}
