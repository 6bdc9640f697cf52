// The schedule's month view on a real Firebird server that stalls (every byte held by a
// loopback proxy, as a stopped server process or a network that drops packets) or refuses:
// the window waits at most the statement bound, the user is told which server, the month
// shown stays as it was, the month asked is read by itself once the server is back, and the
// window closes at once however its helper connection is held. And the ends that cannot ask
// (a quit signal, the end of the session, the X server gone), with the server answering or
// held: the program ends within 5 s and the typed day memo is there at the next start. And the
// ends that ask (the main window's close, the end of the desktop session), answered each way
// with the server answering, held or refused: asked once, ended within 5 s of the answer (and
// of the save's bound), the work saved, dropped or kept as the answer says; also as a desktop
// sends them, a window manager's close of the main window's frame and a session manager's
// logout over XSMP, with and without the dialog it allows.
#include "office/schedule/Undaily.h"
#include "office/schedule/Undaycalendar.h"
#include "office/schedule/Undailyedit.h"

#include "core/app/Unstartup.h"
#include "core/data/Undatanotice.h"
#include "core/data/Undm.h"
#include "core/data/Unfirebird.h"
#include "core/text/Unrtf.h"
#include "core/platform/QuitSignals.h"
#include "core/settings/Unsettings.h"
#include "core/ui/Unworkdraft.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unlistwindow.h"
#include "core/ui/Unmessage.h"
#include "office/richtext/Unrichedit.h"
#include "office/worklog/Undailydoc.h"
#include "office/Unofficetools.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashedit.h"
#include "office/cash/Uncashitem.h"
#include "core/ui/Ununsavedwork.h"
#include "contacts/Uneditdata.h"
#include "contacts/Unlistdata.h"
#include "core/ui/Undbedit.h"

#include "AnotherPc.h"
#include "ServerProxy.h"
#include "OwnXServer.h"
#include "RecordingNotices.h"
#include "TestSupport.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QPlainTextEdit>
#include <QPointer>
#include <QSocketNotifier>
#include <QWindow>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <cstdio>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class ScheduleOnStallingServer : public DataModuleTest
{
protected:
    void SetUp() override
    {
        DataModuleTest::SetUp();
        if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
            GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
        dm->DisconnectDatabase();
        dir = NewServerDataFolder();
        const QString file = ServerDatabaseCopy(dir);
        ASSERT_FALSE(file.isEmpty());
        RunOnDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + file, [](QSqlQuery &q) {
            // Birthdays in both halves of March (the helper reads the second), an appointment
            // and a birthday in April.
            const struct
            {
                const char *oid, *name, *birthday;
            } contacts[] = {{"c1", "강철수", "1980-03-05"}, {"c2", "나영", "1985-03-25"}, {"c3", "다솜", "1990-04-20"}};
            for (const auto &c : contacts) {
                q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, BIRTHDAY, BIRTHCHK, SEX) "
                          "VALUES (?, 'admin', 'HQ', ?, ?, '+', '')");
                q.addBindValue(QString::fromUtf8(c.oid));
                q.addBindValue(U(c.name));
                q.addBindValue(QString::fromUtf8(c.birthday));
                ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            }
            q.prepare("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES ('d1', '20240410_09:00', '2024-04-10', "
                      "'09:00', ?)");
            q.addBindValue(U("출장"));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        });
        ASSERT_NE(proxy.Start(), 0) << proxy.Errors().toStdString();
        folder->WriteFile("system/Tarnwick.ini", ServerDatabaseSettings(QStringLiteral("127.0.0.1/%1").arg(proxy.Port()), dir));
        SetDataNotifier(std::make_unique<RecordingNotices>(notices));
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
        LoadUserSettings(dm->UserSettings);
        UserSettings &s = dm->UserSettings;
        s.user_id = QStringLiteral("admin");
        s.officeid = QStringLiteral("HQ");
        s.WRITEOK = s.DELETEOK = 1;
        s.is_daily_show_month = 1;
        server = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    }
    void TearDown() override
    {
        proxy.Command("resume");
        window.reset();
        SetDataNotifier(nullptr);
        DataModuleTest::TearDown();
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    TfrmDaily &Open()
    {
        window = std::make_unique<TfrmDaily>();
        window->resize(1100, 720);
        window->show();
        window->ShowMonth({2024, 3, 15});
        return *window;
    }
    // The month grid's texts as the user sees them.
    QStringList Grid() const
    {
        QStringList texts;
        const QAbstractItemModel *m = window->rdgMonth->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < m->columnCount(); ++c)
                texts << m->index(r, c).data().toString();
        }
        return texts;
    }
    bool GridHas(const QString &text) const { return Grid().contains(text); }
    bool ToldOfTheServer()
    {
        return QTest::qWaitFor(
            [this] {
                return std::any_of(notices.cbegin(), notices.cend(), [this](const QString &t) { return t.contains(server); });
            },
            5000);
    }
    // The server refused, and then April (▶ on the day page) or the 20th asked as the user does:
    // the window keeps 2024-03-15 and says why.
    void AskWhileRefused(bool month)
    {
        ASSERT_TRUE(proxy.Command("refuse"));
        if (month) {
            QTest::mouseClick(window->sbMonth_next, Qt::LeftButton);
        } else {
            int row = 0;
            int column = 0;
            ASSERT_TRUE(window->sgCalender->CellOfDay(20, row, column));
            QTest::mouseClick(window->sgCalender, Qt::LeftButton, {}, window->sgCalender->CellRect(row, column).center());
        }
        EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
        ASSERT_EQ(window->Shown(), (daily::ShownDate{2024, 3, 15}));
    }
    // Another PC's appointment on 2024-03-20, "visit 20".
    void AppointmentOnThe20th()
    {
        RunOnDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb", [](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) "
                                                 "VALUES ('d20', '20240320_10:00', '2024-03-20', '10:00', 'visit 20')"),
                                  {}))
                << q.lastError().text().toStdString();
        });
    }
    // The titles of the appointments the day page lists.
    QStringList Appointments() const
    {
        QStringList titles;
        SqlDataSet *ds = window->fqrDaily;
        for (int r = 0; ds->IsActive() && r < ds->RecordCount(); ++r)
            titles << ds->ValueAt(r, ds->FieldIndex(QStringLiteral("TITLE"))).toString();
        return titles;
    }
    // The bytes the clients sent through the proxy for `work`, done on the window's thread.
    qint64 BytesOf(const std::function<void()> &work)
    {
        const qint64 before = proxy.SentBytes();
        work();
        QTest::qWait(300);
        return proxy.SentBytes() - before;
    }
    void ClickDay(int day)
    {
        int row = 0;
        int column = 0;
        ASSERT_TRUE(window->sgCalender->CellOfDay(day, row, column));
        QTest::mouseClick(window->sgCalender, Qt::LeftButton, {}, window->sgCalender->CellRect(row, column).center());
    }
    // Presses the month page's ▶ as the user does; how long the window's thread was held.
    qint64 NextMonth()
    {
        QElapsedTimer clock;
        clock.start();
        QTest::mouseClick(window->sbMonth_next1, Qt::LeftButton);
        return clock.elapsed();
    }

    // The next start after an end that kept the typed day memo: the server answers again, the
    // schedule opened offers the memo kept, and taken it is typed work of the window, saved
    // with its button, once.
    void TheDayMemoIsTakenAtTheNextStart(const QString &memo, const std::string &output)
    {
        ASSERT_TRUE(proxy.Command("resume"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
        answer = true;
        TfrmDaily &w = Open();
        w.pcDaily->setCurrentWidget(w.tsDay);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.rdbMemo->toPlainText().contains(memo); }, 5000))
            << "memo shown: " << w.rdbMemo->toPlainText().toStdString()
            << "\nquestions: " << questions.join('\n').toStdString() << "\n"
            << output;
        EXPECT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 15}));
        if (w.HasUnsavedWork())
            QTest::mouseClick(w.memoToolbar->sbSavemm, Qt::LeftButton);
        EXPECT_FALSE(w.HasUnsavedWork());
        window.reset();
        EXPECT_EQ(StoredDayMemos(memo), 1) << "the memo was written twice or not at all";
        EXPECT_TRUE(workdraft::Waiting(QStringLiteral("daymemo"), QStringLiteral("admin")).isEmpty())
            << "a draft taken is offered again";
    }
    // The next work log offers the new entry kept (its memo and title), and taken it is saved
    // with its button, once.
    void TheWorkLogEntryIsTakenAtTheNextStart(const QString &memo, const QString &title, const std::string &output)
    {
        answer = true;
        TfrmDailyDoc log;
        log.resize(1100, 720);
        log.show();
        EXPECT_TRUE(QTest::qWaitFor([&] { return log.rdbMemo->toPlainText().contains(memo); }, 5000))
            << "entry shown: " << log.rdbMemo->toPlainText().toStdString()
            << "\nquestions: " << questions.join('\n').toStdString() << "\n"
            << output;
        EXPECT_EQ(log.dbeTitle->text(), title);
        if (log.HasUnsavedWork())
            QTest::mouseClick(log.sbSave, Qt::LeftButton);
        EXPECT_FALSE(log.HasUnsavedWork());
        EXPECT_EQ(StoredRows(QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"), {title}), 1)
            << "the entry was written twice or not at all";
    }
    // The count `sql` reads with `values` bound; -1 when it cannot be read.
    int StoredRows(const QString &sql, const QVariantList &values)
    {
        QSqlQuery q(dm->fdbAddr);
        if (!ExecBound(q, sql, values) || !q.next())
            return -1;
        return q.value(0).toInt();
    }
    // The list opened at the next start brings the new contact kept back in the record editor,
    // where `check` sees it and saves it.
    void TheContactComesBackInTheEditor(const std::function<void(TfrmEditdata &)> &check)
    {
        bool edited = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            edited = true;
            e.show();
            check(e);
            QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
            EXPECT_FALSE(e.HasUnsavedWork());
        });
        {
            TfrmListdata list;
            list.resize(1280, 760);
            list.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return edited; }, 5000)) << "questions: " << questions.join('\n').toStdString();
        }
        SetEditorRunner({});
    }
    // How many of the day's stored memos hold `memo`; -1 when they cannot be read.
    int StoredDayMemos(const QString &memo)
    {
        QSqlQuery q(dm->fdbAddr);
        if (!q.exec(QStringLiteral("SELECT MEMO FROM DAILYMM WHERE SDATE = '2024-03-15'")))
            return -1;
        int rows = 0;
        while (q.next()) {
            QTextDocument doc;
            const QVariant v = q.value(0);
            RtfToDocument(v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString(), doc);
            rows += doc.toPlainText().contains(memo) ? 1 : 0;
        }
        return rows;
    }

    QString dir;
    QString server;
    ServerProxy proxy;
    QStringList notices;
    std::unique_ptr<TfrmDaily> window;
};

struct StallCase
{
    const char *what;
    const char *command; // what the proxy does from the press on; empty: held after the question
    int heldBoundMs;     // the longest the press may hold the window's thread
};

const StallCase kStallCases[] = {
    // The server's process held, or its packets dropped: each connection's statement is cut
    // at the bound.
    {"held", "hold 40", kStatementAnswerBoundMs + 3000},
    // The server gone: the port refuses and the connections are dropped.
    {"refused", "refuse", 3000},
    // The server held once the press's first question was answered: a day's question whether
    // the server answers, a month's read of the month; the day's appointments and memo after
    // it are what the server does not give.
    {"heldAfterTheQuestion", "", kStatementAnswerBoundMs + 3000},
};

