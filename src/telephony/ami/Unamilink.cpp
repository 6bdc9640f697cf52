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

// Monitor records to "<base>.wav" (format wav, both sides mixed); MixMonitor takes the file
// name whole, so the same file comes out of either.
QString MonitorAction(bool mix, const QString &channel, const QString &base)
{
    if (mix)
        return QStringLiteral("Action: MixMonitor\r\nActionID: tw-monitor\r\nChannel: %1\r\nFile: %2.wav\r\n\r\n")
            .arg(AmiHeaderText(channel), base);
    return QStringLiteral("Action: Monitor\r\nActionID: tw-monitor\r\nChannel: %1\r\nFile: %2\r\nFormat: wav\r\nMix: 1\r\n\r\n")
        .arg(AmiHeaderText(channel), base);
}

constexpr int kChannelMemoryCap = 1000;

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
    // A call cut off with the link is never heard of again: nothing of it may hold the own
    // extension on the next connection (its row stays as it was written).
    ResetAmiCallState(0);
    for (AmiExtensionRow &row : Extensions)
        row = AmiExtensionRow();
    bridges_.clear();
    dialSource_.clear();
    numbers_.clear();
    answeredDials_.clear();
    lastResponseError_ = false;
    monitorChannel_.clear();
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
    if (CurrentCtiSettings().is_info_save != 1 || RecordButtonTag == -1 || uniqueid.isEmpty() || RecordingClockRunning)
        return false;
    State.monitorFileBase =
        AmiRecordingBase(QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_HHmmss")), callerid1, callerid2);
    State.monitoredUniqueId = State.own.uniqueid;
    State.monitoredChannel = State.own.channel;
    monitorChannel_ = channel;
    return SendAmiText(ToCp949(MonitorAction(mixMonitor_, channel, State.monitorFileBase)));
}

bool TAmiLink::AmiStopMonitor(const QString &channel)
{
    const char *action = mixMonitor_ ? "StopMixMonitor" : "StopMonitor";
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
    // Exchanges from Asterisk 21 on have no Monitor: the same recording goes to MixMonitor.
    if (refused && !mixMonitor_ && !monitorChannel_.isEmpty() && !State.monitorFileBase.isEmpty()) {
        mixMonitor_ = true;
        WriteCallTrace(QStringLiteral("\r\nami monitor refused"), QStringLiteral("mixmonitor"));
        SendAmiText(ToCp949(MonitorAction(true, monitorChannel_, State.monitorFileBase)));
    }
    return true;
}

bool TAmiLink::RecordOwnCall()
{
    if (State.own.channel.isEmpty())
        return false;
    return AmiMonitor(State.own.uniqueid, State.calling.number, State.called.number, State.own.channel);
}

