// The IP phone's calls against the scripted phone, with the rows they leave in CTI of a
// real database: rings answered and missed, dialled calls, pick-up and transfer through the
// extension states, the automatic messages, spoofed rings, and the notice texts.
#include "core/text/Untext.h"
#include "CtiFixture.h"
#include "PhoneLinkFixture.h"
#include "SoundFiles.h"
#include "telephony/ui/Unsoundplayer.h"

#include "core/services/Messaging.h"

#include <QDir>
#include <QMediaPlayer>
#include <QUrl>

namespace {

// Drives the phone link with packets from a scripted phone and checks what each call leaves
// behind: its CTI row, the link's state and panel, and the messages sent. Rings, talk words and
// hang-ups go in as packets, and the results are read back from the database and from the fixture.
// Automatic messages end in a string list in place of a real service, so a test can compare what
// was sent and for which number. Call times come from a clock the tests move themselves, which
// lets them expect exact start and end times.
class RecordingMessaging : public MessagingService
{
public:
    // Points at the fixture's own list and does not own it, so the service must be unregistered
    // before the fixture goes away; TearDown does that.
    QStringList *sent;
    explicit RecordingMessaging(QStringList *log) : sent(log) {}
    bool SendAutoSmsAfterCall(const QString &n) override
    {
        *sent << "after:" + n;
        return true;
    }
    bool SendAutoSmsAfterMissedCall(const QString &n) override
    {
        *sent << "missed:" + n;
        return true;
    }
};

// Joins a real database with the scripted phone. Both bases have their own start and stop, and
// SetUp and TearDown here keep them in order.
class PhoneEventsTest : public CtiDatabaseTest, public PhoneLinkFixture
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        RegisterMessaging(std::make_unique<RecordingMessaging>(&sms));
        SmsSettings &s = Dm->SmsSettings;
        // Both messages, after a call and after a missed ring, are switched on and the first-call
        // rule is off, so a test that expects no message shows a rule at work and not a setting
        // left off.
        s.autosend_firstcall = 0;
        s.autosend_already_seek_mode = 1;
        s.autosend_callafter.flag = 1;
        s.autosend_ringafter.flag = 1;
        StartPhoneLink();
        ASSERT_TRUE(Registered());
        // Drops the registration's own requests, so that a test counts only what it caused itself.
        peer->requests.clear();
    }
    // Stops the link first, while the messaging service and the database it works with are still
    // there, and takes the database down last.
    void TearDown() override
    {
        StopPhoneLink();
        RegisterMessaging(nullptr);
        CtiDatabaseTest::TearDown();
    }
    // Reads one column of today's row for a call id. The column goes into the text because SQL
    // cannot bind a name, so an expression such as COUNT(*) works too; the id and the date are
    // bound. A bare date sorts before all times of that day, so the lower bound keeps today's rows
    // and leaves out yesterday's.
    QVariant Cell(const QString &column, const QString &sid)
    {
        return Scalar(QStringLiteral("SELECT %1 FROM CTI WHERE CALLERSID = ? AND CSTIME >= ?").arg(column),
                      {sid, QDate::currentDate().toString("yyyy-MM-dd")});
    }
    // Reports another extension's state as the exchange would, from an address that is not the
    // phone's, because the link ignores such broadcasts when they come from the phone itself.
    // Returns only once the states table shows the word for that extension, so a following step
    // can rely on the row.
    void Extension(const QString &ext, const QString &word, const QString &dial)
    {
        SpoofSender exchange(QStringLiteral("127.0.0.11"));
        PhonePacket p = peer->Make("BC_NOTIFY", word, dial);
        p.Set(PhoneField::DISPLAY, ext);
        exchange.Send(p, peer->Port());
        ASSERT_TRUE(PhonePeer::WaitFor([&] {
            for (int r = 0; r < states->Rows(); ++r)
                if (GetDigits(states->Row(r)[TPhoneStates::Ext]) == ext && states->Row(r)[TPhoneStates::Cmd] == word)
                    return true;
            return false;
        }));
    }
    QStringList sms;
};

