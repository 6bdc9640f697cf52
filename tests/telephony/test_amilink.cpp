// The IP-PBX link: the manager-protocol reader on byte streams, the classification of events,
// and whole calls against a scripted manager peer on loopback, with the call rows, the caller
// list and the pop-ups they leave; then the torture of the stream and of the connection, and
// a seeded loop of mutated streams.
#include "telephony/ami/Unamilink.h"
#include "telephony/engine/Uncallerlookup.h"
#include "telephony/ui/Unctihangup.h"
#include "telephony/recording/Unctirecord.h"
#include "telephony/settings/Unctisettings.h"

#include "AmiPeer.h"
#include "AmiPeerProcess.h"
#include "CtiFixture.h"
#include "SoundFiles.h"
#include "core/services/OpenWindows.h"
#include "core/text/Uncodec.h"
#include "core/text/Unsubfunction.h"
#include "telephony/ui/Unsoundplayer.h"
#include "core/services/Telephony.h"

#include <QAction>
#include <QDir>
#include <QMediaPlayer>
#include <QMessageBox>
#include <QUrl>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>

#include <cmath>
#include <random>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QPointer>
#include <QTest>

namespace {

using H = QList<QPair<QString, QString>>;

// ---------------------------------------------------------------- the reader

QList<QByteArray> Blocks(const QList<QByteArray> &reads, AmiStreamReader *reader = nullptr)
{
    AmiStreamReader local;
    AmiStreamReader &r = reader ? *reader : local;
    QList<QByteArray> blocks;
    r.onBlock = [&](const QByteArray &b) { blocks << b; };
    r.Feed("Asterisk Call Manager/1.1\r\n");
    for (const QByteArray &read : reads)
        r.Feed(read);
    return blocks;
}

struct FramingCase
{
    const char *what;
    QList<QByteArray> reads;
    QList<QByteArray> blocks;
};

void PrintTo(const FramingCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiFraming : public ::testing::TestWithParam<FramingCase>
{
};

TEST_P(AmiFraming, CutsMessagesAtTheirEmptyLine)
{
    const FramingCase &c = GetParam();
    EXPECT_EQ(Blocks(c.reads), c.blocks) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Stream, AmiFraming,
    ::testing::Values(
        FramingCase{"one event", {"Event: Hangup\r\nChannel: SIP/201-1\r\n\r\n"}, {"event: hangup\r\nchannel: sip/201-1\r\n\r\n"}},
        FramingCase{"split over three reads", {"Event: Hang", "up\r\nChannel: SIP/201-1\r", "\n\r\n"}, {"event: hangup\r\nchannel: sip/201-1\r\n\r\n"}},
        FramingCase{"ending in CR LF LF", {"Event: Hangup\r\n\nEvent: Dial\r\n\r\n"}, {"event: hangup\r\n\n", "event: dial\r\n\r\n"}},
        FramingCase{"a response is taken line by line",
                    {"Response: Success\r\nActionID: 1\r\nMessage: Authentication accepted\r\n\r\n"},
                    {"response: success\r\n", "actionid: 1\r\nmessage: authentication accepted\r\n\r\n"}},
        FramingCase{"events before a response keep their headers",
                    {"Event: Bridge\r\nBridgestate: Link\r\nCallerID2: 201\r\n\r\nResponse: Success\r\nActionID: 7\r\n\r\n"},
                    {"event: bridge\r\nbridgestate: link\r\ncallerid2: 201\r\n\r\n", "response: success\r\n", "actionid: 7\r\n\r\n"}},
        FramingCase{"an unfinished message waits", {"Event: Dial\r\nSubEvent: Begin\r\n"}, {}},
        FramingCase{"blank lines between messages are skipped", {"\r\n\r\nEvent: Hangup\r\n\r\n"}, {"event: hangup\r\n\r\n"}}),
    NameFromWhat());

TEST(AmiReader, BannerIsAWholeLineEvenWhenSplit)
{
    AmiStreamReader r;
    int banners = 0;
    r.onBanner = [&] { ++banners; };
    r.Feed("Asterisk Call ");
    EXPECT_EQ(banners, 0);
    r.Feed("Manager/1.1\r\nEvent: X\r\n\r\n");
    EXPECT_EQ(banners, 1);
    EXPECT_TRUE(r.Greeted());
    // Noise before the banner is dropped, not taken as a message.
    AmiStreamReader noisy;
    QList<QByteArray> blocks;
    noisy.onBlock = [&](const QByteArray &b) { blocks << b; };
    noisy.Feed("junk line\r\nAsterisk Call Manager/2.10.3\r\nEvent: Hangup\r\n\r\n");
    EXPECT_EQ(blocks, QList<QByteArray>{"event: hangup\r\n\r\n"});
}

TEST(AmiReader, AnOverlongMessageIsDroppedUpToItsEmptyLineAndTheStreamGoesOn)
{
    AmiStreamReader r;
    int overflows = 0;
    r.onOverflow = [&](qsizetype) { ++overflows; };
    QByteArray junk = "Event: Junk\r\n";
    while (junk.size() < 100 * 1024)
        junk += "Variable: " + QByteArray(100, 'x') + "\r\n";
    QList<QByteArray> reads;
    for (int i = 0; i < junk.size(); i += 4000)
        reads << junk.mid(i, 4000);
    reads << "\r\nEvent: Hangup\r\nChannel: SIP/201-9\r\n\r\n";
    const QList<QByteArray> blocks = Blocks(reads, &r);
    EXPECT_EQ(blocks, QList<QByteArray>{"event: hangup\r\nchannel: sip/201-9\r\n\r\n"});
    EXPECT_EQ(overflows, 1);
    EXPECT_LE(r.Buffered(), AmiStreamReader::kBufferCap);
}

TEST(AmiParse, HeadersAreFoundOnlyAtALineStartAndCut)
{
    const AmiEventRecord r = ParseAmiBlock("event: dial\r\nsubevent: begin\r\ndestuniqueid: 9.2\r\nuniqueid: 9.1\r\n"
                                           "calleridnum: 0101234<unknown>\r\ncalleridname: kim<zombie>x<unknown>\r\n"
                                           "dialstring: " + QByteArray(100, '7') + "\r\n\r\n");
    EXPECT_EQ(r.flag, 3);
    EXPECT_EQ(r.H(AmiHeader::event), "dial");
    EXPECT_EQ(r.H(AmiHeader::subevent), "begin");
    EXPECT_EQ(r.H(AmiHeader::uniqueid), "9.1");
    EXPECT_EQ(r.H(AmiHeader::destuniqueid), "9.2");
    EXPECT_EQ(r.H(AmiHeader::calleridnum), "0101234");
    EXPECT_EQ(r.H(AmiHeader::calleridname), "kim");
    EXPECT_EQ(r.H(AmiHeader::dialstring), QString(80, QLatin1Char('7')));
    const AmiEventRecord login = ParseAmiBlock("actionid: 1\r\nmessage: authentication accepted\r\n\r\n");
    EXPECT_EQ(login.blockClass, 0);
    EXPECT_EQ(login.loginResult, "200");
    EXPECT_EQ(ParseAmiBlock("message: authentication failed\r\n\r\n").loginResult, "");
}

// ---------------------------------------------------------------- classification

struct ClassCase
{
    const char *what;
    QByteArray block;
    int kind, state, direction;
    const char *calling;
    const char *called;
};

void PrintTo(const ClassCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiClassify : public ::testing::TestWithParam<ClassCase>
{
protected:
    void SetUp() override
    {
        folder = std::make_unique<TempProgramFolder>();
        dm = std::make_unique<TDm>();
        Dm->CtiSettings.cti_keyphoneno = "201";
    }
    std::unique_ptr<TempProgramFolder> folder;
    std::unique_ptr<TDm> dm;
};

TEST_P(AmiClassify, KindStateDirectionAndNumbers)
{
    const ClassCase &c = GetParam();
    TAmiLink link;
    AmiEventRecord r = ParseAmiBlock(c.block.toLower());
    link.ClassifyAmiEvent(r);
    EXPECT_EQ(r.kind, c.kind) << c.what;
    EXPECT_EQ(r.state, c.state) << c.what;
    EXPECT_EQ(r.direction, c.direction) << c.what;
    EXPECT_EQ(r.callingNumber, QString(c.calling)) << c.what;
    EXPECT_EQ(r.calledNumber, QString(c.called)) << c.what;
}

QByteArray DialBegin(const char *from, const char *to, const char *cid, const char *dialstring)
{
    return AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", from}, {"Destination", to}, {"CallerIDNum", cid},
                                    {"UniqueID", "1.1"}, {"DestUniqueID", "1.2"}, {"Dialstring", dialstring}});
}

QByteArray DialEnd(const char *channel, const char *status)
{
    return AmiPeer::Event("Dial", H{{"SubEvent", "End"}, {"Channel", channel}, {"UniqueID", "1.1"}, {"DialStatus", status}});
}

QByteArray Bridge(const char *state, const char *c1, const char *c2, const char *id1, const char *id2)
{
    return AmiPeer::Event("Bridge", H{{"Bridgestate", state}, {"Bridgetype", "core"}, {"Channel1", c1}, {"Channel2", c2},
                                      {"Uniqueid1", "1.1"}, {"Uniqueid2", "1.2"}, {"CallerID1", id1}, {"CallerID2", id2}});
}

INSTANTIATE_TEST_SUITE_P(
    Table, AmiClassify,
    ::testing::Values(
        ClassCase{"trunk rings the own extension", DialBegin("SIP/trunk1-01", "SIP/201-02", "01012345678", "201"), 0, 1, 3, "01012345678", "201"},
        ClassCase{"DAHDI line rings the own extension", DialBegin("DAHDI/1-1", "SIP/201-02", "0215881234", "SIP/201"), 0, 1, 3, "0215881234", "201"},
        ClassCase{"own extension dials out", DialBegin("SIP/201-03", "SIP/trunk1-04", "201", "trunk1/01099998888"), 0, 1, 2, "201", "01099998888"},
        ClassCase{"own extension dials an extension", DialBegin("SIP/201-03", "SIP/202-04", "201", "202"), 0, 1, 1, "201", "202"},
        ClassCase{"answered", DialEnd("SIP/trunk1-01", "ANSWER"), 0, 2, 3, "", ""},
        ClassCase{"cancelled", DialEnd("SIP/trunk1-01", "CANCEL"), 0, 5, 3, "", ""},
        ClassCase{"not answered", DialEnd("SIP/trunk1-01", "NOANSWER"), 0, 6, 3, "", ""},
        ClassCase{"busy keeps the unset state", DialEnd("SIP/trunk1-01", "BUSY"), 0, 22, 3, "", ""},
        ClassCase{"linked", Bridge("Link", "SIP/trunk1-01", "SIP/201-02", "01012345678", "201"), 11, 2, 3, "01012345678", "201"},
        ClassCase{"unlinked", Bridge("Unlink", "SIP/trunk1-01", "SIP/201-02", "01012345678", "201"), 11, 16, 3, "01012345678", "201"},
        ClassCase{"called party 099 is no extension", Bridge("Link", "SIP/trunk1-01", "SIP/201-02", "0101234567", "099"), 11, 17, 3, "0101234567", "099"},
        ClassCase{"called party 600 is no extension", Bridge("Link", "SIP/trunk1-01", "SIP/201-02", "0101234567", "600"), 11, 17, 3, "0101234567", "600"},
        ClassCase{"written in capitals", DialBegin("SIP/TRUNK1-01", "SIP/201-0A", "01012345678", "201"), 0, 1, 3, "01012345678", "201"},
        ClassCase{"an event of no interest", AmiPeer::Event("Newexten", H{{"Channel", "SIP/201-1"}}), 13, 22, 0, "", ""}),
    NameFromWhat());

// ---------------------------------------------------------------- against the peer

// The PC of these tests: an exchange PC of extension 201 whose link reaches the peer at
// `port`, one known caller in the book, the contact list open.
class AmiLinkFixture : public CtiDatabaseTest
{
protected:
    void SetUpExchangePc(quint16 port)
    {
        CtiDatabaseTest::SetUp();
        CtiSettings &cti = Dm->CtiSettings;
        cti.device_offset = 16;
        cti.cti_mypbx_ip = "127.0.0.1";
        cti.cti_mypbx_port = port;
        cti.cti_mypbx_id = "admin";
        cti.cti_mypbx_pwd = "mirabelt";
        cti.cti_keyphoneno = "201";
        AddContact("addr-1", U("홍길동"), U("한국상사"), U("010)1234-5678"));
        Forms()->frmListdata = &list;
        link = std::make_unique<TAmiLink>();
        link->Events = &CtiEngine();
        link->ConnectIntervalMs = 100;
    }
    void TearDown() override
    {
        link.reset();
        CtiDatabaseTest::TearDown();
    }
    template <class Peer>
    void ConnectTo(Peer &peer, int logins)
    {
        link->Start();
        ASSERT_TRUE(peer.WaitLoggedIn(logins)) << front->labState->text().toStdString();
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
    }

    // The link under test: the fixture's own, or the one the program's telephony runs.
    TAmiLink *Link() const { return programLink ? programLink : link.get(); }

    FakeContactList list;
    std::unique_ptr<TAmiLink> link;
    TAmiLink *programLink = nullptr;
};

class AmiPeerTest : public AmiLinkFixture
{
protected:
    void SetUp() override { SetUpExchangePc(peer.Port()); }
    void Connect(int logins = 1) { ConnectTo(peer, logins); }
    QString Result(const char *callerSid)
    {
        QSqlQuery q(db);
        q.prepare("SELECT GUBUN FROM CTI WHERE CALLERSID = ?");
        q.addBindValue(QString(callerSid));
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }
    bool WaitRows(int n)
    {
        return AmiPeer::WaitFor([&] { return Rows() >= n; });
    }

    // An incoming trunk call to the own extension, with a unique id of its own.
    static QList<QByteArray> Incoming(const QString &id, const char *caller, const char *status)
    {
        const QString a = id + ".1", b = id + ".2";
        const QString trunk = "SIP/trunk1-" + id, own = "SIP/201-" + id;
        QList<QByteArray> events = {
            AmiPeer::Event("Newchannel", H{{"Channel", trunk}, {"Context", "from-trunk"}, {"Exten", "025880000"},
                                          {"CallerIDNum", caller}, {"Uniqueid", a}}),
            AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", trunk}, {"Destination", own}, {"CallerIDNum", caller},
                                    {"UniqueID", a}, {"DestUniqueID", b}, {"Dialstring", "201"}}),
            // The exchange offers the call a second time: it rings once.
            AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", trunk}, {"Destination", own}, {"CallerIDNum", caller},
                                    {"UniqueID", a}, {"DestUniqueID", b}, {"Dialstring", "201"}}),
        };
        if (QByteArray(status) == "ANSWER")
            events << AmiPeer::Event("Bridge", H{{"Bridgestate", "Link"}, {"Channel1", trunk}, {"Channel2", own}, {"Uniqueid1", a},
                                                {"Uniqueid2", b}, {"CallerID1", caller}, {"CallerID2", "201"}})
                   << AmiPeer::Event("Bridge", H{{"Bridgestate", "Unlink"}, {"Channel1", trunk}, {"Channel2", own},
                                                {"Uniqueid1", a}, {"Uniqueid2", b}, {"CallerID1", caller}, {"CallerID2", "201"}})
                   ;
        events << AmiPeer::Event("Hangup", H{{"Channel", own}, {"Uniqueid", b}, {"Cause", "16"}});
        events << AmiPeer::Event("Dial", H{{"SubEvent", "End"}, {"Channel", trunk}, {"UniqueID", a}, {"DialStatus", status}})
               << AmiPeer::Event("Hangup", H{{"Channel", trunk}, {"Uniqueid", a}, {"Cause", "16"}});
        return events;
    }
    void Play(const QList<QByteArray> &events)
    {
        for (const QByteArray &e : events)
            peer.SendInReads({e}, 5);
    }

    AmiPeer peer;
};

struct CallCase
{
    const char *what;
    const char *status;
    const char *result;
};

