// The CTI-server link: the login line, the frame cutter, and the link against a scripted
// server on loopback that sends 543-byte call events, device and recording commands, split
// frames, junk, frames without their end, and drops and restarts; the listening side of a PC
// that shares its box; then a seeded loop of mutated streams.
#include "telephony/ctiserver/Unctiserver.h"

#include "CtiFixture.h"
#include "core/services/OpenWindows.h"

#include <QPointer>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

namespace {

// ---------------------------------------------------------------- pure parts

struct LoginCase
{
    const char *what;
    int autoRecording;
    // Answer mode of the extension as the cases use it: 0 asks for MYCID, 1 for ALLCID and 2 for
    // NOCID.
    int cidMode;
    QByteArray line;
};

void PrintTo(const LoginCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiServerLogin : public ::testing::TestWithParam<LoginCase>
{
};

// Only the three settings that shape the line are set; the rest keep the defaults of CtiSettings.
// The comparison is byte for byte, including the closing newline.
TEST_P(CtiServerLogin, OneLineSaysTheExtensionAndHowItAnswers)
{
    const LoginCase &c = GetParam();
    CtiSettings s;
    s.cti_keyphoneno = "201";
    s.auto_recording = c.autoRecording;
    s.cti_keyphone_cid_mode = c.cidMode;
    EXPECT_EQ(CtiServerLoginLine(s), c.line) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Modes, CtiServerLogin,
                         ::testing::Values(LoginCase{"recording, all calls", 1, 1, "KEYNO:201;RECMODE:RECON;CIDMODE:ALLCID;\n"},
                                           LoginCase{"recording, own calls", 1, 0, "KEYNO:201;RECMODE:RECON;CIDMODE:MYCID;\n"},
                                           LoginCase{"no recording, no calls", 0, 2, "KEYNO:201;RECMODE:RECOFF;CIDMODE:NOCID;\n"},
                                           LoginCase{"no recording, all calls", 0, 1, "KEYNO:201;RECMODE:RECOFF;CIDMODE:ALLCID;\n"}),
                         NameFromWhat());

TEST(CtiServerLoginLineShape, FortyBytesAndNoSecondLineFromTheExtension)
{
    CtiSettings s;
    s.cti_keyphoneno = "201";
    s.auto_recording = 1;
    // 10 bytes of "KEYNO:201;", 14 of "RECMODE:RECON;", 15 of "CIDMODE:ALLCID;" and the newline
    // make 40. The answer mode is not set here, so the count also depends on its default being
    // ALLCID: MYCID or NOCID would give 39.
    EXPECT_EQ(CtiServerLoginLine(s).size(), 40);
    // A newline typed into the extension must not reach the wire, or the server would read one
    // login as two lines. The only newline left is the one that ends the line.
    s.cti_keyphoneno = "20\n1;X";
    EXPECT_EQ(CtiServerLoginLine(s).count('\n'), 1);
}

// Builds a whole call event through the same record class the link uses, so the field offsets are
// not repeated here. Setters fill the blank record in place, and Bytes() gives the complete
// 543-byte frame, ready to send.
QByteArray Event(char command, const QString &number, const QString &callee = QString())
{
    CtiEventRecord e;
    e.SetLine('1');
    e.SetCommand(command);
    e.SetTime(QDateTime::currentDateTime());
    e.SetText(CtiField::str, number);
    e.SetText(CtiField::callee, callee);
    return e.Bytes();
}

// Puts a text command between the start byte 0x02 and the end byte 0x03, the same two marks the
// cutter looks for around an event.
QByteArray Cmd(const QByteArray &body)
{
    return "\x02" + body + "\x03";
}

// Each entry of `reads` is fed to the reader as one read, and `frames` is what all of them
// together must yield, in order. The unnamed namespace keeps this type apart from the CutCase of
// the serial tests.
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

class CtiServerCutting : public ::testing::TestWithParam<CutCase>
{
};

TEST_P(CtiServerCutting, FramesFromStxToEtx)
{
    const CutCase &c = GetParam();
    // One reader serves all the reads of a case, so an unfinished tail from one Feed has to be
    // joined with the start of the next.
    CtiServerFrameReader reader;
    QList<QByteArray> frames;
    for (const QByteArray &r : c.reads)
        frames += reader.Feed(r);
    EXPECT_EQ(frames, c.frames) << c.what;
}

// Built once at program start, so its time field holds that moment and every test sends identical
// bytes. Tests that need a damaged ring must work on a copy.
const QByteArray kRing = Event('I', "01012345678");
const QByteArray kDevice = Cmd("[CTISERVER_DEVICE:16]");

// The split case cuts the 543 bytes into 100, 400 and 43. In the case without an end, 601 bytes
// from the start mark go by before the good command, more than an event can have. In the
// broken-start case a second 0x02 begins the frame anew, so "junk" is lost and the command is not.
// 542 bytes of an event lack just the end byte, so nothing comes out yet.
INSTANTIATE_TEST_SUITE_P(
    Stream, CtiServerCutting,
    ::testing::Values(
        CutCase{"two frames in one read", {kRing + kDevice}, {kRing, kDevice}},
        CutCase{"split over reads", {kRing.left(100), kRing.mid(100, 400), kRing.mid(500)}, {kRing}},
        CutCase{"junk before the start", {"hello\r\n\x03\x03" + kDevice}, {kDevice}},
        CutCase{"a start without its end is given up", {"\x02" + QByteArray(600, 'x') + kDevice}, {kDevice}},
        CutCase{"a broken start right before a frame", {"\x02junk" + kDevice}, {kDevice}},
        CutCase{"an unfinished event waits", {kRing.left(542)}, {}}),
    NameFromWhat());

struct DeviceCase
{
    const char *what;
    QByteArray frame;
    // The device number in the command, or -1 when the frame is not a complete device command.
    int kind;
};

void PrintTo(const DeviceCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiServerDevice : public ::testing::TestWithParam<DeviceCase>
{
};

TEST_P(CtiServerDevice, DigitsUpToTheClosingBracket)
{
    EXPECT_EQ(CtiServerDeviceOf(GetParam().frame), GetParam().kind) << GetParam().what;
}

// Reading stops at the bracket: "16]x9" gives 16, not 169. An unclosed command is refused with -1
// even though its digits are readable, while a closed one without digits counts as kind 0, the
// value the fixture uses for no device.
INSTANTIATE_TEST_SUITE_P(Commands, CtiServerDevice,
                         ::testing::Values(DeviceCase{"kind 16", Cmd("[CTISERVER_DEVICE:16]"), 16},
                                           DeviceCase{"digits after the bracket do not count", Cmd("[CTISERVER_DEVICE:16]x9"), 16},
                                           DeviceCase{"no closing bracket", Cmd("[CTISERVER_DEVICE:16"), -1},
                                           DeviceCase{"another command", Cmd("[RECORD:<START>]"), -1},
                                           DeviceCase{"no digits", Cmd("[CTISERVER_DEVICE:]"), 0}),
                         NameFromWhat());

TEST(DeviceNames, EveryKindHasItsName)
{
    // The numbers have gaps: 5, 6, 8, 9, 10 and 15 are not in this table, so nothing here fixes
    // their names. Kind 13, which the log-flag cases use for a PC with its own IP phone, reads
    // "Not ETC".
    const QList<QPair<int, const char *>> names = {{0, "Not DEVICE"},          {1, "LG_PHONE"},       {2, "LG_DCS"},
                                                   {3, "CTIWORLD_READ"},      {4, "CTIWORLD_READWRITE"},
                                                   {7, "CTIWORLD_PHONE"},     {11, "SUNPO_READWRITE"}, {12, "SUNPO_READ"},
                                                   {14, "KT_OPENAPI"},        {16, "VoIP PBX (*)"},  {13, "Not ETC"}};
    for (const auto &n : names)
        EXPECT_EQ(GetDeviceModeName(n.first), n.second) << n.first;
}

// ---------------------------------------------------------------- the scripted server

class ScriptedCtiServer
{
public:
    ScriptedCtiServer()
    {
        // Port 0 lets the system choose a free port, so test runs side by side do not collide.
        // Port() then tells the fixture which one it was.
        Listen(0);
    }
    quint16 Port() const { return port_; }
    // Makes a new QTcpServer on each call, so the same object can come back on its old port after
    // Stop(). The result must be checked on such a restart, since the port may have been taken
    // meanwhile.
    bool Listen(quint16 port)
    {
        server_ = std::make_unique<QTcpServer>();
        QObject::connect(server_.get(), &QTcpServer::newConnection, [this] {
            // One newConnection signal can stand for several waiting connections, so the queue is
            // emptied. The last one becomes the client that Send() and Drop() act on; earlier ones
            // stay open and are still read.
            while (QTcpSocket *s = server_->nextPendingConnection()) {
                client_ = s;
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received += s->readAll(); });
            }
        });
        const bool ok = server_->listen(QHostAddress::LocalHost, port);
        // Asked from the server rather than copied from the argument, because with port 0 the real
        // number exists only after listen(). After a failed listen it is 0.
        port_ = server_->serverPort();
        return ok;
    }
    // Writes to the newest connection and then runs the event loop for 80 ms, so that the bytes
    // travel and are handled before the test goes on. A failed assertion leaves only this
    // function, not the calling test.
    void Send(const QByteArray &bytes)
    {
        ASSERT_TRUE(client_);
        client_->write(bytes);
        client_->flush();
        QTest::qWait(80);
    }
    // Closes the connection but goes on listening, so a link that tries again is accepted. The
    // counters are not reset: a reconnect after one login brings Logins() to 2.
    void Drop()
    {
        if (client_)
            client_->disconnectFromHost();
        client_ = nullptr;
    }
    // Destroying the server closes the port, so later attempts are refused until Listen() is
    // called again with the old number.
    void Stop()
    {
        Drop();
        server_.reset();
    }
    // A login is one line with exactly one newline, so counting newlines counts logins over the
    // whole life of this object, across drops and restarts.
    int Logins() const { return int(received.count('\n')); }

    QByteArray received;
    int connections = 0;

private:
    std::unique_ptr<QTcpServer> server_;
    // The sockets are children of the QTcpServer and die with it. The guarded pointer then turns
    // null, where a plain one would dangle.
    QPointer<QTcpSocket> client_;
    quint16 port_ = 0;
};

// The telephony service with the recording state the server's commands ask for.
class RecordingStates : public TTelephonySubsystem
{
public:
    // Replaces the display and does not call the base class, so the test sees the bare sequence of
    // states: 12 for a start command and 13 for a stop.
    void ShowRecordState(int state) override { states << state; }
    QList<int> states;
};

class CtiServerTest : public CtiDatabaseTest
{
protected:
    // The base set-up comes first because the settings, the front panel and the database used
    // below are its work. The scripted server is a member and already listens by now, so its port
    // can go straight into the settings.
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        auto service = std::make_unique<RecordingStates>();
        // The pointer is taken before ownership moves to the registry. It is only borrowed and
        // must not be used once the service has been replaced or removed.
        recorder = service.get();
        RegisterTelephony(std::move(service));
        CtiSettings &cti = Dm->CtiSettings;
        cti.is_autoip = 1;
        cti.is_info_save = 1;
        cti.main_ip = "127.0.0.1";
        cti.main_port = server.Port();
        cti.cti_keyphoneno = "201";
        AddContact("addr-1", U("홍길동"), U("한국상사"), U("010)1234-5678"));
        Forms()->frmListdata = &list;
        link = std::make_unique<TCtiServerLink>();
        link->Events = &CtiEngine();
        // Short pauses keep the tests quick: the first attempt comes after 10 ms and retries start
        // from 100 ms, the base that the growing-pause test measures against.
        link->ConnectIntervalMs = 10;
        link->RetryIntervalMs = 100;
        // The device kind is kept outside the link, so a 16 set by an earlier test would survive
        // into this one. Tests that wait for 16 rely on starting from 0.
        SetCtiServerDeviceKind(0);
    }
    void TearDown() override
    {
        // The link goes first, so that no late socket or timer event reaches the engine or the
        // settings while the base class takes them down.
        link.reset();
        CtiDatabaseTest::TearDown();
    }
    // Waits for both ends: the server must have read the login line and the link must regard
    // itself as connected. `logins` is the total since the server was made, not the number of new
    // ones.
    void Connect(int logins = 1)
    {
        link->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return server.Logins() >= logins && link->IsConnected(); }, 5000))
            << front->labState->text().toStdString();
    }

    ScriptedCtiServer server;
    FakeContactList list;
    std::unique_ptr<TCtiServerLink> link;
    RecordingStates *recorder = nullptr;
};

