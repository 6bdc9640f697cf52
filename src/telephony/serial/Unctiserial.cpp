/*
 * Bytes read from two serial ports are cut into frames, and the letter in a frame decides what
 * happens. The incoming port runs through ParseSerialFrames, SerialFrameToEvent and
 * DispatchSerialEvent; the dialling port through ParseSerialOutFrames and DispatchSerialOutEvent,
 * which works on the raw frame. The dispatchers answer with command frames and report to Events.
 * Each port has its own reader, but both share Status, the line flags, the audio mode and the
 * pending-prompt flag. No port opens before Start clears stopped_, and a failed or lost port is
 * tried again through one shared timer.
 */
#include "core/services/OpenWindows.h"
#include "core/text/Untext.h"
#include "telephony/engine/Unctiutil.h"
#include "telephony/serial/Unctiserial.h"

#include "core/data/Undm.h"
#include "core/services/Telephony.h"
#include "core/text/Uncodec.h"
#include "telephony/engine/Unctilog.h"

#include <QDateTime>
#include <QSerialPort>
#include <QTimer>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;
// Data follows the start byte, the line and the letter, so it begins at index 3; a long frame puts
// eight time bytes first, giving 3 + 8 = 11.
constexpr int kDataOffset = 3;
constexpr int kLongDataOffset = 11;


// atoi of the text: blanks first, an optional sign, then the digits up to the first other byte.
int LeadingNumber(const QByteArray &text)
{
    int i = 0;
    while (i < text.size() && (text.at(i) == ' ' || text.at(i) == '\t'))
        ++i;
    bool negative = false;
    if (i < text.size() && (text.at(i) == '-' || text.at(i) == '+'))
        negative = text.at(i++) == '-';
    int value = 0;
    // The bound on value stops the loop after nine digits: the largest step is 99999999 * 10 + 9 =
    // 999999999, which still fits an int.
    while (i < text.size() && text.at(i) >= '0' && text.at(i) <= '9' && value < 100000000)
        value = value * 10 + (text.at(i++) - '0');
    return negative ? -value : value;
}

// A byte that is missing or not a digit counts as 0, so a two-digit field holding "5x" is read as
// 50 and not refused.
int DigitAt(const QByteArray &data, int at)
{
    return at < data.size() && data.at(at) >= '0' && data.at(at) <= '9' ? data.at(at) - '0' : 0;
}

// Blanks are added on the right only, so fixed positions stay where they are; data of n bytes or
// more comes back uncut.
QByteArray Padded(const QByteArray &data, int n)
{
    return data.size() >= n ? data : data + QByteArray(n - data.size(), ' ');
}

} // namespace

// ---------------------------------------------------------------- frames

QList<QByteArray> SerialFrameReader::Feed(const QByteArray &bytes)
{
    QList<QByteArray> frames;
    // Taken in pieces that fit the buffer, so it never grows past its size.
    for (qsizetype at = 0; at < bytes.size();) {
        // There is room for at least one byte here: the inner loop ends with the buffer either
        // empty or holding an unfinished frame shorter than kBufferSize. Without that the outer
        // loop would not advance.
        const qsizetype room = kBufferSize - buffer_.size();
        const qsizetype n = std::min<qsizetype>(room, bytes.size() - at);
        buffer_.append(bytes.constData() + at, n);
        at += n;
        // One piece can complete several frames, so the buffer is searched until no closed frame
        // is left.
        for (;;) {
            const qsizetype stx = buffer_.indexOf(kStx);
            if (stx < 0) {
                buffer_.clear();
                break;
            }
            const qsizetype etx = buffer_.indexOf(kEtx, stx + 1);
            if (etx < 0) {
                // The bytes before the start are noise. The unfinished frame stays at index 0 and
                // waits for the next bytes.
                buffer_.remove(0, stx);
                if (buffer_.size() >= kBufferSize) {
                    // A start that never closes: look for the next one.
                    const qsizetype next = buffer_.indexOf(kStx, 1);
                    if (next < 0)
                        buffer_.clear();
                    else
                        buffer_.remove(0, next);
                    continue;
                }
                break;
            }
            // With starts at 0 and 5 and the end at 9, the frame is the 5 bytes from 5 to 9, and
            // the 10 bytes up to the end leave the buffer. The length is not judged here; the
            // callers do that.
            const qsizetype start = buffer_.lastIndexOf(kStx, etx);
            frames << buffer_.mid(start, etx - start + 1);
            buffer_.remove(0, etx + 1);
        }
    }
    return frames;
}