void PrintTo(const CallCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiCalls : public AmiPeerTest, public ::testing::WithParamInterface<CallCase>
{
};

TEST_P(AmiCalls, IncomingCallRingsOnceAndEndsWithItsResult)
{
    const CallCase c = GetParam();
    Connect();
    EXPECT_EQ(front->labState->text(), U("AMI IP-PBX 로그인 성공"));
    Play(Incoming("100", "01012345678", c.status));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("100.1") == U(c.result); })) << c.what << " " << Result("100.1").toStdString();
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Rows(), 1) << c.what;
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE CALLERSID = '100.1'").toString(), U("홍길동"));
    EXPECT_EQ(Scalar("SELECT CALLEECHANNEL FROM CTI WHERE CALLERSID = '100.1'").toString(), "sip/201-100");
    EXPECT_EQ(front->CallerListLines().size(), 1);
    EXPECT_TRUE(front->cbTel->itemText(0).startsWith(U("수신")));
    EXPECT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    // Its call is over on the link; the extension is free for the next one.
    EXPECT_TRUE(link->State.own.channel.isEmpty());
    EXPECT_TRUE(link->Extensions[0].key.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Sequences, AmiCalls,
                         ::testing::Values(CallCase{"answered", "ANSWER", "통화"}, CallCase{"not answered", "NOANSWER", "부재"},
                                           CallCase{"cancelled by the caller", "CANCEL", "취소"},
                                           CallCase{"busy", "BUSY", "기타"}),
                         NameFromWhat());

TEST_F(AmiPeerTest, OutgoingCallByOriginate)
{
    Connect();
    ASSERT_TRUE(link->AmiOriginate("010-9999-8888\r\nAction: Hangup"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("originate") == 1; }));
    const auto &a = peer.actions.last();
    EXPECT_EQ(a.value("channel"), "SIP/201");
    EXPECT_EQ(a.value("exten"), "01099998888");
    EXPECT_EQ(a.value("context"), "DLPN_DialPlan201");
    EXPECT_EQ(a.value("timeout"), "50000");
    EXPECT_EQ(peer.CountActions("hangup"), 0);
    Play({AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", "SIP/201-0003"}, {"Destination", "SIP/trunk1-0004"},
                                   {"CallerIDNum", "201"}, {"UniqueID", "200.3"}, {"DestUniqueID", "200.4"},
                                   {"Dialstring", "trunk1/01099998888"}}),
          AmiPeer::Event("Bridge", H{{"Bridgestate", "Link"}, {"Channel1", "SIP/201-0003"}, {"Channel2", "SIP/trunk1-0004"},
                                     {"Uniqueid1", "200.3"}, {"Uniqueid2", "200.4"}, {"CallerID1", "201"},
                                     {"CallerID2", "01099998888"}}),
          AmiPeer::Event("Dial", H{{"SubEvent", "End"}, {"Channel", "SIP/201-0003"}, {"UniqueID", "200.3"}, {"DialStatus", "ANSWER"}})});
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("200.3") == U("통화"); }));
    EXPECT_EQ(Scalar("SELECT SUBAL FROM CTI WHERE CALLERSID = '200.3'").toString(), U("걸기"));
    EXPECT_EQ(Scalar("SELECT TELNO FROM CTI WHERE CALLERSID = '200.3'").toString(), "010)9999-8888");
    EXPECT_TRUE(front->cbTel->itemText(0).startsWith(U("걸기")));
    EXPECT_TRUE(Open<TCtiPopup>().isEmpty());
}

TEST_F(AmiPeerTest, TransferredCallShowsTheOutsideCaller)
{
    Connect();
    // The outside caller reaches 202 first; 202 passes the call on to 201.
    Play({AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", "SIP/trunk1-0007"}, {"Destination", "SIP/202-0008"},
                                   {"CallerIDNum", "01012345678"}, {"UniqueID", "300.1"}, {"DestUniqueID", "300.2"},
                                   {"Dialstring", "202"}}),
          AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", "SIP/202-0009"}, {"Destination", "SIP/201-0010"},
                                   {"CallerIDNum", "202"}, {"UniqueID", "300.3"}, {"DestUniqueID", "300.4"},
                                   {"Dialstring", "201"}})});
    ASSERT_TRUE(WaitRows(1));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Scalar("SELECT TELNO FROM CTI").toString(), "010)1234-5678");
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI").toString(), U("홍길동"));
    ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
}

TEST_F(AmiPeerTest, MessagesCutAnywhereAndMixedWithResponsesStillRing)
{
    Connect();
    QByteArray all;
    for (const QByteArray &e : Incoming("400", "01012345678", "NOANSWER"))
        all += e;
    // Responses in the same reads as the events, and one message closed by CR LF LF.
    all.insert(all.indexOf("Event: Dial"), "Response: Success\r\nActionID: 9\r\nMessage: ok\r\n\r\n");
    all.replace(all.lastIndexOf("\r\n\r\n"), 4, "\r\n\n");
    QList<QByteArray> reads;
    for (int i = 0; i < all.size(); i += 7)
        reads << all.mid(i, 7);
    peer.SendInReads(reads, 1);
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("400.1") == U("부재"); }));
    EXPECT_EQ(Rows(), 1);
}

TEST_F(AmiPeerTest, JunkBlockDoesNotStallTheStream)
{
    Connect();
    QByteArray junk = "Event: VarSet\r\n";
    while (junk.size() < 100 * 1024)
        junk += "Value: " + QByteArray(200, 'z') + "\r\n";
    peer.Send(junk + "\r\n");
    Play(Incoming("500", "0215881234", "NOANSWER"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("500.1") == U("부재"); }));
    EXPECT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1);
}

TEST_F(AmiPeerTest, PeerThatClosesMidMessageOrRestartsLosesNoCallRow)
{
    Connect();
    Play(Incoming("600", "01012345678", "ANSWER"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("600.1") == U("통화"); }));
    // Half a message, then the exchange goes away and comes back.
    peer.Send("Event: Dial\r\nSubEvent: Begin\r\nChannel: SIP/tru");
    peer.Stop();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return !link->IsConnected(); }));
    EXPECT_EQ(front->labState->text(), U("종료 : IP-PBX 시스템과 연결이 종료되었습니다."));
    ASSERT_TRUE(peer.Restart());
    ASSERT_TRUE(peer.WaitLoggedIn(2, 10000));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
    Play(Incoming("601", "0215881234", "NOANSWER"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("601.1") == U("부재"); }));
    EXPECT_EQ(Rows(), 2);
    EXPECT_EQ(Result("600.1"), U("통화"));
    // A dropped client (the exchange closes the socket) reconnects as well.
    peer.Drop();
    ASSERT_TRUE(peer.WaitLoggedIn(3, 10000));
}

TEST_F(AmiPeerTest, RefusedLoginRetriesWithAGrowingPause)
{
    peer.refuseLogin = true;
    link->Start();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.connections >= 3; }, 10000));
    EXPECT_FALSE(link->IsLoggedIn());
    EXPECT_EQ(peer.logins, 0);
    EXPECT_GE(link->NextRetryMs(), 400); // 100, 200, 400 ...
    EXPECT_LE(link->NextRetryMs(), TAmiLink::kMaxBackoffMs);
    // The secret never shows in the state line.
    EXPECT_FALSE(front->labState->text().contains("mirabelt"));
    peer.refuseLogin = false;
    ASSERT_TRUE(peer.WaitLoggedIn(1, 15000));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
}

TEST_F(AmiPeerTest, ChallengeLoginAndBannerInTwoReads)
{
    Dm->CtiSettings.cti_mypbx_auth_md5 = 1;
    peer.splitBanner = true;
    Connect();
    EXPECT_EQ(peer.CountActions("challenge"), 1);
    const auto login = peer.actions.last();
    EXPECT_EQ(login.value("authtype").toLower(), "md5");
    EXPECT_FALSE(login.contains("secret"));
    EXPECT_EQ(login.value("key"), AmiMd5Key("840415273", "mirabelt"));
}

TEST_F(AmiPeerTest, AutoRecordingNamesStayInsideTheirFolder)
{
    EXPECT_EQ(AmiRecordingBase("20260101_101010", "../../etc/x", "20 1;rm"), "20260101_101010.etcx.201rm");
    Dm->CtiSettings.auto_recording = 1;
    Connect();
    Play({AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", "SIP/trunk1-0011"}, {"Destination", "SIP/201-0012"},
                                   {"CallerIDNum", "0101234/../5678"}, {"UniqueID", "700.1"}, {"DestUniqueID", "700.2"},
                                   {"Dialstring", "201"}}),
          AmiPeer::Event("Bridge", H{{"Bridgestate", "Link"}, {"Channel1", "SIP/trunk1-0011"}, {"Channel2", "SIP/201-0012"},
                                     {"Uniqueid1", "700.1"}, {"Uniqueid2", "700.2"}, {"CallerID1", "0101234/../5678"},
                                     {"CallerID2", "201"}})});
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("monitor") == 1; }));
    const QString file = peer.actions.last().value("file");
    EXPECT_FALSE(file.contains('/'));
    EXPECT_TRUE(file.endsWith(".0101234..5678.201")) << file.toStdString();
    EXPECT_EQ(peer.actions.last().value("channel"), "sip/201-0012");
    EXPECT_EQ(peer.actions.last().value("mix"), "1");
}

TEST_F(AmiPeerTest, StartCtiReadsCtiIniAndConnectsTheConfiguredLink)
{
    link.reset();
    folder->WriteFile("system/cti.ini", "[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\nview_time=0\r\n"
                                        "cti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port="
                                            + QByteArray::number(peer.Port()) + "\r\ncti_mypbx_pwd=mirabelt\r\n");
    Telephony().StartCti();
    ASSERT_TRUE(peer.WaitLoggedIn());
    EXPECT_EQ(Dm->CtiSettings.cti_keyphoneno, "201");
    TTelephonySubsystem *cti = TelephonySubsystem();
    ASSERT_TRUE(cti);
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return cti->Ami()->IsLoggedIn(); }));
    // The caller list's "전화 걸기" dials through the exchange.
    CtiFront()->AddCallerListLine(kCallerIncoming, FormatCallerListText("010)1234-5678"), "13 10:20");
    CtiFront()->UpdateDialAction();
    ASSERT_TRUE(CtiFront()->nnCti_hangup->isEnabled());
    QTimer::singleShot(0, [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *pad = qobject_cast<TfrmCtiHangup *>(w); pad && pad->isVisible())
                pad->sbTel->click();
    });
    CtiFront()->nnCti_hangupClick();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("originate") == 1; }));
    EXPECT_EQ(peer.actions.last().value("exten"), "01012345678");
    Play(Incoming("800", "01012345678", "NOANSWER"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("800.1") == U("부재"); }));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    Telephony().StopCti();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return !peer.HasClient() || peer.actions.size() > 0; }));
    EXPECT_FALSE(cti->Ami()->IsConnected());
}

// How far the state line's text stands out from the panel behind it (the contrast ratio of
// the most distinct pixel, as the eye weighs the colours).
double StateLineContrast(QLabel *label)
{
    const QImage image = label->grab().toImage();
    const auto luminance = [](QRgb c) {
        const auto channel = [](int v) {
            const double x = v / 255.0;
            return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
    };
    const double back = luminance(image.pixel(0, 0));
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const double l = luminance(image.pixel(x, y));
            best = std::max(best, (std::max(l, back) + 0.05) / (std::min(l, back) + 0.05));
        }
    return best;
}

TEST_F(AmiPeerTest, StateLineIsReadableLoggedInDroppedAndRefused)
{
    front->resize(600, 200);
    front->show();
    Connect();
    EXPECT_EQ(front->labState->text(), U("AMI IP-PBX 로그인 성공"));
    EXPECT_GE(StateLineContrast(front->labState), 4.5) << "logged in";
    peer.Stop();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return front->labState->text() == U("종료 : IP-PBX 시스템과 연결이 종료되었습니다."); }));
    EXPECT_GE(StateLineContrast(front->labState), 4.5) << "dropped";
    peer.refuseLogin = true;
    ASSERT_TRUE(peer.Restart());
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return front->labState->text() == U("오류 : MyPBX IP-PBX 로그인 실패"); }, 10000));
    EXPECT_GE(StateLineContrast(front->labState), 3.0) << "refused";
    // Errors stay red.
    const QImage image = front->labState->grab().toImage();
    bool red = false;
    for (int y = 0; y < image.height() && !red; ++y)
        for (int x = 0; x < image.width() && !red; ++x) {
            const QColor c = image.pixelColor(x, y);
            red = c.red() > 150 && c.green() < 90 && c.blue() < 90;
        }
    EXPECT_TRUE(red);
}

// ---------------------------------------------------------------- both vocabularies

// A plain call to the own extension as the older exchanges (Dial with SubEvent, one Bridge per
// pair) and the newer ones (DialBegin/DialEnd, one BridgeEnter per channel) tell it, for the
// in-process peer where a test needs to stop a call between two events (a ring sound playing
// until the answer) or an exchange that behaves oddly (no Monitor, unanswered pings). The call
// shapes themselves live in the exchange process below.
enum class Call { answered, unanswered, busy, callerHangsUp };

struct Exchange
{
    int version; // 1: Asterisk up to 11, 2: Asterisk 13 and later
    QString tech() const { return version == 1 ? "SIP" : "PJSIP"; }
    QString Ch(const char *peerName, const char *seq) const { return tech() + "/" + peerName + "-0000" + seq; }

    QByteArray Newchannel(const QString &ch, const QString &uid, const char *context, const char *exten, const char *cid) const
    {
        H h{{"Channel", ch}, {"ChannelState", "0"}, {"ChannelStateDesc", "Down"}, {"CallerIDNum", cid},
            {"Context", context}, {"Exten", exten}, {"Uniqueid", uid}};
        if (version == 2)
            h << qMakePair(QString("Linkedid"), uid);
        return AmiPeer::Event("Newchannel", h);
    }
    QByteArray DialBegin(const QString &from, const QString &fromId, const char *cid, const QString &to, const QString &toId,
                         const QString &dialstring, const char *destCid) const
    {
        if (version == 1)
            return AmiPeer::Event("Dial", H{{"SubEvent", "Begin"}, {"Channel", from}, {"Destination", to}, {"CallerIDNum", cid},
                                           {"UniqueID", fromId}, {"DestUniqueID", toId}, {"Dialstring", dialstring}});
        return AmiPeer::Event("DialBegin", H{{"Channel", from}, {"ChannelState", "4"}, {"CallerIDNum", cid},
                                             {"Uniqueid", fromId}, {"Linkedid", fromId}, {"DestChannel", to},
                                             {"DestChannelState", "0"}, {"DestCallerIDNum", destCid},
                                             {"DestConnectedLineNum", cid}, {"DestUniqueid", toId}, {"DestLinkedid", fromId},
                                             {"DialString", dialstring}});
    }
    QByteArray DialEnd(const QString &from, const QString &fromId, const QString &to, const QString &toId, const char *status) const
    {
        if (version == 1)
            return AmiPeer::Event("Dial", H{{"SubEvent", "End"}, {"Channel", from}, {"UniqueID", fromId}, {"DialStatus", status}});
        return AmiPeer::Event("DialEnd", H{{"Channel", from}, {"Uniqueid", fromId}, {"Linkedid", fromId}, {"DestChannel", to},
                                           {"DestUniqueid", toId}, {"DestLinkedid", fromId}, {"DialStatus", status}});
    }
    // The two channels meet; the older exchanges say it once, the newer once per channel.
    QList<QByteArray> Link(const char *bridge, const QString &c1, const QString &id1, const char *cid1, const QString &c2,
                           const QString &id2, const char *cid2) const
    {
        if (version == 1)
            return {AmiPeer::Event("Bridge", H{{"Bridgestate", "Link"}, {"Bridgetype", "core"}, {"Channel1", c1}, {"Channel2", c2},
                                               {"Uniqueid1", id1}, {"Uniqueid2", id2}, {"CallerID1", cid1}, {"CallerID2", cid2}})};
        return {AmiPeer::Event("BridgeCreate", H{{"BridgeUniqueid", bridge}, {"BridgeType", "basic"}}),
                AmiPeer::Event("BridgeEnter", H{{"BridgeUniqueid", bridge}, {"BridgeNumChannels", "1"}, {"Channel", c2},
                                                {"CallerIDNum", cid2}, {"Uniqueid", id2}, {"Linkedid", id1}}),
                AmiPeer::Event("BridgeEnter", H{{"BridgeUniqueid", bridge}, {"BridgeNumChannels", "2"}, {"Channel", c1},
                                                {"CallerIDNum", cid1}, {"Uniqueid", id1}, {"Linkedid", id1}})};
    }
    QList<QByteArray> Unlink(const char *bridge, const QString &c1, const QString &id1, const char *cid1, const QString &c2,
                             const QString &id2, const char *cid2) const
    {
        if (version == 1)
            return {AmiPeer::Event("Bridge", H{{"Bridgestate", "Unlink"}, {"Bridgetype", "core"}, {"Channel1", c1}, {"Channel2", c2},
                                               {"Uniqueid1", id1}, {"Uniqueid2", id2}, {"CallerID1", cid1}, {"CallerID2", cid2}})};
        return {AmiPeer::Event("BridgeLeave", H{{"BridgeUniqueid", bridge}, {"Channel", c1}, {"Uniqueid", id1}}),
                AmiPeer::Event("BridgeLeave", H{{"BridgeUniqueid", bridge}, {"Channel", c2}, {"Uniqueid", id2}})};
    }
    QByteArray Newstate(const QString &ch, const QString &uid, const char *state) const
    {
        return AmiPeer::Event("Newstate", H{{"Channel", ch}, {"ChannelStateDesc", state}, {"Uniqueid", uid}, {"Linkedid", uid}});
    }
    QByteArray Hangup(const QString &ch, const QString &uid) const
    {
        return AmiPeer::Event("Hangup", H{{"Channel", ch}, {"Uniqueid", uid}, {"Linkedid", uid}, {"Cause", "16"},
                                          {"Cause-txt", "Normal Clearing"}});
    }