class MonthOnStallingServer : public ScheduleOnStallingServer, public ::testing::WithParamInterface<StallCase>
{
};

// ▶ on the month page while the server does not answer: the window is back within the bound
// (the helper's read as bounded as the window's own), the user is told naming the server, the
// month shown stays with its items, and April is read by itself once the server is back.
TEST_P(MonthOnStallingServer, AMonthTheServerDoesNotGiveKeepsTheShownMonthAndIsReadWhenTheServerIsBack)
{
    const StallCase &c = GetParam();
    {
        // An appointment on the day shown in each month: the day page lists it with its month.
        QSqlDatabase seed = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb", "month-day-seed");
        QSqlQuery q(seed);
        for (const char *month : {"03", "04"}) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES (?, ?, ?, '11:00', ?)"),
                                  {QStringLiteral("m%1").arg(QLatin1String(month)), QStringLiteral("2024%1").arg(QLatin1String(month)) + QStringLiteral("16_11:00"),
                                   QStringLiteral("2024-%1-16").arg(QLatin1String(month)), QStringLiteral("visit %1").arg(QLatin1String(month))}))
                << q.lastError().text().toStdString();
        }
        q.finish();
        seed.close();
    }
    QSqlDatabase::removeDatabase("month-day-seed");
    TfrmDaily &w = Open();
    ASSERT_TRUE(GridHas(U("강철수 생일"))) << Grid().join('|').toStdString();
    ASSERT_TRUE(GridHas(U("나영 생일"))) << Grid().join('|').toStdString();
    QByteArray command = c.command;
    if (command.isEmpty()) {
        // The bytes of the month's read alone: a month's press reads the month and its day,
        // then selects the day on the calendar as a click does (its question and its reads
        // again). The press is held at the first byte after the month's read.
        const qint64 question = BytesOf([this] { dm->ConnectionAnswers(); });
        const qint64 day = BytesOf([this] { ClickDay(16); }) - question;
        ASSERT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 16}));
        const qint64 month = BytesOf([this] { NextMonth(); }) - 2 * day - question;
        ASSERT_EQ(w.lbMon1->text(), QStringLiteral("04"));
        QTest::mouseClick(w.sbMonth_before1, Qt::LeftButton);
        ASSERT_EQ(w.lbMon1->text(), QStringLiteral("03"));
        ASSERT_GT(month, 1);
        command = "hold-after " + QByteArray::number(month + 1) + " 40";
    } else {
        ClickDay(16);
    }
    ASSERT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 16}));
    ASSERT_EQ(Appointments(), QStringList{QStringLiteral("visit 03")});
    const QStringList march = Grid();

    ASSERT_TRUE(proxy.Command(command));
    const qint64 held = NextMonth();
    EXPECT_LE(held, c.heldBoundMs) << "the window waited " << held << " ms";
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    if (!*c.command) {
        EXPECT_TRUE(proxy.HeldAfter()) << "the press never sent the bytes of its day's reads";
    }
    EXPECT_EQ(Grid(), march) << "the month shown was replaced by a read the server never gave";
    EXPECT_EQ(w.lbMon1->text(), QStringLiteral("03"));
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 16}));
    EXPECT_EQ(Appointments(), QStringList{QStringLiteral("visit 03")}) << "the day's appointments shown were replaced";

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000)) << "never reconnected";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.lbMon1->text() == QStringLiteral("04"); }, 15000))
        << "April was not read again by itself";
    EXPECT_TRUE(GridHas(U("다솜 생일"))) << Grid().join('|').toStdString();
    EXPECT_TRUE(GridHas(U("09:00  출장"))) << Grid().join('|').toStdString();
    EXPECT_FALSE(GridHas(U("강철수 생일")));
    EXPECT_TRUE(QTest::qWaitFor([&] { return Appointments() == QStringList{QStringLiteral("visit 04")}; }, 5000))
        << "the day page of April does not list its day's appointment: " << Appointments().join('|').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Stalls, MonthOnStallingServer, ::testing::ValuesIn(kStallCases), NameFromWhat());

class ScheduleDayOnStallingServer : public ScheduleOnStallingServer, public ::testing::WithParamInterface<StallCase>
{
};

// Another day clicked on the day page while the server does not answer: the window is back
// within the bound, the user is told naming the server, the day shown stays with its
// appointment and its memo (an empty memo there could be typed over as if the day had none),
// and the day clicked is shown by itself once the server is back.
TEST_P(ScheduleDayOnStallingServer, ADayTheServerDoesNotGiveKeepsTheShownDayAndIsShownWhenTheServerIsBack)
{
    const StallCase &c = GetParam();
    {
        QSqlDatabase seed = OpenTestDatabase(EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb", "day-seed");
        QSqlQuery q(seed);
        QTextDocument memo;
        memo.setPlainText(U("아침 회의"));
        ASSERT_TRUE(ExecBound(q, QStringLiteral("INSERT INTO DAILYMM (OID, USERID, OFFICEID, SDATE, MEMO) VALUES ('m15', 'admin', 'HQ', '2024-03-15', ?)"),
                              {DocumentToRtf(memo)}))
            << q.lastError().text().toStdString();
        for (const char *day : {"15", "20"}) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES (?, ?, ?, '10:00', ?)"),
                                  {QStringLiteral("d%1").arg(QLatin1String(day)), QStringLiteral("202403%1_10:00").arg(QLatin1String(day)),
                                   QStringLiteral("2024-03-%1").arg(QLatin1String(day)), QStringLiteral("visit %1").arg(QLatin1String(day))}))
                << q.lastError().text().toStdString();
        }
        q.finish();
        seed.close();
    }
    QSqlDatabase::removeDatabase("day-seed");
    TfrmDaily &w = Open();
    w.pcDaily->setCurrentWidget(w.tsDay);
    const auto entries = [this] { return Appointments(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.rdbMemo->toPlainText().contains(U("아침 회의")); }, 5000));
    ASSERT_EQ(entries(), QStringList{QStringLiteral("visit 15")});

    int row = 0;
    int column = 0;
    ASSERT_TRUE(w.sgCalender->CellOfDay(20, row, column));
    QByteArray command = c.command;
    if (command.isEmpty()) {
        // The click's question whether the server answers goes through; the day's reads after
        // it are held.
        const qint64 question = BytesOf([this] { dm->ConnectionAnswers(); });
        ASSERT_GT(question, 1);
        command = "hold-after " + QByteArray::number(question + 1) + " 40";
    }
    ASSERT_TRUE(proxy.Command(command));
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    const qint64 held = clock.elapsed();
    EXPECT_LE(held, c.heldBoundMs) << "the window waited " << held << " ms";
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    if (!*c.command) {
        EXPECT_TRUE(proxy.HeldAfter()) << "the click never sent the bytes of its day's reads";
    }
    EXPECT_EQ(w.Shown().day, 15) << "the day shown moved to a day the server never gave";
    EXPECT_EQ(entries(), QStringList{QStringLiteral("visit 15")}) << "the appointments shown were replaced";
    EXPECT_TRUE(w.rdbMemo->toPlainText().contains(U("아침 회의"))) << "the memo shown was replaced: "
                                                                 << w.rdbMemo->toPlainText().toStdString();

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000)) << "never reconnected";
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Shown().day == 20 && entries() == QStringList{QStringLiteral("visit 20")}; }, 15000))
        << "the day clicked was not shown by itself: day " << w.Shown().day << ", " << entries().join('|').toStdString();
    EXPECT_FALSE(w.rdbMemo->toPlainText().contains(U("아침 회의")));
}

INSTANTIATE_TEST_SUITE_P(Stalls, ScheduleDayOnStallingServer, ::testing::ValuesIn(kStallCases), NameFromWhat());

// A month and a day both asked while the server does not answer, one after the other: once the
// server is back the last one asked is what the window shows (▶ and then a day of the month still
// shown is March's day; a day and then ▶ is April).
struct TwoAskedCase
{
    const char *what;
    const char *command;
    bool dayLast;
};

const TwoAskedCase kTwoAskedCases[] = {
    {"held month then day", "hold 60", true},
    {"held day then month", "hold 60", false},
    {"refused month then day", "refuse", true},
    {"refused day then month", "refuse", false},
};

class TwoAskedOnStallingServer : public ScheduleOnStallingServer, public ::testing::WithParamInterface<TwoAskedCase>
{
};

TEST_P(TwoAskedOnStallingServer, TheLastAskedIsShownWhenTheServerIsBack)
{
    const TwoAskedCase &c = GetParam();
    AppointmentOnThe20th();
    if (HasFatalFailure())
        return;
    TfrmDaily &w = Open();
    const auto entries = [this] { return Appointments(); };
    const auto clickDay20 = [&] {
        w.pcDaily->setCurrentWidget(w.tsDay);
        int row = 0;
        int column = 0;
        ASSERT_TRUE(w.sgCalender->CellOfDay(20, row, column));
        QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    };
    const auto nextMonth = [&] {
        w.pcDaily->setCurrentWidget(w.tsMonth);
        NextMonth();
    };
    ASSERT_TRUE(proxy.Command(c.command));
    if (c.dayLast) {
        nextMonth();
        clickDay20();
    } else {
        clickDay20();
        nextMonth();
    }
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 15})) << "the window moved to what the server never gave";

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000)) << "never reconnected";
    if (c.dayLast) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Shown() == daily::ShownDate{2024, 3, 20} && entries() == QStringList{QStringLiteral("visit 20")}; }, 15000))
            << "the day asked last was not shown: " << w.Shown().month << "/" << w.Shown().day << ", " << entries().join('|').toStdString();
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.lbMon1->text() == QStringLiteral("04") && GridHas(U("09:00  출장")); }, 15000))
            << "the month asked last was not read: " << w.lbMon1->text().toStdString() << " " << Grid().join('|').toStdString();
        EXPECT_EQ(w.Shown().month, 4);
    }
}

INSTANTIATE_TEST_SUITE_P(Stalls, TwoAskedOnStallingServer, ::testing::ValuesIn(kTwoAskedCases), NameFromWhat());

// The schedule opened while the server is held: the helper's first connect is held too. The
// month is told within the bound, and the window then closes at once although its helper is
// still held inside the client library; the next month asked does not wait for that helper.
TEST_F(ScheduleOnStallingServer, TheWindowClosesAtOnceWhileItsHelperIsHeldByTheServer)
{
    ASSERT_TRUE(proxy.Command("hold 60"));
    QElapsedTimer clock;
    clock.start();
    Open();
    EXPECT_LE(clock.elapsed(), kStatementAnswerBoundMs + 3000) << "the opening waited " << clock.elapsed() << " ms";
    EXPECT_TRUE(ToldOfTheServer()) << notices.join('\n').toStdString();

    clock.restart();
    window->close();
    window.reset();
    EXPECT_LE(clock.elapsed(), 3000) << "the window's close waited " << clock.elapsed() << " ms for its helper";
}

// The day memo saved while another PC's transaction holds its row (that PC's change not yet
// committed: a PC cut from the network before its commit leaves it so for hours). The server
// answers all the while; the save holds the window no longer than the bound, says why it did not
// save, keeps the typed memo, and a save once the row is free stores it once. The row was there
// when the day was shown, or another PC started the day's memo after that (the save then joins
// its row).
// What keeps the save from being known as done: another PC holding the memo's row (its change
// not yet committed), or the network gone silent while the server commits the save (kept, its
// answer never comes).
enum class MemoStop { Held, CutAtCommit };

