#include "telephony/engine/Unctirecords.h"

#include "core/data/Undm.h"
#include "core/data/Unrecordoid.h"
#include "core/settings/Unpathfunction.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <limits>

namespace {

constexpr char kStx = 0x02;
constexpr char kEtx = 0x03;

constexpr CtiFieldSpan kSpans[] = {
    {11, 18},  // str
    {30, 21},  // starttime
    {51, 21},  // endtime
    {72, 20},  // caller
    {92, 20},  // callee
    {112, 10}, // calloid
    {122, 10}, // sendoid
    {132, 10}, // statenum
    {142, 80}, // statedoc
    {222, 70}, // caller_sid
    {292, 70}, // callee_sid
    {362, 40}, // caller_channel
    {402, 40}, // callee_channel
    {442, 20}, // trunk_num
    {462, 80}, // recfile
};

int UserTelAutoform()
{
    return Dm ? Dm->UserSettings.is_tel_autoform : 0;
}

} // namespace

CtiFieldSpan CtiFieldSpanOf(CtiField field)
{
    return kSpans[static_cast<int>(field)];
}

CtiEventRecord::CtiEventRecord(char fill) : bytes_(kSize, fill)
{
    bytes_[0] = kStx;
    bytes_[kSize - 1] = kEtx;
}

CtiEventRecord CtiEventRecord::FromBytes(const QByteArray &bytes)
{
    CtiEventRecord event;
    if (bytes.size() == kSize)
        event.bytes_ = bytes;
    return event;
}

void CtiEventRecord::SetTime(const QDateTime &when)
{
    const QByteArray text = when.toString(QStringLiteral("MMddhhmm")).toLatin1();
    bytes_.replace(kTime, 8, text.leftJustified(8, ' ', true));
}

void CtiEventRecord::SetText(CtiField field, const QString &value)
{
    const CtiFieldSpan span = CtiFieldSpanOf(field);
    // A NUL ends a field of the layout, so one inside a caller id would cut the number short
    // and lose the call; control characters have no place in a field either.
    QString clean = value;
    clean.removeIf([](QChar ch) { return ch.unicode() < 0x20 || ch.unicode() == 0x7f; });
    const QByteArray text = CutCp949Bytes(ToCp949(clean), span.width);
    bytes_.replace(span.offset, text.size(), text);
}

QByteArray CtiEventRecord::Raw(CtiField field) const
{
    const CtiFieldSpan span = CtiFieldSpanOf(field);
    QByteArray raw = bytes_.mid(span.offset, span.width);
    const int nul = raw.indexOf('\0');
    if (nul >= 0)
        raw.truncate(nul);
    return raw;
}

void CtiEventRecord::CleanText(CtiField field)
{
    const CtiFieldSpan span = CtiFieldSpanOf(field);
    // CP949's second bytes are never below 0x41, so only whole control characters go.
    QByteArray kept = bytes_.mid(span.offset, span.width);
    kept.removeIf([](char c) { return static_cast<unsigned char>(c) < 0x20 || c == 0x7f; });
    bytes_.replace(span.offset, span.width, kept.leftJustified(span.width, ' '));
}

QString CtiEventRecord::Text(CtiField field) const
{
    return FromCp949(Raw(field));
}

const std::array<CtiTracedField, 13> &CtiTracedFields()
{
    static const std::array<CtiTracedField, 13> fields = {{
        {CtiField::str, "\r\nstr        "},
        {CtiField::starttime, "\r\nstarttime  "},
        {CtiField::endtime, "\r\nendtime    "},
        {CtiField::caller, "\r\ncaller     "},
        {CtiField::callee, "\r\ncallee     "},
        {CtiField::calloid, "\r\ncalloid    "},
        {CtiField::sendoid, "\r\nsendoid    "},
        {CtiField::statenum, "\r\nstatenum   "},
        {CtiField::statedoc, "\r\nstatedoc   "},
        {CtiField::caller_sid, "\r\ncaller_sid "},
        {CtiField::callee_sid, "\r\ncallee_sid "},
        {CtiField::trunk_num, "\r\ntrunk_num  "},
        {CtiField::recfile, "\r\nrecfile    "},
    }};
    return fields;
}