    QList<QByteArray> Script(Call call) const
    {
        const QString trunk = Ch("trunk1", "1a"), own = Ch("201", "1b");
        const char *caller = "01012345678";
        const QString a = "900.1", b = "900.2";
        const QString dialOwn = version == 1 ? QString("201") : QString("PJSIP/201");
        QList<QByteArray> s;
        s << Newchannel(trunk, a, "from-trunk", "025880000", caller);
        const char *status = call == Call::answered ? "ANSWER" : call == Call::busy ? "BUSY" : call == Call::unanswered ? "NOANSWER" : "CANCEL";
        s << DialBegin(trunk, a, caller, own, b, dialOwn, "201") << Newstate(own, b, "Ringing");
        if (call == Call::answered) {
            if (version == 2)
                s << DialEnd(trunk, a, own, b, "ANSWER");
            s << Newstate(own, b, "Up") << Link("br-1", trunk, a, caller, own, b, "201") << Unlink("br-1", trunk, a, caller, own, b, "201")
              << Hangup(own, b);
            if (version == 1)
                s << DialEnd(trunk, a, own, b, "ANSWER");
            s << Hangup(trunk, a);
            return s;
        }
        // Busy, not answered, or given up by the caller: the dial ends before any bridge.
        if (version == 2)
            s << DialEnd(trunk, a, own, b, status) << Hangup(own, b);
        else
            s << Hangup(own, b) << DialEnd(trunk, a, own, b, status);
        s << Hangup(trunk, a);
        return s;
    }
};

// ---------------------------------------------------------------- the exchange process

// Whole calls as exchanges tell them, played by the scripted exchange in a process of its own
// (tests/peers/ami_peer.py) over loopback, where every call shape is written once: the older
// vocabulary (Dial with SubEvent, one Bridge per pair) and the newer one (DialBegin/DialEnd,
// one BridgeEnter per channel, with every field an Asterisk 18/20 sends), the dial strings of
// FreePBX, queue members rung through local channels, transfers, a trunk named by "@".
class AmiExchangeTest : public AmiLinkFixture
{
protected:
    // The exchange greets with the banner of its vocabulary.
    explicit AmiExchangeTest(int vocabulary = 2) : peer(vocabulary) {}

    void SetUp() override { SetUpExchangePc(peer.Port()); }
    void Connect(int logins = 1)
    {
        ASSERT_NE(peer.Port(), 0) << "the exchange process did not start";
        ConnectTo(peer, logins);
    }
    // "SUBAL TELNO CALLEE GUBUN" of the row of a call (by the caller side's unique id).
    QString Row(const QString &sid)
    {
        QSqlQuery q(db);
        q.prepare("SELECT SUBAL || ' ' || TRIM(COALESCE(TELNO, '')) || ' ' || TRIM(COALESCE(CALLEE, '')) || ' ' || "
                  "COALESCE(GUBUN, '') FROM CTI WHERE CALLERSID = ?");
        q.addBindValue(sid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }
    QString Result(const QString &callerSid)
    {
        QSqlQuery q(db);
        q.prepare("SELECT GUBUN FROM CTI WHERE CALLERSID = ?");
        q.addBindValue(callerSid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }
    // What is wrong once the exchange has gone quiet; empty when nothing: the link keeps
    // nothing of its calls, and every call that reached the own extension has one row with a
    // result word, linked to its contact when the caller is in the book.
    QString QuietProblems()
    {
        QStringList problems;
        if (Link()->HoldsCallState())
            problems << QStringLiteral("the link still holds %1 call(s) or the own extension").arg(Link()->CallsHeld());
        QSqlQuery q(db);
        q.exec("SELECT CALLERSID, COUNT(*), MIN(COALESCE(GUBUN, '')), MAX(COALESCE(GUBUN, '')), "
               "MIN(COALESCE(ADDROID, '')), MIN(TRIM(COALESCE(TELNO, ''))) FROM CTI GROUP BY CALLERSID");
        static const QStringList words = {U("통화"), U("부재"), U("취소"), U("기타")};
        while (q.next()) {
            const QString sid = q.value(0).toString();
            if (q.value(1).toInt() != 1)
                problems << QStringLiteral("%1 rows for call %2").arg(q.value(1).toInt()).arg(sid);
            if (!words.contains(q.value(2).toString()) || q.value(2) != q.value(3))
                problems << QStringLiteral("call %1 has the result '%2'").arg(sid, q.value(2).toString());
            if (q.value(5).toString() == U("010)1234-5678") && q.value(4).toString() != "addr-1")
                problems << QStringLiteral("call %1 is not linked to its contact").arg(sid);
        }
        return problems.join("; ");
    }
    void ExpectQuietInvariant(const char *what)
    {
        EXPECT_TRUE(SettleLookups()) << what;
        AmiPeer::WaitFor([&] { return QuietProblems().isEmpty(); }, 15000);
        EXPECT_EQ(QuietProblems().toStdString(), "") << what;
    }

    AmiPeerProcess peer;
};

struct VocabularyCase
{
    const char *what;
    int version;
    const char *shape; // a shape of the exchange process, with its arguments
    const char *args;
    const char *row;   // SUBAL TELNO CALLEE GUBUN of the call's row
    int rows;
    int popups;
    const char *line;  // the newest line of the caller list, its time left out
    const char *sid = "900.1"; // the unique id the row is kept under: its caller side's
    const char *sid2 = nullptr; // another call's row and what it must say
    const char *row2 = nullptr;
};

void PrintTo(const VocabularyCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiVocabularies : public AmiExchangeTest, public ::testing::WithParamInterface<VocabularyCase>
{
protected:
    AmiVocabularies() : AmiExchangeTest(GetParam().version) {}
};

TEST_P(AmiVocabularies, CallLeavesItsRowCallerLineAndPopup)
{
    const VocabularyCase &c = GetParam();
    Connect();
    if (QByteArray(c.shape) == "originate") {
        // The dial pad's call: the exchange queues the action, then rings the own phone.
        ASSERT_TRUE(peer.Command(QStringLiteral("originate queued")));
        ASSERT_TRUE(link->AmiOriginate("010-9999-8888"));
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("originate") == 1; }));
        QJsonObject a;
        for (const QJsonObject &action : peer.actions)
            if (action.value("action").toString().compare("originate", Qt::CaseInsensitive) == 0)
                a = action;
        EXPECT_EQ(a.value("async").toString().toLower(), "true");
        EXPECT_FALSE(a.value("actionid").toString().isEmpty());
        EXPECT_EQ(a.value("channel").toString(), "SIP/201");
        EXPECT_EQ(a.value("context").toString(), "DLPN_DialPlan201");
        EXPECT_EQ(a.value("exten").toString(), "01099998888");
    }
    ASSERT_TRUE(peer.Play(c.shape, c.version, c.args)) << peer.errors.toStdString();
    // Each row goes through the row writer, which on a busy machine may take seconds to reach
    // it: waited for as the other call tables do.
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Row(c.sid) == U(c.row); }, 10000)) << c.what << ": " << Row(c.sid).toStdString();
    if (c.sid2) {
        EXPECT_TRUE(AmiPeer::WaitFor([&] { return Row(c.sid2) == U(c.row2); }, 10000)) << c.what << ": " << Row(c.sid2).toStdString();
    }
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Rows(), c.rows) << c.what;
    const QStringList lines = front->CallerListLines();
    ASSERT_EQ(lines.size(), c.rows) << c.what;
    static const QRegularExpression time(QStringLiteral(" \\[[^]]*\\]"));
    if (c.rows) {
        EXPECT_EQ(QString(lines.first()).remove(time), U(c.line)) << c.what;
    }
    EXPECT_EQ(Open<TCtiPopup>().size(), c.popups) << c.what;
    if (c.popups) {
        EXPECT_EQ(Open<TfrmCtiViewManinfo>().value(0)->labName->text(), U("홍길동")) << c.what;
    }
    // The call is over on the link: nothing of it holds the own extension for the next one.
    ExpectQuietInvariant(c.what);
}

// The caller list's line of a call from the contact in the book.
constexpr const char *kKnownCaller = "수신 ☎ 010)1234-5678  。홍길동  。한국상사";

INSTANTIATE_TEST_SUITE_P(
    Sequences, AmiVocabularies,
    ::testing::Values(
        VocabularyCase{"older answered", 1, "answered", "", "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer answered", 2, "answered", "", "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"older unanswered", 1, "unanswered", "", "수신 010)1234-5678 201 부재", 1, 1, kKnownCaller},
        VocabularyCase{"newer unanswered", 2, "unanswered", "", "수신 010)1234-5678 201 부재", 1, 1, kKnownCaller},
        VocabularyCase{"older busy", 1, "busy", "", "수신 010)1234-5678 201 기타", 1, 1, kKnownCaller},
        VocabularyCase{"newer busy", 2, "busy", "", "수신 010)1234-5678 201 기타", 1, 1, kKnownCaller},
        VocabularyCase{"older caller hangs up ringing", 1, "caller-hangs-up", "", "수신 010)1234-5678 201 취소", 1, 1, kKnownCaller},
        VocabularyCase{"newer caller hangs up ringing", 2, "caller-hangs-up", "", "수신 010)1234-5678 201 취소", 1, 1, kKnownCaller},
        VocabularyCase{"older originate", 1, "originate", "", "걸기 010)9999-8888 201 통화", 1, 0, "걸기 ☎ 010)9999-8888  。미확인  。 "},
        VocabularyCase{"newer originate", 2, "originate", "", "걸기 010)9999-8888 201 통화", 1, 0, "걸기 ☎ 010)9999-8888  。미확인  。 "},
        // 202 takes the call and passes it on: the own extension's row is the consultation's.
        VocabularyCase{"older attended transfer to the own extension", 1, "transfer-to-own", "unlink=no",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller, "900.3"},
        VocabularyCase{"newer attended transfer to the own extension, caller moved", 2, "transfer-to-own", "merge=second",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller, "900.3"},
        VocabularyCase{"newer attended transfer to the own extension, target moved", 2, "transfer-to-own", "merge=first",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller, "900.3"},
        VocabularyCase{"older queue", 1, "queue", "", "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer queue", 2, "queue", "", "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer queue cancelling the others first", 2, "queue", "cancel=before", "수신 010)1234-5678 201 통화", 1,
                       1, kKnownCaller},
        VocabularyCase{"older 201 after another extension", 1, "other-first", "form=plain", "수신 010)1234-5678 201 통화", 1, 1,
                       kKnownCaller},
        VocabularyCase{"older SIP 201 after another extension", 1, "other-first", "form=sip", "수신 010)1234-5678 201 통화", 1,
                       1, kKnownCaller},
        VocabularyCase{"newer PJSIP 201 after another extension", 2, "other-first", "form=pjsip", "수신 010)1234-5678 201 통화",
                       1, 1, kKnownCaller},
        VocabularyCase{"newer PJSIP 201 after another extension cancelled first", 2, "other-first", "form=pjsip cancel=before",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer FreePBX dial string after another extension", 2, "other-first", "form=freepbx",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer FreePBX dial string alone", 2, "answered", "form=freepbx", "수신 010)1234-5678 201 통화", 1, 1,
                       kKnownCaller},
        VocabularyCase{"older queue member through a local channel", 1, "local-queue", "", "수신 010)1234-5678 201 통화", 1, 1,
                       kKnownCaller},
        VocabularyCase{"newer queue member through a local channel", 2, "local-queue", "", "수신 010)1234-5678 201 통화", 1, 1,
                       kKnownCaller},
        VocabularyCase{"older attended transfer by the own extension", 1, "consult-transfer", "", "수신 010)1234-5678 201 통화",
                       1, 1, kKnownCaller},
        VocabularyCase{"newer attended transfer by the own extension", 2, "consult-transfer", "", "수신 010)1234-5678 201 통화",
                       1, 1, kKnownCaller},
        VocabularyCase{"newer attended transfer by the own extension, caller moved", 2, "consult-transfer", "merge=second",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"older call out through a trunk", 1, "trunk-out", "", "걸기 010)7777-8888 201 통화", 1, 0,
                       "걸기 ☎ 010)7777-8888  。미확인  。 "},
        VocabularyCase{"newer call out through a PJSIP trunk", 2, "trunk-out", "", "걸기 010)7777-8888 201 통화", 1, 0,
                       "걸기 ☎ 010)7777-8888  。미확인  。 "},
        // Trunks named by the office's admin: outside is what the dial says, not the name.
        VocabularyCase{"newer call out through a PJSIP trunk named KT_SIP", 2, "trunk-out", "trunk=KT_SIP",
                       "걸기 010)7777-8888 201 통화", 1, 0, "걸기 ☎ 010)7777-8888  。미확인  。 "},
        VocabularyCase{"newer call out through a chan_sip peer named KT_SIP", 2, "trunk-out", "trunk=KT_SIP form=sip",
                       "걸기 010)7777-8888 201 통화", 1, 0, "걸기 ☎ 010)7777-8888  。미확인  。 "},
        VocabularyCase{"newer call out to a short number through a named trunk", 2, "trunk-out", "trunk=KT_SIP number=1588",
                       "걸기 1588 201 통화", 1, 0, "걸기 ☎       1588  。내선  。 "},
        VocabularyCase{"newer call to extension 202 is left out of the log", 2, "trunk-out", "trunk=202 number=202 form=ext",
                       "(no row)", 0, 0, ""},
        // A second caller while 201 talks rings on a second channel of the same endpoint.
        VocabularyCase{"newer second caller answered while talking", 2, "call-waiting", "outcome=answer",
                       "수신 010)1234-5678 201 통화", 2, 1, kKnownCaller, "9009.1", "900.1", "수신 010)1234-5678 201 통화"},
        VocabularyCase{"newer second caller not answered while talking", 2, "call-waiting", "outcome=none",
                       "수신 010)1234-5678 201 부재", 2, 1, kKnownCaller, "9009.1", "900.1", "수신 010)1234-5678 201 통화"},
        VocabularyCase{"newer second caller gives up while 201 talks", 2, "call-waiting", "outcome=cancel",
                       "수신 010)1234-5678 201 취소", 2, 1, kKnownCaller, "9009.1", "900.1", "수신 010)1234-5678 201 통화"},
        // Both contacts of the endpoint ring for one call.
        VocabularyCase{"newer two phones, the desk phone answers", 2, "two-phones", "answers=desk", "수신 010)1234-5678 201 통화",
                       1, 1, kKnownCaller},
        VocabularyCase{"newer two phones, the softphone answers", 2, "two-phones", "answers=softphone",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer two phones, nobody answers", 2, "two-phones", "answers=nobody", "수신 010)1234-5678 201 부재", 1,
                       1, kKnownCaller},
        // FreePBX follow-me through local channels.
        VocabularyCase{"newer follow-me answered at the desk", 2, "follow-me", "answers=desk", "수신 010)1234-5678 201 통화", 1,
                       1, kKnownCaller},
        VocabularyCase{"newer follow-me whose local leg says FM201", 2, "follow-me", "answers=desk fmcid=FM201",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer follow-me answered on the mobile", 2, "follow-me", "answers=mobile",
                       "수신 010)1234-5678 201 취소", 1, 1, kKnownCaller},
        VocabularyCase{"newer follow-me not answered", 2, "follow-me", "answers=nobody", "수신 010)1234-5678 201 부재", 1, 1,
                       kKnownCaller},
        // 202 parks the caller; 201 takes the call from the lot with no Dial towards it.
        VocabularyCase{"newer parked call taken by the own extension, the caller hangs up", 2, "park", "ends=caller",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller},
        VocabularyCase{"newer parked call taken by the own extension, which hangs up", 2, "park", "ends=own",
                       "수신 010)1234-5678 201 통화", 1, 1, kKnownCaller}),
    NameFromWhat());

