// The serial caller-ID boxes: the frame cutter on byte streams, the frame-to-event rule, and
// the boxes themselves played by the test on the master side of a pseudo-terminal pair whose
// slave the link opens as its serial port: the configuration handshake, rings that reach the
// call log and the caller panel, the results of a call, the dialling box and the line state;
// then a seeded loop of mutated streams.
#include "telephony/serial/Unctiserial.h"
#include "telephony/ui/Unctihangup.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/settings/Unctisettings.h"

#include "CtiFixture.h"
#include "core/services/OpenWindows.h"

#include <QLabel>
#include <QPushButton>
#include <QRandomGenerator>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <QTest>

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

namespace {

QByteArray Data18(const QByteArray &text)
{
    return text.leftJustified(kSerialDataBytes, ' ', true);
}

QByteArray Frame22(char letter, const QByteArray &data = QByteArray(), char line = '1')
{
    return QByteArray("\x02") + line + letter + Data18(data) + '\x03';
}

QByteArray Frame30(char letter, const QByteArray &time, const QByteArray &data, char line = '1')
{
    return QByteArray("\x02") + line + letter + time.leftJustified(8, '0', true) + Data18(data) + '\x03';
}

// ---------------------------------------------------------------- the cutter

struct CutCase
{
    const char *what;
    QList<QByteArray> reads;
    QList<QByteArray> frames;
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.what;
}

class SerialCutting : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(SerialCutting, FramesComeOutWholeAndInOrder)
{
    const CutCase &c = GetParam();
    SerialFrameReader reader;
    QList<QByteArray> frames;
    for (const QByteArray &r : c.reads)
        frames += reader.Feed(r);
    EXPECT_EQ(frames, c.frames) << c.what;
    EXPECT_LE(reader.Buffered(), SerialFrameReader::kBufferSize);
}

const QByteArray kRing = Frame22('I', "01012345678");
const QByteArray kRing30 = Frame30('I', "12140931", "0215881234");

INSTANTIATE_TEST_SUITE_P(
    Stream, SerialCutting,
    ::testing::Values(
        CutCase{"one frame", {kRing}, {kRing}},
        CutCase{"two frames in one read", {kRing + kRing30}, {kRing, kRing30}},
        CutCase{"split over three reads", {kRing.left(5), kRing.mid(5, 10), kRing.mid(15)}, {kRing}},
        CutCase{"garbage before the start is dropped", {"\xff\x41zz\r\n" + kRing}, {kRing}},
        CutCase{"a broken frame before a good one loses only itself", {"\x02" "1Ixx" + kRing}, {kRing}},
        CutCase{"a frame of a wrong length still comes out whole", {"\x02" "1I123\x03"}, {"\x02" "1I123\x03"}},
        CutCase{"an end without a start is noise", {"\x03\x03" + kRing}, {kRing}},
        CutCase{"an unfinished frame waits", {kRing.left(21)}, {}},
        CutCase{"a start that never closes is given up for the next frame",
                {"\x02" + QByteArray(3000, 'x'), kRing}, {kRing}}),
    NameFromWhat());

struct EventCase
{
    const char *what;
    QByteArray frame;
    bool ok;
    QByteArray time; // "" : the PC's time
    QByteArray number;
};

void PrintTo(const EventCase &c, std::ostream *os)
{
    *os << c.what;
}

class SerialEvents : public ::testing::TestWithParam<EventCase>
{
};

TEST_P(SerialEvents, OnlyTheTwoFrameLengthsMakeAnEvent)
{
    const EventCase &c = GetParam();
    const QDateTime now(QDate(2026, 12, 14), QTime(15, 7));
    CtiEventRecord event;
    ASSERT_EQ(SerialFrameToEvent(c.frame, now, event), c.ok) << c.what;
    if (!c.ok)
        return;
    EXPECT_EQ(event.Bytes().size(), CtiEventRecord::kSize);
    EXPECT_EQ(event.Command(), 'I');
    EXPECT_EQ(event.Line(), '1');
    EXPECT_EQ(event.TimeText(), c.time.isEmpty() ? QByteArray("12141507") : c.time) << c.what;
    EXPECT_EQ(event.Raw(CtiField::str).trimmed(), c.number) << c.what;
    EXPECT_EQ(event.LogFlag(), ' ');
}

INSTANTIATE_TEST_SUITE_P(
    Frames, SerialEvents,
    ::testing::Values(EventCase{"22 bytes take the PC's time", kRing, true, "", "01012345678"},
                      EventCase{"30 bytes keep the device's time", kRing30, true, "12140931", "0215881234"},
                      EventCase{"21 bytes", kRing.left(20) + '\x03', false, "", ""},
                      EventCase{"23 bytes", kRing.left(21) + "x\x03", false, "", ""},
                      EventCase{"5 bytes", "\x02" "1I9\x03", false, "", ""},
                      EventCase{"29 bytes", kRing30.left(28) + '\x03', false, "", ""}),
    NameFromWhat());

TEST(SerialStatus, LineFlagsAndFields)
{
    const SerialLineStatus s = DecodeSerialLineStatus("A71234x9870010");
    EXPECT_EQ(s.modeLetter, 'A');
    EXPECT_EQ(s.byte1, '7');
    EXPECT_EQ(s.number23, 12);
    EXPECT_EQ(s.number45, 34);
    EXPECT_EQ(s.byte6, 'x');
    EXPECT_EQ(s.digit8, 8);
    EXPECT_EQ(s.digit9, 7);
    EXPECT_TRUE(s.busy);
    EXPECT_FALSE(DecodeSerialLineStatus("E000000000 0000").busy);
    // A short status reads blanks beyond its end.
    EXPECT_FALSE(DecodeSerialLineStatus("E").busy);
    EXPECT_EQ(SerialCommandFrame(' ', 'G', "99"), QByteArray("\x02 G99\x03"));
}

// ---------------------------------------------------------------- the boxes on a pty pair

// The box's end of a pseudo-terminal pair; the link opens the other end by its name.
class BoxPty
{
public:
    BoxPty()
    {
        char name[256] = {};
        if (openpty(&master_, &slave_, name, nullptr, nullptr) != 0) {
            ADD_FAILURE() << "openpty failed";
            return;
        }
        termios t{};
        tcgetattr(slave_, &t);
        cfmakeraw(&t);
        tcsetattr(slave_, TCSANOW, &t);
        fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
        path_ = QString::fromLocal8Bit(name);
    }
    ~BoxPty()
    {
        if (master_ >= 0)
            ::close(master_);
        if (slave_ >= 0)
            ::close(slave_);
    }
    QString Path() const { return path_; }
    void Write(const QByteArray &bytes, int settleMs = 150)
    {
        ASSERT_EQ(::write(master_, bytes.constData(), size_t(bytes.size())), bytes.size());
        QTest::qWait(settleMs);
    }
    // Everything the link wrote to the box so far.
    QByteArray Read(int waitMs = 200)
    {
        QTest::qWait(waitMs);
        QByteArray got;
        char buf[512];
        for (;;) {
            const ssize_t n = ::read(master_, buf, sizeof buf);
            if (n <= 0)
                break;
            got.append(buf, n);
        }
        return got;
    }

private:
    int master_ = -1;
    int slave_ = -1;
    QString path_;
};

QByteArray Command(char letter, const QByteArray &data = QByteArray())
{
    return SerialCommandFrame(' ', letter, data);
}

class SerialBoxTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        CtiSettings &cti = Dm->CtiSettings;
        cti.device_offset = 7;
        cti.com_port = in.Path();
        cti.com_port_out = out.Path();
        AddContact("addr-1", U("홍길동"), U("한국상사"), U("010)1234-5678"));
        Forms()->frmListdata = &list;
        link = std::make_unique<TCtiSerial>();
        link->Events = &CtiEngine();
        link->onFrameDropped = [this](const QByteArray &f) { dropped << f; };
        link->openHandsetPrompt = [this] { ++prompts; };
        pad.setObjectName("frmCtiHangup");
        padState = new QLabel(&pad);
        padState->setObjectName("labState");
    }
    void TearDown() override
    {
        link.reset();
        Forms()->frmCtiHangup = nullptr;
        CtiDatabaseTest::TearDown();
    }
    void Open()
    {
        link->Start();
        ASSERT_TRUE(link->IncomingOpen()) << front->labState->text().toStdString();
    }
    QString Column(const char *column)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM CTI").arg(column)).toString();
    }

    BoxPty in;
    BoxPty out;
    FakeContactList list;
    std::unique_ptr<TCtiSerial> link;
    QList<QByteArray> dropped;
    int prompts = 0;
    QWidget pad;
    QLabel *padState = nullptr;
};

