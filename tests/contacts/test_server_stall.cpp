// The contact list on a real Firebird server that stalls or goes away in the middle of the
// day, reached through a loopback proxy that holds every byte (a stopped server process, a
// network that drops every packet) or refuses (a stopped server): the window waits at most the
// statement bound, the user is told which server, the list is never shown empty for it, and
// what failed runs again once the server is back.
#include "AnotherPc.h"
#include "ContactFixture.h"
#include "RecordingNotices.h"
#include "ServerProxy.h"
#include "OwnXServer.h"

#include "contacts/Unconvitems.h"
#include "contacts/Uneditdata.h"
#include "contacts/Unlistactions.h"
#include "contacts/Unlistdata.h"
#include "contacts/Unlistreport.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashledger.h"
#include "office/cash/Uncashedit.h"
#include "office/cash/Uncashitem.h"
#include "office/richtext/Unrichedit.h"
#include "office/schedule/Undaycalendar.h"
#include "office/worklog/Undailydoc.h"
#include "core/picklists/Unconcern.h"
#include "core/users/Unconfig.h"
#include "core/text/Unsubfunction.h"
#include "core/data/Undatasetmodel.h"
#include "telephony/Untelephony.h"
#include "telephony/calllog/Unctilogwin.h"
#include "telephony/calllog/Uneditcti.h"
#include "telephony/engine/Unctilog.h"
#include "core/data/Undatanotice.h"
#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"
#include "core/app/Unstartup.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/SocketWatch.h"
#include "core/ui/Undatadelete_mode.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Unmessage.h"
#include "core/ui/Ununsavedwork.h"

#include <QApplication>
#include <QChart>
#include <QCheckBox>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QProgressDialog>
#include <QSqlQuery>
#include <QPushButton>
#include <QRadioButton>
#include <QTableView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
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
        RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
            int i = 0;
            for (const char *name : {"강철수", "강영희", "나영"}) {
                ASSERT_TRUE(ExecBound(q, QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')"),
                                      {QStringLiteral("240101:000000:%1").arg(i++, 6, 10, QChar('0')), U(name)}))
                    << q.lastError().text().toStdString();
            }
        });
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
        // What a row's users answered and ran stays with the row.
        SetEditorRunner({});
        SetSaveAnswerer({});
        SetQuestionAnswerer({});
        SetDeleteModeChooser({});
        DialogTestHook<TfrmDatadelete_mode>::Set({});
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

    // Another PC's call of now in the call log.
    void AnotherPcAddsCall(const QString &oid)
    {
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, CSTIME) "
                                                 "VALUES (?, ?, ?, ?, '', '010-1234-5678', ?)"),
                                  {oid, U("수신"), U("통화"), U("강철수"),
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}))
                << q.lastError().text().toStdString();
        });
    }
    // A day of the work log's month other than today.
    static QDate AnotherDayOfThisMonth()
    {
        const QDate today = QDate::currentDate();
        return today.addDays(today.day() == 1 ? 1 : -1);
    }
    // A new work log entry typed as the user does: its title and "called back".
    static void TypeWorkLogEntry(TfrmDailyDoc &w, const QString &title)
    {
        QTest::mouseClick(w.sbAppend, Qt::LeftButton);
        w.dbeTitle->setFocus();
        w.dbeTitle->selectAll();
        QTest::keyClicks(w.dbeTitle, title);
        w.rdbMemo->setFocus();
        QTest::keyClicks(w.rdbMemo, QStringLiteral("called back"));
    }
    // The call log shown over two calls of another PC.
    std::unique_ptr<TfrmCtiLog> CallLogOfTwoCalls()
    {
        AnotherPcAddsCall("call-1");
        AnotherPcAddsCall("call-2");
        RegisterTelephonySubsystem();
        auto log = std::make_unique<TfrmCtiLog>();
        log->resize(1280, 760);
        log->show();
        return log;
    }
    // Another PC's entries of today in the work log and the cash book.
    void AnotherPcAddsEntries(const QString &oid)
    {
        const QString today = QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"));
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO DAILYDOC (OID, USERID, USERNAME, WDATE, WTIME, TITLE, WORKDOC) "
                                                 "VALUES (?, 'admin', ?, ?, '09:00', ?, '')"),
                                  {oid, U("관리자"), today, oid}))
                << q.lastError().text().toStdString();
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO CASH (OID, INOUTDAY, INOUT, CASH, CASHITEM, DOC, NAME, OFFICE, "
                                                 "INMONEY, OUTMONEY, PRICE, EA) VALUES (?, ?, ?, ?, ?, ?, '', '', 1000, 0, 0, 1)"),
                                  {oid, today, U("수입"), U("현금"), U("상담료"), oid}))
                << q.lastError().text().toStdString();
        });
    }
    // The editor shown and a company typed over the contact's, as the user does: true when the
    // editor takes it as typed work.
    static bool TypeCompany(TfrmEditdata &e, const QString &typed)
    {
        e.show();
        e.dbeOffice->setFocus();
        e.dbeOffice->selectAll();
        QTest::keyClicks(e.dbeOffice, typed);
        return e.HasUnsavedWork();
    }
    // The test's database on the server itself, past the proxy.
    QString ServerDatabase() const { return EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb"; }
    // Another PC's uncommitted `change` holding rows (see AnotherPcHoldsRows). By default longer
    // than the bound with its margin: a change that waits for it is seen waiting, and the case
    // still ends when it does.
    std::unique_ptr<AnotherPcHoldsRows> AnotherPcHolds(const QString &change, const QVariantList &values, int holdMs = 25000)
    {
        return std::make_unique<AnotherPcHoldsRows>(ServerDatabase(), change, values, holdMs);
    }
    // The contact `oid`, its memo being changed on another PC.
    std::unique_ptr<AnotherPcHoldsRows> AnotherPcHoldsContact(const QString &oid)
    {
        return AnotherPcHolds(QStringLiteral("UPDATE ADDR SET MEMO = ? WHERE OID = ?"), {QStringLiteral("another PC's change"), oid});
    }
    // The names stored and the marked ones among them, read past the proxy.
    std::pair<std::set<QString>, std::set<QString>> Stored()
    {
        std::set<QString> names, marked;
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT NAME, SELEC FROM ADDR")));
            while (q.next()) {
                names.insert(q.value(0).toString());
                if (q.value(1).toString().trimmed() == MarkedValue())
                    marked.insert(q.value(0).toString());
            }
        });
        return {names, marked};
    }
    bool Reconnected()
    {
        return QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000);
    }
    // The first commit after a change of one of `tables` is slow (MakeTheFirstCommitSlow); the
    // program attaches again when `reattach`.
    void SlowFirstCommitAfterChangesOf(const QStringList &tables, bool reattach)
    {
        QString error;
        ASSERT_TRUE(MakeTheFirstCommitSlow(ServerDatabase(), tables, &error)) << error.toStdString();
        if (reattach) {
            dm->DisconnectDatabase();
            ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
        }
    }
    void HoldTheNetworkAtTheCommit() { HoldAtTheCommit(proxy, ServerDatabase()); }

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

// A change held in its prepare, the statement's first round trip (a delete of the call log, a
// text sample's, a memo joined with another PC's): the server stops answering there, and the
// change is a lost connection, told naming the server within the bound, never a failure without
// words or a statement run unprepared; nothing is changed, and once the server is back it runs.
TEST_F(ListOnStallingServer, AChangeHeldInItsPrepareIsALostConnectionToldNamingTheServer)
{
    AnotherPcAddsCall("call-1");
    const auto stored = [this] { return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI")); };
    ASSERT_EQ(stored(), QStringLiteral("1"));
    QSqlDatabase db = dm->fdbAddr_update;
    ASSERT_TRUE(db.transaction()) << db.lastError().text().toStdString();
    ASSERT_TRUE(proxy.Command("hold 60"));
    QElapsedTimer clock;
    clock.start();
    QSqlError failure;
    BoundedChange run = BoundedChange::Ran;
    {
        QSqlQuery q(db);
        run = ExecChangeWithinBound(q, db, QStringLiteral("DELETE FROM CTI WHERE OID = ?"), {QStringLiteral("call-1")}, &failure);
    }
    EXPECT_LE(clock.elapsed(), kStatementAnswerBoundMs + 3000);
    EXPECT_EQ(run, BoundedChange::Failed);
    EXPECT_TRUE(IsLostConnectionError(failure)) << "told as: " << failure.text().toStdString();
    db.rollback();
    EXPECT_TRUE(ReportDatabaseError(failure)) << "a lost connection is the data module's to tell";
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    EXPECT_EQ(stored(), QStringLiteral("1")) << "the call was deleted by a change told as failed";
    EXPECT_EQ(DeleteCallRowsByOid(dm->fdbAddr_update, {QStringLiteral("call-1")}), 1);
    EXPECT_EQ(stored(), QStringLiteral("0"));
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
    RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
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

// The network drops in the middle of a long request: a contact saved with a memo of many
// megabytes (a pasted document) while its bytes are still on their way. Once the buffers on the
// way are full the client library waits to send, not for an answer; the window waits no longer
// for it, the user is told naming the server, and the memo stays typed.
TEST_F(ListOnStallingServer, ASaveCutWhileItsLongMemoIsStillSentIsToldWithinTheBound)
{
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    w.fqrData->First();
    // 24 MB: more than the kernel holds on the way (the sender's and the receiver's buffers).
    QString memo;
    const QString line = QStringLiteral("Quotation line %1: 20 units, delivered Monday, invoice to follow. ");
    memo.reserve(24 * 1024 * 1024 + 200);
    for (int i = 0; memo.size() < 24 * 1024 * 1024; ++i)
        memo += line.arg(i, 8, 10, QChar('0')) + QLatin1Char('\n');

    qint64 held = -1;
    bool kept = false;
    bool ran = false;
    // Whatever is still unsaved goes with the editor at its close ("no" to its question): what was
    // kept is read before.
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetQuestionAnswerer([](const QString &) { return false; });
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        e.dbmmMemo0->setFocus();
        e.dbmmMemo0->setPlainText(memo);
        // Two megabytes of the save get through, then nothing more either way for 30 s.
        ran = e.HasUnsavedWork() && proxy.Command("hold-after 2000000 30");
        if (!ran)
            return;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        held = clock.elapsed();
        kept = e.dbmmMemo0->toPlainText() == memo && e.HasUnsavedWork();
    });
    QTest::mouseClick(w.sbEdit, Qt::LeftButton);
    SetEditorRunner({});
    SetSaveAnswerer({});
    SetQuestionAnswerer({});
    ASSERT_TRUE(ran) << "the memo was not taken as typed work, or the proxy did not take the hold";
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the save waited " << held << " ms";
    EXPECT_TRUE(ToldOfTheServer()) << (messages + notices).join('\n').toStdString();
    EXPECT_TRUE(kept) << "the memo was lost with the save";
}

// ------------------------------------------------------------------ another PC holds the row

// Another PC's transaction holds the row the user saves: its change made and not yet committed
// (a bulk change still running there, or that PC cut from the network between its change and its
// commit, which the server keeps until it finds the PC gone, which can take hours). The server
// answers every question meanwhile, so nothing takes it for a stalled one: the save itself must
// not hold the window past the bound, must say why it did not save, and must keep what was
// typed, so that a save once the row is free stores it once.
TEST_F(ListOnStallingServer, ASaveOfARowAnotherPcHoldsIsToldWithinTheBoundAndKeepsWhatWasTyped)
{
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    SqlDataSet *ds = w.fqrData;
    ds->First();
    const QString oid = ds->AsString(QStringLiteral("OID"));
    ASSERT_FALSE(oid.isEmpty());
    const QString typed = QStringLiteral("Daemang Trading");

    const auto other = AnotherPcHoldsContact(oid);
    ASSERT_TRUE(other->Holding());

    qint64 held = -1;
    QString left;
    bool ran = false;
    bool released = false;
    // Whatever is still unsaved goes with the editor at its close ("no" to its question): the rows
    // below tell what was stored.
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetQuestionAnswerer([](const QString &) { return false; });
    SetEditorRunner([&](TfrmEditdata &e) {
        ran = TypeCompany(e, typed);
        if (!ran)
            return;
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        held = clock.elapsed();
        left = e.dbeOffice->text();
        // The row free again, a save stores what was typed.
        released = other->LetGo();
        if (e.HasUnsavedWork())
            QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
    });
    QTest::mouseClick(w.sbEdit, Qt::LeftButton);
    SetEditorRunner({});
    SetSaveAnswerer({});
    SetQuestionAnswerer({});
    ASSERT_TRUE(ran) << "the company typed was not taken as typed work";
    ASSERT_TRUE(released) << "the other PC did not let the row go";
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the save waited " << held << " ms for another PC's row, told: "
                                                   << (messages + notices).join('\n').toStdString();
    EXPECT_FALSE((messages + notices).isEmpty()) << "a save that waited for another PC said nothing";
    EXPECT_EQ(left, typed) << "what was typed was lost";
    int stored = -1;
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?"));
        q.addBindValue(typed);
        if (q.exec() && q.next())
            stored = q.value(0).toInt();
    });
    EXPECT_EQ(stored, 1);
}

// The list's current contact deleted ("현재 자료만 삭제") while another PC holds its row: the
// delete holds the window no longer than the bound, says in its own words that nothing was
// deleted (no talk of a save or of typed input), and the contact stays, in the list too.
TEST_F(ListOnStallingServer, ADeleteOfARowAnotherPcHoldsIsToldAsADeleteWithinTheBound)
{
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    w.fqrData->First();
    const QString oid = w.fqrData->AsString(QStringLiteral("OID"));
    const auto other = AnotherPcHoldsContact(oid);
    ASSERT_TRUE(other->Holding());
    SetQuestionAnswerer([](const QString &) { return true; });
    DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
        d.rbAlone->setChecked(true);
        d.bcmdDeleteClick();
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.sbDelete, Qt::LeftButton);
    const qint64 held = clock.elapsed();
    DialogTestHook<TfrmDatadelete_mode>::Set({});
    SetQuestionAnswerer({});
    ASSERT_TRUE(other->LetGo());

    const QString told = (messages + notices).join('\n');
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the delete waited " << held << " ms";
    EXPECT_TRUE(told.contains(U("지우지 못했습니다"))) << "not told as a delete: " << told.toStdString();
    EXPECT_FALSE(told.contains(U("저장"))) << "told as a save: " << told.toStdString();
    EXPECT_EQ(Names(), all) << "the list lost the contact that was not deleted";
    int stored = -1;
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE OID = ?"));
        q.addBindValue(oid);
        if (q.exec() && q.next())
            stored = q.value(0).toInt();
    });
    EXPECT_EQ(stored, 1);

    // The row free, the same delete asked again goes through at once on the same connection: the
    // cancel at the bound left it whole.
    messages.clear();
    notices.clear();
    SetQuestionAnswerer([](const QString &) { return true; });
    DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
        d.rbAlone->setChecked(true);
        d.bcmdDeleteClick();
    });
    ASSERT_TRUE(w.fqrData->Locate(QStringLiteral("OID"), oid));
    QTest::mouseClick(w.sbDelete, Qt::LeftButton);
    DialogTestHook<TfrmDatadelete_mode>::Set({});
    SetQuestionAnswerer({});
    EXPECT_FALSE(dm->IsConnectionLost()) << "the cancel at the bound cut the connection";
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE OID = ?"));
        q.addBindValue(oid);
        if (q.exec() && q.next())
            stored = q.value(0).toInt();
    });
    EXPECT_EQ(stored, 0) << "the delete asked again did not go through: " << (messages + notices).join('\n').toStdString();
}