// A trunk call without a caller id (the exchange sends "<unknown>", or a short id such as
// "P", "0" or "anonymous") is an outside call all the same: the exchange says so by the trunk's
// context and channel, whatever the id's length or the trunk's name. It rings as an unknown
// caller and leaves its row, missed; a call from another extension stays an inside call.
struct NoCallerIdCase
{
    const char *what;
    int version;
    const char *shape;
    const char *args;
    const char *row;  // SUBAL TELNO CALLEE GUBUN of the call's row, or "(no row)"
    const char *line; // the caller list's newest line, its time left out; nullptr: none
};

void PrintTo(const NoCallerIdCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiCallsWithoutCallerId : public AmiExchangeTest, public ::testing::WithParamInterface<NoCallerIdCase>
{
protected:
    AmiCallsWithoutCallerId() : AmiExchangeTest(GetParam().version) {}
};

TEST_P(AmiCallsWithoutCallerId, AreLoggedAsUnknownCallersAndInsideCallsAreNot)
{
    const NoCallerIdCase &c = GetParam();
    ASSERT_EQ(Dm->CtiSettings.cti_is_in2in_skip, 1) << "inside calls are not logged by default";
    Connect();
    ASSERT_TRUE(peer.Play(c.shape, c.version, c.args)) << peer.errors.toStdString();
    // A call of the known caller behind it: once its row is in, the first call was handled.
    ASSERT_TRUE(peer.Play("answered", c.version, "uid=901 line=0009")) << peer.errors.toStdString();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("901.1") == U("통화"); }, 5000)) << c.what;
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Row("900.1"), U(c.row)) << c.what;
    const bool logged = QByteArray(c.row) != "(no row)";
    EXPECT_EQ(Rows(), logged ? 2 : 1) << c.what;
    static const QRegularExpression time(QStringLiteral(" \\[[^]]*\\]"));
    const QStringList lines = front->CallerListLines();
    ASSERT_EQ(lines.size(), c.line ? 2 : 1) << c.what << ": " << lines.join(QLatin1Char('|')).toStdString();
    if (c.line) {
        EXPECT_EQ(QString(lines.last()).remove(time), U(c.line)) << c.what;
    }
    ExpectQuietInvariant(c.what);
}

constexpr const char *kWithheldRow = "수신 000)0000-0000 201 부재";
constexpr const char *kWithheldLine = "미확 ☎ 000)0000-0000  。   。 ";

INSTANTIATE_TEST_SUITE_P(
    Ids, AmiCallsWithoutCallerId,
    ::testing::Values(
        NoCallerIdCase{"older unknown", 1, "unanswered", "caller=<unknown>", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer unknown", 2, "unanswered", "caller=<unknown>", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"older P", 1, "unanswered", "caller=P", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer P", 2, "unanswered", "caller=P", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer zero", 2, "unanswered", "caller=0", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"older anonymous", 1, "unanswered", "caller=anonymous", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer anonymous", 2, "unanswered", "caller=anonymous", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer empty", 2, "unanswered", "caller=", kWithheldRow, kWithheldLine},
        NoCallerIdCase{"older unknown on a trunk named by its admin", 1, "unanswered", "caller=<unknown> trunk=KT_SIP",
                       kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer unknown on a trunk named by its admin", 2, "unanswered", "caller=<unknown> trunk=KT_SIP",
                       kWithheldRow, kWithheldLine},
        NoCallerIdCase{"newer short outside number", 2, "unanswered", "caller=114 trunk=KT_SIP", "수신 114 201 부재",
                       "미확 ☎        114  。   。 "},
        NoCallerIdCase{"older inside call", 1, "from-extension", "", "(no row)", nullptr},
        NoCallerIdCase{"newer inside call", 2, "from-extension", "", "(no row)", nullptr}),
    NameFromWhat());


// A parked call taken by the own extension leaves nothing behind: with automatic recording on,
// the next call to the own extension is recorded on its own channel.
class AmiParkedCall : public AmiExchangeTest, public ::testing::WithParamInterface<const char *>
{
};

TEST_P(AmiParkedCall, NextCallIsRecordedAutomatically)
{
    Dm->CtiSettings.auto_recording = 1;
    Connect();
    ASSERT_TRUE(peer.Play("park", 2, QStringLiteral("ends=%1").arg(GetParam())));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Row("900.1") == U("수신 010)1234-5678 201 통화"); }, 15000)) << Row("900.1").toStdString();
    // The taken call is recorded on the channel of the phone that took it.
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("monitor") == 1; }, 15000));
    EXPECT_TRUE(peer.actions.last().value("channel").toString().startsWith("pjsip/201-"));
    ExpectQuietInvariant(GetParam());
    const int before = peer.CountActions("monitor");
    ASSERT_TRUE(peer.Play("answered", 2, "uid=901 line=0009 caller=0215881234"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Row("901.1") == U("수신 02)1588-1234 201 통화"); }, 15000)) << Row("901.1").toStdString();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("monitor") == before + 1; }, 15000))
        << before << " " << QJsonDocument(QJsonArray::fromVariantList([&] {
               QVariantList all;
               for (const QJsonObject &a : peer.actions)
                   all << a.toVariantMap();
               return all;
           }())).toJson().toStdString();
    EXPECT_EQ(peer.actions.last().value("channel").toString(), "pjsip/201-00091b");
    ExpectQuietInvariant(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ends, AmiParkedCall, ::testing::Values("caller", "own"));

// Calls made of the shapes side by side: a ring group of the own extension and others, direct
// or through a queue's local channels, one or two rounds, one or two phones on the endpoint,
// who answers, a transfer by the extension that answered, a second caller meanwhile. A few
// hundred, from a fixed seed, through one exchange session; after each the link must hold
// nothing and every row the exchange's calls must leave is there once, with its word.
TEST_F(AmiExchangeTest, GeneratedCallsLeaveOneRowEachAndNothingBehind)
{
    Connect();
    std::mt19937 random(43);
    const auto pick = [&](const QStringList &from) { return from.at(int(random() % unsigned(from.size()))); };
    static const QHash<QString, QString> words = {{"answered", U("통화")}, {"missed", U("부재")}, {"cancelled", U("취소")}};
    int rows = 0;
    for (int i = 0; i < 300; ++i) {
        const QString args = QStringLiteral("uid=%1 line=%2 group=%3 via=%4 rounds=%5 phones=%6 answer=%7 transfer=%8 second=%9")
                                 .arg(3000 + i)
                                 .arg(i % 1000, 4, 10, QChar(u'0'))
                                 .arg(pick({"0", "1", "2"}), pick({"direct", "queue"}), pick({"1", "1", "2"}),
                                      pick({"1", "2"}), pick({"own", "own2", "other", "other", "none", "cancel"}),
                                      pick({"none", "blind", "attended"}), pick({"none", "none", "answer", "none", "cancel"}));
        peer.expects.clear();
        ASSERT_TRUE(peer.Play("combo", 2, args)) << peer.errors.toStdString();
        ASSERT_FALSE(peer.expects.isEmpty()) << args.toStdString();
        rows += int(peer.expects.size());
        const std::string what = args.toStdString();
        QStringList numbers;
        for (const auto &[sid, word, number] : std::as_const(peer.expects)) {
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result(sid) == words.value(word); }, 15000))
                << what << ": the row of " << sid.toStdString() << " says " << Result(sid).toStdString() << ", not "
                << word.toStdString();
            // Each row names its own caller.
            EXPECT_EQ(GetDigits(Row(sid).section(u' ', 1, 1)), number) << what << ": the row of " << sid.toStdString();
            numbers << number;
        }
        if (args.contains("second=answer") || args.contains("second=cancel")) {
            EXPECT_EQ(QSet<QString>(numbers.begin(), numbers.end()).size(), 2) << what << ": the callers share a number";
        }
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return !link->HoldsCallState(); }, 15000))
            << what << ": the link still holds " << link->CallsHeld() << " call(s)";
        ASSERT_EQ(Rows(), rows) << what;
        if (i % 20 == 19)
            CloseAllPopups();
    }
    ExpectQuietInvariant("all generated calls");
}

// ---------------------------------------------------------------- recording per call

// The exchange PC as the program makes it: the link the telephony subsystem starts from
// cti.ini, wired to the caller panel's record controls (their clock and tag), against the
// exchange process, which records as an Asterisk does: MonitorStart on the action, and the
// recording stopped, with its MonitorStop, after the recorded channel's hang-up.
class AmiProgramTest : public AmiExchangeTest
{
protected:
    explicit AmiProgramTest(int vocabulary = 2) : AmiExchangeTest(vocabulary) {}

    void StartProgramLink(int autoRecording)
    {
        // An answered call lasts long enough for the exchange to take a recording of it.
        ASSERT_TRUE(peer.Command("talk 0.15"));
        link.reset();
        folder->WriteFile("system/cti.ini",
                          "[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\nview_time=0\r\nauto_recording="
                              + QByteArray::number(autoRecording)
                              + "\r\ncti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port="
                              + QByteArray::number(peer.Port()) + "\r\ncti_mypbx_id=admin\r\ncti_mypbx_pwd=mirabelt\r\n");
        Telephony().StartCti();
        Telephony().ArrangeCtiPanel(); // as the main window does once it stands
        programLink = TelephonySubsystem()->Ami();
        ASSERT_TRUE(peer.WaitLoggedIn()) << front->labState->text().toStdString();
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return programLink->IsLoggedIn(); }));
    }
    void TearDown() override
    {
        if (programLink)
            Telephony().StopCti();
        programLink = nullptr;
        AmiExchangeTest::TearDown();
    }
    TCtiRecording *Controls() { return TelephonySubsystem()->Recording(); }
    QString Column(const char *column, const QString &sid)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT TRIM(COALESCE(%1, '')) FROM CTI WHERE CALLERSID = ?").arg(column));
        q.addBindValue(sid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }
    QString RecFile(const QString &sid) { return Column("RECFILE", sid); }
    QStringList JobFiles() { return QDir(RecDownloadFolder()).entryList(QDir::Files); }
    int RecordActions() { return peer.CountActions("monitor") + peer.CountActions("mixmonitor"); }
    // The last Monitor or MixMonitor the exchange was asked for.
    QJsonObject LastRecordAction()
    {
        for (qsizetype i = peer.actions.size() - 1; i >= 0; --i) {
            const QString action = peer.actions.at(i).value("action").toString().toLower();
            if (action == "monitor" || action == "mixmonitor")
                return peer.actions.at(i);
        }
        return {};
    }
    // The file a recording action names, as a row names it: Monitor takes the base, MixMonitor
    // the whole name.
    static QString WavName(const QString &file) { return file.endsWith(".wav") ? file : file + ".wav"; }
    // Once the exchange is quiet: no recording runs on the exchange, in the link or on the panel.
    QString RecordingLeft()
    {
        QStringList left;
        if (!peer.recording.isEmpty())
            left << "the exchange still records " + peer.recording.join(", ");
        if (programLink->RecordingsHeld())
            left << QStringLiteral("the link holds %1 recording(s)").arg(programLink->RecordingsHeld());
        if (Controls()->ClockRunning())
            left << QStringLiteral("the panel's recording clock runs");
        return left.join("; ");
    }
    void PlayAll(const QList<QPair<const char *, QString>> &steps, const std::string &what)
    {
        for (const auto &[shape, args] : steps)
            ASSERT_TRUE(peer.Play(shape, 2, args)) << what << ": " << peer.errors.toStdString();
    }
};

// With automatic recording on, every answered own call is recorded, each on its own channel
// and into its own row, whatever other call of the extension is still recorded: the second
// caller of call waiting, a follow-me or a pickup while 201 talks, a consultation call out
// while the caller holds, and the next call after 201 passed a recorded call on.
struct PerCallCase
{
    const char *what;
    QList<QPair<const char *, QString>> steps;
    QStringList recorded; // the rows (by caller side's unique id) that name a recording
};

void PrintTo(const PerCallCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiRecordingPerCall : public AmiProgramTest, public ::testing::WithParamInterface<PerCallCase>
{
};

TEST_P(AmiRecordingPerCall, EveryAnsweredCallIsRecordedOnceAndStopsWithIt)
{
    const PerCallCase &c = GetParam();
    StartProgramLink(1);
    PlayAll(c.steps, c.what);
    QStringList files;
    for (const QString &sid : c.recorded) {
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return RecFile(sid).endsWith(".wav"); }, 5000))
            << c.what << ": the row of " << sid.toStdString() << " names " << RecFile(sid).toStdString() << "; "
            << peer.recordingsStarted.size() << " recording(s) started";
        files << RecFile(sid);
    }
    EXPECT_EQ(QSet<QString>(files.begin(), files.end()).size(), c.recorded.size()) << c.what << ": " << files.join(' ').toStdString();
    EXPECT_EQ(RecordActions(), c.recorded.size()) << c.what;
    EXPECT_EQ(int(peer.recordingsStarted.size()), c.recorded.size()) << c.what;
    QStringList channels;
    for (const auto &[channel, file] : std::as_const(peer.recordingsStarted)) {
        channels << channel;
        EXPECT_TRUE(channel.startsWith("pjsip/201-")) << c.what << ": recorded on " << channel.toStdString();
    }
    EXPECT_EQ(QSet<QString>(channels.begin(), channels.end()).size(), channels.size()) << c.what;
    AmiPeer::WaitFor([&] { return RecordingLeft().isEmpty(); }, 15000);
    EXPECT_EQ(RecordingLeft().toStdString(), "") << c.what;
    EXPECT_EQ(JobFiles().size(), c.recorded.size()) << c.what;
    ExpectQuietInvariant(c.what);
}

// 201 parks a recorded call, takes another, and takes the first back from the lot on a new
// channel: the talk after the return is recorded too, on that channel, at the end of the file
// the call's row names (the row holds one file name, and one job fetches it).
TEST_F(AmiProgramTest, CallTakenBackFromTheLotIsRecordedAgain)
{
    StartProgramLink(1);
    PlayAll({{"park-own", "upto=parked"}, {"answered", "uid=901 line=0009 caller=0215881234"}, {"park-own", "after=parked"}},
            "parked and taken back");
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("900.1") == U("통화") && Result("901.1") == U("통화"); }, 5000));
    AmiPeer::WaitFor([&] { return RecordingLeft().isEmpty(); }, 15000);
    EXPECT_EQ(RecordingLeft().toStdString(), "");
    ASSERT_EQ(peer.recordingsStarted.size(), 3);
    EXPECT_EQ(peer.recordingsStarted.at(0).first, "pjsip/201-000011");
    EXPECT_EQ(peer.recordingsStarted.at(1).first, "pjsip/201-00091b");
    EXPECT_EQ(peer.recordingsStarted.at(2).first, "pjsip/201-000022");
    const QString first = RecFile("900.1");
    EXPECT_TRUE(first.endsWith(".wav")) << first.toStdString();
    EXPECT_EQ(WavName(peer.recordingsStarted.at(0).second), first);
    EXPECT_EQ(WavName(peer.recordingsStarted.at(2).second), first) << "the part after the return has a file of its own";
    const QJsonObject again = peer.actions.isEmpty() ? QJsonObject() : LastRecordAction();
    EXPECT_EQ(again.value("action").toString().toLower(), "mixmonitor");
    EXPECT_EQ(again.value("options").toString(), "a");
    EXPECT_TRUE(RecFile("901.1").endsWith(".wav")) << RecFile("901.1").toStdString();
    EXPECT_NE(RecFile("901.1"), first);
    EXPECT_EQ(JobFiles().size(), 2) << JobFiles().join(' ').toStdString();
    ExpectQuietInvariant("parked and taken back");
}