struct HeldMemoCase
{
    const char *what;
    bool storedBeforeTheDayIsShown;
    MemoStop stop;
};

const HeldMemoCase kHeldMemoCases[] = {
    {"row read with the day", true, MemoStop::Held},
    {"row another PC started since", false, MemoStop::Held},
    {"row read with the day cut at its commit", true, MemoStop::CutAtCommit},
    {"row another PC started since cut at its commit", false, MemoStop::CutAtCommit},
};

class HeldDayMemo : public ScheduleOnStallingServer, public ::testing::WithParamInterface<HeldMemoCase>
{
};

TEST_P(HeldDayMemo, IsToldWithinTheBoundAndStaysTyped)
{
    const HeldMemoCase &c = GetParam();
    const QString database = EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb";
    const auto storeMorningMemo = [&] {
        {
            QSqlDatabase seed = OpenTestDatabase(database, "memo-seed");
            QSqlQuery q(seed);
            QTextDocument stored;
            stored.setPlainText(U("아침 회의"));
            q.prepare("INSERT INTO DAILYMM (OID, USERID, OFFICEID, SDATE, MEMO) VALUES ('m1', 'admin', 'HQ', '2024-03-15', ?)");
            q.addBindValue(DocumentToRtf(stored));
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            q.finish();
            seed.close();
        }
        QSqlDatabase::removeDatabase("memo-seed");
    };
    if (c.storedBeforeTheDayIsShown)
        storeMorningMemo();
    if (c.stop == MemoStop::CutAtCommit) {
        QString error;
        ASSERT_TRUE(MakeTheFirstCommitSlow(database, {QStringLiteral("DAILYMM")}, &error)) << error.toStdString();
        // Attached again, to read the commit triggers.
        const UserSettings user = dm->UserSettings;
        dm->DisconnectDatabase();
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
        dm->UserSettings = user;
    }
    TfrmDaily &w = Open();
    w.pcDaily->setCurrentWidget(w.tsDay);
    if (c.storedBeforeTheDayIsShown) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.rdbMemo->toPlainText().contains(U("아침 회의")); }, 5000))
            << w.rdbMemo->toPlainText().toStdString();
    } else {
        ASSERT_FALSE(w.rdbMemo->toPlainText().contains(U("아침 회의")));
        storeMorningMemo();
        // That PC's commit was the slow one: the save's is to be.
        if (c.stop == MemoStop::CutAtCommit) {
            {
                QSqlDatabase other = OpenTestDatabase(database, "memo-seed");
                QSqlQuery q(other);
                ASSERT_TRUE(q.exec("DELETE FROM ITEMS WHERE OID = 'commit-under-way'")) << q.lastError().text().toStdString();
                q.finish();
                other.close();
            }
            QSqlDatabase::removeDatabase("memo-seed");
        }
    }

    std::unique_ptr<AnotherPcHoldsRows> other;
    if (c.stop == MemoStop::Held) {
        other = std::make_unique<AnotherPcHoldsRows>(database, QStringLiteral("UPDATE DAILYMM SET USERID = ? WHERE OID = ?"),
                                                     QVariantList{QStringLiteral("other"), QStringLiteral("m1")}, 25000);
        ASSERT_TRUE(other->Holding());
    } else {
        HoldAtTheCommit(proxy, database);
    }
    w.rdbMemo->setFocus();
    w.rdbMemo->moveCursor(QTextCursor::End);
    QTest::keyClicks(w.rdbMemo, QStringLiteral(" call back"));
    ASSERT_TRUE(w.HasUnsavedWork());
    QElapsedTimer clock;
    clock.start();
    QTest::mouseClick(w.memoToolbar->sbSavemm, Qt::LeftButton);
    const qint64 held = clock.elapsed();
    const QString told = (messages + notices).join('\n');
    EXPECT_LE(held, kStatementAnswerBoundMs + 3000) << "the save waited " << held << " ms";
    EXPECT_TRUE(w.HasUnsavedWork());
    EXPECT_TRUE(w.rdbMemo->toPlainText().contains(QStringLiteral(" call back"))) << "the typed memo was lost";

    if (c.stop == MemoStop::Held) {
        EXPECT_FALSE(told.isEmpty()) << "a save that waited for another PC said nothing";
        ASSERT_TRUE(other->LetGo());
    } else {
        EXPECT_TRUE(proxy.HeldByWatch()) << "the network was not held at the commit";
        EXPECT_TRUE(told.contains(U("저장되었는지 알 수 없습니다"))) << "not told the save may be kept: " << told.toStdString();
        ASSERT_TRUE(proxy.Command("resume"));
        ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
        messages.clear();
        notices.clear();
    }
    QTest::mouseClick(w.memoToolbar->sbSavemm, Qt::LeftButton);
    EXPECT_FALSE(w.HasUnsavedWork()) << (messages + notices).join('\n').toStdString();
    QSqlQuery q(dm->fdbAddr);
    ASSERT_TRUE(q.exec(QStringLiteral("SELECT MEMO FROM DAILYMM WHERE SDATE = '2024-03-15'")));
    int rows = 0;
    QString memo;
    while (q.next()) {
        ++rows;
        QTextDocument doc;
        const QVariant v = q.value(0);
        RtfToDocument(v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString(), doc);
        memo = doc.toPlainText();
    }
    EXPECT_EQ(rows, 1);
    EXPECT_EQ(memo.count(QStringLiteral(" call back")), 1) << memo.toStdString();
    EXPECT_EQ(memo.count(U("아침 회의")), 1) << "the other PC's memo was not kept: " << memo.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Rows, HeldDayMemo, ::testing::ValuesIn(kHeldMemoCases), NameFromWhat());

// The day memo typed, then its day left while the server does not answer, the question "save?"
// answered yes: the save the server does not take keeps the memo typed and its day shown (the
// window too, when it was its close), and saved again once the server is back it is stored once.
enum class MemoLeave { DayClicked, NextMonth, WindowClosed };

struct MemoLeaveCase
{
    const char *what;
    const char *command;
    MemoLeave leave;
};

const MemoLeaveCase kMemoLeaveCases[] = {
    {"held day clicked", "hold 40", MemoLeave::DayClicked},
    {"refused day clicked", "refuse", MemoLeave::DayClicked},
    {"held next month", "hold 40", MemoLeave::NextMonth},
    {"refused next month", "refuse", MemoLeave::NextMonth},
    {"refused window closed", "refuse", MemoLeave::WindowClosed},
};

class DayMemoLeftOnStallingServer : public ScheduleOnStallingServer, public ::testing::WithParamInterface<MemoLeaveCase>
{
};

TEST_P(DayMemoLeftOnStallingServer, ASaveTheServerDoesNotTakeKeepsTheMemoTypedAndItsDayShown)
{
    const MemoLeaveCase &c = GetParam();
    TfrmDaily &w = Open();
    w.pcDaily->setCurrentWidget(w.tsDay);
    const QString typed = QStringLiteral("call back offline");
    w.rdbMemo->setFocus();
    QTest::keyClicks(w.rdbMemo, typed);
    ASSERT_TRUE(w.HasUnsavedWork());

    answer = true; // "save the memo?" yes
    ASSERT_TRUE(proxy.Command(c.command));
    QElapsedTimer clock;
    clock.start();
    if (c.leave == MemoLeave::DayClicked) {
        int row = 0;
        int column = 0;
        ASSERT_TRUE(w.sgCalender->CellOfDay(20, row, column));
        QTest::mouseClick(w.sgCalender, Qt::LeftButton, {}, w.sgCalender->CellRect(row, column).center());
    } else if (c.leave == MemoLeave::NextMonth) {
        QTest::mouseClick(w.sbMonth_next, Qt::LeftButton);
    } else {
        QTest::mouseClick(w.bcmdClose, Qt::LeftButton);
    }
    const qint64 held = clock.elapsed();
    EXPECT_LE(held, 2 * kStatementAnswerBoundMs + 3000) << "the window waited " << held << " ms";
    EXPECT_FALSE(questions.isEmpty()) << "the memo's save was not asked";
    EXPECT_TRUE(w.HasUnsavedWork()) << "the typed memo was dropped after its save failed";
    EXPECT_TRUE(w.rdbMemo->toPlainText().contains(typed)) << w.rdbMemo->toPlainText().toStdString();
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 15})) << "the day of the memo was left";
    EXPECT_TRUE(w.isVisible()) << "the window closed over its typed memo";

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
    QTest::mouseClick(w.memoToolbar->sbSavemm, Qt::LeftButton);
    EXPECT_FALSE(w.HasUnsavedWork()) << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(StoredDayMemos(typed), 1) << "the memo was written twice or not at all";
}

INSTANTIATE_TEST_SUITE_P(Ways, DayMemoLeftOnStallingServer, ::testing::ValuesIn(kMemoLeaveCases), NameFromWhat());

// A day or a month asked while the server is gone, and then the shown day's memo typed: the
// server back reads nothing over the memo by itself (no question asked unasked for, the memo not
// dropped); once the memo is saved, what was asked is shown.
struct AskedThenTypedCase
{
    const char *what;
    bool month; // ▶ asked, else day 20 clicked
};

const AskedThenTypedCase kAskedThenTypedCases[] = {
    {"day clicked", false},
    {"next month", true},
};

class DayMemoTypedWhenTheServerIsBack : public ScheduleOnStallingServer,
                                        public ::testing::WithParamInterface<AskedThenTypedCase>
{
};

TEST_P(DayMemoTypedWhenTheServerIsBack, StaysTypedAndWhatWasAskedIsShownOnceItIsSaved)
{
    const AskedThenTypedCase &c = GetParam();
    AppointmentOnThe20th();
    if (HasFatalFailure())
        return;
    TfrmDaily &w = Open();
    w.pcDaily->setCurrentWidget(w.tsDay);
    AskWhileRefused(c.month);
    if (HasFatalFailure())
        return;

    const QString typed = QStringLiteral("typed while gone");
    w.rdbMemo->setFocus();
    QTest::keyClicks(w.rdbMemo, typed);
    ASSERT_TRUE(w.HasUnsavedWork());
    questions.clear();
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000)) << "never reconnected";
    QTest::qWait(1500); // the restored connection's handlers have run
    EXPECT_TRUE(questions.isEmpty()) << "asked by itself: " << questions.join('\n').toStdString();
    EXPECT_TRUE(w.HasUnsavedWork()) << "the memo being typed was dropped when the server came back";
    EXPECT_TRUE(w.rdbMemo->toPlainText().contains(typed)) << w.rdbMemo->toPlainText().toStdString();
    EXPECT_EQ(w.Shown(), (daily::ShownDate{2024, 3, 15})) << "the day of the memo was left under it";

    QTest::mouseClick(w.memoToolbar->sbSavemm, Qt::LeftButton);
    EXPECT_FALSE(w.HasUnsavedWork()) << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(StoredDayMemos(typed), 1) << "the memo was written twice or not at all";
    if (c.month) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Shown().month == 4 && w.lbMon->text() == QStringLiteral("04"); }, 10000))
            << "the month asked was not read once the memo was saved";
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Shown() == daily::ShownDate{2024, 3, 20}; }, 10000))
            << "the day clicked was not shown once the memo was saved: day " << w.Shown().day;
    }
}

INSTANTIATE_TEST_SUITE_P(Asked, DayMemoTypedWhenTheServerIsBack, ::testing::ValuesIn(kAskedThenTypedCases), NameFromWhat());

