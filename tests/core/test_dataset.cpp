// The dataset layer on a real copy of the empty database: every later form stands on it.
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unrecordoid.h"

#include <QAbstractItemModelTester>
#include <QFile>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>
#include <QUuid>
#include <QElapsedTimer>
#include <QTimer>
#include <QWidget>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/ui/Unmessage.h"

namespace {

// Qt's model tester, its complaints collected so that a test can assert there are none.
class ModelChecks
{
public:
    // The handler goes in before the tester is built, because the tester already checks the model
    // while it is constructed. A Qt message handler is a plain function pointer and can capture
    // nothing, so it reaches the list through a static pointer.
    explicit ModelChecks(QAbstractItemModel *model)
    {
        failures_ = &failures;
        previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext &context, const QString &text) {
            // The category may be null, hence the guard. Messages that match neither test are
            // dropped, so other Qt warnings stay unseen while this object lives.
            if (QByteArray(context.category ? context.category : "").contains("modeltest") || text.contains("FAIL"))
                *failures_ << text;
        });
        // In Warning mode the tester logs its findings instead of failing the test itself, which
        // is what lets the handler collect them.
        tester_ = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }
    ~ModelChecks()
    {
        // The tester goes first, while the handler and the list can still take a last complaint;
        // the pointer is cleared only once the handler is no longer installed.
        tester_.reset();
        qInstallMessageHandler(previous_);
        failures_ = nullptr;
    }
    QStringList Failures() const { return failures; }

private:
    QStringList failures;
    // Shared by all instances, so only one ModelChecks may live at a time: a second would draw the
    // complaints of the first into its own list.
    static inline QStringList *failures_ = nullptr;
    QtMessageHandler previous_ = nullptr;
    std::unique_ptr<QAbstractItemModelTester> tester_;
};

// OID is selected because saves and deletes are keyed by it; the order by NAME makes row numbers
// predictable in the tests.
const QString kSelect = QStringLiteral("SELECT OID, NAME, OFFICE, HPHONE, MEMO FROM ADDR ORDER BY NAME");

// Data sets here read through one connection and write through another. The tests check the
// outcome with plain SQL beside the data set, so a change that only reached its memory is noticed.
class DataSetTest : public DatabaseTest
{
protected:
    // EXPECT is used because ASSERT can only return from a void function. A set that failed to
    // open is therefore still handed back, with the failure recorded.
    std::unique_ptr<SqlDataSet> Open(const QString &sql = kSelect, const QVariantList &values = {})
    {
        auto ds = std::make_unique<SqlDataSet>(db, updateDb, QStringLiteral("ADDR"));
        ds->SetSelectSql(sql, values);
        EXPECT_TRUE(ds->Open()) << ds->LastError().toStdString();
        return ds;
    }
    // Inserts behind the data set's back, as another program would; an open set shows the row only
    // after it reads again.
    void AddContact(const QString &oid, const QString &name, const QString &memo = QString())
    {
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, MEMO) VALUES (?, ?, ?)"), {oid, name, memo});
    }
};

TEST_F(DataSetTest, InsertEditDeleteReachTheTable)
{
    auto ds = Open();
    ASSERT_TRUE(ds->IsEmpty());

    ASSERT_TRUE(ds->Append());
    ds->SetValue("OID", "k1");
    // The last syllable is outside the 2350 Hangul syllables of the basic KS X 1001 set, so the
    // name also tests the extended code range on its way in and out.
    ds->SetValue("NAME", QString::fromUtf8("홍길동똠"));
    ds->SetValue("MEMO", QString::fromUtf8("첫 줄\n둘째 줄 '따옴표'"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = ?", {"k1"}).toString(), QString::fromUtf8("홍길동똠"));

    // Reopened, the text and the memo come back as they went in.
    ds->Close();
    // A new data set, so that nothing can be answered from the memory of the one that wrote the
    // row.
    ds = Open();
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString("NAME"), QString::fromUtf8("홍길동똠"));
    EXPECT_EQ(ds->AsString("MEMO"), QString::fromUtf8("첫 줄\n둘째 줄 '따옴표'"));

    ASSERT_TRUE(ds->Edit());
    ds->SetValue("OFFICE", QString::fromUtf8("본사"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT OFFICE FROM ADDR WHERE OID = ?", {"k1"}).toString(), QString::fromUtf8("본사"));

    ASSERT_TRUE(ds->Delete()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
    EXPECT_TRUE(ds->IsEmpty());
}

// The UPDATE has to look for the key as it was read. Searching for "new-key" would match no row,
// and the change would be lost; the row "other" shows that nothing else is touched.
TEST_F(DataSetTest, EditIsKeyedByTheKeyTheRowWasReadWith)
{
    AddContact("old-key", "A");
    AddContact("other", "B");
    auto ds = Open();
    ASSERT_TRUE(ds->Locate("OID", "old-key"));
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("OID", "new-key");
    ds->SetValue("NAME", "A2");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE OID = 'old-key'").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'new-key'").toString(), "A2");
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'other'").toString(), "B");
}

TEST_F(DataSetTest, QuotesInValuesAreData)
{
    // Pasted into the statement this text would make the condition true for every row and return
    // "plain". As a bound value it is merely a name that nobody has.
    const QString name = QStringLiteral("x' OR '1'='1");
    AddContact("k1", "plain");
    auto ds = Open(QStringLiteral("SELECT OID, NAME FROM ADDR WHERE NAME = ?"), {name});
    EXPECT_TRUE(ds->IsEmpty());
    ds = Open();
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("NAME", name);
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString(), name);
}

// The hooks share local variables with the test by reference, so clearing "refuse" between two
// posts changes the answer of the same hook.
TEST_F(DataSetTest, HooksRunAndBeforeHooksCanRefuse)
{
    auto ds = Open();
    int afterPost = 0, afterDelete = 0;
    bool refuse = true;
    ds->OnNewRecord = [](SqlDataSet &d) { d.SetValue("OID", "hooked"); };
    ds->BeforePost = [&](SqlDataSet &d) {
        d.SetValue("OFFICE", "set-before-post");
        return !refuse;
    };
    ds->AfterPost = [&](SqlDataSet &) { ++afterPost; };
    ds->BeforeDelete = [](SqlDataSet &d) { return d.AsString("NAME") != "keep"; };
    ds->AfterDelete = [&](SqlDataSet &) { ++afterDelete; };

    ASSERT_TRUE(ds->Append());
    // The key is there before any Post: OnNewRecord runs as part of Append.
    EXPECT_EQ(ds->AsString("OID"), "hooked");
    ds->SetValue("NAME", "keep");
    EXPECT_FALSE(ds->Post());
    EXPECT_EQ(ds->GetState(), SqlDataSet::State::Insert); // the user can correct and post again
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
    refuse = false;
    // The insert is still open after the refusal, so no second Append is needed and the name typed
    // earlier is posted.
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(Scalar("SELECT OFFICE FROM ADDR WHERE OID = 'hooked'").toString(), "set-before-post");

    // The name is "keep", so BeforeDelete says no; AfterDelete must then stay silent and the row
    // must remain.
    EXPECT_FALSE(ds->Delete());
    EXPECT_EQ(afterDelete, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 1);
}

// Covers both kinds of pending change: cancelling an edit puts the old value back, cancelling an
// insert removes the extra row, so the count returns to 1.
TEST_F(DataSetTest, CancelLeavesTableAndRowAlone)
{
    AddContact("k1", "A");
    auto ds = Open();
    ds->Edit();
    ds->SetValue("NAME", "changed");
    ds->Cancel();
    EXPECT_EQ(ds->AsString("NAME"), "A");
    ds->Append();
    ds->SetValue("OID", "k2");
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 1);
}