// "멈춤" and then "녹취" on one call: what is said after goes on at the end of the file the row
// names, with one job, where the exchange appends (MixMonitor); where it refuses MixMonitor but
// takes Monitor, the user's recording is made all the same, in a file of its own that the row
// then names, and nothing tells of a refusal.
struct RecordAgainCase
{
    const char *what;
    const char *monitor; // the exchange's "monitor" command
    bool own;            // the second part has a file of its own
};

void PrintTo(const RecordAgainCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiRecordAgainByHand : public AmiProgramTest, public ::testing::WithParamInterface<RecordAgainCase>
{
};

TEST_P(AmiRecordAgainByHand, GoesOnInTheRowsFileOrOneOfItsOwn)
{
    const RecordAgainCase &c = GetParam();
    ASSERT_TRUE(peer.Command(QStringLiteral("monitor ") + c.monitor));
    StartProgramLink(1);
    ASSERT_TRUE(peer.Play("answered", 2, "upto=talk"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Controls()->ClockRunning(); }, 15000)) << c.what;
    Controls()->sbStop->click();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.recording.isEmpty() && !programLink->RecordingsHeld(); }, 15000))
        << c.what;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return RecFile("900.1").endsWith(".wav"); }, 15000)) << c.what;
    const QString first = RecFile("900.1");
    Controls()->sbRecord->click();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.recordingsStarted.size() == 2; }, 15000))
        << c.what << ": " << peer.recordingsStarted.size() << " recording(s) started";
    EXPECT_NE(Controls()->labRec->text(), U("녹취 실패")) << c.what;
    ASSERT_TRUE(peer.Play("answered", 2, "after=talk"));
    AmiPeer::WaitFor([&] { return RecordingLeft().isEmpty(); }, 15000);
    EXPECT_EQ(RecordingLeft().toStdString(), "") << c.what;
    const QString second = WavName(peer.recordingsStarted.at(1).second);
    EXPECT_EQ(peer.recordingsStarted.at(1).first, peer.recordingsStarted.at(0).first) << c.what;
    EXPECT_EQ(second != first, c.own) << c.what << ": " << first.toStdString() << " " << second.toStdString();
    EXPECT_TRUE(AmiPeer::WaitFor([&] { return RecFile("900.1") == second; }, 15000))
        << c.what << ": the row names " << RecFile("900.1").toStdString();
    EXPECT_EQ(JobFiles().size(), c.own ? 2 : 1) << c.what << ": " << JobFiles().join(' ').toStdString();
    ExpectQuietInvariant(c.what);
}

INSTANTIATE_TEST_SUITE_P(Exchanges, AmiRecordAgainByHand,
                         ::testing::Values(RecordAgainCase{"an exchange that appends", "ok", false},
                                           RecordAgainCase{"an exchange refusing MixMonitor", "nomix", true}),
                         NameFromWhat());

// A recorded call that comes back to 201 on a new channel, in the ways it comes back and the
// ways it does not: it is recorded on into the file its row names (MixMonitor's append, whether
// the exchange records with Monitor or with MixMonitor only), with one job; a refused append
// is told and leaves the first part; a call whose first recording was refused gets a file of
// its own; a call given up in the lot, or whose recording the user stopped, is not recorded
// again; and no recording is left running.
struct TakenBackCase
{
    const char *what;
    const char *monitor; // how the exchange records at first (its "monitor" command)
    // The shapes played in turn; "@<command>" goes to the exchange once the link has settled,
    // "@stop" presses "멈춤", "@told" waits for the panel and the state line to tell a refusal,
    // "@fetched" takes the jobs filed so far away, as the merge program does once it fetched them,
    // "@record" presses "녹취", "@cut" drops the link while the exchange records, "@relogin" waits
    // for the login after the exchange cut the link itself, "@wait" lets the call go on (ms).
    QList<QPair<const char *, QString>> steps;
    QStringList recorded; // the channels the exchange recorded, in order
    bool appended;        // the last recording asked goes on at the end of the first's file
    QStringList rows = {"900.1"}; // the rows (by caller side's unique id) that name a file in the end
};

void PrintTo(const TakenBackCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiRecordingTakenBack : public AmiProgramTest, public ::testing::WithParamInterface<TakenBackCase>
{
};

TEST_P(AmiRecordingTakenBack, RecordedOnIntoTheRowsFileOnce)
{
    const TakenBackCase &c = GetParam();
    ASSERT_TRUE(peer.Command(QStringLiteral("monitor ") + c.monitor));
    StartProgramLink(1);
    int logins = 1;
    for (const auto &[shape, args] : c.steps) {
        const QString step = QString::fromLatin1(shape);
        if (step == "@stop") {
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return Controls()->ClockRunning(); }, 15000)) << c.what;
            Controls()->sbStop->click();
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.recording.isEmpty() && !programLink->RecordingsHeld(); }, 15000))
                << c.what;
        } else if (step == "@record") {
            // "녹취" by hand on the call 201 talks in.
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return !programLink->RecordingsHeld(); }, 15000)) << c.what;
            Controls()->sbRecord->click();
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return !peer.recording.isEmpty(); }, 15000)) << c.what;
        } else if (step == "@wait") {
            QTest::qWait(args.toInt()); // the call goes on a while
        } else if (step == "@cut") {
            // The link drops while the exchange records the call.
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return !peer.recording.isEmpty(); }, 15000)) << c.what;
            ASSERT_TRUE(peer.Command("drop")) << c.what;
            ASSERT_TRUE(peer.WaitLoggedIn(++logins)) << c.what;
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return programLink->IsLoggedIn(); })) << c.what;
        } else if (step == "@relogin") {
            // The exchange cut the link on its own (monitor "drop"): the program logs in again.
            ASSERT_TRUE(peer.WaitLoggedIn(++logins)) << c.what;
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return programLink->IsLoggedIn(); })) << c.what;
        } else if (step == "@told") {
            QLabel *mark = Controls()->labRec;
            EXPECT_TRUE(AmiPeer::WaitFor([&] { return mark->text() == U("녹취 실패"); }, 15000))
                << c.what << ": the mark says '" << mark->text().toStdString() << "'";
            const QString state = CtiFront()->labState->text();
            EXPECT_TRUE(state.contains(U("녹취를 거부"))) << c.what << ": " << state.toStdString();
        } else if (step == "@fetched") {
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return JobFiles().size() == 1; }, 15000)) << c.what;
            for (const QString &job : JobFiles())
                ASSERT_TRUE(QDir(RecDownloadFolder()).remove(job)) << c.what;
        } else if (step == "@settled") {
            // The call's first recording asked and answered before the exchange plays on: a busy
            // machine may take longer than the exchange's next events.
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return RecordActions() > 0 && !programLink->RecordingsHeld(); }, 15000))
                << c.what;
        } else if (step.startsWith('@')) {
            // The parked call's first recording is over (made or refused) before the exchange changes.
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return RecordActions() > 0 && !programLink->RecordingsHeld(); }, 15000))
                << c.what;
            ASSERT_TRUE(peer.Command(step.mid(1))) << c.what;
            if (step == "@drop") {
                ASSERT_TRUE(peer.WaitLoggedIn(++logins)) << c.what;
                ASSERT_TRUE(AmiPeer::WaitFor([&] { return programLink->IsLoggedIn(); })) << c.what;
            }
        } else {
            ASSERT_TRUE(peer.Play(step, 2, args)) << c.what << ": " << peer.errors.toStdString();
        }
    }
    // The call's last channel has hung up by now: a job fetches a file the exchange no longer
    // writes only when it is due 30 s after that (give or take the seconds a busy machine
    // takes between the last recording's end and here).
    const QDateTime ended = QDateTime::currentDateTime();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("900.1") == U("통화"); }, 5000)) << c.what;
    AmiPeer::WaitFor([&] { return RecordingLeft().isEmpty(); }, 15000);
    EXPECT_EQ(RecordingLeft().toStdString(), "") << c.what;
    for (const QString &job : JobFiles()) {
        const QDateTime due = QDateTime::fromString(job.section(u'_', 1, 2), QStringLiteral("yyyyMMdd_HHmmss"));
        EXPECT_GE(due, ended.addSecs(27)) << c.what << ": " << job.toStdString() << " is due before the file is whole ("
                                          << ended.toString(Qt::ISODate).toStdString() << ")";
    }
    QStringList channels;
    for (const auto &[channel, file] : std::as_const(peer.recordingsStarted))
        channels << channel;
    EXPECT_EQ(channels, c.recorded) << c.what;
    int appends = 0;
    for (const QJsonObject &action : std::as_const(peer.actions))
        appends += action.value("options").toString().contains('a');
    EXPECT_EQ(appends, c.appended ? 1 : 0) << c.what;
    // The row names the file of the call's first recording made, and the one asked last went
    // into it when it appended.
    const QString file = RecFile("900.1");
    ASSERT_TRUE(file.endsWith(".wav")) << c.what << ": " << file.toStdString();
    QString made;
    for (const auto &[channel, name] : std::as_const(peer.recordingsStarted))
        if (made.isEmpty() && !channel.contains("-0009"))
            made = WavName(name);
    EXPECT_EQ(file, made) << c.what;
    if (c.appended) {
        EXPECT_EQ(WavName(LastRecordAction().value("file").toString()), file) << c.what;
    }
    for (const QString &sid : c.rows)
        EXPECT_TRUE(RecFile(sid).endsWith(".wav")) << c.what << ": " << sid.toStdString();
    EXPECT_EQ(JobFiles().size(), c.rows.size()) << c.what << ": " << JobFiles().join(' ').toStdString();
    ExpectQuietInvariant(c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, AmiRecordingTakenBack,
    ::testing::Values(
        TakenBackCase{"taken back, the exchange recording with Monitor", "ok",
                      {{"park-own", "upto=parked"}, {"park-own", "after=parked"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"taken back, the exchange recording with MixMonitor only", "mix",
                      {{"park-own", "upto=parked"}, {"park-own", "after=parked"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"taken back, the exchange refusing MixMonitor", "nomix",
                      {{"park-own", "upto=parked"}, {"park-own", "after=parked upto=back"}, {"@told", ""},
                       {"park-own", "after=back"}},
                      {"pjsip/201-000011"}, true},
        TakenBackCase{"taken back after its first recording was refused", "none",
                      {{"park-own", "upto=parked"}, {"@monitor ok", ""}, {"park-own", "after=parked"}},
                      {"pjsip/201-000022"}, false},
        TakenBackCase{"rung back by the lot when its time ran out", "ok",
                      {{"park-own", "ends=timeout upto=parked"}, {"@settled", ""}, {"park-own", "ends=timeout after=parked"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"the caller hung up in the lot", "ok", {{"park-own", "ends=giveup"}}, {"pjsip/201-000011"}, false},
        TakenBackCase{"the link dropped while the call is in the lot", "ok",
                      {{"park-own", "upto=parked"}, {"@drop", ""}, {"park-own", "after=parked"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"taken back while 201 talks to another caller", "ok",
                      {{"park-own", "upto=parked"},
                       {"@settled", ""},
                       {"answered", "uid=901 line=0009 caller=0215881234 upto=talk"},
                       {"park-own", "after=parked"},
                       {"answered", "uid=901 line=0009 caller=0215881234 after=talk"}},
                      {"pjsip/201-000011", "pjsip/201-00091b", "pjsip/201-000022"}, true, {"900.1", "901.1"}},
        TakenBackCase{"taken back after the merge program fetched the first part", "ok",
                      {{"park-own", "upto=parked"}, {"@fetched", ""}, {"park-own", "after=parked"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"taken back after the user stopped its recording", "ok",
                      {{"park-own", "upto=talk"}, {"@stop", ""}, {"park-own", "after=talk upto=parked"},
                       {"park-own", "after=parked"}},
                      {"pjsip/201-000011"}, false},
        TakenBackCase{"the link dropped between the append and its answer", "ok",
                      {{"park-own", "upto=parked"}, {"@monitor drop", ""}, {"park-own", "after=parked upto=back"},
                       {"@relogin", ""}, {"park-own", "after=back"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"the link dropped while the part after the return is recorded", "ok",
                      {{"park-own", "upto=parked"}, {"park-own", "after=parked upto=back"}, {"@cut", ""},
                       {"@wait", "6000"}, {"park-own", "after=back"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"stopped, taken back, and recorded again by hand", "ok",
                      {{"park-own", "upto=talk"}, {"@stop", ""}, {"park-own", "after=talk upto=parked"},
                       {"park-own", "after=parked upto=back"}, {"@record", ""}, {"park-own", "after=back"}},
                      {"pjsip/201-000011", "pjsip/201-000022"}, true},
        TakenBackCase{"rung back by the lot, the exchange refusing MixMonitor", "nomix",
                      {{"park-own", "ends=timeout upto=parked"}, {"park-own", "ends=timeout after=parked upto=back"},
                       {"@told", ""}, {"park-own", "ends=timeout after=back"}},
                      {"pjsip/201-000011"}, true}),
    NameFromWhat());

// The first call, 201 talking to 02-1588-1234, around another.
QList<QPair<const char *, QString>> WhileTalking(const char *shape, const QString &args)
{
    const QString first = QStringLiteral("uid=800 line=0008 caller=0215881234 ");
    return {{"answered", first + "upto=talk"}, {shape, args}, {"answered", first + "after=talk"}};
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AmiRecordingPerCall,
    ::testing::Values(
        PerCallCase{"second caller answered while the first is recorded",
                    {{"call-waiting", "outcome=answer second=0215881234"}}, {"900.1", "9009.1"}},
        PerCallCase{"two callers on two line keys, each in turn", {{"call-waiting", "outcome=answer second=0215881234"},
                                                                   {"call-waiting", "uid=901 line=0002 outcome=answer"}},
                    {"900.1", "9009.1", "901.1", "9019.1"}},
        PerCallCase{"follow-me answered at the desk while 201 talks",
                    WhileTalking("follow-me", "uid=900 answers=desk"), {"800.1", "900.1"}},
        PerCallCase{"parked call taken from the lot while 201 talks", WhileTalking("park", "uid=900 ends=caller"),
                    {"800.1", "900.1"}},
        PerCallCase{"consultation call out while the caller holds", WhileTalking("trunk-out", "uid=900"),
                    {"800.1", "900.1"}},
        PerCallCase{"next call while the call 201 passed on still goes on",
                    {{"consult-transfer", "uid=800 line=0008 caller=0215881234 upto=moved"},
                     {"answered", "uid=900"},
                     {"consult-transfer", "uid=800 line=0008 caller=0215881234 after=moved"}},
                    {"800.1", "900.1"}},
        PerCallCase{"queue member answering through a local channel, the trunk's bridge first",
                    {{"local-queue", "order=trunk-first"}}, {"900.1"}}),
    NameFromWhat());

// The record buttons act on the call 201 talks in. A phone with line keys holds one call to
// take up another and goes back to it (the exchange says Hold and Unhold on the phone's channel
// of each call): "녹취" records, and "멈춤" stops, the call taken back, whether the other one is
// held or has hung up meanwhile, and the panel shows that call's recording.
struct CurrentCallCase
{
    const char *what;
    int autoRecording;
    const char *args;   // of the call-waiting shape, besides the second caller answered
    const char *cut;    // the moment the user presses: "back" (the second gone) or "swapped" (it holds)
    const char *button; // "record" or "stop"
    const char *action; // the action the exchange then gets
    QStringList recorded; // the rows (by caller side's unique id) that name a recording in the end
};

void PrintTo(const CurrentCallCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiRecordButtonsFollowTheCall : public AmiProgramTest, public ::testing::WithParamInterface<CurrentCallCase>
{
};

TEST_P(AmiRecordButtonsFollowTheCall, ActOnTheCallTakenBack)
{
    const CurrentCallCase &c = GetParam();
    StartProgramLink(c.autoRecording);
    const QString args = QStringLiteral("outcome=answer second=0215881234 ") + c.args;
    ASSERT_TRUE(peer.Play("call-waiting", 2, args + " upto=" + c.cut)) << peer.errors.toStdString();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("900.1") == U("통화") && Result("9009.1") == U("통화"); }, 5000))
        << c.what;
    // The phone's channel of the first call is its "11"; the second call's channels start with 9.
    const QString first = QStringLiteral("pjsip/201-000011");
    AmiPeer::WaitFor([&] { return programLink->CurrentCall() == "900.1"; }, 15000);
    const bool record = QByteArray(c.button) == "record";
    QToolButton *button = record ? Controls()->sbRecord : Controls()->sbStop;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return button->isVisibleTo(button->parentWidget()); }, 15000))
        << c.what << ": the panel offers no " << c.button;
    const int before = peer.CountActions(c.action);
    button->click();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions(c.action) == before + 1; }, 15000))
        << c.what << ": the exchange got no " << c.action;
    QString channel;
    for (const QJsonObject &a : std::as_const(peer.actions))
        if (a.value("action").toString().compare(QLatin1String(c.action), Qt::CaseInsensitive) == 0)
            channel = a.value("channel").toString().toLower();
    EXPECT_EQ(channel, first) << c.what;
    ASSERT_TRUE(peer.Play("call-waiting", 2, args + " after=" + c.cut)) << peer.errors.toStdString();
    for (const QString &sid : {QStringLiteral("900.1"), QStringLiteral("9009.1")}) {
        if (c.recorded.contains(sid)) {
            EXPECT_TRUE(AmiPeer::WaitFor([&] { return RecFile(sid).endsWith(".wav"); }, 15000))
                << c.what << ": the row of " << sid.toStdString() << " names " << RecFile(sid).toStdString();
        } else {
            EXPECT_EQ(RecFile(sid), "") << c.what << ": the row of " << sid.toStdString();
        }
    }
    AmiPeer::WaitFor([&] { return RecordingLeft().isEmpty(); }, 15000);
    EXPECT_EQ(RecordingLeft().toStdString(), "") << c.what;
    EXPECT_EQ(JobFiles().size(), c.recorded.size()) << c.what;
    ExpectQuietInvariant(c.what);
}

INSTANTIATE_TEST_SUITE_P(
    Switches, AmiRecordButtonsFollowTheCall,
    ::testing::Values(CurrentCallCase{"record the first call once the second has hung up", 0, "hold=yes", "back", "record",
                                      "monitor", {"900.1"}},
                      CurrentCallCase{"record the first call taken back while the second holds", 0, "swap=yes", "swapped",
                                      "record", "monitor", {"900.1"}},
                      CurrentCallCase{"stop the first call's recording taken back while the second holds", 1, "swap=yes",
                                      "swapped", "stop", "stopmonitor", {"900.1", "9009.1"}}),
    NameFromWhat());

// An exchange that records neither with Monitor nor with MixMonitor (Asterisk 18/20 as
// shipped, without app_monitor, and a manager user without the class "system"): the panel
// and the state line say so, the row names no recording, no download job is filed.
struct RefusedCase
{
    const char *what;
    int autoRecording;
    bool button; // the user presses "녹취" once the call is answered
};

void PrintTo(const RefusedCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiRefusedRecording : public AmiProgramTest, public ::testing::WithParamInterface<RefusedCase>
{
};

TEST_P(AmiRefusedRecording, IsToldAndLeavesNoFileNameNorJob)
{
    const RefusedCase &c = GetParam();
    ASSERT_TRUE(peer.Command("monitor none"));
    StartProgramLink(c.autoRecording);
    ASSERT_TRUE(peer.Play("answered", 2, "upto=talk"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("900.1") == U("통화"); }, 15000)) << c.what;
    if (c.button) {
        QToolButton *record = Controls()->sbRecord;
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return record->isVisibleTo(record->parentWidget()); })) << c.what;
        record->click();
    }
    // Monitor is unknown there; the same recording goes to MixMonitor, which is refused too.
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("mixmonitor") == 1; }, 15000)) << c.what;
    EXPECT_EQ(peer.CountActions("monitor"), 1) << c.what;
    QLabel *mark = Controls()->labRec;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return mark->isVisibleTo(mark->parentWidget()) && mark->text() == U("녹취 실패"); }))
        << c.what << ": the mark says '" << mark->text().toStdString() << "'";
    EXPECT_FALSE(Controls()->ClockRunning()) << c.what;
    // The state line of the panel the program shows (its own caller panel, not the fixture's).
    const QString state = CtiFront()->labState->text();
    EXPECT_TRUE(state.contains(U("녹취를 거부"))) << state.toStdString();
    EXPECT_TRUE(state.contains("permission denied")) << state.toStdString();
    ASSERT_TRUE(peer.Play("answered", 2, "after=talk"));
    ExpectQuietInvariant(c.what);
    EXPECT_EQ(RecFile("900.1"), "") << c.what;
    EXPECT_TRUE(JobFiles().isEmpty()) << c.what << ": " << JobFiles().join(' ').toStdString();
    EXPECT_TRUE(peer.recordingsStarted.isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Ways, AmiRefusedRecording,
                         ::testing::Values(RefusedCase{"automatic recording", 1, false},
                                           RefusedCase{"the record button", 0, true}),
                         NameFromWhat());

