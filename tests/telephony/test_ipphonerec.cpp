// IP-phone recording: A-law to µ-law, the aligned channel files, names and jobs, and a
// whole recording against the scripted phone streaming a known tone on two RTP channels.
#include "CtiFixture.h"
#include "PhoneLinkFixture.h"
#include "telephony/calllog/Uneditcti.h"

#include "telephony/ipphone/Unphoneaudio.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QUdpSocket>

namespace {

// A 1 kHz tone at 8000 samples a second, one period: in A-law, its µ-law by the G.711
// table (worked out once from the published table), and the same tone coded in µ-law.
const QByteArray kAlawTone = QByteArray::fromHex("d5f5fff5d5757c75");
const QByteArray kAlawToneAsUlaw = QByteArray::fromHex("fedbd1dbfe5b525b");
const QByteArray kUlawTone = QByteArray::fromHex("ffa9a0a9ff292029");

// Repeats the period and cuts the result at the wanted length, starting from the period's first
// byte. With the 8-byte tones a 160-byte frame holds exactly 20 periods, so frames laid end to end
// equal one longer call of this function. An empty period would never end the loop.
QByteArray Frames(const QByteArray &period, int bytes)
{
    QByteArray out;
    while (out.size() < bytes)
        out += period;
    return out.left(bytes);
}

// Decodes one A-law byte to a linear level on a 16-bit scale, independently of the converter under
// test. The XOR with 0x55 undoes the law's inversion of alternate bits. Segment 0 adds only half a
// step (8); the others also add the implied leading bit (0x108) before shifting. For 0xF5: XOR
// gives 0xA0, segment 2, mantissa 0, so 0x108 << 1 = 528, positive because the top bit is set.
int AlawLinear(quint8 a)
{
    a ^= 0x55;
    int t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else
        t = (t + 0x108) << (seg - 1);
    return (a & 0x80) ? t : -t;
}

// Decodes one µ-law byte to the same scale as AlawLinear, so the two results can be subtracted.
// The byte is stored complemented, and 0x84 is the bias added before the shift and taken off after
// it. For 0xDB: the complement is 0x24, so (32 + 132) << 2 = 656, less 132 = 524. After the
// complement a set top bit means negative.
int UlawLinear(quint8 u)
{
    u = quint8(~u);
    int t = ((u & 0x0F) << 3) + 0x84;
    t <<= (u & 0x70) >> 4;
    return (u & 0x80) ? (0x84 - t) : (t - 0x84);
}

TEST(PhoneRecordingAudio, AlawToUlawKeepsSignAndLevelForEveryByte)
{
    for (int a = 0; a < 256; ++a) {
        const quint8 u = AlawToUlaw(quint8(a));
        const int la = AlawLinear(quint8(a)), lu = UlawLinear(u);
        // A-law has no zero level: its smallest values are +8 and -8. A positive byte must
        // therefore not land on µ-law zero, while a small negative one may.
        EXPECT_EQ(la > 0, lu > 0) << a;
        // Within about one quantising step of the coarser of the two laws at that level (the
        // table rounds a few levels by up to a quarter step more).
        const int aseg = ((a ^ 0x55) & 0x70) >> 4;
        // Both step sizes are on the 16-bit scale: µ-law starts at 8 and doubles with each
        // segment, A-law keeps 16 for segments 0 and 1 and doubles after that. The conditional
        // also avoids a negative shift for segment 0. For 0xF5 converted to 0xDB both steps are
        // 32, the limit is 40 and the real difference is 528 - 524 = 4.
        const int step = std::max(8 << (((~u) & 0x70) >> 4), aseg < 2 ? 16 : 16 << (aseg - 1));
        EXPECT_LE(std::abs(lu - la), step + step / 4) << a;
    }
    QByteArray converted = kAlawTone;
    // The loop writes through the reference. The copy detaches from the shared constant first, so
    // kAlawTone itself stays as it was for the later tests.
    for (char &b : converted)
        b = char(AlawToUlaw(quint8(b)));
    EXPECT_EQ(converted.toHex(), kAlawToneAsUlaw.toHex());
}

// One payload handed to the writer, in order of arrival. The fill letter shows in the expected
// files which arrival each run of bytes came from.
struct Arrival
{
    int channel;
    int length; // -1: a datagram shorter than its header
    char fill;
};

struct AlignCase
{
    const char *what;
    QList<Arrival> arrivals;
    // The whole expected content of each channel's file, padding and repeated frames included;
    // empty means that nothing may be written there.
    QByteArray want[2];
};

// GoogleTest finds this overload by argument type and prints the case's name when a test fails,
// instead of the raw bytes of the struct.
void PrintTo(const AlignCase &c, std::ostream *os)
{
    *os << c.what;
}

class PhoneRecordingAlign : public ::testing::TestWithParam<AlignCase>
{
};

TEST_P(PhoneRecordingAlign, ChannelFiles)
{
    const AlignCase &c = GetParam();
    // Declared before the writer, and so destroyed after it: the writer owns buffers that point
    // into these arrays.
    QByteArray data[2];
    AlignedChannelWriter w;
    for (int ch = 0; ch < 2; ++ch) {
        auto b = std::make_unique<QBuffer>(&data[ch]);
        b->open(QIODevice::WriteOnly);
        w.SetSink(ch, std::move(b));
    }
    // Each arrival must return 1, including a malformed one and one that leaves both files empty.
    // A negative length goes in as nullopt, which is different from an empty payload.
    for (const Arrival &a : c.arrivals)
        EXPECT_EQ(w.WriteAlignedFrame(a.channel, a.length < 0 ? std::nullopt
                                                              : std::optional<QByteArray>(QByteArray(a.length, a.fill))),
                  1);
    for (int ch = 0; ch < 2; ++ch) {
        EXPECT_EQ(data[ch].size(), c.want[ch].size()) << ch;
        EXPECT_EQ(data[ch], c.want[ch]) << ch;
        // The writer's own count must include zeros and repeated frames, since other tests here
        // use Size to tell how far a recording has come.
        EXPECT_EQ(w.Size(ch), data[ch].size());
    }
}

// Builds expected content from runs of (count, byte), so that a file of thousands of bytes can be
// stated in a few numbers.
QByteArray Bytes(std::initializer_list<QPair<int, char>> runs)
{
    QByteArray b;
    for (const auto &r : runs)
        b += QByteArray(r.first, r.second);
    return b;
}

// Channel 0 receives 30 frames (30 x 160 = 4800 bytes) before channel 1 receives its first. With
// 28 frames of padding and its own frame channel 1 ends at 4640 bytes, still one frame behind, the
// same lag that the equal-frames case leaves unpadded.
QList<Arrival> LateSecond()
{
    QList<Arrival> a;
    for (int i = 0; i < 30; ++i)
        a << Arrival{0, 160, 'a'};
    a << Arrival{1, 160, 'b'};
    return a;
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhoneRecordingAlign,
    ::testing::Values(
        AlignCase{"equal frames", {{0, 160, 'a'}, {1, 160, 'b'}, {0, 160, 'c'}, {1, 160, 'd'}},
                  {Bytes({{160, 'a'}, {160, 'c'}}), Bytes({{160, 'b'}, {160, 'd'}})}},
        // 4800 bytes on channel 1 when channel 2 starts: 28 frames of zeros first.
        AlignCase{"late second channel", LateSecond(), {QByteArray(4800, 'a'), Bytes({{4480, 0}, {160, 'b'}})}},
        AlignCase{"malformed payload repeats the last frame",
                  {{0, 160, 'a'}, {0, 100, 'x'}, {0, -1, 'x'}},
                  {Bytes({{160, 'a'}, {160, 'a'}, {160, 'a'}}), {}}},
        AlignCase{"malformed before any frame writes nothing", {{1, 100, 'x'}, {1, -1, 'x'}}, {{}, {}}},
        AlignCase{"long payload", {{0, 320, 'a'}, {0, 50, 'x'}}, {Bytes({{320, 'a'}, {320, 'a'}}), {}}},
        AlignCase{"each channel keeps its own length",
                  {{0, 160, 'a'}, {1, 80, 'b'}, {1, 7, 'x'}},
                  {Bytes({{160, 'a'}}), Bytes({{80, 'b'}, {80, 'b'}})}}),
    NameFromWhat());

TEST(PhoneRecordingNames, BaseNamesStayPlainFileNames)
{
    const QDateTime start(QDate(2024, 3, 1), QTime(14, 5, 9));
    // The base is date, time, calling and called number, joined by underscores. Slashes,
    // backslashes, dots, spaces, * and # drop out of the numbers while digits, letters and the
    // hyphen stay, so "../../etc/x" becomes "etcx" and cannot lead out of the folder.
    const struct
    {
        const char *calling;
        const char *called;
        const char *base;
    } cases[] = {
        {"201", "0212345678", "20240301_140509_201_0212345678"},
        {"unknown", "201", "20240301_140509_unknown_201"},
        {"../../etc/x", "2/0\\1", "20240301_140509_etcx_201"},
        {"*8#", "02-123 4", "20240301_140509_8_02-1234"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(PhoneRecordingBase(start, c.calling, c.called), c.base) << c.calling;
    // An empty caller or one in address form gives the word "unknown", so the name keeps its
    // calling part; a plain number passes unchanged.
    EXPECT_EQ(RecordingCallerSide(""), "unknown");
    EXPECT_EQ(RecordingCallerSide("nobody@pbx"), "unknown");
    EXPECT_EQ(RecordingCallerSide("0212345678"), "0212345678");
}

class PhoneRecordingTest : public CtiDatabaseTest, public PhoneLinkFixture
{
protected:
    // The database comes first because the link writes call rows into it. Requests are cleared
    // after registration, so each test sees only what its own steps sent.
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        StartPhoneLink();
        ASSERT_TRUE(Registered());
        peer->requests.clear();
    }
    void TearDown() override
    {
        // Reverse order of SetUp: the link must stop before the database it writes to is taken
        // away.
        StopPhoneLink();
        CtiDatabaseTest::TearDown();
    }
    // A file that cannot be opened reads as empty, so a missing recording shows up as a content
    // mismatch in the caller.
    QByteArray Read(const QString &name)
    {
        QFile f(QDir(RecordingFolder()).filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QStringList Jobs() { return QDir(RecordingJobFolder()).entryList(QDir::Files, QDir::Name); }
};

// The codec names differ in letter case on purpose of the check below, which expects the panel to
// show them in lower case. Both codecs must end up as µ-law in the files: A-law is converted,
// µ-law is stored unchanged.
struct ToneCase
{
    const char *what;
    QString codec;
    QByteArray sent;
    QByteArray written;
};

void PrintTo(const ToneCase &c, std::ostream *os)
{
    *os << c.what;
}

class PhoneRecordingTone : public PhoneRecordingTest, public ::testing::WithParamInterface<ToneCase>
{
};

TEST_P(PhoneRecordingTone, TwoChannelsByteForByte)
{
    const ToneCase &c = GetParam();
    peer->codec = c.codec;
    PhoneRings("0212345678", "rec-call-01");
    Say("TALK", QString(), "rec-call-01");
    link->StartPhoneRecording(link->State.received.callId, link->State.received.number);
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return !peer->Requests("RECORD").isEmpty(); }));
    const PhonePacket record = peer->Requests("RECORD").first().packet;
    // The start request carries the port on which the link expects the voice, five above the
    // phone's event port; the stop request further down carries 0 in the same place.
    EXPECT_EQ(record.SubCommand().toInt(), peer->Port() + 5);
    EXPECT_EQ(record.Text(PhoneField::CALLID), "rec-call-01");
    EXPECT_EQ(record.Text(PhoneField::DIAL), "0212345678");
    // The codec flag turns non-zero once the phone's answer has been taken in. Audio is sent only
    // after this point.
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->State.codecFlag != 0; }));
    EXPECT_EQ(link->Panel.recordpt, c.codec.toLower());
    const QString base = link->State.recordingBase;
    EXPECT_TRUE(base.endsWith("_0212345678_201")) << base.toStdString();
    // The call's own row is marked; no second row.
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE CALLERSID = 'rec-call-01'").toString(), U("녹취"));
    EXPECT_EQ(Scalar("SELECT RECFILE FROM CTI WHERE CALLERSID = 'rec-call-01'").toString(), base);
    EXPECT_EQ(Rows(), 1);

    const quint16 audio = peer->Port() + 5;
    const QByteArray frame = Frames(c.sent, 160);
    peer->Rtp(0, frame, audio);
    // The first frame goes out alone and is waited for, so that this source port is settled as the
    // first channel before the second one speaks.
    PhonePeer::WaitFor([this] { return link->Channels().Size(0) == 160; });
    SpoofSender spoof;
    // Nine rounds plus the single frame before them, or the single one after them, give each
    // channel 10 x 160 = 1600 bytes. A frame accepted from the third port or the foreign sender
    // would change the sizes or leave its bytes in the files.
    for (int i = 0; i < 9; ++i) {
        peer->Rtp(0, frame, audio);
        peer->Rtp(1, frame, audio);
        peer->Rtp(2, QByteArray(160, 'X'), audio); // a third port
        QByteArray foreign(12, '\0');
        spoof.SendRaw(foreign + QByteArray(160, 'Y'), audio);
    }
    peer->Rtp(1, frame, audio);
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->Channels().Size(0) == 1600 && link->Channels().Size(1) == 1600; }));
    link->StopPhoneRecording();
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return wakes == 1; }));
    EXPECT_EQ(peer->Requests("RECORD").last().packet.SubCommand(), "0");
    const QByteArray want = Frames(c.written, 1600);
    EXPECT_EQ(Read("c1_" + base + ".pld").toHex(), want.toHex());
    EXPECT_EQ(Read("c2_" + base + ".pld").toHex(), want.toHex());
    const QStringList jobs = Jobs();
    ASSERT_EQ(jobs.size(), 1);
    // The stamp in the job's name lies three seconds after the clock's present time, and two
    // underscores separate it from the base. At 14:05:09 on 1 March 2024 the name would begin
    // PAYLOAD_20240301_140512__.
    EXPECT_EQ(jobs[0], "PAYLOAD_" + clock->Now().addSecs(3).toString("yyyyMMdd_HHmmss") + "__" + base);
    EXPECT_FALSE(link->Panel.recordClockRunning);
    // Every hang-up asks the phone to stop recording; the pair is not queued twice.
    link->PhoneRecordStop();
    PhonePeer::Settle(150);
    EXPECT_EQ(wakes, 1);
}

