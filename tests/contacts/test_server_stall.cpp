// The contact list on a real Firebird server that stalls or goes away in the middle of the
// day, reached through a loopback proxy that holds every byte (a stopped server process, a
// network that drops every packet) or refuses (a stopped server): the window waits at most the
// statement bound, the user is told which server, the list is never shown empty for it, and
// what failed runs again once the server is back.
#include "ContactFixture.h"
#include "RecordingNotices.h"
#include "ServerProxy.h"

#include "contacts/Uneditdata.h"
#include "contacts/Unlistdata.h"
#include "contacts/Unlistreport.h"
#include "core/data/Undatasetmodel.h"
#include "telephony/Untelephony.h"
#include "telephony/calllog/Unctilogwin.h"
#include "core/data/Undatanotice.h"
#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"

#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QTableView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace {

class ListOnStallingServer : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
            GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
        dm->DisconnectDatabase();
        dir = NewServerDataFolder();
        const QString file = ServerDatabaseCopy(dir);
        ASSERT_FALSE(file.isEmpty());
        {
            QSqlDatabase seed = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + file, "stall-seed");
            QSqlQuery q(seed);
            int i = 0;
            for (const char *name : {"강철수", "강영희", "나영"}) {
                q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')");
                q.addBindValue(QStringLiteral("240101:000000:%1").arg(i++, 6, 10, QChar('0')));
                q.addBindValue(U(name));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            q.finish();
            seed.close();
        }
        QSqlDatabase::removeDatabase("stall-seed");
        ASSERT_NE(proxy.Start(), 0) << proxy.Errors().toStdString();
        folder->WriteFile("system/Tarnwick.ini", ServerDatabaseSettings(QStringLiteral("127.0.0.1/%1").arg(proxy.Port()), dir));
        WriteUserInfo("list_starting_maxlist", "2000");
        WriteUserInfo("list_sort_mode", "1");
        SetDataNotifier(std::make_unique<RecordingNotices>(notices));
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
        server = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    }
    void TearDown() override
    {
        proxy.Command("resume");
        list.reset();
        SetDataNotifier(nullptr);
        ContactDatabaseTest::TearDown();
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    TfrmListdata &Open()
    {
        list = std::make_unique<TfrmListdata>();
        list->resize(1280, 760);
        list->show();
        return *list;
    }
    std::set<QString> Names()
    {
        SqlDataSet *ds = list->fqrData;
        ds->FetchAll();
        std::set<QString> names;
        for (int r = 0; r < ds->RecordCount(); ++r)
            names.insert(ds->ValueAt(r, ds->FieldIndex("NAME")).toString());
        return names;
    }
    // A quick search by name, typed and entered as the user does; how long the window's
    // thread was held.
    qint64 SearchByName(const char *name)
    {
        list->edName->setFocus();
        list->edName->setText(U(name));
        QElapsedTimer clock;
        clock.start();
        QTest::keyClick(list->edName, Qt::Key_Return);
        return clock.elapsed();
    }
    bool ToldOfTheServer()
    {
        return QTest::qWaitFor(
            [this] {
                return std::any_of(notices.cbegin(), notices.cend(), [this](const QString &t) { return t.contains(server); });
            },
            5000);
    }

    // Runs statements on the database itself, past the proxy (another PC's work).
    void Direct(const std::function<void(QSqlQuery &)> &work)
    {
        {
            QSqlDatabase direct = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb",
                                                   "stall-direct");
            ASSERT_TRUE(direct.transaction());
            QSqlQuery q(direct);
            work(q);
            q.finish();
            ASSERT_TRUE(direct.commit());
            direct.close();
        }
        QSqlDatabase::removeDatabase("stall-direct");
    }
    bool Reconnected()
    {
        return QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000);
    }

    QString dir;
    QString server;
    ServerProxy proxy;
    QStringList notices;
    std::unique_ptr<TfrmListdata> list;
    const std::set<QString> all = {U("강철수"), U("강영희"), U("나영")};
    const std::set<QString> kang = {U("강철수"), U("강영희")};
};

// The server stops answering mid-session (its process held, or its packets dropped): a quick
// search is told within the bound, naming the server, the list keeps its rows, the window's
// thread is free again at once, and the search runs once the server is back.
TEST_F(ListOnStallingServer, QuickSearchDuringAStallIsToldWithinTheBoundAndRunsWhenTheServerIsBack)
{
    Open();
    ASSERT_EQ(Names(), all);
    // The stall ends by itself after 40 s, so that a window that waits it out fails here
    // instead of hanging the run.
    ASSERT_TRUE(proxy.Command("hold 40"));
    const qint64 held = SearchByName("강");
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the window waited " << held << " ms";
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    EXPECT_EQ(Names(), all) << "the list was emptied by a search the server never answered";
    // The thread answers again: a 50 ms ticker runs.
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(1000);
    EXPECT_GE(ticks, int(clock.elapsed() / 50 / 2));
    ticker.stop();

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 40000)) << "never reconnected";
    EXPECT_TRUE(QTest::qWaitFor([this] { return Names() == kang; }, 5000)) << "the search did not run again";
}

