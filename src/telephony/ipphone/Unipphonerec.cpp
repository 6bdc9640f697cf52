// IP-phone recording: the "RECORD" request and its answers, the two RTP streams written as
// raw µ-law channel files of equal length, the call row of a recording and the merge job.
#include "telephony/ipphone/Unipphonerec.h"

#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/platform/Process.h"
#include "core/services/Telephony.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/ipphone/Unipphonelink.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QSqlQuery>
#include <QUdpSocket>

namespace {

// ITU-T G.711 A-law to µ-law, the 128 magnitudes (the sign is applied around it).
constexpr quint8 kA2u[128] = {
    1,   3,   5,   7,   9,   11,  13,  15,  16,  17,  18,  19,  20,  21,  22,  23,  24,  25,  26,  27,  28,  29,
    30,  31,  32,  32,  33,  33,  34,  34,  35,  35,  36,  37,  38,  39,  40,  41,  42,  43,  44,  45,  46,  47,
    48,  48,  49,  49,  50,  51,  52,  53,  54,  55,  56,  57,  58,  59,  60,  61,  62,  63,  64,  64,  65,  66,
    67,  68,  69,  70,  71,  72,  73,  74,  75,  76,  77,  78,  79,  79,  80,  81,  82,  83,  84,  85,  86,  87,
    88,  89,  90,  91,  92,  93,  94,  95,  96,  97,  98,  99,  100, 101, 102, 103, 104, 105, 106, 107, 108, 109,
    110, 111, 112, 113, 114, 115, 116, 117, 118, 119, 120, 121, 122, 123, 124, 125, 126, 127};

} // namespace

quint8 AlawToUlaw(quint8 alaw)
{
    return (alaw & 0x80) ? quint8(0xFF ^ kA2u[alaw ^ 0xD5]) : quint8(0x7F ^ kA2u[alaw ^ 0x55]);
}

std::optional<QByteArray> RtpPayload(const QByteArray &datagram)
{
    if (datagram.size() < kRtpHeaderSize)
        return std::nullopt;
    return datagram.mid(kRtpHeaderSize);
}

// ---------------------------------------------------------------- aligned channels

AlignedChannelWriter::~AlignedChannelWriter() = default;

void AlignedChannelWriter::SetSink(int channel, std::unique_ptr<QIODevice> sink)
{
    Channel &c = ch_.at(channel);
    c.sink = std::move(sink);
    c.size = 0;
}

bool AlignedChannelWriter::IsOpen(int channel) const
{
    return ch_.at(channel).sink != nullptr;
}

void AlignedChannelWriter::CloseAll()
{
    for (Channel &c : ch_) {
        c.sink.reset();
        c.size = 0;
    }
}

void AlignedChannelWriter::Append(Channel &c, const QByteArray &bytes)
{
    // A write error (a full disk) loses these bytes only; the byte count follows what was
    // meant so the two channels stay aligned for the merge.
    c.sink->write(bytes);
    c.size += bytes.size();
}

int AlignedChannelWriter::WriteAlignedFrame(int channel, const std::optional<QByteArray> &payload)
{
    Channel &c = ch_.at(channel);
    if (!c.sink)
        return -1;
    const Channel &other = ch_.at(1 - channel);
    auto previous = [&c](int length) {
        QByteArray frame = c.previous.left(length);
        if (frame.size() < length)
            frame.append(QByteArray(length - frame.size(), '\0'));
        return frame;
    };
    if (!payload || payload->isEmpty() || payload->size() % kFrame != 0) {
        if (c.lastLength > 0)
            Append(c, previous(c.lastLength));
        return 1;
    }
    const int length = int(payload->size());
    c.lastLength = length;
    while (c.size < other.size - 2 * qint64(length))
        Append(c, previous(length));
    if (c.previous.size() < length)
        c.previous.resize(length, '\0');
    std::copy(payload->begin(), payload->end(), c.previous.begin());
    Append(c, *payload);
    return 1;
}

// ---------------------------------------------------------------- names and jobs

QString SafeFileText(const QString &text)
{
    QString out;
    for (const QChar ch : text)
        if ((ch >= QLatin1Char('0') && ch <= QLatin1Char('9')) || (ch >= QLatin1Char('a') && ch <= QLatin1Char('z'))
            || (ch >= QLatin1Char('A') && ch <= QLatin1Char('Z')) || ch == QLatin1Char('-') || ch == QLatin1Char('_'))
            out += ch;
    return out;
}