// A day or a month asked while the server is gone, and then an appointment typed in its dialog
// on the day shown: the server back meanwhile reads nothing under the dialog. Saved, the
// appointment is stored once on its day and listed with that day only; then what was asked is
// shown.
class AppointmentTypedWhenTheServerIsBack : public ScheduleOnStallingServer,
                                            public ::testing::WithParamInterface<AskedThenTypedCase>
{
};

TEST_P(AppointmentTypedWhenTheServerIsBack, IsListedWithItsOwnDayAndWhatWasAskedIsShownAfter)
{
    const AskedThenTypedCase &c = GetParam();
    TfrmDaily &w = Open();
    w.pcDaily->setCurrentWidget(w.tsDay);
    AskWhileRefused(c.month);
    if (HasFatalFailure())
        return;

    daily::ShownDate shownUnderTheDialog;
    w.runEntryDialog = [&](TfrmDailyEdit &d) {
        EXPECT_EQ(d.edDate->text(), QStringLiteral("2024-03-15"));
        d.edTitle->setText(QStringLiteral("typed while back"));
        EXPECT_TRUE(proxy.Command("resume"));
        EXPECT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000)) << "never reconnected";
        QTest::qWait(1500); // the restored connection's handlers have run
        shownUnderTheDialog = w.Shown();
        d.bcmdSaveClick();
        return d.isOk;
    };
    QTest::mouseClick(w.bcmdAppend, Qt::LeftButton);
    w.runEntryDialog = nullptr;
    EXPECT_EQ(shownUnderTheDialog, (daily::ShownDate{2024, 3, 15})) << "the window moved under the open dialog";
    EXPECT_EQ(StoredRows(QStringLiteral("SELECT COUNT(*) FROM DAILY WHERE TITLE = 'typed while back' AND SDATE = '2024-03-15'"), {}), 1);
    const auto listed = [&] {
        QStringList rows;
        for (int r = 0; w.fqrDaily->IsActive() && r < w.fqrDaily->RecordCount(); ++r)
            rows << w.fqrDaily->ValueAt(r, w.fqrDaily->FieldIndex(QStringLiteral("SDATE"))).toString().trimmed();
        return rows;
    };
    const auto onlyShownDay = [&] {
        const QString day = QStringLiteral("%1-%2-%3")
                                .arg(w.Shown().year, 4, 10, QLatin1Char('0'))
                                .arg(w.Shown().month, 2, 10, QLatin1Char('0'))
                                .arg(w.Shown().day, 2, 10, QLatin1Char('0'));
        const QStringList rows = listed();
        return std::all_of(rows.cbegin(), rows.cend(), [&](const QString &d) { return d == day; });
    };
    if (c.month) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Shown().month == 4; }, 10000)) << "the month asked was not read after";
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.Shown().day == 20; }, 10000)) << "the day asked was not shown after";
    }
    EXPECT_TRUE(onlyShownDay()) << "another day's appointment listed: " << listed().join('|').toStdString();
    // The shown day has no appointment of its own: the calendar does not mark it.
    EXPECT_FALSE(w.sgCalender->hasMark(w.Shown().day)) << "day " << w.Shown().day << " marked with another day's appointment";
    if (!c.month) {
        EXPECT_TRUE(w.sgCalender->hasMark(15)) << "the day of the appointment is not marked";
    }
}

INSTANTIATE_TEST_SUITE_P(Asked, AppointmentTypedWhenTheServerIsBack, ::testing::ValuesIn(kAskedThenTypedCases), NameFromWhat());

// ------------------------------------------------------------------ the ends that cannot ask

// The program's part of the ends below, run by them as a process of its own on their X server:
// the schedule, the work log and the contact list open on the server of their program folder;
// a day memo, a new work log entry and a new contact with a phone and a memo but no name yet
// (in the record editor, modal over the list as in the program) typed as the user types them;
// the program's main loop with its quit signals until it is ended.
TEST(ScheduleEndChild, TypesADayMemoAndRunsTheMainLoop)
{
    const QString home = EnvOrEmpty("TARNWICK_TEST_END_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "run by ScheduleEnds as a process of its own";
    qputenv("TARNWICK_HOME", QFile::encodeName(home));
    TDm dm;
    dm.connectErrorNotice = [] {};
    ASSERT_TRUE(dm.ConnectDatabase(false)) << dm.LastConnectError.toStdString();
    LoadUserSettings(dm.UserSettings);
    UserSettings &s = dm.UserSettings;
    s.user_id = QStringLiteral("admin");
    s.officeid = QStringLiteral("HQ");
    s.WRITEOK = s.DELETEOK = 1;
    s.is_daily_show_month = 0;
    platform::QuitSignals quit;
    ASSERT_TRUE(quit.Install());
    QObject::connect(&quit, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });

    TfrmDaily w;
    w.resize(1100, 720);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ShowMonth({2024, 3, 15});
    w.pcDaily->setCurrentWidget(w.tsDay);
    w.rdbMemo->setFocus();
    QTest::keyClicks(w.rdbMemo, EnvOrEmpty("TARNWICK_TEST_END_MEMO"));
    ASSERT_TRUE(w.HasUnsavedWork());

    TfrmDailyDoc log;
    log.resize(1100, 720);
    log.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
    QTest::mouseClick(log.sbAppend, Qt::LeftButton);
    log.dbeTitle->selectAll();
    QTest::keyClicks(log.dbeTitle, EnvOrEmpty("TARNWICK_TEST_END_TITLE"));
    log.rdbMemo->setFocus();
    QTest::keyClicks(log.rdbMemo, EnvOrEmpty("TARNWICK_TEST_END_MEMO"));
    ASSERT_TRUE(log.HasUnsavedWork());

    TfrmListdata list;
    list.resize(1280, 760);
    list.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&list));
    QTimer::singleShot(0, &list, [&list] {
        // Inside the editor's own loop, once it is up.
        QTimer::singleShot(200, [] {
            TfrmEditdata *e = frmEditdata;
            if (!e) {
                std::fputs("NO EDITOR\n", stdout);
                std::fflush(stdout);
                return;
            }
            e->dbePhone->setFocus();
            QTest::keyClicks(e->dbePhone, EnvOrEmpty("TARNWICK_TEST_END_PHONE"));
            e->dbmmMemo0->setFocus();
            QTest::keyClicks(e->dbmmMemo0, EnvOrEmpty("TARNWICK_TEST_END_MEMO"));
            std::fputs(e->HasUnsavedWork() ? "READY\n" : "NOT TYPED\n", stdout);
            std::fflush(stdout);
        });
        QTest::mouseClick(list.sbAppend, Qt::LeftButton);
    });
    EXPECT_EQ(RunMainLoop(), 0);
}

enum class End { Sigterm, Sighup, DisplayGone };

struct EndCase
{
    const char *what;
    End end;
    bool held;  // the server held from before the end
    int serial; // tells the rows' typed texts apart
};

const EndCase kEndCases[] = {
    {"sigterm_server_held", End::Sigterm, true, 1001},
    {"sighup_server_held", End::Sighup, true, 1002},
    {"display_gone_server_answers", End::DisplayGone, false, 1003},
    {"display_gone_server_held", End::DisplayGone, true, 1004},
};

class ScheduleEnds : public ScheduleOnStallingServer, public ::testing::WithParamInterface<EndCase>
{
};

