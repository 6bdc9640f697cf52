#pragma once
// The serial caller-ID boxes: the incoming box on `comPort` (device kinds 3, 4, 7; 11 and 12
// are the same boxes without number display) and the dialling box on `comPort_out` (when
// `device_offset_out` is 1). Both send short frames, 0x02, line, letter, data, 0x03, of 22
// bytes (18 data bytes) or 30 bytes (the device's time "MMddhhmm", then 18 data bytes). The
// link cuts the frames out of the received bytes, answers the box's configuration handshake,
// turns rings into call events for the engine, follows the line state and reports dialling
// progress in the open dial pad, all through its call event sink.
#include "telephony/engine/Uncallevents.h"
#include "telephony/engine/Unctirecords.h"

#include <QByteArray>
#include <QColor>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>

class QSerialPort;
class QTimer;

// Cuts frames out of a serial byte stream. The buffer never holds more than kBufferSize
// bytes: bytes before a 0x02 are dropped, a frame start that gets no 0x03 within
// kBufferSize bytes is given up, and when a 0x03 closes bytes that hold several 0x02 the
// frame starts at the last of them (the earlier ones were a broken frame).
class SerialFrameReader
{
public:
    static constexpr int kBufferSize = 1024;

    // Every frame the bytes complete, 0x02 to 0x03 inclusive, in order.
    QList<QByteArray> Feed(const QByteArray &bytes);
    qsizetype Buffered() const { return buffer_.size(); }
    void Reset() { buffer_.clear(); }

private:
    QByteArray buffer_;
};

// Frame lengths a box sends.
inline constexpr int kSerialShortFrame = 22;
inline constexpr int kSerialLongFrame = 30;
inline constexpr int kSerialDataBytes = 18;

// The call event of an incoming box's frame: the line and the letter, the time (now for a
// 22-byte frame, the device's for a 30-byte one) and the 18 data bytes in the number field;
// false for a frame of any other length.
bool SerialFrameToEvent(const QByteArray &frame, const QDateTime &now, CtiEventRecord &event);
// The data bytes of a frame: everything between the letter (or the device's time in a 30-byte
// frame) and the 0x03.
QByteArray SerialFrameData(const QByteArray &frame);
// The command frame that asks a box to do something: 0x02, line, letter, data, 0x03.
QByteArray SerialCommandFrame(char line, char letter, const QByteArray &data);

// The status a box reports with 'U' or 'Z'.
struct SerialLineStatus
{
    char modeLetter = 0; // 'A': a finished auto dial opens the handset prompt; 'E': headset audio
    int byte1 = 0;
    int number23 = 0;
    int number45 = 0;
    char byte6 = 0;
    int byte7 = 0;
    int digit8 = 0;
    int digit9 = 0;
    bool busy = false; // any of the four line flags (data bytes 10 to 13) is '1'
};
// Decodes the data bytes of a status frame (missing bytes count as blanks).
SerialLineStatus DecodeSerialLineStatus(const QByteArray &data);

// Whether a device kind is a serial caller-ID box.
bool IsSerialDeviceKind(int kind);

class TCtiSerial : public QObject
{
    Q_OBJECT
public:
    static constexpr int kRetryIntervalMs = 3000;
    static constexpr int kMaxRetryMs = 60000;

    explicit TCtiSerial(QObject *parent = nullptr);
    ~TCtiSerial() override;

    // Opens the incoming box (kinds 3, 4, 7, 11, 12) and, with `device_offset_out` 1, the
    // dialling box, with the ports and speeds of cti.ini; a port that cannot be opened is
    // tried again with a growing pause. Stop closes both.
    void Start();
    void Stop();
    bool IncomingOpen() const;
    bool OutgoingOpen() const;
    // The first pause before a port is tried again (tests shorten it).
    int RetryIntervalMs = kRetryIntervalMs;

    // CheckSerialDevice: the start check of the connect step.
    bool CheckSerialDevice() const;

    // The bytes of one receive event of each port (tests feed them straight in too).
    void ParseSerialFrames(const QByteArray &bytes);
    void ParseSerialOutFrames(const QByteArray &bytes);
    void DispatchSerialEvent(const CtiEventRecord &event);
    void DispatchSerialOutEvent(const QByteArray &frame);
    // Writes a command frame to a port; false when the port is not open.
    bool SendSerialCommand(bool outgoing, char line, const QString &data, char letter);

    // The incoming box answered its configuration handshake ('T'). Kept apart from the
    // network links' connection flag, so that neither suppresses the other.
    bool Configured = false;
    SerialLineStatus Status;
    SerialLineStatus PreviousStatus;
    bool LineBusy = false;
    bool LineWasBusy = false;
    int AudioMode = 0; // the last mode asked of SetAudioMode

    // Where the link reports; set by its owner (nothing is reported without one).
    CallEventSink *Events = nullptr;
    // Shows the lift-the-handset prompt modally (its owner sets the prompt with this link as
    // its command writer); called once the frame that asked for it is handled, only while no
    // prompt is open, and not when the call was answered or ended in between.
    std::function<void()> openHandsetPrompt;
    // Every frame that was cut out but dropped (a wrong length), after its trace line.
    std::function<void(const QByteArray &)> onFrameDropped;

    SerialFrameReader InReader;
    SerialFrameReader OutReader;

private:
    void OpenPorts();
    bool OpenPort(QSerialPort *port, const QString &name, const QString &speed);
    void ScheduleRetry();
    void LineStateStep();
    void DecodeStatus(const QByteArray &data);
    void SetAudioMode(int mode);
    void OpenHandsetPrompt();
    void DropFrame(const QByteArray &frame, const char *why);
    void ShowState(const QString &text, const QColor &colour = Qt::white);
    void ShowDialState(const QString &text);

    QSerialPort *comPort_ = nullptr;
    QSerialPort *comPort_out_ = nullptr;
    QTimer *retryTimer_ = nullptr;
    int retryMs_ = kRetryIntervalMs;
    bool stopped_ = true;
    bool promptPending_ = false;
};