QString PhoneRecordingBase(const QDateTime &start, const QString &calling, const QString &called)
{
    return QStringLiteral("%1_%2_%3")
        .arg(start.toString(QStringLiteral("yyyyMMdd_HHmmss")), SafeFileText(calling), SafeFileText(called));
}

QString RecordingCallerSide(const QString &peer)
{
    return peer.trimmed().isEmpty() || peer.contains(QLatin1String("nobody")) ? QStringLiteral("unknown") : peer;
}

QString RecordingFolder()
{
    return GetExeRelativePath(QStringLiteral(".\\Data_Voice"));
}

QString RecordingJobFolder()
{
    return GetExeRelativePath(QStringLiteral(".\\Data_Voice\\RecDownload"));
}

bool WriteRecordingJob(const QString &base, const QDateTime &due)
{
    if (base.isEmpty() || SafeFileText(base) != base)
        return false;
    const QString folder = RecordingJobFolder();
    QDir().mkpath(folder);
    const QString path = QDir(folder).filePath(QStringLiteral("PAYLOAD_%1__%2")
                                                   .arg(due.toString(QStringLiteral("yyyyMMdd_HHmmss")), base));
    if (QFile::exists(path))
        return true;
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.close();
    return true;
}

QStringList FindPendingRecordings()
{
    QStringList bases;
    const QStringList files =
        QDir(RecordingFolder()).entryList({QStringLiteral("c1_*.pld")}, QDir::Files, QDir::Name);
    for (const QString &name : files) {
        const int end = name.indexOf(QLatin1String(".pld"));
        const QString base = name.mid(3, end - 3);
        if (!base.isEmpty() && SafeFileText(base) == base)
            bases << base;
    }
    return bases;
}

// ---------------------------------------------------------------- the link's recording

quint16 TPhoneLink::RecordingPort() const
{
    return recording_ ? recording_->localPort() : 0;
}

bool TPhoneLink::IsRecordingOpen() const
{
    return channels_.IsOpen(0) || channels_.IsOpen(1);
}

void TPhoneLink::StartPhoneRecording(const QString &callId, const QString &number)
{
    CloseRecordingStreams();
    const int port = listenerPort_ + 5;
    auto *socket = new QUdpSocket(this);
    if (listenerPort_ == 0 || port > 65535 || !socket->bind(ListenAddress, quint16(port), QUdpSocket::ShareAddress)) {
        delete socket;
        ShowPhoneStatus(CtiText("확인"), CtiText("접속 실패 ( IP와 Port 번호를 다시 확인 )"));
        return;
    }
    recording_ = socket;
    connect(recording_, &QUdpSocket::readyRead, this, &TPhoneLink::ReadRtp);
    if (!OpenRecordingFiles()) {
        CloseRecordingStreams();
        ResetRecordButtons();
        return;
    }
    ShowRecordingRunning();
    SendPhoneCommand(QStringLiteral("RECORD"), QString::number(port), callId, QString(), number);
    Telephony().ShowRecordState(12);
}