TEST_F(SerialBoxTest, HandshakeConfiguresTheBoxOnceThenReportsRedialProgress)
{
    Dm->CtiSettings.dtmf_gain = 7;
    Dm->CtiSettings.dial_ontime = 5;
    Dm->CtiSettings.dial_offtime = 12;
    Open();
    // The box announces itself, then walks through its set-up; each answer asks the next step.
    in.Write(Frame22('P', "CW-2000 v1.2"));
    EXPECT_EQ(Dm->CtiSettings.cti_device_in_model, "CW-2000 v1.2");
    EXPECT_EQ(front->labState->text(), "CW-2000 v1.2");
    in.Write(Frame22('M'));
    EXPECT_EQ(in.Read(), Command('C', "0"));
    in.Write(Frame22('C'));
    EXPECT_EQ(in.Read(), Command('T', "0"));
    EXPECT_FALSE(link->Configured);
    in.Write(Frame22('T'));
    EXPECT_EQ(in.Read(), Command('G', "7") + Command('t', "0512"));
    EXPECT_TRUE(link->Configured);
    // The network links' flag is theirs alone.
    EXPECT_EQ(Dm->CtiSettings.is_open, 0);

    // Configured: the same letters report redialling in the open dial pad.
    Forms()->frmCtiHangup = &pad;
    in.Write(Frame22('M'));
    in.Write(Frame22('C', "3"));
    EXPECT_EQ(padState->text(), U("다시 걸기 재 < 3 >회."));
    in.Write(Frame22('T', "030"));
    EXPECT_EQ(padState->text(), U("다시 걸기 대기시간  30 초"));
    EXPECT_EQ(in.Read(), Command('t', "0512"));

    // Stopped and started again: the box is configured afresh.
    link->Start();
    ASSERT_TRUE(link->IncomingOpen());
    in.Write(Frame22('M'));
    EXPECT_EQ(in.Read(), Command('C', "0"));
}