TEST_F(DataSetTest, RefreshSeesOtherWritersAndKeepsTheRow)
{
    AddContact("a", "A");
    AddContact("c", "C");
    auto ds = Open();
    ASSERT_TRUE(ds->Locate("OID", "c"));
    // Taken while "c" is row 1. The insert of "b" pushes it to row 2, so a bookmark that held the
    // position would lead to "b" after the refresh.
    const auto bookmark = ds->GetBookmark();
    AddContact("b", "B"); // another window or PC
    Exec("UPDATE ADDR SET OFFICE = 'x' WHERE OID = 'c'");
    ASSERT_TRUE(ds->Refresh());
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->AsString("OID"), "c");
    EXPECT_EQ(ds->AsString("OFFICE"), "x");
    ds->First();
    EXPECT_TRUE(ds->GotoBookmark(bookmark));
    // Row numbers start at 0: A is 0, B is 1, C is 2.
    EXPECT_EQ(ds->RecNo(), 2);
}

// The UPDATE finds no row to change. That is no SQL error by itself, so Post has to notice it and
// return false, or the typing would vanish without a word.
TEST_F(DataSetTest, EditOfARowDeletedElsewhereFailsLoudly)
{
    AddContact("gone", "A");
    auto ds = Open();
    Exec("DELETE FROM ADDR WHERE OID = 'gone'");
    ds->Edit();
    ds->SetValue("NAME", "B");
    EXPECT_FALSE(ds->Post());
    EXPECT_FALSE(ds->LastError().isEmpty());
}

TEST_F(DataSetTest, WindowedSetReadsPagesAndLocatesOnTheServer)
{
    // Numbers padded with zeros sort as text in the same order as the counter, so row n holds "N"
    // followed by n.
    for (int i = 0; i < 50; ++i)
        AddContact(QStringLiteral("k%1").arg(i, 3, 10, QChar('0')), QStringLiteral("N%1").arg(i, 3, 10, QChar('0')));
    SqlDataSet ds(db, updateDb, "ADDR");
    // 50 rows make 5 pages, of which at most 2 are kept; walking through the set therefore has to
    // drop pages and read others.
    ds.SetPageSize(10);
    ds.SetCachedPages(2);
    // In order: the columns, the condition, its bound values, and the sort fields, where false
    // means ascending.
    ds.SetWindowedSelect({"OID, NAME, OFFICE", "", {}, {{"NAME", false}}});
    ASSERT_TRUE(ds.Open()) << ds.LastError().toStdString();
    EXPECT_EQ(ds.RecordCount(), 50);
    EXPECT_EQ(ds.AsString("NAME"), "N000");
    // The count of 50 is known although only the first page has been read.
    EXPECT_EQ(ds.PagesInMemory(), 1);
    ASSERT_TRUE(ds.Locate("NAME", "N042"));
    // Row 42 lies on the fifth page. The row number has to be worked out without reading the pages
    // between.
    EXPECT_EQ(ds.RecNo(), 42);
    EXPECT_EQ(ds.AsString("OID"), "k042");
    // The two flags together let the lower-case beginning "n04" match; the first hit in the order
    // is N040, hence row 40.
    ASSERT_TRUE(ds.Locate("NAME", "n04", true, true));
    EXPECT_EQ(ds.RecNo(), 40);
    EXPECT_FALSE(ds.Locate("NAME", "missing"));
    // A search without a hit leaves the current row where it was.
    EXPECT_EQ(ds.RecNo(), 40);
    ds.Last();
    EXPECT_EQ(ds.AsString("NAME"), "N049");
    EXPECT_TRUE(ds.Eof());

    int walked = 0;
    // Eof is set when Next is called on the last row, so that row is still visited and the walk
    // counts 50.
    for (ds.First(); !ds.Eof(); ds.Next()) {
        EXPECT_EQ(ds.AsString("NAME"), QStringLiteral("N%1").arg(walked, 3, 10, QChar('0')));
        ++walked;
    }
    EXPECT_EQ(walked, 50);
    EXPECT_LE(ds.PagesInMemory(), 2);

    // The walk ended on row 49, and that is the row the bookmark has to find again after the jump
    // to the start.
    const auto bookmark = ds.GetBookmark();
    ds.First();
    ASSERT_TRUE(ds.GotoBookmark(bookmark));
    EXPECT_EQ(ds.RecNo(), 49);
}