void TPhoneLink::ReadRtp()
{
    while (recording_ && recording_->hasPendingDatagrams()) {
        const QNetworkDatagram d = recording_->receiveDatagram();
        HandleRtpDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

bool TPhoneLink::OpenRecordingFiles()
{
    const bool dialled = State.currentLine == -1;
    const PhoneLine &line = CurrentLine();
    const QString own = GetDigits(CurrentCtiSettings().cti_keyphoneno);
    const QString calling = dialled ? own : RecordingCallerSide(line.peer);
    const QString called = dialled ? line.number : own;
    QString base = PhoneRecordingBase(Now(), calling, called);
    // Never empty the pair of another recording that began in the same second.
    const QString folder = RecordingFolder();
    for (int n = 2; QFile::exists(QDir(folder).filePath(QStringLiteral("c1_%1.pld").arg(base))); ++n)
        base = PhoneRecordingBase(Now(), calling, called) + QStringLiteral("_%1").arg(n);
    if (CreateChannelFiles(base) < 0)
        return false;
    if (!WriteRecordingCallRow(line.sid, calling, called, base))
        FlagCallRecorded(base);
    return true;
}

int TPhoneLink::CreateChannelFiles(const QString &base)
{
    const QString folder = RecordingFolder();
    QDir().mkpath(folder);
    for (int ch = 0; ch < 2; ++ch) {
        if (channels_.IsOpen(ch))
            continue;
        auto file = std::make_unique<QFile>(QDir(folder).filePath(QStringLiteral("c%1_%2.pld").arg(ch + 1).arg(base)));
        if (file->open(QIODevice::WriteOnly | QIODevice::Truncate))
            channels_.SetSink(ch, std::move(file));
    }
    if (channels_.IsOpen(0) && channels_.IsOpen(1)) {
        State.recordingBase = base;
        return 1;
    }
    channels_.CloseAll();
    State.recordingBase.clear();
    ShowPhoneStatus(QStringLiteral("REC"), CtiText("녹취 파일을 만들 수 없습니다"), Qt::yellow);
    return -1;
}

void TPhoneLink::CloseRecordingStreams()
{
    if (recording_) {
        recording_->close();
        recording_->deleteLater();
        recording_ = nullptr;
    }
    channels_.CloseAll();
    State.rtpPorts = {0, 0};
}

bool TPhoneLink::WriteRecordingCallRow(const QString &sid, const QString &calling, const QString &called,
                                       const QString &base)
{
    if (!sid.isEmpty()
        && CountRows(QStringLiteral("CTI"), SqlCondition(QStringLiteral("CALLERSID = ? OR CALLEESID = ?"), {sid, sid})) > 0)
        return false;
    const bool dialled = State.currentLine == -1;
    const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 0;
    const QString number = FormatPhoneNumber(dialled ? called : calling, autoform).trimmed();
    CurrentCallRecord record;
    ::NewCallRecord(record, dialled ? CtiText("걸기") : CtiText("수신"));
    record.CIDOID = record.OID;
    record.CALLERSID = record.CALLEESID = sid;
    record.RECFILE = base;
    record.TRUNKNUM = FormatPhoneNumber(CurrentCtiSettings().cti_keyphoneno, autoform);
    if (number.size() < 7)
        return true;
    record.TELNO = record.CALLER = number;
    // Only a number is looked up: "unknown" names no contact.
    if (Dm && Dm->IsDatabaseConnected() && GetDigits(number).size() >= 7) {
        CustomerSummary summary;
        if (FindCustomer(Dm->fdbAddr, QStringLiteral("ADDR"), CallerLookupConditionOn(Dm->fdbAddr, number), summary))
            TakeContact(record, summary);
    }
    WriteCallLog(record, kCallLogRecording);
    return true;
}

void TPhoneLink::FlagCallRecorded(const QString &base)
{
    if (!Dm || !Dm->IsDatabaseConnected())
        return;
    PhoneLine &line = CurrentLine();
    if (line.rowOid.isEmpty())
        line.rowOid = FindCallRowOid(line.sid);
    if (line.rowOid.isEmpty())
        return;
    QSqlQuery q(Dm->fdbAddr_update);
    q.prepare(QStringLiteral("UPDATE CTI SET GUBUN = ?, RECFILE = ? WHERE OID = ?"));
    q.addBindValue(CtiText("녹취"));
    q.addBindValue(base);
    q.addBindValue(line.rowOid);
    q.exec();
}

void TPhoneLink::HandleRecordAnswer(const PhonePacket &packet)
{
    const QString reply = packet.Text(PhoneField::REPLY);
    const QString sub = packet.SubCommand();
    if (reply == QLatin1String("ERROR")) {
        ShowPhoneError(QStringLiteral("ERROR : "), packet.Text(PhoneField::ERROR));
        FinishPhoneRecording();
        return;
    }
    if (reply == QLatin1String("OK") && sub.toInt() > 1000) {
        State.codecName = CutToBytes(packet.Text(PhoneField::DIAL).toLower(), 19);
        SetPanel([&](PhonePanelState &p) { p.recordpt = State.codecName; });
        if (State.codecName.contains(QLatin1String("g.711a"))) {
            State.codecFlag = 1;
            ShowPhoneStatus(QStringLiteral("REC PT"), QStringLiteral("g.711a"));
        } else if (State.codecName.contains(QLatin1String("g.711u"))) {
            State.codecFlag = 2;
            ShowPhoneStatus(QStringLiteral("REC PT"), QStringLiteral("g.711u"));
        } else {
            ShowPhoneStatus(QStringLiteral("REC PT"), State.codecName);
        }
        // A late answer after the recording was stopped finds the audio listener closed and
        // opens no new (empty) pair.
        if (!IsRecordingOpen() && recording_) {
            OpenRecordingFiles();
            ShowPhoneStatus(QStringLiteral("REC"), CtiText("녹취 시작"));
        }
        return;
    }
    if (reply == QLatin1String("OK") && sub == QLatin1String("0")) {
        FinishPhoneRecording();
        ShowPhoneStatus(QStringLiteral("REC"), CtiText("녹취 종료"));
        return;
    }
    ShowPhoneError(QStringLiteral("ERROR : "), packet.Text(PhoneField::ERROR));
    StopPhoneRecording();
}

void TPhoneLink::HandleRtpDatagram(const QByteArray &datagram, const QHostAddress &from, quint16 port)
{
    // Audio counts only from the phone.
    if (!from.isEqual(QHostAddress(State.phoneAddress), QHostAddress::TolerantConversion))
        return;
    auto &ports = State.rtpPorts;
    if (ports[0] == 0)
        ports[0] = port;
    else if (ports[1] == 0 && port != ports[0])
        ports[1] = port;
    const int channel = port == ports[0] ? 0 : port == ports[1] ? 1 : -1;
    if (channel < 0)
        return;
    std::optional<QByteArray> payload = RtpPayload(datagram);
    if (payload && State.codecFlag == 1)
        for (char &b : *payload)
            b = char(AlawToUlaw(quint8(b)));
    channels_.WriteAlignedFrame(channel, payload);
}

void TPhoneLink::StopPhoneRecording()
{
    if (Panel.recordClockRunning) {
        const PhoneLine &line = CurrentLine();
        SendPhoneCommand(QStringLiteral("RECORD"), QStringLiteral("0"), line.callId, QString(), line.number);
    }
    CloseRecordingStreams();
    SetPanel([](PhonePanelState &p) {
        p.recordClockRunning = false;
        p.stopVisible = false;
    });
    Telephony().ShowRecordState(13);
}

void TPhoneLink::FinishPhoneRecording()
{
    CloseRecordingStreams();
    // Queued once: the base name is spent, so a later "0" (every hang-up asks for one)
    // queues nothing again.
    const QString base = State.recordingBase;
    State.recordingBase.clear();
    QueueRecordingMerge(base);
    ResetRecordButtons();
}

void TPhoneLink::QueueRecordingMerge(const QString &base)
{
    QDir().mkpath(RecordingJobFolder());
    if (base.isEmpty())
        return;
    if (!WriteRecordingJob(base, Now().addSecs(3))) {
        ShowPhoneStatus(QStringLiteral("REC"), CtiText("녹취 작업 파일을 만들 수 없습니다"), Qt::yellow);
        return;
    }
    if (wakeMerger) {
        wakeMerger();
        return;
    }
    const QString program = platform::FindProgram(GetExeRelativePath(QStringLiteral(".")), QStringLiteral("Sableth"));
    if (program.isEmpty() || platform::StartProgram(program, {CurrentCtiSettings().cti_codec}, false) == 0)
        ShowPhoneStatus(QStringLiteral("REC"), CtiText("녹취 변환 프로그램(Sableth)이 없어 작업이 대기중입니다"),
                        Qt::yellow);
}

void TPhoneLink::QueuePendingRecordings()
{
    const QStringList bases = FindPendingRecordings();
    for (const QString &base : bases)
        QueueRecordingMerge(base);
}

void TPhoneLink::ShowRecordingRunning()
{
    SetPanel([&](PhonePanelState &p) {
        p.stopVisible = true;
        p.recordVisible = false;
        p.recordClockRunning = true;
        p.recordStart = Now();
    });
}

void TPhoneLink::ResetRecordButtons()
{
    SetPanel([](PhonePanelState &p) {
        p.recordClockRunning = false;
        p.stopVisible = false;
        p.recordVisible = false;
    });
}

void TPhoneLink::timeAutorecordingTimer()
{
    timeAutorecording_->Stop();
    if (recordAction)
        recordAction();
    else
        RecordCurrentCall();
}

void TPhoneLink::RecordCurrentCall()
{
    const PhoneLine &line = CurrentLine();
    StartPhoneRecording(line.callId, line.number);
}