TEST_F(PhoneEventsTest, AnsweredRingBecomesATalkRowWithItsEnd)
{
    AddContact("A1", U("홍길동"), U("한빛상사"), QString(), ReformPhoneNumber("0212345678"));
    // Yesterday's row of the same call id: a reused id must leave it alone.
    Exec("INSERT INTO CTI (OID, CALLERSID, GUBUN, CSTIME, CETIME) VALUES ('OLD', 'call-000123', '', ?, ?)",
         {QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss"),
          QDateTime::currentDateTime().addDays(-1).toString("yyyy-MM-dd HH:mm:ss")});
    PhoneRings("0212345678", "call-000123");
    EXPECT_EQ(Cell("SUBAL", "call-000123").toString(), U("수신"));
    EXPECT_EQ(Cell("ADDROID", "call-000123").toString(), "A1");
    EXPECT_EQ(link->State.received.peer, "0212345678");
    EXPECT_EQ(link->Panel.statusText, U("전화가 걸려 왔습니다."));
    // Moves the clock between ring and talk, so the check of CSTIME below proves that the talk
    // writes the start time anew and does not keep the time of the ring.
    clock->Advance(3000);
    Say("TALK", QString(), "call-000123");
    EXPECT_EQ(Cell("GUBUN", "call-000123").toString(), U("통화"));
    EXPECT_EQ(Cell("CSTIME", "call-000123").toString(), clock->Now().toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(link->Panel.talking);
    clock->Advance(5000);
    Say("DISCONNECT", QString(), "call-000123");
    EXPECT_EQ(Cell("CETIME", "call-000123").toString(), clock->Now().toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_EQ(sms, QStringList({"after:0212345678"}));
    // The reused id must not have turned yesterday's row into a talk as well.
    EXPECT_EQ(Scalar("SELECT GUBUN FROM CTI WHERE OID = 'OLD'").toString(), "");
    Say("IDLE");
    EXPECT_EQ(link->State.currentLine, 0);
    EXPECT_TRUE(link->CanDial());
}

// The ring sound plays while the phone rings and stops when the handset goes up or the call
// is given up.
TEST_F(PhoneEventsTest, RingSoundStopsWhenTheCallIsTakenOrGivenUp)
{
    QDir().mkpath(folder->File("sounds"));
    const QString bell = folder->File("sounds/bell.wav");
    ASSERT_TRUE(WriteToneWav(bell, 8000));
    Dm->CtiSettings.cti_connect_sound = 1;
    Dm->CtiSettings.cti_connect_sound_file2 = bell;
    const struct
    {
        const char *what;
        const char *word;
    } cases[] = {{"taken", "TALK"}, {"given up", "IDLE"}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Each pass rings under its own id, sound-000001 and then sound-000002, so the second ring
        // is a new call.
        const QString id = QStringLiteral("sound-00000%1").arg(++n);
        PhoneRings("0212345678", id);
        // The player lives in the sound module, held by the object the sound hands out.
        const auto player = []() -> QMediaPlayer * {
            // There may be no holder yet when the wait begins, so the player is looked up again at
            // each try and null counts as not playing.
            QObject *holder = TelephonySubsystem()->Sound()->Player();
            return holder ? holder->findChild<QMediaPlayer *>() : nullptr;
        };
        ASSERT_TRUE(PhonePeer::WaitFor([&] { return player() && player()->playbackState() == QMediaPlayer::PlayingState; }, 10000));
        EXPECT_EQ(player()->source(), QUrl::fromLocalFile(bell));
        Say(c.word, QString(), id);
        ASSERT_TRUE(PhonePeer::WaitFor([&] { return player()->playbackState() != QMediaPlayer::PlayingState; }));
        // A sound that simply ran out would also be no longer playing; this tells a real stop from
        // the end of the file.
        EXPECT_NE(player()->mediaStatus(), QMediaPlayer::EndOfMedia);
        Say("IDLE");
    }
}

TEST_F(PhoneEventsTest, MissedRingSendsTheMissedCallMessageAndKeepsItsRowOpen)
{
    PhoneRings("01099998888", "miss-0001");
    const QString cetime = Cell("CETIME", "miss-0001").toString();
    // Four seconds pass before the caller gives up, so a CETIME written at the hang-up would
    // differ from the one read at the ring.
    clock->Advance(4000);
    Say("DISCONNECT", QString(), "miss-0001");
    EXPECT_EQ(sms, QStringList({"missed:01099998888"}));
    EXPECT_EQ(Cell("GUBUN", "miss-0001").toString(), "");
    EXPECT_EQ(Cell("CETIME", "miss-0001").toString(), cetime);
}

TEST_F(PhoneEventsTest, CallerWhoCalledBeforeGetsNoMessageUnderTheFirstCallRule)
{
    // With this rule off the same ring, talk and hang-up would log an "after:" message, as the
    // answered ring above does; the calls stored here are what holds it back.
    Dm->SmsSettings.autosend_firstcall = 1;
    AddCall("E1", ReformPhoneNumber("01055554444"));
    AddCall("E2", ReformPhoneNumber("01055554444"));
    PhoneRings("01055554444", "again-0001");
    Say("TALK", QString(), "again-0001");
    Say("DISCONNECT", QString(), "again-0001");
    EXPECT_EQ(link->State.earlierCallWord, "FOUND");
    EXPECT_TRUE(sms.isEmpty());
}

// A call id of five characters is replaced by the time and a six-digit counter: with the counter
// at 4 before the ring, the sid ends in "_000005". Six characters are enough to keep the phone's
// own id.
TEST_F(PhoneEventsTest, RingSidIsTheCallIdFromSixCharactersElseGenerated)
{
    const struct
    {
        const char *callId;
        // The last id carries a quote, a semicolon and dashes, and must reach the row unchanged
        // without breaking the SQL.
        bool generated;
    } cases[] = {{"abcde", true}, {"abcdef", false}, {"ab'c;d--x", false}};
    for (const auto &c : cases) {
        const int before = link->GeneratedIdCounter();
        const QString stamp = clock->Now().toString("yyyy-MM-dd HH:mm:ss");
        PhoneRings("0311112222", c.callId);
        const QString want = c.generated ? QStringLiteral("%1_%2").arg(stamp).arg(before + 1, 6, 10, QLatin1Char('0'))
                                         : QString::fromLatin1(c.callId);
        EXPECT_EQ(link->State.received.sid, want) << c.callId;
        // The counter moves on by one at each ring, even when the phone's own id is used.
        EXPECT_EQ(link->GeneratedIdCounter(), before + 1) << c.callId;
        EXPECT_EQ(Cell("COUNT(*)", want).toInt(), 1) << c.callId;
        // The talk names the phone's id, also where the row stands under a generated one; the link
        // must still find that row.
        Say("TALK", QString(), c.callId);
        EXPECT_EQ(Cell("GUBUN", want).toString(), U("통화")) << c.callId;
        Say("IDLE");
        clock->Advance(1000);
    }
}

TEST_F(PhoneEventsTest, DialledCallsWriteTheirRows)
{
    AddContact("B1", U("김철수"), U("바다상회"), ReformPhoneNumber("01077776666"));
    Say("DIALING", "01077776666", "out-call-0000001");
    EXPECT_EQ(Cell("SUBAL", "out-call-0000001").toString(), U("걸기"));
    EXPECT_EQ(Cell("ADDROID", "out-call-0000001").toString(), "B1");
    EXPECT_EQ(Cell("NAME", "out-call-0000001").toString(), U("김철수"));
    Say("TALK", "01077776666", "out-call-0000001");
    EXPECT_EQ(Cell("GUBUN", "out-call-0000001").toString(), U("통화"));
    clock->Advance(2000);
    Say("DISCONNECT", QString(), "out-call-0000001");
    EXPECT_EQ(Cell("CETIME", "out-call-0000001").toString(), clock->Now().toString("yyyy-MM-dd HH:mm:ss"));
    EXPECT_TRUE(sms.isEmpty()); // no message after a dialled call
    Say("IDLE");

    // Counted after the first call, so the two short numbers below are judged by the difference:
    // "*8" adds nothing, "105" adds one row, which is named as an internal call.
    const int rows = Rows();
    Say("DIALING", "*8");
    EXPECT_EQ(Rows(), rows); // a feature code gets no row
    Say("IDLE");
    Say("DIALING", "105", "short-id");
    EXPECT_EQ(Rows(), rows + 1);
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE TELNO = '105'").toString(), U("내선"));
}

// The extension's row keeps its caller after the ring has ended. When this phone then dials "*8"
// and gets a talk, that number becomes the caller, and the row is written as a received call
// although it began with a dial.
TEST_F(PhoneEventsTest, PickUpTakesTheCallerOfTheRingingExtension)
{
    Extension("101", "RECEIVE", "0312223333");
    Extension("101", "DISCONNECT", "");
    Say("DIALING", "*8");
    Say("TALK", "*8", "pick-000777");
    EXPECT_EQ(link->State.currentLine, 1);
    EXPECT_EQ(link->State.received.peer, "0312223333");
    EXPECT_EQ(Cell("SUBAL", "pick-000777").toString(), U("수신"));
    EXPECT_EQ(Cell("GUBUN", "pick-000777").toString(), U("통화"));
    EXPECT_EQ(states->Row(0)[TPhoneStates::Cid], ""); // taken once
}

// The ring shows a number that begins with extension 102, which has its caller on hold. The link
// puts the held outside number in its place, in its state as well as in the row.
TEST_F(PhoneEventsTest, TransferredCallNamesTheHeldOutsideCaller)
{
    Extension("102", "RECEIVE", "0319998888");
    Extension("102", "THOLD", "");
    PhoneRings("1020000000", "xfer-000001");
    EXPECT_EQ(link->State.received.peer, "0319998888");
    EXPECT_EQ(Cell("TELNO", "xfer-000001").toString(), ReformPhoneNumber("0319998888"));
}

TEST_F(PhoneEventsTest, SpoofedRingsWriteNothing)
{
    SpoofSender spoof;
    PhonePacket ring = peer->Make("INVITE", "RECEIVE", "0215551234", "spoof-0001");
    spoof.Send(ring, peer->Port());
    PhonePacket talk = peer->Make("NOTIFY", "TALK", QString(), "spoof-0001");
    spoof.Send(talk, peer->Port());
    // Nothing is meant to happen, so there is no condition to wait for; a fixed pause gives the
    // packets time to arrive and be dropped.
    PhonePeer::Settle(200);
    EXPECT_EQ(Rows(), 0);
    EXPECT_EQ(link->State.currentLine, 0);
}

TEST_F(PhoneEventsTest, BasicModelRegistersAgainWhenARingFallsSilent)
{
    Dm->CtiSettings.voip_moimstone_model = 0;
    // Without the digest a registration is a single REGISTER, so the count of one below means one
    // attempt.
    peer->requireDigest = false;
    PhoneRings("0212345678", "watch-0001");
    EXPECT_TRUE(link->ReregistTimer().IsActive());
    peer->requests.clear();
    // Silence for 29 seconds brings no request; the next second completes 30 and brings exactly
    // one.
    RunClock(29000, 1000);
    EXPECT_TRUE(peer->Requests("REGISTER").isEmpty());
    RunClock(1000, 1000);
    EXPECT_EQ(peer->Requests("REGISTER").size(), 1);
}

// The skip time is text in seconds, so "2.0" starts the recording 2000 ms after the talk. Zero and
// text that is no number start none at all.
TEST_F(PhoneEventsTest, TalkStartsAutomaticRecordingAfterTheSkipTime)
{
    int started = 0;
    link->recordAction = [&] { ++started; };
    Dm->CtiSettings.auto_recording = 1;
    const struct
    {
        const char *skip;
        int at; // ms after TALK, 0: never
    } cases[] = {{"2.0", 2000}, {"0.5", 500}, {"0", 0}, {"abc", 0}};
    for (const auto &c : cases) {
        started = 0;
        Dm->CtiSettings.voip_moimstone_auto_recording_skiptime = c.skip;
        Say("TALK", QString(), "auto-0000001");
        if (c.at > 0) {
            // Stops 100 ms short of the due time to catch a start that comes too early; the longer
            // run after it catches a missing or a second one.
            RunClock(c.at - 100);
            EXPECT_EQ(started, 0) << c.skip;
        }
        RunClock(3000);
        EXPECT_EQ(started, c.at > 0 ? 1 : 0) << c.skip;
        Say("IDLE");
    }
}

// Values outside the known ones, 7 and -1, fall back to the general forwarding text, an empty
// AUTO_ANSWER reads like 0, and a word the link does not know gets a text of its own.
TEST_F(PhoneEventsTest, NoticeTexts)
{
    const struct
    {
        const char *word;
        const char *dial;
        const char *text;
    } cases[] = {
        {"CFA_SET", "2", "착신전환 상태 : 통화중 착신"},
        {"CFA_SET", "0", "착신전환 상태 : 착신 않음"},
        {"CFA_SET", "7", "착신전환 상태 알림"},
        {"CFA_SET", "-1", "착신전환 상태 알림"},
        {"AUTO_ANSWER", "1", "착신 전환"},
        {"AUTO_ANSWER", "0", "착신(전환/거부) 해제"},
        {"AUTO_ANSWER", "", "착신(전환/거부) 해제"},
        {"MSGEROR", "", "SMS 메시지 전송이 실패 되었음을 알림"},
        {"LOUDER", "", "알수 없는 명령어 ...."},
    };
    for (const auto &c : cases) {
        Say(c.word, c.dial);
        EXPECT_EQ(link->Panel.statusTitle, QString::fromLatin1(c.word));
        EXPECT_EQ(link->Panel.statusText, QString::fromUtf8(c.text)) << c.word << " " << c.dial;
    }
    // Indicator words.
    Say("THOLD");
    EXPECT_TRUE(link->Panel.holdLit && link->Panel.tranLit);
    Say("3WAY");
    EXPECT_TRUE(link->Panel.threeWayEnabled);
    Say("UNMUTE");
    EXPECT_FALSE(link->Panel.muted);
}

TEST_F(PhoneEventsTest, HangUpAnswerEndsThePendingDialledCall)
{
    // Filled by hand so that its being empty at the end shows that the hang-up cleared the pending
    // call.
    Dm->OutgoingCallRecord.CSTIME = QDateTime::currentDateTime().toString("yyyy-MM-dd HH:mm:ss");
    Say("DIALING", "0212345678", "bye-000000001");
    Say("TALK", QString(), "bye-000000001");
    ASSERT_TRUE(link->PhoneHangUp());
    // The hang-up is complete only when the phone's answer has come back over the socket, so the
    // record is checked after this wait and not right after the call.
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return link->Panel.statusText == U("전화가(를) 끊긴(은) 상태"); }));
    EXPECT_TRUE(Dm->OutgoingCallRecord.CSTIME.isEmpty());
    EXPECT_TRUE(link->CanDial());
}

} // namespace