TEST_F(DataSetTest, WindowedOrderAgreesWithTheServerWhateverTheWay)
{
    // Duplicates and NULLs in the sort field are where a page boundary goes wrong: every
    // row must come exactly once, in the server's order, walking forward, backward and by
    // jumps.
    const char *offices[] = {"b", nullptr, "a", "b", nullptr, "c", "a", "b", "b", nullptr, "a", "c", "b"};
    int n = 0;
    for (const char *office : offices) {
        // The typed null variant writes NULL, not an empty string, which would sort as a value of
        // its own.
        Exec("INSERT INTO ADDR (OID, NAME, OFFICE) VALUES (?, ?, ?)",
             {QStringLiteral("o%1").arg(n, 2, 10, QChar('0')), QStringLiteral("n%1").arg(n % 4),
              office ? QVariant(QString::fromLatin1(office)) : QVariant(QMetaType(QMetaType::QString))});
        ++n;
    }
    // Each case pairs the order given to the data set with the SQL that must produce the same
    // sequence. NULL counts as the smallest value: first when ascending, last when descending.
    const struct
    {
        QList<SortField> order;
        const char *orderBy;
    } cases[] = {
        {{{"OFFICE", false}}, "OFFICE ASC NULLS FIRST, OID"},
        // The key goes the way of the last sort field, so one index serves the whole order.
        {{{"OFFICE", true}}, "OFFICE DESC NULLS LAST, OID DESC"},
        {{{"NAME", true}, {"OFFICE", false}}, "NAME DESC NULLS LAST, OFFICE ASC NULLS FIRST, OID"},
        {{}, "OID"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.orderBy);
        QStringList expected;
        QSqlQuery q(db);
        // The server itself supplies the expected order. Leaving out o05 gives the data set a
        // condition to combine with its page boundaries; 12 rows remain.
        ASSERT_TRUE(q.exec(QStringLiteral("SELECT OID FROM ADDR WHERE OID <> 'o05' ORDER BY ") + c.orderBy));
        while (q.next())
            expected << q.value(0).toString();
        q.finish();

        // Read from the start only; also from the end; opened on the last row, whose page is
        // read first (the count is taken only when that page is full) and the rest upwards.
        const struct
        {
            const char *name;
            bool bothWays, openAtEnd;
        } modes[] = {{"from the start", false, false}, {"both ways", true, false}, {"opened at the end", true, true}};
        for (const auto &mode : modes) {
            // Chosen around the 12 rows: 1 makes every row a boundary, 5 leaves a last page of 2,
            // 12 fills one page exactly, and 20 holds more than there is.
            for (int pageSize : {1, 2, 3, 5, 12, 20}) {
                SCOPED_TRACE(mode.name);
                SCOPED_TRACE(pageSize);
                // A fresh set for each combination, so that no page read in another mode or size
                // can answer.
                SqlDataSet ds(db, updateDb, "ADDR");
                ds.SetPageSize(pageSize);
                ds.SetCachedPages(2);
                WindowedSelect select{"OID, OFFICE", "OID <> ?", {"o05"}, c.order};
                select.bothWays = mode.bothWays;
                select.openAtEnd = mode.openAtEnd;
                ds.SetWindowedSelect(select);
                ASSERT_TRUE(ds.Open()) << ds.LastError().toStdString();
                ASSERT_EQ(ds.RecordCount(), expected.size());
                // Opened at the end, the set stands on row 11 of 12 at once and has read just one
                // page, yet it already knows the full count.
                if (mode.openAtEnd) {
                    EXPECT_EQ(ds.RecNo(), expected.size() - 1);
                    EXPECT_EQ(ds.AsString("OID"), expected.back());
                    EXPECT_TRUE(ds.Eof());
                    EXPECT_EQ(ds.PagesInMemory(), 1);
                }
                QStringList forward, backward, jumps;
                // The lambdas collect into lists outside them, and each is called once per
                // combination; a second call would append to the first result.
                auto walkDown = [&] {
                    for (ds.First(); !ds.Eof(); ds.Next())
                        forward << ds.AsString("OID");
                    EXPECT_EQ(forward, expected);
                };
                // Rows are prepended, so the upward walk yields the same sequence as the downward
                // one and can be compared with it directly. Prior on row 0 sets Bof and ends the
                // loop.
                auto walkUp = [&] {
                    for (ds.Last(), ds.MoveTo(ds.RecordCount() - 1); !ds.Bof(); ds.Prior())
                        backward.prepend(ds.AsString("OID"));
                    EXPECT_EQ(backward, expected);
                };
                // The first walk starts where the set was opened, so the pages are first read in
                // the direction that belongs to the mode; the second walk then turns round.
                if (mode.openAtEnd) {
                    walkUp();
                    walkDown();
                } else {
                    walkDown();
                    walkUp();
                }
                // The targets lie apart in both directions and include the first and the last row,
                // so a page must be found without passing its neighbours. All are below 12, the
                // number of expected rows.
                for (int row : {7, 0, 11, 3, 6}) {
                    ds.MoveTo(row);
                    jumps << ds.AsString("OID");
                }
                EXPECT_EQ(jumps, (QStringList{expected[7], expected[0], expected[11], expected[3], expected[6]}));
            }
        }
    }
}

