// A ring's row is written by the call rows' writer, on a connection and a thread of its own:
// the pop-up comes up while the database still keeps the row waiting, the row and the
// updates that follow it land in the order they came, the queue is written out at logout and
// at the end of the program, and a row the database refuses reaches the failure dump. The
// windows never wait for rows the database holds back, a row held at the end is kept and told
// of, and an insert sent again never writes its row twice.
//
// The database keeps a row waiting the way a busy office database does: another connection
// holds a lock the row's insert needs (a trigger of the test's database touches a row that
// the other connection has changed and not yet committed).
#include "core/data/Unrecordoid.h"
#include "core/data/Unrowwriter.h"
#include "core/services/OpenWindows.h"
#include "telephony/calllog/Unctilink.h"
#include "telephony/engine/Unctilog.h"
#include "telephony/engine/Unctirecords.h"

#include "CtiFixture.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTest>
#include <QThread>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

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
        // A call's row that takes no change: every update of it is refused, as a row a
        // damaged index or a full disk keeps as it is.
        Exec("CREATE TRIGGER CTI_STUCK FOR CTI BEFORE UPDATE AS BEGIN "
             "IF (OLD.CALLERSID STARTING WITH 'stuck') THEN EXCEPTION CTI_REFUSED; END");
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
    RingAndSettle(SidRing(kKnown, "1700.1"));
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
            RingAndSettle(SidRing(kKnown, sid));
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
    RingAndSettle(SidRing(QStringLiteral("025550000"), "refused.2000.1"));
    RingAndSettle(SidRing(kKnown, "2000.2"));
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

// What the window does with rows the database holds back: it reads the table as it is and
// leaves the rest to the writer, never waiting for it. Linking a contact's earlier calls
// reaches the ring's row once it is in; the IP phone's row look-up finds it on its way.
TEST_F(CallRowWriterTest, WindowsGoOnWhileTheDatabaseHoldsTheRows)
{
    LockHolder holder(dbPath, 20000);
    ASSERT_TRUE(holder.Holding());
    OnCtiRing(nullptr, SidRing(QStringLiteral("0311112222"), "2100.1"));
    const QString oid = Dm->CurrentCallRecord.OID;
    ASSERT_FALSE(oid.isEmpty());

    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(QueuedCallRowOid(QStringLiteral("2100.1")), oid);
    EXPECT_EQ(LinkCallsOn(Dm->fdbAddr_update, QStringLiteral("addr-9"), U("김새로"), U("새로상사"),
                          {Dm->CurrentCallRecord.TELNO}),
              0);
    EXPECT_LE(clock.elapsed(), 3000) << "the link waited for the held row";
    EXPECT_TRUE(holder.Holding());

    holder.Release();
    ASSERT_TRUE(Dm->RowWriter().Flush());
    EXPECT_EQ(Read("ADDROID", "2100.1"), QStringLiteral("addr-9")) << "the row written later was not linked";
    EXPECT_EQ(Read("NAME", "2100.1"), U("김새로"));
    EXPECT_TRUE(QueuedCallRowOid(QStringLiteral("2100.1")).isEmpty());
}