bool SerialFrameToEvent(const QByteArray &frame, const QDateTime &now, CtiEventRecord &event)
{
    // The length is checked before event is touched, so a refused frame leaves the caller's record
    // as it was and the fixed offsets below stay inside the frame.
    if (frame.size() != kSerialShortFrame && frame.size() != kSerialLongFrame)
        return false;
    QByteArray bytes = CtiEventRecord(' ').Bytes();
    bytes[CtiEventRecord::kLine] = frame.at(1);
    bytes[CtiEventRecord::kCommand] = frame.at(2);
    event = CtiEventRecord::FromBytes(bytes);
    if (frame.size() == kSerialShortFrame) {
        // The time is set through the record, so its bytes must be fetched again before the data
        // goes in; with the earlier copy the last FromBytes would lose the time.
        event.SetTime(now);
        bytes = event.Bytes();
        bytes.replace(CtiFieldSpanOf(CtiField::str).offset, kSerialDataBytes, frame.mid(kDataOffset, kSerialDataBytes));
    } else {
        // In a 30-byte frame bytes 3 to 10 are the time, 11 to 28 the data and 29 the end byte.
        bytes.replace(CtiEventRecord::kTime, 8, frame.mid(kDataOffset, 8));
        bytes.replace(CtiFieldSpanOf(CtiField::str).offset, kSerialDataBytes, frame.mid(kLongDataOffset, kSerialDataBytes));
    }
    event = CtiEventRecord::FromBytes(bytes);
    return true;
}

QByteArray SerialFrameData(const QByteArray &frame)
{
    // A frame of any length but 30 is read with the short layout. A 22-byte frame gives 22 - 3 - 1
    // = 18 bytes; one of 4 bytes has nothing between letter and end byte and gives an empty array.
    const int from = frame.size() == kSerialLongFrame ? kLongDataOffset : kDataOffset;
    if (frame.size() <= from + 1)
        return {};
    return frame.mid(from, frame.size() - from - 1);
}

QByteArray SerialCommandFrame(char line, char letter, const QByteArray &data)
{
    QByteArray frame;
    frame.reserve(data.size() + 4);
    frame += kStx;
    frame += line;
    frame += letter;
    frame += data;
    frame += kEtx;
    return frame;
}

SerialLineStatus DecodeSerialLineStatus(const QByteArray &data)
{
    // The highest position read below is 13, so 14 bytes make every at() valid for short data too.
    const QByteArray d = Padded(data, 14);
    SerialLineStatus s;
    s.modeLetter = d.at(0);
    // The cast keeps bytes above 0x7F at 128 to 255; a signed char would turn them negative.
    s.byte1 = static_cast<unsigned char>(d.at(1));
    // Two digits make one number: '1' and '2' at positions 2 and 3 give 12, '0' and '5' give 5.
    s.number23 = DigitAt(d, 2) * 10 + DigitAt(d, 3);
    s.number45 = DigitAt(d, 4) * 10 + DigitAt(d, 5);
    s.byte6 = d.at(6);
    s.byte7 = static_cast<unsigned char>(d.at(7));
    s.digit8 = DigitAt(d, 8);
    s.digit9 = DigitAt(d, 9);
    s.busy = d.at(10) == '1' || d.at(11) == '1' || d.at(12) == '1' || d.at(13) == '1';
    return s;
}

