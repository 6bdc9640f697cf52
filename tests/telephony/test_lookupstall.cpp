// The caller's look-up when the database server stalls, goes, or answers late, as an office
// meets it: the calls come from the scripted exchange over a real socket, the database is a
// copy on the test server reached through a loopback proxy that holds every byte (a server
// that stops answering) or cuts every connection and leaves new ones unanswered (a server gone
// from the network). The window's thread is watched by a 50 ms ticker: the longest gap between
// two ticks is how long it left the user without an answer.
#include "telephony/ami/Unamilink.h"
#include "telephony/engine/Unctilog.h"

#include "AmiPeer.h"
#include "AmiPeerProcess.h"
#include "CtiFixture.h"
#include "RecordingNotices.h"
#include "ServerProxy.h"
#include "TestSupport.h"
#include "core/data/Undatanotice.h"
#include "core/data/Unrowwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QSemaphore>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

constexpr const char *kCaller = "01012345678";
constexpr const char *kCallerShown = "010)1234-5678";

class LookupBehindProxy : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        if (HasFatalFailure() || EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty()
            || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
            return;
        haveServer = true;
        serverDir = NewServerDataFolder();
        const QString file = ServerDatabaseCopy(serverDir);
        ASSERT_FALSE(file.isEmpty());
        ASSERT_NE(proxy.Start(), 0) << proxy.Errors().toStdString();
        SetDataNotifier(std::make_unique<RecordingNotices>(notices));
        Dm->DisconnectDatabase();
        folder->WriteFile("system/Tarnwick.ini", ServerDatabaseSettings(QStringLiteral("127.0.0.1/%1").arg(proxy.Port()), serverDir));
        ASSERT_TRUE(Dm->ConnectDatabase(false)) << Dm->LastConnectError.toStdString();
        {
            QSqlQuery q = Dm->fqrTemp();
            q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE) VALUES ('addr-1', 'admin', 'HQ', ?, ?, ?)");
            q.addBindValue(U("홍길동"));
            q.addBindValue(U("한국상사"));
            q.addBindValue(QString::fromLatin1(kCallerShown));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        CtiSettings &cti = Dm->CtiSettings;
        cti.device_offset = 16;
        cti.cti_mypbx_ip = "127.0.0.1";
        cti.cti_mypbx_port = peer.Port();
        cti.cti_mypbx_id = "admin";
        cti.cti_mypbx_pwd = "mirabelt";
        cti.cti_keyphoneno = "201";
        cti.cti_popup_mode = 1;
        SmsSettings &sms = Dm->SmsSettings;
        sms.autosend_callring.flag = 0;
        sms.autosend_callafter.flag = 0;
        sms.autosend_ringafter.flag = 0;
        Forms()->frmListdata = &list;
        link = std::make_unique<TAmiLink>();
        link->Events = &CtiEngine();
        link->ConnectIntervalMs = 100;
        link->Start();
        ASSERT_TRUE(peer.WaitLoggedIn(1));
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
        // A first ring while the server answers: the look-up's connection is open and warm.
        Ring("700");
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewManinfo>().size() == 1; }, 10000));
        ASSERT_TRUE(Dm->RowWriter().Flush(10000));
        CloseAllPopups();
    }
    void TearDown() override
    {
        proxy.Command("resume");
        link.reset();
        CtiDatabaseTest::TearDown();
        SetDataNotifier(nullptr);
        if (!serverDir.isEmpty())
            QDir(serverDir).removeRecursively();
    }
    void Ring(const char *uid, const char *caller = kCaller)
    {
        ASSERT_TRUE(peer.Play("answered", 2, QStringLiteral("uid=%1 caller=%2").arg(uid, caller))) << peer.errors.toStdString();
    }
    // NAME and ADDROID of the call's row on the server, or "(no row)".
    QString ServerRow(const QString &sid)
    {
        QSqlQuery q(Dm->fdbAddr);
        q.prepare("SELECT TRIM(COALESCE(NAME, '')) || ' ' || TRIM(COALESCE(ADDROID, '')) FROM CTI WHERE CALLERSID = ?");
        q.addBindValue(sid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("(no row)");
    }

    bool haveServer = false;
    QString serverDir;
    QStringList notices;
    ServerProxy proxy;
    FakeContactList list;
    AmiPeerProcess peer{2};
    std::unique_ptr<TAmiLink> link;
};