TEST_F(SerialBoxTest, RingsThroughSplitFramesGarbageAndWrongLengths)
{
    Open();
    const QByteArray ring = Frame22('I', "01012345678");
    // Garbage, a frame of a wrong length, then the ring cut in three, then a 30-byte ring.
    in.Write("\xfe\xfe noise\r\n");
    in.Write("\x02" "1I0101234\x03");
    in.Write(ring.left(4));
    in.Write(ring.mid(4, 9));
    EXPECT_EQ(Rows(), 0);
    in.Write(ring.mid(13), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(dropped, QList<QByteArray>{"\x02" "1I0101234\x03"});
    EXPECT_EQ(Column("TELNO"), "010)1234-5678");
    EXPECT_EQ(Column("NAME"), U("홍길동"));
    EXPECT_EQ(Column("ADDROID"), "addr-1");
    EXPECT_EQ(front->labName->text(), U("홍길동"));
    EXPECT_EQ(front->labTel->text(), "010)1234-5678");
    EXPECT_TRUE(front->cbTel->itemText(0).startsWith(U("수신")));
    EXPECT_EQ(Dm->CtiSettings.cti_is_memory, 1);
    // Every ring is acknowledged, a bare 'm' too.
    in.Write(Frame22('m'));
    EXPECT_EQ(in.Read(), Command('I') + Command('I'));

    CloseAllPopups();
    in.Write(Frame30('I', "12140931", "0215881234"), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 2; }, 3000));
    EXPECT_EQ(Rows("TELNO = ?", {"02)1588-1234"}), 1);
}

TEST_F(SerialBoxTest, AnsweredAndMissedCallsLeaveTheirResultInTheRow)
{
    Open();
    in.Write(Frame22('I', "01012345678"), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));
    const QString oid = Dm->CurrentCallRecord.OID;
    ASSERT_FALSE(oid.isEmpty());
    in.Write(Frame22('S'), 200);
    EXPECT_EQ(Column("GUBUN"), U("통화"));
    EXPECT_EQ(link->AudioMode, 1);
    in.Write(Frame22('A'), 200);
    EXPECT_EQ(Column("GUBUN"), U("부재"));
    EXPECT_FALSE(Column("CETIME").trimmed().isEmpty());
    EXPECT_TRUE(Dm->CurrentCallRecord.OID.isEmpty());
    // 'A' with no current call: nothing written, nothing current.
    in.Write(Frame22('A'), 200);
    EXPECT_EQ(Rows(), 1);
    EXPECT_TRUE(Dm->CurrentCallRecord.OID.isEmpty());
    // 'F' ends a call without writing.
    Dm->CurrentCallRecord.OID = "x";
    in.Write(Frame22('F'));
    EXPECT_TRUE(Dm->CurrentCallRecord.OID.isEmpty());
}