// A new contact whose key another PC's new row took in the same second, that PC's insert not
// yet committed (cut from the network before its commit): the key is held for as long as that PC
// takes, so "save again later" would be held again each time. As for a key that PC committed, the
// save takes a fresh key: it is stored once within the bound, and nothing typed is lost.
TEST_F(ListOnStallingServer, ANewContactWhoseKeyAnotherPcHoldsIsStoredUnderAFreshKeyWithinTheBound)
{
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    const QString typed = QStringLiteral("New Customer");
    std::unique_ptr<AnotherPcHoldsRows> other;
    qint64 held = -1;
    bool ran = false;
    bool left = true;
    QString key;
    QString lastError;
    bool lost = false;
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetQuestionAnswerer([](const QString &) { return false; });
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        e.dbeName->setFocus();
        QTest::keyClicks(e.dbeName, typed);
        key = e.ContactDataSet()->AsString(QStringLiteral("OID"));
        ran = e.HasUnsavedWork() && !key.isEmpty();
        if (!ran)
            return;
        other = AnotherPcHolds(
            QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')"),
            QVariantList{key, U("다른 PC의 고객")});
        if (!other->Holding()) {
            ran = false;
            return;
        }
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        held = clock.elapsed();
        left = e.HasUnsavedWork();
        lastError = e.ContactDataSet()->LastError();
        lost = dm->IsConnectionLost();
    });
    QTest::mouseClick(w.sbAppend, Qt::LeftButton);
    SetEditorRunner({});
    SetSaveAnswerer({});
    SetQuestionAnswerer({});
    ASSERT_TRUE(ran) << "the new contact's key was not held by the other PC";
    other.reset();
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the save waited " << held << " ms for another PC's key";
    EXPECT_FALSE(left) << "the save was not done (" << lastError.toStdString() << (lost ? ", connection taken for lost" : "")
                       << "): " << (messages + notices).join('\n').toStdString();
    int stored = -1;
    QString storedKey;
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT COUNT(*), MAX(OID) FROM ADDR WHERE NAME = ?"));
        q.addBindValue(typed);
        if (q.exec() && q.next()) {
            stored = q.value(0).toInt();
            storedKey = q.value(1).toString().trimmed();
        }
    });
    EXPECT_EQ(stored, 1) << "the new contact was not stored once";
    EXPECT_NE(storedKey, key) << "stored under the key the other PC held";
}

// Changes of the list by a condition ("표시된 자료 삭제", "검색 자료 모두 표시") while another
// PC holds one of the rows they change: the server answers all the while and would keep the
// change waiting for as long as that PC takes. The window answers meanwhile, a box says the
// work runs, "중지" undoes it whole, and once the row is free the change is made whole.
enum class ListChange { DeleteMarked, MarkFound };
enum class WhileHeld { Stop, LetGo };

// The box that says work runs aside from the window's thread, while it shows.
QProgressDialog *WorkBox()
{
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QProgressDialog *>(w); box && box->objectName() == "awayWait" && box->isVisible())
            return box;
    }
    return nullptr;
}

// What the user does once the box says a change waits behind another PC's row: "중지", or
// nothing while the other PC lets its row go.
class UserAtTheBox
{
public:
    UserAtTheBox(WhileHeld then, AnotherPcHoldsRows &other)
    {
        QObject::connect(&look_, &QTimer::timeout, [this, then, &other] {
            QProgressDialog *box = WorkBox();
            if (!box || seen_)
                return;
            seen_ = true;
            if (then == WhileHeld::Stop) {
                if (auto *stop = box->findChild<QPushButton *>())
                    QTest::mouseClick(stop, Qt::LeftButton);
            } else {
                other.Release();
            }
        });
        look_.start(100);
    }
    bool Seen() const { return seen_; }
    void Stop() { look_.stop(); }

private:
    QTimer look_;
    bool seen_ = false;
};

struct HeldListCase
{
    const char *what;
    ListChange change;
    WhileHeld then;
};

const HeldListCase kHeldListCases[] = {
    {"delete marked stopped", ListChange::DeleteMarked, WhileHeld::Stop},
    {"delete marked let go", ListChange::DeleteMarked, WhileHeld::LetGo},
    {"mark found stopped", ListChange::MarkFound, WhileHeld::Stop},
    {"mark found let go", ListChange::MarkFound, WhileHeld::LetGo},
};

class ListChangeBehindAHeldRow : public ListOnStallingServer, public ::testing::WithParamInterface<HeldListCase>
{
};

TEST_P(ListChangeBehindAHeldRow, TheWindowAnswersAndTheChangeIsMadeWholeOrNotAtAll)
{
    const HeldListCase &c = GetParam();
    if (c.change == ListChange::DeleteMarked)
        RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
            q.prepare(QStringLiteral("UPDATE ADDR SET SELEC = ?"));
            q.addBindValue(MarkedValue());
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        });
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    if (c.change == ListChange::MarkFound) {
        SearchByName("강");
        ASSERT_EQ(Names(), kang);
    }
    const auto before = Stored();
    w.fqrData->First();
    const QString held = w.fqrData->AsString(QStringLiteral("OID"));
    const auto other = AnotherPcHoldsContact(held);
    ASSERT_TRUE(other->Holding());

    SetQuestionAnswerer([](const QString &) { return true; });
    DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
        d.rbMask->setChecked(true);
        d.bcmdDeleteClick();
    });
    // What the user does once the box says the change waits: "중지", or nothing while the other
    // PC lets its row go.
    UserAtTheBox user(c.then, *other);
    WindowTicker ticker;
    if (c.change == ListChange::DeleteMarked)
        QTest::mouseClick(w.sbDelete, Qt::LeftButton);
    else
        w.N6Click(5);
    const qint64 longest = ticker.Longest();
    user.Stop();
    ASSERT_TRUE(other->LetGo());

    EXPECT_TRUE(user.Seen()) << "no box said the change was waiting";
    EXPECT_LE(longest, 1500) << "the window did not answer for " << longest << " ms";
    const auto after = Stored();
    if (c.then == WhileHeld::Stop) {
        EXPECT_EQ(after, before) << "a stopped change left part of itself: " << messages.join('\n').toStdString();
    } else if (c.change == ListChange::DeleteMarked) {
        EXPECT_TRUE(after.first.empty()) << messages.join('\n').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.fqrData->RecordCount() == 0; }, 5000)) << "the list still shows deleted rows";
    } else {
        EXPECT_EQ(after.second, kang) << messages.join('\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListChangeBehindAHeldRow, ::testing::ValuesIn(kHeldListCases), NameFromWhat());

// A change by a condition whose commit the server is still working on when the network goes
// silent: the server keeps the change and its answer never comes. The user is told that the
// change may have been kept (not only that the server was lost), the window answers all the
// while, and the book is as the server kept it once the server is back.
class ListChangeCutAtItsCommit : public ListOnStallingServer, public ::testing::WithParamInterface<ListChange>
{
};

TEST_P(ListChangeCutAtItsCommit, IsToldAsMaybeKept)
{
    const ListChange change = GetParam();
    if (change == ListChange::DeleteMarked)
        RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
            q.prepare(QStringLiteral("UPDATE ADDR SET SELEC = ?"));
            q.addBindValue(MarkedValue());
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        });
    // The change runs on an attachment made for it, which reads the commit triggers when it starts.
    SlowFirstCommitAfterChangesOf({QStringLiteral("ADDR")}, false);
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    if (change == ListChange::MarkFound) {
        SearchByName("강");
        ASSERT_EQ(Names(), kang);
    }
    SetQuestionAnswerer([](const QString &) { return true; });
    DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
        d.rbMask->setChecked(true);
        d.bcmdDeleteClick();
    });
    HoldTheNetworkAtTheCommit();
    WindowTicker ticker;
    if (change == ListChange::DeleteMarked)
        QTest::mouseClick(w.sbDelete, Qt::LeftButton);
    else
        w.N6Click(5);
    const qint64 longest = ticker.Longest();
    const QString told = (messages + notices).join('\n');
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());

    EXPECT_TRUE(told.contains(U("바뀌었는지 알 수 없습니다"))) << "not told the change may be kept: " << told.toStdString();
    EXPECT_LE(longest, 1500) << "the window did not answer for " << longest << " ms";
    const auto after = Stored();
    if (change == ListChange::DeleteMarked) {
        EXPECT_TRUE(after.first.empty()) << "the server did not keep the delete: the moment was missed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.fqrData->RecordCount() == 0; }, 10000))
            << "the list still shows rows the server deleted";
    } else {
        EXPECT_EQ(after.second, kang) << "the server did not keep the marks: the moment was missed";
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ListChangeCutAtItsCommit, ::testing::Values(ListChange::DeleteMarked, ListChange::MarkFound),
                         [](const ::testing::TestParamInfo<ListChange> &info) {
                             return std::string(info.param == ListChange::DeleteMarked ? "delete_marked" : "mark_found");
                         });

// Saves of a few rows on the window's thread (a new contact, an edited one, the listed calls
// deleted, the user's own settings with a new password) whose commit the server is still working
// on when the network goes silent: the server keeps the change and its answer never comes. The
// window waits no longer than the bound, the user is told that the change may have been kept, and
// what was typed stays. Saved again once the server is back, it is stored once: a new contact is
// not stored a second time under a fresh key, and an edit is not taken for another PC's change.
// Typed again: the user, told the save may be kept, mends what was typed before saving again
// (the server kept the first text); the second text is stored, not taken for another PC's change.
enum class CutSave { NewContact, EditedContact, NewContactTypedAgain, EditedContactTypedAgain, CallDelete, OwnSettings };

struct CutSaveCase
{
    const char *what;
    CutSave save;
};

const CutSaveCase kCutSaveCases[] = {
    {"new contact", CutSave::NewContact},
    {"edited contact", CutSave::EditedContact},
    {"new contact typed again", CutSave::NewContactTypedAgain},
    {"edited contact typed again", CutSave::EditedContactTypedAgain},
    {"call delete", CutSave::CallDelete},
    {"own settings with a new password", CutSave::OwnSettings},
};

class SaveCutAtItsCommit : public ListOnStallingServer, public ::testing::WithParamInterface<CutSaveCase>
{
protected:
    // The user's click that saves, cut at its commit: how long the window's thread was held, and
    // what the user was told. The server is back and the program attached again after it.
    std::pair<qint64, QString> SaveCut(const std::function<void()> &click)
    {
        HoldTheNetworkAtTheCommit();
        QElapsedTimer clock;
        clock.start();
        click();
        const qint64 held = clock.elapsed();
        const QString told = (messages + notices).join('\n');
        EXPECT_TRUE(proxy.HeldByWatch()) << "the network was not held at the commit";
        EXPECT_TRUE(proxy.Command("resume"));
        EXPECT_TRUE(Reconnected());
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ITEMS WHERE OID = 'commit-under-way'")), QStringLiteral("1"))
            << "the commit was never reached";
        messages.clear();
        notices.clear();
        return {held, told};
    }
};

TEST_P(SaveCutAtItsCommit, IsToldAsMaybeKeptAndSavedAgainIsStoredOnce)
{
    const CutSaveCase &c = GetParam();
    const QString typed = QStringLiteral("Daemang Trading");
    const QString saveTold = U("저장되었는지 알 수 없습니다");
    const QString changeTold = U("바뀌었는지 알 수 없습니다");
    const bool newContact = c.save == CutSave::NewContact || c.save == CutSave::NewContactTypedAgain;
    const bool typedAgain = c.save == CutSave::NewContactTypedAgain || c.save == CutSave::EditedContactTypedAgain;
    if (newContact || c.save == CutSave::EditedContact || c.save == CutSave::EditedContactTypedAgain) {
        const QString last = typedAgain ? QStringLiteral("Daemang Trading Co") : typed;
        SlowFirstCommitAfterChangesOf({QStringLiteral("ADDR")}, true);
        TfrmListdata &w = Open();
        ASSERT_EQ(Names(), all);
        w.fqrData->First();
        std::pair<qint64, QString> cut{-1, {}};
        bool ran = false;
        bool keptTyped = false;
        bool left = true;
        QString again;
        SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
        SetQuestionAnswerer([](const QString &) { return false; });
        SetEditorRunner([&](TfrmEditdata &e) {
            e.show();
            QLineEdit *box = newContact ? e.dbeName : e.dbeOffice;
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, typed);
            ran = e.HasUnsavedWork();
            if (!ran)
                return;
            cut = SaveCut([&] { QTest::mouseClick(e.bcmdSave, Qt::LeftButton); });
            keptTyped = box->text() == typed && e.HasUnsavedWork();
            if (typedAgain && keptTyped) {
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, last);
            }
            if (e.HasUnsavedWork())
                QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
            left = e.HasUnsavedWork();
            again = (messages + notices).join('\n');
        });
        QTest::mouseClick(newContact ? w.sbAppend : w.sbEdit, Qt::LeftButton);
        ASSERT_TRUE(ran) << "what was typed was not taken as typed work";
        EXPECT_LE(cut.first, kStatementAnswerBoundMs + 3000) << "the save held the window " << cut.first << " ms";
        EXPECT_TRUE(cut.second.contains(saveTold)) << "not told the save may be kept: " << cut.second.toStdString();
        EXPECT_TRUE(keptTyped) << "what was typed was lost";
        EXPECT_FALSE(left) << "saved again, the save was not done: " << again.toStdString();
        EXPECT_TRUE(again.isEmpty()) << "saved again, the user was told: " << again.toStdString();
        const QString column = newContact ? QStringLiteral("NAME") : QStringLiteral("OFFICE");
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE %1 = ?").arg(column), {last}), QStringLiteral("1"))
            << "not stored once";
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE %1 STARTING WITH 'Daemang'").arg(column)),
                  QStringLiteral("1"))
            << "stored as two rows";
        return;
    }
    if (c.save == CutSave::CallDelete) {
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            for (const char *oid : {"call-1", "call-2"}) {
                ASSERT_TRUE(ExecBound(q,
                                      QStringLiteral("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, CSTIME) "
                                                     "VALUES (?, ?, ?, ?, '', '010-1234-5678', CURRENT_TIMESTAMP)"),
                                      {QString::fromLatin1(oid), U("수신"), U("통화"), U("강철수")}))
                    << q.lastError().text().toStdString();
            }
        });
        SlowFirstCommitAfterChangesOf({QStringLiteral("CTI")}, true);
        RegisterTelephonySubsystem();
        TfrmCtiLog log;
        log.resize(1280, 760);
        log.show();
        ASSERT_EQ(log.labCount->text(), U("2 건"));
        SetDeleteModeChooser([](QWidget *) { return int(TfrmCtilogdelete_mode::Listed); });
        SetQuestionAnswerer([](const QString &) { return true; });
        const auto cut = SaveCut([&] { QTest::mouseClick(log.bcmdCtidelete, Qt::LeftButton); });
        EXPECT_LE(cut.first, kStatementAnswerBoundMs + 3000) << "the delete held the window " << cut.first << " ms";
        EXPECT_TRUE(cut.second.contains(changeTold)) << "not told the delete may be kept: " << cut.second.toStdString();
        EXPECT_FALSE(cut.second.contains(U("완료"))) << "told as done: " << cut.second.toStdString();
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI")), QStringLiteral("0")) << "the moment was missed";
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.labCount->text() == U("0 건"); }, 20000))
            << "the log still shows calls the server deleted: " << log.labCount->text().toStdString();
        return;
    }
    // The user's own settings with a new password, another PC's stored login among the logins
    // the password ends.
    RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO LOGINTOKEN (TOKENHASH, USEROID, PCNAME, CREATED) "
                                          "SELECT 'another-pcs-token', OID, 'other-pc', CURRENT_TIMESTAMP "
                                          "FROM USERINFO WHERE USERID = 'admin'")))
            << q.lastError().text().toStdString();
    });
    SlowFirstCommitAfterChangesOf({QStringLiteral("USERINFO")}, true);
    const QString passwordBefore = StoredTextOn(ServerDatabase(), QStringLiteral("SELECT USERPWD FROM USERINFO WHERE USERID = 'admin'"));
    Dm->UserSettings.user_id = QStringLiteral("admin");
    UserSettings settings = Dm->UserSettings;
    TfrmConfig dialog(settings);
    dialog.show();
    dialog.edName->setFocus();
    dialog.edName->selectAll();
    QTest::keyClicks(dialog.edName, typed);
    QTest::keyClicks(dialog.edUserpassword, QStringLiteral("tide2026x"));
    QTest::keyClicks(dialog.edUserpassword2, QStringLiteral("tide2026x"));
    const auto cut = SaveCut([&] { QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton); });
    const bool open = dialog.isVisible() && dialog.result() != QDialog::Accepted;
    EXPECT_LE(cut.first, kStatementAnswerBoundMs + 3000) << "the save held the window " << cut.first << " ms";
    EXPECT_TRUE(cut.second.contains(saveTold)) << "not told the save may be kept: " << cut.second.toStdString();
    ASSERT_TRUE(open) << "the dialog closed as if its save was known to be done";
    EXPECT_EQ(dialog.edName->text(), typed) << "what was typed was lost";
    QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Accepted) << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT NAME FROM USERINFO WHERE USERID = 'admin'")), typed);
    EXPECT_NE(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT USERPWD FROM USERINFO WHERE USERID = 'admin'")), passwordBefore);
    EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM LOGINTOKEN WHERE PCNAME = 'other-pc'")), QStringLiteral("0"))
        << "another PC's stored login still opens the program";
}