INSTANTIATE_TEST_SUITE_P(Table, PhoneRecordingTone,
                         ::testing::Values(ToneCase{"alaw", "G.711A", kAlawTone, kAlawToneAsUlaw},
                                           ToneCase{"ulaw", "g.711u", kUlawTone, kUlawTone}),
                         NameFromWhat());

TEST_F(PhoneRecordingTest, NoOtherProgramCanBindThePhonesPortsWhileTheyAreOpen)
{
    PhoneRings("0212345678", "rec-bind-01");
    Say("TALK", QString(), "rec-bind-01");
    link->StartPhoneRecording(link->State.received.callId, link->State.received.number);
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return !peer->Requests("RECORD").isEmpty(); }));
    // The phone's events and its voice: another local user binding either port, however it
    // asks, would read the phone's packets.
    const quint16 ports[] = {peer->Port(), quint16(peer->Port() + 5)};
    const QHostAddress addresses[] = {QHostAddress(QStringLiteral("127.0.0.1")), QHostAddress(QHostAddress::AnyIPv4)};
    const QUdpSocket::BindMode modes[] = {QUdpSocket::ShareAddress, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint,
                                          QUdpSocket::DefaultForPlatform};
    for (quint16 port : ports)
        for (const QHostAddress &address : addresses)
            for (QUdpSocket::BindMode mode : modes) {
                // A new socket for each combination, so that one attempt cannot affect the next.
                QUdpSocket intruder;
                EXPECT_FALSE(intruder.bind(address, port, mode))
                    << "port " << port << " at " << address.toString().toStdString() << " mode " << int(mode);
            }
}