TEST_F(SerialBoxTest, DiallingBoxAnnouncesItselfAndIsConfigured)
{
    Dm->CtiSettings.device_offset_out = 1;
    Dm->CtiSettings.reflash_time_out = 6;
    Dm->CtiSettings.dial_ontime_out = 8;
    Dm->CtiSettings.dial_offtime_out = 9;
    Open();
    ASSERT_TRUE(link->OutgoingOpen());
    out.Write(Frame22('P', "DIALER-7"));
    EXPECT_EQ(Dm->CtiSettings.cti_device_out_model, "DIALER-7");
    EXPECT_EQ(Dm->CtiSettings.is_open_out, 1);
    EXPECT_EQ(out.Read(), Command('H', "6") + Command('T', "0") + Command('C', "0") + Command('t', "0809"));
    EXPECT_EQ(in.Read(0), QByteArray());

    Forms()->frmCtiHangup = &pad;
    const struct
    {
        char letter;
        const char *state;
    } steps[] = {{'R', "전화벨을 울리고 있습니다"}, {'B', "상대방이 통화중입니다 (완료)"}, {'C', "재 다이얼중 ... ..."},
                 {'K', "자동 걸기 완료"}};
    for (const auto &s : steps) {
        out.Write(Frame22(s.letter));
        EXPECT_EQ(padState->text(), U(s.state)) << s.letter;
    }
    EXPECT_EQ(prompts, 1);
    Dm->OutgoingCallRecord.OID = "pending";
    out.Write(Frame22('F'));
    EXPECT_TRUE(Dm->OutgoingCallRecord.OID.isEmpty());
    // The dialling box's frames never reach the incoming side.
    EXPECT_EQ(Rows(), 0);
}

TEST_F(SerialBoxTest, LineTurningFreeEndsTheDialledCall)
{
    Open();
    NewCallRecord(Dm->CurrentCallRecord, U("걸기"));
    Dm->CurrentCallRecord.TELNO = "02)1588-1234";
    ASSERT_TRUE(WriteCallLog(Dm->CurrentCallRecord, kCallLogInsert));
    Dm->OutgoingCallRecord = Dm->CurrentCallRecord;
    // Busy on line 2: audio mode 1 (the handset); then the headset letter while free: mode 4.
    in.Write(Frame22('Z', "A000000000 010"));
    EXPECT_TRUE(link->LineBusy);
    EXPECT_EQ(link->AudioMode, 1);
    EXPECT_FALSE(Dm->CurrentCallRecord.OID.isEmpty());
    in.Write(Frame22('U', "E0000000000000"), 200);
    EXPECT_FALSE(link->LineBusy);
    EXPECT_EQ(link->AudioMode, 4);
    // The dialled call is over: both records are cleared.
    EXPECT_TRUE(Dm->CurrentCallRecord.OID.isEmpty());
    EXPECT_TRUE(Dm->OutgoingCallRecord.OID.isEmpty());
    // 'K' opens the handset prompt only when the last status said 'A'.
    in.Write(Frame22('K'));
    EXPECT_EQ(prompts, 0);
    in.Write(Frame22('Z', "A0000000000000"));
    in.Write(Frame22('K'));
    EXPECT_EQ(prompts, 1);
}

TEST_F(SerialBoxTest, BoxWithoutNumberDisplayKeepsItsLastStatus)
{
    Dm->CtiSettings.device_offset = 11;
    Open();
    in.Write(Frame22('Z', "A000000000 1  "));
    EXPECT_FALSE(link->LineBusy);
    EXPECT_EQ(link->AudioMode, 0);
}

TEST_F(SerialBoxTest, MissingPortRetriesWithAGrowingPauseAndOpensWhenItAppears)
{
    Dm->CtiSettings.com_port = folder->File("ttyNONE");
    link->RetryIntervalMs = 50;
    link->Start();
    EXPECT_FALSE(link->IncomingOpen());
    EXPECT_TRUE(front->labState->text().contains("ttyNONE"));
    QTest::qWait(200);
    Dm->CtiSettings.com_port = in.Path();
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->IncomingOpen(); }, 3000));
    link->Stop();
    EXPECT_FALSE(link->IncomingOpen());
}