INSTANTIATE_TEST_SUITE_P(Rows, SaveCutAtItsCommit, ::testing::ValuesIn(kCutSaveCases), NameFromWhat());

// A new contact whose save is cut at its commit (the server keeps it, its answer is lost), and
// then the program ends while the server is still held: the main window's close (the save asked
// for again is not taken), a quit signal, the display gone. The typed contact is kept as a draft;
// taken at the next start and saved, it is the row the server kept, not a second one.
enum class EndAfterCut { MainWindowClose, QuitSignal, DisplayGone };

struct EndAfterCutCase
{
    const char *what;
    EndAfterCut end;
};

const EndAfterCutCase kEndAfterCutCases[] = {
    {"main window close", EndAfterCut::MainWindowClose},
    {"quit signal", EndAfterCut::QuitSignal},
    {"display gone", EndAfterCut::DisplayGone},
};

class NewContactCutThenTheEnd : public ListOnStallingServer, public ::testing::WithParamInterface<EndAfterCutCase>
{
};

TEST_P(NewContactCutThenTheEnd, IsStoredOnceFromItsDraftAtTheNextStart)
{
    const EndAfterCut end = GetParam().end;
    const QString typed = QStringLiteral("Daemang Trading");
    const QString countTyped = QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE NAME = ?");
    SlowFirstCommitAfterChangesOf({QStringLiteral("ADDR")}, true);
    Open();
    int editors = 0;
    bool held = false;
    bool fromDraft = false;
    bool savedFromDraft = false;
    QString afterDraft;
    SetQuestionAnswerer([](const QString &) { return true; });
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        if (++editors == 1) {
            e.dbeName->setFocus();
            QTest::keyClicks(e.dbeName, typed);
            HoldTheNetworkAtTheCommit();
            QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
            held = proxy.HeldByWatch();
            if (!e.HasUnsavedWork())
                return;
            // The end, with the server still held.
            switch (end) {
            case EndAfterCut::MainWindowClose:
                SetSaveAnswerer([](const QString &) { return SaveAnswer::Save; });
                unsavedwork::SettleAll();
                break;
            case EndAfterCut::QuitSignal:
                unsavedwork::SaveAll();
                break;
            case EndAfterCut::DisplayGone:
                unsavedwork::KeepAllDrafts();
                break;
            }
            // The program is gone: nothing more is saved from this editor.
            SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
            e.reject();
            return;
        }
        fromDraft = e.dbeName->text() == typed;
        messages.clear();
        notices.clear();
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        savedFromDraft = !e.HasUnsavedWork();
        afterDraft = (messages + notices).join('\n');
    });
    QTest::mouseClick(list->sbAppend, Qt::LeftButton);
    ASSERT_EQ(editors, 1);
    ASSERT_TRUE(held) << "the network was not held at the commit";
    // The program is gone with its list.
    list.reset();
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());
    // The server kept the cut commit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return StoredTextOn(ServerDatabase(), countTyped, {typed}) == QStringLiteral("1"); }, 20000))
        << "the cut commit was not kept: " << StoredTextOn(ServerDatabase(), countTyped, {typed}).toStdString();
    ASSERT_EQ(workdraft::Waiting(QStringLiteral("contact"), Dm->UserSettings.user_id).size(), 1)
        << "the typed contact was not kept as a draft for user '" << Dm->UserSettings.user_id.toStdString() << "'";
    // The next start: the list offers the kept contact, the user takes it and saves it.
    list.reset();
    Open();
    ASSERT_TRUE(QTest::qWaitFor([&] { return editors == 2; }, 10000)) << "the kept contact was not offered";
    EXPECT_TRUE(fromDraft) << "the draft did not hold the typed name";
    EXPECT_TRUE(savedFromDraft) << "the contact from the draft was not saved: " << afterDraft.toStdString();
    EXPECT_EQ(StoredTextOn(ServerDatabase(), countTyped, {typed}), QStringLiteral("1")) << "the contact is stored twice";
}

INSTANTIATE_TEST_SUITE_P(Ends, NewContactCutThenTheEnd, ::testing::ValuesIn(kEndAfterCutCases), NameFromWhat());

// A new contact whose save is cut at its commit (the server keeps it), dropped by the user
// rather than saved again: the list shows the contact the server kept once the server is back,
// so that it is not entered a second time.
TEST_F(NewContactCutThenTheEnd, DroppedItIsShownByTheListOnceTheServerIsBack)
{
    const QString typed = QStringLiteral("Daemang Trading");
    SlowFirstCommitAfterChangesOf({QStringLiteral("ADDR")}, true);
    Open();
    bool held = false;
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetQuestionAnswerer([](const QString &) { return true; });
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        e.dbeName->setFocus();
        QTest::keyClicks(e.dbeName, typed);
        HoldTheNetworkAtTheCommit();
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        held = proxy.HeldByWatch();
        QTest::mouseClick(e.bcmdClose, Qt::LeftButton); // 취소: the typed contact given up
        e.reject();
    });
    QTest::mouseClick(list->sbAppend, Qt::LeftButton);
    ASSERT_TRUE(held) << "the network was not held at the commit";
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE NAME = ?"), {typed}) == QStringLiteral("1"); },
        20000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Names().count(typed) == 1; }, 20000))
        << "the list does not show the contact the server kept; told: " << (messages + notices).join('\n').toStdString();
}

// A note typed on one of the contact's calls in the record editor's call page, and the page left
// (another tab) while the server does not answer, "save" answered: the save is told within the
// bound, the page stays with what was typed (before, the edit was dropped with the page), and it
// is saved from there once the server is back. The editor's close likewise keeps it.
enum class NoteLeft { AnotherTab, EditorClosed, NextContact };

struct CallNoteCase
{
    const char *what;
    NoteLeft leave;
};

const CallNoteCase kCallNoteCases[] = {
    {"another tab", NoteLeft::AnotherTab},
    {"the editor closed", NoteLeft::EditorClosed},
    // The editor's ▶: the page would show the first contact's calls under the next contact.
    {"the next contact", NoteLeft::NextContact},
};

class CallNoteOnStallingServer : public ListOnStallingServer, public ::testing::WithParamInterface<CallNoteCase>
{
};

TEST_P(CallNoteOnStallingServer, StaysTypedOnThePageAndIsSavedWhenTheServerIsBack)
{
    const CallNoteCase &c = GetParam();
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    w.fqrData->First();
    const QString oid = w.fqrData->AsString(QStringLiteral("OID"));
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        ASSERT_TRUE(ExecBound(q,
                              QStringLiteral("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, ADDROID, CSTIME, DOC) "
                                             "VALUES ('call-1', ?, ?, ?, '', '010-1234-5678', ?, CURRENT_TIMESTAMP, '')"),
                              {U("수신"), U("통화"), w.fqrData->AsString(QStringLiteral("NAME")), oid}))
            << q.lastError().text().toStdString();
    });
    RegisterTelephonySubsystem();
    const QString typed = QStringLiteral("call back at ten");
    bool ran = false;
    qint64 held = -1;
    bool stayed = false;
    QString left;
    QString storedDoc = QStringLiteral("?");
    SetQuestionAnswerer([](const QString &) { return true; });
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        e.pcEdit->setCurrentWidget(e.tsCti);
        auto *page = e.tsCti->findChild<TEditCtiPage *>();
        if (!page || !QTest::qWaitFor([&] { return page->fqrCti->RecordCount() == 1; }, 5000))
            return;
        page->dbeDoc->setFocus();
        QTest::keyClicks(page->dbeDoc, typed);
        ran = page->fqrCti->GetState() == SqlDataSet::State::Edit;
        if (!ran)
            return;
        proxy.Command("hold 60");
        QElapsedTimer clock;
        clock.start();
        if (c.leave == NoteLeft::EditorClosed)
            e.close();
        else if (c.leave == NoteLeft::NextContact)
            QTest::mouseClick(e.nbNext, Qt::LeftButton);
        else
            e.pcEdit->setCurrentWidget(e.tsData);
        held = clock.elapsed();
        stayed = e.isVisible() && e.pcEdit->currentWidget() == e.tsCti && w.fqrData->AsString(QStringLiteral("OID")) == oid;
        left = page->dbeDoc->text();
        proxy.Command("resume");
        if (!Reconnected() || !stayed)
            return;
        QTest::mouseClick(page->bcmdCtisave, Qt::LeftButton);
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            if (q.exec(QStringLiteral("SELECT DOC FROM CTI WHERE OID = 'call-1'")) && q.next())
                storedDoc = q.value(0).toString().trimmed();
        });
        e.close();
    });
    QTest::mouseClick(w.sbEdit, Qt::LeftButton);
    ASSERT_TRUE(ran) << "the call's note was not taken as an edit";
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the window waited " << held << " ms";
    EXPECT_TRUE(stayed) << "the call page was left with its edit not saved";
    EXPECT_EQ(left, typed) << "what was typed was lost";
    EXPECT_EQ(storedDoc, typed) << "saved once the server was back: " << (messages + notices).join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, CallNoteOnStallingServer, ::testing::ValuesIn(kCallNoteCases), NameFromWhat());

// The record editor's call page entered while the server is gone: its read fails, and once the
// server is back the page reads the contact's calls again by itself. Also after a call row added
// by hand whose save was cut at its commit and which the user then gave up (the page left,
// "no"): the server kept it, so the page read again shows it, and it is not typed in twice.
struct CallPageCase
{
    const char *what;
    bool added; // a row added by hand, cut at its commit and given up first
};

const CallPageCase kCallPageCases[] = {
    {"calls read while the server is gone", false},
    {"row added by hand, cut at its commit, given up", true},
};

class EditorCallPageReadWhileTheServerIsGone : public ListOnStallingServer, public ::testing::WithParamInterface<CallPageCase>
{
};

TEST_P(EditorCallPageReadWhileTheServerIsGone, IsReadAgainOnceTheServerIsBack)
{
    const CallPageCase &c = GetParam();
    const QString typed = QStringLiteral("added by hand");
    // Another PC's call of 나영, in before the slow commit is set up (its commit would be the slow one).
    AnotherPcAddsCall(QStringLiteral("call-1"));
    const QString contact = StoredTextOn(ServerDatabase(), QStringLiteral("SELECT OID FROM ADDR WHERE NAME = ?"), {U("나영")});
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        ASSERT_TRUE(ExecBound(q, QStringLiteral("UPDATE CTI SET ADDROID = ? WHERE OID = 'call-1'"), {contact}));
    });
    if (c.added)
        SlowFirstCommitAfterChangesOf({QStringLiteral("CTI")}, true);
    TfrmListdata &w = Open();
    ASSERT_TRUE(w.fqrData->Locate(QStringLiteral("OID"), contact));
    RegisterTelephonySubsystem();
    SetQuestionAnswerer([](const QString &) { return false; });
    const auto listed = [](SqlDataSet *ds, const QString &doc) {
        int n = 0;
        for (int r = 0; ds->IsActive() && r < ds->RecordCount(); ++r)
            n += ds->ValueAt(r, ds->FieldIndex(QStringLiteral("DOC"))).toString().trimmed() == doc;
        return n;
    };
    bool ran = false;
    bool held = false;
    bool typedKept = false;
    int whileGone = -1;
    int shown = -1;
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        e.pcEdit->setCurrentWidget(e.tsCti);
        auto *page = e.tsCti->findChild<TEditCtiPage *>();
        if (!page || !QTest::qWaitFor([&] { return page->fqrCti->RecordCount() == 1; }, 5000))
            return;
        ran = true;
        if (c.added) {
            QTest::mouseClick(page->bcmdCtiappend, Qt::LeftButton);
            page->dbeDoc->setFocus();
            QTest::keyClicks(page->dbeDoc, typed);
            HoldTheNetworkAtTheCommit();
            QTest::mouseClick(page->bcmdCtisave, Qt::LeftButton);
            held = proxy.HeldByWatch();
            typedKept = page->fqrCti->GetState() == SqlDataSet::State::Insert;
        }
        proxy.Command("refuse");
        e.pcEdit->setCurrentWidget(e.tsData); // asked, and "no": a typed row is given up
        e.pcEdit->setCurrentWidget(e.tsCti);  // read while the server is gone
        whileGone = page->fqrCti->IsActive() ? page->fqrCti->RecordCount() : 0;
        proxy.Command("resume");
        if (!Reconnected())
            return;
        const auto seen = [&] { return c.added ? listed(page->fqrCti, typed) : page->fqrCti->RecordCount(); };
        shown = QTest::qWaitFor([&] { return seen() == 1; }, 20000) ? 1 : seen();
        e.close();
    });
    QTest::mouseClick(w.sbEdit, Qt::LeftButton);
    ASSERT_TRUE(ran) << "the call page did not show the contact's call";
    if (c.added) {
        ASSERT_TRUE(held) << "the network was not held at the commit";
        EXPECT_TRUE(typedKept) << "the save whose answer was lost dropped what was typed";
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI WHERE DOC = ?"), {typed}), QStringLiteral("1"));
    }
    EXPECT_EQ(whileGone, 0) << "the page's read on a server that is gone was not seen failing";
    EXPECT_EQ(shown, 1) << "the page was not read again once the server was back; told: "
                        << (messages + notices).join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Ways, EditorCallPageReadWhileTheServerIsGone, ::testing::ValuesIn(kCallPageCases), NameFromWhat());

// A call's note typed, or a call row added by hand, and then an end of the program that cannot
// ask (a quit signal) while the server is held: what was typed is kept as a local draft; the
// next opening of the call log offers it, and taken it is typed work there again, stored once
// by its save.
enum class CallTyped { NoteInTheLog, RowAddedInTheLog, NoteInTheEditor, NoteAndContactInTheEditor };

struct CallDraftCase
{
    const char *what;
    CallTyped typed;
};

const CallDraftCase kCallDraftCases[] = {
    {"note in the call log", CallTyped::NoteInTheLog},
    {"call row added in the call log", CallTyped::RowAddedInTheLog},
    {"note on the record editor's call page", CallTyped::NoteInTheEditor},
    // The editor saves the page's row after its contact's: both wait, and both are kept.
    {"note on the call page with its contact typed too", CallTyped::NoteAndContactInTheEditor},
};

class CallDraftsOnStallingServer : public ListOnStallingServer
{
protected:
    void DropCallDrafts()
    {
        for (const QString &kind : {QStringLiteral("callnote"), QStringLiteral("contact")}) {
            for (const WorkDraft &d : workdraft::Waiting(kind, dm->UserSettings.user_id))
                workdraft::Remove(d.id);
        }
    }
    void TearDown() override
    {
        DropCallDrafts();
        ListOnStallingServer::TearDown();
    }
};

class CallTypedAtAnEndWithTheServerHeld : public CallDraftsOnStallingServer, public ::testing::WithParamInterface<CallDraftCase>
{
};

