#pragma once
// The manager-protocol reader of the IP-PBX link: cuts the received byte stream into
// messages and reads the headers the link works with. A message ends at an empty line
// ("\r\n\r\n" or "\r\n\n"); a message that starts with "Response:" is taken line by line, so
// the login answer's "Message: Authentication accepted" line is a block of its own. The
// buffer is bounded: a message that outgrows it is dropped up to the next empty line, so the
// stream never stalls.
#include <QByteArray>
#include <QString>

#include <array>
#include <functional>

// The headers read from an event, in this order.
enum class AmiHeader {
    event, privilege, subevent, channel, channelstate, channelstatedesc, calleridnum, calleridname,
    exten, context, hint, status, uniqueid, destuniqueid, dialstatus, cause, cause_txt, dialstring,
    accountcode, destination, cid_callingpres, channel1, channel2, callerid1, callerid2, uniqueid1,
    uniqueid2, bridgestate, bridgetype,
    // the names of manager protocol 2 and later
    destchannel, destcalleridnum, bridgeuniqueid, linkedid, destlinkedid, destcontext,
};
inline constexpr int kAmiHeaderCount = 35;
const char *AmiHeaderName(AmiHeader header); // "event: ", "cause-txt: ", ...

// One parsed block.
struct AmiEventRecord
{
    int blockClass = 3; // 0 an answer to the login, 3 anything else
    int flag = 0;       // 1 login answer, 3 an event of interest
    int direction = 5;  // 0 internal, 1 own to extension, 2 towards a trunk, 3 from a trunk
    int kind = 19;      // 0 dial, 10 monitor, 11 bridge, 12 hangup, 13 other, 14 newchannel
    int state = 22;     // 1 begin, 2 answered/linked, 5 cancel, 6 no answer, 12/13 monitor, 16 unlink, 17
    QString callingNumber;
    QString calledNumber;
    QString loginResult; // "200" when the login was accepted
    std::array<QString, kAmiHeaderCount> headers;
    QString monitoredUniqueId;
    int vocabulary = 1; // 2: rewritten from DialBegin/DialEnd/BridgeEnter
    QByteArray raw; // the block, lower-cased

    const QString &H(AmiHeader h) const { return headers[static_cast<size_t>(h)]; }
    QString &H(AmiHeader h) { return headers[static_cast<size_t>(h)]; }
};

// Reads one cut block (lower-cased) into the record: class and flag, and the headers of an
// event of interest (each found at the block's start or after a line end, up to the line end,
// cut at "<zombie>" or else "<unknown>", at most 80 bytes).
AmiEventRecord ParseAmiBlock(const QByteArray &block);

class AmiStreamReader
{
public:
    static constexpr int kBufferCap = 64 * 1024;

    // Called with each complete block (lower-cased, terminator included).
    std::function<void(const QByteArray &block)> onBlock;
    // Called once per dropped over-long message, for the trace.
    std::function<void(qsizetype dropped)> onOverflow;

    // Called when the greeting line ("asterisk call manager/...") has arrived; lines before
    // it are dropped.
    std::function<void()> onBanner;

    // Adds received bytes (lower-cased); hands out the banner and every complete block.
    void Feed(const QByteArray &bytes);
    // A new connection: empty buffer, waiting for the banner again.
    void Reset();
    qsizetype Buffered() const { return buffer_.size(); }
    bool Greeted() const { return greeted_; }

private:
    bool CutOne();
    void Bound();
    QByteArray buffer_;
    bool greeted_ = false;
    bool skipping_ = false; // dropping an over-long message up to its empty line
};