// The end of the program while the database holds a row: the writer's object goes within its
// bound, the row is kept in the file of unwritten rows, the thread (let go) finishes its
// statement later without touching the object, and the next start tells the user how many
// rows were kept and where.
TEST_F(CallRowWriterTest, EndWhileARowIsHeldKeepsTheRowAndTellsAtTheNextStart)
{
    QFile::remove(CtiLogPath(kUnwrittenCallRowsFile));
    QFile::remove(CtiLogPath(kUnwrittenCallRowsCountFile));
    LockHolder holder(dbPath, 60000);
    ASSERT_TRUE(holder.Holding());
    // One call with the updates that follow its ring (its result by its call id, its end by
    // its row key): the notice counts the call, not the statements kept.
    OnCtiRing(nullptr, SidRing(kKnown, "2200.1"));
    const QString first = Dm->CurrentCallRecord.OID;
    EXPECT_TRUE(SetCallResultBySid(QStringLiteral("2200.1"), U("부재중")));
    EXPECT_TRUE(EndCallRow(first, QStringLiteral("10:00:05")));
    CloseAllPopups();
    Forms()->frmListdata = nullptr;
    const UserSettings saved = Dm->UserSettings;
    const CtiSettings savedCti = Dm->CtiSettings;
    QElapsedTimer clock;
    clock.start();
    dm.reset();
    const qint64 endMs = clock.elapsed();
    EXPECT_LE(endMs, TRowWriter::kDrainMs + TRowWriter::kEndWaitMs + 3000);
    // The held statement returns to a thread whose object is gone.
    holder.Release();
    QThread::msleep(500);

    QFile kept(CtiLogPath(kUnwrittenCallRowsFile));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly)) << "the held row was not kept";
    EXPECT_TRUE(kept.readAll().contains("2200.1"));

    dm = std::make_unique<TDm>();
    Dm->connectErrorNotice = [] {};
    Dm->UserSettings = saved;
    Dm->CtiSettings = savedCti;
    ASSERT_TRUE(Dm->ConnectDatabase(false));
    Forms()->frmListdata = list;
    messages.clear();
    Telephony().StartCti();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }, 3000)) << "nothing told at the next start";
    EXPECT_TRUE(messages.last().contains(U("통화 기록 1건"))) << messages.last().toStdString();
    EXPECT_TRUE(messages.last().contains(QDir::toNativeSeparators(CtiLogPath(kUnwrittenCallRowsFile))))
        << messages.last().toStdString();
    Telephony().StopCti();
    // Told once.
    messages.clear();
    Telephony().StartCti();
    QTest::qWait(200);
    EXPECT_TRUE(messages.isEmpty());
    Telephony().StopCti();
}

// The notice of unwritten rows counts calls, not statements: a call's ring, its result by its
// call id, its answer and end by its row key, and its recording row are one call, whether its
// insert was kept with them or written before them; two calls on one extension are two; a
// count an earlier version left still counts. The database refuses the rows here (an update
// of a "stuck" call's row, an insert of a "refused" one), so each write is given up at once.
TEST_F(CallRowWriterTest, UnwrittenNoticeCountsCallsNotStatements)
{
    struct Ring
    {
        const char *sid;
        bool answered;  // its answer, result and end are written by its row key
        bool byCallId;  // its results by its call id
        bool recording; // a recording row of the call, refused
    };
    const struct
    {
        const char *what;
        std::vector<Ring> rings;
        const char *earlierCount; // a count file left by an earlier version
        int calls;
    } cases[] = {
        {"one call whose every change is refused", {{"stuck-1", true, true, false}}, nullptr, 1},
        {"one call, only its results by call id refused", {{"stuck-2", false, true, false}}, nullptr, 1},
        {"two calls on one extension", {{"stuck-3a", true, true, false}, {"stuck-3b", true, false, false}}, nullptr, 2},
        {"a call and its recording row", {{"stuck-4", true, false, true}}, nullptr, 1},
        {"a call after an earlier version's count", {{"stuck-5", true, true, false}}, "3", 4},
    };
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(CtiLogPath(kUnwrittenCallRowsFile));
        QFile::remove(CtiLogPath(kUnwrittenCallRowsCountFile));
        if (c.earlierCount) {
            QFile earlier(CtiLogPath(kUnwrittenCallRowsCountFile));
            ASSERT_TRUE(earlier.open(QIODevice::WriteOnly));
            earlier.write(c.earlierCount);
        }
        for (const Ring &r : c.rings) {
            // The second ring comes while the first call's pop-up is up (call waiting).
            OnCtiRing(nullptr, SidRing(QStringLiteral("0102222%1").arg(1000 + n++), QString::fromLatin1(r.sid)));
        }
        // The rows are written once the caller's look-up has answered.
        QStringList oids;
        for (const Ring &r : c.rings) {
            const QString sid = QString::fromLatin1(r.sid);
            ASSERT_TRUE(QTest::qWaitFor([&] { return Read("OID", sid) != QStringLiteral("<no row>"); }, 10000))
                << "the ring's row was not written: " << r.sid;
            oids << Read("OID", sid);
        }
        for (int i = 0; i < int(c.rings.size()); ++i) {
            const Ring &r = c.rings[size_t(i)];
            if (r.byCallId) {
                // A result, then the one that corrects it.
                EXPECT_TRUE(SetCallResultBySid(QString::fromLatin1(r.sid), U("부재중")));
                EXPECT_TRUE(SetCallResultBySid(QString::fromLatin1(r.sid), U("통화")));
            }
            if (r.answered) {
                EXPECT_TRUE(AnswerCallRow(oids[i], QStringLiteral("2030-01-01 10:00:00")));
                EXPECT_TRUE(SetCallRowResult(oids[i], U("통화"), QStringLiteral("2030-01-01 10:00:30")));
                EXPECT_TRUE(EndCallRow(oids[i], QStringLiteral("2030-01-01 10:00:31")));
            }
            if (r.recording) {
                CurrentCallRecord recording = Dm->CurrentCallRecord;
                recording.OID = NewRecordOid();
                recording.CIDOID = oids[i];
                recording.CALLERSID = QStringLiteral("refused-") + QString::fromLatin1(r.sid);
                EXPECT_TRUE(WriteCallLog(recording, kCallLogRecording));
                EXPECT_TRUE(SetCallResultByOid(oids[i], U("녹취")));
            }
        }
        ASSERT_TRUE(Dm->RowWriter().Flush());
        CloseAllPopups();
        messages.clear();
        // The next start (it reads the link's settings anew: the test's are put back after it).
        const CtiSettings saved = Dm->CtiSettings;
        Telephony().StartCti();
        ASSERT_TRUE(QTest::qWaitFor([this] { return !messages.isEmpty(); }, 3000)) << "nothing told";
        EXPECT_TRUE(messages.last().contains(U("통화 기록 %1건").arg(c.calls))) << messages.last().toStdString();
        Telephony().StopCti();
        Dm->CtiSettings = saved;
    }
}