// The server stopped (its port refuses): the quick search says so instead of "0 건", the list
// stays, "등록" says why no editor opens, and the search runs again once the server is back.
TEST_F(ListOnStallingServer, AServerThatIsGoneIsNeverShownAsAnEmptyResult)
{
    Open();
    ASSERT_EQ(Names(), all);
    ASSERT_TRUE(proxy.Command("refuse"));
    const qint64 held = SearchByName("강");
    EXPECT_LE(held, 3000);
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    EXPECT_EQ(Names(), all);
    EXPECT_EQ(list->fqrData->RecordCount(), 3);

    notices.clear();
    QTest::mouseClick(list->sbAppend, Qt::LeftButton);
    EXPECT_TRUE(ToldOfTheServer()) << "등록 said nothing";
    EXPECT_TRUE(std::any_of(notices.cbegin(), notices.cend(), [](const QString &t) { return t.contains(U("등록")); }))
        << notices.join('\n').toStdString();
    for (QWidget *w : QApplication::topLevelWidgets())
        EXPECT_FALSE(qobject_cast<TfrmEditdata *>(w) && w->isVisible()) << "an editor opened on a server that is gone";
    EXPECT_EQ(list->fqrData->GetState(), SqlDataSet::State::Browse);

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 40000)) << "never reconnected";
    EXPECT_TRUE(QTest::qWaitFor([this] { return Names() == kang; }, 5000)) << "the search did not run again";
}

// The server stops answering right after the start, while the connections the start defers
// (the update connection, the row writer's) are still to open: the window goes on answering,
// the user is told naming the server, and the connections open once it is back.
TEST_F(ListOnStallingServer, AStallRightAfterTheStartNeverHoldsTheWindowAndIsTold)
{
    dm->DisconnectDatabase();
    dm->DeferUpdateConnection();
    ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
    ASSERT_FALSE(dm->fdbAddr_update.isOpen());
    Open();
    ASSERT_EQ(Names(), all);
    ASSERT_TRUE(proxy.Command("hold 40"));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&ticks] { ++ticks; });
    ticker.start(50);
    QElapsedTimer clock;
    clock.start();
    QTimer::singleShot(0, dm.get(), [this] { dm->OpenDeferredConnectionsLater(); });
    QTest::qWait(3000);
    EXPECT_GE(ticks, int(clock.elapsed() / 50 / 2)) << "the window was held by the deferred connections";
    EXPECT_TRUE(QTest::qWaitFor(
        [this] {
            return std::any_of(notices.cbegin(), notices.cend(), [this](const QString &t) { return t.contains(server); });
        },
        kStatementAnswerBoundMs))
        << notices.join('\n').toStdString();
    EXPECT_GE(ticks, int(clock.elapsed() / 50 / 2)) << "the window was held by the deferred connections";
    ticker.stop();
    EXPECT_EQ(Names(), all);

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 40000)) << "never reconnected";
    EXPECT_TRUE(dm->fdbAddr_update.isOpen());
}

// A page of a long list that the server does not give (the grid scrolled to its middle while
// the server is held): the grid goes back to rows it has rather than staying over blank rows
// under "1003 건", and once the server is back the page is read by itself,
// with no new search.
TEST_F(ListOnStallingServer, APageTheServerDoesNotGiveLeavesNoBlankGridAndIsReadWhenTheServerIsBack)
{
    Direct([](QSqlQuery &q) {
        ASSERT_TRUE(q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')"));
        for (int i = 0; i < 1000; ++i) {
            q.addBindValue(QStringLiteral("240102:000000:%1").arg(i, 6, 10, QChar('0')));
            q.addBindValue(U("하") + QStringLiteral("%1").arg(i, 4, 10, QChar('0')));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    });
    TfrmListdata &w = Open();
    SqlDataSet *ds = w.fqrData;
    ASSERT_TRUE(QTest::qWaitFor([&] { return !ds->CountPending() && ds->RecordCount() == 1003; }, 20000))
        << ds->RecordCount();
    const int name = ds->FieldIndex("NAME");
    ASSERT_GE(name, 0);
    const auto shownTopRow = [&] { return ds->ValueAt(std::max(0, w.rdgData->rowAt(0)), name).toString(); };
    ASSERT_FALSE(shownTopRow().isEmpty());

    // A place in the middle: its page is read by no count and no first screen.
    const int middle = 500;
    ASSERT_TRUE(proxy.Command("hold 40"));
    w.rdgData->scrollTo(w.dsData->index(middle, 0), QAbstractItemView::PositionAtTop);
    // The grid paints there and asks for its page: held at most the bound.
    QElapsedTimer clock;
    clock.start();
    QTest::qWait(50);
    EXPECT_LE(clock.elapsed(), kStatementAnswerBoundMs + 3000);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !shownTopRow().isEmpty(); }, 3000))
        << "the grid stays over rows it has no values for (row " << w.rdgData->rowAt(0) << ")";
    EXPECT_EQ(ds->RecordCount(), 1003);

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    w.rdgData->scrollTo(w.dsData->index(middle, 0), QAbstractItemView::PositionAtTop);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !ds->ValueAt(middle, name).toString().isEmpty(); }, 10000))
        << "the page was not read again without a new search";
    EXPECT_EQ(ds->RecordCount(), 1003);
}