// The link drops, or comes up, in the middle of a call: the call keeps one row, with its word,
// its end and, once answered with automatic recording on, its recording's file name.
struct CutRecordCase
{
    const char *what;
    int version;
    const char *cut;  // "ring": dropped while the own phone rings; "down": the ring came while the
                      // link was down; "talk": dropped while the two talk; "monitor": dropped
                      // between the recording's action and its answer, the exchange recording
    const char *word; // the row's word in the end
};

void PrintTo(const CutRecordCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiCutCallKeepsItsRow : public AmiProgramTest, public ::testing::WithParamInterface<CutRecordCase>
{
protected:
    AmiCutCallKeepsItsRow() : AmiProgramTest(GetParam().version) {}
};

TEST_P(AmiCutCallKeepsItsRow, OneRowWithItsWordEndAndRecording)
{
    const CutRecordCase &c = GetParam();
    StartProgramLink(1);
    const QString cut = QString::fromLatin1(c.cut);
    const QString upto = cut == "down" ? QStringLiteral("ring") : cut == "monitor" ? QStringLiteral("talk") : cut;
    if (cut == "down") {
        ASSERT_TRUE(peer.Command("drop"));
    }
    if (cut == "monitor") {
        ASSERT_TRUE(peer.Command("monitor drop"));
    }
    ASSERT_TRUE(peer.Play("answered", c.version, "upto=" + upto));
    if (cut != "down") {
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return Rows() == 1; })) << c.what;
        if (cut == "talk") {
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return Controls()->ClockRunning(); }, 15000)) << c.what;
        }
        if (cut != "monitor") {
            ASSERT_TRUE(peer.Command("drop"));
        }
        if (cut == "talk") {
            // The exchange goes on recording the call: the row names the file.
            EXPECT_TRUE(AmiPeer::WaitFor([&] { return RecFile("900.1").endsWith(".wav"); }, 15000))
                << c.what << ": " << RecFile("900.1").toStdString();
        }
    }
    ASSERT_TRUE(peer.WaitLoggedIn(2)) << c.what;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return programLink->IsLoggedIn(); }));
    ASSERT_TRUE(peer.Play("answered", c.version, "after=" + upto));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("900.1") == U(c.word); }, 15000)) << c.what << ": " << Result("900.1").toStdString();
    ExpectQuietInvariant(c.what);
    EXPECT_EQ(Rows(), 1) << c.what;
    EXPECT_TRUE(AmiPeer::WaitFor([&] { return RecFile("900.1").endsWith(".wav"); }, 15000)) << c.what;
    EXPECT_EQ(RecordActions(), 1) << c.what;
    AmiPeer::WaitFor([&] { return RecordingLeft().isEmpty(); }, 15000);
    EXPECT_EQ(RecordingLeft().toStdString(), "") << c.what;
    EXPECT_FALSE(Column("CETIME", "900.1").isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Cuts, AmiCutCallKeepsItsRow,
                         ::testing::Values(CutRecordCase{"newer dropped while the own phone rings", 2, "ring", "통화"},
                                           CutRecordCase{"newer came up while the own phone rang", 2, "down", "통화"},
                                           CutRecordCase{"newer dropped while the two talk", 2, "talk", "통화"},
                                           CutRecordCase{"older dropped while the own phone rings", 1, "ring", "통화"},
                                           CutRecordCase{"older dropped while the two talk", 1, "talk", "통화"},
                                           CutRecordCase{"newer dropped before the recording's answer", 2, "monitor", "통화"},
                                           CutRecordCase{"older dropped before the recording's answer", 1, "monitor", "통화"}),
                         NameFromWhat());

// An exchange call's row ends when its last leg hangs up: the end time and the length in
// seconds, as a serial box's call does; a second caller's row too, though the first call's
// pop-up is still open when it rings, and a call out through a trunk.
struct LengthCase
{
    const char *what;
    int version;
    const char *args;
    QStringList talking; // the rows (by caller side's unique id) of the calls that last over a second
};

void PrintTo(const LengthCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiCallLength : public AmiExchangeTest, public ::testing::WithParamInterface<LengthCase>
{
protected:
    AmiCallLength() : AmiExchangeTest(GetParam().version) {}
};

TEST_P(AmiCallLength, RowTakesItsEndAndLengthWhenTheLastLegHangsUp)
{
    const LengthCase &c = GetParam();
    Connect();
    // Two channels talk over a second once bridged.
    ASSERT_TRUE(peer.Command("talk 1.2"));
    const QString shape = QString::fromLatin1(c.args).section(u' ', 0, 0);
    ASSERT_TRUE(peer.Play(shape, c.version, QString::fromLatin1(c.args).section(u' ', 1)));
    ExpectQuietInvariant(c.what);
    struct Times
    {
        QDateTime start, end;
        int length = -1;
    };
    const auto times = [&](const QString &sid) {
        QSqlQuery q(db);
        q.prepare("SELECT CSTIME, CETIME, CTIMES FROM CTI WHERE CALLERSID = ?");
        q.addBindValue(sid);
        return q.exec() && q.next() ? Times{QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss"),
                                            QDateTime::fromString(q.value(1).toString(), "yyyy-MM-dd HH:mm:ss"),
                                            q.value(2).toInt()}
                                    : Times{};
    };
    for (const QString &sid : c.talking) {
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return times(sid).length >= 1; }, 15000))
            << c.what << ": the row of " << sid.toStdString() << " lasts " << times(sid).length;
    }
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT CALLERSID FROM CTI"));
    int rows = 0;
    while (q.next()) {
        const QString sid = q.value(0).toString().trimmed();
        const Times t = times(sid);
        ASSERT_TRUE(t.start.isValid() && t.end.isValid()) << c.what << ": " << sid.toStdString();
        EXPECT_EQ(t.length, t.start.secsTo(t.end)) << c.what << ": " << sid.toStdString();
        ++rows;
    }
    EXPECT_GE(rows, int(c.talking.size())) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Calls, AmiCallLength,
    ::testing::Values(LengthCase{"older answered", 1, "answered", {"900.1"}},
                      LengthCase{"newer answered", 2, "answered", {"900.1"}},
                      LengthCase{"newer answered on a FreePBX endpoint", 2, "answered form=freepbx", {"900.1"}},
                      LengthCase{"newer second caller answered while 201 talks", 2,
                                 "call-waiting outcome=answer second=0215881234", {"900.1", "9009.1"}},
                      LengthCase{"newer call out through a trunk", 2, "trunk-out", {"900.1"}},
                      LengthCase{"older call out through a trunk", 1, "trunk-out", {"900.1"}}),
    NameFromWhat());

// The generated calls again, on the program's link with automatic recording on: every answered
// own call is recorded exactly once and its recording stops with it, no other call is recorded,
// and every row names its own caller.
TEST_F(AmiProgramTest, GeneratedCallsAreEachRecordedOnceAndStopWithTheirCall)
{
    StartProgramLink(1);
    std::mt19937 random(51);
    const auto pick = [&](const QStringList &from) { return from.at(int(random() % unsigned(from.size()))); };
    static const QHash<QString, QString> words = {{"answered", U("통화")}, {"missed", U("부재")}, {"cancelled", U("취소")}};
    int rows = 0;
    for (int i = 0; i < 100; ++i) {
        const QString args = QStringLiteral("uid=%1 line=%2 group=%3 via=%4 rounds=%5 phones=%6 answer=%7 transfer=%8 second=%9")
                                 .arg(5000 + i)
                                 .arg(i % 1000, 4, 10, QChar(u'0'))
                                 .arg(pick({"0", "1", "2"}), pick({"direct", "queue"}), pick({"1", "1", "2"}),
                                      pick({"1", "2"}), pick({"own", "own2", "other", "other", "none", "cancel"}),
                                      pick({"none", "blind", "attended"}), pick({"none", "answer", "answer", "cancel"}));
        const std::string what = args.toStdString();
        peer.expects.clear();
        const qsizetype started = peer.recordingsStarted.size();
        ASSERT_TRUE(peer.Play("combo", 2, args)) << what << ": " << peer.errors.toStdString();
        rows += int(peer.expects.size());
        int answered = 0;
        for (const auto &[sid, word, number] : std::as_const(peer.expects)) {
            ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result(sid) == words.value(word); }, 10000))
                << what << ": the row of " << sid.toStdString() << " says " << Result(sid).toStdString();
            EXPECT_EQ(GetDigits(Row(sid).section(u' ', 1, 1)), number) << what << ": the row of " << sid.toStdString();
            if (word == "answered") {
                ++answered;
                EXPECT_TRUE(AmiPeer::WaitFor([&] { return RecFile(sid).endsWith(".wav"); }, 10000))
                    << what << ": the answered call " << sid.toStdString() << " names no recording";
            } else {
                EXPECT_EQ(RecFile(sid), "") << what << ": the " << word.toStdString() << " call " << sid.toStdString();
            }
        }
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return !programLink->HoldsCallState() && RecordingLeft().isEmpty(); }, 10000))
            << what << ": " << RecordingLeft().toStdString();
        ASSERT_EQ(int(peer.recordingsStarted.size() - started), answered) << what;
        ASSERT_EQ(Rows(), rows) << what;
        if (i % 20 == 19)
            CloseAllPopups();
    }
    EXPECT_EQ(int(peer.recordingsStarted.size()), RecordActions());
    ExpectQuietInvariant("all generated calls");
    // Every row took its end and length when its call's last leg hung up: the calls that ran
    // over a second's turn end after they started.
    QSqlQuery q(db);
    ASSERT_TRUE(q.exec("SELECT CSTIME, CETIME, CTIMES, CALLERSID FROM CTI"));
    int ranOver = 0;
    while (q.next()) {
        const QDateTime start = QDateTime::fromString(q.value(0).toString(), "yyyy-MM-dd HH:mm:ss");
        const QDateTime end = QDateTime::fromString(q.value(1).toString(), "yyyy-MM-dd HH:mm:ss");
        EXPECT_EQ(q.value(2).toInt(), start.secsTo(end)) << q.value(3).toString().toStdString();
        ranOver += end > start ? 1 : 0;
    }
    EXPECT_GT(ranOver, 0) << "no row took its end";
}

// Calls whose number a contact holds in another layout than the exchange sends it: dialled out
// through the trunk or ringing in, the call is linked to the contact by the number's digits
// (its row carries the contact's key, so the contact's call history shows it), and a number
// in the international form of Korea (+82, 0082) is the domestic one, on either side.
struct DigitsCase
{
    const char *what;
    int version;
    const char *shape;
    const char *args;
    const char *stored; // the contact's mobile or company number as it was typed
    const char *row;    // SUBAL TELNO CALLEE GUBUN of the call's row
};

