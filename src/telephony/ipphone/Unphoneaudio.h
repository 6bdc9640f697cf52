#pragma once
// The audio side of an IP-phone recording: the RTP datagrams of the two directions of a
// call, A-law to µ-law, and two raw µ-law channel files kept at equal length in whole
// 80-byte frames; the base name of a pair, the merge job file and the pairs left over from
// an earlier run.
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <optional>

class QIODevice;

// G.711 A-law byte to the µ-law byte of the nearest level.
quint8 AlawToUlaw(quint8 alaw);

// The audio bytes after the 12-byte RTP header; nullopt for a datagram shorter than its
// header (malformed).
inline constexpr int kRtpHeaderSize = 12;
std::optional<QByteArray> RtpPayload(const QByteArray &datagram);

// Two channel sinks kept aligned. A payload whose length is a whole number of 80-byte frames
// is appended after the channel was padded with repeats of its own previous frame up to
// two frames behind the other channel; any other payload (a malformed datagram) is replaced
// by the channel's previous frame at the channel's own last frame length. The previous
// frame is as long as the longest payload seen (zeros before the first one).
class AlignedChannelWriter
{
public:
    static constexpr int kFrame = 80;
    ~AlignedChannelWriter();
    // Takes the sink over (nullptr closes the channel).
    void SetSink(int channel, std::unique_ptr<QIODevice> sink);
    bool IsOpen(int channel) const;
    void CloseAll();
    // 1 written, -1 without a sink. `payload` nullopt: malformed.
    int WriteAlignedFrame(int channel, const std::optional<QByteArray> &payload);
    qint64 Size(int channel) const { return ch_[channel].size; }
    int LastLength(int channel) const { return ch_[channel].lastLength; }

private:
    struct Channel
    {
        std::unique_ptr<QIODevice> sink;
        qint64 size = 0;
        QByteArray previous;
        int lastLength = 0;
    };
    void Append(Channel &c, const QByteArray &bytes);
    std::array<Channel, 2> ch_;
};

// Only digits, ASCII letters, '-' and '_' of the text: safe in a file name, never a path.
QString SafeFileText(const QString &text);
// "yyyymmdd_hhnnss_<calling>_<called>" with both sides reduced to safe characters.
QString PhoneRecordingBase(const QDateTime &start, const QString &calling, const QString &called);
// The caller as the recording names it: "unknown" when empty or containing "nobody".
QString RecordingCallerSide(const QString &peer);

// ".\Data_Voice" and its "RecDownload" under the program folder.
QString RecordingFolder();
QString RecordingJobFolder();
// "PAYLOAD_<due yyyymmdd_hhnnss>__<base>": the empty job file, created when missing. False
// when the base name is empty or unsafe, or the file cannot be made.
bool WriteRecordingJob(const QString &base, const QDateTime &due);
// Base names of the "c1_*.pld" files still in the recording folder, in name order.
QStringList FindPendingRecordings();