// An insert sent again after the network lost the server's answer finds its row committed:
// the row of its key with its call id, number, start and user is its own, and no second row
// is written under the spare key. A row of the key that holds another call still gives way.
TEST_F(CtiDatabaseTest, InsertSentAgainFindsItsCommittedRow)
{
    const struct
    {
        const char *what;
        const char *committedSid; // the call id of the row already under the key
        int ownRows;              // rows of the call afterwards
        bool keyKept;
    } cases[] = {
        {"the server committed it before the answer was lost", "2300.1", 1, true},
        {"another call's row holds the key", "other.1", 1, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Exec("DELETE FROM CTI");
        const QString sid = QStringLiteral("2300.1");
        CurrentCallRecord record;
        // The committed row must carry the start the insert stamps (whole seconds): a case
        // that straddles a second is run again.
        bool same = false;
        for (int attempt = 0; attempt < 5 && !same; ++attempt) {
            Exec("DELETE FROM CTI");
            NewCallRecord(record, U("수신"));
            record.TELNO = QStringLiteral("010)2222-3333");
            record.CALLERSID = sid;
            const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
            Exec(QStringLiteral("INSERT INTO CTI (OID, USERID, TELNO, CALLERSID, CSTIME) VALUES (?, ?, ?, ?, ?)"),
                 {record.OID, Dm->UserSettings.user_id.isNull() ? QStringLiteral("") : Dm->UserSettings.user_id, record.TELNO, QString::fromLatin1(c.committedSid), stamp});
            ASSERT_TRUE(WriteCallLog(record, kCallLogInsert));
            ASSERT_TRUE(Dm->RowWriter().Flush());
            same = record.CSTIME == stamp;
        }
        ASSERT_TRUE(same);
        EXPECT_EQ(Rows(QStringLiteral("CALLERSID = ?"), {sid}), c.ownRows);
        EXPECT_EQ(Rows(QStringLiteral("OID = ? AND CALLERSID = ?"), {record.OID, sid}), c.keyKept ? 1 : 0);
        EXPECT_EQ(Rows(), QString::fromLatin1(c.committedSid) == sid ? 1 : 2);
    }
}