void PrintTo(const DigitsCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiNumbersByDigits : public AmiExchangeTest, public ::testing::WithParamInterface<DigitsCase>
{
protected:
    AmiNumbersByDigits() : AmiExchangeTest(GetParam().version) {}
};

TEST_P(AmiNumbersByDigits, CallIsLinkedToTheContactWithTheNumber)
{
    const DigitsCase &c = GetParam();
    // The number in the contact's company column: the digit keys cover every phone column.
    const bool mobile = GetPhoneDigits(QString::fromUtf8(c.stored)).startsWith("01");
    AddContact("addr-d", U("이동수"), U("동수상사"), mobile ? U(c.stored) : QString(), mobile ? QString() : U(c.stored));
    Connect();
    ASSERT_TRUE(peer.Play(c.shape, c.version, c.args)) << peer.errors.toStdString();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Row("900.1") == U(c.row); }, 15000)) << c.what << ": " << Row("900.1").toStdString();
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Rows(), 1) << c.what;
    EXPECT_EQ(Scalar("SELECT ADDROID FROM CTI WHERE CALLERSID = '900.1'").toString(), "addr-d") << c.what;
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE CALLERSID = '900.1'").toString(), U("이동수")) << c.what;
    ASSERT_EQ(front->CallerListLines().size(), 1) << c.what;
    EXPECT_TRUE(front->CallerListLines().first().contains(U("。이동수  。동수상사"))) << c.what;
    if (QByteArray(c.row).startsWith("수신")) {
        ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1) << c.what;
        EXPECT_EQ(Open<TfrmCtiViewManinfo>().value(0)->labName->text(), U("이동수")) << c.what;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, AmiNumbersByDigits,
    ::testing::Values(
        DigitsCase{"newer dialled out to a mobile typed with dashes", 2, "trunk-out", "number=01022223333", "010-2222-3333",
                   "걸기 010)2222-3333 201 통화"},
        DigitsCase{"older dialled out to a mobile typed bare", 1, "trunk-out", "number=01033334444", "01033334444",
                   "걸기 010)3333-4444 201 통화"},
        DigitsCase{"newer dialled out to a Seoul number typed with dashes", 2, "trunk-out", "number=025881234", "02-588-1234",
                   "걸기 02) 588-1234 201 통화"},
        DigitsCase{"older dialled out to a number stored as +82", 1, "trunk-out", "number=01066661111", "+82 10-6666-1111",
                   "걸기 010)6666-1111 201 통화"},
        DigitsCase{"newer ring from a contact stored as +82", 2, "answered", "caller=01066661111", "+82 10-6666-1111",
                   "수신 010)6666-1111 201 통화"},
        DigitsCase{"newer ring from a contact stored as 0082 with (0)", 2, "unanswered", "caller=025881234",
                   "0082 (0)2 588 1234", "수신 02) 588-1234 201 부재"},
        DigitsCase{"newer ring with a +82 caller id", 2, "answered", "caller=+821066661111", "010-6666-1111",
                   "수신 010)6666-1111 201 통화"},
        DigitsCase{"older ring with a +82 caller id", 1, "answered", "caller=+821066661111", "010-6666-1111",
                   "수신 010)6666-1111 201 통화"},
        DigitsCase{"newer ring with a 0082 caller id of a Seoul number", 2, "unanswered", "caller=008225881234",
                   "02)588-1234", "수신 02) 588-1234 201 부재"}),
    NameFromWhat());

// The link drops between the answer and the hang-up of a call (the exchange restarts, the
// network goes away, the link is stopped and started): the interrupted call keeps its row, and
// the next call to the own extension rings, pops up and is logged.
struct CutCase
{
    const char *what;
    int version;
    const char *cut; // "drop", "restart" (the exchange), "stopstart" (the link)
};

void PrintTo(const CutCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiCutMidCall : public AmiExchangeTest, public ::testing::WithParamInterface<CutCase>
{
};

TEST_P(AmiCutMidCall, NextCallToTheOwnExtensionRingsAndIsLogged)
{
    const CutCase &c = GetParam();
    Connect();
    ASSERT_TRUE(peer.Play("answered-then-cut", c.version, "uid=900"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Rows() == 1; })) << c.what;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Open<TCtiPopup>().size() == 1; })) << c.what;
    CloseAllPopups();
    const QString cut = QString::fromLatin1(c.cut);
    if (cut == QLatin1String("stopstart")) {
        link->Stop();
        link->Start();
    } else {
        ASSERT_TRUE(peer.Command(cut)) << c.what;
    }
    ASSERT_TRUE(peer.WaitLoggedIn(2)) << c.what;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
    ASSERT_TRUE(peer.Play("answered", c.version, "uid=901 caller=0215881234"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Row("901.1") == U("수신 02)1588-1234 201 통화"); }, 15000))
        << c.what << ": " << Row("901.1").toStdString();
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Rows(), 2) << c.what;
    EXPECT_NE(Row("900.1"), "(no row)") << "the interrupted call keeps its row";
    EXPECT_EQ(Open<TCtiPopup>().size(), 1) << c.what;
    EXPECT_EQ(Open<TfrmCtiViewNoManinfo>().size(), 1) << c.what;
    ExpectQuietInvariant(c.what);
}

INSTANTIATE_TEST_SUITE_P(Cuts, AmiCutMidCall,
                         ::testing::Values(CutCase{"older link dropped", 1, "drop"},
                                           CutCase{"newer link dropped", 2, "drop"},
                                           CutCase{"newer exchange restarted", 2, "restart"},
                                           CutCase{"older link stopped and started", 1, "stopstart"},
                                           CutCase{"newer link stopped and started", 2, "stopstart"}),
                         NameFromWhat());

// A call from the dial pad through the exchange: the pad waits for the exchange's word. When
// the exchange cannot ring the own phone, the pad stays open with its number and says so,
// naming the channel, and the state line says it too.
struct OriginateCase
{
    const char *what;
    int version;
    const char *mode; // how the exchange takes the Originate
    bool fails;
};

void PrintTo(const OriginateCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiDialPadOutcome : public AmiExchangeTest, public ::testing::WithParamInterface<OriginateCase>
{
};

TEST_P(AmiDialPadOutcome, FailureIsShownAndTheNumberKept)
{
    const OriginateCase &c = GetParam();
    link.reset();
    ASSERT_NE(peer.Port(), 0);
    ASSERT_TRUE(peer.Command(QStringLiteral("originate ") + c.mode));
    folder->WriteFile("system/cti.ini", "[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\nview_time=0\r\n"
                                        "cti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port="
                                            + QByteArray::number(peer.Port()) + "\r\ncti_mypbx_id=admin\r\ncti_mypbx_pwd=mirabelt\r\n");
    Telephony().StartCti();
    ASSERT_TRUE(peer.WaitLoggedIn());
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return TelephonySubsystem()->Ami()->IsLoggedIn(); }));
    QString padState, padNumber;
    bool openAfter = false;
    QTimer::singleShot(0, [&] {
        TfrmCtiHangup *pad = nullptr;
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *p = qobject_cast<TfrmCtiHangup *>(w); p && p->isVisible())
                pad = p;
        if (!pad)
            return;
        QPointer<TfrmCtiHangup> guard(pad);
        QTest::mouseClick(pad->sbTel, Qt::LeftButton);
        // Failed: the pad stays with its word; under way: it closes.
        AmiPeer::WaitFor([&] { return !guard || !guard->isVisible() || guard->labState->text().contains("SIP/201"); }, 8000);
        openAfter = guard && guard->isVisible();
        if (guard) {
            padState = guard->labState->text();
            padNumber = guard->cbTel->currentText();
            guard->reject();
        }
    });
    CurrentCallRecord prepared;
    ::NewCallRecord(prepared, U("걸기"));
    OpenDialPad(nullptr, {QStringLiteral("010-9999-8888")}, 0, prepared);
    EXPECT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("originate") == 1; })) << c.what;
    EXPECT_EQ(openAfter, c.fails) << c.what << ": " << padState.toStdString();
    if (c.fails) {
        EXPECT_TRUE(padState.contains("SIP/201")) << padState.toStdString();
        EXPECT_EQ(padNumber, "010-9999-8888");
        EXPECT_TRUE(CtiFront()->labState->text().contains("SIP/201")) << CtiFront()->labState->text().toStdString();
    }
    Telephony().StopCti();
}

INSTANTIATE_TEST_SUITE_P(Outcomes, AmiDialPadOutcome,
                         ::testing::Values(OriginateCase{"newer exchange without the channel", 2, "fails", true},
                                           OriginateCase{"older exchange refusing the action", 1, "error", true},
                                           OriginateCase{"newer exchange refusing the action", 2, "error", true},
                                           OriginateCase{"newer exchange ringing the own phone", 2, "ok", false}),
                         NameFromWhat());

// ---------------------------------------------------------------- ring sounds

// The ring sound of the telephony settings, as cti.ini holds them: it plays at the ring of
// the own extension, the known caller's file or the unknown number's, and stops when the
// phone stops ringing, taken or given up. The files are real wavs, longer than the test, so
// that a sound which stopped was stopped and did not just end.
struct RingSoundCase
{
    const char *what;
    int version;
    Call call;
    bool known;    // the caller is in the contact book
    int soundOn;   // cti_connect_sound
    bool late = false; // the look-up answers only after the ring has sounded
};

void PrintTo(const RingSoundCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiRingSounds : public AmiPeerTest, public ::testing::WithParamInterface<RingSoundCase>
{
protected:
    static bool Is(const QByteArray &event, const char *name)
    {
        return event.startsWith("Event: " + QByteArray(name) + "\r\n");
    }
    // The script up to and with the first ring of the own extension.
    static int RingEnd(const QList<QByteArray> &s)
    {
        for (int i = 0; i < s.size(); ++i)
            if ((Is(s[i], "DialBegin") || (Is(s[i], "Dial") && s[i].contains("SubEvent: Begin"))) && s[i].contains("/201-"))
                return i + 1;
        return int(s.size());
    }
    // The script up to the parting of the two sides: the call is taken, not yet over.
    static int AnswerEnd(const QList<QByteArray> &s)
    {
        for (int i = 0; i < s.size(); ++i)
            if (Is(s[i], "BridgeLeave") || s[i].contains("Bridgestate: Unlink"))
                return i;
        return int(s.size());
    }
};

TEST_P(AmiRingSounds, PlayAtTheRingAndStopWhenItEnds)
{
    const RingSoundCase &c = GetParam();
    link.reset();
    const QString known = folder->File("sounds/known caller.wav"), unknown = folder->File("sounds/unknown.wav");
    QDir().mkpath(folder->File("sounds"));
    ASSERT_TRUE(WriteToneWav(known, 8000));
    ASSERT_TRUE(WriteToneWav(unknown, 8000));
    if (!c.known)
        Exec("DELETE FROM ADDR");
    folder->WriteFile("system/cti.ini",
                      "[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\nview_time=0\r\ncti_keyphoneno=201\r\n"
                      "cti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port=" + QByteArray::number(peer.Port())
                          + "\r\ncti_mypbx_pwd=mirabelt\r\ncti_connect_sound=" + QByteArray::number(c.soundOn)
                          + "\r\ncti_connect_sound_file=" + QFile::encodeName(known)
                          + "\r\ncti_connect_sound_file2=" + QFile::encodeName(unknown) + "\r\n");
    peer.banner = c.version == 1 ? "Asterisk Call Manager/1.1\r\n" : "Asterisk Call Manager/7.0.3\r\n";
    Telephony().StartCti();
    ASSERT_TRUE(peer.WaitLoggedIn());
    TTelephonySubsystem *cti = TelephonySubsystem();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return cti->Ami()->IsLoggedIn(); }));

    const QList<QByteArray> script = Exchange{c.version}.Script(c.call);
    const int ring = RingEnd(script);
    const int answer = c.call == Call::answered ? AnswerEnd(script) : int(script.size());
    ASSERT_LT(ring, answer);
    // The player lives in the sound module, held by the object the sound hands out.
    const auto player = [&]() -> QMediaPlayer * {
        QObject *holder = cti->Sound()->Player();
        return holder ? holder->findChild<QMediaPlayer *>() : nullptr;
    };
    const auto playing = [&] { return player() && player()->playbackState() == QMediaPlayer::PlayingState; };

    // A look-up held back: the ring sounds for a caller not yet known, and the sound follows
    // the name when it comes while the phone still rings.
    const auto held = std::make_shared<QSemaphore>();
    struct Release
    {
        QSemaphore &s;
        ~Release() { s.release(); }
    } release{*held};
    if (c.late) {
        ASSERT_TRUE(AmiPeer::WaitFor([] { return CallerLookupReady(); }, 10000));
        // Held only once the thread runs it: a ring's look-up passes the jobs still queued, the
        // warm-up's included, so a job merely posted would not hold the ring's.
        const auto started = std::make_shared<QSemaphore>();
        StartOnLookupThread([held, started](const QSqlDatabase &, CallerAnswer &) {
            started->release();
            held->acquire();
        });
        ASSERT_TRUE(started->tryAcquire(1, 10000)) << "the look-up thread never took the held job";
        Play(script.mid(0, ring));
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return playing() && player()->source() == QUrl::fromLocalFile(unknown); }, 10000));
        held->release();
    } else {
        Play(script.mid(0, ring));
    }
    if (c.soundOn != 1) {
        Play(script.mid(ring));
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return Rows() == 1 && Open<TCtiPopup>().size() == 1; }));
        EXPECT_EQ(player(), nullptr) << "no sound, and the multimedia backend never loaded";
        return;
    }
    // The look-up has its own thread: under load its answer may come after the first sound.
    const QUrl expected = QUrl::fromLocalFile(c.known ? known : unknown);
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return playing() && player()->source() == expected; }, 10000))
        << c.what << ": " << (player() ? player()->source().toString().toStdString() : std::string("no player"));
    EXPECT_EQ(Open<TCtiPopup>().size(), 1) << "the pop-up as before";

    // Taken (the sides meet) or given up by the caller: the ringing is over.
    Play(script.mid(ring, answer - ring));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return !playing(); }, 15000)) << c.what;
    // After a change of source the backend may still post the first stream's end, so only a
    // sound that was never switched tells a stop from an end by its status.
    if (!c.late) {
        EXPECT_NE(player()->mediaStatus(), QMediaPlayer::EndOfMedia) << "stopped, not ended";
    }
    EXPECT_EQ(player()->error(), QMediaPlayer::NoError) << player()->errorString().toStdString();
    Play(script.mid(answer));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Rows() == 1; }));
    EXPECT_FALSE(playing()) << "nothing plays again at the hang-up";
    Telephony().StopCti();
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, AmiRingSounds,
    ::testing::Values(RingSoundCase{"older known caller answered", 1, Call::answered, true, 1},
                      RingSoundCase{"newer known caller answered", 2, Call::answered, true, 1},
                      RingSoundCase{"newer known caller found after the ring", 2, Call::answered, true, 1, true},
                      RingSoundCase{"older known caller found after the ring", 1, Call::callerHangsUp, true, 1, true},
                      RingSoundCase{"older unknown caller hangs up ringing", 1, Call::callerHangsUp, false, 1},
                      RingSoundCase{"newer unknown caller hangs up ringing", 2, Call::callerHangsUp, false, 1},
                      RingSoundCase{"newer unknown caller not answered", 2, Call::unanswered, false, 1},
                      RingSoundCase{"sounds switched off", 2, Call::answered, true, 0}),
    NameFromWhat());

TEST_F(AmiPeerTest, RingWithAMissingSoundFileIsTracedAndRingsAsBefore)
{
    Dm->UserSettings.IS_DEBUG_MODE = 1;
    Dm->CtiSettings.cti_connect_sound = 1;
    Dm->CtiSettings.cti_connect_sound_file = folder->File("System/cti_bell_00.wav"); // not installed
    Connect();
    for (const char *id : {"300", "301"})
        Play(Incoming(id, "01012345678", "NOANSWER"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("301.1") == U("부재"); }));
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    QFile trace(CtiLogPath("cti_trace.txt"));
    ASSERT_TRUE(trace.open(QIODevice::ReadOnly));
    const QString text = FromCp949(trace.readAll());
    EXPECT_EQ(text.count(Dm->CtiSettings.cti_connect_sound_file + " : no such file"), 2) << text.toStdString();
    EXPECT_TRUE(messages.isEmpty()) << "no message at a ring: " << messages.join('\n').toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<QMessageBox *>(w) && w->isVisible());
    EXPECT_EQ(TelephonySubsystem()->Sound()->Player(), nullptr) << "nothing to play: the backend stays unloaded";
}