TEST_F(SerialBoxTest, TelephonyStartOpensTheBoxAndSharesItWhenAsked)
{
    Dm->CtiSettings.is_public = 1;
    Dm->CtiSettings.main_ip = "127.0.0.1";
    Dm->CtiSettings.main_port = 0; // no port to share on: the box still opens
    TTelephonySubsystem *sub = TelephonySubsystem();
    ASSERT_NE(sub, nullptr);
    sub->timeCtiConnectingTimer();
    EXPECT_TRUE(sub->Serial()->IncomingOpen());
    sub->StopCti();
    EXPECT_FALSE(sub->Serial()->IncomingOpen());
}

// Number fields as odd boxes and spoofing callers fill them: a NUL or a control byte inside
// the number, bytes that are not CP949, printf directives. The call rang, so it must pop up
// and be logged with the whole number, as the network links do with the same ids.
struct SerialOddIdCase
{
    const char *what;
    QByteArray data; // the frame's 18 number bytes (blank-filled)
    const char *telno; // the number the row keeps
    bool known;        // the number is the contact's
};

void PrintTo(const SerialOddIdCase &c, std::ostream *os)
{
    *os << c.what;
}

class SerialOddCallerIds : public SerialBoxTest, public ::testing::WithParamInterface<SerialOddIdCase>
{
};

TEST_P(SerialOddCallerIds, RingAndAreLoggedWhole)
{
    const SerialOddIdCase &c = GetParam();
    Open();
    const QByteArray frame = "\x02" "1I" + Data18(c.data) + "\x03";
    ASSERT_EQ(frame.size(), kSerialShortFrame);
    for (const bool longFrame : {false, true}) {
        CloseAllPopups();
        in.Write(longFrame ? "\x02" "1I12140931" + Data18(c.data) + "\x03" : frame, 300);
        const int rows = longFrame ? 2 : 1;
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == rows; }, 3000)) << c.what;
        EXPECT_EQ(Rows("TELNO = ?", {QString::fromUtf8(c.telno)}), rows) << c.what << " long " << longFrame;
        EXPECT_EQ(Rows("NAME = ?", {U("홍길동")}), c.known ? rows : 0) << c.what;
        EXPECT_EQ(front->labTel->text(), QString::fromUtf8(c.telno)) << c.what;
        EXPECT_EQ(CtiDatabaseTest::Open<TCtiPopup>().size(), 1) << c.what;
    }
    EXPECT_TRUE(dropped.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ids, SerialOddCallerIds,
    ::testing::Values(SerialOddIdCase{"a NUL after the area code", QByteArray("010\0" "12345678", 12), "010)1234-5678", true},
                      SerialOddIdCase{"a NUL in the middle", QByteArray("0101234\0" "5678", 12), "010)1234-5678", true},
                      SerialOddIdCase{"a NUL first", QByteArray("\0" "01012345678", 12), "010)1234-5678", true},
                      SerialOddIdCase{"control bytes", "\x01\x07" "010\r\n" "1234\x7f" "5678", "010)1234-5678", true},
                      SerialOddIdCase{"bytes that are not CP949", "\xff\xfe\x80" "0215881234", "02)1588-1234", false},
                      SerialOddIdCase{"printf directives", "%s%n0215881234", "02)1588-1234", false},
                      SerialOddIdCase{"only printf directives", "%s%n%x%p%s%n%s", "%s%n%x%p%s%n%s", false}),
    NameFromWhat());

// The port as the office writes it in cti.ini: a bare name, the box's own device path, or the
// stable name udev gives a USB adapter. Each must be opened whole and keep its whole name when
// the settings are saved again.
struct PortPathCase
{
    const char *what;
    bool byId; // through a link named like /dev/serial/by-id/...
};

void PrintTo(const PortPathCase &c, std::ostream *os)
{
    *os << c.what;
}

class SerialPortFromIni : public SerialBoxTest, public ::testing::WithParamInterface<PortPathCase>
{
};