// A read that runs away from the window's thread (a search or statistics over a whole large
// table) stops when asked: between two rows as they stream in, and while the server is still
// working on the statement before its first row (cancelled on the server, not waited for).
// The count thread then serves the next count as before.
TEST_F(DataSetTest, AnAwayReadStopsBetweenRowsAndMidStatement)
{
    // One block on the server creates 400 rows. The joins below cross the table with itself three
    // times, which makes 64 million combinations to work through.
    Exec("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (:I < 400) DO BEGIN "
         "INSERT INTO ADDR (OID, NAME) VALUES ('a' || LPAD(:I, 5, '0'), 'n' || :I); I = :I + 1; END END");
    const struct
    {
        const char *what;
        const char *sql; // uncancelled: far longer than the bound below
        bool rowsFirst;  // stopped once rows came in, else at once
    } cases[] = {
        {"rows streaming in", "SELECT a.OID, b.OID, c.OID FROM ADDR a, ADDR b, ADDR c", true},
        {"the server still working", "SELECT COUNT(*) FROM ADDR a, ADDR b, ADDR c WHERE a.NAME || b.NAME <> c.NAME", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        QObject context;
        // Held in common by the test and the running read: the test watches the row counter and
        // asks for the stop through it.
        const auto read = std::make_shared<AwayRead>();
        // The starting values are the opposite of what is expected, so the checks below can only
        // pass if the callback really ran.
        bool answered = false, ok = true;
        qint64 rows = -1;
        ReadOnCountThread(db, QString::fromLatin1(c.sql), {}, {}, read, &context,
                          [&](bool okay, const QSqlRecord &, AwayRows got, const QSqlError &) {
                              answered = true;
                              ok = okay;
                              rows = got.size();
                          });
        // More than 1000 rows prove that the stream is running. Waiting also ends on an early
        // answer, so that a failed statement is caught by the next assertion instead of using up
        // the 20 seconds.
        if (c.rowsFirst)
            ASSERT_TRUE(QTest::qWaitFor([&] { return read->rows.load() > 1000 || answered; }, 20000));
        else
            QTest::qWait(500); // the server is at work, no row yet
        ASSERT_FALSE(answered);
        QElapsedTimer clock;
        clock.start();
        StopAwayRead(read);
        EXPECT_TRUE(QTest::qWaitFor([&] { return answered; }, 5000)) << "not stopped";
        EXPECT_LT(clock.elapsed(), 5000);
        EXPECT_FALSE(ok) << "a stopped read is not a whole answer";
        // Over 1000 rows had already come in for the first case; none of them is handed over, so a
        // partial result cannot be taken for a whole one.
        EXPECT_EQ(rows, 0);
        // The thread counts again.
        bool counted = false;
        // The value -1 marks "no answer yet" and lets the wait below end on any real count, 0
        // included.
        int count = -1;
        CountOnCountThread(db, "SELECT COUNT(*) FROM ADDR", {}, &context, [&](bool okay, int n, const QSqlError &) {
            counted = okay;
            count = n;
        });
        // The second statement must get through on the same thread, which shows that the stopped
        // one left neither the thread nor its connection blocked.
        EXPECT_TRUE(QTest::qWaitFor([&] { return count >= 0; }, 10000));
        EXPECT_TRUE(counted);
        EXPECT_EQ(count, 400);
    }
}

// The names run from N00 to N29. "N15a" sorts behind N15, so its place is row 16 and the old N16
// moves on to row 17.
TEST_F(DataSetTest, WindowedInsertAndDeleteKeepTheOrderAndTheCount)
{
    for (int i = 0; i < 30; ++i)
        AddContact(QStringLiteral("k%1").arg(i, 2, 10, QChar('0')), QStringLiteral("N%1").arg(i, 2, 10, QChar('0')));
    SqlDataSet ds(db, updateDb, "ADDR");
    ds.SetPageSize(10);
    ds.SetWindowedSelect({"*", "", {}, {{"NAME", false}}});
    ASSERT_TRUE(ds.Open());
    ASSERT_TRUE(ds.Append());
    ds.SetValue("OID", "new");
    ds.SetValue("NAME", "N15a");
    ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
    EXPECT_EQ(ds.RecordCount(), 31);
    EXPECT_EQ(ds.AsString("OID"), "new"); // current at once, where it was entered
    // Its place in the order comes from the count thread.
    EXPECT_TRUE(QTest::qWaitFor([&] { return ds.RecNo() == 16; }, 10000)) << ds.RecNo();
    EXPECT_EQ(ds.RecordCount(), 31);
    EXPECT_EQ(ds.AsString("OID"), "new");
    ds.MoveTo(17);
    EXPECT_EQ(ds.AsString("NAME"), "N16");

    // Searches by a field that is not the sort field. Row 3 is deleted, the next row moves up into
    // its place and becomes current, so the number stays 3 and the name is N04.
    ASSERT_TRUE(ds.Locate("OID", "k03"));
    ASSERT_TRUE(ds.Delete());
    EXPECT_EQ(ds.RecordCount(), 30);
    EXPECT_EQ(ds.RecNo(), 3);
    EXPECT_EQ(ds.AsString("NAME"), "N04");
}

TEST_F(DataSetTest, OverlongTextIsCutToTheColumnOnAWholeCharacter)
{
    // A KSC_5601 column accepts more bytes than it can give back; a value that went in
    // uncut would make the whole row unreadable.
    auto ds = Open("SELECT OID, NAME, HPHONE FROM ADDR");
    ds->Append();
    ds->SetValue("OID", "k1");
    // 30 syllables take 2 bytes each, and with the three letters that makes 63 bytes. The column
    // takes 40, which is 20 whole syllables.
    ds->SetValue("NAME", QString(30, QChar(0xAC00)) + "abc"); // 63 bytes into VARCHAR(40)
    ds->SetValue("HPHONE", QString(40, '1'));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    const QString stored = Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString();
    EXPECT_EQ(stored, QString(20, QChar(0xAC00)));
    // The row in memory must show the shortened text too, not what was typed.
    EXPECT_EQ(ds->AsString("NAME"), stored);
    // The 40 digits are cut to the 26 that HPHONE holds.
    EXPECT_EQ(Scalar("SELECT HPHONE FROM ADDR WHERE OID = 'k1'").toString().size(), 26);
}

// The hook gives the record another key and Post tries again by itself, so the caller sees a
// single successful Post. A count of 1 shows that the hook was not asked twice.
TEST_F(DataSetTest, KeyClashIsRetriedOnceWithAFreshKey)
{
    AddContact("dup", "first");
    auto ds = Open();
    int conflicts = 0;
    ds->OnKeyConflict = [&](SqlDataSet &d) {
        ++conflicts;
        d.SetValue("OID", NewRecordOid());
    };
    ds->Append();
    ds->SetValue("OID", "dup");
    ds->SetValue("NAME", "second");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(conflicts, 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 2);
    EXPECT_NE(ds->AsString("OID"), "dup");
}

TEST_F(DataSetTest, ModelFollowsTheDataSet)
{
    AddContact("a", "A");
    AddContact("b", "B");
    auto ds = Open();
    DataSetModel model(ds.get());
    // Attached before the columns are set, so that the change of the column layout is checked as
    // well.
    ModelChecks checks(&model);
    model.SetColumns({{"NAME", QString::fromUtf8("이름")}, {"HPHONE", QString::fromUtf8("휴대폰")}});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("이름"));
    // Model rows carry the data set's row numbers: index 1 is the second name in the order.
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "B");

    ds->Append();
    ds->SetValue("OID", "c");
    ds->SetValue("NAME", "C");
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(model.rowCount(), 3);
    ds->Locate("OID", "a");
    ASSERT_TRUE(ds->Delete());
    EXPECT_EQ(model.rowCount(), 2);
    // With "a" gone, "B" moves up to row 0. A model that failed to announce the removal would be
    // caught here or by the tester.
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "B");
    EXPECT_EQ(checks.Failures(), QStringList());
}

} // namespace

namespace {

// In SQL a comparison "= NULL" is never true, so an UPDATE or DELETE that compared the three key
// columns with "=" alone would find no row here.
TEST_F(DataSetTest, RowsWithEmptyKeyColumnsCanBeSaved)
{
    // Rows imported by other tools may carry NULL in a key column; they must stay editable.
    Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME) VALUES ('k1', NULL, NULL, 'A')");
    SqlDataSet ds(db, updateDb, "ADDR", {"OID", "USERID", "OFFICEID"});
    ds.SetSelectSql("SELECT OID, USERID, OFFICEID, NAME FROM ADDR");
    ASSERT_TRUE(ds.Open());
    ASSERT_TRUE(ds.Edit());
    ds.SetValue("NAME", "B");
    ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString(), "B");
    ASSERT_TRUE(ds.Delete()) << ds.LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
}

} // namespace

namespace {

TEST_F(DataSetTest, GeneratedKeyClashIsRetriedWithoutAHook)
{
    // A key in the form the program generates. No OnKeyConflict hook is set, so the data set has
    // to recognise the form and make a new key by itself.
    const QString taken = "261213:090507:000041";
    AddContact(taken, "first");
    auto ds = Open();
    ds->Append();
    ds->SetValue("OID", taken);
    ds->SetValue("NAME", "second");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_NE(ds->AsString("OID"), taken);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 2);

    // A key the program did not make up is the caller's: the clash is reported.
    ds->Append();
    ds->SetValue("OID", "admin_oid-like");
    ASSERT_TRUE(ds->Post());
    ds->Append();
    // The same key a second time, in a form that is not generated: changing it silently would
    // break whatever the caller meant by it, so Post fails with the server's error.
    ds->SetValue("OID", "admin_oid-like");
    EXPECT_FALSE(ds->Post());
    EXPECT_TRUE(IsUniqueKeyViolation(ds->LastSqlError()));
    ds->Cancel();
}

} // namespace

namespace {

// The refusal comes at Post and Delete, not at Edit, which still succeeds. Hooks that return true
// afterwards cannot lift it, because the rights are kept apart from the hooks.
TEST_F(DataSetTest, RightsHoldWhateverHooksAreSetLater)
{
    AddContact("k1", "A");
    auto ds = Open();
    ds->SetAllowedChanges(false, false);
    ds->BeforePost = [](SqlDataSet &) { return true; }; // a form setting its hooks afterwards
    ds->BeforeDelete = [](SqlDataSet &) { return true; };
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("NAME", "B");
    EXPECT_FALSE(ds->Post());
    ds->Cancel();
    EXPECT_FALSE(ds->Delete());
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString(), "A");
}

} // namespace