TEST_F(CtiServerTest, LogsInOnceAndRingsWithTheCallerInThePanel)
{
    // The counter is static and keeps growing from test to test, so its value is read before
    // connecting. The label shows the number before the increment: with 5 here, the text says 5
    // and the counter ends at 6.
    const int counter = TCtiServerLink::LoginCounter;
    Connect();
    EXPECT_EQ(server.received, "KEYNO:201;RECMODE:RECOFF;CIDMODE:ALLCID;\n");
    EXPECT_EQ(front->labState->text(), U("CTI 연동 정보 Server에 전송중 [ %1 회]").arg(counter));
    EXPECT_EQ(TCtiServerLink::LoginCounter, counter + 1);
    EXPECT_EQ(Dm->CtiSettings.is_open, 1);
    server.Send(kRing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));
    // The log row appears before the contact look-up has answered, so the name may be checked only
    // after the look-ups have settled.
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI").toString(), U("홍길동"));
    EXPECT_EQ(front->labName->text(), U("홍길동"));
    EXPECT_EQ(front->labTel->text(), "010)1234-5678");
}

struct FlagCase
{
    const char *what;
    int deviceOffset;
    // Log rows expected after one ring.
    int rows;
};

void PrintTo(const FlagCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiServerLogFlag : public CtiServerTest, public ::testing::WithParamInterface<FlagCase>
{
};

// Both kinds of PC must show the caller; they differ only in who writes the log. A PC with a
// device of its own leaves the server's ring out, so the row count is the only expectation that
// changes between the cases.
TEST_P(CtiServerLogFlag, APcWithItsOwnDeviceDoesNotLogTheServersCalls)
{
    Dm->CtiSettings.device_offset = GetParam().deviceOffset;
    Connect();
    server.Send(kRing);
    // The ring is in once the caller panel shows its number; then its look-up's answer.
    ASSERT_TRUE(QTest::qWaitFor([&] { return front->labTel->text() == QLatin1String("010)1234-5678"); }, 3000))
        << GetParam().what;
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Rows(), GetParam().rows) << GetParam().what;
    EXPECT_EQ(front->labName->text(), U("홍길동")) << GetParam().what;
}