TEST_F(PhoneRecordingTest, RecordingOfACallWithoutARowWritesTheRecordingRow)
{
    // With this setting off the ring writes no row, so starting the recording has to create one,
    // whose CIDOID is its own OID.
    Dm->CtiSettings.is_info_save = 0;
    PhoneRings("0212345678", "rec-norow-1");
    EXPECT_EQ(Rows(), 0);
    link->StartPhoneRecording("rec-norow-1", "0212345678");
    EXPECT_EQ(Rows(), 1);
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI").toString(), U("녹취"));
    EXPECT_EQ(Scalar("SELECT SUBAL FROM CTI").toString(), U("수신"));
    EXPECT_EQ(Scalar("SELECT CIDOID FROM CTI").toString(), Scalar("SELECT OID FROM CTI").toString());
    EXPECT_EQ(Scalar("SELECT RECFILE FROM CTI").toString(), link->State.recordingBase);
    // The record editor's stop: closed and queued without a word to the phone.
    PhonePeer::Settle(100);
    // Cleared only after the pause, so that the start request cannot be mistaken for a stop
    // request below.
    peer->requests.clear();
    link->FinishPhoneRecording();
    EXPECT_EQ(Jobs().size(), 1);
    PhonePeer::Settle(100);
    EXPECT_TRUE(peer->Requests("RECORD").isEmpty());
}