TEST_P(SerialPortFromIni, WholeDevicePathOpensRingsAndSavesBack)
{
    const PortPathCase &c = GetParam();
    link.reset();
    QTemporaryDir links;
    QString path = in.Path();
    if (c.byId) {
        ASSERT_TRUE(QDir(links.path()).mkpath("serial/by-id"));
        path = links.path() + "/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
        ASSERT_TRUE(QFile::link(in.Path(), path));
    }
    folder->WriteFile("system/cti.ini", "[CTI_INFO]\r\nautorun=1\r\ndevice_offset=7\r\nis_info_save=1\r\nview_time=0\r\n"
                                        "com_port=" + path.toLocal8Bit() + "\r\ncom_speed=19200\r\n");
    Telephony().StartCti();
    TTelephonySubsystem *sub = TelephonySubsystem();
    ASSERT_NE(sub, nullptr);
    EXPECT_EQ(Dm->CtiSettings.com_port, path);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sub->Serial()->IncomingOpen(); }, 3000)) << front->labState->text().toStdString();
    in.Write(Frame22('I', "01012345678"), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));
    EXPECT_EQ(Column("NAME"), U("홍길동"));
    Telephony().StopCti();
    ASSERT_TRUE(SaveCtiSettings(Dm->CtiSettings));
    CtiSettings reread;
    LoadCtiSettings(reread);
    EXPECT_EQ(reread.com_port, path);
}

INSTANTIATE_TEST_SUITE_P(Paths, SerialPortFromIni,
                         ::testing::Values(PortPathCase{"the pty's own path", false},
                                           PortPathCase{"a by-id link", true}),
                         NameFromWhat());

// ---------------------------------------------------------------- the handset prompt

// The boxes with the program's prompt: it opens modally once a finished auto dial is read,
// and the box's later frames reach the link while it waits.
class HandsetPromptTest : public SerialBoxTest
{
protected:
    void SetUp() override
    {
        SerialBoxTest::SetUp();
        link = std::make_unique<TCtiSerial>();
        link->Events = &CtiEngine();
        // As the subsystem sets it up: the prompt answers through the link that asked.
        link->openHandsetPrompt = [this] {
            ++opened;
            RunHandsetPrompt(link.get());
        };
    }
    void TearDown() override
    {
        delete watcher;
        SerialBoxTest::TearDown();
    }
    // Does `act` to the prompt once it is on the screen (its modal loop runs inside the
    // write that delivered the frame).
    void WhenPromptOpens(std::function<void(TfrmCtiHangup_ring &)> act)
    {
        delete watcher;
        watcher = new QTimer;
        watcher->setInterval(20);
        QObject::connect(watcher, &QTimer::timeout, [this, act] {
            auto *prompt = qobject_cast<TfrmCtiHangup_ring *>(Forms()->frmCtiHangup_ring.data());
            if (!prompt || !prompt->isVisible())
                return;
            watcher->stop();
            act(*prompt);
        });
        watcher->start();
    }

    int opened = 0;
    QTimer *watcher = nullptr;
};

struct CancelCase
{
    const char *what;
    int kind;
    int out;
    bool viaDiallingBox; // else the incoming box, after a status in auto-dial mode
    QByteArray toIn;
    QByteArray toOut;
};

void PrintTo(const CancelCase &c, std::ostream *os)
{
    *os << c.what;
}

class HandsetPromptCancel : public HandsetPromptTest, public ::testing::WithParamInterface<CancelCase>
{
};

TEST_P(HandsetPromptCancel, AsksTheBoxThatDialledToGiveUp)
{
    const CancelCase &c = GetParam();
    Dm->CtiSettings.device_offset = c.kind;
    Dm->CtiSettings.device_offset_out = c.out;
    Open();
    if (c.out == 1) {
        ASSERT_TRUE(link->OutgoingOpen());
    }
    bool pressed = false;
    WhenPromptOpens([&](TfrmCtiHangup_ring &prompt) {
        EXPECT_EQ(prompt.labLine1->text(), U("수화기를 들고"));
        EXPECT_EQ(prompt.labLine2->text(), U("통화 준비를  해 주세요 !"));
        EXPECT_TRUE(prompt.bcmdCancel->isDefault());
        EXPECT_TRUE(prompt.windowFlags() & Qt::WindowStaysOnTopHint);
        EXPECT_TRUE(prompt.isModal());
        pressed = true;
        prompt.bcmdCancel->click();
    });
    // Two finished dials in one read give one prompt.
    if (c.viaDiallingBox) {
        out.Write(Frame22('K') + Frame22('K'), 300);
    } else {
        in.Write(Frame22('Z', "A0000000000000"));
        in.Write(Frame22('K') + Frame22('K'), 300);
    }
    ASSERT_TRUE(pressed) << c.what;
    QTest::qWait(100);
    EXPECT_EQ(opened, 1) << c.what;
    EXPECT_TRUE(Forms()->frmCtiHangup_ring.isNull());
    EXPECT_EQ(in.Read(), c.toIn) << c.what;
    EXPECT_EQ(out.Read(0), c.toOut) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, HandsetPromptCancel,
    ::testing::Values(CancelCase{"incoming box kind 7", 7, 0, false, "\x02 F\x03", ""},
                      CancelCase{"incoming box kind 4", 4, 0, false, "\x02 F\x03", ""},
                      CancelCase{"dialling box beside kind 3", 3, 1, true, "", "\x02" "1F\x03"},
                      CancelCase{"kind 7 asks the first box even with a dialling box", 7, 1, true, "\x02 F\x03", ""},
                      CancelCase{"kind 3 without a dialling box asks nobody", 3, 0, false, "", ""}),
    NameFromWhat());