INSTANTIATE_TEST_SUITE_P(Devices, CtiServerLogFlag,
                         ::testing::Values(FlagCase{"no device of its own", 0, 1}, FlagCase{"its own IP phone", 13, 0}),
                         NameFromWhat());

// A server that fills the number field byte by byte may leave a NUL inside it; the number
// still rings whole.
TEST_F(CtiServerTest, NulInsideTheServersNumberRingsTheWholeNumber)
{
    Connect();
    // The literals are split after "\0" because the digits behind it would otherwise be read as
    // part of the octal escape. The length 12 is given because a plain C string would end at the
    // NUL: 11 digits and one NUL.
    const QList<QByteArray> numbers = {QByteArray("010\0" "12345678", 12), QByteArray("0101234\0" "5678", 12)};
    for (qsizetype i = 0; i < numbers.size(); ++i) {
        QByteArray frame = kRing;
        // As many bytes are overwritten as are put in, so the frame keeps its 543 bytes and its
        // end mark stays in place. An insertion would get the frame dropped for its length and
        // test nothing.
        frame.replace(CtiFieldSpanOf(CtiField::str).offset, numbers.at(i).size(), numbers.at(i));
        CloseAllPopups();
        server.Send(frame);
        ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == i + 1; }, 3000)) << i;
        ASSERT_TRUE(SettleLookups());
    }
    // Both rings must have produced the same laid-out number and found the contact, so a single
    // query has to match both rows.
    EXPECT_EQ(Rows("TELNO = ? AND NAME = ? AND ADDROID = ?", {"010)1234-5678", U("홍길동"), "addr-1"}), 2);
    EXPECT_EQ(front->labTel->text(), "010)1234-5678");
}

