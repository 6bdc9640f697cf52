// IP-phone recording, the recording part of TPhoneLink: the "RECORD" request and its
// answers, the two RTP streams written as raw µ-law channel files of equal length, the call
// row of a recording and the merge job.
#include "core/text/Untext.h"
#include "telephony/ipphone/Unipphonelink.h"

#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/platform/Process.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctirecords.h"
#include "telephony/engine/Unctiutil.h"

#include <QDir>
#include <QFile>
#include <QNetworkDatagram>
#include <QUdpSocket>

// Zero means no audio listener: the socket exists from a successful bind in StartPhoneRecording
// until the next CloseRecordingStreams.
quint16 TPhoneLink::RecordingPort() const
{
    return recording_ ? recording_->localPort() : 0;
}

// CreateChannelFiles leaves either both files open or neither, so one open channel stands for the
// pair.
bool TPhoneLink::IsRecordingOpen() const
{
    return channels_.IsOpen(0) || channels_.IsOpen(1);
}

// The socket is bound and both files are opened before "RECORD" goes out, so the phone's first
// audio already has a place to land. Closing the previous streams comes first because every
// recording binds the same port, and a socket still holding it would make the exclusive bind fail.
void TPhoneLink::StartPhoneRecording(const QString &callId, const QString &number)
{
    CloseRecordingStreams();
    const int port = listenerPort_ + 5;
    auto *socket = new QUdpSocket(this);
    // The range is checked on the int, before the cast: listener port 65531 gives 65536, which
    // would wrap to 0 as a quint16, and a bind to port 0 would succeed on some arbitrary port.
    if (listenerPort_ == 0 || port > 65535 || !socket->bind(ListenAddress, quint16(port), QUdpSocket::DontShareAddress)) {
        delete socket;
        ShowPhoneStatus(U("확인"), U("접속 실패 ( IP와 Port 번호를 다시 확인 )"));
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
    if (Events)
        Events->ShowRecordState(12);
}

void TPhoneLink::ReadRtp()
{
    // Drains the socket completely, since QUdpSocket does not signal readyRead again while an
    // earlier datagram is still unread.
    while (recording_ && recording_->hasPendingDatagrams()) {
        const QNetworkDatagram d = recording_->receiveDatagram();
        HandleRtpDatagram(d.data(), d.senderAddress(), quint16(d.senderPort()));
    }
}

// Names the pair from the two sides of the call. A current line of -1 is the dialled call, so the
// own number is the calling side and the line's number the called one; on other lines the peer
// calls and the own number is called. The call row is written after the files exist, so it never
// names a pair that could not be created.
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
    // The first clash gives the suffix "_2", the next "_3". Testing c1 is enough because the two
    // files are created together.
    for (int n = 2; QFile::exists(QDir(folder).filePath(QStringLiteral("c1_%1.pld").arg(base))); ++n)
        base = PhoneRecordingBase(Now(), calling, called) + QStringLiteral("_%1").arg(n);
    if (CreateChannelFiles(base) < 0)
        return false;
    WriteRecordingCallRow(calling, called, base);
    return true;
}

// Channel 0 becomes c1_<base>.pld and channel 1 becomes c2_<base>.pld. A channel that is already
// open keeps its file, as Truncate would wipe it. Returns 1 with both open, otherwise -1 with both
// closed.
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
    // Half a pair cannot be merged, so the one that did open is closed too, and the cleared base
    // keeps FinishPhoneRecording from queueing a job for it.
    channels_.CloseAll();
    State.recordingBase.clear();
    ShowPhoneStatus(QStringLiteral("REC"), U("녹취 파일을 만들 수 없습니다"), Qt::yellow);
    return -1;
}

// Closing the socket frees the port at once, while deleteLater leaves the object alive until
// control returns to the event loop. The learned RTP ports are forgotten because the next
// recording may stream from others. State.recordingBase stays, as FinishPhoneRecording still needs
// it to queue the merge.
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