struct EndCase
{
    const char *what;
    QByteArray before;  // the status the box reported before the dial finished
    QByteArray closing; // the frame that ends the wait
};

void PrintTo(const EndCase &c, std::ostream *os)
{
    *os << c.what;
}

class HandsetPromptEnd : public HandsetPromptTest, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(HandsetPromptEnd, TheCallsNextStepClosesIt)
{
    const EndCase &c = GetParam();
    Open();
    in.Write(c.before);
    bool closedByBox = false;
    WhenPromptOpens([&](TfrmCtiHangup_ring &prompt) {
        in.Write(c.closing, 200);
        closedByBox = !prompt.isVisible();
    });
    in.Write(Frame22('K'), 300);
    EXPECT_EQ(opened, 1) << c.what;
    EXPECT_TRUE(closedByBox) << c.what;
    EXPECT_TRUE(Forms()->frmCtiHangup_ring.isNull());
    // Nobody pressed "취소": the box was asked for nothing.
    EXPECT_EQ(in.Read(), QByteArray()) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Steps, HandsetPromptEnd,
    ::testing::Values(EndCase{"answered", Frame22('Z', "A0000000000000"), Frame22('S')},
                      EndCase{"line turned free", Frame22('Z', "A0000000001000"), Frame22('Z', "A0000000000000")}),
    NameFromWhat());

// The box the telephony start opens is the subsystem's own: its ring reaches the caller
// panel and the call log, its progress the open dial pad, and its finished auto dial opens
// the prompt whose "취소" goes back to that box.
TEST_F(HandsetPromptTest, TheBoxTheTelephonyStartOpensRingsAndPrompts)
{
    link.reset();
    TTelephonySubsystem *sub = TelephonySubsystem();
    ASSERT_NE(sub, nullptr);
    sub->timeCtiConnectingTimer();
    ASSERT_TRUE(sub->Serial()->IncomingOpen()) << front->labState->text().toStdString();
    EXPECT_TRUE(front->labState->text().startsWith(U("발신자 확인 장치와 연결되었습니다.")))
        << front->labState->text().toStdString();
    in.Write(Frame22('I', "01012345678"), 300);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Column("NAME"), U("홍길동"));
    EXPECT_EQ(front->labName->text(), U("홍길동"));
    EXPECT_EQ(in.Read(), Command('I'));
    CloseAllPopups();

    Forms()->frmCtiHangup = &pad;
    in.Write(Frame22('R'));
    EXPECT_EQ(padState->text(), U("전화벨이 울리고 있습니다"));
    Forms()->frmCtiHangup = nullptr;

    bool pressed = false;
    WhenPromptOpens([&](TfrmCtiHangup_ring &prompt) {
        pressed = true;
        prompt.bcmdCancel->click();
    });
    in.Write(Frame22('Z', "A0000000000000"));
    in.Write(Frame22('K'), 300);
    ASSERT_TRUE(pressed);
    EXPECT_TRUE(Forms()->frmCtiHangup_ring.isNull());
    EXPECT_EQ(in.Read(), QByteArray("\x02 F\x03"));
    sub->StopCti();
    EXPECT_FALSE(sub->Serial()->IncomingOpen());
}

TEST_F(HandsetPromptTest, AnAnswerReadWithTheFinishedDialOpensNoPrompt)
{
    Open();
    in.Write(Frame22('Z', "A0000000000000"));
    WhenPromptOpens([](TfrmCtiHangup_ring &prompt) { prompt.bcmdOk->click(); });
    in.Write(Frame22('K') + Frame22('S'), 300);
    EXPECT_EQ(opened, 0);
    EXPECT_TRUE(Forms()->frmCtiHangup_ring.isNull());
}