// The caller's contact whatever layout its number was stored in (by another program, an
// import, or typed with the automatic layout off): a ring from the server finds it, pops it
// up and logs the call under it. A contact whose number only shares a part of the caller's
// digits is not the caller.
struct StoredLayoutCase
{
    const char *what;
    const char *column; // where the contact keeps the number
    const char *stored;
    const char *ring;   // the number the server sends
    // Run with 0 as well, since the match may not depend on the automatic layout being on.
    int autoform;       // the user setting is_tel_autoform
    bool known;
};

void PrintTo(const StoredLayoutCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiServerStoredLayouts : public CtiServerTest, public ::testing::WithParamInterface<StoredLayoutCase>
{
};

TEST_P(CtiServerStoredLayouts, RingFindsTheContactByItsDigits)
{
    const StoredLayoutCase &c = GetParam();
    Dm->UserSettings.is_tel_autoform = c.autoform;
    // Written straight to the table so that the stored number keeps its exact characters. The
    // column name is put into the text because SQL cannot bind an identifier; it comes only from
    // the case table below, while the values are bound.
    Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, SEX, %1) VALUES (?, 'admin', 'HQ', ?, ?, '', ?)")
             .arg(QString::fromLatin1(c.column)),
         {"addr-9", U("김철수"), U("동해물산"), QString::fromUtf8(c.stored)});
    Connect();
    server.Send(Event('I', QString::fromLatin1(c.ring)));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000)) << c.what;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Open<TCtiPopup>().isEmpty(); }, 3000)) << c.what;
    ASSERT_TRUE(SettleLookups());
    // The class of the popup tells the outcome: a known caller opens TfrmCtiViewManinfo, an
    // unknown one TfrmCtiViewNoManinfo. Checking both the kind and the count also catches a ring
    // that opens two.
    const QList<TfrmCtiViewManinfo *> known = Open<TfrmCtiViewManinfo>();
    if (c.known) {
        ASSERT_EQ(known.size(), 1) << c.what;
        EXPECT_EQ(known.first()->labName->text(), U("김철수")) << c.what;
        EXPECT_EQ(known.first()->labOffice->text(), U("동해물산")) << c.what;
        EXPECT_EQ(front->labName->text(), U("김철수")) << c.what;
    } else {
        EXPECT_TRUE(known.isEmpty()) << c.what;
        EXPECT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1) << c.what;
    }
    // The contact's id is waited for rather than read at once, because the row can exist before
    // the look-up's result is in it. For a stranger the id must be the empty text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows("ADDROID = ?", {c.known ? "addr-9" : ""}) == 1; }, 3000))
        << c.what << ": " << Scalar("SELECT ADDROID FROM CTI").toString().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI").toString(), c.known ? U("김철수") : U("미확인")) << c.what;
    EXPECT_EQ(Scalar("SELECT OFFICE FROM CTI").toString(), c.known ? U("동해물산") : QString()) << c.what;
}