TEST_P(ScheduleEnds, TheProgramEndsWithinFiveSecondsAndTheTypedMemoIsThereAtTheNextStart)
{
    const EndCase &c = GetParam();
    OwnXServer x;
    const QString display = x.Start();
    if (display.isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    // Typed key by key (the test's key clicks know Latin letters only).
    const QString memo = QStringLiteral("kept %1 visit the client at ten").arg(QString::fromUtf8(c.what));
    const QString title = QStringLiteral("log %1").arg(QString::fromUtf8(c.what));
    const QString phone = QStringLiteral("010-5555-%1").arg(c.serial);

    ChildCase program;
    ASSERT_TRUE(program.Start(QStringLiteral("ScheduleEndChild.TypesADayMemoAndRunsTheMainLoop"),
                              {{QStringLiteral("DISPLAY"), display},
                               {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                               {QStringLiteral("TARNWICK_TEST_END_HOME"), folder->Path()},
                               {QStringLiteral("TARNWICK_TEST_END_MEMO"), memo},
                               {QStringLiteral("TARNWICK_TEST_END_TITLE"), title},
                               {QStringLiteral("TARNWICK_TEST_END_PHONE"), phone}}));
    ASSERT_TRUE(program.WaitForLine("READY")) << program.output.toStdString();

    if (c.held) {
        ASSERT_TRUE(proxy.Command("hold 60"));
    }
    const qint64 ms = c.end == End::DisplayGone ? program.EndBy([&x] { x.Kill(); })
                                                : program.EndBy(c.end == End::Sigterm ? SIGTERM : SIGHUP);
    const std::string output = program.output.toStdString();
    ASSERT_GE(ms, 0) << output;
    EXPECT_LE(ms, 5000) << output;
    EXPECT_TRUE(program.EndedWell()) << output;

    // The draft file is the user's alone.
    if (QFile::exists(workdraft::DraftFile())) {
        EXPECT_EQ(QFile::permissions(workdraft::DraftFile()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    }

    // The next start: the schedule opened again offers the memo kept, and taken it is typed
    // work of the window, saved with its button.
    TheDayMemoIsTakenAtTheNextStart(memo, output);
    // The work log's new entry likewise.
    TheWorkLogEntryIsTakenAtTheNextStart(memo, title, output);
    // The new contact comes back in the editor over the list, phone and memo typed; named
    // now, it is saved once.
    TheContactComesBackInTheEditor([&](TfrmEditdata &e) {
        const auto digits = [](QString t) { return t.remove(QRegularExpression(QStringLiteral("[^0-9]"))); };
        EXPECT_EQ(digits(e.dbePhone->text()), digits(phone)); // as the program punctuates it
        EXPECT_TRUE(e.dbmmMemo0->toPlainText().contains(memo)) << e.dbmmMemo0->toPlainText().toStdString();
        e.dbeName->setFocus();
        QTest::keyClicks(e.dbeName, QStringLiteral("New Customer"));
    });
    // The phone as the program stores it (its own punctuation): by its digits.
    EXPECT_EQ(StoredRows(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE NAME = ? AND HPHONE CONTAINING ?"),
                         {QStringLiteral("New Customer"), phone.right(4)}),
              1)
        << "the contact was written twice or not at all";
    EXPECT_TRUE(workdraft::Load().isEmpty()) << "a draft taken is offered again";
}

INSTANTIATE_TEST_SUITE_P(Ends, ScheduleEnds, ::testing::ValuesIn(kEndCases), NameFromWhat());

// ------------------------------------------------------------------ the ends that ask

// The program's part of the ends below that ask: the main window as the program shows it
// (its exit question answered "종료"), the schedule in its panel with a day memo typed, the
// work log there with a new entry typed, the contact list there with the record editor up over
// it (modal, as in the program) and a new contact typed, or the cash book with a new income
// typed in its entry dialog (modal too); the window's question whether to save answered as
// the row says. Every question and every message goes to the output, one line each. Told on
// its input, it is closed by the window manager ("close") or the desktop session ends
// ("logout": the session asks whether it may end, and when it may, ends the program as the
// session manager does).
TEST(ScheduleEndChild, AsksAtTheEndOfItsMainWindow)
{
    const QString home = EnvOrEmpty("TARNWICK_TEST_END_HOME");
    if (home.isEmpty() || EnvOrEmpty("TARNWICK_TEST_END_ANSWER").isEmpty())
        GTEST_SKIP() << "run by ScheduleEndsThatAsk as a process of its own";
    qputenv("TARNWICK_HOME", QFile::encodeName(home));
    const auto say = [](const QString &line) {
        std::fputs(qUtf8Printable(line.simplified() + QLatin1Char('\n')), stdout);
        std::fflush(stdout);
    };
    TDm dm;
    dm.connectErrorNotice = [] {};
    ASSERT_TRUE(dm.ConnectDatabase(false)) << dm.LastConnectError.toStdString();
    const auto logIn = [&dm] { SetUpOfficeUser(dm.UserSettings); };
    LoadUserSettings(dm.UserSettings);
    logIn();
    RegisterSchedule();
    RegisterContactBook();
    RegisterOfficeTools();
    platform::QuitSignals quit;
    ASSERT_TRUE(quit.Install());
    QObject::connect(&quit, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });
    QObject::connect(&dm, &TDm::ConnectionLabelChanged, &quit, [&quit] { quit.Install(); });

    const QString given = EnvOrEmpty("TARNWICK_TEST_END_ANSWER");
    const SaveAnswer answer = given == QLatin1String("save")   ? SaveAnswer::Save
                              : given == QLatin1String("drop") ? SaveAnswer::Drop
                                                               : SaveAnswer::Keep;
    MainWindowStart start;
    start.askExit = [say](QWidget *) {
        say(QStringLiteral("ASKED exit"));
        return true;
    };
    SetMainWindowStart(std::move(start));
    SetSaveAnswerer([say, answer](const QString &text) {
        say(QStringLiteral("ASKED save: ") + text);
        return answer;
    });
    SetQuestionAnswerer([say](const QString &text) {
        say(QStringLiteral("ASKED yes/no: ") + text);
        return false;
    });
    SetMessageSink([say](const QString &text) { say(QStringLiteral("TOLD: ") + text); });

    auto *main = new TfrmAddrmain();
    main->setAttribute(Qt::WA_DeleteOnClose);
    main->resize(1280, 800);
    main->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(main));
    // The logged-in user as the login leaves it; the main window's show reads the settings file.
    logIn();

    // Told on its input what ends it.
    QSocketNotifier input(0, QSocketNotifier::Read);
    QByteArray typed;
    QObject::connect(&input, &QSocketNotifier::activated, main, [&, main] {
        char buffer[256];
        const ssize_t n = ::read(0, buffer, sizeof buffer);
        if (n <= 0) {
            input.setEnabled(false);
            return;
        }
        typed.append(buffer, n);
        while (typed.contains('\n')) {
            const QByteArray command = typed.left(typed.indexOf('\n')).trimmed();
            typed.remove(0, typed.indexOf('\n') + 1);
            if (command == "close") {
                // As the window manager's close arrives: through the platform window.
                QPointer<TfrmAddrmain> window(main);
                window->windowHandle()->close();
                if (window && window->isVisible())
                    say(QStringLiteral("STILL UP %1").arg(unsavedwork::Count()));
            } else if (command == "logout") {
                // The session asks whether it may end (the question round of its "save
                // yourself"); once it may, it tells the program to die.
                QPointer<TfrmAddrmain> window(main);
                if (!window->QueryEndSession()) {
                    say(QStringLiteral("STILL UP %1").arg(unsavedwork::Count()));
                    continue;
                }
                say(QStringLiteral("SESSION ENDS"));
                QCoreApplication::postEvent(qApp, new QEvent(QEvent::Quit));
            }
        }
    });

    // Typed inside the main loop, as a person types; the editor's own loop runs inside it.
    const QString work = EnvOrEmpty("TARNWICK_TEST_END_WINDOW");
    QTimer::singleShot(0, main, [&, main] {
        if (work == QLatin1String("worklog")) {
            main->OpenChildForm(listwindow::kWorkLog);
            auto *w = dynamic_cast<TfrmDailyDoc *>(main->OpenListWindow());
            if (!w) {
                say(QStringLiteral("NO WORK LOG"));
                return;
            }
            QTest::mouseClick(w->sbAppend, Qt::LeftButton);
            w->dbeTitle->selectAll();
            QTest::keyClicks(w->dbeTitle, EnvOrEmpty("TARNWICK_TEST_END_NAME"));
            w->rdbMemo->setFocus();
            QTest::keyClicks(w->rdbMemo, EnvOrEmpty("TARNWICK_TEST_END_MEMO"));
            say(w->HasUnsavedWork() ? QStringLiteral("READY") : QStringLiteral("NOT TYPED"));
            return;
        }
        if (work == QLatin1String("cash")) {
            main->OpenChildForm(listwindow::kCashBook);
            auto *book = dynamic_cast<TfrmCash *>(main->OpenListWindow());
            if (!book) {
                say(QStringLiteral("NO CASH BOOK"));
                return;
            }
            QTimer::singleShot(200, [say] {
                auto *d = qobject_cast<TfrmCashEdit *>(QApplication::activeModalWidget());
                if (!d) {
                    say(QStringLiteral("NO CASH ENTRY"));
                    return;
                }
                d->dbeItem->setFocus();
                QTest::keyClicks(d->dbeItem, EnvOrEmpty("TARNWICK_TEST_END_NAME"));
                d->rxdbcInMoney->setFocus();
                QTest::keyClicks(d->rxdbcInMoney, QStringLiteral("7000"));
                say(d->HasUnsavedWork() ? QStringLiteral("READY") : QStringLiteral("NOT TYPED"));
            });
            QTest::mouseClick(book->bcmdNewincome, Qt::LeftButton);
            return;
        }
        if (work == QLatin1String("memo")) {
            main->OpenChildForm(listwindow::kSchedule);
            auto *w = dynamic_cast<TfrmDaily *>(main->OpenListWindow());
            if (!w) {
                say(QStringLiteral("NO SCHEDULE"));
                return;
            }
            w->ShowMonth({2024, 3, 15});
            w->pcDaily->setCurrentWidget(w->tsDay);
            w->rdbMemo->setFocus();
            QTest::keyClicks(w->rdbMemo, EnvOrEmpty("TARNWICK_TEST_END_MEMO"));
            say(w->HasUnsavedWork() ? QStringLiteral("READY") : QStringLiteral("NOT TYPED"));
            return;
        }
        main->OpenChildForm(listwindow::kContactList);
        auto *list = dynamic_cast<TfrmListdata *>(main->OpenListWindow());
        if (!list) {
            say(QStringLiteral("NO CONTACT LIST"));
            return;
        }
        QTimer::singleShot(200, [say] {
            TfrmEditdata *e = frmEditdata;
            if (!e) {
                say(QStringLiteral("NO EDITOR"));
                return;
            }
            e->dbeName->setFocus();
            QTest::keyClicks(e->dbeName, EnvOrEmpty("TARNWICK_TEST_END_NAME"));
            e->dbePhone->setFocus();
            QTest::keyClicks(e->dbePhone, EnvOrEmpty("TARNWICK_TEST_END_PHONE"));
            e->dbmmMemo0->setFocus();
            QTest::keyClicks(e->dbmmMemo0, EnvOrEmpty("TARNWICK_TEST_END_MEMO"));
            say(e->HasUnsavedWork() ? QStringLiteral("READY") : QStringLiteral("NOT TYPED"));
        });
        QTest::mouseClick(list->sbAppend, Qt::LeftButton);
    });
    const int code = RunMainLoop();
    // As the program's start does after its main loop.
    unsavedwork::SaveAll();
    dm.DisconnectDatabase();
    SetSaveAnswerer({});
    SetQuestionAnswerer({});
    SetMessageSink({});
    EXPECT_EQ(code, 0);
}

enum class AskingEnd { MainClose, Logout };
enum class Work { DayMemo, WorkLog, Contact, CashEntry };
enum class Server { Answers, Held, Refused, Vanished };
// Where the typed work is found after the end and the next start.
enum class Kept { Stored, Offered, Gone };

struct AskingEndCase
{
    const char *what;
    AskingEnd end;
    Server server; // from before the end
    const char *answer; // to the window's question: "save", "drop", "keep" (cancel)
    Work work;
    Kept kept;
    int serial;           // tells the rows' typed texts apart
    bool termInSave = false; // a quit signal comes while the save waits for the server
};

const AskingEndCase kAskingEndCases[] = {
    {"close_save_server_answers", AskingEnd::MainClose, Server::Answers, "save", Work::DayMemo, Kept::Stored, 2001},
    {"close_save_server_held", AskingEnd::MainClose, Server::Held, "save", Work::DayMemo, Kept::Offered, 2002},
    {"close_save_server_refused", AskingEnd::MainClose, Server::Refused, "save", Work::DayMemo, Kept::Offered, 2003},
    {"close_drop_server_held", AskingEnd::MainClose, Server::Held, "drop", Work::DayMemo, Kept::Gone, 2004},
    // Cancelled, the program goes on with the text; a quit signal ends it later.
    {"close_cancel_server_held", AskingEnd::MainClose, Server::Held, "keep", Work::DayMemo, Kept::Offered, 2005},
    // The work log saves a new entry at the end without a question of its own.
    {"close_worklog_server_held", AskingEnd::MainClose, Server::Held, "save", Work::WorkLog, Kept::Offered, 2006},
    {"logout_save_server_answers", AskingEnd::Logout, Server::Answers, "save", Work::DayMemo, Kept::Stored, 2011},
    {"logout_save_server_held", AskingEnd::Logout, Server::Held, "save", Work::DayMemo, Kept::Offered, 2012},
    {"logout_save_server_refused", AskingEnd::Logout, Server::Refused, "save", Work::DayMemo, Kept::Offered, 2013},
    {"logout_drop_server_held", AskingEnd::Logout, Server::Held, "drop", Work::DayMemo, Kept::Gone, 2014},
    {"logout_cancel_server_held", AskingEnd::Logout, Server::Held, "keep", Work::DayMemo, Kept::Offered, 2015},
    // The record editor is modal: the main window's close cannot reach it, the session's end can.
    {"logout_editor_save_server_held", AskingEnd::Logout, Server::Held, "save", Work::Contact, Kept::Offered, 2016},
    {"logout_editor_save_server_answers", AskingEnd::Logout, Server::Answers, "save", Work::Contact, Kept::Stored, 2017},
    {"logout_worklog_server_refused", AskingEnd::Logout, Server::Refused, "save", Work::WorkLog, Kept::Offered, 2018},
    {"logout_cash_entry_save_server_held", AskingEnd::Logout, Server::Held, "save", Work::CashEntry, Kept::Offered, 2019},
    // The server gone from the network: its connections cut, a new connect never answered.
    {"close_save_server_vanished", AskingEnd::MainClose, Server::Vanished, "save", Work::DayMemo, Kept::Offered, 2021},
    {"logout_save_server_vanished", AskingEnd::Logout, Server::Vanished, "save", Work::DayMemo, Kept::Offered, 2022},
    // The user gives up waiting for the save and the program is told to quit.
    {"close_save_server_held_then_sigterm", AskingEnd::MainClose, Server::Held, "save", Work::DayMemo, Kept::Offered, 2023,
     true},
    {"logout_editor_save_server_held_then_sigterm", AskingEnd::Logout, Server::Held, "save", Work::Contact, Kept::Offered,
     2024, true},
};

class EndsThatAsk : public ScheduleOnStallingServer
{
protected:
    // What the end left, at the next start: stored once, taken from its draft by its window and
    // saved once, or gone as the user said.
    void TheTypedWorkIsThereAtTheNextStart(Work work, Kept kept, const QString &memo, const QString &name,
                                           const std::string &output)
    {
        if (work == Work::WorkLog) {
            // The entry offered by the next work log, and saved once.
            TheWorkLogEntryIsTakenAtTheNextStart(memo, name, output);
            EXPECT_TRUE(workdraft::Load().isEmpty()) << "a draft taken is offered again";
            return;
        }
        if (work == Work::CashEntry) {
            // The entry offered by the next cash book's entry dialog, and saved once.
            answer = true;
            bool offered = false;
            TfrmCash book;
            book.runEntryDialog = [&](TfrmCashEdit &d) {
                offered = true;
                EXPECT_EQ(d.dbeItem->text(), name);
                EXPECT_TRUE(d.bcmdSaveClick());
            };
            book.show();
            EXPECT_TRUE(QTest::qWaitFor([&] { return offered; }, 5000))
                << questions.join('\n').toStdString() << "\n"
                << output;
            EXPECT_EQ(StoredRows(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?"), {name}), 1)
                << "the entry was written twice or not at all";
            EXPECT_TRUE(workdraft::Load().isEmpty()) << "a draft taken is offered again";
            return;
        }
        if (work == Work::DayMemo) {
            switch (kept) {
            case Kept::Offered:
                TheDayMemoIsTakenAtTheNextStart(memo, output);
                break;
            case Kept::Stored:
            case Kept::Gone:
                EXPECT_EQ(StoredDayMemos(memo), kept == Kept::Stored ? 1 : 0) << output;
                EXPECT_TRUE(workdraft::Load().isEmpty()) << "a draft of work already settled\n" << output;
                break;
            }
            return;
        }
        // The new contact: stored once, or offered again in the editor over the list and saved.
        if (kept == Kept::Offered) {
            answer = true;
            TheContactComesBackInTheEditor([&](TfrmEditdata &e) {
                EXPECT_EQ(e.dbeName->text(), name);
                EXPECT_TRUE(e.dbmmMemo0->toPlainText().contains(memo)) << e.dbmmMemo0->toPlainText().toStdString();
            });
        }
        EXPECT_EQ(StoredRows(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE NAME = ?"), {name}), kept == Kept::Gone ? 0 : 1)
            << "the contact was written twice or not at all\n"
            << output;
        EXPECT_TRUE(workdraft::Load().isEmpty()) << "a draft taken is offered again";
    }
};

class ScheduleEndsThatAsk : public EndsThatAsk, public ::testing::WithParamInterface<AskingEndCase>
{
};

TEST_P(ScheduleEndsThatAsk, TheQuestionIsAskedOnceAndTheProgramEndsWithTheTypedWorkKept)
{
    const AskingEndCase &c = GetParam();
    OwnXServer x;
    const QString display = x.Start();
    if (display.isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    const QString memo = QStringLiteral("asked %1 visit the client at ten").arg(QString::fromUtf8(c.what));
    const QString name = QStringLiteral("Customer %1").arg(c.serial);
    const QString phone = QStringLiteral("010-5555-%1").arg(c.serial);

    ChildCase program;
    ASSERT_TRUE(program.Start(QStringLiteral("ScheduleEndChild.AsksAtTheEndOfItsMainWindow"),
                              {{QStringLiteral("DISPLAY"), display},
                               {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                               {QStringLiteral("TARNWICK_TEST_END_HOME"), folder->Path()},
                               {QStringLiteral("TARNWICK_TEST_END_ANSWER"), QString::fromLatin1(c.answer)},
                               {QStringLiteral("TARNWICK_TEST_END_WINDOW"),
                                c.work == Work::Contact     ? QStringLiteral("contact")
                                : c.work == Work::WorkLog   ? QStringLiteral("worklog")
                                : c.work == Work::CashEntry ? QStringLiteral("cash")
                                                            : QStringLiteral("memo")},
                               {QStringLiteral("TARNWICK_TEST_END_MEMO"), memo},
                               {QStringLiteral("TARNWICK_TEST_END_NAME"), name},
                               {QStringLiteral("TARNWICK_TEST_END_PHONE"), phone}}));
    ASSERT_TRUE(program.WaitForLine("READY")) << program.output.toStdString();

    // The proxy answers a command once it is in force.
    const char *stall = c.server == Server::Held      ? "hold 90"
                        : c.server == Server::Refused ? "refuse"
                        : c.server == Server::Vanished ? "vanish"
                                                       : nullptr;
    if (stall) {
        ASSERT_TRUE(proxy.Command(stall));
    }
    const QByteArray command = c.end == AskingEnd::MainClose ? "close\n" : "logout\n";
    // A save the server does not answer waits for the statement's bound; the end comes after.
    const bool saveWaits = (c.server == Server::Held || c.server == Server::Vanished) && QByteArray(c.answer) == "save";
    const int bound = (saveWaits && !c.termInSave ? kStatementAnswerBoundMs : 0) + 5000;
    qint64 ms = -1;
    if (c.termInSave) {
        program.process.write(command);
        ASSERT_TRUE(program.WaitForLine(QByteArray("ASKED save: ") + (c.work == Work::Contact
                                                                           ? "입력(수정) 중인 자료가 있습니다. 저장 하시겠습니까 ?"
                                                                           : "변경된 메모를 저장하시겠습니까?"),
                                        10000))
            << program.output.toStdString();
        QTest::qWait(1000);
        ms = program.EndBy(SIGTERM, bound + 30000);
    } else if (QByteArray(c.answer) == "keep") {
        program.process.write(command);
        ASSERT_TRUE(program.WaitForLine("STILL UP 1", 10000)) << program.output.toStdString();
        QTest::qWait(1000);
        EXPECT_EQ(program.process.state(), QProcess::Running) << "the program ended though the work was kept";
        ms = program.EndBy(SIGTERM);
    } else {
        ms = program.EndBy([&] { program.process.write(command); }, bound + 30000);
    }
    const std::string output = program.output.toStdString();
    ASSERT_GE(ms, 0) << "still running 30 s after its bound\n" << output;
    RecordProperty("ended_ms", int(ms));
    EXPECT_LE(ms, bound) << output;
    EXPECT_TRUE(program.EndedWell()) << output;
    EXPECT_EQ(program.output.count("ASKED save") + program.output.count("ASKED yes/no"), c.work == Work::WorkLog ? 0 : 1)
        << "the window's question is asked once\n" << output;
    EXPECT_EQ(program.output.count("ASKED exit"), c.end == AskingEnd::MainClose ? 1 : 0)
        << "the exit question only at the main window's close\n" << output;

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
    TheTypedWorkIsThereAtTheNextStart(c.work, c.kept, memo, name, output);
}

INSTANTIATE_TEST_SUITE_P(Ends, ScheduleEndsThatAsk, ::testing::ValuesIn(kAskingEndCases), NameFromWhat());

// ------------------------------------------------------------------ the ends that ask, as the desktop sends them

// The desktop's session manager (tests/peers/session_manager.cpp), a process of its own that the
// program reaches through SESSION_MANAGER: every message it gets and sends is a line of its log.
class SessionManagerPeer
{
public:
    ~SessionManagerPeer()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.closeWriteChannel();
        if (!process_.waitForFinished(3000)) {
            process_.kill();
            process_.waitForFinished(3000);
        }
    }
    // What SESSION_MANAGER is set to for its clients; empty when it does not listen.
    QString Start()
    {
        process_.start(QStringLiteral(TARNWICK_SESSION_MANAGER_PEER), {});
        if (!process_.waitForStarted(10000) || !WaitFor("LISTENING ", 10000))
            return {};
        const qsizetype at = log.indexOf("LISTENING ") + 10;
        return QString::fromLocal8Bit(log.mid(at, log.indexOf('\n', at) - at));
    }
    void Tell(const QByteArray &line)
    {
        process_.write(line + '\n');
        process_.waitForBytesWritten(3000);
    }
    // Waits for a line of its log that starts with `line`.
    bool WaitFor(const QByteArray &line, int boundMs)
    {
        return QTest::qWaitFor([&] { return Logged(line) > 0; }, boundMs);
    }
    // How many lines of its log start with `line`.
    int Logged(const QByteArray &line)
    {
        log += process_.readAllStandardOutput();
        int n = 0;
        for (const QByteArray &l : log.split('\n'))
            n += l.startsWith(line) ? 1 : 0;
        return n;
    }
    QByteArray log;

private:
    QProcess process_;
};

// The window manager's close sent to the program's shown window whose title holds `title`
// (tests/peers/wm_close.cpp); what the peer said.
QByteArray WindowManagerCloses(const QString &display, qint64 pid, const QString &title)
{
    QProcess peer;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("DISPLAY"), display);
    peer.setProcessEnvironment(env);
    peer.setProcessChannelMode(QProcess::MergedChannels);
    peer.start(QStringLiteral(TARNWICK_WM_CLOSE_PEER), {QString::number(pid), title, QStringLiteral("5000")});
    if (!peer.waitForFinished(20000)) {
        peer.kill();
        peer.waitForFinished(3000);
        return "wm_close did not end";
    }
    return peer.readAll();
}

enum class Arrival { WindowManager, SessionManager };

struct DesktopEndCase
{
    const char *what;
    Arrival arrival;
    Server server;      // from before the end
    const char *answer; // to the window's question: "save", "drop", "keep" (cancel)
    Work work;
    Kept kept;
    int serial;
    // What the session manager asks: the save's type, shutdown, the interaction it allows, fast.
    const char *save = "both 1 any 0";
};

const DesktopEndCase kDesktopEndCases[] = {
    // The close button of the main window's frame.
    {"wm_close_save_server_answers", Arrival::WindowManager, Server::Answers, "save", Work::DayMemo, Kept::Stored, 2101},
    {"wm_close_save_server_held", Arrival::WindowManager, Server::Held, "save", Work::DayMemo, Kept::Offered, 2102},
    {"wm_close_save_server_refused", Arrival::WindowManager, Server::Refused, "save", Work::DayMemo, Kept::Offered, 2103},
    {"wm_close_drop_server_held", Arrival::WindowManager, Server::Held, "drop", Work::DayMemo, Kept::Gone, 2104},
    {"wm_close_cancel_server_held", Arrival::WindowManager, Server::Held, "keep", Work::DayMemo, Kept::Offered, 2105},
    // The record editor is modal over the main window: the main window's frame does not close
    // then, nothing is asked, and the editor stays with its text (a quit signal ends it later).
    {"wm_close_under_the_editor_server_answers", Arrival::WindowManager, Server::Answers, "save", Work::Contact,
     Kept::Stored, 2106},
    {"wm_close_under_the_editor_server_held", Arrival::WindowManager, Server::Held, "save", Work::Contact, Kept::Offered,
     2107},
    // The desktop's logout: a shutdown that lets the program ask (ksmserver's save of both kinds).
    {"logout_save_server_answers", Arrival::SessionManager, Server::Answers, "save", Work::DayMemo, Kept::Stored, 2111},
    {"logout_save_server_held", Arrival::SessionManager, Server::Held, "save", Work::DayMemo, Kept::Offered, 2112},
    {"logout_save_server_refused", Arrival::SessionManager, Server::Refused, "save", Work::DayMemo, Kept::Offered, 2113},
    {"logout_drop_server_answers", Arrival::SessionManager, Server::Answers, "drop", Work::DayMemo, Kept::Gone, 2114},
    {"logout_drop_server_held", Arrival::SessionManager, Server::Held, "drop", Work::DayMemo, Kept::Gone, 2115},
    {"logout_cancel_server_answers", Arrival::SessionManager, Server::Answers, "keep", Work::DayMemo, Kept::Stored, 2116},
    {"logout_cancel_server_held", Arrival::SessionManager, Server::Held, "keep", Work::DayMemo, Kept::Offered, 2117},
    // gnome-session's save at a logout.
    {"logout_global_save_server_answers", Arrival::SessionManager, Server::Answers, "save", Work::DayMemo, Kept::Stored,
     2118, "global 1 any 0"},
    {"logout_editor_save_server_answers", Arrival::SessionManager, Server::Answers, "save", Work::Contact, Kept::Stored,
     2121},
    {"logout_editor_save_server_held", Arrival::SessionManager, Server::Held, "save", Work::Contact, Kept::Offered, 2122},
    {"logout_editor_save_server_refused", Arrival::SessionManager, Server::Refused, "save", Work::Contact, Kept::Offered,
     2123},
    {"logout_editor_drop_server_held", Arrival::SessionManager, Server::Held, "drop", Work::Contact, Kept::Gone, 2124},
    {"logout_editor_cancel_server_held", Arrival::SessionManager, Server::Held, "keep", Work::Contact, Kept::Offered, 2125},
    // A shutdown that lets no one be asked, or only of errors, or wants it fast: saved without a
    // question, and the end that follows asks nothing either.
    {"logout_no_interaction_server_answers", Arrival::SessionManager, Server::Answers, "keep", Work::DayMemo, Kept::Stored,
     2131, "both 1 none 0"},
    {"logout_no_interaction_server_held", Arrival::SessionManager, Server::Held, "keep", Work::DayMemo, Kept::Offered, 2132,
     "both 1 none 0"},
    {"logout_fast_no_interaction_server_held", Arrival::SessionManager, Server::Held, "keep", Work::DayMemo, Kept::Offered,
     2133, "both 1 none 1"},
    {"logout_errors_only_server_refused", Arrival::SessionManager, Server::Refused, "keep", Work::DayMemo, Kept::Offered,
     2134, "both 1 errors 0"},
    {"logout_no_interaction_editor_server_held", Arrival::SessionManager, Server::Held, "keep", Work::Contact,
     Kept::Offered, 2135, "both 1 none 0"},
};

class DesktopEndsThatAsk : public EndsThatAsk, public ::testing::WithParamInterface<DesktopEndCase>
{
};

// The end arrives as the desktop sends it: the window manager's close of the main window's
// frame, or the session manager's logout (register, save yourself, interaction granted, done,
// die). The question comes once, the program ends within 5 s of the last answer (and of the
// save's bound) with status 0, the work is saved, dropped or kept as answered, and a cancel
// keeps the program and its text and tells the session manager the shutdown is cancelled.
TEST_P(DesktopEndsThatAsk, TheQuestionComesOnceAndTheProgramEndsAsAnswered)
{
    const DesktopEndCase &c = GetParam();
    OwnXServer x;
    const QString display = x.Start();
    if (display.isEmpty())
        GTEST_SKIP() << "needs Xvfb";
    SessionManagerPeer session;
    QString sessionManager;
    if (c.arrival == Arrival::SessionManager) {
        sessionManager = session.Start();
        ASSERT_FALSE(sessionManager.isEmpty()) << session.log.toStdString();
    }
    const QString memo = QStringLiteral("desktop %1 visit the client at ten").arg(QString::fromUtf8(c.what));
    const QString name = QStringLiteral("Customer %1").arg(c.serial);
    const QString phone = QStringLiteral("010-5555-%1").arg(c.serial);

    ChildCase program;
    ASSERT_TRUE(program.Start(QStringLiteral("ScheduleEndChild.AsksAtTheEndOfItsMainWindow"),
                              {{QStringLiteral("DISPLAY"), display},
                               {QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb")},
                               {QStringLiteral("SESSION_MANAGER"), sessionManager},
                               // No cookie file of the user's: the peer takes local clients without one.
                               {QStringLiteral("ICEAUTHORITY"), folder->Path() + QStringLiteral("/no-iceauthority")},
                               {QStringLiteral("TARNWICK_TEST_END_HOME"), folder->Path()},
                               {QStringLiteral("TARNWICK_TEST_END_ANSWER"), QString::fromLatin1(c.answer)},
                               {QStringLiteral("TARNWICK_TEST_END_WINDOW"),
                                c.work == Work::Contact ? QStringLiteral("contact") : QStringLiteral("memo")},
                               {QStringLiteral("TARNWICK_TEST_END_MEMO"), memo},
                               {QStringLiteral("TARNWICK_TEST_END_NAME"), name},
                               {QStringLiteral("TARNWICK_TEST_END_PHONE"), phone}}));
    ASSERT_TRUE(program.WaitForLine("READY")) << program.output.toStdString();
    if (c.arrival == Arrival::SessionManager) {
        // Registered, and through the first save a manager asks of a new client.
        ASSERT_TRUE(session.WaitFor("REGISTERED", 10000)) << session.log.toStdString() << program.output.toStdString();
        ASSERT_TRUE(session.WaitFor("SAVE DONE", 10000)) << session.log.toStdString() << program.output.toStdString();
    }

    const char *stall = c.server == Server::Held ? "hold 90" : c.server == Server::Refused ? "refuse" : nullptr;
    if (stall) {
        ASSERT_TRUE(proxy.Command(stall));
    }

    const bool interactive = c.arrival == Arrival::WindowManager || QByteArray(c.save).contains(" any ");
    // A modal window blocks the frame's close of the window under it, as any desktop's.
    const bool blocked = c.arrival == Arrival::WindowManager && c.work == Work::Contact;
    const bool asked = interactive && !blocked;
    const bool goesOn = blocked || (asked && QByteArray(c.answer) == "keep");
    const bool saveWaits = c.server == Server::Held && (QByteArray(c.answer) == "save" || !interactive);
    const int bound = (saveWaits ? kStatementAnswerBoundMs : 0) + 5000;
    const QString mainTitle = QStringLiteral("Tarnwick");
    QByteArray sent;
    const auto end = [&] {
        if (c.arrival == Arrival::WindowManager)
            sent = WindowManagerCloses(display, program.process.processId(), mainTitle);
        else
            session.Tell(QByteArray("save ") + c.save);
    };
    qint64 ms = -1;
    if (goesOn) {
        end();
        if (asked) {
            ASSERT_TRUE(program.WaitForLine(QByteArray("ASKED save: ") + (c.work == Work::Contact
                                                                               ? "입력(수정) 중인 자료가 있습니다. 저장 하시겠습니까 ?"
                                                                               : "변경된 메모를 저장하시겠습니까?"),
                                            10000))
                << sent.toStdString() << program.output.toStdString();
        }
        QTest::qWait(2000);
        EXPECT_EQ(program.process.state(), QProcess::Running) << "the program ended though the work was kept\n"
                                                                 << program.output.toStdString();
        if (c.arrival == Arrival::SessionManager) {
            EXPECT_TRUE(session.WaitFor("INTERACT DONE cancel=1", 5000))
                << "the session manager was not told the shutdown is cancelled\n"
                << session.log.toStdString();
            EXPECT_EQ(session.Logged("DIE"), 0) << session.log.toStdString();
        }
        ms = program.EndBy(SIGTERM);
    } else {
        ms = program.EndBy(end, bound + 30000);
    }
    if (c.arrival == Arrival::SessionManager)
        session.WaitFor("CLOSED", 1000) || session.WaitFor("LOST", 1000);
    const std::string output = program.output.toStdString() + "\npeers:\n" + sent.toStdString() + session.log.toStdString();
    if (c.arrival == Arrival::WindowManager) {
        ASSERT_TRUE(sent.startsWith("SENT ")) << output;
    }
    ASSERT_GE(ms, 0) << "still running 30 s after its bound\n" << output;
    RecordProperty("ended_ms", int(ms));
    EXPECT_LE(ms, bound) << output;
    EXPECT_TRUE(program.EndedWell()) << output;
    EXPECT_EQ(program.output.count("ASKED save") + program.output.count("ASKED yes/no"), asked ? 1 : 0)
        << "the window's question is asked once, and only where someone may answer\n"
        << output;
    EXPECT_EQ(program.output.count("ASKED exit"), c.arrival == Arrival::WindowManager && !blocked ? 1 : 0)
        << "the exit question only at the main window's close\n"
        << output;
    if (c.arrival == Arrival::SessionManager) {
        // One interaction for the one question, ended with the answer: a cancel is told in it,
        // not after a "done" that let the session go on and a second request for a dialog.
        EXPECT_EQ(session.Logged("INTERACT REQUEST"), interactive ? 1 : 0) << output;
        EXPECT_EQ(session.Logged("INTERACT DONE"), interactive ? 1 : 0) << output;
        EXPECT_EQ(session.Logged("INTERACT DONE cancel=1"), goesOn ? 1 : 0) << output;
        EXPECT_EQ(session.Logged("DIE"), goesOn ? 0 : 1) << output;
    }

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
    TheTypedWorkIsThereAtTheNextStart(c.work, c.kept, memo, name, output);
}

INSTANTIATE_TEST_SUITE_P(Ends, DesktopEndsThatAsk, ::testing::ValuesIn(kDesktopEndCases), NameFromWhat());

// A cash entry being typed when the program is told to end while its server is gone: the
// end saves it as it saves every window's work (unsavedwork::SaveAll, as the quit signal and
// the end of the session call it), the server refuses, and the entry is kept as a draft that
// the cash book offers at its next opening, where it is saved once.
TEST_F(ScheduleOnStallingServer, ACashEntryTheEndCannotSaveIsOfferedByTheNextCashBook)
{
    int kept = -1;
    {
        TfrmCash window;
        window.show();
        window.runEntryDialog = [&](TfrmCashEdit &d) {
            d.show();
            d.dbeItem->setFocus();
            QTest::keyClicks(d.dbeItem, QStringLiteral("KEPT SALE"));
            d.rxdbcInMoney->setFocus();
            QTest::keyClicks(d.rxdbcInMoney, QStringLiteral("7000"));
            ASSERT_TRUE(d.HasUnsavedWork());
            ASSERT_TRUE(proxy.Command("refuse"));
            kept = unsavedwork::SaveAll();
        };
        QTest::mouseClick(window.bcmdNewincome, Qt::LeftButton);
    }
    EXPECT_EQ(kept, 0) << "the entry was neither saved nor kept";
    ASSERT_EQ(workdraft::Waiting(QStringLiteral("cash"), QStringLiteral("admin")).size(), 1);

    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
    answer = true;
    bool offered = false;
    TfrmCash window;
    window.runEntryDialog = [&](TfrmCashEdit &d) {
        offered = true;
        EXPECT_EQ(d.InoutFlag, 0);
        EXPECT_EQ(d.dbeItem->text(), QStringLiteral("KEPT SALE"));
        EXPECT_TRUE(d.bcmdSaveClick());
    };
    window.show();
    EXPECT_TRUE(QTest::qWaitFor([&] { return offered; }, 5000)) << questions.join('\n').toStdString();
    QSqlQuery q(dm->fdbAddr);
    ASSERT_TRUE(q.prepare(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?")));
    q.addBindValue(QStringLiteral("KEPT SALE"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
    EXPECT_TRUE(workdraft::Load().isEmpty());
}

// A new cash entry or work log entry whose save is cut at its commit (the server keeps it, its
// answer is lost), and then the program ends while the server is still held: the entry is kept
// as a draft, and taken at the next opening of its window it is the entry the server kept, not
// a second one.
struct CutEntryCase
{
    const char *what;
    bool cash; // the cash book's entry dialog, else the work log
};

const CutEntryCase kCutEntryCases[] = {
    {"cash entry", true},
    {"work log entry", false},
};

class CutEntry : public ScheduleOnStallingServer, public ::testing::WithParamInterface<CutEntryCase>
{
protected:
    QString Database() const { return EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb"; }
    static QString Title() { return GetParam().cash ? QStringLiteral("CUT SALE") : QStringLiteral("CUT VISIT"); }
    // The first commit after a change of the entry's table is slow, and the program attached
    // again to read its triggers.
    void SlowFirstCommitOfTheEntry()
    {
        QString error;
        ASSERT_TRUE(MakeTheFirstCommitSlow(Database(), {GetParam().cash ? QStringLiteral("CASH") : QStringLiteral("DAILYDOC")}, &error))
            << error.toStdString();
        dm->DisconnectDatabase();
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
    }
    // A new entry typed as the user does: in the cash book's entry dialog, or in the work log.
    static void TypeCashEntry(TfrmCashEdit &d)
    {
        d.show();
        d.dbeItem->setFocus();
        QTest::keyClicks(d.dbeItem, Title());
        d.rxdbcInMoney->setFocus();
        QTest::keyClicks(d.rxdbcInMoney, QStringLiteral("7000"));
    }
    static void TypeWorkLogEntry(TfrmDailyDoc &log)
    {
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&log));
        QTest::mouseClick(log.sbAppend, Qt::LeftButton);
        log.dbeTitle->selectAll();
        QTest::keyClicks(log.dbeTitle, Title());
        log.rdbMemo->setFocus();
        QTest::keyClicks(log.rdbMemo, QStringLiteral("met the buyer"));
        ASSERT_TRUE(log.HasUnsavedWork());
    }
};

class EntryCutAtItsCommitThenTheEnd : public CutEntry
{
};

TEST_P(EntryCutAtItsCommitThenTheEnd, IsStoredOnceFromItsDraft)
{
    const CutEntryCase &c = GetParam();
    const QString database = Database();
    const QString title = Title();
    SlowFirstCommitOfTheEntry();
    const auto stored = [&] {
        QSqlQuery q(dm->fdbAddr);
        const QString sql = c.cash ? QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?")
                                   : QStringLiteral("SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?");
        return ExecBound(q, sql, {title}) && q.next() ? q.value(0).toInt() : -1;
    };
    bool held = false;
    int kept = -1;
    // Saved with the network held at its commit, then the end with the server still held.
    const auto saveCutThenEnd = [&](const std::function<void()> &save, const std::function<bool()> &unsaved) {
        HoldAtTheCommit(proxy, database);
        save();
        held = proxy.HeldByWatch();
        ASSERT_TRUE(unsaved()) << "what was typed was lost";
        kept = unsavedwork::SaveAll();
    };
    if (c.cash) {
        TfrmCash window;
        window.show();
        window.runEntryDialog = [&](TfrmCashEdit &d) {
            TypeCashEntry(d);
            saveCutThenEnd([&] { EXPECT_FALSE(d.bcmdSaveClick()) << "a save whose answer was lost was taken as done"; },
                           [&] { return d.HasUnsavedWork(); });
        };
        QTest::mouseClick(window.bcmdNewincome, Qt::LeftButton);
    } else {
        TfrmDailyDoc log;
        log.resize(1100, 720);
        log.show();
        TypeWorkLogEntry(log);
        if (HasFatalFailure())
            return;
        saveCutThenEnd([&] { QTest::mouseClick(log.sbSave, Qt::LeftButton); }, [&] { return log.HasUnsavedWork(); });
        answer = false;
        if (log.HasUnsavedWork())
            log.fqrList->Cancel(); // the program is gone
    }
    ASSERT_TRUE(held) << "the network was not held at the commit";
    EXPECT_EQ(kept, 0) << "the entry was neither saved nor kept";
    ASSERT_EQ(workdraft::Waiting(c.cash ? QStringLiteral("cash") : QStringLiteral("worklog"), QStringLiteral("admin")).size(), 1);
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return stored() == 1; }, 20000)) << "the cut commit was not kept: " << stored();

    // The next opening offers the entry kept; taken and saved, it is still one entry.
    answer = true;
    if (c.cash) {
        bool offered = false;
        TfrmCash window;
        window.runEntryDialog = [&](TfrmCashEdit &d) {
            offered = true;
            EXPECT_EQ(d.dbeItem->text(), title);
            EXPECT_TRUE(d.bcmdSaveClick());
        };
        window.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return offered; }, 5000)) << questions.join('\n').toStdString();
        EXPECT_TRUE(workdraft::Load().isEmpty());
    } else {
        TfrmDailyDoc log;
        log.resize(1100, 720);
        log.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return log.dbeTitle->text() == title; }, 5000))
            << "the kept entry was not offered: " << questions.join('\n').toStdString();
        QTest::mouseClick(log.sbSave, Qt::LeftButton);
        EXPECT_FALSE(log.HasUnsavedWork()) << (messages + notices).join('\n').toStdString();
    }
    EXPECT_EQ(stored(), 1) << "the entry is stored twice";
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryCutAtItsCommitThenTheEnd, ::testing::ValuesIn(kCutEntryCases), NameFromWhat());

// The same cut save, and then the entry given up by the user instead of saved again: the server
// kept it, so once the server is back the window's list shows it and it is not entered twice.
class EntryCutAtItsCommitThenGivenUp : public CutEntry
{
};

TEST_P(EntryCutAtItsCommitThenGivenUp, IsShownByTheListOnceTheServerIsBack)
{
    const CutEntryCase &c = GetParam();
    const QString database = Database();
    const QString title = Title();
    SlowFirstCommitOfTheEntry();
    const auto listed = [&title](SqlDataSet *ds, const char *field) {
        int n = 0;
        for (int r = 0; ds->IsActive() && r < ds->RecordCount(); ++r)
            n += ds->ValueAt(r, ds->FieldIndex(QLatin1String(field))).toString() == title;
        return n;
    };
    bool held = false;
    std::unique_ptr<TfrmCash> cash;
    std::unique_ptr<TfrmDailyDoc> log;
    if (c.cash) {
        cash = std::make_unique<TfrmCash>();
        cash->show();
        cash->runEntryDialog = [&](TfrmCashEdit &d) {
            TypeCashEntry(d);
            HoldAtTheCommit(proxy, database);
            EXPECT_FALSE(d.bcmdSaveClick()) << "a save whose answer was lost was taken as done";
            held = proxy.HeldByWatch();
            QTest::mouseClick(d.bcmdClose, Qt::LeftButton); // 취소
            d.reject();
        };
        QTest::mouseClick(cash->bcmdNewincome, Qt::LeftButton);
    } else {
        log = std::make_unique<TfrmDailyDoc>();
        log->resize(1100, 720);
        log->show();
        TypeWorkLogEntry(*log);
        if (HasFatalFailure())
            return;
        HoldAtTheCommit(proxy, database);
        QTest::mouseClick(log->sbSave, Qt::LeftButton);
        held = proxy.HeldByWatch();
        ASSERT_TRUE(log->HasUnsavedWork()) << "what was typed was lost";
        QTest::mouseClick(log->sbAppend, Qt::LeftButton); // 취소
    }
    ASSERT_TRUE(held) << "the network was not held at the commit";
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
    if (c.cash) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(cash->DataSet(), "CASHITEM") == 1; }, 20000))
            << "the book does not show the entry the server kept";
    } else {
        EXPECT_TRUE(QTest::qWaitFor([&] { return listed(log->fqrList, "TITLE") == 1; }, 20000))
            << "the day does not show the entry the server kept";
    }
}