bool IsSerialDeviceKind(int kind)
{
    return kind == 3 || kind == 4 || kind == 7 || kind == 11 || kind == 12;
}


// ---------------------------------------------------------------- the link

TCtiSerial::TCtiSerial(QObject *parent) : QObject(parent)
{
    comPort_ = new QSerialPort(this);
    comPort_out_ = new QSerialPort(this);
    // Frames are at most 30 bytes; the ports keep no more than this between reads.
    comPort_->setReadBufferSize(2048);
    comPort_out_->setReadBufferSize(2048);
    connect(comPort_, &QSerialPort::readyRead, this, [this] { ParseSerialFrames(comPort_->readAll()); });
    connect(comPort_out_, &QSerialPort::readyRead, this, [this] { ParseSerialOutFrames(comPort_out_->readAll()); });
    // Only a lost device is handled here; a port that fails to open is reported by OpenPort. After
    // Stop nothing may schedule a new attempt, hence the test of stopped_.
    auto onError = [this](QSerialPort *port) {
        if (port->error() != QSerialPort::ResourceError || stopped_)
            return;
        // The device went away (unplugged): close and try again later.
        port->close();
        ShowState(U("발신자 확인 장치의 연결이 끊어졌습니다. ( %1 )").arg(port->portName()), Qt::yellow);
        ScheduleRetry();
    };
    connect(comPort_, &QSerialPort::errorOccurred, this, [this, onError] { onError(comPort_); });
    connect(comPort_out_, &QSerialPort::errorOccurred, this, [this, onError] { onError(comPort_out_); });
    retryTimer_ = new QTimer(this);
    // Single shot, because each failed attempt starts the timer again itself with a longer pause.
    retryTimer_->setSingleShot(true);
    connect(retryTimer_, &QTimer::timeout, this, &TCtiSerial::OpenPorts);
}

TCtiSerial::~TCtiSerial() = default;

void TCtiSerial::ShowState(const QString &text, const QColor &colour)
{
    if (Events)
        Events->ShowState(text, colour);
}

void TCtiSerial::ShowDialState(const QString &text)
{
    if (Events)
        Events->ShowDialState(text);
}

bool TCtiSerial::IncomingOpen() const
{
    return comPort_->isOpen();
}

bool TCtiSerial::OutgoingOpen() const
{
    return comPort_out_->isOpen();
}

void TCtiSerial::Start()
{
    // Stop first, so that a second Start begins with closed ports, empty readers and a new
    // handshake. stopped_ must be cleared before OpenPorts, which otherwise returns at once.
    Stop();
    stopped_ = false;
    retryMs_ = RetryIntervalMs;
    OpenPorts();
}

void TCtiSerial::Stop()
{
    // Set before the ports close, so that an error signalled while closing does not start the
    // retry timer.
    stopped_ = true;
    // Disarms a prompt that is already queued: its callback looks at this flag when it runs.
    promptPending_ = false;
    retryTimer_->stop();
    if (comPort_->isOpen())
        comPort_->close();
    if (comPort_out_->isOpen())
        comPort_out_->close();
    InReader.Reset();
    OutReader.Reset();
    Configured = false;
    CurrentCtiSettings().is_open_out = 0;
}

bool TCtiSerial::CheckSerialDevice() const
{
    return true;
}

void TCtiSerial::ScheduleRetry()
{
    // One timer serves both ports, and a failure while it is running neither restarts it nor
    // lengthens the pause.
    if (stopped_ || retryTimer_->isActive())
        return;
    retryTimer_->start(retryMs_);
    // From 3000 ms the pauses run 6000, 12000, 24000, 48000 and then stay at 60000.
    retryMs_ = std::min(retryMs_ * 2, kMaxRetryMs);
}