TEST_F(PhoneRecordingTest, RecordEditorsStopTellsThePhoneAndQueuesThePairOnce)
{
    PhoneRings("0212345678", "rec-edit-01");
    Say("TALK", QString(), "rec-edit-01");
    link->StartPhoneRecording(link->State.received.callId, link->State.received.number);
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->State.codecFlag != 0; }));
    ASSERT_TRUE(link->IsRecordingOpen());
    peer->requests.clear();
    // The page is given no link; its stop button has to reach the running one by itself.
    TEditCtiPage page;
    page.sbStopClick();
    EXPECT_FALSE(link->IsRecordingOpen());
    EXPECT_EQ(Jobs().size(), 1);
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return !peer->Requests("RECORD").isEmpty(); }));
    EXPECT_EQ(peer->Requests("RECORD").last().packet.SubCommand(), "0");
    PhonePeer::Settle(150);
    EXPECT_EQ(wakes, 1);
    EXPECT_EQ(Jobs().size(), 1);
}

TEST_F(PhoneRecordingTest, ExtensionCallIsRecordedWithoutARow)
{
    Dm->CtiSettings.is_info_save = 0;
    Say("DIALING", "105");
    // Counted after the dialling, so that the comparison covers only what starting the recording
    // does. The call id is empty here, and the base puts the own extension first because it is the
    // calling side.
    const int rows = Rows();
    link->StartPhoneRecording(QString(), "105");
    EXPECT_TRUE(link->IsRecordingOpen());
    EXPECT_EQ(Rows(), rows);
    EXPECT_TRUE(link->State.recordingBase.endsWith("_201_105"));
}