namespace {

TEST_F(DataSetTest, ModelPassesQtsModelTesterThroughEveryChange)
{
    for (int i = 0; i < 12; ++i)
        AddContact(QStringLiteral("k%1").arg(i, 2, 10, QChar('0')), QStringLiteral("N%1").arg(i, 2, 10, QChar('0')));
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "cached");
        SqlDataSet ds(db, updateDb, "ADDR");
        // 12 rows in pages of 4, so the windowed pass crosses page boundaries while rows come and
        // go.
        ds.SetPageSize(4);
        if (windowed)
            ds.SetWindowedSelect({"OID, NAME", "", {}, {{"NAME", false}}});
        else
            ds.SetSelectSql("SELECT OID, NAME FROM ADDR ORDER BY NAME");
        // The model and its tester exist before Open, so the step from no rows to all rows is
        // checked too.
        DataSetModel model(&ds);
        ModelChecks checks(&model);
        ASSERT_TRUE(ds.Open());
        EXPECT_EQ(model.rowCount(), ds.RecordCount());
        // An insert in the middle of the list, one at the end, a delete in the middle.
        ds.MoveTo(5);
        ASSERT_TRUE(ds.Insert());
        ds.SetValue("OID", windowed ? "w-mid" : "c-mid");
        // Sorts between N04 and N05, the place where the insert is made.
        ds.SetValue("NAME", "N04a");
        ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
        ASSERT_TRUE(ds.Append());
        ds.SetValue("OID", windowed ? "w-end" : "c-end");
        ds.SetValue("NAME", "N99");
        ASSERT_TRUE(ds.Post());
        EXPECT_EQ(model.rowCount(), ds.RecordCount());
        // In the first pass row 3 is N03. Deleting it makes N04 current, and its new name N03x
        // still sorts behind N02, so the edit does not move the row.
        ds.MoveTo(3);
        ASSERT_TRUE(ds.Delete());
        ASSERT_TRUE(ds.Edit());
        ds.SetValue("NAME", "N03x");
        ASSERT_TRUE(ds.Post());
        // Refresh reads the rows in the server's order again; the model has to follow even if rows
        // change places.
        ASSERT_TRUE(ds.Refresh());
        EXPECT_EQ(model.rowCount(), ds.RecordCount());
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_FALSE(model.data(model.index(row, 0)).toString().isEmpty()) << row;
        // Rows read back match what the set says, row by row.
        for (int row = 0; row < model.rowCount(); ++row)
            EXPECT_EQ(model.data(model.index(row, 1)), ds.ValueAt(row, ds.FieldIndex("NAME")));
        ds.Close();
        EXPECT_EQ(model.rowCount(), 0);
        EXPECT_EQ(checks.Failures(), QStringList());
        // Removes the inserted rows but not the effect of the delete, so the second pass starts
        // with 11 rows instead of 12. Nothing above depends on the exact number.
        Exec("DELETE FROM ADDR WHERE OID IN ('w-mid', 'w-end', 'c-mid', 'c-end')");
    }
}

// The transactions the engine has open for one attachment, seen from another one.
int OpenTransactionsOf(const QString &dbPath, int attachment)
{
    // A unique connection name, since Qt replaces an existing connection when a name is used
    // again.
    const QString name = "mon-" + QUuid::createUuid().toString(QUuid::Id128);
    // Stays -1 if the query fails, so a failure cannot be mistaken for "no open transactions".
    int count = -1;
    {
        // A connection of its own, because the transaction that reads the monitoring table would
        // otherwise be counted with those of the attachment under test.
        QSqlDatabase mon = OpenTestDatabase(dbPath, name);
        QSqlQuery q(mon);
        q.prepare("SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = ?");
        q.addBindValue(attachment);
        if (q.exec() && q.next())
            count = q.value(0).toInt();
        q.finish();
        mon.close();
    }
    // Comes after the block has destroyed the query and the connection object; Qt warns about a
    // connection still in use if any copy is left.
    QSqlDatabase::removeDatabase(name);
    return count;
}

TEST_F(DataSetTest, NoReadTransactionOutlivesAReadAndOthersRowsAppear)
{
    for (int i = 0; i < 40; ++i)
        AddContact(QStringLiteral("k%1").arg(i, 2, 10, QChar('0')), QStringLiteral("N%1").arg(i, 2, 10, QChar('0')));
    const int attachment = Scalar("SELECT CURRENT_CONNECTION FROM RDB$DATABASE").toInt();

    SqlDataSet windowed(db, updateDb, "ADDR");
    windowed.SetPageSize(10);
    windowed.SetWindowedSelect({"OID, NAME", "", {}, {{"NAME", false}}});
    ASSERT_TRUE(windowed.Open());
    SqlDataSet cached(db, updateDb, "ADDR");
    cached.SetSelectSql(kSelect);
    ASSERT_TRUE(cached.Open());
    EXPECT_EQ(windowed.AsString("NAME"), "N00"); // one page of four read so far
    // A read transaction left open would hold an old view of the data and keep the server from
    // clearing old record versions.
    EXPECT_EQ(OpenTransactionsOf(dbPath, attachment), 0);

    // Another PC commits a row that sorts into a page not read yet, and one at the end.
    AddContact("x1", "N25a");
    AddContact("x2", "N99");
    // N25a sorts behind N25, so it is row 26, on the third page, which is read only now and
    // therefore shows the new row. The count includes the two additions after the refresh: 42.
    windowed.MoveTo(26);
    EXPECT_EQ(windowed.AsString("NAME"), "N25a");
    ASSERT_TRUE(windowed.Refresh());
    ASSERT_TRUE(cached.Refresh());
    EXPECT_EQ(windowed.RecordCount(), 42);
    EXPECT_EQ(cached.RecordCount(), 42);
    windowed.Last();
    EXPECT_EQ(windowed.AsString("NAME"), "N99");
    EXPECT_TRUE(cached.Locate("OID", "x2"));
    EXPECT_EQ(OpenTransactionsOf(dbPath, attachment), 0);
}

