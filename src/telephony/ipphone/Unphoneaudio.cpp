/*
 * Turns the RTP audio of a call into two raw channel files that can be merged byte for byte, and
 * leaves the merge jobs for them. A datagram loses its header in RtpPayload, is converted by
 * AlawToUlaw where the codec needs it, and goes to the AlignedChannelWriter, which fills gaps with
 * repeated audio. The writer needs a sink per channel first and compares the byte counts of both.
 * The job functions share one naming scheme, in which file names alone carry the time, the parties
 * and the due moment.
 */
#include "telephony/ipphone/Unphoneaudio.h"

#include "core/settings/Unpathfunction.h"

#include <QDir>
#include <QFile>
#include <QIODevice>

#include <algorithm>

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
    // The XOR also clears the sign bit, keeping the index within 0 to 127. For example 0xD5 gives
    // index 0, entry 1 and result 0xFE, while its negative twin 0x55 gives 0x7E.
    return (alaw & 0x80) ? quint8(0xFF ^ kA2u[alaw ^ 0xD5]) : quint8(0x7F ^ kA2u[alaw ^ 0x55]);
}

std::optional<QByteArray> RtpPayload(const QByteArray &datagram)
{
    // A datagram of exactly 12 bytes yields an empty payload, not nullopt; WriteAlignedFrame
    // treats both alike.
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
        // Destroying the sink closes its file and flushes what is still buffered.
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
    // A payload of 100 bytes is refused, as 100 is no multiple of 80. Before the first good
    // payload the last length is 0, so nothing is written, yet the result is still 1.
    if (!payload || payload->isEmpty() || payload->size() % kFrame != 0) {
        if (c.lastLength > 0)
            Append(c, previous(c.lastLength));
        return 1;
    }
    const int length = int(payload->size());
    c.lastLength = length;
    // With this channel at 0 bytes, the other at 800 and a payload of 160, the limit is 480: three
    // repeats are added, then the payload brings it to 640. This must run before the payload
    // replaces the previous frame, since the gap belongs to the earlier audio.
    while (c.size < other.size - 2 * qint64(length))
        Append(c, previous(length));
    // The buffer only grows; after a shorter payload, its tail still holds older bytes.
    if (c.previous.size() < length)
        c.previous.resize(length, '\0');
    std::copy(payload->begin(), payload->end(), c.previous.begin());
    Append(c, *payload);
    return 1;
}

// ---------------------------------------------------------------- names and jobs

QString SafeFileText(const QString &text)
{
    // Other characters are dropped, not replaced: "02) 123-4567" becomes "02123-4567". The
    // explicit ranges also keep out letters and digits of other scripts.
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
    // An unsafe base is refused instead of cleaned, because a changed name would no longer match
    // its channel files.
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
        // Skips the three characters of "c1_": in "c1_ab.pld" the extension starts at 5, so two
        // characters, "ab", are taken. Names that WriteRecordingJob would refuse are left out.
        const QString base = name.mid(3, end - 3);
        if (!base.isEmpty() && SafeFileText(base) == base)
            bases << base;
    }
    return bases;
}