TEST_F(PhoneRecordingTest, LateAnswerAfterTheStopOpensNoNewPair)
{
    peer->answers["RECORD"] = PhonePeer::Answer::Late;
    PhoneRings("0212345678", "rec-late-01");
    link->StartPhoneRecording("rec-late-01", "0212345678");
    link->StopPhoneRecording();
    // The list is taken after the stop and before the clock runs on, so any file opened by the
    // delayed answer would show as a difference.
    const QStringList before = QDir(RecordingFolder()).entryList({"*.pld"}, QDir::Files);
    RunClock(1000);
    EXPECT_FALSE(link->IsRecordingOpen());
    EXPECT_EQ(QDir(RecordingFolder()).entryList({"*.pld"}, QDir::Files), before);
}

TEST_F(PhoneRecordingTest, LeftoverPairsAreQueuedAtStart)
{
    QDir().mkpath(RecordingFolder());
    // Two files of one pair yield one base, a lone c1 file is enough for another, and the name
    // with a space is passed over. The files are empty, so content plays no part in the choice.
    for (const char *name : {"c1_20240301_140509_201_0212345678.pld", "c2_20240301_140509_201_0212345678.pld",
                             "c1_20240302_090000_unknown_201.pld", "c1_bad name.pld"}) {
        QFile f(QDir(RecordingFolder()).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(FindPendingRecordings(),
              QStringList({"20240301_140509_201_0212345678", "20240302_090000_unknown_201"}));
    link->QueuePendingRecordings();
    EXPECT_EQ(Jobs().size(), 2);
    EXPECT_EQ(wakes, 2);
}

// The audio reader on a million mutated datagrams from the phone's ports and others: no
// crash, channels written only from the phone, memory flat.
TEST(PhoneRecordingFuzz, MillionMutatedRtpDatagrams)
{
    CurrentCtiSettings() = CtiSettings();
    auto clock = std::make_shared<FakePhoneClock>();
    TPhoneLink link(clock);
    link.State.phoneAddress = "127.0.0.10";
    // Set by hand in place of the phone's answer, since no phone takes part in this test.
    link.State.codecFlag = 1;
    for (int ch = 0; ch < 2; ++ch) {
        // The sinks take the bytes without keeping them, so growth in memory comes from the reader
        // and writer and not from recorded audio.
        auto sink = std::make_unique<QFile>("/dev/null");
        ASSERT_TRUE(sink->open(QIODevice::WriteOnly));
        link.Channels().SetSink(ch, std::move(sink));
    }
    // A fixed seed gives the same sequence of datagrams in each run, so a failure can be repeated.
    QRandomGenerator rng(16);
    const QHostAddress phone("127.0.0.10"), other("127.0.0.2");
    const qint64 rssBefore = ProcessStatusKb("VmRSS");
    for (int i = 0; i < 1000000; ++i) {
        // Starts from 12 bytes of header plus 0, 80, 160 or 240 of payload. A quarter are then cut
        // at any length down to empty, and an eighth gain up to 49 bytes, which gives short
        // headers and odd payload sizes.
        QByteArray d(12 + 80 * int(rng.bounded(4)), char(rng.bounded(256)));
        if (rng.bounded(4) == 0)
            d.truncate(int(rng.bounded(d.size() + 1)));
        if (rng.bounded(8) == 0)
            d.append(QByteArray(int(rng.bounded(50)), 'z'));
        // About one in sixteen comes from another address, and three source ports compete for two
        // channels.
        link.HandleRtpDatagram(d, rng.bounded(16) == 0 ? other : phone, quint16(40000 + rng.bounded(3)));
    }
    EXPECT_NE(link.State.rtpPorts[0], link.State.rtpPorts[1]);
    EXPECT_GT(link.Channels().Size(0), 0);
    // Padding keeps the channels together: neither runs away from the other.
    EXPECT_LT(std::abs(link.Channels().Size(0) - link.Channels().Size(1)), 100000);
    const qint64 rssAfter = ProcessStatusKb("VmRSS");
    // The memory check is skipped when either reading is not positive; otherwise growth must stay
    // below 20 MB, as the values are in KB.
    if (rssBefore > 0 && rssAfter > 0) {
        EXPECT_LT(rssAfter - rssBefore, 20 * 1024);
    }
}

} // namespace