// Rules and hooks are kept separately. A rule runs before the form's hook of the same kind, and a
// rule that refuses ends the matter before the hook is asked.
TEST_F(DataSetTest, RulesStayWhateverHooksAFormSets)
{
    AddContact("k1", "A");
    auto ds = Open();
    QStringList calls;
    DataSetRules rules;
    rules.OnNewRecord = [&](SqlDataSet &d) {
        calls << "rule new";
        d.SetValue("OFFICE", "rule");
    };
    rules.BeforePost = [&](SqlDataSet &d) {
        calls << "rule before";
        return d.AsString("NAME") != "bad";
    };
    rules.AfterPost = [&](SqlDataSet &) { calls << "rule after"; };
    rules.BeforeDelete = [&](SqlDataSet &d) { return d.AsString("OID") != "k1"; };
    ds->AddRules(rules);
    // The form sets its hooks afterwards, and then replaces them: the rules stay.
    ds->OnNewRecord = [&](SqlDataSet &) { calls << "form new"; };
    ds->BeforePost = [&](SqlDataSet &) { return true; };
    ds->BeforePost = [&](SqlDataSet &) {
        calls << "form before";
        return true;
    };
    // Clearing the hook must not clear the rule; "rule after" is still expected in the list.
    ds->AfterPost = nullptr;

    ASSERT_TRUE(ds->Append());
    EXPECT_EQ(ds->AsString("OFFICE"), "rule");
    ds->SetValue("OID", "k2");
    ds->SetValue("NAME", "bad");
    // The rule turns down the name "bad". The insert stays open, so only the name needs changing
    // before the next Post.
    EXPECT_FALSE(ds->Post());
    ds->SetValue("NAME", "good");
    ASSERT_TRUE(ds->Post());
    // "rule before" stands there twice, once for each Post, but "form before" once: the refused
    // Post never reached the form's hook.
    EXPECT_EQ(calls, (QStringList{"rule new", "form new", "rule before", "rule before", "form before", "rule after"}));
    ASSERT_TRUE(ds->Locate("OID", "k1"));
    // The form's consent does not outweigh the rule against deleting k1, so both rows remain.
    ds->BeforeDelete = [](SqlDataSet &) { return true; };
    EXPECT_FALSE(ds->Delete());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 2);
}

TEST_F(DataSetTest, PostedRowShowsWhatTheTableStored)
{
    // CTIMES has a default; the insert leaves it out, the row must not show NULL.
    SqlDataSet ds(db, updateDb, "CTI");
    ds.SetSelectSql("SELECT OID, NAME, CTIMES, RTIMES FROM CTI");
    ASSERT_TRUE(ds.Open());
    ASSERT_TRUE(ds.Append());
    ds.SetValue("OID", "c1");
    ds.SetValue("NAME", "A");
    // This field is given a value, so the reading back after the insert must keep 7 here while it
    // fills in the default for CTIMES.
    ds.SetValue("RTIMES", 7);
    ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
    EXPECT_FALSE(ds.Value("CTIMES").isNull());
    EXPECT_EQ(ds.AsFloat("CTIMES"), 0.0);
    EXPECT_EQ(ds.AsFloat("RTIMES"), 7.0);
    // Asks by row number as well, because the stored row and the current record must both have
    // taken over the table's value.
    EXPECT_EQ(ds.ValueAt(0, ds.FieldIndex("CTIMES")).toDouble(), 0.0);
}

TEST_F(DataSetTest, TableDescriptionsStayValidWhileOthersAreRead)
{
    // Held while the descriptions of all other tables are read. If those reads moved or replaced
    // it, the checks at the end would look at the wrong memory.
    const auto addr = ColumnsOf(db, "ADDR");
    ASSERT_TRUE(addr->names.contains("NAME"));
    QSqlQuery q(db);
    // The system table pads its names with blanks, and a padded name would not match a table.
    ASSERT_TRUE(q.exec("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS"));
    QStringList tables;
    while (q.next())
        tables << q.value(0).toString();
    q.finish();
    for (const QString &t : tables)
        ColumnsOf(db, t);
    EXPECT_TRUE(addr->names.contains("NAME"));
    EXPECT_EQ(addr->widths.value("NAME"), 40);
    // An unknown table gives an empty description, not a null pointer, so callers can look at it
    // without a check.
    EXPECT_TRUE(ColumnsOf(db, "NO_SUCH_TABLE")->names.isEmpty());
}

TEST_F(DataSetTest, MoveWithAPendingEditThatCannotBeSavedStays)
{
    AddContact("a", "A");
    AddContact("b", "B");
    auto ds = Open();
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("NAME", "A2");
    Exec("DELETE FROM ADDR WHERE OID = 'a'");
    // Moving away first posts the pending edit. The row is gone, the post fails, and the move must
    // be refused: going on would throw the typed name away.
    EXPECT_FALSE(ds->MoveTo(1));
    EXPECT_EQ(ds->RecNo(), 0);
    EXPECT_EQ(ds->GetState(), SqlDataSet::State::Edit);
    EXPECT_EQ(ds->AsString("NAME"), "A2"); // the typing is not lost
    EXPECT_FALSE(ds->LastError().isEmpty());
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 1);
}

// Two pairs of connections play two PCs. A save compares each changed field with the value that
// was read; if it differs by now, the save is refused and the current value is read in.
TEST_F(DataSetTest, ASecondWriterOfTheSameFieldIsToldAndSeesTheFirstOnesValue)
{
    Exec("INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE, MEMO) VALUES ('k1', 'A', NULL, '010', 'memo')");
    const QString tag = QUuid::createUuid().toString(QUuid::Id128);
    QSqlDatabase otherRead = OpenTestDatabase(dbPath, "other-read-" + tag);
    QSqlDatabase otherUpdate = OpenTestDatabase(dbPath, "other-update-" + tag);
    {
        const struct
        {
            const char *field;
            QVariant first;
            QVariant second;
        } cases[] = {
            {"NAME", "first", "second"},
            {"OFFICE", "first", "second"}, // was NULL when both read it
            {"MEMO", QString::fromUtf8("첫째 메모"), QString::fromUtf8("둘째 메모")},
        };
        for (const auto &c : cases) {
            SCOPED_TRACE(c.field);
            SqlDataSet mine(db, updateDb, "ADDR");
            mine.SetSelectSql(kSelect);
            SqlDataSet theirs(otherRead, otherUpdate, "ADDR");
            theirs.SetSelectSql(kSelect);
            ASSERT_TRUE(mine.Open());
            ASSERT_TRUE(theirs.Open());
            // Both start editing before either saves, so both hold the same old value.
            ASSERT_TRUE(mine.Edit());
            ASSERT_TRUE(theirs.Edit());
            mine.SetValue(c.field, c.first);
            theirs.SetValue(c.field, c.second);
            ASSERT_TRUE(mine.Post()) << mine.LastError().toStdString();
            EXPECT_FALSE(theirs.Post());
            EXPECT_TRUE(theirs.LastErrorWasConflict());
            EXPECT_EQ(theirs.LastError(), QString::fromUtf8("다른 사용자가 이 자료를 먼저 수정했습니다. 현재 값을 다시 읽었습니다."));
            // Unlike a refusal by a hook, a conflict ends the edit: the second user now sees the
            // first one's value and has to enter the change anew.
            EXPECT_EQ(theirs.GetState(), SqlDataSet::State::Browse);
            EXPECT_EQ(theirs.AsString(c.field), c.first.toString());
            EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM ADDR WHERE OID = 'k1'").arg(c.field)).toString(), c.first.toString());
            // Now that they have seen it, their change goes through.
            ASSERT_TRUE(theirs.Edit());
            theirs.SetValue(c.field, c.second);
            ASSERT_TRUE(theirs.Post()) << theirs.LastError().toStdString();
            EXPECT_EQ(Scalar(QStringLiteral("SELECT %1 FROM ADDR WHERE OID = 'k1'").arg(c.field)).toString(), c.second.toString());
        }

        // Different fields of one row: both changes stay.
        SqlDataSet mine(db, updateDb, "ADDR");
        mine.SetSelectSql(kSelect);
        SqlDataSet theirs(otherRead, otherUpdate, "ADDR");
        theirs.SetSelectSql(kSelect);
        ASSERT_TRUE(mine.Open());
        ASSERT_TRUE(theirs.Open());
        mine.Edit();
        theirs.Edit();
        mine.SetValue("NAME", "mine");
        theirs.SetValue("HPHONE", "011");
        ASSERT_TRUE(mine.Post());
        ASSERT_TRUE(theirs.Post()) << theirs.LastError().toStdString();
        EXPECT_EQ(Scalar("SELECT NAME || '/' || HPHONE FROM ADDR WHERE OID = 'k1'").toString(), "mine/011");
    }
    otherRead.close();
    otherUpdate.close();
    // The variables still hold the connections, so they are emptied before removeDatabase; the
    // data sets using them ended with the block above.
    otherRead = QSqlDatabase();
    otherUpdate = QSqlDatabase();
    QSqlDatabase::removeDatabase("other-read-" + tag);
    QSqlDatabase::removeDatabase("other-update-" + tag);
}