TEST_P(CallTypedAtAnEndWithTheServerHeld, IsKeptAsADraftAndStoredOnceFromTheCallLog)
{
    const CallDraftCase &c = GetParam();
    const QString typed = QStringLiteral("call back at ten");
    DropCallDrafts();
    AnotherPcAddsCall(QStringLiteral("call-1"));
    RegisterTelephonySubsystem();
    int failed = -1;
    std::size_t drafts = 0;
    QList<WorkDraft> contactDrafts;
    const QString company = QStringLiteral("Typed Company Ltd");
    // The end where no one is asked, the server held; then the program is gone with what it held.
    const auto endWhileHeld = [&](SqlDataSet *typedIn) {
        proxy.Command("hold 60");
        failed = unsavedwork::SaveAll();
        drafts = std::size_t(workdraft::Waiting(QStringLiteral("callnote"), dm->UserSettings.user_id).size());
        contactDrafts = workdraft::Waiting(QStringLiteral("contact"), dm->UserSettings.user_id);
        typedIn->Cancel();
    };
    if (c.typed == CallTyped::NoteInTheEditor || c.typed == CallTyped::NoteAndContactInTheEditor) {
        TfrmListdata &w = Open();
        w.fqrData->First();
        const QString contact = w.fqrData->AsString(QStringLiteral("OID"));
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q, QStringLiteral("UPDATE CTI SET ADDROID = ? WHERE OID = 'call-1'"), {contact}));
        });
        SetEditorRunner([&](TfrmEditdata &e) {
            e.show();
            if (c.typed == CallTyped::NoteAndContactInTheEditor) {
                e.dbeOffice->setFocus();
                e.dbeOffice->selectAll();
                QTest::keyClicks(e.dbeOffice, company);
            }
            e.pcEdit->setCurrentWidget(e.tsCti);
            auto *page = e.tsCti->findChild<TEditCtiPage *>();
            if (!page || !QTest::qWaitFor([&] { return page->fqrCti->RecordCount() == 1; }, 5000))
                return;
            page->dbeDoc->setFocus();
            QTest::keyClicks(page->dbeDoc, typed);
            endWhileHeld(page->fqrCti);
            if (SqlDataSet *contact = e.ContactDataSet())
                contact->Cancel();
            e.close();
        });
        QTest::mouseClick(w.sbEdit, Qt::LeftButton);
    } else {
        TfrmCtiLog log;
        log.resize(1280, 760);
        log.show();
        ASSERT_EQ(log.labCount->text(), U("1 건"));
        if (c.typed == CallTyped::RowAddedInTheLog)
            QTest::mouseClick(log.bcmdCtiappend, Qt::LeftButton);
        log.dbeDoc->setFocus();
        QTest::keyClicks(log.dbeDoc, typed);
        ASSERT_TRUE(log.HasUnsavedWork());
        endWhileHeld(log.fqrLog);
    }
    EXPECT_EQ(failed, 0) << "what was typed was neither saved nor kept";
    ASSERT_EQ(drafts, 1u) << (messages + notices).join('\n').toStdString();
    if (c.typed == CallTyped::NoteAndContactInTheEditor) {
        ASSERT_EQ(contactDrafts.size(), 1) << "the contact typed beside the note was not kept";
        EXPECT_EQ(contactDrafts.first().fields.value(QStringLiteral("values")).toObject().value(QStringLiteral("OFFICE")).toString(),
                  company);
    } else {
        EXPECT_TRUE(contactDrafts.isEmpty());
    }
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());
    ASSERT_TRUE(QTest::qWaitFor([this] { return dm->ConnectionAnswers(); }, 30000));

    // The next opening of the call log.
    QStringList offers;
    SetQuestionAnswerer([&offers](const QString &text) {
        offers << text;
        return text.contains(U("보관한 통화 메모"));
    });
    TfrmCtiLog log;
    log.resize(1280, 760);
    log.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return log.HasUnsavedWork() && log.dbeDoc->text() == typed; }, 10000))
        << "the kept note was not offered: " << offers.join('\n').toStdString();
    QTest::mouseClick(log.bcmdCtisave, Qt::LeftButton);
    EXPECT_FALSE(log.HasUnsavedWork()) << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI WHERE DOC = ?"), {typed}), QStringLiteral("1"));
    EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI")), c.typed == CallTyped::RowAddedInTheLog ? QStringLiteral("2") : QStringLiteral("1"));
    EXPECT_TRUE(workdraft::Waiting(QStringLiteral("callnote"), dm->UserSettings.user_id).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(Calls, CallTypedAtAnEndWithTheServerHeld, ::testing::ValuesIn(kCallDraftCases), NameFromWhat());

// A change typed over a stored row and kept as a draft at an end while the server was held,
// then offered by its window opening while the server refuses, or after another PC deleted the
// row: a window the server did not give cannot tell a stored row from one deleted, so the draft
// is neither thrown away nor entered as a new row, and it is offered once the server is back;
// a call that is gone is told. A row the window shows no longer at its opening (a start list
// limited with other contacts before it, a cash entry moved out of the period by another PC) is
// still the stored one: changed, never stored twice. Another PC that changed other fields of the
// row meanwhile keeps its change: only what was typed goes back over it. The administrator's note
// on another's work log entry is kept and taken back as the entry's own work is.
enum class KeptWork { CallNote, ContactChange, WorkLogChange, CashChange, WorkLogNote };
enum class AtTheOffer
{
    ServerRefuses,
    RowDeletedByAnotherPc,
    RowNotInTheListShown,
    KilledBeforeTheSave,
    RowChangedByAnotherPc,
    ClosedWhileWaitingForTheServer, // the window closed by the user while its draft waits for the read
    HeldFromTheQuestionToTheSave,   // the server silent from the offer's question until after the answer
};

struct KeptDraftOfferCase
{
    const char *what;
    KeptWork work;
    AtTheOffer at;
};

const KeptDraftOfferCase kKeptDraftOfferCases[] = {
    {"call note server refuses", KeptWork::CallNote, AtTheOffer::ServerRefuses},
    {"contact change server refuses", KeptWork::ContactChange, AtTheOffer::ServerRefuses},
    {"work log change server refuses", KeptWork::WorkLogChange, AtTheOffer::ServerRefuses},
    {"cash entry change server refuses", KeptWork::CashChange, AtTheOffer::ServerRefuses},
    {"call note call deleted by another PC", KeptWork::CallNote, AtTheOffer::RowDeletedByAnotherPc},
    {"contact change contact not in the start list", KeptWork::ContactChange, AtTheOffer::RowNotInTheListShown},
    {"cash entry change entry moved out of the period", KeptWork::CashChange, AtTheOffer::RowNotInTheListShown},
    {"call note taken then killed before the save", KeptWork::CallNote, AtTheOffer::KilledBeforeTheSave},
    {"work log change taken then killed before the save", KeptWork::WorkLogChange, AtTheOffer::KilledBeforeTheSave},
    {"work log change entry moved to another day", KeptWork::WorkLogChange, AtTheOffer::RowNotInTheListShown},
    {"work log note server refuses", KeptWork::WorkLogNote, AtTheOffer::ServerRefuses},
    {"work log note taken then killed before the save", KeptWork::WorkLogNote, AtTheOffer::KilledBeforeTheSave},
    {"call note state changed by another PC", KeptWork::CallNote, AtTheOffer::RowChangedByAnotherPc},
    {"contact change phone changed by another PC", KeptWork::ContactChange, AtTheOffer::RowChangedByAnotherPc},
    {"work log change next day changed by another PC", KeptWork::WorkLogChange, AtTheOffer::RowChangedByAnotherPc},
    {"cash entry change memo changed by another PC", KeptWork::CashChange, AtTheOffer::RowChangedByAnotherPc},
    {"call note window closed while the server refuses", KeptWork::CallNote, AtTheOffer::ClosedWhileWaitingForTheServer},
    {"contact change window closed while the server refuses", KeptWork::ContactChange, AtTheOffer::ClosedWhileWaitingForTheServer},
    {"work log change window closed while the server refuses", KeptWork::WorkLogChange, AtTheOffer::ClosedWhileWaitingForTheServer},
    {"cash entry change window closed while the server refuses", KeptWork::CashChange, AtTheOffer::ClosedWhileWaitingForTheServer},
    {"call note server held from the question to the save", KeptWork::CallNote, AtTheOffer::HeldFromTheQuestionToTheSave},
    {"contact change server held from the question to the save", KeptWork::ContactChange, AtTheOffer::HeldFromTheQuestionToTheSave},
    {"work log change server held from the question to the save", KeptWork::WorkLogChange, AtTheOffer::HeldFromTheQuestionToTheSave},
    {"cash entry change server held from the question to the save", KeptWork::CashChange, AtTheOffer::HeldFromTheQuestionToTheSave},
    {"work log note server held from the question to the save", KeptWork::WorkLogNote, AtTheOffer::HeldFromTheQuestionToTheSave},
};

class KeptDraftOfferedWhen : public CallDraftsOnStallingServer, public ::testing::WithParamInterface<KeptDraftOfferCase>
{
protected:
    void TearDown() override
    {
        for (const QString &kind : {QStringLiteral("worklog"), QStringLiteral("cash")}) {
            for (const WorkDraft &d : workdraft::Waiting(kind, dm->UserSettings.user_id))
                workdraft::Remove(d.id);
        }
        CallDraftsOnStallingServer::TearDown();
    }
    QString Kind(KeptWork work) const
    {
        switch (work) {
        case KeptWork::CallNote:
            return QStringLiteral("callnote");
        case KeptWork::ContactChange:
            return QStringLiteral("contact");
        case KeptWork::WorkLogChange:
        case KeptWork::WorkLogNote:
            return QStringLiteral("worklog");
        case KeptWork::CashChange:
            return QStringLiteral("cash");
        }
        return {};
    }
    // The end while the server is held: what was typed is kept as a draft, and the program is
    // gone with what it held.
    void EndWhileHeld(SqlDataSet *typedIn)
    {
        proxy.Command("hold 60");
        unsavedwork::SaveAll();
        typedIn->Cancel();
    }
};

TEST_P(KeptDraftOfferedWhen, IsKeptUntilTheWindowIsReadAndNeverEnteredAsNew)
{
    const KeptDraftOfferCase &c = GetParam();
    const QString typed = QStringLiteral("typed over it at eleven");
    DropCallDrafts();
    const QString kind = Kind(c.work);
    const auto drafts = [&] { return workdraft::Waiting(kind, dm->UserSettings.user_id).size(); };
    const auto storedTyped = [&] {
        switch (c.work) {
        case KeptWork::CallNote:
            return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI WHERE DOC = ?"), {typed});
        case KeptWork::ContactChange:
            return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?"), {typed});
        case KeptWork::WorkLogChange:
            return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"), {typed});
        case KeptWork::CashChange:
            return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?"), {typed});
        case KeptWork::WorkLogNote:
            return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE CHKDOC CONTAINING ?"), {typed});
        }
        return QString();
    };
    const QString rowsSql = c.work == KeptWork::CallNote        ? QStringLiteral("SELECT COUNT(*) FROM CTI")
                            : c.work == KeptWork::ContactChange ? QStringLiteral("SELECT COUNT(*) FROM ADDR")
                            : c.work == KeptWork::CashChange    ? QStringLiteral("SELECT COUNT(*) FROM CASH")
                                                                : QStringLiteral("SELECT COUNT(*) FROM DAILYDOC");
    AnotherPcAddsCall(QStringLiteral("call-1"));
    AnotherPcAddsEntries(QStringLiteral("entry-1"));
    // Another's entry of today, which the administrator reads and notes on.
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        ASSERT_TRUE(ExecBound(q,
                              QStringLiteral("INSERT INTO DAILYDOC (OID, USERID, USERNAME, WDATE, WTIME, TITLE, WORKDOC) "
                                             "VALUES ('note-1', 'kim', ?, ?, '10:00', 'note-1', '')"),
                              {U("김철수"), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd"))}))
            << q.lastError().text().toStdString();
    });
    const WorkLogRights seeingAll = WorkLogRightsOf(QStringLiteral("admin"), U("관리자"), 1, QString(25, QLatin1Char('1')));
    RegisterTelephonySubsystem();

    // Typed over a stored row, then the end while the server is held.
    switch (c.work) {
    case KeptWork::CallNote: {
        TfrmCtiLog log;
        log.resize(1280, 760);
        log.show();
        ASSERT_EQ(log.labCount->text(), U("1 건"));
        log.dbeDoc->setFocus();
        QTest::keyClicks(log.dbeDoc, typed);
        EndWhileHeld(log.fqrLog);
        break;
    }
    case KeptWork::ContactChange: {
        TfrmListdata &w = Open();
        ASSERT_EQ(Names(), all);
        w.fqrData->First();
        bool ran = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = TypeCompany(e, typed);
            EndWhileHeld(e.ContactDataSet());
            e.close();
        });
        QTest::mouseClick(w.sbEdit, Qt::LeftButton);
        SetEditorRunner({});
        ASSERT_TRUE(ran);
        list.reset();
        break;
    }
    case KeptWork::WorkLogChange: {
        TfrmDailyDoc w;
        w.resize(1100, 700);
        w.show();
        ASSERT_TRUE(w.fqrList->IsActive());
        ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("entry-1")));
        w.dbeTitle->setFocus();
        w.dbeTitle->selectAll();
        QTest::keyClicks(w.dbeTitle, typed);
        w.rdbMemo->setFocus();
        QTest::keyClicks(w.rdbMemo, QStringLiteral("called back"));
        ASSERT_TRUE(w.HasUnsavedWork());
        EndWhileHeld(w.fqrList);
        break;
    }
    case KeptWork::WorkLogNote: {
        TfrmDailyDoc w(nullptr, &seeingAll);
        w.resize(1100, 700);
        w.show();
        ASSERT_TRUE(w.fqrList->IsActive());
        ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("note-1")));
        w.rdMemo_master->setFocus();
        QTest::keyClicks(w.rdMemo_master, typed);
        ASSERT_TRUE(w.HasUnsavedWork());
        EndWhileHeld(w.fqrList);
        break;
    }
    case KeptWork::CashChange: {
        TfrmCash w;
        w.resize(1100, 700);
        w.show();
        ASSERT_TRUE(w.DataSet()->IsActive());
        ASSERT_TRUE(w.DataSet()->Locate(QStringLiteral("OID"), QStringLiteral("entry-1")));
        bool ran = false;
        w.runEntryDialog = [&](TfrmCashEdit &d) {
            d.show();
            d.dbeItem->setFocus();
            d.dbeItem->selectAll();
            QTest::keyClicks(d.dbeItem, typed);
            ran = d.HasUnsavedWork();
            EndWhileHeld(w.DataSet());
            d.close();
        };
        QTest::mouseClick(w.bcmdEdit, Qt::LeftButton);
        ASSERT_TRUE(ran);
        break;
    }
    }
    ASSERT_EQ(drafts(), 1) << (messages + notices).join('\n').toStdString();
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());
    ASSERT_TRUE(QTest::qWaitFor([this] { return dm->ConnectionAnswers(); }, 30000));
    // What another PC changed meanwhile, as it must still be after the save: a statement counting
    // the row that holds it, and the row's key.
    QString otherChangeKept;
    QString otherChangeKey;
    if (c.at == AtTheOffer::RowNotInTheListShown && c.work == KeptWork::ContactChange) {
        // Another PC adds a contact that comes first by name, and the start list shows one.
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q, QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')"),
                                  {QStringLiteral("240101:000000:000099"), U("가나다")}));
        });
        WriteUserInfo("list_starting_maxlist", "1");
        dm->UserSettings.list_starting_maxlist = QStringLiteral("1");
    } else if (c.at == AtTheOffer::RowNotInTheListShown && c.work == KeptWork::WorkLogChange) {
        // Its author moves the entry to a day a year back at another PC.
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q, QStringLiteral("UPDATE DAILYDOC SET WDATE = ? WHERE OID = 'entry-1'"),
                                  {QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd"))}));
        });
        otherChangeKept = QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE WDATE = '%1' AND OID = ?")
                              .arg(QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd")));
        otherChangeKey = QStringLiteral("entry-1");
    } else if (c.at == AtTheOffer::RowNotInTheListShown) {
        // Another PC moves the entry to a day a year back, before the period the book opens on.
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q, QStringLiteral("UPDATE CASH SET INOUTDAY = ? WHERE OID = 'entry-1'"),
                                  {QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd"))}));
        });
        AnotherPcAddsEntries(QStringLiteral("entry-2")); // the period's own entry
        otherChangeKept = QStringLiteral("SELECT COUNT(*) FROM CASH WHERE INOUTDAY = '%1' AND OID = ?")
                              .arg(QDate::currentDate().addYears(-1).toString(QStringLiteral("yyyy-MM-dd")));
        otherChangeKey = QStringLiteral("entry-1");
    }
    // Another PC changes a field of the row that was not typed here and was empty when it was
    // read (the contact's phone, the call's state, the entry's next day) or held something (the
    // cash entry's memo): that change is kept after the save.
    if (c.at == AtTheOffer::RowChangedByAnotherPc) {
        const QList<WorkDraft> kept = workdraft::Waiting(kind, dm->UserSettings.user_id);
        ASSERT_EQ(kept.size(), 1);
        const QString oid = kept.first().fields.value(QStringLiteral("oid")).toString();
        QString change;
        switch (c.work) {
        case KeptWork::CallNote:
            change = QStringLiteral("UPDATE CTI SET STATE = 'other pc' WHERE OID = ?");
            otherChangeKept = QStringLiteral("SELECT COUNT(*) FROM CTI WHERE STATE = 'other pc' AND OID = ?");
            break;
        case KeptWork::ContactChange:
            change = QStringLiteral("UPDATE ADDR SET HPHONE = '010-2222-3333' WHERE OID = ?");
            // Stored as the program writes phone numbers.
            otherChangeKept = QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE HPHONE CONTAINING '2222-3333' AND OID = ?");
            break;
        case KeptWork::WorkLogChange:
        case KeptWork::WorkLogNote:
            change = QStringLiteral("UPDATE DAILYDOC SET NEXTDOC = 'planned at the other PC' WHERE OID = ?");
            otherChangeKept = QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE NEXTDOC CONTAINING 'planned at the other PC' AND OID = ?");
            break;
        case KeptWork::CashChange:
            change = QStringLiteral("UPDATE CASH SET DOC = 'changed at the other PC' WHERE OID = ?");
            otherChangeKept = QStringLiteral("SELECT COUNT(*) FROM CASH WHERE DOC = 'changed at the other PC' AND OID = ?");
            break;
        }
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) { ASSERT_TRUE(ExecBound(q, change, {oid})) << q.lastError().text().toStdString(); });
        otherChangeKey = oid;
    }
    const QString rowsBefore = StoredTextOn(ServerDatabase(), rowsSql);
    if (c.at == AtTheOffer::RowDeletedByAnotherPc) {
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) { ASSERT_TRUE(ExecBound(q, QStringLiteral("DELETE FROM CTI WHERE OID = 'call-1'"), {})); });
    } else if (c.at == AtTheOffer::ServerRefuses || c.at == AtTheOffer::ClosedWhileWaitingForTheServer) {
        ASSERT_TRUE(proxy.Command("refuse"));
        notices.clear(); // the window's own read is told afresh
    }

    // The window opens; its kept draft is offered and taken.
    QStringList offers;
    SetQuestionAnswerer([&](const QString &text) {
        offers << text;
        // The server goes silent while the offer is up, and forwards again by itself a moment
        // after the answer, while the work taken is on its way to its save.
        if (c.at == AtTheOffer::HeldFromTheQuestionToTheSave && text.contains(U("보관한"))) {
            EXPECT_TRUE(proxy.Command("hold 2"));
        }
        return text.contains(U("보관한"));
    });
    const int toldBefore = int(messages.size());
    bool taken = false;
    bool typedThere = false;
    // What a kill between the take and the save (SIGKILL, a power cut) finds on disk.
    int keptUntilSaved = -1;
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        taken = true;
        typedThere = e.dbeOffice->text() == typed;
        keptUntilSaved = int(drafts());
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        e.close();
    });
    std::unique_ptr<TfrmCtiLog> log;
    std::unique_ptr<TfrmDailyDoc> workLog;
    std::unique_ptr<TfrmCash> cashBook;
    std::function<bool()> takenInTheWindow;
    std::function<void()> save;
    const auto openWindow = [&] {
        switch (c.work) {
        case KeptWork::CallNote:
            log = std::make_unique<TfrmCtiLog>();
            log->resize(1280, 760);
            log->show();
            takenInTheWindow = [&] { return log->HasUnsavedWork() && log->dbeDoc->text() == typed; };
            save = [&] { QTest::mouseClick(log->bcmdCtisave, Qt::LeftButton); };
            break;
        case KeptWork::ContactChange:
            Open();
            takenInTheWindow = [&] { return taken; };
            save = [] {};
            break;
        case KeptWork::WorkLogChange:
            workLog = std::make_unique<TfrmDailyDoc>();
            workLog->resize(1100, 700);
            workLog->show();
            takenInTheWindow = [&] { return workLog->HasUnsavedWork() && workLog->dbeTitle->text() == typed; };
            save = [&] { QTest::mouseClick(workLog->sbSave, Qt::LeftButton); };
            break;
        case KeptWork::WorkLogNote:
            workLog = std::make_unique<TfrmDailyDoc>(nullptr, &seeingAll);
            workLog->resize(1100, 700);
            workLog->show();
            takenInTheWindow = [&] { return workLog->HasUnsavedWork() && workLog->rdMemo_master->toPlainText().contains(typed); };
            save = [&] { QTest::mouseClick(workLog->sbSave, Qt::LeftButton); };
            break;
        case KeptWork::CashChange:
            cashBook = std::make_unique<TfrmCash>();
            cashBook->runEntryDialog = [&](TfrmCashEdit &d) {
                d.show();
                taken = true;
                typedThere = d.dbeItem->text() == typed;
                keptUntilSaved = int(drafts());
                EXPECT_TRUE(d.bcmdSaveClick());
            };
            cashBook->resize(1100, 700);
            cashBook->show();
            takenInTheWindow = [&] { return taken; };
            save = [] {};
            break;
        }
    };
    openWindow();
    if (c.at == AtTheOffer::RowDeletedByAnotherPc) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return messages.size() > toldBefore; }, 10000)) << offers.join('\n').toStdString();
        EXPECT_TRUE(messages.last().contains(U("찾을 수 없습니다"))) << messages.join('\n').toStdString();
        EXPECT_EQ(drafts(), 0);
        EXPECT_FALSE(log->HasUnsavedWork());
        return;
    }
    if (c.at == AtTheOffer::ServerRefuses || c.at == AtTheOffer::ClosedWhileWaitingForTheServer) {
        // The window is not read: the draft is neither taken nor thrown away. The offer is
        // queued behind the read's refusal, so a few turns of the loop after the notice see it.
        ASSERT_TRUE(ToldOfTheServer()) << (messages + notices).join('\n').toStdString();
        QTest::qWait(50);
        EXPECT_FALSE(takenInTheWindow()) << "taken onto a window the server did not give";
        EXPECT_EQ(drafts(), 1) << "the kept work was thrown away while the server was gone: "
                               << (messages + offers).join('\n').toStdString();
        if (c.at == AtTheOffer::ClosedWhileWaitingForTheServer) {
            // The user closes the window before the server is back, and opens it again later.
            for (QWidget *w : {static_cast<QWidget *>(log.get()), static_cast<QWidget *>(list.get()),
                               static_cast<QWidget *>(workLog.get()), static_cast<QWidget *>(cashBook.get())}) {
                if (w)
                    w->close();
            }
            log.reset();
            list.reset();
            workLog.reset();
            cashBook.reset();
            EXPECT_EQ(drafts(), 1) << "the kept work went with the window closed while it waited";
            ASSERT_TRUE(proxy.Command("resume"));
            ASSERT_TRUE(Reconnected());
            ASSERT_TRUE(QTest::qWaitFor([this] { return dm->ConnectionAnswers(); }, 30000));
            openWindow();
        } else {
            // Once the server is back the window is read, and the draft offered, taken and saved once.
            ASSERT_TRUE(proxy.Command("resume"));
        }
    }
    ASSERT_TRUE(QTest::qWaitFor(takenInTheWindow, 60000))
        << "the kept work was not offered once the server was back: " << offers.join('\n').toStdString();
    if (c.work == KeptWork::ContactChange || c.work == KeptWork::CashChange) {
        EXPECT_TRUE(typedThere);
        EXPECT_EQ(keptUntilSaved, 1) << "the draft taken was gone before its work was saved: a kill then loses it";
    }
    if (c.at == AtTheOffer::KilledBeforeTheSave) {
        EXPECT_EQ(drafts(), 1) << "the draft taken was gone before its work was saved: a kill then loses it";
    }
    save();
    EXPECT_TRUE(QTest::qWaitFor([&] { return storedTyped() == QStringLiteral("1"); }, 10000))
        << storedTyped().toStdString() << "\n" << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(StoredTextOn(ServerDatabase(), rowsSql), rowsBefore) << "the kept change was stored as a new row";
    if (cashBook && c.at == AtTheOffer::RowNotInTheListShown) {
        // The book shows its period again (the entry now outside it), not the one entry.
        SqlDataSet *ds = cashBook->DataSet();
        const auto showsThePeriod = [ds] { return ds->IsActive() && ds->Locate(QStringLiteral("OID"), QStringLiteral("entry-2")); };
        EXPECT_TRUE(QTest::qWaitFor(showsThePeriod, 10000))
            << "the book still shows the entry read for the draft under its period's dates, not the period";
        EXPECT_EQ(cashBook->labInsum->text(), cash::WonText(1000.0 * ds->RecordCount())) << "the sums are not of the rows shown";
    }
    EXPECT_EQ(offers.filter(U("보관한")).size(), 1) << "the kept work was not offered once: " << offers.join('\n').toStdString();
    if (!otherChangeKept.isEmpty()) {
        EXPECT_EQ(StoredTextOn(ServerDatabase(), otherChangeKept, {otherChangeKey}), QStringLiteral("1"))
            << "another PC's change of a field not typed here was put back to what this PC had read";
    }
    EXPECT_EQ(drafts(), 0);
    SetEditorRunner({});
}