void NewCallRecord(CurrentCallRecord &record, const QString &direction)
{
    record = CurrentCallRecord();
    // Two calls in one second must not share a key: the call row would be lost.
    record.OID = NewRecordOid();
    record.SUBAL = direction;
    record.LINE = QStringLiteral("1");
    record.NAME = QString::fromUtf8("미확인");
    if (Dm && Dm->UserSettings.is_ddname_autoadd == 1)
        record.DDNAME = CutToBytes(Dm->UserSettings.name, 43);
    record.CSTIME = record.CETIME = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QString ReformPhoneNumber(const QString &text, int isTelAutoform)
{
    const QString source = text.contains(QLatin1String("anonymous")) ? QStringLiteral("000-0000-0000") : text;
    return CutToBytes(FormatPhoneNumber(source, isTelAutoform).trimmed(), 19).trimmed();
}

QString ReformPhoneNumber(const QString &text)
{
    return ReformPhoneNumber(text, UserTelAutoform());
}

QString WithheldNumber(int isTelAutoform)
{
    return ReformPhoneNumber(QStringLiteral("anonymous"), isTelAutoform);
}

QString GetEventNumber(const CtiEventRecord &event)
{
    return ReformPhoneNumber(event.Text(CtiField::str));
}

QString GetEventCallee(const CtiEventRecord &event)
{
    return ReformPhoneNumber(event.Text(CtiField::callee).trimmed());
}

void TraceCallEvent(CtiEventRecord &event)
{
    for (const CtiTracedField &f : CtiTracedFields()) {
        const CtiFieldSpan span = CtiFieldSpanOf(f.field);
        // What fits before the field's last byte, on a whole character, trimmed.
        const QByteArray kept = CutCp949Bytes(event.Raw(f.field), span.width - 1).trimmed();
        QByteArray field(span.width, '\0');
        field.replace(0, kept.size(), kept);
        QByteArray all = event.Bytes();
        all.replace(span.offset, span.width, field);
        event = CtiEventRecord::FromBytes(all);
    }
    if (!CtiTraceEnabled())
        return;
    for (const CtiTracedField &f : CtiTracedFields())
        WriteCallTrace(QString::fromLatin1(f.label), event.Text(f.field));
}

// ---------------------------------------------------------------- trace files

bool CtiTraceEnabled()
{
    return Dm && Dm->UserSettings.IS_DEBUG_MODE == 1;
}

QString CtiLogPath(const QString &fileName)
{
    return JoinPath(GetExeRelativePath(QStringLiteral("log")), fileName);
}

void AppendLogText(const QString &fileName, const QByteArray &text, bool lineEnd)
{
    const QString path = CtiLogPath(fileName);
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return;
    QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    QFileInfo info(path);
    if (info.exists() && info.size() + text.size() > kCtiLogCap) {
        QFile::remove(path + QStringLiteral(".1"));
        QFile::rename(path, path + QStringLiteral(".1"));
    }
    QFile file(path);
    if (!file.open(QIODevice::Append))
        return;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    file.write(text);
    if (lineEnd)
        file.write("\r\n");
}

void WriteCallTrace(const QString &label, const QString &value)
{
    if (!CtiTraceEnabled())
        return;
    AppendLogText(QStringLiteral("cti_trace.txt"), ToCp949(label + QStringLiteral(" : ") + value), false);
}

void KeepUnwrittenCallRow(const QByteArray &bytes, const QStringList &calls)
{
    // A row the database did not take is the office's record of a call, not a trace: it is
    // kept whatever the debug setting. The notice at the next start counts calls, not
    // statements (a ring's insert and the updates that follow it are one call), so the count
    // file holds the calls' keys, a line each, told apart when it is read.
    AppendLogText(kUnwrittenCallRowsFile, QByteArray("\r\n----------------------------\r\n") + bytes, false);
    QByteArray lines;
    for (const QString &call : calls)
        lines += call.toUtf8().replace('\n', ' ').replace('\r', ' ') + '\n';
    if (lines.isEmpty())
        return;
    QFile count(CtiLogPath(kUnwrittenCallRowsCountFile));
    if (!count.open(QIODevice::ReadWrite | QIODevice::Append))
        return;
    count.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // An earlier version's count has no line end.
    if (count.size() > 0 && count.seek(count.size() - 1) && count.read(1) != "\n")
        lines.prepend('\n');
    count.write(lines);
}

int TakeUnwrittenCallRowCount()
{
    QFile count(CtiLogPath(kUnwrittenCallRowsCountFile));
    if (!count.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> lines = count.readAll().split('\n');
    count.close();
    count.remove();
    // A bare number is a count an earlier version left: its rows, counted as they were.
    qint64 n = 0;
    QSet<QByteArray> calls;
    for (const QByteArray &line : lines) {
        const QByteArray text = line.trimmed();
        bool number = false;
        const int rows = text.toInt(&number);
        if (number)
            n += std::max(0, rows);
        else if (!text.isEmpty())
            calls.insert(text);
    }
    return int(std::min<qint64>(n + calls.size(), std::numeric_limits<int>::max()));
}

void WriteCallFailureDump(const QByteArray &bytes)
{
    if (!CtiTraceEnabled())
        return;
    AppendLogText(QStringLiteral("cti_trace.txt"), QByteArray("\r\n----------------------------\r\n") + bytes, false);
}