// The server gone from the network: every connection cut, and a new one taken and never
// answered. The ring that meets the cut fails its look-up; every ring after it still comes up
// at once with its number (the look-up's connection is opened again behind the pop-up, never
// waited for on the window's thread).
TEST_F(LookupBehindProxy, RingsAfterAFailedLookupWaitNoLongerThanTheShortWait)
{
    if (!haveServer)
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    ASSERT_TRUE(proxy.Command("vanish"));
    int n = 0;
    for (const char *uid : {"720", "721", "722"}) {
        SCOPED_TRACE(uid);
        ++n;
        WindowTicker ticker;
        QElapsedTimer clock;
        clock.start();
        Ring(uid);
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewNoManinfo>().size() == 1; }, 5000))
            << "ring " << n << ": no pop-up";
        EXPECT_EQ(Open<TfrmCtiViewNoManinfo>()[0]->mmledTel->text(), QLatin1String(kCallerShown));
        EXPECT_LE(ticker.Longest(), 1000) << "ring " << n << ": the window did not answer for " << ticker.Longest() << " ms";
        // The look-up's answer (a failure) or its stall, before the next ring.
        QTest::qWait(300);
        CloseAllPopups();
    }
}

struct LateCase
{
    const char *what;
    bool listOpen;  // the contact list open: the large pop-ups; else the small notice
    bool closeByHand;  // the first pop-up closed by the user, else by its own time
};

void PrintTo(const LateCase &c, std::ostream *os)
{
    *os << c.what;
}

class LateAnswer : public LookupBehindProxy, public ::testing::WithParamInterface<LateCase>
{
};

// The look-up answers after the number's pop-up has gone (its time ran out, or the user
// closed it): the caller's name is shown all the same, while the ring is the last one.
TEST_P(LateAnswer, ShowsTheCallerWhenTheFirstPopupHasClosed)
{
    if (!haveServer)
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const LateCase &c = GetParam();
    Dm->CtiSettings.view_time = 1;
    if (!c.listOpen)
        Forms()->frmListdata = nullptr;
    // The look-up held back on its thread, as a busy PC or a slow server holds it.
    const auto held = std::make_shared<QSemaphore>();
    const auto started = std::make_shared<QSemaphore>();
    struct Release
    {
        QSemaphore &s;
        ~Release() { s.release(); }
    } release{*held};
    StartOnLookupThread([held, started](const QSqlDatabase &, CallerAnswer &answer) {
        started->release();
        held->acquire();
        answer.reached = true;
    });
    ASSERT_TRUE(started->tryAcquire(1, 10000));
    Ring("730");
    QWidget *first = nullptr;
    if (c.listOpen) {
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewNoManinfo>().size() == 1; }, 5000));
        EXPECT_EQ(Open<TfrmCtiViewNoManinfo>()[0]->labName->text(), U("찾는 중"));
        first = Open<TfrmCtiViewNoManinfo>()[0];
    } else {
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiCallmini>().size() == 1; }, 5000));
        first = Open<TfrmCtiCallmini>()[0];
    }
    if (c.closeByHand) {
        if (auto *notice = qobject_cast<TfrmCtiCallmini *>(first))
            notice->sbClose->click();
        else
            Open<TfrmCtiViewNoManinfo>()[0]->bcmdCancel->click();
    }
    if (c.listOpen)
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TCtiPopup>().isEmpty(); }, 5000)) << "the pop-up did not close";
    else
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiCallmini>().isEmpty(); }, 5000)) << "the notice did not close";
    held->release();
    if (c.listOpen) {
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewManinfo>().size() == 1; }, 10000)) << c.what;
        EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
    } else {
        ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiCallmini>().size() == 1; }, 10000)) << c.what;
        EXPECT_EQ(Open<TfrmCtiCallmini>()[0]->labName->text(), U("홍길동"));
    }
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return ServerRow("730.1") == U("홍길동 addr-1"); }, 10000))
        << ServerRow("730.1").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Closed, LateAnswer,
                         ::testing::Values(LateCase{"pop-up closed by its time", true, false},
                                           LateCase{"pop-up closed by hand", true, true},
                                           LateCase{"notice closed by hand", false, true}),
                         NameFromWhat());