INSTANTIATE_TEST_SUITE_P(Moments, KeptDraftOfferedWhen, ::testing::ValuesIn(kKeptDraftOfferCases), NameFromWhat());

// Two work log entries kept at one end (two of its windows open, an entry typed in each, the
// server held): at the next opening both are offered, the second once the first is saved, and
// each is stored once.
struct TwoKeptEntriesCase
{
    const char *what;
    bool firstIsAChange; // the first typed over a stored entry, otherwise a new one
};

const TwoKeptEntriesCase kTwoKeptEntriesCases[] = {
    {"two new entries", false},
    {"a change and a new entry", true},
};

class TwoKeptWorkLogEntries : public CallDraftsOnStallingServer, public ::testing::WithParamInterface<TwoKeptEntriesCase>
{
protected:
    void DropWorkLogDrafts()
    {
        for (const WorkDraft &d : workdraft::Waiting(QStringLiteral("worklog"), dm->UserSettings.user_id))
            workdraft::Remove(d.id);
    }
    void TearDown() override
    {
        DropWorkLogDrafts();
        CallDraftsOnStallingServer::TearDown();
    }
};

TEST_P(TwoKeptWorkLogEntries, AreBothOfferedAndEachStoredOnce)
{
    const TwoKeptEntriesCase &c = GetParam();
    DropWorkLogDrafts();
    AnotherPcAddsEntries(QStringLiteral("entry-1"));
    const auto drafts = [&] { return workdraft::Waiting(QStringLiteral("worklog"), dm->UserSettings.user_id).size(); };
    const QStringList titles{QStringLiteral("first kept at the end"), QStringLiteral("second kept at the end")};
    {
        TfrmDailyDoc first;
        TfrmDailyDoc second;
        for (TfrmDailyDoc *w : {&first, &second}) {
            w->resize(1100, 700);
            w->show();
            ASSERT_TRUE(w->fqrList->IsActive());
        }
        const auto type = [](TfrmDailyDoc &w, const QString &title) {
            w.dbeTitle->setFocus();
            w.dbeTitle->selectAll();
            QTest::keyClicks(w.dbeTitle, title);
            w.rdbMemo->setFocus();
            QTest::keyClicks(w.rdbMemo, QStringLiteral("to do"));
        };
        if (c.firstIsAChange)
            ASSERT_TRUE(first.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("entry-1")));
        else
            QTest::mouseClick(first.sbAppend, Qt::LeftButton);
        type(first, titles[0]);
        QTest::mouseClick(second.sbAppend, Qt::LeftButton);
        type(second, titles[1]);
        ASSERT_TRUE(first.HasUnsavedWork());
        ASSERT_TRUE(second.HasUnsavedWork());
        // The end while the server is held; the program is gone with what it held.
        ASSERT_TRUE(proxy.Command("hold 60"));
        unsavedwork::SaveAll();
        first.fqrList->Cancel();
        second.fqrList->Cancel();
    }
    ASSERT_EQ(drafts(), 2) << (messages + notices).join('\n').toStdString();
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());
    ASSERT_TRUE(QTest::qWaitFor([this] { return dm->ConnectionAnswers(); }, 30000));
    const int rowsBefore = StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt();

    QStringList offers;
    SetQuestionAnswerer([&offers](const QString &text) {
        offers << text;
        return text.contains(U("보관한"));
    });
    TfrmDailyDoc w;
    w.resize(1100, 700);
    w.show();
    // Each entry offered and taken is saved as the user does; then the next is offered.
    for (int i = 0; i < 2; ++i) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.HasUnsavedWork(); }, 20000))
            << "kept entry " << i + 1 << " of 2 was not offered: " << offers.join('\n').toStdString();
        QTest::mouseClick(w.sbSave, Qt::LeftButton);
        ASSERT_FALSE(w.HasUnsavedWork()) << (messages + notices).join('\n').toStdString();
        QTest::qWait(100);
    }
    for (const QString &title : titles) {
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"), {title}), QStringLiteral("1"))
            << title.toStdString();
    }
    EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC")).toInt(), rowsBefore + (c.firstIsAChange ? 1 : 2));
    EXPECT_EQ(offers.filter(U("보관한")).size(), 2) << offers.join('\n').toStdString();
    EXPECT_EQ(drafts(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kept, TwoKeptWorkLogEntries, ::testing::ValuesIn(kTwoKeptEntriesCases), NameFromWhat());

// A work log entry saved by its button while the server is held: the save's rule cannot read
// the entry's author, and that is the server's to tell (its notice names it), not a right
// refused; the entry stays typed and is stored once the server is back.
TEST_F(CallDraftsOnStallingServer, AWorkLogSaveOnAHeldServerIsNotToldAsAnothersEntry)
{
    AnotherPcAddsEntries(QStringLiteral("entry-1"));
    const QString typed = QStringLiteral("typed on a held server");
    TfrmDailyDoc w;
    w.resize(1100, 700);
    w.show();
    ASSERT_TRUE(w.fqrList->Locate(QStringLiteral("OID"), QStringLiteral("entry-1")));
    w.dbeTitle->setFocus();
    w.dbeTitle->selectAll();
    QTest::keyClicks(w.dbeTitle, typed);
    w.rdbMemo->setFocus();
    QTest::keyClicks(w.rdbMemo, QStringLiteral("called back"));
    ASSERT_TRUE(w.HasUnsavedWork());
    ASSERT_TRUE(proxy.Command("hold 60"));
    QTest::mouseClick(w.sbSave, Qt::LeftButton);
    EXPECT_TRUE(messages.filter(U("본인만")).isEmpty()) << messages.join('\n').toStdString();
    EXPECT_TRUE(w.HasUnsavedWork());
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected());
    ASSERT_TRUE(QTest::qWaitFor([this] { return dm->ConnectionAnswers(); }, 30000));
    QTest::mouseClick(w.sbSave, Qt::LeftButton);
    EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"), {typed}), QStringLiteral("1"))
        << (messages + notices).join('\n').toStdString();
    EXPECT_FALSE(w.HasUnsavedWork());
}

// A note typed and erased back to what was stored is nothing to offer at the next opening.
TEST_F(CallDraftsOnStallingServer, ANoteTypedBackToWhatWasStoredKeepsNoDraft)
{
    DropCallDrafts();
    AnotherPcAddsCall(QStringLiteral("call-1"));
    RegisterTelephonySubsystem();
    TfrmCtiLog log;
    log.resize(1280, 760);
    log.show();
    ASSERT_EQ(log.labCount->text(), U("1 건"));
    log.dbeDoc->setFocus();
    QTest::keyClicks(log.dbeDoc, QStringLiteral("xy"));
    QTest::keyClick(log.dbeDoc, Qt::Key_Backspace);
    QTest::keyClick(log.dbeDoc, Qt::Key_Backspace);
    ASSERT_TRUE(proxy.Command("hold 60"));
    unsavedwork::SaveAll();
    EXPECT_TRUE(workdraft::Waiting(QStringLiteral("callnote"), dm->UserSettings.user_id).isEmpty());
    log.fqrLog->Cancel();
    ASSERT_TRUE(proxy.Command("resume"));
}