bool TCtiSerial::OpenPort(QSerialPort *port, const QString &name, const QString &speed)
{
    // An open port counts as success, so a retry for one port leaves the other undisturbed.
    if (port->isOpen())
        return true;
    if (name.trimmed().isEmpty()) {
        ShowState(U("발신자 확인 장치의 포트가 설정되어 있지 않습니다."), Qt::yellow);
        return false;
    }
    port->setPortName(name.trimmed());
    bool ok = false;
    const int baud = speed.trimmed().toInt(&ok);
    // Text that is no number, and zero or a negative speed, fall back to 19200.
    port->setBaudRate(ok && baud > 0 ? baud : 19200);
    port->setDataBits(QSerialPort::Data8);
    port->setParity(QSerialPort::NoParity);
    port->setStopBits(QSerialPort::OneStop);
    port->setFlowControl(QSerialPort::NoFlowControl);
    if (!port->open(QIODevice::ReadWrite)) {
        ShowState(U("발신자 확인 장치의 포트를 열 수 없습니다. ( %1 )").arg(name.trimmed()), Qt::red);
        return false;
    }
    // Both control lines can only be set on an open port, so this has to follow open().
    port->setDataTerminalReady(false);
    port->setRequestToSend(false);
    return true;
}

void TCtiSerial::OpenPorts()
{
    if (stopped_)
        return;
    const CtiSettings &cti = CurrentCtiSettings();
    bool ok = true;
    if (IsSerialDeviceKind(cti.device_offset)) {
        const bool wasOpen = comPort_->isOpen();
        ok &= OpenPort(comPort_, cti.com_port, cti.com_speed);
        // Only a newly opened port drops its leftover bytes; one that stayed open may hold half a
        // frame that is still arriving.
        if (ok && !wasOpen) {
            InReader.Reset();
            ShowState(U("발신자 확인 장치와 연결되었습니다. ( %1 )").arg(comPort_->portName()));
        }
    }
    if (cti.device_offset_out == 1) {
        const bool wasOpen = comPort_out_->isOpen();
        const bool outOk = OpenPort(comPort_out_, cti.com_port_out, cti.com_speed_out);
        if (outOk && !wasOpen)
            OutReader.Reset();
        ok &= outOk;
    }
    // Success sets the pause back, so a later loss starts with the short one. With no serial
    // device chosen ok stays true and nothing is retried.
    if (ok)
        retryMs_ = RetryIntervalMs;
    else
        ScheduleRetry();
}

bool TCtiSerial::SendSerialCommand(bool outgoing, char line, const QString &data, char letter)
{
    QSerialPort *port = outgoing ? comPort_out_ : comPort_;
    if (!port->isOpen())
        return false;
    const QByteArray frame = SerialCommandFrame(line, letter, ToCp949(data));
    // True means the port accepted the whole frame for writing, not that the box has received it.
    return port->write(frame) == frame.size();
}

void TCtiSerial::DropFrame(const QByteArray &frame, const char *why)
{
    if (CtiTraceEnabled())
        AppendLogText(QStringLiteral("com_read.txt"),
                      QByteArray("dropped (") + why + "): " + frame.toHex(' '), true);
    if (onFrameDropped)
        onFrameDropped(frame);
}

void TCtiSerial::ParseSerialFrames(const QByteArray &bytes)
{
    if (!IsSerialDeviceKind(CurrentCtiSettings().device_offset))
        return;
    for (const QByteArray &frame : InReader.Feed(bytes)) {
        CtiEventRecord event;
        if (!SerialFrameToEvent(frame, QDateTime::currentDateTime(), event)) {
            DropFrame(frame, "length");
            continue;
        }
        CurrentCtiSettings().cti_is_memory = 1;
        DispatchSerialEvent(event);
    }
}

void TCtiSerial::ParseSerialOutFrames(const QByteArray &bytes)
{
    if (CurrentCtiSettings().device_offset_out != 1)
        return;
    for (const QByteArray &frame : OutReader.Feed(bytes)) {
        if (frame.size() != kSerialShortFrame && frame.size() != kSerialLongFrame) {
            DropFrame(frame, "length");
            continue;
        }
        DispatchSerialOutEvent(frame);
    }
}

