// The desk IP phone's recording while the database server stalls: the phone rings, is taken up
// and the call recorded (by the panel's "녹취" or automatically) while the server answers
// nothing. The window keeps answering; once the server is back, the call's row holds the
// recording and the caller, whether the call had a row of its own, had none, or had one the
// link never wrote (a row of an earlier run under the same call id). The phone is the scripted
// one over real UDP; the database is a copy on the test server reached through a loopback proxy
// that holds every byte. The window's thread is watched by a 50 ms ticker.
#include "telephony/engine/Unctilog.h"
#include "telephony/ipphone/Unipphonepanel.h"

#include "CtiFixture.h"
#include "PhoneLinkFixture.h"
#include "RecordingNotices.h"
#include "ServerProxy.h"
#include "TestSupport.h"
#include "core/data/Undatanotice.h"
#include "core/data/Unrowwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <memory>

namespace {

constexpr const char *kCaller = "01012345678";

enum class CallRow
{
    Own,     // the ring wrote the call's row
    None,    // rows of rings are not kept: the recording writes one
    Earlier, // a row of the call id the link never handed over (an earlier run's)
};

struct HeldCase
{
    const char *what;
    CallRow row;
    bool automatic;    // recorded by the automatic recording after the answer, else by the panel's button
    bool answerHeld;   // the phone is taken up while the server is held, too
};

void PrintTo(const HeldCase &c, std::ostream *os)
{
    *os << c.what;
}

class PhoneRecordingHeldServer : public CtiDatabaseTest, public PhoneLinkFixture,
                                 public ::testing::WithParamInterface<HeldCase>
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
        ASSERT_FALSE(ServerDatabaseCopy(serverDir).isEmpty());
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
            q.addBindValue(QStringLiteral("010-1234-5678"));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
        StartPhoneLink();
        ASSERT_TRUE(Registered());
        panel = std::make_unique<TPhonePanel>(link.get());
    }
    void TearDown() override
    {
        proxy.Command("resume");
        panel.reset();
        if (link)
            StopPhoneLink();
        CtiDatabaseTest::TearDown();
        SetDataNotifier(nullptr);
        if (!serverDir.isEmpty())
            QDir(serverDir).removeRecursively();
    }
    // "GUBUN|RECFILE|NAME|ADDROID" of each row of the call id on the server, oldest first.
    QStringList ServerRows(const QString &sid)
    {
        QSqlQuery q(Dm->fdbAddr);
        q.prepare("SELECT TRIM(GUBUN) || '|' || TRIM(RECFILE) || '|' || TRIM(NAME) || '|' || TRIM(ADDROID) FROM CTI "
                  "WHERE CALLERSID = ? OR CALLEESID = ? ORDER BY CSTIME, OID");
        q.addBindValue(sid);
        q.addBindValue(sid);
        QStringList rows;
        if (!q.exec())
            return {q.lastError().text()};
        while (q.next())
            rows << q.value(0).toString();
        return rows;
    }

    bool haveServer = false;
    QString serverDir;
    QStringList notices;
    ServerProxy proxy;
    std::unique_ptr<TPhonePanel> panel;
};

TEST_P(PhoneRecordingHeldServer, WindowAnswersAndTheRowHoldsTheRecordingAndTheCallerOnceTheServerIsBack)
{
    if (!haveServer)
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const HeldCase &c = GetParam();
    const QString sid = QStringLiteral("held-rec-01");
    CtiSettings &cti = Dm->CtiSettings;
    cti.is_info_save = c.row == CallRow::Own ? 1 : 0;
    if (c.automatic) {
        cti.auto_recording = 1;
        cti.voip_moimstone_auto_recording_skiptime = QStringLiteral("1");
    }
    if (c.row == CallRow::Earlier) {
        // Written under the call id before this run: the phone counts its ids anew after a restart.
        QSqlQuery q = Dm->fqrTemp();
        q.prepare("INSERT INTO CTI (OID, USERID, SUBAL, GUBUN, TELNO, CSTIME, CETIME, CALLERSID, CALLEESID, NAME, ADDROID, RECFILE) "
                  "VALUES ('earlier-row', 'admin', ?, '', ?, ?, ?, ?, ?, '', '', '')");
        const QString start = clock->Now().addSecs(-30).toString("yyyy-MM-dd HH:mm:ss");
        q.addBindValue(U("수신"));
        q.addBindValue(QStringLiteral("010-1234-5678"));
        q.addBindValue(start);
        q.addBindValue(start);
        q.addBindValue(sid);
        q.addBindValue(sid);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    }
    // The ring while the server answers: the look-up's connection is open and warm.
    PhoneRings(QString::fromLatin1(kCaller), sid);
    if (!c.answerHeld)
        Say("TALK", QString(), sid);
    ASSERT_TRUE(Dm->RowWriter().Flush(10000));

    WindowTicker ticker;
    ASSERT_TRUE(proxy.Command("hold"));
    if (c.answerHeld)
        Say("TALK", QString(), sid);
    if (c.automatic)
        RunClock(1200);
    else
        panel->sbRecord->click();
    ASSERT_TRUE(PhonePeer::WaitFor([this] { return !peer->Requests("RECORD").isEmpty(); }, 5000)) << c.what;
    const QString base = link->State.recordingBase;
    EXPECT_FALSE(base.isEmpty());
    // The call goes on and ends while the server is still held.
    QTest::qWait(1500);
    Say("DISCONNECT", QString(), sid);
    EXPECT_LE(ticker.Longest(), 1000) << c.what << ": the window did not answer for " << ticker.Longest() << " ms";
    ASSERT_TRUE(proxy.Command("resume"));

    // One row: the call's own, marked recorded (a ring's row named its caller at the ring; an
    // earlier run's row keeps what it had), or the recording's, named by the late look-up.
    const QStringList want{c.row == CallRow::Earlier ? U("녹취|") + base + QStringLiteral("||")
                                                     : U("녹취|") + base + U("|홍길동|addr-1")};
    ASSERT_TRUE(PhonePeer::WaitFor([&] { return ServerRows(sid) == want; }, 30000))
        << c.what << ": " << ServerRows(sid).join(" / ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Table, PhoneRecordingHeldServer,
    ::testing::Values(HeldCase{"own row, recorded by hand", CallRow::Own, false, false},
                      HeldCase{"own row, recorded automatically", CallRow::Own, true, true},
                      HeldCase{"no row, recorded by hand", CallRow::None, false, false},
                      HeldCase{"no row, recorded automatically", CallRow::None, true, true},
                      HeldCase{"earlier run's row, recorded by hand", CallRow::Earlier, false, true}),
    NameFromWhat());

} // namespace