// Code -902 appears with lost connections and with damaged files alike, so it cannot decide alone.
// The text decides, or the more exact code of the row that has no text.
TEST(DatabaseErrorKind, OnlyTheNetworkFamilyIsALostConnection)
{
    const struct
    {
        const char *text;
        const char *code;
        bool lost;
    } cases[] = {
        {"Error reading data from the connection.", "-902", true},
        {"Error writing data to the connection.", "-902", true},
        {"Unable to complete network request to host \"127.0.0.1\".", "-902", true},
        {"connection shutdown", "-902", true},
        {"Connection lost to database", "-902", true},
        {"", "335544726", true},
        {"internal Firebird consistency check (wrong record length (183), file: vio.cpp line: 1591)", "-902", false},
        {"database file appears corrupt ()\nwrong page type\npage 212 is of wrong type (expected 5, found 165)", "-902", false},
        {"I/O error during \"read\" operation for file", "-902", false},
        {"violation of PRIMARY or UNIQUE KEY constraint \"PK_ADDR\" on table \"ADDR\"", "-803", false},
        {"", "-902", false},
    };
    for (const auto &c : cases) {
        const QSqlError error(QString(), QString::fromUtf8(c.text), QSqlError::StatementError, QString::fromLatin1(c.code));
        EXPECT_EQ(IsLostConnectionError(error), c.lost) << c.text << " " << c.code;
    }
}

} // namespace

namespace {

class DataSetConnectionTest : public DataModuleTest
{
protected:
    // The ASSERT inside ends only this function, not the test that called it. The 150 filler
    // characters make each row wide, so that a few thousand rows spread over many pages.
    void Fill(int rows)
    {
        // One statement on the server: a loop of client round trips would take the test's time.
        QSqlQuery q(updateDb);
        ASSERT_TRUE(q.exec(QStringLiteral(
            "EXECUTE BLOCK AS DECLARE i INTEGER = 0; BEGIN WHILE (i < %1) DO BEGIN "
            "INSERT INTO ADDR (OID, NAME, OFFICE, ADD12, MEMO) VALUES ('k' || LPAD(:i, 6, '0'), 'N' || LPAD(:i, 6, '0'), "
            "'office ' || :i, LPAD('', 150, 'x'), 'memo'); i = i + 1; END END").arg(rows)))
            << q.lastError().text().toStdString();
    }
};

TEST_F(DataSetConnectionTest, ADamagedTableIsReportedNotTakenForALostConnection)
{
    Fill(3000);
    // The number by which the table's own pages are recognised in the raw file further down.
    const int relation = Scalar("SELECT RDB$RELATION_ID FROM RDB$RELATIONS WHERE RDB$RELATION_NAME = 'ADDR'").toInt();
    // Every connection is closed before the file is touched, or the engine could answer from pages
    // it still has in memory or write them over the damage.
    dm->DisconnectDatabase();
    db.close();
    updateDb.close();

    // Overwrite the middle data page of the table with garbage.
    QFile file(dbPath);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    // The page size is stored with the low byte first. The casts matter: a plain char above 127
    // may be negative and would spoil the sum.
    const int pageSize = quint8(bytes[16]) | (quint8(bytes[17]) << 8);
    ASSERT_GE(pageSize, 1024);
    QList<qint64> dataPages;
    for (qint64 at = 0; at + pageSize <= bytes.size(); at += pageSize) {
        const int relationOfPage = quint8(bytes[at + 20]) | (quint8(bytes[at + 21]) << 8);
        // Two conditions, since data pages of other tables carry the same type byte: the page must
        // also belong to ADDR.
        if (bytes[at] == 5 && relationOfPage == relation)
            dataPages << at;
    }
    ASSERT_GT(dataPages.size(), 10);
    // From the middle, so that there are readable rows before it and the damage is met during the
    // reading, not necessarily at the start.
    const qint64 victim = dataPages[dataPages.size() / 2];
    // Garbage with clear flags (a set flag would read as an encrypted page): the engine
    // finds a page of the wrong type where the table's data should be.
    QByteArray garbage(pageSize, char(0xA5));
    garbage[1] = 0;
    file.seek(victim);
    file.write(garbage);
    file.close();

    ASSERT_TRUE(dm->ConnectDatabase(false));
    for (const bool windowed : {false, true}) {
        SCOPED_TRACE(windowed ? "windowed" : "cached");
        // Emptied for each pass, because exactly one message is expected for the windowed set and
        // one for the cached set.
        messages.clear();
        SqlDataSet ds(dm->fdbAddr, dm->fdbAddr_update, "ADDR");
        if (windowed)
            ds.SetWindowedSelect({"OID, NAME", "", {}, {{"NAME", false}}});
        else
            ds.SetSelectSql("SELECT OID, NAME FROM ADDR ORDER BY NAME");
        if (ds.Open()) {
            // The count could be read: the rows it counts cannot all be, and nobody may be
            // left believing the list is whole.
            for (ds.First(); !ds.Eof() && messages.isEmpty(); ds.Next()) {
            }
        } else {
            // If Open fails, the set must not claim rows that it could not read.
            EXPECT_EQ(ds.RecordCount(), 0);
        }
        EXPECT_FALSE(IsLostConnectionError(ds.LastSqlError())) << ds.LastError().toStdString();
        EXPECT_FALSE(dm->IsConnectionLost());
        // One message, however many reads run into the damaged page. The loop above stops at the
        // first one.
        ASSERT_EQ(messages.size(), 1) << messages.join("|").toStdString();
        EXPECT_TRUE(messages[0].contains(QString::fromUtf8("데이터베이스 오류"))) << messages[0].toStdString();
        EXPECT_FALSE(ds.LastError().isEmpty());
    }
}

// A loopback listener that answers no SYN: its accept queue is full and it never accepts.
class SilentListener
{
public:
    // If a step fails the constructor returns early and Full() stays false, so the test stops at
    // its first assertion instead of running against a server that does answer.
    SilentListener()
    {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        // The port was left at 0, so the system picks a free one; getsockname then writes it into
        // the same structure, which the connects below reuse.
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr *>(&a), len) != 0 || ::listen(fd_, 0) != 0
            || ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &len) != 0)
            return;
        port_ = ntohs(a.sin_port);
        // Connect until a connect no longer completes: from then on every SYN is dropped.
        for (int i = 0; i < 32; ++i) {
            // Non-blocking, so that connect returns at once and poll decides: a result of 0 means
            // that nothing happened within 300 ms.
            const int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // The clients stay open until the destructor, because they are what keeps the queue
            // full.
            clients_.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr *>(&a), sizeof a);
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 300) == 0) {
                full_ = true;
                break;
            }
        }
    }
    ~SilentListener()
    {
        for (int c : clients_)
            ::close(c);
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Full() const { return full_; }
    quint16 Port() const { return port_; }

private:
    int fd_ = -1;
    quint16 port_ = 0;
    bool full_ = false;
    std::vector<int> clients_;
};