void TCtiSerial::DispatchSerialEvent(const CtiEventRecord &event)
{
    CtiSettings &cti = CurrentCtiSettings();
    const QByteArray data = event.Bytes().mid(CtiFieldSpanOf(CtiField::str).offset, kSerialDataBytes);
    // Commands from this dispatcher go to the incoming port with a blank as the line.
    auto send = [this](char letter, const QString &text = QString()) { SendSerialCommand(false, ' ', text, letter); };
    switch (event.Command()) {
    case 'I': {
        send('I');
        // The network links' caller ids reach the event without NULs or control bytes; a
        // box's number field gets the same, or a NUL inside would cut the number there.
        CtiEventRecord ring = event;
        ring.CleanText(CtiField::str);
        if (Events)
            Events->Ring(ring, nullptr);
        break;
    }
    case 'm':
        send('I');
        break;
    case 'M':
        // The handshake runs one answer at a time: 'M' is answered with 'C', the box's 'C' with
        // 'T', and its 'T' with the gain 'G' and the times 't', which sets Configured. After that
        // 'C' and 'T' are shown as redial progress instead.
        if (!Configured)
            send('C', QStringLiteral("0"));
        break;
    case 'C':
        if (!Configured)
            send('T', QStringLiteral("0"));
        else
            ShowDialState(U("다시 걸기 재 < %1 >회.").arg(QLatin1Char(data.at(0))));
        break;
    case 'T':
        if (!Configured)
            send('G', QString::number(cti.dtmf_gain));
        else
            ShowDialState(U("다시 걸기 대기시간  %1 초").arg(LeadingNumber(data.left(3))));
        // Both times are padded to two digits and joined, so 7 and 12 are sent as "0712". This
        // goes out for each 'T', configured or not.
        send('t', QStringLiteral("%1%2").arg(cti.dial_ontime, 2, 10, QLatin1Char('0')).arg(cti.dial_offtime, 2, 10, QLatin1Char('0')));
        Configured = true;
        break;
    case 'P':
        cti.cti_device_in_model = CutToBytes(FromCp949(data).trimmed(), 39);
        ShowState(cti.cti_device_in_model);
        break;
    case 'S':
        if (Dm) {
            Dm->CurrentCallRecord.GUBUN = U("통화");
            SetCallResultByOid(Dm->CurrentCallRecord.OID, Dm->CurrentCallRecord.GUBUN);
        }
        SetAudioMode(1);
        promptPending_ = false;
        if (Events)
            Events->HandsetTakenUp();
        break;
    case 'A':
        // The result and the closing log line need the record's OID and contents, so the record is
        // emptied last.
        if (Dm) {
            Dm->CurrentCallRecord.GUBUN = U("부재");
            SetCallResultByOid(Dm->CurrentCallRecord.OID, Dm->CurrentCallRecord.GUBUN);
            WriteCallLog(Dm->CurrentCallRecord, kCallLogClose);
            Dm->CurrentCallRecord = CurrentCallRecord();
        }
        break;
    case 'E':
        SetAudioMode(2);
        break;
    case 'R':
        ShowDialState(U("전화벨이 울리고 있습니다"));
        break;
    case 'V':
        ShowDialState(U("음성신호가 포착 되었습니다"));
        break;
    case 'K':
        ShowDialState(U("자동 걸기 완료"));
        if (Status.modeLetter == 'A')
            OpenHandsetPrompt();
        break;
    case 'B':
        ShowDialState(U("상대방이 통화중입니다 (완료)"));
        break;
    case 'F':
        ShowDialState(U("자동 반복 걸기 완료"));
        if (Dm)
            Dm->CurrentCallRecord = CurrentCallRecord();
        break;
    case 'U':
    case 'Z':
        // Kinds 11 and 12 do not have their data decoded; the line step then works on the Status
        // already held.
        if (cti.device_offset != 11 && cti.device_offset != 12)
            DecodeStatus(data);
        LineStateStep();
        break;
    default:
        break; // 'D' and anything else: nothing
    }
}