TEST_F(AmiPeerTest, ExchangeWithoutMonitorRecordsTheSameFileWithMixMonitor)
{
    Dm->CtiSettings.auto_recording = 1;
    peer.banner = "Asterisk Call Manager/9.0.0\r\n";
    peer.refuseMonitor = true;
    Connect();
    const Exchange x{2};
    const QString trunk = x.Ch("trunk1", "1a"), own = x.Ch("201", "1b");
    Play(QList<QByteArray>{x.DialBegin(trunk, "900.1", "01012345678", own, "900.2", "PJSIP/201", "201"),
                           x.DialEnd(trunk, "900.1", own, "900.2", "ANSWER")}
         + x.Link("br-1", trunk, "900.1", "01012345678", own, "900.2", "201"));
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("mixmonitor") == 1; }));
    EXPECT_TRUE(link->UsesMixMonitor());
    QMap<QString, QString> monitor, mix;
    for (const auto &a : peer.actions) {
        if (a.value("action") == "Monitor")
            monitor = a;
        if (a.value("action") == "MixMonitor")
            mix = a;
    }
    ASSERT_FALSE(monitor.value("file").isEmpty());
    EXPECT_EQ(mix.value("file"), monitor.value("file") + ".wav");
    EXPECT_EQ(mix.value("channel"), monitor.value("channel"));
    Play({AmiPeer::Event("MixMonitorStart", H{{"Channel", own}, {"Uniqueid", "900.2"}, {"Linkedid", "900.1"}})});
    ASSERT_TRUE(link->StopOwnRecording());
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("stopmixmonitor") == 1; }));
    EXPECT_EQ(peer.CountActions("stopmonitor"), 0);
    EXPECT_EQ(peer.actions.last().value("channel"), mix.value("channel"));
    Play({AmiPeer::Event("MixMonitorStop", H{{"Channel", own}, {"Uniqueid", "900.2"}, {"Linkedid", "900.1"}}),
          x.Hangup(own, "900.2"), x.Hangup(trunk, "900.1")});
    const QString file = mix.value("file");
    ASSERT_TRUE(AmiPeer::WaitFor([&] {
        QSqlQuery q(db);
        return q.exec("SELECT RECFILE, GUBUN FROM CTI") && q.next() && q.value(0).toString().trimmed() == file
               && q.value(1).toString() == U("통화");
    }));
}

struct SilenceCase
{
    const char *what;
    bool silent, ignoreLogin;
};

void PrintTo(const SilenceCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiSilentPeer : public AmiPeerTest, public ::testing::WithParamInterface<SilenceCase>
{
};

TEST_P(AmiSilentPeer, IsLeftAndCalledAgainUntilItAnswers)
{
    const SilenceCase &c = GetParam();
    peer.silent = c.silent;
    peer.ignoreLogin = c.ignoreLogin;
    link->LoginTimeoutMs = 300;
    link->Start();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.connections >= 3; }, 5000)) << c.what;
    EXPECT_FALSE(link->IsLoggedIn());
    EXPECT_GE(link->NextRetryMs(), 400); // the pause grows as for a refused login
    peer.silent = peer.ignoreLogin = false;
    ASSERT_TRUE(peer.WaitLoggedIn(1, 10000)) << c.what;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
    EXPECT_EQ(front->labState->text(), U("AMI IP-PBX 로그인 성공"));
}

INSTANTIATE_TEST_SUITE_P(Waits, AmiSilentPeer,
                         ::testing::Values(SilenceCase{"no banner", true, false},
                                           SilenceCase{"no login answer", false, true}),
                         NameFromWhat());

TEST_F(AmiPeerTest, QuietExchangeIsAskedWithPingAndLeftWhenItDoesNotAnswer)
{
    link->KeepAliveIdleMs = 200;
    link->KeepAliveAnswerMs = 200;
    Connect();
    // An exchange that answers its pings keeps its one connection through the quiet.
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("ping") >= 3; }, 5000));
    EXPECT_EQ(peer.connections, 1);
    EXPECT_TRUE(link->IsLoggedIn());
    peer.answerPing = false;
    ASSERT_TRUE(peer.WaitLoggedIn(2, 5000));
    EXPECT_EQ(peer.connections, 2);
    // ... and a ringing call on the new connection still rings and logs.
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
    peer.answerPing = true;
    Play(Exchange{2}.Script(Call::unanswered));
    ASSERT_TRUE(WaitRows(1));
}

// Caller ids as odd exchanges and spoofing callers send them: the call rang, so it must pop up
// and be logged, with the id kept as harmless text.
struct OddIdCase
{
    const char *what;
    int version; // the exchange's vocabulary
    QByteArray id;
    const char *telno; // the number the row keeps
};

void PrintTo(const OddIdCase &c, std::ostream *os)
{
    *os << c.what;
}

class AmiOddCallerIds : public AmiPeerTest, public ::testing::WithParamInterface<OddIdCase>
{
};

TEST_P(AmiOddCallerIds, RingAndAreLogged)
{
    const OddIdCase &c = GetParam();
    Connect();
    if (c.version == 1) {
        const QByteArray trunk = "SIP/trunk1-0000aa", own = "SIP/201-0000ab";
        peer.SendInReads({"Event: Newchannel\r\nChannel: " + trunk + "\r\nContext: from-trunk\r\nExten: 025880000\r\nCallerIDNum: "
                              + c.id + "\r\nUniqueid: 950.1\r\n\r\n",
                          "Event: Dial\r\nSubEvent: Begin\r\nChannel: " + trunk + "\r\nDestination: " + own
                              + "\r\nCallerIDNum: " + c.id + "\r\nCallerIDName: " + c.id
                              + "\r\nUniqueID: 950.1\r\nDestUniqueID: 950.2\r\nDialstring: 201\r\n\r\n",
                          "Event: Hangup\r\nChannel: " + own + "\r\nUniqueid: 950.2\r\nCause: 19\r\n\r\n",
                          "Event: Dial\r\nSubEvent: End\r\nChannel: " + trunk
                              + "\r\nUniqueID: 950.1\r\nDialStatus: NOANSWER\r\n\r\n",
                          "Event: Hangup\r\nChannel: " + trunk + "\r\nUniqueid: 950.1\r\nCause: 19\r\n\r\n"},
                         30);
    } else {
        const QByteArray trunk = "PJSIP/trunk1-0000aa", own = "PJSIP/201-0000ab";
        peer.SendInReads({"Event: DialBegin\r\nChannel: " + trunk + "\r\nCallerIDNum: " + c.id + "\r\nCallerIDName: " + c.id
                              + "\r\nUniqueid: 950.1\r\nLinkedid: 950.1\r\nDestChannel: " + own
                              + "\r\nDestCallerIDNum: 201\r\nDestUniqueid: 950.2\r\nDialString: PJSIP/201\r\n\r\n",
                          "Event: DialEnd\r\nChannel: " + trunk + "\r\nUniqueid: 950.1\r\nDestChannel: " + own
                              + "\r\nDestUniqueid: 950.2\r\nDialStatus: NOANSWER\r\n\r\n"},
                         30);
    }
    ASSERT_TRUE(WaitRows(1)) << c.what;
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Result("950.1") == U("부재"); })) << c.what << ": " << Result("950.1").toStdString();
    ASSERT_TRUE(SettleLookups());
    EXPECT_EQ(Scalar("SELECT TELNO FROM CTI").toString(), QString::fromUtf8(c.telno)) << c.what;
    EXPECT_EQ(Open<TCtiPopup>().size(), 1) << c.what;
    EXPECT_EQ(front->CallerListLines().size(), 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Ids, AmiOddCallerIds,
    ::testing::Values(OddIdCase{"a NUL inside", 2, QByteArray("0215\0" "881234", 11), "02)1588-1234"},
                      OddIdCase{"bytes that are not CP949", 2, "\xff\xfe\x80" "0215881234", "02)1588-1234"},
                      OddIdCase{"printf directives", 2, "%s%n0215881234", "02)1588-1234"},
                      OddIdCase{"only printf directives", 2, "%s%n%x%p%s%n%s", "%s%n%x%p%s%n%s"},
                      OddIdCase{"older: a plain number", 1, "0215881234", "02)1588-1234"},
                      OddIdCase{"older: a NUL inside", 1, QByteArray("0215\0" "881234", 11), "02)1588-1234"},
                      OddIdCase{"older: bytes that are not CP949", 1, "\xff\xfe\x80" "0215881234", "02)1588-1234"},
                      OddIdCase{"older: printf directives", 1, "%s%n0215881234", "02)1588-1234"},
                      OddIdCase{"older: only printf directives", 1, "%s%n%x%p%s%n%s", "%s%n%x%p%s%n%s"}),
    NameFromWhat());

// The trunk a call came in on is named by the context its exchange enters outside calls by:
// "from-trunk" on a plain Asterisk, "from-pstn" and the contexts made from both on FreePBX.
// The pop-up and the caller panel show the title the office gave the trunk's number.
class AmiTrunkContexts : public AmiPeerTest, public ::testing::WithParamInterface<std::pair<const char *, bool>>
{
};

TEST_P(AmiTrunkContexts, NameTheTrunkTitle)
{
    const auto [context, titled] = GetParam();
    Exec("INSERT INTO PHONELIST (OID, PHONENUM, TITLE, DOC, ACTIONPHONES) VALUES ('t1', ?, ?, '', '*')",
         {FormatPhoneNumber("025880000", 1).trimmed(), U("대표번호 영업부")});
    front->LoadPhoneList();
    Connect();
    const QByteArray trunk = "PJSIP/KT_SIP-0000aa", own = "PJSIP/201-0000ab";
    peer.SendInReads({"Event: Newchannel\r\nChannel: " + trunk + "\r\nChannelState: 0\r\nChannelStateDesc: Down\r\n"
                          "CallerIDNum: 01012345678\r\nContext: " + QByteArray(context) + "\r\nExten: 025880000\r\n"
                          "Uniqueid: 960.1\r\nLinkedid: 960.1\r\n\r\n",
                      "Event: DialBegin\r\nChannel: " + trunk + "\r\nCallerIDNum: 01012345678\r\nUniqueid: 960.1\r\n"
                          "Linkedid: 960.1\r\nDestChannel: " + own + "\r\nDestCallerIDNum: 201\r\nDestUniqueid: 960.2\r\n"
                          "DestLinkedid: 960.1\r\nDialString: 201/sip:201@192.168.0.21:5060\r\n\r\n"},
                     5);
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return Open<TfrmCtiViewManinfo>().size() == 1; })) << context;
    const QString title = titled ? U("대표번호 영업부") : QString();
    EXPECT_EQ(Open<TfrmCtiViewManinfo>().value(0)->labTrunknumtitle->text(), title) << context;
    EXPECT_EQ(front->labTrunktitle->text(), title) << context;
}

INSTANTIATE_TEST_SUITE_P(Contexts, AmiTrunkContexts,
                         ::testing::Values(std::pair{"from-trunk", true}, std::pair{"from-pstn", true},
                                           std::pair{"from-pstn-toheader", true},
                                           std::pair{"from-trunk-pjsip-KT_SIP", true},
                                           std::pair{"from-internal", false}, std::pair{"from-pstnx", false}));

// The record button of an IP-PBX PC that does not record by itself: there after the login and
// after an answered call, and a press records the call on the exchange.
TEST_F(AmiPeerTest, RecordButtonOnAnExchangeWithoutAutomaticRecording)
{
    link.reset();
    folder->WriteFile("system/cti.ini", "[CTI_INFO]\r\nautorun=1\r\ndevice_offset=16\r\nis_info_save=1\r\nview_time=0\r\n"
                                        "auto_recording=0\r\ncti_keyphoneno=201\r\ncti_mypbx_ip=127.0.0.1\r\ncti_mypbx_port="
                                            + QByteArray::number(peer.Port()) + "\r\ncti_mypbx_pwd=mirabelt\r\n");
    Telephony().StartCti();
    Telephony().ArrangeCtiPanel(); // as the main window does once it stands
    TTelephonySubsystem *cti = TelephonySubsystem();
    ASSERT_TRUE(peer.WaitLoggedIn());
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return cti->Ami()->IsLoggedIn(); }));
    QToolButton *record = cti->Recording()->sbRecord;
    QWidget *panel = record->parentWidget();
    EXPECT_TRUE(record->isVisibleTo(panel));
    EXPECT_TRUE(record->isEnabled());
    const Exchange x{2};
    const QString trunk = x.Ch("trunk1", "1a"), own = x.Ch("201", "1b");
    Play(QList<QByteArray>{x.DialBegin(trunk, "900.1", "01012345678", own, "900.2", "PJSIP/201", "201"),
                           x.DialEnd(trunk, "900.1", own, "900.2", "ANSWER")}
         + x.Link("br-1", trunk, "900.1", "01012345678", own, "900.2", "201"));
    ASSERT_TRUE(WaitRows(1));
    EXPECT_EQ(peer.CountActions("monitor"), 0);
    ASSERT_TRUE(record->isVisibleTo(panel));
    record->click();
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return peer.CountActions("monitor") == 1; }));
    EXPECT_EQ(peer.actions.last().value("channel"), own.toLower());
    Telephony().StopCti();
}

struct RecordKindCase
{
    const char *what;
    int kind;
    int autorun;
    bool shown;
};

void PrintTo(const RecordKindCase &c, std::ostream *os)
{
    *os << c.what;
}

class RecordButtonByKind : public CtiDatabaseTest, public ::testing::WithParamInterface<RecordKindCase>
{
};

TEST_P(RecordButtonByKind, ShownOnlyWhereThisPcCanRecord)
{
    const RecordKindCase &c = GetParam();
    folder->WriteFile("system/cti.ini", QStringLiteral("[CTI_INFO]\r\nautorun=%1\r\ndevice_offset=%2\r\n")
                                            .arg(c.autorun)
                                            .arg(c.kind)
                                            .toLatin1());
    LoadCtiSettings(Dm->CtiSettings);
    Telephony().ArrangeCtiPanel();
    QToolButton *record = TelephonySubsystem()->Recording()->sbRecord;
    EXPECT_EQ(record->isVisibleTo(record->parentWidget()), c.shown) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Kinds, RecordButtonByKind,
                         ::testing::Values(RecordKindCase{"modem box", 1, 1, false},
                                           RecordKindCase{"caller id box", 3, 1, false},
                                           RecordKindCase{"recording box", 7, 1, true},
                                           RecordKindCase{"ip phone", 13, 1, false},
                                           RecordKindCase{"cti server", 15, 1, true},
                                           RecordKindCase{"ip pbx", 16, 1, true},
                                           RecordKindCase{"ip pbx switched off", 16, 0, false}),
                         NameFromWhat());

// ---------------------------------------------------------------- fuzz

TEST(AmiFuzz, MillionMutatedStreamsNeitherCrashNorHangNorGrow)
{
    TempProgramFolder folder;
    TDm dm;
    Dm->CtiSettings.cti_keyphoneno = "201";
    TAmiLink link;
    link.Events = &CtiEngine();
    const QList<QByteArray> seeds = {
        "Event: Dial\r\nSubEvent: Begin\r\nChannel: SIP/trunk1-01\r\nDestination: SIP/201-02\r\nCallerIDNum: 01012345678\r\n"
        "UniqueID: 1.1\r\nDestUniqueID: 1.2\r\nDialstring: 201\r\n\r\n",
        "Event: Bridge\r\nBridgestate: Link\r\nChannel1: SIP/trunk1-01\r\nChannel2: SIP/201-02\r\nCallerID1: 0101234\r\n"
        "CallerID2: 201\r\nUniqueid1: 1.1\r\nUniqueid2: 1.2\r\n\r\n",
        "Response: Success\r\nActionID: 1\r\nMessage: Authentication accepted\r\n\r\n",
        "Event: Newchannel\r\nChannel: SIP/trunk1-01\r\nContext: from-trunk\r\nExten: 025880000\r\n\r\n",
        "Event: MonitorStop\r\nChannel: SIP/201-02\r\nUniqueid: 1.2\r\n\r\n",
    };
    QRandomGenerator rng(20261213);
    AmiStreamReader reader;
    qsizetype blocks = 0;
    qsizetype peak = 0;
    reader.onBlock = [&](const QByteArray &b) {
        ++blocks;
        AmiEventRecord r = ParseAmiBlock(b);
        if (r.flag == 3)
            link.ClassifyAmiEvent(r);
    };
    reader.Feed("Asterisk Call Manager/1.1\r\n");
    for (int i = 0; i < 1000000; ++i) {
        QByteArray s = seeds[int(rng.bounded(seeds.size()))];
        const int edits = int(rng.bounded(4));
        for (int e = 0; e < edits && !s.isEmpty(); ++e) {
            const int at = int(rng.bounded(s.size()));
            switch (rng.bounded(4)) {
            case 0: s[at] = char(rng.bounded(256)); break;
            case 1: s.remove(at, int(rng.bounded(8))); break;
            case 2: s.insert(at, QByteArray(int(rng.bounded(64)), char(rng.bounded(256)))); break;
            default: s.insert(at, s.mid(0, int(rng.bounded(s.size())))); break;
            }
        }
        // Now and then a long run with no empty line at all.
        if (rng.bounded(5000) == 0)
            s += QByteArray(70000, 'q');
        reader.Feed(s);
        peak = std::max(peak, reader.Buffered());
    }
    EXPECT_GT(blocks, 100000);
    EXPECT_LE(peak, AmiStreamReader::kBufferCap + 70000 + 1024);
}

} // namespace
