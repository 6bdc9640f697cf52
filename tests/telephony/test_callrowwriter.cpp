// A ring's row is written by the call rows' writer, on a connection and a thread of its own:
// the pop-up comes up while the database still keeps the row waiting, the row and the
// updates that follow it land in the order they came, the queue is written out at logout and
// at the end of the program, and a row the database refuses reaches the failure dump.
//
// The database keeps a row waiting the way a busy office database does: another connection
// holds a lock the row's insert needs (a trigger of the test's database touches a row that
// the other connection has changed and not yet committed).
#include "core/data/Unrowwriter.h"
#include "core/services/OpenWindows.h"
#include "telephony/engine/Unctilog.h"

#include "CtiFixture.h"

#include <QDateTime>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>

namespace {

const char *const kKnown = "01012345678";
const char *const kKnownShown = "010)1234-5678";

// Another connection that holds the lock row changed until told to let go (or, so that a
// program that waits for the lock cannot hang the test for good, until `safetyMs` passed).
class LockHolder
{
public:
    LockHolder(const QString &dbPath, int safetyMs) : dbPath_(dbPath), safetyMs_(safetyMs)
    {
        thread_ = QThread::create([this] { Run(); });
        thread_->start();
        std::unique_lock lock(m_);
        cv_.wait(lock, [this] { return state_ != State::Starting; });
    }
    ~LockHolder()
    {
        Release();
        thread_->wait();
        delete thread_;
    }
    bool Holding() const { return state_ == State::Holding; }
    bool Failed() const { return state_ == State::Failed; }
    void Release()
    {
        std::lock_guard lock(m_);
        release_ = true;
        cv_.notify_all();
    }

private:
    enum class State { Starting, Holding, Released, Failed };
    void Run()
    {
        const QString name = QStringLiteral("lock-holder");
        {
            QSqlDatabase db = OpenTestDatabase(dbPath_, name);
            QSqlQuery q(db);
            const bool held = db.isOpen() && db.transaction() && q.exec(QStringLiteral("UPDATE LOCKROW SET ID = ID + 1"));
            {
                std::unique_lock lock(m_);
                state_ = held ? State::Holding : State::Failed;
                cv_.notify_all();
                cv_.wait_for(lock, std::chrono::milliseconds(safetyMs_), [this] { return release_; });
                state_ = held ? State::Released : State::Failed;
            }
            q.finish();
            if (held)
                db.rollback();
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
    QString dbPath_;
    int safetyMs_;
    QThread *thread_ = nullptr;
    std::mutex m_;
    std::condition_variable cv_;
    std::atomic<State> state_{State::Starting};
    bool release_ = false;
};

class CallRowWriterTest : public CtiDatabaseTest
{
protected:
    void SetUp() override
    {
        CtiDatabaseTest::SetUp();
        if (HasFatalFailure())
            return;
        Exec("CREATE TABLE LOCKROW (ID INTEGER)");
        Exec("INSERT INTO LOCKROW (ID) VALUES (0)");
        Exec("CREATE EXCEPTION CTI_REFUSED 'this number is refused'");
        Exec("CREATE TRIGGER CTI_WAIT FOR CTI BEFORE INSERT AS BEGIN "
             "UPDATE LOCKROW SET ID = ID + 1; "
             "IF (NEW.CALLERSID STARTING WITH 'refused') THEN EXCEPTION CTI_REFUSED; END");
        AddContact("addr-1", U("홍길동"), U("한국상사"), U(kKnownShown));
        list = new FakeContactList;
        Forms()->frmListdata = list;
    }
    void TearDown() override
    {
        if (Dm)
            Forms()->frmListdata = nullptr;
        delete list;
        CtiDatabaseTest::TearDown();
    }

    static CtiEventRecord SidRing(const QString &number, const QString &sid)
    {
        CtiEventRecord e = Ring(number, QStringLiteral("201"));
        e.SetText(CtiField::caller_sid, sid);
        return e;
    }

    // The rows of a call id as another connection (the fixture's) reads them, without
    // waiting for the program's writer.
    QString Read(const QString &column, const QString &sid)
    {
        QSqlQuery q(db);
        q.prepare(QStringLiteral("SELECT %1 FROM CTI WHERE CALLERSID = ?").arg(column));
        q.addBindValue(sid);
        return q.exec() && q.next() ? q.value(0).toString() : QStringLiteral("<no row>");
    }

    FakeContactList *list = nullptr;
};

} // namespace

// The user's wait ends with the look-up: the pop-up is up while the row still waits for the
// database, and the result the exchange sends at once lands on that row once it is in.
TEST_F(CallRowWriterTest, PopupComesUpWhileTheRowWaitsAndItsResultFollowsIt)
{
    LockHolder holder(dbPath, 20000);
    ASSERT_TRUE(holder.Holding());
    OnCtiRing(nullptr, SidRing(kKnown, "1700.1"));
    SetCallResultBySid("1700.1", U("통화"));
    const bool stillHeld = holder.Holding();
    ASSERT_EQ(Open<TfrmCtiViewManinfo>().size(), 1);
    EXPECT_EQ(Open<TfrmCtiViewManinfo>()[0]->labName->text(), U("홍길동"));
    EXPECT_TRUE(stillHeld) << "the ring waited until the database let its row in";
    EXPECT_EQ(Read("NAME", "1700.1"), "<no row>") << "the lock did not hold the row back";

    holder.Release();
    ASSERT_TRUE(Dm->RowWriter().Flush());
    EXPECT_EQ(Read("NAME", "1700.1"), U("홍길동"));
    EXPECT_EQ(Read("GUBUN", "1700.1"), U("통화"));
    EXPECT_EQ(Read("TELNO", "1700.1"), U(kKnownShown));
}

// Rings, updates by key and the close of a call, handed over in a burst, all land: an
// update never runs before its row is in.
TEST_F(CallRowWriterTest, BurstOfRingsAndUpdatesLandsInOrder)
{
    LockHolder holder(dbPath, 20000);
    ASSERT_TRUE(holder.Holding());
    QStringList oids;
    for (int i = 0; i < 20; ++i) {
        CloseAllPopups();
        OnCtiRing(nullptr, SidRing(QStringLiteral("0101234%1").arg(1000 + i), QStringLiteral("1800.%1").arg(i)));
        oids << Dm->CurrentCallRecord.OID;
        SetCallResultByOid(Dm->CurrentCallRecord.OID, U("부재"));
        EndCallRow(Dm->CurrentCallRecord.OID, QStringLiteral("2030-01-01 00:00:00"));
    }
    EXPECT_GT(Dm->RowWriter().Pending(), 0);
    holder.Release();
    ASSERT_TRUE(Dm->RowWriter().Flush());
    for (int i = 0; i < 20; ++i) {
        SCOPED_TRACE(i);
        const QString sid = QStringLiteral("1800.%1").arg(i);
        EXPECT_EQ(Read("OID", sid), oids[i]);
        EXPECT_EQ(Read("GUBUN", sid), U("부재"));
        EXPECT_EQ(Read("CETIME", sid), "2030-01-01 00:00:00");
    }
}

// The queue is written out before the database is let go: at logout and when the program
// ends right after a ring.
TEST_F(CallRowWriterTest, QueueIsWrittenOutAtLogoutAndAtTheEnd)
{
    const struct
    {
        const char *what;
        bool end;
    } cases[] = {{"logout", false}, {"program end", true}};
    int n = 0;
    UserSettings saved;
    CtiSettings savedCti;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const QString sid = QStringLiteral("1900.%1").arg(n++);
        {
            LockHolder holder(dbPath, 20000);
            ASSERT_TRUE(holder.Holding());
            OnCtiRing(nullptr, SidRing(kKnown, sid));
            SetCallResultBySid(sid, U("통화"));
            CloseAllPopups();
            // The lock goes a little later, while the program is already closing.
            QThread *release = QThread::create([&holder] {
                QThread::msleep(300);
                holder.Release();
            });
            release->start();
            if (c.end) {
                saved = Dm->UserSettings;
                savedCti = Dm->CtiSettings;
                Forms()->frmListdata = nullptr;
                dm.reset();
            } else {
                Dm->DisconnectDatabase();
            }
            release->wait();
            delete release;
        }
        EXPECT_EQ(Read("NAME", sid), U("홍길동"));
        EXPECT_EQ(Read("GUBUN", sid), U("통화"));
        // Back as it was for the next case and the fixture's end.
        if (!Dm) {
            dm = std::make_unique<TDm>();
            Dm->connectErrorNotice = [] {};
            Dm->UserSettings = saved;
            Dm->CtiSettings = savedCti;
        }
        ASSERT_TRUE(Dm->ConnectDatabase(false));
        Forms()->frmListdata = list;
    }
}

// A row the database refuses (after a second try on a fresh connection) goes to the failure
// dump with the ring's event; the writer goes on with the next ring.
TEST_F(CallRowWriterTest, RefusedRowReachesTheFailureDumpAndTheNextRingIsWritten)
{
    Dm->UserSettings.IS_DEBUG_MODE = 1;
    QFile::remove(CtiLogPath(QStringLiteral("cti_trace.txt")));
    OnCtiRing(nullptr, SidRing(QStringLiteral("025550000"), "refused.2000.1"));
    OnCtiRing(nullptr, SidRing(kKnown, "2000.2"));
    ASSERT_TRUE(Dm->RowWriter().Flush());
    EXPECT_EQ(Read("NAME", "refused.2000.1"), "<no row>");
    EXPECT_EQ(Read("NAME", "2000.2"), U("홍길동"));
    QFile dump(CtiLogPath(QStringLiteral("cti_trace.txt")));
    ASSERT_TRUE(dump.open(QIODevice::ReadOnly));
    const QByteArray text = dump.readAll();
    const QByteArray rule("\r\n----------------------------\r\n");
    const qsizetype mark = text.lastIndexOf(rule);
    ASSERT_GE(mark, 0) << "no failure dump";
    // The event's 543 bytes follow the rule: the refused number and its call id.
    const QByteArray event = text.mid(mark + rule.size(), 543);
    EXPECT_TRUE(event.contains("025550000")) << event.toStdString();
    EXPECT_TRUE(event.contains("refused.2000.1"));
    EXPECT_FALSE(event.contains("2000.2"));
}