INSTANTIATE_TEST_SUITE_P(Entries, EntryCutAtItsCommitThenGivenUp, ::testing::ValuesIn(kCutEntryCases), NameFromWhat());

// Two windows asked at an end while the server is held: the cash entry (opened last, asked
// first) is answered "save", which the server does not take, so it is kept as a draft; the day
// memo is then answered "cancel", which keeps the program. The draft goes again (the work is in
// its window still, and would otherwise be offered twice), both windows keep their text, and
// the next end asks both again and, the server back, saves each once.
TEST_F(ScheduleOnStallingServer, ADraftKeptForAnEndThatALaterWindowCancelsGoesAgain)
{
    TfrmDaily &w = Open();
    w.pcDaily->setCurrentWidget(w.tsDay);
    w.rdbMemo->setFocus();
    QTest::keyClicks(w.rdbMemo, QStringLiteral("memo of an end cancelled"));
    ASSERT_TRUE(w.HasUnsavedWork());
    QStringList asked;
    QList<SaveAnswer> answers;
    SetSaveAnswerer([&](const QString &text) {
        asked << text;
        return answers.isEmpty() ? SaveAnswer::Keep : answers.takeFirst();
    });
    bool ran = false;
    {
        TfrmCash book;
        book.show();
        book.runEntryDialog = [&](TfrmCashEdit &d) {
            ran = true;
            d.show();
            d.dbeItem->setFocus();
            QTest::keyClicks(d.dbeItem, QStringLiteral("CANCELLED END SALE"));
            d.rxdbcInMoney->setFocus();
            QTest::keyClicks(d.rxdbcInMoney, QStringLiteral("7000"));
            ASSERT_TRUE(d.HasUnsavedWork());
            ASSERT_TRUE(proxy.Command("hold 60"));
            answers = {SaveAnswer::Save, SaveAnswer::Keep};
            EXPECT_FALSE(unsavedwork::SettleAll()) << "the end went on though the memo was kept";
            EXPECT_EQ(asked.size(), 2) << asked.join('\n').toStdString();
            EXPECT_TRUE(workdraft::Load().isEmpty()) << "a draft of work still in its window";
            EXPECT_TRUE(d.HasUnsavedWork());
            EXPECT_TRUE(w.HasUnsavedWork());
            EXPECT_TRUE(w.rdbMemo->toPlainText().contains(QStringLiteral("memo of an end cancelled")));

            ASSERT_TRUE(proxy.Command("resume"));
            ASSERT_TRUE(QTest::qWaitFor([this] { return !dm->IsConnectionLost() && dm->ConnectionAnswers(); }, 60000));
            answers = {SaveAnswer::Save, SaveAnswer::Save};
            EXPECT_TRUE(unsavedwork::SettleAll()) << (messages + notices).join('\n').toStdString();
            EXPECT_EQ(asked.size(), 4) << asked.join('\n').toStdString();
            EXPECT_FALSE(d.HasUnsavedWork());
            EXPECT_FALSE(w.HasUnsavedWork());
        };
        QTest::mouseClick(book.bcmdNewincome, Qt::LeftButton);
    }
    SetSaveAnswerer({});
    EXPECT_TRUE(ran);
    EXPECT_TRUE(workdraft::Load().isEmpty());
    EXPECT_EQ(StoredDayMemos(QStringLiteral("memo of an end cancelled")), 1);
    QSqlQuery q(dm->fdbAddr);
    ASSERT_TRUE(q.prepare(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?")));
    q.addBindValue(QStringLiteral("CANCELLED END SALE"));
    ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.value(0).toInt(), 1);
}

} // namespace