// A ring's pop-ups are built once and shown again: the known caller's window of the second
// ring is the first ring's, and no ring leaves a window behind.
TEST_F(LookupBehindProxy, RingsShowThePopupsBuiltAheadAgain)
{
    if (!haveServer)
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    PrepareCallerPopups();
    const auto popups = [] {
        int n = 0;
        for (QWidget *w : QApplication::topLevelWidgets())
            n += qobject_cast<TCtiPopup *>(w) ? 1 : 0;
        return n;
    };
    const int built = popups();
    EXPECT_EQ(built, 2) << "one known-caller and one unregistered-number pop-up, built ahead";
    QPointer<TfrmCtiViewManinfo> firstKnown;
    QPointer<TfrmCtiViewNoManinfo> firstUnknown;
    int i = 0;
    for (const char *caller : {kCaller, "0215881234", kCaller, "0215881234", kCaller}) {
        const QByteArray uid = QByteArray::number(740 + i++);
        Ring(uid.constData(), caller);
        const bool known = QByteArray(caller) == kCaller;
        if (known) {
            ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewManinfo>().size() == 1; }, 10000)) << caller;
            if (!firstKnown)
                firstKnown = Open<TfrmCtiViewManinfo>()[0];
            EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0], firstKnown.data());
        } else {
            ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewNoManinfo>().size() == 1; }, 10000)) << caller;
            if (!firstUnknown)
                firstUnknown = Open<TfrmCtiViewNoManinfo>()[0];
            EXPECT_EQ(Open<TfrmCtiViewNoManinfo>()[0], firstUnknown.data());
            EXPECT_EQ(Open<TfrmCtiViewNoManinfo>()[0]->labName->text(), U("미등록자"));
        }
        CloseAllPopups();
        EXPECT_EQ(popups(), built) << "ring " << i;
    }
    ASSERT_TRUE(firstKnown);
    EXPECT_TRUE(firstKnown->labEtc_number->isHidden());
}

// A call whose caller could not be looked up because the server was gone (refused, or gone
// from the network) is named once the server is back: its row, written then, names the
// contact, not 미확인 for good. Rung and dialled out, both ways of the server going, two calls
// in one outage, and the server back while the call still goes on (its hang-up after it).
struct GoneCase
{
    const char *what;
    const char *calls;   // the calls in the outage, in order: 'r' the contact rings, 'd' the own extension dials it
    const char *command; // how the server goes
    bool backMidCall;    // the server is back between the answer (or the dial) and the hang-up
    int outageMs = 500;  // how long the server stays away once the rows wait for it
};

void PrintTo(const GoneCase &c, std::ostream *os)
{
    *os << c.what;
}