// The listed calls deleted while another PC holds one of them (its hang-up written and not yet
// committed): the delete holds the window no longer than the bound, says why, deletes none of
// them, and deletes them all once the row is free.
TEST_F(ListOnStallingServer, ACallDeleteBehindAHeldRowIsToldWithinTheBoundAndDeletesNothing)
{
    AnotherPcAddsCall("call-1");
    AnotherPcAddsCall("call-2");
    const auto calls = [&] {
        int n = -1;
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM CTI")) && q.next())
                n = q.value(0).toInt();
        });
        return n;
    };
    RegisterTelephonySubsystem();
    TfrmCtiLog log;
    log.resize(1280, 760);
    log.show();
    ASSERT_EQ(log.labCount->text(), U("2 건"));
    const auto other = AnotherPcHolds(QStringLiteral("UPDATE CTI SET GUBUN = ? WHERE OID = ?"), {U("부재"), QStringLiteral("call-1")});
    ASSERT_TRUE(other->Holding());
    SetDeleteModeChooser([](QWidget *) { return int(TfrmCtilogdelete_mode::Listed); });
    SetQuestionAnswerer([](const QString &) { return true; });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(log.bcmdCtidelete, Qt::LeftButton);
    const qint64 held = clock.elapsed();
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the delete waited " << held << " ms for another PC's row";
    EXPECT_TRUE((messages + notices).join('\n').contains(U("다른 사용자(PC)")))
        << "not told why: " << (messages + notices).join('\n').toStdString();
    EXPECT_EQ((messages + notices).filter(U("삭제하지 못했습니다")).size(), 0)
        << "told twice: " << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(calls(), 2) << "part of the delete was kept";

    ASSERT_TRUE(other->LetGo());
    QTest::mouseClick(log.bcmdCtidelete, Qt::LeftButton);
    SetDeleteModeChooser({});
    SetQuestionAnswerer({});
    EXPECT_EQ(calls(), 0) << (messages + notices).join('\n').toStdString();
}

// A contact saved while another PC holds one of its earlier calls (that PC's hang-up written
// and not yet committed): the save links the contact's unowned calls by its numbers, a change by
// a condition, which would wait for as long as that PC takes. The save is stored, the window
// answers all the while, a box says the link runs; "중지" leaves the calls as they were, and
// once the row is free the calls are linked.
struct HeldLinkCase
{
    const char *what;
    WhileHeld then;
};

const HeldLinkCase kHeldLinkCases[] = {
    {"link stopped", WhileHeld::Stop},
    {"link let go", WhileHeld::LetGo},
};

class ContactSaveBehindAHeldCall : public ListOnStallingServer, public ::testing::WithParamInterface<HeldLinkCase>
{
protected:
    void TearDown() override
    {
        RegisterTelephony(nullptr);
        ListOnStallingServer::TearDown();
    }
};

TEST_P(ContactSaveBehindAHeldCall, TheSaveIsStoredTheWindowAnswersAndTheCallsAreLinkedWholeOrNotAtAll)
{
    const HeldLinkCase &c = GetParam();
    // The calls carry the number as the contact will store it once laid out.
    const QString number = QStringLiteral("01012345678");
    const QString stored = FormatPhoneNumber(number, Dm->UserSettings.is_tel_autoform);
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        for (const char *oid : {"call-1", "call-2"}) {
            ASSERT_TRUE(q.prepare("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, ADDROID, CSTIME) "
                                  "VALUES (?, ?, ?, ?, '', ?, '', '2026-12-01 10:00:00')"));
            q.addBindValue(QString::fromLatin1(oid));
            q.addBindValue(U("수신"));
            q.addBindValue(U("통화"));
            q.addBindValue(U("미확인"));
            q.addBindValue(stored);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        }
    });
    RegisterTelephonySubsystem();
    Dm->CtiSettings.autorun = 1;
    TfrmListdata &w = Open();
    ASSERT_EQ(Names(), all);
    const auto other = AnotherPcHolds(QStringLiteral("UPDATE CTI SET GUBUN = ? WHERE OID = ?"), {U("부재"), QStringLiteral("call-1")});
    ASSERT_TRUE(other->Holding());

    // A new customer who called before, entered with the number the calls came from.
    const QString typed = QStringLiteral("Daemang Trading");
    UserAtTheBox user(c.then, *other);
    qint64 longest = -1;
    bool ran = false;
    bool left = true;
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetQuestionAnswerer([](const QString &) { return false; });
    SetEditorRunner([&](TfrmEditdata &e) {
        e.show();
        e.dbeName->setFocus();
        QTest::keyClicks(e.dbeName, typed);
        e.dbePhone->setFocus();
        QTest::keyClicks(e.dbePhone, number);
        ran = e.HasUnsavedWork();
        if (!ran)
            return;
        WindowTicker ticker;
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        longest = ticker.Longest();
        user.Stop();
        left = e.HasUnsavedWork();
    });
    QTest::mouseClick(w.sbAppend, Qt::LeftButton);
    ASSERT_TRUE(other->LetGo());
    ASSERT_TRUE(ran) << "the new contact was not taken as typed work";
    EXPECT_LE(longest, kStatementAnswerBoundMs + 3000)
        << "the save held the window " << longest << " ms behind another PC's call: " << (messages + notices).join('\n').toStdString();
    EXPECT_FALSE(left) << "the save was not done: " << (messages + notices).join('\n').toStdString();
    int rows = -1;
    QString oid;
    QStringList owners;
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        q.prepare(QStringLiteral("SELECT COUNT(*), MAX(OID) FROM ADDR WHERE NAME = ?"));
        q.addBindValue(typed);
        if (q.exec() && q.next()) {
            rows = q.value(0).toInt();
            oid = q.value(1).toString().trimmed();
        }
        if (q.exec(QStringLiteral("SELECT ADDROID FROM CTI ORDER BY OID")))
            while (q.next())
                owners << q.value(0).toString().trimmed();
    });
    EXPECT_EQ(rows, 1) << "the new contact was not stored once";
    if (c.then == WhileHeld::Stop)
        EXPECT_EQ(owners, QStringList({QString(), QString()})) << "a stopped link left part of itself";
    else
        EXPECT_EQ(owners, QStringList({oid, oid})) << "the calls were not linked once the row was free";
}

INSTANTIATE_TEST_SUITE_P(Rows, ContactSaveBehindAHeldCall, ::testing::ValuesIn(kHeldLinkCases), NameFromWhat());

// The user's own settings (환경 설정) saved while another PC holds a row the save changes: the
// user's row (the same user's settings saved there, an administrator changing this user), or,
// with a new password, a stored login of this user that another PC is renewing (a new password
// ends every PC's stored login in the same transaction). The save is told within the bound,
// nothing of it is kept (not the password either), the dialog stays with what was typed, and a
// save once the row is free stores it and ends the other PC's stored login.
struct OwnSettingsHeldCase
{
    const char *what;
    bool newPassword;
};

class OwnSettingsBehindAHeldRow : public ListOnStallingServer, public ::testing::WithParamInterface<OwnSettingsHeldCase>
{
};

TEST_P(OwnSettingsBehindAHeldRow, AreToldWithinTheBoundAndStayTyped)
{
    const OwnSettingsHeldCase &c = GetParam();
    const auto stored = [&](const char *sql) {
        QString value = QStringLiteral("?");
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            if (q.exec(QString::fromLatin1(sql)) && q.next())
                value = q.value(0).toString().trimmed();
        });
        return value;
    };
    const auto storedName = [&] { return stored("SELECT NAME FROM USERINFO WHERE USERID = 'admin'"); };
    const auto storedPassword = [&] { return stored("SELECT USERPWD FROM USERINFO WHERE USERID = 'admin'"); };
    const auto otherLogins = [&] { return stored("SELECT COUNT(*) FROM LOGINTOKEN WHERE PCNAME = 'other-pc'"); };
    ASSERT_NE(storedName(), QStringLiteral("?")) << "no user row to hold";
    RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO LOGINTOKEN (TOKENHASH, USEROID, PCNAME, CREATED) "
                                          "SELECT 'another-pcs-token', OID, 'other-pc', CURRENT_TIMESTAMP "
                                          "FROM USERINFO WHERE USERID = 'admin'")))
            << q.lastError().text().toStdString();
    });
    const QString passwordBefore = storedPassword();
    Dm->UserSettings.user_id = QStringLiteral("admin");
    const auto other = c.newPassword
                           ? AnotherPcHolds(QStringLiteral("UPDATE LOGINTOKEN SET CREATED = ? WHERE PCNAME = ?"),
                                            {QDateTime::currentDateTime(), QStringLiteral("other-pc")})
                           : AnotherPcHolds(QStringLiteral("UPDATE USERINFO SET EDATE = ? WHERE USERID = ?"),
                                            {QStringLiteral("2026-12-01"), QStringLiteral("admin")});
    ASSERT_TRUE(other->Holding());

    UserSettings settings = Dm->UserSettings;
    TfrmConfig dialog(settings);
    dialog.show();
    const QString typed = QStringLiteral("Kim Daeri");
    dialog.edName->setFocus();
    dialog.edName->selectAll();
    QTest::keyClicks(dialog.edName, typed);
    if (c.newPassword) {
        QTest::keyClicks(dialog.edUserpassword, QStringLiteral("tide2026x"));
        QTest::keyClicks(dialog.edUserpassword2, QStringLiteral("tide2026x"));
    }
    QElapsedTimer clock;
    clock.start();
    WindowTicker ticker;
    QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton);
    const qint64 held = clock.elapsed();
    const qint64 longest = ticker.Longest();
    const bool open = dialog.isVisible() && dialog.result() != QDialog::Accepted;
    ASSERT_TRUE(other->LetGo());

    EXPECT_LE(std::min(held, longest), kStatementAnswerBoundMs + 3000)
        << "the save held the window " << held << " ms behind another PC's row";
    EXPECT_TRUE((messages + notices).join('\n').contains(U("다른 사용자(PC)")))
        << "not told why: " << (messages + notices).join('\n').toStdString();
    EXPECT_TRUE(open) << "the dialog closed as if its save was done";
    EXPECT_EQ(dialog.edName->text(), typed) << "what was typed was lost";
    EXPECT_NE(storedName(), typed) << "part of a save told as not done was kept";
    EXPECT_EQ(storedPassword(), passwordBefore) << "the password changed by a save told as not done";
    if (open)
        QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton);
    EXPECT_EQ(storedName(), typed) << "a save once the row was free did not store it";
    if (c.newPassword) {
        EXPECT_NE(storedPassword(), passwordBefore) << "the new password was not stored";
        EXPECT_EQ(otherLogins(), QStringLiteral("0")) << "another PC's stored login still opens the program";
    }
}

const OwnSettingsHeldCase kOwnSettingsHeldCases[] = {
    {"user row held", false},
    {"new password, another PC's stored login held", true},
};

INSTANTIATE_TEST_SUITE_P(Rows, OwnSettingsBehindAHeldRow, ::testing::ValuesIn(kOwnSettingsHeldCases), NameFromWhat());

// A relationship category renamed while another PC holds one of its level-2 rows: the rename
// takes the level-2 rows along, a change by a condition that waits for that PC. The window
// answers, a box says the change runs; "중지" leaves the category and its rows as they were (a
// category renamed without its rows would leave them where no category shows them), and once
// the row is free the rows go along with the rename.
class CategoryRenameBehindAHeldRow : public ListOnStallingServer, public ::testing::WithParamInterface<HeldLinkCase>
{
protected:
    void TearDown() override
    {
        concerns.reset();
        ListOnStallingServer::TearDown();
    }
    std::unique_ptr<TfrmConcern> concerns;
};

const HeldLinkCase kHeldRenameCases[] = {
    {"rename stopped", WhileHeld::Stop},
    {"rename let go", WhileHeld::LetGo},
};

TEST_P(CategoryRenameBehindAHeldRow, TheCategoryAndItsRowsMoveTogetherOrNotAtAll)
{
    const HeldLinkCase &c = GetParam();
    RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
        ASSERT_TRUE(q.exec(QString::fromUtf8("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES ('g1', '가족')")));
        ASSERT_TRUE(q.exec(QString::fromUtf8("INSERT INTO CONCERN2 (OID, CONCERN1, CONCERN2) VALUES ('s1', '가족', '부모')")));
        ASSERT_TRUE(q.exec(QString::fromUtf8("INSERT INTO CONCERN2 (OID, CONCERN1, CONCERN2) VALUES ('s2', '가족', '형제')")));
    });
    const auto stored = [&] {
        QStringList rows;
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            if (q.exec(QStringLiteral("SELECT CONCERN1 FROM CONCERN1")))
                while (q.next())
                    rows << q.value(0).toString().trimmed();
            if (q.exec(QStringLiteral("SELECT CONCERN1, CONCERN2 FROM CONCERN2 ORDER BY OID")))
                while (q.next())
                    rows << q.value(0).toString().trimmed() + '/' + q.value(1).toString().trimmed();
        });
        return rows;
    };
    const QStringList before = stored();
    ASSERT_EQ(before, (QStringList{U("가족"), U("가족/부모"), U("가족/형제")}));
    concerns = std::make_unique<TfrmConcern>();
    concerns->show();
    TfrmConcern &e = *concerns;
    ASSERT_TRUE(e.fqrConcern1->Locate(QStringLiteral("CONCERN1"), U("가족")));
    const auto other = AnotherPcHolds(QStringLiteral("UPDATE CONCERN2 SET CONCERN2 = ? WHERE OID = ?"), {U("부모님"), QStringLiteral("s1")});
    ASSERT_TRUE(other->Holding());

    UserAtTheBox user(c.then, *other);
    e.dbeConcern1->setFocus();
    e.dbeConcern1->selectAll();
    QTest::keyClicks(e.dbeConcern1, QStringLiteral("Sikgu"));
    WindowTicker ticker;
    QTest::mouseClick(e.sbSave1, Qt::LeftButton);
    const qint64 longest = ticker.Longest();
    user.Stop();
    ASSERT_TRUE(other->LetGo());

    EXPECT_TRUE(user.Seen()) << "no box said the change was waiting";
    EXPECT_LE(longest, 1500) << "the window did not answer for " << longest << " ms";
    if (c.then == WhileHeld::Stop)
        EXPECT_EQ(stored(), before) << "a stopped rename left part of itself";
    else
        EXPECT_EQ(stored(), (QStringList{QStringLiteral("Sikgu"), QStringLiteral("Sikgu/") + U("부모"), QStringLiteral("Sikgu/") + U("형제")}));
}

INSTANTIATE_TEST_SUITE_P(Rows, CategoryRenameBehindAHeldRow, ::testing::ValuesIn(kHeldRenameCases), NameFromWhat());

// Statistics and the call log, each over a server held or refused: a read the server does
// not give keeps what the window shows (the chart's counts, the calls and their count), is
// told naming the server, and runs again by itself once the server is back.
enum class Work { Statistics, CallLog, WorkLog, CashBook };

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
    {"work log held", Work::WorkLog, "hold 40", kStatementAnswerBoundMs + 3000},
    {"work log refused", Work::WorkLog, "refuse", 3000},
    {"cash book held", Work::CashBook, "hold 40", kStatementAnswerBoundMs + 3000},
    {"cash book refused", Work::CashBook, "refuse", 3000},
};

class WorkOnStallingServer : public ListOnStallingServer, public ::testing::WithParamInterface<WorkStall>
{
};

TEST_P(WorkOnStallingServer, AReadTheServerDoesNotGiveKeepsWhatIsShownAndRunsAgainWhenTheServerIsBack)
{
    const WorkStall &c = GetParam();
    const auto again = [&](const QString &oid) {
        if (c.work == Work::WorkLog || c.work == Work::CashBook)
            AnotherPcAddsEntries(oid);
        else
            AnotherPcAddsCall(oid);
    };
    again("call-1");
    again("call-2");

    std::unique_ptr<TfrmListReport> statistics;
    std::unique_ptr<TfrmCtiLog> log;
    std::unique_ptr<TfrmDailyDoc> workLog;
    std::unique_ptr<TfrmCash> cashBook;
    // The rows of a window's list as text, their count first.
    const auto rowsOf = [](SqlDataSet *ds) {
        QStringList texts{QString::number(ds->IsActive() ? ds->RecordCount() : -1)};
        for (int r = 0; ds->IsActive() && r < ds->RecordCount(); ++r)
            texts << ds->ValueAt(r, ds->FieldIndex(QStringLiteral("OID"))).toString();
        return texts.join(QLatin1Char('|'));
    };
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
    } else if (c.work == Work::WorkLog) {
        workLog = std::make_unique<TfrmDailyDoc>();
        workLog->resize(1100, 700);
        workLog->show();
        ASSERT_EQ(workLog->fqrList->RecordCount(), 2);
        shown = [&] { return rowsOf(workLog->fqrList); };
        ask = [&] { QTest::mouseClick(workLog->btnSeekrun, Qt::LeftButton); };
    } else if (c.work == Work::CashBook) {
        cashBook = std::make_unique<TfrmCash>();
        cashBook->resize(1100, 700);
        cashBook->show();
        ASSERT_EQ(cashBook->DataSet()->RecordCount(), 2);
        shown = [&] { return rowsOf(cashBook->DataSet()); };
        ask = [&] { QTest::mouseClick(cashBook->bcmdSeek, Qt::LeftButton); };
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

    again("call-3"); // another PC's row meanwhile: the read again finds it
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    if (c.work == Work::Statistics) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return statistics->Chart()->title() == statistics->GroupingCaption(); }, 10000))
            << "the count did not run again: " << shown().toStdString();
        EXPECT_NE(shown(), before);
    } else if (log) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return log->labCount->text() == U("3 건"); }, 10000))
            << "the search did not run again: " << shown().toStdString();
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return shown().startsWith(QStringLiteral("3|")); }, 10000))
            << "the read did not run again: " << shown().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Works, WorkOnStallingServer, ::testing::ValuesIn(kWorkStalls), NameFromWhat());