void TCtiSerial::DispatchSerialOutEvent(const QByteArray &frame)
{
    CtiSettings &cti = CurrentCtiSettings();
    const QByteArray data = frame.mid(kDataOffset, frame.size() - kDataOffset - 1);
    auto send = [this](char letter, const QString &text) { SendSerialCommand(true, ' ', text, letter); };
    switch (frame.at(2)) {
    case 'P':
        cti.cti_device_out_model = CutToBytes(FromCp949(data.left(kSerialDataBytes)).trimmed(), 39);
        // The dialling box counts as open once it has sent its model, not when the port opens;
        // Stop clears this again. The four settings follow in one go, without waiting for answers
        // as the incoming handshake does.
        cti.is_open_out = 1;
        send('H', QString::number(cti.reflash_time_out));
        send('T', QStringLiteral("0"));
        send('C', QStringLiteral("0"));
        send('t', QStringLiteral("%1%2").arg(cti.dial_ontime_out, 2, 10, QLatin1Char('0')).arg(cti.dial_offtime_out, 2, 10, QLatin1Char('0')));
        break;
    case 'R':
        ShowDialState(U("전화벨을 울리고 있습니다"));
        break;
    case 'B':
        ShowDialState(U("상대방이 통화중입니다 (완료)"));
        break;
    case 'C':
    case 'T':
        ShowDialState(U("재 다이얼중 ... ..."));
        break;
    case 'F':
        if (Dm)
            Dm->OutgoingCallRecord = CurrentCallRecord();
        break;
    case 'K':
        ShowDialState(U("자동 걸기 완료"));
        OpenHandsetPrompt();
        break;
    case 'Z':
        DecodeStatus(data);
        LineStateStep();
        break;
    default:
        break;
    }
}

void TCtiSerial::DecodeStatus(const QByteArray &data)
{
    PreviousStatus = Status;
    Status = DecodeSerialLineStatus(data);
    // Mode letter 'E' gives audio mode 3 when busy and 4 when free; any other letter gives 1 and
    // 2.
    if (Status.modeLetter == 'E')
        SetAudioMode(Status.busy ? 3 : 4);
    else
        SetAudioMode(Status.busy ? 1 : 2);
}

void TCtiSerial::LineStateStep()
{
    // Works on changes only: repeated busy or free reports do nothing, so CallEnded is reported
    // once for each change from busy to free. A prompt still waiting is dropped with the call.
    if (LineBusy && !Status.busy) {
        LineWasBusy = true;
        LineBusy = false;
        promptPending_ = false;
        if (Events)
            Events->CallEnded();
    } else if (!LineBusy && Status.busy) {
        LineWasBusy = false;
        LineBusy = true;
    }
}

void TCtiSerial::SetAudioMode(int mode)
{
    AudioMode = mode;
    // Modes 1 and 3 are the ones used for a busy line, where a playing sound must not run on.
    if (mode == 1 || mode == 3)
        Telephony().StopSound();
}

void TCtiSerial::OpenHandsetPrompt()
{
    if ((Dm && !Forms()->frmCtiHangup_ring.isNull()) || promptPending_ || !openHandsetPrompt)
        return;
    // The prompt is modal: it opens once this frame is handled, so that the box's next
    // frames (the answer, the line turning free) are read while it waits and can close it.
    promptPending_ = true;
    QTimer::singleShot(0, this, [this] {
        if (!promptPending_)
            return; // the call was answered or ended first
        // Cleared before the call, because the modal prompt holds this function until it closes.
        promptPending_ = false;
        // Tested again, since a prompt may have opened or the callback been removed between
        // queueing and now.
        if ((Dm && !Forms()->frmCtiHangup_ring.isNull()) || !openHandsetPrompt)
            return;
        openHandsetPrompt();
    });
}