// Layout characters are ignored, but the digits must agree from first to last. "010-9876-54321"
// has the caller's 11 digits and one more, so a prefix match would wrongly accept it;
// "1-010-9876-5432" would fool a match on the ending, and "9876-5432" one on the last eight
// digits.
INSTANTIATE_TEST_SUITE_P(
    Layouts, CtiServerStoredLayouts,
    ::testing::Values(
        StoredLayoutCase{"the program's own layout", "HPHONE", "010)9876-5432", "01098765432", 1, true},
        StoredLayoutCase{"dashes", "HPHONE", "010-9876-5432", "01098765432", 1, true},
        StoredLayoutCase{"bare digits", "HPHONE", "01098765432", "01098765432", 1, true},
        StoredLayoutCase{"blanks", "HPHONE", "010 9876 5432", "01098765432", 1, true},
        StoredLayoutCase{"dashes, ring in another layout, layout off", "TEL1", "010-9876-5432", "010 9876 5432", 0, true},
        StoredLayoutCase{"blanks, bare ring, layout off", "TEL3", "010 9876 5432", "01098765432", 0, true},
        StoredLayoutCase{"an office number with dashes", "TEL2", "02-1588-1234", "0215881234", 1, true},
        StoredLayoutCase{"a fax with dots", "FAX2", "031.987.6543", "0319876543", 1, true},
        StoredLayoutCase{"the caller's digits and one more", "HPHONE", "010-9876-54321", "01098765432", 1, false},
        StoredLayoutCase{"a prefix before the caller's digits", "HPHONE", "1-010-9876-5432", "01098765432", 1, false},
        StoredLayoutCase{"only the last eight digits", "HPHONE", "9876-5432", "01098765432", 1, false},
        StoredLayoutCase{"another number", "HPHONE", "010-9876-5433", "01098765432", 1, false}),
    NameFromWhat());

TEST_F(CtiServerTest, StreamTortureRingsExactlyTheWholeRingFrames)
{
    Connect();
    const QByteArray second = Event('I', "0215881234");
    // Two events back to back, one of them split over reads.
    server.Send(kRing + second.left(300));
    // The remaining 243 bytes complete the second event, so exactly two rows may appear.
    server.Send(second.mid(300));
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 2; }, 3000));
    CloseAllPopups();
    // Dropped: 542 and 544 bytes, a 543-byte event that is no ring, a frame without its end,
    // junk before a start.
    QByteArray shortFrame = kRing;
    // One byte taken out gives 542 bytes, and one put in below gives 544. Both still start and end
    // with the right marks, so only the length check can reject them.
    shortFrame.remove(300, 1);
    QByteArray longFrame = kRing;
    longFrame.insert(300, ' ');
    server.Send(shortFrame + longFrame + Event('H', "01099998888"));
    server.Send("\x02" + kRing.mid(1, 541) + QByteArray(10, ' '));
    server.Send("noise noise\x03 " + kDevice);
    // The device command was sent last and serves as a marker: once its kind is seen, everything
    // before it has been read. Only then does an unchanged row count prove that the bad frames
    // were dropped and not merely late.
    ASSERT_TRUE(QTest::qWaitFor([&] { return CtiServerDeviceKind() == 16; }, 3000));
    EXPECT_EQ(Rows(), 2);
    // The stream goes on.
    server.Send("\x02" "junk" + kRing);
    // The start mark before "junk" never gets its own end, yet the ring right behind it must still
    // be found.
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 3; }, 3000));
}

TEST_F(CtiServerTest, CommandsShowRecordingAndTheServersDevice)
{
    Connect();
    server.Send(Cmd("[RECORD:201<START>]") + Cmd("[RECORD:201<STOP>]") + Cmd("[RECORD:201]"));
    // Three commands went out in one write but only two states come back: a record command with
    // neither <START> nor <STOP> changes nothing.
    EXPECT_EQ(recorder->states, (QList<int>{12, 13}));
    // The panel is laid out again and shows the device of the server once it names one.
    server.Send(kDevice);
    EXPECT_EQ(CtiServerDeviceKind(), 16);
    // The panel is fetched again because naming a device lays it out anew, so a pointer taken
    // earlier may no longer be the one on display.
    ASSERT_NE(CtiFront(), nullptr);
    EXPECT_EQ(CtiFront()->labState->text(), "VoIP PBX (*)");
}

TEST_F(CtiServerTest, AnswerModeTwoLeavesTheFramesWaiting)
{
    Dm->CtiSettings.cti_keyphone_cid_mode = 2;
    Connect();
    EXPECT_TRUE(server.received.endsWith("CIDMODE:NOCID;\n"));
    server.Send(kRing);
    // There is no event to wait for when nothing should happen, so a fixed time is given for a
    // ring to show up. Mode 2 still logs in, but the ring that follows must leave no row.
    QTest::qWait(200);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(link->Reader.Buffered(), 0);
}