TEST_F(DataSetConnectionTest, RestoringFromAServerThatAnswersNoSynKeepsTheWindowPainting)
{
    SilentListener server;
    ASSERT_TRUE(server.Full()) << "the listener's accept queue did not fill";

    // The window: a widget that paints on every tick of a 20 ms timer.
    QWidget window;
    window.resize(200, 100);
    window.show();
    int paints = 0;
    // Counts the paint events on their way to the window. Returning false passes them on, so the
    // widget still paints as usual.
    struct Painter : QObject
    {
        int *count;
        bool eventFilter(QObject *, QEvent *e) override
        {
            if (e->type() == QEvent::Paint)
                ++*count;
            return false;
        }
    } painter;
    painter.count = &paints;
    window.installEventFilter(&painter);
    QElapsedTimer sinceTick;
    qint64 longestGap = 0;
    QTimer ticker;
    ticker.setInterval(20);
    QObject::connect(&ticker, &QTimer::timeout, [&] {
        // The timer can only fire while the event loop runs. If a connection attempt blocked the
        // thread, the time since the last tick would grow, and the longest such gap is kept.
        longestGap = std::max(longestGap, sinceTick.restart());
        window.update();
    });

    QStringList labels;
    QObject::connect(dm.get(), &TDm::ConnectionLabelChanged, [&labels](const QString &t) { labels << t; });
    // The database moved to a server that has stopped answering, and the old connection goes.
    dm->DatabasePathSettings.clientserver_mode = 1;
    // The port follows the host after a slash, which leads the new attempt to the silent listener.
    dm->DatabasePathSettings.database_server_domain = QStringLiteral("127.0.0.1/%1").arg(server.Port());
    dm->DatabasePathSettings.databasecs_address_path = QStringLiteral("/srv/db");
    dm->DatabasePathSettings.databasecs_subid.clear();
    int attachment = 0;
    {
        QSqlQuery q(dm->fdbAddr);
        ASSERT_TRUE(q.exec("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") && q.next());
        attachment = q.value(0).toInt();
    }
    // Deleting its row from the monitoring table makes the server end that connection. The
    // statement runs over a connection of the test, not over the one being ended.
    Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment});
    // The server has dropped the connection, but the program learns of it only when the next
    // statement fails; reporting that error is what marks the connection as lost.
    QSqlQuery lost(dm->fdbAddr);
    EXPECT_FALSE(lost.exec("SELECT COUNT(*) FROM ADDR"));
    EXPECT_TRUE(ReportDatabaseError(lost.lastError())) << lost.lastError().text().toStdString();
    ASSERT_TRUE(dm->IsConnectionLost());

    // Started right before the ticker, so that the preparation above does not count as a gap.
    sinceTick.start();
    ticker.start();
    QElapsedTimer waited;
    waited.start();
    // qWait keeps the event loop going during the attempt; the 20 seconds only bound the test if
    // no attempt ever ends.
    while (dm->RestoreErrorCount < 1 && waited.elapsed() < 20000)
        QTest::qWait(10);
    QTest::qWait(300);
    ticker.stop();
    EXPECT_GE(dm->RestoreErrorCount, 1) << "the attempt never gave up";
    EXPECT_LT(longestGap, 3000) << "the window stood still for " << longestGap << " ms";
    // The last 300 ms account for about 15 ticks of 20 ms, so more than 50 paints mean that the
    // window was also drawn during the attempt itself.
    EXPECT_GT(paints, 50);
    EXPECT_TRUE(labels.contains(QStringLiteral("X")));
    EXPECT_TRUE(labels.contains(QStringLiteral("1")));
    EXPECT_TRUE(dm->IsConnectionLost());
}

TEST_F(DataSetConnectionTest, AnOpenListComesBackAfterTheConnectionIsRestored)
{
    Fill(100);
    SqlDataSet ds(dm->fdbAddr, dm->fdbAddr_update, "ADDR");
    ds.SetPageSize(10);
    ds.SetWindowedSelect({"OID, NAME", "", {}, {{"NAME", false}}});
    ASSERT_TRUE(ds.Open());
    EXPECT_EQ(ds.AsString("NAME"), "N000000");

    // The server drops the list's connection (as when it restarts).
    int attachment = 0;
    {
        QSqlQuery q(dm->fdbAddr);
        ASSERT_TRUE(q.exec("SELECT CURRENT_CONNECTION FROM RDB$DATABASE") && q.next());
        attachment = q.value(0).toInt();
    }
    Exec("DELETE FROM MON$ATTACHMENTS WHERE MON$ATTACHMENT_ID = ?", {attachment});

    // Row 55 is on a page that has not been read, so the move needs the server and finds the
    // connection gone.
    ds.MoveTo(55);
    // A lost connection is flagged as silent: the set keeps the error text, but no message box
    // appears, because the connection is being restored in the background.
    EXPECT_TRUE(ds.LastErrorSilent()) << ds.LastError().toStdString();
    EXPECT_TRUE(dm->IsConnectionLost());
    EXPECT_TRUE(messages.isEmpty());
    // The test does nothing but wait with a running event loop; the data module has to reconnect
    // by itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dm->IsConnectionLost(); }, 10000));

    // The same data set object goes on working after the reconnect, without being built or opened
    // anew.
    ASSERT_TRUE(ds.Refresh()) << ds.LastError().toStdString();
    EXPECT_EQ(ds.RecordCount(), 100);
    ds.MoveTo(55);
    EXPECT_EQ(ds.AsString("NAME"), "N000055");
    // A save uses the update connection as well, so this shows that writing works again and not
    // only reading.
    ASSERT_TRUE(ds.Edit());
    ASSERT_TRUE(ds.SetValue("NAME", "after"));
    ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k000055'").toString(), "after");
}

} // namespace