void TPhoneLink::WriteRecordingCallRow(const QString &calling, const QString &called, const QString &base)
{
    // The call's own row, where it has one, is marked recorded; a call without a row gets a
    // row of the recording. Whether it has one is the writer's to tell when it comes to it:
    // the call's row may still be on its way, and the window never reads the table for it.
    PhoneLine &line = CurrentLine();
    const QString sid = line.sid;
    const CallRowRef row = CallRowOf(line);
    SetCallRecorded(row, base);
    if (!row.oid.isEmpty())
        return;
    const bool dialled = State.currentLine == -1;
    const int autoform = Dm ? Dm->UserSettings.is_tel_autoform : 0;
    // The other party's number, whichever side that is. Short ones such as an extension "101" get
    // no row. The text "unknown" has exactly seven characters, so unless formatting changes it, it
    // passes here and is held back from the look-up by the digit count below.
    const QString number = FormatPhoneNumber(dialled ? called : calling, autoform).trimmed();
    if (number.size() < 7)
        return;
    CurrentCallRecord record;
    ::NewCallRecord(record, dialled ? U("걸기") : U("수신"));
    record.CIDOID = record.OID;
    record.CALLERSID = record.CALLEESID = sid;
    record.RECFILE = base;
    record.TRUNKNUM = FormatPhoneNumber(CurrentCtiSettings().cti_keyphoneno, autoform);
    record.TELNO = record.CALLER = number;
    // Only a number is looked up ("unknown" names no contact), on the look-up thread as a
    // ring's caller: a late answer names the row's contact when it comes.
    std::shared_ptr<CallerLookupJob> late;
    if (GetDigits(number).size() >= 7) {
        const DialledContact found = LookUpDialledContact(number);
        late = found.late;
        if (!found.summary.OID.isEmpty())
            TakeContact(record, found.summary);
    }
    // Without a sid there is nothing to match a call row by, so the row is written outright. With
    // one, the writer decides whether the call already has its row, and a late contact is linked
    // only if this row was really written.
    const bool written = sid.isEmpty() ? WriteCallLog(record, kCallLogRecording) : WriteRecordingRowUnlessCallRow(record, sid);
    if (late && written)
        LinkCallRowWhenFound(late, record.OID, number);
}

// Sorts the phone's answer to "RECORD": "OK" with a number above 1000 means recording has started,
// as the request carried our port, and "OK" with "0" means it has ended. "ERROR" finishes the
// recording and queues what was captured, while an unrecognised answer goes through
// StopPhoneRecording, which also tells the phone to stop.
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
        // Flag 1 makes HandleRtpDatagram convert each byte to µ-law; flag 2 audio is µ-law already
        // and is written unchanged.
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
            ShowPhoneStatus(QStringLiteral("REC"), U("녹취 시작"));
        }
        return;
    }
    if (reply == QLatin1String("OK") && sub == QLatin1String("0")) {
        FinishPhoneRecording();
        ShowPhoneStatus(QStringLiteral("REC"), U("녹취 종료"));
        return;
    }
    ShowPhoneError(QStringLiteral("ERROR : "), packet.Text(PhoneField::ERROR));
    StopPhoneRecording();
}

// Tells the two directions apart by source port, in order of arrival. If 5010 is heard first it
// becomes channel 0, a following 5012 becomes channel 1, and 5014 is then dropped. The tolerant
// address comparison lets an IPv4 sender match even when the socket reports it as an IPv4-mapped
// IPv6 address.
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
    // A datagram too short for its header is still passed on as nullopt, so the writer can fill
    // its place with the previous frame.
    std::optional<QByteArray> payload = RtpPayload(datagram);
    if (payload && State.codecFlag == 1)
        for (char &b : *payload)
            b = char(AlawToUlaw(quint8(b)));
    channels_.WriteAlignedFrame(channel, payload);
}

// Asks the phone to stop, with "0" where the start request has the port, and only while the clock
// flag is set, so a repeated stop sends nothing more. The merge is not queued here: the base is
// kept until the phone's "0" answer leads to FinishPhoneRecording.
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
    if (Events)
        Events->ShowRecordState(13);
}

// The files are closed before the job is queued, so buffered audio is on disk when the merger
// reads them.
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
    // The job falls due three seconds ahead. Its file stays in place if the merger cannot be
    // started, so the work is kept for a later run.
    if (!WriteRecordingJob(base, Now().addSecs(3))) {
        ShowPhoneStatus(QStringLiteral("REC"), U("녹취 작업 파일을 만들 수 없습니다"), Qt::yellow);
        return;
    }
    if (wakeMerger) {
        wakeMerger();
        return;
    }
    const QString program = platform::FindProgram(GetExeRelativePath(QStringLiteral(".")), QStringLiteral("Sableth"));
    if (program.isEmpty() || platform::StartProgram(program, {CurrentCtiSettings().cti_codec}, false) == 0)
        ShowPhoneStatus(QStringLiteral("REC"), U("녹취 변환 프로그램(Sableth)이 없어 작업이 대기중입니다"),
                        Qt::yellow);
}

// Every c1 file in the folder counts as pending, including one being written, so this belongs
// before a recording starts.
void TPhoneLink::QueuePendingRecordings()
{
    const QStringList bases = FindPendingRecordings();
    for (const QString &base : bases)
        QueueRecordingMerge(base);
}

// The clock flag set here is also what StopPhoneRecording tests before it sends its request.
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
    // PhoneTimer repeats until stopped; left running, it would start the recording again at every
    // interval.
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