TEST_F(CtiServerTest, DroppedOrRestartedServerIsReconnectedWithAGrowingPause)
{
    Connect();
    server.Drop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !link->IsConnected(); }, 3000));
    EXPECT_EQ(Dm->CtiSettings.is_open, 0);
    EXPECT_EQ(front->labState->text(), U("종료 : CtiServer와 연결이 종료되었습니다."));
    // The second login proves a real reconnect; IsConnected() alone could be true without the
    // server having been told the extension again.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Logins() == 2 && link->IsConnected(); }, 5000));

    // The server goes away for a while: every failed attempt waits longer.
    const quint16 port = server.Port();
    server.Stop();
    // From a base of 100 ms the pause must grow at least fourfold while attempts keep failing, but
    // stay within the link's upper limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return link->NextRetryMs() >= 400; }, 5000));
    EXPECT_LE(link->NextRetryMs(), TCtiServerLink::kMaxRetryMs);
    ASSERT_TRUE(server.Listen(port));
    // More time is allowed than for the first reconnect, because the link may be in the middle of
    // a pause that has grown long.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Logins() == 3 && link->IsConnected(); }, 8000));
    // A successful connection puts the pause back to its base, so the next short break is not
    // punished for the last long one.
    EXPECT_EQ(link->NextRetryMs(), link->RetryIntervalMs);
    server.Send(kRing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));

    // Stopped: no more attempts; is_autoip 0: the timer stays off.
    link->Stop();
    // After Stop() the timer must be off as well as the socket, or the link would come back by
    // itself.
    EXPECT_FALSE(link->TimerActive());
    Dm->CtiSettings.is_autoip = 0;
    link->Start();
    QTest::qWait(100);
    EXPECT_FALSE(link->TimerActive());
    EXPECT_FALSE(link->IsConnected());
}

// Uses the link owned by the registered service. The fixture's own link is never started here, so
// each connection the server counts belongs to the service.
TEST_F(CtiServerTest, TelephonyStartRunsTheLinkOnlyForAClient)
{
    TTelephonySubsystem *sub = TelephonySubsystem();
    ASSERT_NE(sub, nullptr);
    sub->CtiServer()->ConnectIntervalMs = 10;
    // Starting reads the settings from the file again, so the is_autoip 1 set by the fixture does
    // not survive this call.
    sub->StartCti(); // cti.ini is absent: is_autoip 0
    QTest::qWait(100);
    EXPECT_EQ(server.connections, 0);
    folder->WriteFile("system/cti.ini", QStringLiteral("[CTI_INFO]\r\nautorun=1\r\nis_autoip=1\r\nis_info_save=1\r\n"
                                                      "main_ip=127.0.0.1\r\nmain_port=%1\r\n")
                                            .arg(server.Port())
                                            .toLatin1());
    sub->StartCti();
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.Logins() == 1; }, 5000));
    // Its rings reach the call log and the front the start made.
    server.Send(kRing);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Rows() == 1; }, 3000));
    ASSERT_TRUE(SettleLookups());
    // The start makes the front panel, so it has to be asked for again here and not taken from the
    // fixture.
    ASSERT_NE(CtiFront(), nullptr);
    EXPECT_EQ(CtiFront()->labName->text(), U("홍길동"));
    sub->StopCti();
    EXPECT_FALSE(sub->CtiServer()->IsConnected());
}

// ---------------------------------------------------------------- the sharing side

// The lines the listening side wrote for the connections it refused.
int RefusalLines(const TempProgramFolder &folder)
{
    QFile trace(folder.File("log/cti_trace.txt"));
    // With no trace file the count is 0, the same as a trace without refusals. Both tests that
    // count refusals set IS_DEBUG_MODE to 1 before they open the share.
    if (!trace.open(QIODevice::ReadOnly))
        return 0;
    return int(trace.readAll().count("cti share refused"));
}