TEST_F(HandsetPromptTest, ShowingItClosesTheDialPadAndFillsItsSlot)
{
    TfrmCtiHangup pad;
    pad.show();
    ASSERT_EQ(Forms()->frmCtiHangup, &pad);
    {
        TfrmCtiHangup_ring prompt;
        EXPECT_EQ(Forms()->frmCtiHangup_ring, &prompt);
        prompt.show();
        EXPECT_FALSE(pad.isVisible());
        prompt.bcmdOk->click();
        EXPECT_FALSE(prompt.isVisible());
    }
    EXPECT_TRUE(Forms()->frmCtiHangup_ring.isNull());
}

TEST_F(HandsetPromptTest, RingSoundPlaysOnceAfterTheDelayOnlyWhenSwitchedOn)
{
    const struct
    {
        int sound;
        QStringList played;
    } cases[] = {{0, {}}, {1, {QStringLiteral("System\\cti_ding.wav")}}};
    Dm->CtiSettings.cti_connect_sound2_file = QStringLiteral("System\\cti_ding.wav");
    for (const auto &c : cases) {
        Dm->CtiSettings.cti_connect_sound = c.sound;
        QStringList played;
        TfrmCtiHangup_ring prompt;
        prompt.playSound = [&played](const QString &file) { played << file; };
        prompt.show();
        QTest::qWait(TfrmCtiHangup_ring::kSoundDelayMs / 2);
        EXPECT_TRUE(played.isEmpty()) << c.sound;
        QTest::qWait(TfrmCtiHangup_ring::kSoundDelayMs * 2);
        EXPECT_EQ(played, c.played) << c.sound;
    }
}

// ---------------------------------------------------------------- fuzz

TEST(SerialFuzz, MillionMutatedStreamsNeitherCrashNorHangNorGrow)
{
    TempProgramFolder folder;
    TDm dm;
    Dm->CtiSettings.device_offset = 7;
    Dm->CtiSettings.device_offset_out = 1;
    Dm->CtiSettings.cti_popup_mode = 0;
    TCtiSerial link;
    link.Events = &CtiEngine();
    const QList<QByteArray> seeds = {
        Frame22('I', "01012345678"), Frame30('I', "12140931", "0215881234"), Frame22('Z', "A000000000 1  "),
        Frame22('T', "030"),        Frame22('P', "MODEL"),                    Frame22('A'),
        Frame22('S'),               Frame22('K'),                             "\x02" "1U\x03",
    };
    QRandomGenerator rng(20261214);
    qsizetype peak = 0;
    int events = 0;
    for (int i = 0; i < 1000000; ++i) {
        QByteArray s = seeds[int(rng.bounded(seeds.size()))];
        const int edits = int(rng.bounded(4));
        for (int e = 0; e < edits && !s.isEmpty(); ++e) {
            const int at = int(rng.bounded(int(s.size())));
            switch (rng.bounded(4)) {
            case 0: s[at] = char(rng.bounded(256)); break;
            case 1: s.remove(at, int(rng.bounded(6))); break;
            case 2: s.insert(at, QByteArray(int(rng.bounded(40)), char(rng.bounded(256)))); break;
            default: s.insert(at, s.mid(0, int(rng.bounded(int(s.size()))))); break;
            }
        }
        if (rng.bounded(20000) == 0)
            s += QByteArray(5000, '\x02');
        // Most inputs go through the cutter and the event rule alone; some through the whole
        // dispatch of both boxes.
        SerialFrameReader &reader = (i & 1) ? link.InReader : link.OutReader;
        if (i % 16 == 0) {
            link.ParseSerialFrames(s);
            link.ParseSerialOutFrames(s);
        } else {
            for (const QByteArray &f : reader.Feed(s)) {
                CtiEventRecord event;
                if (SerialFrameToEvent(f, QDateTime::currentDateTime(), event))
                    ++events;
                DecodeSerialLineStatus(SerialFrameData(f));
            }
        }
        peak = std::max({peak, link.InReader.Buffered(), link.OutReader.Buffered()});
    }
    EXPECT_GT(events, 100000);
    EXPECT_LE(peak, SerialFrameReader::kBufferSize);
}

} // namespace
