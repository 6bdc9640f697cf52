#pragma once
// The call event every device link builds (a fixed 543-byte record, also the body of the
// CTI-server frame, so its offsets are a wire format), the start of a new call record, the
// numbers read out of an event and the telephony trace.
#include "core/data/Unrecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>

// The text fields of the event, in record order.
enum class CtiField {
    str,            // the calling number as the device delivered it
    starttime,
    endtime,
    caller,
    callee,         // the called number or extension
    calloid,
    sendoid,
    statenum,
    statedoc,
    caller_sid,     // call id of the calling side on the link
    callee_sid,
    caller_channel, // IP-PBX channel of the calling side
    callee_channel,
    trunk_num,
    recfile,
};

struct CtiFieldSpan
{
    int offset;
    int width;
};
CtiFieldSpan CtiFieldSpanOf(CtiField field);

class CtiEventRecord
{
public:
    static constexpr int kSize = 543;
    static constexpr int kLine = 1;
    static constexpr int kCommand = 2;
    static constexpr int kTime = 3;     // "MMddhhmm", 8 bytes
    static constexpr int kLogFlag = 29; // 'N': write no call row for this event

    // 543 bytes of `fill`, STX first and ETX last.
    explicit CtiEventRecord(char fill = ' ');
    // The event as it came over a wire: exactly kSize bytes, or an empty (blank) event.
    static CtiEventRecord FromBytes(const QByteArray &bytes);

    const QByteArray &Bytes() const { return bytes_; }

    char Line() const { return bytes_.at(kLine); }
    char Command() const { return bytes_.at(kCommand); }
    char LogFlag() const { return bytes_.at(kLogFlag); }
    void SetLine(char c) { bytes_[kLine] = c; }
    void SetCommand(char c) { bytes_[kCommand] = c; }
    void SetLogFlag(char c) { bytes_[kLogFlag] = c; }
    // "MMddhhmm" of the time into the time field.
    void SetTime(const QDateTime &when);
    QByteArray TimeText() const { return bytes_.mid(kTime, 8); }

    // The value in CP949, cut to the field's width on a whole character, without a NUL; the
    // rest of the field keeps its fill.
    void SetText(CtiField field, const QString &value);
    // The field's text up to its first NUL (the whole field when there is none).
    QString Text(CtiField field) const;
    QByteArray Raw(CtiField field) const;
    // Drops the NULs and control bytes from the field and blank-fills what they leave free,
    // for a field a device filled byte by byte: a NUL inside a number would otherwise end
    // it there.
    void CleanText(CtiField field);

private:
    QByteArray bytes_;
};

// The fields TraceCallEvent normalises, with their trace labels.
struct CtiTracedField
{
    CtiField field;
    const char *label;
};
const std::array<CtiTracedField, 13> &CtiTracedFields();

// Starts a new call in the record: everything cleared, a fresh key, the direction word,
// LINE "1", NAME "미확인", the person in charge when the user setting asks for it, and the
// start and end time now.
void NewCallRecord(CurrentCallRecord &record, const QString &direction);

// A number from the telephone system as the office shows it: "anonymous" anywhere stands for
// the withheld number "000-0000-0000"; then the office's phone layout, trimmed, at most 19
// bytes. isTelAutoform is the user setting is_tel_autoform.
QString ReformPhoneNumber(const QString &text, int isTelAutoform);
QString ReformPhoneNumber(const QString &text); // with the data module's user setting
// The caller's number of an event, and its called number.
QString GetEventNumber(const CtiEventRecord &event);
QString GetEventCallee(const CtiEventRecord &event);
// The withheld number as ReformPhoneNumber gives it under the setting.
QString WithheldNumber(int isTelAutoform);

// Normalises the text fields (each field's last byte becomes NUL and the text before it is
// trimmed) and writes them to the telephony trace.
void TraceCallEvent(CtiEventRecord &event);

// The telephony trace "log/cti_trace.txt" under the program folder, written only while the
// user setting IS_DEBUG_MODE is 1: "label : value" with no line end, the failure dump of a
// ring (a separator line and the raw event), and the link's own log lines. Files are private
// to the user (0600) and capped at 5 MB, with one older copy kept as ".1".
bool CtiTraceEnabled();
void WriteCallTrace(const QString &label, const QString &value);
void WriteCallFailureDump(const QByteArray &bytes);
// The call rows the database did not take (given up after their retries, or still queued
// when the program ended) go to "log/cti_unwritten.txt" whatever the debug setting: a
// separator line and the row (the ring's event, or the statement and its values). `calls`
// names the calls the row belongs to (a statement that changes many calls' rows, such as a
// link to a contact, names none). The count of calls kept since the user was last told, each
// once however many of its statements were kept, is taken (and cleared) at the next start.
inline const QString kUnwrittenCallRowsFile = QStringLiteral("cti_unwritten.txt");
inline const QString kUnwrittenCallRowsCountFile = QStringLiteral("cti_unwritten.count");
void KeepUnwrittenCallRow(const QByteArray &bytes, const QStringList &calls);
int TakeUnwrittenCallRowCount();
// Appends the text to a log file of the log folder ("\r\n" added when `lineEnd`).
void AppendLogText(const QString &fileName, const QByteArray &text, bool lineEnd);
// The log folder's file of that name.
QString CtiLogPath(const QString &fileName);
inline constexpr qint64 kCtiLogCap = 5 * 1024 * 1024;