class CallWhileTheServerIsGone : public LookupBehindProxy, public ::testing::WithParamInterface<GoneCase>
{
protected:
    // The rows of one call, read on the server itself past the proxy: "NAME ADDROID SUBAL" each,
    // and whether its end came after its start (the hang-up's time reached the row).
    QStringList CallRows(const QString &uid, bool *endedLater = nullptr)
    {
        QStringList rows;
        {
            QSqlDatabase direct = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + serverDir + "/tarnwickdb.fdb",
                                                   "lookup-direct");
            QSqlQuery q(direct);
            q.prepare("SELECT TRIM(COALESCE(NAME, '')) || ' ' || TRIM(COALESCE(ADDROID, '')) || ' ' || TRIM(SUBAL), "
                      "CSTIME, CETIME FROM CTI WHERE CALLERSID STARTING WITH ? OR CALLEESID STARTING WITH ? ORDER BY OID");
            q.addBindValue(uid + ".");
            q.addBindValue(uid + ".");
            if (q.exec()) {
                while (q.next()) {
                    rows << q.value(0).toString();
                    if (endedLater)
                        *endedLater = q.value(2).toString() > q.value(1).toString();
                }
            }
            q.finish();
            direct.close();
        }
        QSqlDatabase::removeDatabase("lookup-direct");
        return rows;
    }
    void Play(char kind, const QString &uid, const char *part)
    {
        const QString cut = part ? QStringLiteral(" %1=talk").arg(QLatin1String(part)) : QString();
        if (kind == 'd')
            ASSERT_TRUE(peer.Play("trunk-out", 2, QStringLiteral("uid=%1 number=%2%3").arg(uid, QLatin1String(kCaller), cut)))
                << peer.errors.toStdString();
        else
            ASSERT_TRUE(peer.Play("answered", 2, QStringLiteral("uid=%1 caller=%2%3").arg(uid, QLatin1String(kCaller), cut)))
                << peer.errors.toStdString();
    }
};

TEST_P(CallWhileTheServerIsGone, NamesItsContactOnceTheServerIsBack)
{
    if (!haveServer)
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const GoneCase &c = GetParam();
    const QByteArray calls(c.calls);
    const auto uidOf = [](int i) { return QString::number(760 + i); };
    ASSERT_TRUE(proxy.Command(c.command));
    for (int i = 0; i < calls.size(); ++i) {
        Play(calls[i], uidOf(i), c.backMidCall ? "upto" : nullptr);
        CloseAllPopups();
    }
    // The calls' rows wait in the writer for the server.
    ASSERT_TRUE(AmiPeer::WaitFor([] { return Dm->RowWriter().Pending() > 0; }, 10000));
    QTest::qWait(c.outageMs); // the look-ups' failures come in meanwhile
    ASSERT_TRUE(proxy.Command("resume"));
    if (c.backMidCall) {
        // The calls go on past a second, so that an end written by the hang-up tells from the start.
        QTest::qWait(1200);
        for (int i = 0; i < calls.size(); ++i)
            Play(calls[i], uidOf(i), "after");
    }
    for (int i = 0; i < calls.size(); ++i) {
        SCOPED_TRACE(uidOf(i).toStdString());
        const QString wanted = U("홍길동 addr-1 %1").arg(calls[i] == 'd' ? U("걸기") : U("수신"));
        EXPECT_TRUE(AmiPeer::WaitFor([&] { return CallRows(uidOf(i)) == QStringList{wanted}; }, 60000))
            << c.what << ": call " << i + 1 << " has " << CallRows(uidOf(i)).join(" / ").toStdString();
        if (c.backMidCall) {
            bool endedLater = false;
            EXPECT_TRUE(AmiPeer::WaitFor([&] { CallRows(uidOf(i), &endedLater); return endedLater; }, 30000))
                << c.what << ": call " << i + 1 << "'s hang-up did not reach its row";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Ways, CallWhileTheServerIsGone,
                         ::testing::Values(GoneCase{"rung server refuses", "r", "refuse", false},
                                           GoneCase{"rung server gone from the network", "r", "vanish", false},
                                           GoneCase{"dialled out server refuses", "d", "refuse", false},
                                           GoneCase{"dialled out server gone from the network", "d", "vanish", false},
                                           GoneCase{"rung and dialled server gone from the network", "rd", "vanish", false},
                                           GoneCase{"dialled and rung server refuses", "dr", "refuse", false},
                                           GoneCase{"dialled out back before the hang-up", "d", "vanish", true},
                                           GoneCase{"rung back before the hang-up", "r", "vanish", true},
                                           GoneCase{"dialled out server stalls", "d", "hold", false},
                                           GoneCase{"dialled out server gone from the network for 20 s", "d", "vanish", false, 20000},
                                           GoneCase{"rung and dialled server gone for 20 s back before the hang-ups", "rd", "vanish", true, 20000}),
                         NameFromWhat());

} // namespace