// Statistics and the call log, each over a server held or refused: a read the server does
// not give keeps what the window shows (the chart's counts, the calls and their count), is
// told naming the server, and runs again by itself once the server is back.
enum class Work { Statistics, CallLog };

struct WorkStall
{
    const char *what;
    Work work;
    const char *command;
    int heldBoundMs;
};

const WorkStall kWorkStalls[] = {
    {"statistics held", Work::Statistics, "hold 40", kStatementAnswerBoundMs + 3000},
    {"statistics refused", Work::Statistics, "refuse", 3000},
    {"call log held", Work::CallLog, "hold 40", kStatementAnswerBoundMs + 3000},
    {"call log refused", Work::CallLog, "refuse", 3000},
};

class WorkOnStallingServer : public ListOnStallingServer, public ::testing::WithParamInterface<WorkStall>
{
};

TEST_P(WorkOnStallingServer, AReadTheServerDoesNotGiveKeepsWhatIsShownAndRunsAgainWhenTheServerIsBack)
{
    const WorkStall &c = GetParam();
    const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    const auto addCall = [&](const QString &oid) {
        Direct([&](QSqlQuery &q) {
            ASSERT_TRUE(q.prepare("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, CSTIME) "
                                  "VALUES (?, ?, ?, ?, '', '010-1234-5678', ?)"));
            q.addBindValue(oid);
            q.addBindValue(U("수신"));
            q.addBindValue(U("통화"));
            q.addBindValue(U("강철수"));
            q.addBindValue(now);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        });
    };
    addCall("call-1");
    addCall("call-2");

    std::unique_ptr<TfrmListReport> statistics;
    std::unique_ptr<TfrmCtiLog> log;
    std::function<QString()> shown; // what the window shows, as text
    std::function<void()> ask;      // the user asks for a read again
    if (c.work == Work::Statistics) {
        statistics = std::make_unique<TfrmListReport>();
        statistics->resize(1000, 640);
        statistics->show();
        ASSERT_FALSE(statistics->Rows().isEmpty());
        shown = [&] {
            QStringList texts{statistics->Chart()->title()};
            for (const GroupCount &g : statistics->Rows())
                texts << g.title.toString() + QLatin1Char('=') + QString::number(g.count);
            return texts.join(QLatin1Char('|'));
        };
        ask = [&] { statistics->cbItem->setCurrentIndex((statistics->cbItem->currentIndex() + 1) % statistics->cbItem->count()); };
    } else {
        RegisterTelephonySubsystem();
        log = std::make_unique<TfrmCtiLog>();
        log->resize(1280, 760);
        log->show();
        ASSERT_EQ(log->labCount->text(), U("2 건"));
        shown = [&] {
            QStringList texts{log->labCount->text(), QString::number(log->model->rowCount())};
            for (int r = 0; r < log->model->rowCount(); ++r)
                texts << log->model->index(r, 0).data().toString();
            return texts.join(QLatin1Char('|'));
        };
        ask = [&] { QTest::mouseClick(log->bcmdSeek, Qt::LeftButton); };
    }
    const QString before = shown();

    ASSERT_TRUE(proxy.Command(c.command));
    QElapsedTimer clock;
    clock.start();
    ask();
    EXPECT_LE(clock.elapsed(), c.heldBoundMs);
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    EXPECT_EQ(shown(), before) << "what was shown was replaced by a read the server never gave";

    addCall("call-3"); // another PC's call meanwhile: the read again finds it
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    if (c.work == Work::Statistics) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return statistics->Chart()->title() == statistics->GroupingCaption(); }, 10000))
            << "the count did not run again: " << shown().toStdString();
        EXPECT_NE(shown(), before);
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return log->labCount->text() == U("3 건"); }, 10000))
            << "the search did not run again: " << shown().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Works, WorkOnStallingServer, ::testing::ValuesIn(kWorkStalls), NameFromWhat());

} // namespace