bool TAmiLink::StopOwnRecording()
{
    if (State.monitoredUniqueId.isEmpty())
        return false;
    return AmiStopMonitor(State.monitoredChannel);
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
        State.own = AmiSide();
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
    if (!RewriteNewVocabulary(r))
        return;
    ClassifyAmiEvent(r);
    const QString &subevent = r.H(AmiHeader::subevent);
    const QString &channel = r.H(AmiHeader::channel);
    bool track = false;
    switch (r.kind) {
    case 0:
        if (subevent == QLatin1String("end") && r.vocabulary == 2) {
            // The newer exchanges end a dial when it is answered, not when the call is over,
            // and name the extension it went to.
            const QString &dest = r.H(AmiHeader::destination);
            if (!IsOwnChannel(channel) && !IsOwnChannel(dest)) {
                // Another extension's dial (one of a queue's, say): only its row goes, and not
                // when it answered, as its caller may yet be passed on.
                if (r.state != 2)
                    ClearAmiExtension(QString(), dest, true);
            } else if (r.state == 2) {
                // Each answered dial of the own extension ends when its own side hangs up: a
                // consultation from a second line must not take the place of the call on hold.
                const QString ownSide = IsOwnChannel(dest) ? dest : channel;
                if (answeredDials_.size() > kChannelMemoryCap)
                    answeredDials_.clear();
                answeredDials_.insert(ownSide, r);
                if (Events)
                    Events->RingingStopped();
            } else {
                if (!channel.isEmpty() && (channel == State.calling.channel || channel == State.called.channel))
                    HandleAmiCallEnd(r);
                else
                    ClearAmiExtension(r.H(AmiHeader::uniqueid), QString(), true);
                if (Events) {
                    Events->RingingStopped();
                    Events->FreeTrunkChannel(channel);
                }
            }
        } else if (subevent == QLatin1String("end")) {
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
        if (const auto answered = answeredDials_.constFind(channel); !channel.isEmpty() && answered != answeredDials_.cend()) {
            const AmiEventRecord end = *answered;
            answeredDials_.erase(answered);
            HandleAmiCallEnd(end);
            if (Events)
                Events->FreeTrunkChannel(end.H(AmiHeader::channel));
        }
        ClearAmiExtension(QString(), channel, true);
        ForgetChannel(channel);
        track = true;
        break;
    case 10:
        if (!channel.isEmpty() && channel == State.monitoredChannel)
            HandleAmiCallEnd(r);
        track = true;
        break;
    case 14:
        // The exchange calls the own phone for a dial-pad call: it is under way.
        if (!originates_.isEmpty() && IsOwnChannel(channel))
            emit DialUnderWay();
        RecordTrunkChannel(r);
        break;
    default:
        break;
    }
    if (track && subevent != QLatin1String("end") && r.state != 17)
        TrackAmiExtension(r);
}

void TAmiLink::NoteDialChannels(const AmiEventRecord &r)
{
    if (dialSource_.size() > kChannelMemoryCap || numbers_.size() > kChannelMemoryCap) {
        dialSource_.clear(); // channels whose hangup never came
        numbers_.clear();
    }
    const QString &from = r.H(AmiHeader::channel);
    const QString &to = r.H(AmiHeader::destchannel);
    if (from.isEmpty() || to.isEmpty())
        return;
    dialSource_.insert(to, from);
    if (!numbers_.contains(from) && !r.H(AmiHeader::calleridnum).isEmpty())
        numbers_.insert(from, r.H(AmiHeader::calleridnum));
    const QString dialled = DialledNumber(r);
    if (!dialled.isEmpty())
        numbers_.insert(to, dialled);
}

void TAmiLink::ForgetChannel(const QString &channel)
{
    dialSource_.remove(channel);
    numbers_.remove(channel);
}

bool TAmiLink::RewriteNewVocabulary(AmiEventRecord &r)
{
    QString &event = r.H(AmiHeader::event);
    if (event == QLatin1String("dialbegin") || event == QLatin1String("dialend")) {
        const bool begin = event == QLatin1String("dialbegin");
        r.vocabulary = 2;
        event = QStringLiteral("dial");
        r.H(AmiHeader::subevent) = begin ? QStringLiteral("begin") : QStringLiteral("end");
        r.H(AmiHeader::destination) = r.H(AmiHeader::destchannel);
        if (begin)
            NoteDialChannels(r);
        return true;
    }
    if (event == QLatin1String("bridgeenter") || event == QLatin1String("bridgeleave")) {
        // One event per channel: the second channel into a bridge makes the pair the older
        // exchanges announced as one Bridge "Link". Leaving only updates the bookkeeping.
        const QString bridge = r.H(AmiHeader::bridgeuniqueid);
        const QString channel = r.H(AmiHeader::channel);
        if (bridge.isEmpty() || channel.isEmpty())
            return false;
        QList<BridgeMember> &members = bridges_[bridge];
        members.removeIf([&](const BridgeMember &m) { return m.channel == channel; });
        if (event == QLatin1String("bridgeleave")) {
            if (members.isEmpty())
                bridges_.remove(bridge);
            return false;
        }
        if (bridges_.size() > kChannelMemoryCap)
            bridges_.clear();
        const BridgeMember me{channel, r.H(AmiHeader::uniqueid), numbers_.value(channel, r.H(AmiHeader::calleridnum))};
        QList<BridgeMember> &here = bridges_[bridge];
        if (here.size() != 1) {
            here << me;
            return false;
        }
        const BridgeMember other = here.first();
        here << me;
        // Channel 1 is the calling side: the one that dialled the other, else a trunk.
        bool meFirst;
        if (dialSource_.value(other.channel) == channel)
            meFirst = true;
        else if (dialSource_.value(channel) == other.channel)
            meFirst = false;
        else
            meFirst = IsTrunk(channel) && !IsTrunk(other.channel);
        const BridgeMember &a = meFirst ? me : other;
        const BridgeMember &b = meFirst ? other : me;
        r.vocabulary = 2;
        event = QStringLiteral("bridge");
        r.H(AmiHeader::bridgestate) = QStringLiteral("link");
        r.H(AmiHeader::channel) = a.channel;
        r.H(AmiHeader::uniqueid) = a.uniqueid;
        r.H(AmiHeader::channel1) = a.channel;
        r.H(AmiHeader::channel2) = b.channel;
        r.H(AmiHeader::uniqueid1) = a.uniqueid;
        r.H(AmiHeader::uniqueid2) = b.uniqueid;
        r.H(AmiHeader::callerid1) = a.number;
        r.H(AmiHeader::callerid2) = b.number;
        return true;
    }
    if (event == QLatin1String("mixmonitorstart") || event == QLatin1String("mixmonitorstop")) {
        r.vocabulary = 2;
        event = event.mid(3);
    }
    return true;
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
    if (r.direction == 0 || r.direction == 3) {
        if (dial && State.own.channel.isEmpty())
            StoreAmiCallSides(r, true);
        if (r.state == 1 || r.state == 16) {
            if (!ExtensionHeld(r.H(AmiHeader::callerid2)))
                PostAmiRing(r);
        } else if (r.state == 2) {
            if (!dial && State.own.channel.isEmpty())
                StoreAmiCallSides(r, true);
            if (!ExtensionHeld(r.H(AmiHeader::callerid2)))
                PostAmiRing(r);
            if (cti.auto_recording == 1 && State.called.channel == r.H(AmiHeader::channel2) && r.callingNumber.size() > 4)
                AmiMonitor(State.own.uniqueid, r.H(AmiHeader::callerid1), r.H(AmiHeader::callerid2), State.own.channel);
            else if (Events)
                Events->ShowRecordState(kRecordNotStarted); // answered: recording is the user's to start
            if (Events)
                Events->RingingStopped(); // also the sound of a ring posted only now
        } else if (r.state == 17) {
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
                Events->OutgoingCall(r.calledNumber, AmiCallSides(r));
        } else if (r.state == 2) {
            if (cti.auto_recording == 1 && State.calling.channel == r.H(AmiHeader::channel1)) {
                if (r.direction == 2)
                    AmiMonitor(State.own.uniqueid, r.H(AmiHeader::callerid1), r.H(AmiHeader::callerid2), State.own.channel);
            } else if (Events) {
                Events->ShowRecordState(kRecordNotStarted);
            }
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
        const CallSides sides = AmiCallSides(r);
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
        // The call is over: its extension must ring for the next caller.
        ClearAmiExtension(r.H(AmiHeader::uniqueid), QString(), true);
        ResetAmiCallState(1);
        ResetAmiCallState(2);
        ResetAmiCallState(3);
        if (RecordingClockRunning) {
            AmiStopMonitor(State.monitoredChannel);
            AmiStopMonitor(r.H(AmiHeader::channel));
        }
        return;
    }
    if (r.kind == 10 && r.H(AmiHeader::channel) == State.monitoredChannel) {
        if (r.state == 12) {
            if (Events)
                Events->ShowRecordState(kRecordRecording);
        } else {
            if (Events)
                Events->ShowRecordState(kRecordIdle);
            SetCallRecFileBySid(State.monitoredUniqueId, State.monitoredChannel, State.monitorFileBase + QStringLiteral(".wav"));
            // The merge program fetches the recording from the exchange.
            if (CurrentCtiSettings().cti_is_rec_downpath == 1)
                FileMergeJob(State.monitorFileBase);
            else
                FileDownloadJob(State.monitorFileBase);
            ResetAmiCallState(4);
        }
        return;
    }
    if (r.kind == 12)
        ClearAmiExtension(r.H(AmiHeader::uniqueid), r.H(AmiHeader::channel), false);
}