// Another day clicked on the work log's calendar while the server does not answer: the day shown
// stays with its entries (an empty day would read as "nothing written"), the user is told naming
// the server, and the day clicked is shown by itself once the server is back.
struct WorkLogDayStall
{
    const char *what;
    const char *command;
    int heldBoundMs;
};

const WorkLogDayStall kWorkLogDayStalls[] = {
    {"held", "hold 40", kStatementAnswerBoundMs + 3000},
    {"refused", "refuse", 3000},
};

class WorkLogDayOnStallingServer : public ListOnStallingServer, public ::testing::WithParamInterface<WorkLogDayStall>
{
};

TEST_P(WorkLogDayOnStallingServer, ADayClickedKeepsTheDayShownAndIsShownWhenTheServerIsBack)
{
    const WorkLogDayStall &c = GetParam();
    AnotherPcAddsEntries("entry-1");
    AnotherPcAddsEntries("entry-2");
    const QDate other = AnotherDayOfThisMonth();
    TfrmDailyDoc w;
    w.resize(1100, 700);
    w.show();
    const auto shown = [&] {
        QStringList texts{w.lbDay->text(), QString::number(w.fqrList->IsActive() ? w.fqrList->RecordCount() : -1)};
        for (int r = 0; w.fqrList->IsActive() && r < w.fqrList->RecordCount(); ++r)
            texts << w.fqrList->ValueAt(r, w.fqrList->FieldIndex(QStringLiteral("OID"))).toString();
        return texts.join(QLatin1Char('|'));
    };
    ASSERT_EQ(w.fqrList->RecordCount(), 2);
    const QString before = shown();
    int row = 0;
    int column = 0;
    ASSERT_TRUE(w.sgCalender->CellOfDay(other.day(), row, column));

    ASSERT_TRUE(proxy.Command(c.command));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    EXPECT_LE(clock.elapsed(), c.heldBoundMs);
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    EXPECT_EQ(shown(), before) << "the day shown was replaced by a read the server never gave";

    // Another PC's entry on the day clicked meanwhile: the read once back finds it.
    RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
        ASSERT_TRUE(ExecBound(q,
                              QStringLiteral("INSERT INTO DAILYDOC (OID, USERID, USERNAME, WDATE, WTIME, TITLE, WORKDOC) "
                                             "VALUES ('other-day', 'admin', ?, ?, '09:00', 'other day', '')"),
                              {U("관리자"), other.toString(QStringLiteral("yyyy-MM-dd"))}))
            << q.lastError().text().toStdString();
    });
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    const QString clicked = QStringLiteral("%1|1|other-day").arg(other.day(), 2, 10, QLatin1Char('0'));
    EXPECT_TRUE(QTest::qWaitFor([&] { return shown() == clicked; }, 10000))
        << "the day clicked was not shown by itself: " << shown().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stalls, WorkLogDayOnStallingServer, ::testing::ValuesIn(kWorkLogDayStalls), NameFromWhat());

// A new work log entry typed, and then another day or month asked (its calendar, ▶): leaving the
// day saves the entry, as the window's close does, rather than dropping it with the day's list;
// a save the server does not take keeps the entry typed and its day shown, to be saved once the
// server is back.
enum class DayLeft { DayClicked, NextMonth };

struct WorkLogLeaveCase
{
    const char *what;
    const char *command; // nullptr: the server answers
    DayLeft leave;
};

const WorkLogLeaveCase kWorkLogLeaveCases[] = {
    {"answering day clicked", nullptr, DayLeft::DayClicked},
    {"answering next month", nullptr, DayLeft::NextMonth},
    {"held day clicked", "hold 40", DayLeft::DayClicked},
    {"refused day clicked", "refuse", DayLeft::DayClicked},
    {"refused next month", "refuse", DayLeft::NextMonth},
};

class WorkLogEntryTypedThenDayLeft : public ListOnStallingServer, public ::testing::WithParamInterface<WorkLogLeaveCase>
{
};

TEST_P(WorkLogEntryTypedThenDayLeft, TheEntryIsSavedOrStaysTyped)
{
    const WorkLogLeaveCase &c = GetParam();
    AnotherPcAddsEntries("entry-1");
    const QDate other = AnotherDayOfThisMonth();
    TfrmDailyDoc w;
    w.resize(1100, 700);
    w.show();
    ASSERT_EQ(w.fqrList->RecordCount(), 1);
    const QString typed = QStringLiteral("TYPED BEFORE LEAVING");
    TypeWorkLogEntry(w, typed);
    ASSERT_TRUE(w.HasUnsavedWork());
    const QString dayShown = w.lbDay->text();

    if (c.command) {
        ASSERT_TRUE(proxy.Command(c.command));
    }
    QElapsedTimer clock;
    clock.start();
    if (c.leave == DayLeft::DayClicked) {
        int row = 0;
        int column = 0;
        ASSERT_TRUE(w.sgCalender->CellOfDay(other.day(), row, column));
        QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    } else {
        QTest::mouseClick(w.sbMonth_next, Qt::LeftButton);
    }
    const auto storedTyped = [&] { return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"), {typed}); };
    if (!c.command) {
        EXPECT_FALSE(w.HasUnsavedWork());
        EXPECT_EQ(storedTyped(), QStringLiteral("1")) << "the entry typed was dropped with the day";
        return;
    }
    EXPECT_LE(clock.elapsed(), 2 * kStatementAnswerBoundMs + 3000);
    EXPECT_TRUE(w.HasUnsavedWork()) << "the entry typed was dropped with the day";
    EXPECT_EQ(w.dbeTitle->text(), typed);
    EXPECT_EQ(w.lbDay->text(), dayShown) << "the day of the entry was left";

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    QTest::mouseClick(w.sbSave, Qt::LeftButton);
    EXPECT_FALSE(w.HasUnsavedWork());
    EXPECT_EQ(storedTyped(), QStringLiteral("1")) << "the entry was written twice or not at all";
}

INSTANTIATE_TEST_SUITE_P(Ways, WorkLogEntryTypedThenDayLeft, ::testing::ValuesIn(kWorkLogLeaveCases), NameFromWhat());

// A call's note typed in the call log, and then 검색 pressed: the new read does not drop the note
// with the old list; it is written first (as a move to another call writes it). A note the server
// does not take stays typed over the list shown, to be saved once the server is back.
struct CallLogSearchCase
{
    const char *what;
    const char *command; // nullptr: the server answers
};

const CallLogSearchCase kCallLogSearchCases[] = {
    {"answering", nullptr},
    {"held", "hold 40"},
    {"refused", "refuse"},
};

class CallLogNoteTypedThenSearched : public ListOnStallingServer, public ::testing::WithParamInterface<CallLogSearchCase>
{
};

TEST_P(CallLogNoteTypedThenSearched, TheNoteIsSavedOrStaysTyped)
{
    const CallLogSearchCase &c = GetParam();
    const std::unique_ptr<TfrmCtiLog> shown = CallLogOfTwoCalls();
    TfrmCtiLog &log = *shown;
    ASSERT_EQ(log.labCount->text(), U("2 건"));
    const QString typed = QStringLiteral("TYPED BEFORE THE SEARCH");
    log.DBMemo1->setFocus();
    QTest::keyClicks(log.DBMemo1, typed);
    ASSERT_EQ(log.fqrLog->GetState(), SqlDataSet::State::Edit);
    const auto stored = [&] {
        return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI WHERE CAST(MEMO1 AS VARCHAR(100)) = ?"), {typed});
    };

    if (c.command) {
        ASSERT_TRUE(proxy.Command(c.command));
    }
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(log.bcmdSeek, Qt::LeftButton);
    if (!c.command) {
        EXPECT_EQ(stored(), QStringLiteral("1")) << "the note typed was dropped with the list";
        EXPECT_EQ(log.labCount->text(), U("2 건"));
        return;
    }
    EXPECT_LE(clock.elapsed(), 2 * kStatementAnswerBoundMs + 3000);
    EXPECT_EQ(log.fqrLog->GetState(), SqlDataSet::State::Edit) << "the note typed was dropped with the list";
    EXPECT_EQ(log.DBMemo1->toPlainText(), typed);
    EXPECT_EQ(log.labCount->text(), U("2 건"));

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    QTest::mouseClick(log.bcmdCtisave, Qt::LeftButton);
    EXPECT_EQ(stored(), QStringLiteral("1")) << "the note was written twice or not at all: "
                                             << (messages + notices).join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stalls, CallLogNoteTypedThenSearched, ::testing::ValuesIn(kCallLogSearchCases), NameFromWhat());

// A read of the contact list, the work log or the cash book the server did not give, and then an
// entry typed while the server is still gone (a contact's change in the editor, a new work log or
// cash entry): the server back meanwhile neither drops nor reads over the entry being typed; saved
// it is stored once, and saved or given up the list is read again.
enum class TypedIn { ContactEditor, WorkLog, CashEntry, CallNote };

struct TypingWhenBackCase
{
    const char *what;
    TypedIn work;
    bool saved;
};

const TypingWhenBackCase kTypingWhenBackCases[] = {
    {"work log entry saved", TypedIn::WorkLog, true},
    {"work log entry given up", TypedIn::WorkLog, false},
    {"cash entry saved", TypedIn::CashEntry, true},
    {"cash entry given up", TypedIn::CashEntry, false},
    {"contact change saved", TypedIn::ContactEditor, true},
    {"contact change given up", TypedIn::ContactEditor, false},
    {"call note saved", TypedIn::CallNote, true},
};

class TypingWhenTheServerIsBack : public ListOnStallingServer, public ::testing::WithParamInterface<TypingWhenBackCase>
{
};

TEST_P(TypingWhenTheServerIsBack, TheEntryStaysTypedAndTheListIsReadOnceItEnds)
{
    const TypingWhenBackCase &c = GetParam();
    const QString typed = QStringLiteral("TYPED OFFLINE");
    if (c.work == TypedIn::ContactEditor) {
        // The contact list: its search fails, and the editor opened on a listed contact.
        Open();
        ASSERT_EQ(Names(), all);
        ASSERT_TRUE(proxy.Command("refuse"));
        SearchByName("강");
        EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
        bool ran = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = TypeCompany(e, typed);
            ASSERT_TRUE(proxy.Command("resume"));
            ASSERT_TRUE(Reconnected());
            EXPECT_TRUE(e.HasUnsavedWork()) << "the change being typed was dropped when the server came back";
            EXPECT_EQ(e.dbeOffice->text(), typed);
            QTest::mouseClick(c.saved ? e.bcmdSave : e.bcmdClose, Qt::LeftButton);
            e.close();
        });
        QTest::mouseClick(list->sbEdit, Qt::LeftButton);
        SetEditorRunner({});
        ASSERT_TRUE(ran) << "the change was not taken as typed work";
        EXPECT_TRUE(QTest::qWaitFor([this] { return Names() == kang; }, 10000)) << "the search did not run again";
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?"), {typed}),
                  c.saved ? QStringLiteral("1") : QStringLiteral("0"));
        return;
    }
    if (c.work == TypedIn::CallNote) {
        const std::unique_ptr<TfrmCtiLog> shown = CallLogOfTwoCalls();
        TfrmCtiLog &log = *shown;
        ASSERT_EQ(log.labCount->text(), U("2 건"));
        ASSERT_TRUE(proxy.Command("refuse"));
        QTest::mouseClick(log.bcmdSeek, Qt::LeftButton);
        EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
        AnotherPcAddsCall("call-3");

        log.DBMemo1->setFocus();
        QTest::keyClicks(log.DBMemo1, typed);
        ASSERT_EQ(log.fqrLog->GetState(), SqlDataSet::State::Edit);
        ASSERT_TRUE(proxy.Command("resume"));
        ASSERT_TRUE(Reconnected());
        EXPECT_EQ(log.fqrLog->GetState(), SqlDataSet::State::Edit) << "the note being typed was dropped when the server came back";
        EXPECT_EQ(log.DBMemo1->toPlainText(), typed);
        QTest::mouseClick(log.bcmdCtisave, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.labCount->text() == U("3 건"); }, 10000))
            << "the search did not run again: " << log.labCount->text().toStdString();
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CTI WHERE CAST(MEMO1 AS VARCHAR(100)) = ?"), {typed}),
                  QStringLiteral("1"));
        return;
    }
    AnotherPcAddsEntries("entry-1");
    AnotherPcAddsEntries("entry-2");
    const auto count = [](SqlDataSet *ds) { return ds->IsActive() ? ds->RecordCount() : -1; };
    const auto storedTyped = [&] {
        return c.work == TypedIn::WorkLog ? StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"), {typed})
                                       : StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?"), {typed});
    };

    if (c.work == TypedIn::WorkLog) {
        TfrmDailyDoc w;
        w.resize(1100, 700);
        w.show();
        ASSERT_EQ(count(w.fqrList), 2);
        ASSERT_TRUE(proxy.Command("refuse"));
        QTest::mouseClick(w.btnSeekrun, Qt::LeftButton);
        EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
        AnotherPcAddsEntries("entry-3"); // another PC's meanwhile: the read again finds it

        TypeWorkLogEntry(w, typed);
        ASSERT_TRUE(proxy.Command("resume"));
        ASSERT_TRUE(Reconnected());
        EXPECT_TRUE(w.HasUnsavedWork()) << "the entry being typed was dropped when the server came back";
        EXPECT_EQ(w.dbeTitle->text(), typed);
        EXPECT_TRUE(w.rdbMemo->toPlainText().contains(QStringLiteral("called back")));

        if (c.saved)
            QTest::mouseClick(w.sbSave, Qt::LeftButton);
        else
            QTest::mouseClick(w.sbAppend, Qt::LeftButton); // 취소
        EXPECT_TRUE(QTest::qWaitFor([&] { return count(w.fqrList) == (c.saved ? 4 : 3); }, 10000))
            << "the list was not read again: " << count(w.fqrList) << " rows";
    } else {
        TfrmCash w;
        w.resize(1100, 700);
        w.show();
        ASSERT_EQ(count(w.DataSet()), 2);
        ASSERT_TRUE(proxy.Command("refuse"));
        QTest::mouseClick(w.bcmdSeek, Qt::LeftButton);
        EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
        AnotherPcAddsEntries("entry-3");

        w.runEntryDialog = [&](TfrmCashEdit &d) {
            d.show();
            d.dbeItem->setFocus();
            QTest::keyClicks(d.dbeItem, typed);
            d.rxdbcInMoney->setFocus();
            QTest::keyClicks(d.rxdbcInMoney, QStringLiteral("7000"));
            ASSERT_TRUE(d.HasUnsavedWork());
            ASSERT_TRUE(proxy.Command("resume"));
            ASSERT_TRUE(Reconnected());
            EXPECT_TRUE(d.HasUnsavedWork()) << "the entry being typed was dropped when the server came back";
            EXPECT_EQ(d.dbeItem->text(), typed);
            if (c.saved)
                EXPECT_TRUE(d.bcmdSaveClick());
            else
                QTest::mouseClick(d.bcmdClose, Qt::LeftButton); // 취소
        };
        QTest::mouseClick(w.bcmdNewincome, Qt::LeftButton);
        EXPECT_TRUE(QTest::qWaitFor([&] { return count(w.DataSet()) == (c.saved ? 4 : 3); }, 10000))
            << "the list was not read again: " << count(w.DataSet()) << " rows";
    }
    EXPECT_EQ(storedTyped(), c.saved ? QStringLiteral("1") : QStringLiteral("0"));
}