TEST_F(CtiServerTest, SharingSideAcceptsAtMost32PeersAndNeverAnswers)
{
    Dm->UserSettings.IS_DEBUG_MODE = 1;
    Dm->CtiSettings.main_ip = "";
    Dm->CtiSettings.main_port = 0;
    TCtiShareServer share;
    EXPECT_FALSE(share.Open()); // no port
    // A free port of loopback.
    {
        // The probe finds a free port and gives it up at the end of this block; it must be gone
        // before the share opens, or the port would still be taken.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
        Dm->CtiSettings.main_port = probe.serverPort();
    }
    ASSERT_TRUE(share.Open());
    EXPECT_TRUE(share.IsListening());
    // Every connection here comes from this PC, one source: the limit per source is lifted
    // so that they stand for as many PCs as it takes to fill every place.
    share.MaxPeersPerSource = TCtiShareServer::kMaxPeers;
    std::vector<std::unique_ptr<QTcpSocket>> peers;
    // Three connections more than there are places, so exactly three must be refused and traced.
    for (int i = 0; i < TCtiShareServer::kMaxPeers + 3; ++i) {
        auto s = std::make_unique<QTcpSocket>();
        ASSERT_TRUE(s->bind(QHostAddress(QStringLiteral("127.0.1.%1").arg(1 + i / TCtiShareServer::kMaxPeersPerAddress))));
        s->connectToHost(QHostAddress::LocalHost, share.Port());
        // This succeeds even for the peers that will be turned away, since the system completes
        // the TCP handshake before the share accepts or closes the connection. Refusal shows only
        // later, in the socket state.
        ASSERT_TRUE(s->waitForConnected(2000));
        peers.push_back(std::move(s));
    }
    ASSERT_TRUE(QTest::qWaitFor([&] { return share.Peers() == TCtiShareServer::kMaxPeers; }, 3000));
    // Gives the refused sockets time to notice that they were closed; counted earlier, they would
    // still look connected.
    QTest::qWait(200);
    int open = 0;
    for (auto &p : peers) {
        p->write(QByteArray(10000, 'z'));
        open += p->state() == QAbstractSocket::ConnectedState;
    }
    EXPECT_EQ(open, TCtiShareServer::kMaxPeers);
    // The PCs turned away for want of a place are in the trace, one line each.
    EXPECT_EQ(RefusalLines(*folder), 3);
    QTest::qWait(200);
    for (auto &p : peers)
        EXPECT_EQ(p->bytesAvailable(), 0);
    share.Close();
    EXPECT_FALSE(share.IsListening());
    ASSERT_TRUE(QTest::qWaitFor([&] {
        return std::all_of(peers.begin(), peers.end(), [](auto &p) { return p->state() != QAbstractSocket::ConnectedState; });
    }, 3000));
}

// A local program that opens socket after socket from every loopback address it can bind
// gets the places of one source, and every connection it is refused leaves a trace line.
struct ShareSourceCase
{
    const char *what;
    const char *listenOn; // main_ip
    // Used in rotation: with four addresses, the fifth connection comes from the first one again.
    QStringList from;     // the addresses the program binds in turn
};

void PrintTo(const ShareSourceCase &c, std::ostream *os)
{
    *os << c.what;
}

class CtiShareSources : public CtiServerTest, public ::testing::WithParamInterface<ShareSourceCase>
{
};

TEST_P(CtiShareSources, EveryLoopbackAddressIsOneSource)
{
    const ShareSourceCase &c = GetParam();
    Dm->UserSettings.IS_DEBUG_MODE = 1;
    // An empty main_ip gives no address to connect to, so that case goes through 127.0.0.1.
    const QHostAddress to(QString::fromLatin1(*c.listenOn ? c.listenOn : "127.0.0.1"));
    {
        QTcpServer probe;
        // The probe must use the same protocol as the share, since a port that is free on IPv4
        // says nothing about the IPv6 loopback.
        ASSERT_TRUE(probe.listen(to.protocol() == QAbstractSocket::IPv6Protocol ? QHostAddress::LocalHostIPv6
                                                                                : QHostAddress::LocalHost));
        Dm->CtiSettings.main_port = probe.serverPort();
    }
    Dm->CtiSettings.main_ip = QString::fromLatin1(c.listenOn);
    TCtiShareServer share;
    ASSERT_TRUE(share.Open()) << c.what;
    const auto connectFrom = [&](const QString &address) {
        auto s = std::make_unique<QTcpSocket>();
        // EXPECT is used because ASSERT returns without a value, which a lambda that hands back a
        // socket cannot do.
        EXPECT_TRUE(s->bind(QHostAddress(address))) << address.toStdString();
        s->connectToHost(to, share.Port());
        s->waitForConnected(2000);
        return s;
    };
    const int tries = 40;
    std::vector<std::unique_ptr<QTcpSocket>> greedy;
    for (int i = 0; i < tries; ++i)
        greedy.push_back(connectFrom(c.from.at(i % c.from.size())));
    const auto kept = [&] {
        return int(std::count_if(greedy.begin(), greedy.end(),
                                 [](auto &p) { return p->state() == QAbstractSocket::ConnectedState; }));
    };
    // Both sides have to agree: the share's own count and the sockets still open here. Refused
    // sockets look connected until the close reaches them, so the condition is polled.
    ASSERT_TRUE(QTest::qWaitFor([&] { return share.Peers() == TCtiShareServer::kMaxPeersPerAddress
                                             && kept() == TCtiShareServer::kMaxPeersPerAddress; }, 3000))
        << c.what << ": " << share.Peers() << " places, " << kept() << " sockets kept";
    EXPECT_EQ(RefusalLines(*folder), tries - TCtiShareServer::kMaxPeersPerAddress) << c.what;
    // A place given back can be taken again, from any of the addresses.
    const auto first = std::find_if(greedy.begin(), greedy.end(),
                                    [](auto &p) { return p->state() == QAbstractSocket::ConnectedState; });
    (*first)->disconnectFromHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return share.Peers() == TCtiShareServer::kMaxPeersPerAddress - 1; }, 3000));
    // The place was freed by the first socket still open but is asked for from the last address in
    // the list, which shows that places belong to the loopback as a whole and not to one address.
    auto again = connectFrom(c.from.last());
    // A refusal would arrive after the connection is made, so the state is checked only after a
    // pause.
    QTest::qWait(300);
    EXPECT_EQ(again->state(), QAbstractSocket::ConnectedState) << c.what;
    EXPECT_EQ(share.Peers(), TCtiShareServer::kMaxPeersPerAddress) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Loopback, CtiShareSources,
    ::testing::Values(ShareSourceCase{"127.0.0.1 to 127.0.0.8", "127.0.0.1",
                                      {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5", "127.0.0.6",
                                       "127.0.0.7", "127.0.0.8"}},
                      ShareSourceCase{"all over 127/8", "", {"127.0.0.1", "127.1.2.3", "127.255.255.254", "127.0.2.1"}},
                      ShareSourceCase{"the IPv6 loopback", "::1", {"::1"}}),
    NameFromWhat());

