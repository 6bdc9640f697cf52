// A ring while the database server stalls (its process held with SIGSTOP, as a server PC that
// stops answering looks from a client): the window keeps answering, the pop-up comes up at
// once with the number and says that the caller is being looked up, the caller's name
// follows once the server is back, and the call's row is in the table then. The ring comes
// from the scripted exchange over a real socket; the database is a copy on the test server.
#include "telephony/ami/Unamilink.h"
#include "telephony/engine/Unctilog.h"

#include "AmiPeer.h"
#include "AmiPeerProcess.h"
#include "CtiFixture.h"
#include "core/data/Unrowwriter.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <thread>

namespace {

// The test server's process, held and let go again. Whatever the test does, the server runs
// again when the holder ends, and at the latest `holdMs` after it was held: a program that
// waits on the server with its window's thread cannot keep it stopped.
class ServerHold
{
public:
    explicit ServerHold(qint64 pid) : pid_(pid) {}
    ~ServerHold() { Release(); }
    bool Hold(int holdMs)
    {
        if (pid_ <= 0 || ::kill(pid_t(pid_), SIGSTOP) != 0)
            return false;
        held_ = true;
        releaser_ = std::thread([this, holdMs] {
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(holdMs);
            while (!released_ && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            ::kill(pid_t(pid_), SIGCONT);
            released_ = true;
        });
        return true;
    }
    void Release()
    {
        if (!held_)
            return;
        released_ = true;
        if (releaser_.joinable())
            releaser_.join();
        ::kill(pid_t(pid_), SIGCONT);
        held_ = false;
    }
    bool Released() const { return released_; }

private:
    qint64 pid_;
    bool held_ = false;
    std::atomic<bool> released_{false};
    std::thread releaser_;
};

qint64 ServerPid()
{
    QFile f(QDir(EnvOrEmpty("TARNWICK_SERVER_STATE")).filePath(QStringLiteral("fbguard.pid")));
    return f.open(QIODevice::ReadOnly) ? f.readAll().trimmed().toLongLong() : 0;
}

struct StallCase
{
    const char *what;
    bool afterCallMessage; // the automatic message after the call (counts earlier calls at the ring)
    // How long the server is held: within the statement bound the look-up waits it out; past it
    // the look-up's connection is cut as lost, and the caller is looked for again once the
    // server is back.
    int holdMs;
};

void PrintTo(const StallCase &c, std::ostream *os)
{
    *os << c.what;
}

class RingDuringStall : public CtiDatabaseTest, public ::testing::WithParamInterface<StallCase>
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        if (HasFatalFailure() || EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty()
            || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty() || EnvOrEmpty("TARNWICK_SERVER_STATE").isEmpty())
            return;
        haveServer = true;
        serverDir = NewServerDataFolder();
        const QString file = ServerDatabaseCopy(serverDir);
        ASSERT_FALSE(file.isEmpty());
        // The data module on the server's copy.
        Dm->DisconnectDatabase();
        folder->WriteFile("system/Tarnwick.ini", ServerDatabaseSettings(EnvOrEmpty("TARNWICK_TEST_FB_HOST"), serverDir));
        ASSERT_TRUE(Dm->ConnectDatabase(false)) << Dm->LastConnectError.toStdString();
        {
            QSqlQuery q = Dm->fqrTemp();
            q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE) VALUES ('addr-1', 'admin', 'HQ', ?, ?, ?)");
            q.addBindValue(U("홍길동"));
            q.addBindValue(U("한국상사"));
            q.addBindValue(QStringLiteral("010)1234-5678"));
            ASSERT_TRUE(q.exec());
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
        sms.autosend_callafter.flag = GetParam().afterCallMessage ? 1 : 0;
        sms.autosend_ringafter.flag = 0;
        sms.autosend_already_seek_mode = 1;
        sms.autosend_already_seek_days = QStringLiteral("0");
        Forms()->frmListdata = &list;
        link = std::make_unique<TAmiLink>();
        link->Events = &CtiEngine();
        link->ConnectIntervalMs = 100;
        link->Start();
        ASSERT_TRUE(peer.WaitLoggedIn(1));
        ASSERT_TRUE(AmiPeer::WaitFor([&] { return link->IsLoggedIn(); }));
    }
    void TearDown() override
    {
        link.reset();
        CtiDatabaseTest::TearDown();
        if (!serverDir.isEmpty())
            QDir(serverDir).removeRecursively();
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
    FakeContactList list;
    AmiPeerProcess peer{2};
    std::unique_ptr<TAmiLink> link;
};

TEST_P(RingDuringStall, PopupComesAtOnceAndTheNameFollowsTheServer)
{
    if (!haveServer)
        GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
    const StallCase &c = GetParam();
    // A ring while the server answers: the look-up's own connection is open, the name at once.
    ASSERT_TRUE(peer.Play("answered", 2, "uid=800 caller=01012345678")) << peer.errors.toStdString();
    ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewManinfo>().size() == 1; }, 5000));
    EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
    ASSERT_TRUE(Dm->RowWriter().Flush(10000));
    CloseAllPopups();

    // The window's thread is watched by a 50 ms ticker; the longest gap between ticks is how
    // long it left the user without an answer.
    qint64 longestGap = 0;
    QElapsedTimer sinceTick;
    sinceTick.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        longestGap = std::max(longestGap, sinceTick.restart());
    });
    ticker.start(50);

    const int kHoldMs = c.holdMs;
    ServerHold hold(ServerPid());
    ASSERT_TRUE(hold.Hold(kHoldMs)) << "the test server's process could not be held";
    QElapsedTimer clock;
    clock.start();
    ASSERT_TRUE(peer.Play("answered", 2, "uid=900 caller=01012345678")) << peer.errors.toStdString();
    const bool popped = AmiPeer::WaitFor([] { return Open<TfrmCtiViewNoManinfo>().size() == 1; }, 3000);
    const qint64 popupMs = clock.elapsed();
    const bool stillHeld = !hold.Released();
    ASSERT_TRUE(popped) << c.what << ": no pop-up while the server was held";
    EXPECT_TRUE(stillHeld) << "the pop-up came only after the server was back (" << popupMs << " ms)";
    TfrmCtiViewNoManinfo *popup = Open<TfrmCtiViewNoManinfo>()[0];
    EXPECT_EQ(popup->mmledTel->text(), QStringLiteral("010)1234-5678"));
    EXPECT_EQ(popup->labName->text(), U("찾는 중"));
    // Past the notice's time the pop-up says the look-up is late.
    ASSERT_TRUE(AmiPeer::WaitFor([popup] { return popup->labMsg->text().contains(U("늦어")); }, 5000))
        << popup->labMsg->text().toStdString();

    ASSERT_TRUE(AmiPeer::WaitFor([&hold] { return hold.Released(); }, kHoldMs + 2000));
    ticker.stop();
    EXPECT_LE(longestGap, 2000) << c.what << ": the window did not answer for " << longestGap << " ms";

    // The server back: the caller's pop-up takes the number's place and the row is written
    // with the caller's name.
    ASSERT_TRUE(AmiPeer::WaitFor([] { return Open<TfrmCtiViewManinfo>().size() == 1; }, 30000)) << c.what;
    EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
    EXPECT_TRUE(Open<TfrmCtiViewNoManinfo>().isEmpty());
    ASSERT_TRUE(AmiPeer::WaitFor([&] { return ServerRow("900.1") == U("홍길동 addr-1"); }, 30000))
        << c.what << ": " << ServerRow("900.1").toStdString();
    if (c.afterCallMessage) {
        // Counted with the ring's own row: the second call of the number.
        EXPECT_TRUE(AmiPeer::WaitFor([] { return FirstCallWord() == QLatin1String("FOUND"); }, 10000))
            << FirstCallWord().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Messages, RingDuringStall,
                         ::testing::Values(StallCase{"automatic messages off", false, 6000},
                                           StallCase{"after-call message on", true, 6000},
                                           StallCase{"held past the statement bound", false, kStatementAnswerBoundMs + 8000}),
                         NameFromWhat());

} // namespace