INSTANTIATE_TEST_SUITE_P(Entries, TypingWhenTheServerIsBack, ::testing::ValuesIn(kTypingWhenBackCases), NameFromWhat());

// ------------------------------------------------------------------ the bulk change

// "특정 항목 일괄 수정" over a book of 30,000 contacts on the server, every company changed at
// once: the server works on it for seconds. The window answers all the while; a server that
// works is left to finish (the watch does not take it for a stalled one); "중지" cancels it on
// the server; a server that stops answering or goes away mid-change is told naming it; the
// program told to end ends within 5 s. The book is changed whole or not at all.
constexpr int kBulkContacts = 30000;
const QString kBulkCompany = QStringLiteral("새회사");

// The empty database with 30,000 contacts, filled once per schema and kept in the server's data
// folder: the server takes half a minute to fill it, and every case starts from a copy.
QString BulkBookTemplate()
{
    QFile empty(QStringLiteral(TARNWICK_TEST_EMPTY_DB));
    if (!empty.open(QIODevice::ReadOnly))
        return QString();
    const QString digest = QString::fromLatin1(QCryptographicHash::hash(empty.readAll(), QCryptographicHash::Md5).toHex());
    const QString file = EnvOrEmpty("TARNWICK_TEST_FB_DATA") + QStringLiteral("/bulk-book-%1-%2.fdb").arg(kBulkContacts).arg(digest);
    if (QFile::exists(file))
        return file;
    const QString folder = NewServerDataFolder();
    const QString filling = ServerDatabaseCopy(folder);
    if (filling.isEmpty())
        return QString();
    bool ok = false;
    {
        QSqlDatabase db = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + filling, "bulk-fill");
        QSqlQuery q(db);
        ok = db.isOpen() && db.transaction()
             && q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (I < %1) DO BEGIN "
                                      "INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, SEX) VALUES "
                                      "('bulk:' || :I, 'other', 'HQ', '고객' || :I, '대망상사', '010-7000-' || :I, ''); "
                                      "I = I + 1; END END")
                            .arg(kBulkContacts));
        if (!ok)
            ADD_FAILURE() << q.lastError().text().toStdString();
        q.finish();
        ok = ok && db.commit();
        db.close();
    }
    QSqlDatabase::removeDatabase("bulk-fill");
    // Under its final name only once whole: a case cut short leaves no half-filled book behind.
    ok = ok && QFile::rename(filling, file);
    QDir(folder).removeRecursively();
    return ok ? file : QString();
}

enum class BulkMoment { Finishes, Stopped, Held, Refused };

struct BulkCase
{
    const char *what;
    BulkMoment moment;
};

const BulkCase kBulkCases[] = {
    {"server_works_it_finishes", BulkMoment::Finishes},
    {"stopped_by_the_user", BulkMoment::Stopped},
    {"server_held_mid_change", BulkMoment::Held},
    {"server_refuses_mid_change", BulkMoment::Refused},
};

class BulkChangeOnServer : public ListOnStallingServer, public ::testing::WithParamInterface<BulkCase>
{
protected:
    void SetUp() override
    {
        ListOnStallingServer::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        const QString book = BulkBookTemplate();
        ASSERT_FALSE(book.isEmpty());
        dm->DisconnectDatabase();
        const QString file = dir + "/tarnwickdb.fdb";
        ASSERT_TRUE(QFile::remove(file));
        ASSERT_TRUE(QFile::copy(book, file));
        ASSERT_TRUE(GiveToServerAccount({file}));
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
        SetQuestionAnswerer([this](const QString &q) {
            questions << q;
            return true;
        });
    }
    // Contacts that hold the new company, read past the proxy: -1 when they cannot be read.
    int Changed()
    {
        int count = -1;
        RunOnDatabase(ServerDatabase(), [&count](QSqlQuery &q) {
            if (q.prepare(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?"))) {
                q.addBindValue(kBulkCompany);
                if (q.exec() && q.next())
                    count = q.value(0).toInt();
            }
        });
        return count;
    }
    // The dialog set to give every contact the new company, as the user chooses it.
    void Fill(TfrmConvitems &dialog)
    {
        for (int i = 0; i < dialog.rdbluItems->count(); ++i) {
            if (dialog.rdbluItems->itemText(i) == U("회사명"))
                dialog.rdbluItems->setCurrentIndex(i);
        }
        ASSERT_GT(dialog.rdbluItems->currentIndex(), 0);
        QTest::mouseClick(dialog.cbAll, Qt::LeftButton);
        ASSERT_TRUE(dialog.cbAll->isChecked());
        dialog.edNewdata->setText(kBulkCompany);
    }

    QStringList questions;
};

TEST_P(BulkChangeOnServer, TheWindowAnswersAndTheBookIsChangedWholeOrNotAtAll)
{
    const BulkCase &c = GetParam();
    TfrmConvitems dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    Fill(dialog);

    // The window's thread, sampled every 20 ms while the change runs.
    qint64 longestGap = 0;
    QElapsedTimer gap;
    gap.start();
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { longestGap = std::max(longestGap, gap.restart()); });
    ticker.start(20);

    // The moment: two seconds into the server's work, which takes it several more.
    constexpr int kMomentMs = 2000;
    bool runningAtTheMoment = false;
    QElapsedTimer sinceMoment;
    QTimer::singleShot(kMomentMs + 500, &dialog, [&] {
        runningAtTheMoment = WorkBox() != nullptr;
        sinceMoment.start();
        gap.restart();
        switch (c.moment) {
        case BulkMoment::Finishes:
            break;
        case BulkMoment::Stopped:
            if (QProgressDialog *box = WorkBox()) {
                if (auto *stop = box->findChild<QPushButton *>())
                    QTest::mouseClick(stop, Qt::LeftButton);
            }
            break;
        case BulkMoment::Held:
            proxy.Command("hold 60");
            break;
        case BulkMoment::Refused:
            proxy.Command("refuse");
            break;
        }
    });
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton);
    const qint64 took = clock.elapsed();
    const qint64 afterMoment = sinceMoment.isValid() ? sinceMoment.elapsed() : -1;
    longestGap = std::max(longestGap, gap.elapsed());
    ticker.stop();
    ASSERT_EQ(questions.size(), 1) << questions.join('\n').toStdString();
    EXPECT_TRUE(questions[0].startsWith(QStringLiteral("%1건의 자료가 바뀝니다.").arg(kBulkContacts))) << questions[0].toStdString();
    if (!runningAtTheMoment && took < kMomentMs + 500)
        GTEST_SKIP() << "the server changed the book in " << took << " ms, before the moment: nothing to see";
    EXPECT_LE(longestGap, 1500) << "the window's thread was held " << longestGap << " ms";
    const std::string told = (messages + notices).join('\n').toStdString();

    switch (c.moment) {
    case BulkMoment::Finishes:
        // Longer than the watch waits before it asks the server: it was asked, and let it be.
        EXPECT_GT(took, platform::SocketWatch::kAskAfterMs) << "the change was too quick to show the watch leaving it";
        EXPECT_EQ(dialog.lastChanged, kBulkContacts);
        EXPECT_EQ(messages.value(messages.size() - 1), U("작업이 완료 되었습니다.")) << told;
        EXPECT_TRUE(notices.isEmpty()) << "a server that works was taken for a lost one: " << told;
        EXPECT_EQ(Changed(), kBulkContacts);
        break;
    case BulkMoment::Stopped:
        EXPECT_TRUE(runningAtTheMoment) << "no way to stop was shown";
        EXPECT_LE(afterMoment, 3000) << "the stop took " << afterMoment << " ms";
        EXPECT_EQ(dialog.lastChanged, -1);
        EXPECT_EQ(messages.value(messages.size() - 1), U("자료 변환을 중지했습니다. 바뀐 자료는 없습니다.")) << told;
        EXPECT_EQ(Changed(), 0);
        break;
    case BulkMoment::Held:
    case BulkMoment::Refused:
        EXPECT_LE(afterMoment, kStatementAnswerBoundMs + 3000) << "told after " << afterMoment << " ms";
        EXPECT_TRUE(ToldOfTheServer()) << told;
        EXPECT_EQ(dialog.lastChanged, -1);
        ASSERT_TRUE(proxy.Command("resume"));
        ASSERT_TRUE(Reconnected()) << "never reconnected";
        EXPECT_EQ(Changed(), 0) << "a change cut by its server was kept in part or whole";
        // Asked again, it runs whole.
        questions.clear();
        QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton);
        EXPECT_EQ(dialog.lastChanged, kBulkContacts) << (messages + notices).join('\n').toStdString();
        EXPECT_EQ(Changed(), kBulkContacts);
        break;
    }
    EXPECT_TRUE(dialog.bcmdSave->isEnabled());
}

INSTANTIATE_TEST_SUITE_P(Moments, BulkChangeOnServer, ::testing::ValuesIn(kBulkCases), NameFromWhat());

// A child's login as the program's: the data module on the server of its program folder, as
// the administrator, and the quit signals ending the program as they do there.
::testing::AssertionResult LogInAsTheProgram(TDm &dm, platform::QuitSignals &quit)
{
    dm.connectErrorNotice = [] {};
    if (!dm.ConnectDatabase(false))
        return ::testing::AssertionFailure() << dm.LastConnectError.toStdString();
    LoadUserSettings(dm.UserSettings);
    dm.UserSettings.user_id = QStringLiteral("admin");
    dm.UserSettings.officeid = QStringLiteral("HQ");
    if (!quit.Install())
        return ::testing::AssertionFailure() << "the quit signals were not installed";
    QObject::connect(&quit, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });
    return ::testing::AssertionSuccess();
}

// The program's part of the end below, run by it as a process of its own: logged in on the
// server of its program folder, the bulk change asked for and said yes to, the main loop with
// its quit signals.
TEST(BulkChangeEndChild, ChangesTheBookUnderTheMainLoop)
{
    const QString home = EnvOrEmpty("TARNWICK_TEST_END_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "run by BulkChangeEnds as a process of its own";
    qputenv("TARNWICK_HOME", QFile::encodeName(home));
    TDm dm;
    platform::QuitSignals quit;
    ASSERT_TRUE(LogInAsTheProgram(dm, quit));
    SetQuestionAnswerer([](const QString &) {
        std::fputs("CHANGING\n", stdout);
        std::fflush(stdout);
        return true;
    });
    TfrmConvitems dialog;
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    for (int i = 0; i < dialog.rdbluItems->count(); ++i) {
        if (dialog.rdbluItems->itemText(i) == U("회사명"))
            dialog.rdbluItems->setCurrentIndex(i);
    }
    dialog.cbAll->setChecked(true);
    dialog.edNewdata->setText(kBulkCompany);
    QTimer::singleShot(0, &dialog, [&dialog] { QTest::mouseClick(dialog.bcmdSave, Qt::LeftButton); });
    EXPECT_EQ(RunMainLoop(), 0);
    SetQuestionAnswerer({});
}

// SIGTERM while a healthy server works on the change: the program ends within 5 s with status
// 0, the statement is not waited out, and nothing of the book is changed.
TEST_F(BulkChangeOnServer, SigtermDuringTheChangeEndsWithinFiveSecondsAndChangesNothing)
{
    ChildCase program;
    ASSERT_TRUE(program.Start(QStringLiteral("BulkChangeEndChild.ChangesTheBookUnderTheMainLoop"),
                              {{QStringLiteral("TARNWICK_TEST_END_HOME"), folder->Path()}}));
    ASSERT_TRUE(program.WaitForLine("CHANGING")) << program.output.toStdString();
    // Past the moment the watch asks the server about the silent statement.
    QTest::qWait(platform::SocketWatch::kAskAfterMs + 1000);
    if (program.process.state() != QProcess::Running)
        GTEST_SKIP() << "the change ended before the quit: " << program.output.toStdString();
    const qint64 ms = program.EndBy(SIGTERM);
    const std::string output = program.output.toStdString();
    ASSERT_GE(ms, 0) << "the program did not end: " << output;
    EXPECT_LE(ms, 5000) << output;
    EXPECT_TRUE(program.EndedWell()) << output;
    EXPECT_FALSE(program.output.contains("did not end")) << "a worker was left inside the client library: " << output;
    EXPECT_EQ(Changed(), 0);
}

// The program's part of the ends below, run by it as a process of its own: logged in on the
// server of its program folder, the list's marked contacts deleted while another PC holds one of
// them (the box of the change that runs aside is up), the main loop with its quit signals.
TEST(HeldListChangeEndChild, DeletesTheMarkedContactsUnderTheMainLoop)
{
    const QString home = EnvOrEmpty("TARNWICK_TEST_END_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "run by HeldListChangeEnds as a process of its own";
    qputenv("TARNWICK_HOME", QFile::encodeName(home));
    TDm dm;
    platform::QuitSignals quit;
    ASSERT_TRUE(LogInAsTheProgram(dm, quit));
    dm.UserSettings.WRITEOK = dm.UserSettings.DELETEOK = 1;
    SetQuestionAnswerer([](const QString &) {
        std::fputs("DELETING\n", stdout);
        std::fflush(stdout);
        return true;
    });
    DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
        d.rbMask->setChecked(true);
        d.bcmdDeleteClick();
    });
    auto *list = new TfrmListdata;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->resize(1280, 760);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    QTimer::singleShot(0, list, [list] { QTest::mouseClick(list->sbDelete, Qt::LeftButton); });
    EXPECT_EQ(RunMainLoop(), 0);
    DialogTestHook<TfrmDatadelete_mode>::Set({});
    SetQuestionAnswerer({});
}

// The ends that cannot ask, while the list's delete of its marked contacts waits behind another
// PC's row in its box: the program ends within 5 s with status 0, and the stopped delete has
// deleted nothing.
struct HeldEndCase
{
    const char *what;
    int signal; // 0: the X server the program shows its windows on is gone
};

const HeldEndCase kHeldEndCases[] = {
    {"sigterm", SIGTERM},
    {"sighup", SIGHUP},
    {"display_gone", 0},
};

class HeldListChangeEnds : public ListOnStallingServer, public ::testing::WithParamInterface<HeldEndCase>
{
};

TEST_P(HeldListChangeEnds, EndWithinFiveSecondsAndDeleteNothing)
{
    const HeldEndCase &c = GetParam();
    RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
        q.prepare(QStringLiteral("UPDATE ADDR SET SELEC = ?"));
        q.addBindValue(MarkedValue());
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    });
    const auto count = [&] {
        int n = -1;
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            if (q.exec(QStringLiteral("SELECT COUNT(*) FROM ADDR")) && q.next())
                n = q.value(0).toInt();
        });
        return n;
    };
    const int before = count();
    ASSERT_EQ(before, 3);
    const auto other = AnotherPcHolds(QStringLiteral("UPDATE ADDR SET MEMO = ? WHERE NAME = ?"), {QStringLiteral("another PC's change"), U("나영")}, 40000);
    ASSERT_TRUE(other->Holding());
    std::vector<std::pair<QString, QString>> env = {{QStringLiteral("TARNWICK_TEST_END_HOME"), folder->Path()}};
    OwnXServer x;
    if (c.signal == 0) {
        const QString display = x.Start();
        if (display.isEmpty())
            GTEST_SKIP() << "needs Xvfb";
        env.emplace_back(QStringLiteral("DISPLAY"), display);
        env.emplace_back(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    dm->DisconnectDatabase();
    ChildCase program;
    ASSERT_TRUE(program.Start(QStringLiteral("HeldListChangeEndChild.DeletesTheMarkedContactsUnderTheMainLoop"), env));
    ASSERT_TRUE(program.WaitForLine("DELETING")) << program.output.toStdString();
    // The box of the waiting change is up by now.
    QTest::qWait(2000);
    if (program.process.state() != QProcess::Running)
        GTEST_SKIP() << "the delete ended before the quit: " << program.output.toStdString();
    const qint64 ms = c.signal == 0 ? program.EndBy([&x] { x.Kill(); }) : program.EndBy(c.signal);
    const std::string output = program.output.toStdString();
    ASSERT_TRUE(other->LetGo());
    ASSERT_GE(ms, 0) << "the program did not end: " << output;
    EXPECT_LE(ms, 5000) << output;
    EXPECT_TRUE(program.EndedWell()) << output;
    EXPECT_EQ(count(), before) << "a delete stopped by the end was kept in part";
}

INSTANTIATE_TEST_SUITE_P(Ends, HeldListChangeEnds, ::testing::ValuesIn(kHeldEndCases), NameFromWhat());

} // namespace