TEST(CtiShareSourceOf, LoopbackIsOneSourceAndOtherAddressesTheirOwn)
{
    const QList<QPair<const char *, const char *>> cases = {
        {"127.0.0.1", "loopback"},       {"127.200.1.9", "loopback"},      {"::1", "loopback"},
        {"::ffff:127.0.0.5", "loopback"}, {"192.168.0.21", "192.168.0.21"}, {"::ffff:192.168.0.21", "192.168.0.21"},
        {"fe80::1", "fe80::1"},          {"128.0.0.1", "128.0.0.1"}};
    for (const auto &c : cases)
        EXPECT_EQ(TCtiShareServer::SourceOf(QHostAddress(QString::fromLatin1(c.first))), QString::fromLatin1(c.second))
            << c.first;
}

// ---------------------------------------------------------------- fuzz

TEST(CtiServerFuzz, MillionMutatedStreamsNeitherCrashNorHangNorGrow)
{
    TempProgramFolder folder;
    TDm dm;
    Dm->CtiSettings.cti_popup_mode = 0;
    Dm->CtiSettings.is_autoip = 1;
    // Never started: no socket is involved, and the loop below hands bytes to the reader and
    // frames to the handler directly.
    TCtiServerLink link;
    link.Events = &CtiEngine();
    const QList<QByteArray> seeds = {kRing, kDevice, Cmd("[RECORD:201<START>]"), Cmd("[RECORD:201<STOP>]"),
                                     Event('H', "0215881234")};
    // The fixed seed repeats the same choices and edits on each run, so a failing iteration can be
    // reached again.
    QRandomGenerator rng(20261215);
    qsizetype peak = 0;
    int frames = 0;
    for (int i = 0; i < 1000000; ++i) {
        QByteArray s = seeds[int(rng.bounded(seeds.size()))];
        const int edits = int(rng.bounded(4));
        // An edit can remove everything, and with an empty text there is no position left to draw,
        // so the editing stops there.
        for (int e = 0; e < edits && !s.isEmpty(); ++e) {
            const int at = int(rng.bounded(int(s.size())));
            switch (rng.bounded(5)) {
            case 0: s[at] = char(rng.bounded(256)); break;
            case 1: s.remove(at, int(rng.bounded(12))); break;
            case 2: s.insert(at, QByteArray(int(rng.bounded(40)), char(rng.bounded(256)))); break;
            // Stray start and end marks are the bytes the cutter reacts to, so they get an edit of
            // their own; a random byte would seldom hit one.
            case 3: s[at] = rng.bounded(2) ? '\x02' : '\x03'; break;
            default: s = s.mid(at); break;
            }
        }
        // Happens about 50 times in the million rounds: a start mark and 5000 bytes without an
        // end, which the reader must give up instead of storing.
        if (rng.bounded(20000) == 0)
            s += "\x02" + QByteArray(5000, 'x');
        // Fed in the chunks the socket reads.
        for (qsizetype at = 0; at < s.size(); at += CtiServerFrameReader::kReadChunk) {
            // The reader is never reset, so what one round leaves unfinished runs into the next,
            // as on a real connection.
            for (const QByteArray &f : link.Reader.Feed(s.mid(at, CtiServerFrameReader::kReadChunk))) {
                ++frames;
                // Rings go through the engine now and then; the rest only through the commands.
                if (f.size() != CtiEventRecord::kSize || i % 64 == 0)
                    link.HandleFrame(f);
            }
            // Taken after each chunk, not once per round, so that a short peak inside a long
            // stream is seen too.
            peak = std::max(peak, link.Reader.Buffered());
        }
    }
    // Guards the test itself: if the edits ruined nearly every stream, the handler would hardly
    // run and the loop would prove little.
    EXPECT_GT(frames, 300000);
    // At most one unfinished frame and one chunk just read may be held, however long the stream
    // goes on.
    EXPECT_LE(peak, CtiServerFrameReader::kMaxFrame + CtiServerFrameReader::kReadChunk);
}

} // namespace
