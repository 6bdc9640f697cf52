// One table of the office's work against a real Firebird server that stops answering, reached
// through the loopback proxy of tests/peers/vanishing_proxy.py: each row is a work done through
// its real window (a list's quick search, a contact's save, a new contact, the call log, the
// schedule's month, the work log, the cash book, the statistics, the connections a start left for
// later, the message window's text samples), a way the server stops (its socket held silent; its
// connections cut and every new connect left unanswered, so that the program's next open waits;
// its port refusing) and the moment it stops (before the request, while the window opens, between
// the round trips of the request, at the last statement of a request of several, at the commit,
// idle after a restore whose reopen came while another part of the program opened connections
// of its own to the same server).
// Every row holds the window no longer than the bound, tells the user naming the server, keeps
// what was typed and what the window showed, stores nothing twice, and runs the read again by
// itself once the server is back. A column of ends that cannot ask (a quit signal, a hangup, the X
// server gone) come while the request waits, or while typed work waits for nothing: the program
// ends within 5 s with status 0 and what was typed is there at the next start.
#include "ContactFixture.h"
#include "RecordingNotices.h"
#include "ServerProxy.h"
#include "OwnXServer.h"

#include "contacts/Uneditdata.h"
#include "core/app/Unstartup.h"
#include "core/platform/QuitSignals.h"
#include "core/ui/Unworkdraft.h"
#include "contacts/Unlistdata.h"
#include "contacts/Unlistreport.h"
#include "core/data/Undataset.h"
#include "core/data/Undatanotice.h"
#include "core/data/Unfirebird.h"
#include "core/ui/Undbedit.h"
#include "messaging/Unsmsmain.h"
#include "office/cash/Uncash.h"
#include "office/cash/Uncashledger.h"
#include "office/richtext/Unrichedit.h"
#include "office/schedule/Undaily.h"
#include "office/worklog/Undailydoc.h"
#include "telephony/Untelephony.h"
#include "telephony/calllog/Unctilogwin.h"

#include <QApplication>
#include <QChart>
#include <QComboBox>
#include <QListWidget>
#include <QTabBar>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

enum class Work { QuickSearch, Statistics, CallLog, WorkLog, CashBook, ScheduleMonth, ContactSave, NewContact, NewContactPhones, DeferredStart, TextSamples };
enum class Stall { Held, Vanished, Refused };
// AtTheLastRead: a request of several statements given up to its last one (a book's sums after
// its rows), which the server then does not give.
// AfterARestore: idle, once the connection was lost and restored while another part of the
// program (the call look-up, the row writer) opened connections of its own to the same server;
// the work's first statement is cut, and what it goes on to on the other connection must not
// wait out a second round.
enum class Moment { Idle, DuringOpen, BetweenRoundTrips, AtTheLastRead, AtCommit, AfterARestore };

struct WorkName
{
    Work work;
    const char *name;
    bool typed; // the work is typed text saved, not a read
};

// The commonest first.
const WorkName kWorks[] = {
    {Work::QuickSearch, "QuickSearch", false}, {Work::ContactSave, "ContactSave", true},
    {Work::NewContact, "NewContact", true},    {Work::CallLog, "CallLog", false},
    {Work::ScheduleMonth, "ScheduleMonth", false}, {Work::WorkLog, "WorkLog", false},
    {Work::CashBook, "CashBook", false},       {Work::Statistics, "Statistics", false},
    {Work::DeferredStart, "DeferredStart", false},
    // A new contact with a mobile, an office and a home number: the server writes a search key
    // for every tail of each number's digits with it, so its save is a longer one.
    {Work::NewContactPhones, "NewContactPhones", true},
    // The message window's text samples, a tab of them asked.
    {Work::TextSamples, "TextSamples", false},
};

struct Row
{
    std::string what;
    Work work;
    bool typed;
    Stall stall;
    Moment moment;
};

// Which moments a work has: a read is asked of a window that opens with a read of its own; a
// save has a commit; each request has round trips.
bool HasMoment(const WorkName &w, Moment m)
{
    // The connections the start defers are an open and nothing else.
    if (w.work == Work::DeferredStart)
        return m == Moment::DuringOpen || m == Moment::BetweenRoundTrips;
    if (m == Moment::AtTheLastRead)
        return w.work == Work::CashBook;
    // A read is one statement on one connection; a save goes on to the other one.
    if (m == Moment::AfterARestore)
        return w.typed;
    switch (m) {
    case Moment::Idle:
    case Moment::BetweenRoundTrips:
        return true;
    case Moment::DuringOpen:
        return !w.typed;
    case Moment::AtCommit:
        return w.typed;
    case Moment::AtTheLastRead:
    case Moment::AfterARestore:
        return false;
    }
    return false;
}

// Which stalls can come at a moment: in the middle of a request only the bytes stop (the proxy's
// hold once the request is half sent, the server's process held at its commit); before the
// request the server can also drop its connections or refuse.
bool StallAt(Stall s, Moment m)
{
    switch (m) {
    case Moment::Idle:
        return true;
    case Moment::DuringOpen:
        return s != Stall::Vanished;
    case Moment::BetweenRoundTrips:
    case Moment::AtTheLastRead:
    case Moment::AtCommit:
    case Moment::AfterARestore:
        return s == Stall::Held;
    }
    return false;
}

std::vector<Row> Rows()
{
    const std::pair<Stall, const char *> stalls[] = {{Stall::Held, "Held"}, {Stall::Vanished, "Vanished"}, {Stall::Refused, "Refused"}};
    const std::pair<Moment, const char *> moments[] = {{Moment::Idle, "Idle"},
                                                       {Moment::DuringOpen, "DuringOpen"},
                                                       {Moment::BetweenRoundTrips, "BetweenRoundTrips"},
                                                       {Moment::AtTheLastRead, "AtTheLastRead"},
                                                       {Moment::AtCommit, "AtCommit"},
                                                       {Moment::AfterARestore, "AfterARestore"}};
    std::vector<Row> rows;
    for (const WorkName &w : kWorks) {
        for (const auto &[moment, momentName] : moments) {
            if (!HasMoment(w, moment))
                continue;
            for (const auto &[stall, stallName] : stalls) {
                if (StallAt(stall, moment))
                    rows.push_back({std::string(w.name) + "_" + stallName + "_" + momentName, w.work, w.typed, stall, moment});
            }
        }
    }
    return rows;
}

void PrintTo(const Row &row, std::ostream *os)
{
    *os << row.what;
}

struct RowName
{
    std::string operator()(const ::testing::TestParamInfo<Row> &info) const { return info.param.what; }
};

// The window's thread as a ticker on it sees it: the longest time between two ticks.
class Pulse
{
public:
    Pulse()
    {
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            longest_ = std::max(longest_, clock_.restart());
        });
    }
    void Start()
    {
        longest_ = 0;
        started_.start();
        clock_.start();
        timer_.start(20);
    }
    qint64 Elapsed() const { return started_.elapsed(); }
    qint64 Longest()
    {
        longest_ = std::max(longest_, clock_.elapsed());
        return longest_;
    }

private:
    QTimer timer_;
    QElapsedTimer clock_;
    QElapsedTimer started_;
    qint64 longest_ = 0;
};

// What a work is to the table: its window opened, the read it is asked for, what it shows, and
// another PC's row that the read finds.
struct Driver
{
    std::function<void()> prepare;  // what is in place before, on an answering server
    bool opening = false;           // the work is the open alone: asked by nothing more
    std::function<void()> open;     // opens the window, which reads what it shows
    std::function<bool()> ready;    // the window shows what the server gave it
    std::function<void()> ask;      // the user asks for the read again
    std::function<QString()> shown; // what the window shows, as text
    std::function<void()> another;  // another PC stores a row the next read finds
    std::function<bool()> found;    // the window shows that row
    std::function<void()> lastRead; // the request's last statement alone (AtTheLastRead)
};

class StallTableBase : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        if (EnvOrEmpty("TARNWICK_TEST_FB_DATA").isEmpty() || EnvOrEmpty("TARNWICK_TEST_FB_HOST").isEmpty())
            GTEST_SKIP() << "no Firebird server: run through scripts/test.sh";
        dm->DisconnectDatabase();
        dir = NewServerDataFolder();
        ASSERT_FALSE(ServerDatabaseCopy(dir).isEmpty());
        RunOnDatabase(ServerDatabase(), [](QSqlQuery &q) {
            int i = 0;
            for (const char *name : {"강철수", "강영희", "나영"}) {
                ASSERT_TRUE(ExecBound(q,
                                      QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX, BIRTHDAY, BIRTHCHK) "
                                                     "VALUES (?, 'admin', 'HQ', ?, '', '1980-03-05', '+')"),
                                      {QStringLiteral("240101:000000:%1").arg(i++, 6, 10, QChar('0')), U(name)}))
                    << q.lastError().text().toStdString();
            }
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) "
                                                 "VALUES ('d1', '20240310_09:00', '2024-03-10', '09:00', ?)"),
                                  {U("출장")}))
                << q.lastError().text().toStdString();
        });
        ASSERT_NE(proxy.Start(), 0) << proxy.Errors().toStdString();
        folder->WriteFile("system/Tarnwick.ini", ServerDatabaseSettings(QStringLiteral("127.0.0.1/%1").arg(proxy.Port()), dir));
        WriteUserInfo("list_starting_maxlist", "2000");
        WriteUserInfo("list_sort_mode", "1");
        SetDataNotifier(std::make_unique<RecordingNotices>(notices));
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
        dm->UserSettings.is_daily_show_month = 1;
        server = QStringLiteral("127.0.0.1:%1").arg(proxy.Port());
    }
    void TearDown() override
    {
        proxy.Command("resume");
        SetEditorRunner({});
        SetSaveAnswerer({});
        SetQuestionAnswerer({});
        sms.reset();
        statistics.reset();
        callLog.reset();
        workLog.reset();
        cashBook.reset();
        schedule.reset();
        list.reset();
        SetDataNotifier(nullptr);
        ContactDatabaseTest::TearDown();
        if (!dir.isEmpty())
            QDir(dir).removeRecursively();
    }

    QString ServerDatabase() const { return EnvOrEmpty("TARNWICK_TEST_FB_HOST") + ":" + dir + "/tarnwickdb.fdb"; }
    bool Reconnected()
    {
        return QTest::qWaitFor([this] { return !dm->IsConnectionLost(); }, 60000);
    }
    bool Told() const
    {
        const QStringList all = notices + messages;
        return std::any_of(all.cbegin(), all.cend(), [this](const QString &t) { return t.contains(server); });
    }
    // The bytes the clients send for `work`, counted until the traffic is quiet.
    qint64 BytesOf(const std::function<void()> &work)
    {
        const qint64 before = proxy.SentBytes();
        work();
        qint64 last = -2;
        for (int i = 0; i < 40; ++i) {
            QTest::qWait(250);
            const qint64 now = proxy.SentBytes();
            if (now == last)
                break;
            last = now;
        }
        return last - before;
    }

    // Another PC's call of now, today's work log entry and cash entry.
    void AnotherPcAddsCall()
    {
        const QString oid = QStringLiteral("call-%1").arg(++anotherRows);
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO CTI (OID, SUBAL, GUBUN, NAME, OFFICE, TELNO, CSTIME) "
                                                 "VALUES (?, ?, ?, ?, '', '010-1234-5678', ?)"),
                                  {oid, U("수신"), U("통화"), U("강철수"),
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))}))
                << q.lastError().text().toStdString();
        });
    }
    void AnotherPcAddsEntries()
    {
        const QString oid = QStringLiteral("entry-%1").arg(++anotherRows);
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
    void AnotherPcAddsContact(const char *name)
    {
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q,
                                  QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')"),
                                  {QStringLiteral("240103:000000:%1").arg(++anotherRows, 6, 10, QChar('0')), U(name)}))
                << q.lastError().text().toStdString();
        });
    }

    // Another PC's text sample on the message window's tab `tab`.
    void AnotherPcAddsSample(int tab)
    {
        const QString oid = QStringLiteral("sample-%1-%2").arg(tab).arg(++anotherRows);
        lastSample[tab] = oid;
        RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
            ASSERT_TRUE(ExecBound(q, QStringLiteral("INSERT INTO SMSEXAM (OID, TABOID, TITLE, DOC) VALUES (?, ?, ?, ?)"),
                                  {oid, QStringLiteral("TAB%1").arg(tab), oid, U("안녕하세요")}))
                << q.lastError().text().toStdString();
        });
    }
    // The message window shows tab `sampleTab` with the sample titled `title`.
    bool SampleShown(const QString &title) const
    {
        if (sms->tcExam->currentIndex() != sampleTab)
            return false;
        for (int r = 0; r < sms->dcgExam->count(); ++r) {
            if (sms->dcgExam->item(r)->text().startsWith(title + QLatin1Char('\n')))
                return true;
        }
        return false;
    }

    // The names the list shows; its rows are few, all read with the first page.
    std::multiset<QString> ListNames() const
    {
        std::multiset<QString> names;
        SqlDataSet *ds = list->fqrData;
        const int name = ds->FieldIndex("NAME");
        for (int r = 0; ds->IsActive() && name >= 0 && r < ds->RecordCount(); ++r)
            names.insert(ds->ValueAt(r, name).toString());
        return names;
    }
    static QString RowsOf(SqlDataSet *ds)
    {
        QStringList texts{QString::number(ds && ds->IsActive() ? ds->RecordCount() : -1)};
        for (int r = 0; ds && ds->IsActive() && r < ds->RecordCount(); ++r)
            texts << ds->ValueAt(r, ds->FieldIndex(QStringLiteral("OID"))).toString();
        return texts.join(QLatin1Char('|'));
    }
    template<class W>
    static W &ShowNew(std::unique_ptr<W> &w, int width, int height)
    {
        w = std::make_unique<W>();
        w->resize(width, height);
        w->show();
        return *w;
    }
    TfrmListdata &OpenList() { return ShowNew(list, 1280, 760); }

    Driver DriverOf(Work work)
    {
        Driver d;
        switch (work) {
        case Work::QuickSearch:
            d.open = [this] { OpenList(); };
            d.ready = [this] { return !ListNames().empty(); };
            d.ask = [this] {
                list->edName->setFocus();
                list->edName->setText(U("강"));
                QTest::keyClick(list->edName, Qt::Key_Return);
            };
            d.shown = [this] {
                QStringList names;
                for (const QString &n : ListNames())
                    names << n;
                return names.join(QLatin1Char('|'));
            };
            d.another = [this] { AnotherPcAddsContact("강민수"); };
            d.found = [this] {
                const std::multiset<QString> names = ListNames();
                return names.count(U("강민수")) == 1 && names.count(U("강철수")) == 1;
            };
            break;
        case Work::Statistics:
            d.open = [this] { ShowNew(statistics, 1000, 640); };
            d.ready = [this] { return !statistics->Rows().isEmpty() && statistics->Chart()->title() == statistics->GroupingCaption(); };
            d.ask = [this] {
                statistics->cbItem->setCurrentIndex((statistics->cbItem->currentIndex() + 1) % statistics->cbItem->count());
            };
            d.shown = [this] {
                QStringList texts{statistics->Chart()->title()};
                for (const GroupCount &g : statistics->Rows())
                    texts << g.title.toString() + QLatin1Char('=') + QString::number(g.count);
                return texts.join(QLatin1Char('|'));
            };
            d.another = [this] { AnotherPcAddsContact("라희"); };
            d.found = [this] {
                int total = 0;
                for (const GroupCount &g : statistics->Rows())
                    total += g.count;
                return statistics->Chart()->title() == statistics->GroupingCaption() && total == 4;
            };
            break;
        case Work::CallLog:
            AnotherPcAddsCall();
            RegisterTelephonySubsystem();
            d.open = [this] { ShowNew(callLog, 1280, 760); };
            d.ready = [this] { return callLog->labCount->text() == U("%1 건").arg(anotherRows); };
            d.ask = [this] { QTest::mouseClick(callLog->bcmdSeek, Qt::LeftButton); };
            d.shown = [this] {
                QStringList texts{callLog->labCount->text(), QString::number(callLog->model->rowCount())};
                for (int r = 0; r < callLog->model->rowCount(); ++r)
                    texts << callLog->model->index(r, 0).data().toString();
                return texts.join(QLatin1Char('|'));
            };
            d.another = [this] { AnotherPcAddsCall(); };
            d.found = d.ready;
            break;
        case Work::WorkLog:
        case Work::CashBook:
            AnotherPcAddsEntries();
            if (work == Work::WorkLog) {
                d.open = [this] { ShowNew(workLog, 1100, 700); };
                d.shown = [this] { return RowsOf(workLog->fqrList); };
                d.ask = [this] { QTest::mouseClick(workLog->btnSeekrun, Qt::LeftButton); };
            } else {
                d.open = [this] { ShowNew(cashBook, 1100, 700); };
                // The rows with the sums under them.
                d.shown = [this] {
                    return RowsOf(cashBook->DataSet()) + QLatin1Char('|') + cashBook->labInsum->text() + QLatin1Char('|')
                           + cashBook->labOutsum->text() + QLatin1Char('|') + cashBook->labBalance->text();
                };
                d.ask = [this] { QTest::mouseClick(cashBook->bcmdSeek, Qt::LeftButton); };
                d.lastRead = [this] { cashBook->Ledger()->LoadSums(); };
            }
            d.ready = [this, shown = d.shown] { return shown().startsWith(QStringLiteral("%1|").arg(anotherRows)); };
            d.another = [this] { AnotherPcAddsEntries(); };
            d.found = d.ready;
            break;
        case Work::ScheduleMonth:
            d.open = [this] {
                month = 3;
                TfrmDaily &w = ShowNew(schedule, 1100, 720);
                w.ShowMonth({2024, 3, 15});
            };
            d.ready = [this] { return schedule->lbMon1->text() == QStringLiteral("%1").arg(month, 2, 10, QChar('0')) && GridHas(U("출장")) == (month == 3); };
            d.ask = [this] {
                month = schedule->Shown().month + 1;
                QTest::mouseClick(schedule->sbMonth_next1, Qt::LeftButton);
            };
            d.shown = [this] { return schedule->lbMon1->text() + QLatin1Char('|') + Grid().join(QLatin1Char('|')); };
            d.another = [this] {
                const QString day = QStringLiteral("2024-%1-20").arg(month, 2, 10, QChar('0'));
                RunOnDatabase(ServerDatabase(), [&](QSqlQuery &q) {
                    ASSERT_TRUE(ExecBound(q,
                                          QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) "
                                                         "VALUES (?, ?, ?, '10:00', 'visit')"),
                                          {QStringLiteral("visit-%1").arg(month), QString(day).remove(QLatin1Char('-')) + QStringLiteral("_10:00"), day}))
                        << q.lastError().text().toStdString();
                });
            };
            d.found = [this] {
                return schedule->lbMon1->text() == QStringLiteral("%1").arg(month, 2, 10, QChar('0')) && GridHas(QStringLiteral("visit"));
            };
            break;
        case Work::DeferredStart:
            // The list of a start that left its update and row writer's connections for later,
            // and then opens them.
            d.prepare = [this] {
                list.reset();
                dm->DisconnectDatabase();
                dm->DeferUpdateConnection();
                ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
                ASSERT_FALSE(dm->fdbAddr_update.isOpen());
                OpenList();
                ASSERT_TRUE(QTest::qWaitFor([this] { return ListNames().size() == 3; }, 15000));
            };
            d.opening = true;
            d.open = [this] { QTimer::singleShot(0, dm.get(), [this] { dm->OpenDeferredConnectionsLater(); }); };
            d.ready = [this] { return dm->fdbAddr_update.isOpen(); };
            d.shown = [this] {
                QStringList names;
                for (const QString &n : ListNames())
                    names << n;
                return names.join(QLatin1Char('|'));
            };
            d.another = [] {};
            d.found = [this] { return dm->fdbAddr_update.isOpen() && !dm->IsConnectionLost() && ListNames().size() == 3; };
            break;
        case Work::TextSamples:
            AnotherPcAddsSample(0);
            AnotherPcAddsSample(1);
            sampleTab = 0;
            d.open = [this] { ShowNew(sms, 980, 650); };
            d.ready = [this] { return SampleShown(lastSample[sampleTab]); };
            d.ask = [this] {
                sampleTab = 1 - sms->tcExam->currentIndex();
                QTest::mouseClick(sms->tcExam, Qt::LeftButton, {}, sms->tcExam->tabRect(sampleTab).center());
            };
            d.shown = [this] {
                QStringList texts{QString::number(sms->tcExam->currentIndex())};
                for (int r = 0; r < sms->dcgExam->count(); ++r)
                    texts << sms->dcgExam->item(r)->text();
                return texts.join(QLatin1Char('|'));
            };
            d.another = [this] { AnotherPcAddsSample(sampleTab); };
            d.found = d.ready;
            break;
        case Work::ContactSave:
        case Work::NewContact:
        case Work::NewContactPhones:
            break;
        }
        return d;
    }
    QStringList Grid() const
    {
        QStringList texts;
        const QAbstractItemModel *m = schedule->rdgMonth->model();
        for (int r = 0; r < m->rowCount(); ++r) {
            for (int c = 0; c < m->columnCount(); ++c)
                texts << m->index(r, c).data().toString();
        }
        return texts;
    }
    bool GridHas(const QString &text) const
    {
        const QStringList texts = Grid();
        return std::any_of(texts.cbegin(), texts.cend(), [&](const QString &t) { return t.contains(text); });
    }

    QString dir;
    QString server;
    ServerProxy proxy;
    QStringList notices;
    int anotherRows = 0;
    int month = 3;
    int sampleTab = 0;
    QString lastSample[2];
    std::unique_ptr<TfrmSmsMain> sms;
    std::unique_ptr<TfrmListdata> list;
    std::unique_ptr<TfrmListReport> statistics;
    std::unique_ptr<TfrmCtiLog> callLog;
    std::unique_ptr<TfrmDailyDoc> workLog;
    std::unique_ptr<TfrmCash> cashBook;
    std::unique_ptr<TfrmDaily> schedule;
};

class StallTable : public StallTableBase, public ::testing::WithParamInterface<Row>
{
protected:
    // The longest the window's thread may be held by the stall: one statement's bound, however
    // many statements on however many connections the work goes on to after the first is cut.
    int Bound() const { return GetParam().stall == Stall::Held ? kStatementAnswerBoundMs : 3000; }
    QByteArray StallCommand() const
    {
        switch (GetParam().stall) {
        case Stall::Held:
            return "hold 40";
        case Stall::Vanished:
            return "vanish";
        case Stall::Refused:
            return "refuse";
        }
        return {};
    }
    // Waits for the word naming the server, a read off the window's thread cut at the bound
    // included; true once it came.
    bool ToldOfTheServer()
    {
        return QTest::qWaitFor([this] { return Told(); }, Bound() + 5000);
    }
    // ToldOfTheServer, the time from the start of `pulse` to the word recorded.
    bool ToldAfter(Pulse &pulse)
    {
        const bool told = ToldOfTheServer();
        RecordProperty("told_ms", std::to_string(pulse.Elapsed()));
        if (told && GetParam().moment == Moment::Idle && GetParam().stall != Stall::Held) {
            // A server that dropped or refused the connections is not said to have stopped
            // answering: the other connection the loss cuts with it is the program's own cut.
            const QStringList all = notices + messages;
            EXPECT_TRUE(std::any_of(all.cbegin(), all.cend(), [this](const QString &t) {
                return t.contains(server) && t.contains(U("연결이 끊어졌습니다")) && !t.contains(U("응답하지 않아"));
            })) << all.join('\n').toStdString();
        }
        return told;
    }
    void ReadRow();
    void TypedRow();
    // The connection lost (the server's connections dropped) and restored while another thread
    // of the program opens connections of its own to the same server, one after another, as the
    // call look-up and the row writer do once it is back.
    void RestoreBesideOtherOpens()
    {
        ASSERT_TRUE(proxy.Command("vanish"));
        EXPECT_FALSE(dm->ConnectionAnswers(QString()));
        ASSERT_TRUE(dm->IsConnectionLost());
        ASSERT_TRUE(proxy.Command("resume"));
        std::atomic<bool> stop{false};
        std::thread opener([port = proxy.Port(), &stop] {
            while (!stop) {
                const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
                sockaddr_in to{};
                to.sin_family = AF_INET;
                to.sin_port = htons(port);
                to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
                ::connect(fd, reinterpret_cast<const sockaddr *>(&to), sizeof to);
                std::this_thread::sleep_for(std::chrono::milliseconds(3));
                ::close(fd);
            }
        });
        const bool back = Reconnected();
        stop = true;
        opener.join();
        ASSERT_TRUE(back) << "never reconnected";
        QTest::qWait(500);
        notices.clear();
        messages.clear();
    }
};

// A read: the window answers, the user is told naming the server, what was shown stays, and once
// the server is back the read runs by itself and finds what another PC stored meanwhile.
void StallTable::ReadRow()
{
    const Row &row = GetParam();
    Driver d = DriverOf(row.work);
    if (d.prepare)
        d.prepare();
    if (HasFatalFailure())
        return;
    Pulse pulse;
    if (row.moment == Moment::DuringOpen || d.opening) {
        QByteArray stall = StallCommand();
        if (row.moment == Moment::BetweenRoundTrips) {
            // The same open once on an answering server: the bytes it sends. The next one,
            // from the same start, is held when half of them have gone.
            const qint64 bytes = BytesOf(d.open);
            ASSERT_TRUE(QTest::qWaitFor(d.ready, 15000)) << "the open did not end";
            ASSERT_GT(bytes, 1) << "the open sent nothing";
            d.prepare();
            if (HasFatalFailure())
                return;
            stall = "hold-after " + QByteArray::number(bytes / 2);
        }
        // A window opened now shows nothing yet; the list of a start shows what it read.
        const QString before = d.opening ? d.shown() : QString();
        ASSERT_TRUE(proxy.Command(stall));
        pulse.Start();
        d.open();
        EXPECT_TRUE(ToldAfter(pulse)) << (notices + messages).join('\n').toStdString();
        if (row.moment == Moment::BetweenRoundTrips) {
            EXPECT_TRUE(proxy.HeldAfter()) << "the open never sent the second half of its bytes";
        }
        QTest::qWait(500);
        RecordProperty("longest_ping_ms", std::to_string(pulse.Longest()));
        EXPECT_LE(pulse.Longest(), Bound()) << "the window was held while it opened";
        if (d.opening) {
            EXPECT_EQ(d.shown(), before) << "what was shown was replaced while the server did not answer";
        }
    } else {
        d.open();
        ASSERT_TRUE(QTest::qWaitFor(d.ready, 15000)) << d.shown().toStdString();
        QByteArray stall = StallCommand();
        if (row.moment == Moment::BetweenRoundTrips) {
            // The same read once on an answering server: the bytes it sends. The next one is
            // held when half of them have gone.
            const qint64 bytes = BytesOf(d.ask);
            ASSERT_GT(bytes, 1) << "the read sent nothing";
            ASSERT_TRUE(QTest::qWaitFor(d.ready, 15000)) << d.shown().toStdString();
            stall = "hold-after " + QByteArray::number(bytes / 2);
        } else if (row.moment == Moment::AtTheLastRead) {
            // The same read once on an answering server, and its last statement alone: the next
            // one is held at the first byte of that statement.
            const qint64 bytes = BytesOf(d.ask);
            ASSERT_TRUE(QTest::qWaitFor(d.ready, 15000)) << d.shown().toStdString();
            const qint64 last = BytesOf(d.lastRead);
            ASSERT_GT(last, 1) << "the last read sent nothing";
            ASSERT_GT(bytes, last) << "the read sent nothing before its last statement";
            stall = "hold-after " + QByteArray::number(bytes - last + 1);
        }
        const QString before = d.shown();
        ASSERT_TRUE(proxy.Command(stall));
        pulse.Start();
        d.ask();
        EXPECT_TRUE(ToldAfter(pulse)) << (notices + messages).join('\n').toStdString();
        if (row.moment == Moment::BetweenRoundTrips || row.moment == Moment::AtTheLastRead) {
            EXPECT_TRUE(proxy.HeldAfter()) << "the read never sent its last bytes";
        }
        QTest::qWait(500);
        RecordProperty("longest_ping_ms", std::to_string(pulse.Longest()));
        EXPECT_LE(pulse.Longest(), Bound()) << "the window was held by the read";
        EXPECT_EQ(d.shown(), before) << "what was shown was replaced by a read the server never gave";
    }
    d.another();
    ASSERT_TRUE(proxy.Command("resume"));
    ASSERT_TRUE(Reconnected()) << "never reconnected";
    EXPECT_TRUE(QTest::qWaitFor(d.found, 15000)) << "the read did not run again by itself: " << d.shown().toStdString();
}

// A contact's change or a new contact typed in the record editor and saved: the window answers,
// the user is told naming the server, what was typed stays typed, and saved again once the server
// is back it is stored once.
void StallTable::TypedRow()
{
    const Row &row = GetParam();
    const bool phones = row.work == Work::NewContactPhones;
    const bool newContact = row.work == Work::NewContact || phones;
    if (row.moment == Moment::AtCommit) {
        QString error;
        ASSERT_TRUE(MakeTheFirstCommitSlow(ServerDatabase(), {QStringLiteral("ADDR")}, &error)) << error.toStdString();
        dm->DisconnectDatabase();
        ASSERT_TRUE(dm->ConnectDatabase(false)) << dm->LastConnectError.toStdString();
    }
    TfrmListdata &w = OpenList();
    ASSERT_TRUE(QTest::qWaitFor([this] { return ListNames().size() == 3; }, 15000));
    if (row.moment == Moment::AfterARestore) {
        RestoreBesideOtherOpens();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(QTest::qWaitFor([this] { return ListNames().size() == 3; }, 15000));
    }
    SetSaveAnswerer([](const QString &) { return SaveAnswer::Drop; });
    SetQuestionAnswerer([](const QString &) { return false; });
    const auto edit = [&](const std::function<void(TfrmEditdata &, QLineEdit *)> &work) {
        bool ran = false;
        SetEditorRunner([&](TfrmEditdata &e) {
            ran = true;
            e.show();
            work(e, newContact ? e.dbeName : e.dbeOffice);
        });
        w.fqrData->First();
        QTest::mouseClick(newContact ? w.sbAppend : w.sbEdit, Qt::LeftButton);
        SetEditorRunner({});
        return ran;
    };
    const auto type = [](QLineEdit *box, const QString &text) {
        box->setFocus();
        box->selectAll();
        QTest::keyClicks(box, text);
    };
    // The numbers of a contact with several phones, each as typed and as its digits.
    const std::pair<QString, QString> numbers[] = {{QStringLiteral("010-2345-6789"), QStringLiteral("01023456789")},
                                                   {QStringLiteral("02-555-1234"), QStringLiteral("025551234")},
                                                   {QStringLiteral("031-777-8888"), QStringLiteral("0317778888")}};
    // The first save's contact has numbers as long of its own: the same ones would be asked
    // about as another contact's numbers.
    const QString firstNumbers[] = {QStringLiteral("010-9876-5432"), QStringLiteral("02-777-4321"), QStringLiteral("031-222-3333")};
    const auto typePhones = [&](TfrmEditdata &e, bool first) {
        if (!phones)
            return;
        QLineEdit *boxes[] = {e.dbePhone, e.dbeTel1, e.dbeTel2};
        for (size_t i = 0; i < std::size(boxes); ++i)
            type(boxes[i], first ? firstNumbers[i] : numbers[i].first);
    };
    const QString column = newContact ? QStringLiteral("NAME") : QStringLiteral("OFFICE");
    const auto stored = [&](const QString &text) {
        return StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE %1 = ?").arg(column), {text});
    };

    QByteArray stall = StallCommand();
    if (row.moment == Moment::BetweenRoundTrips) {
        // The same save once on an answering server, of a text as long: the bytes it sends.
        qint64 bytes = 0;
        ASSERT_TRUE(edit([&](TfrmEditdata &e, QLineEdit *box) {
            type(box, QStringLiteral("Calibra Trading"));
            typePhones(e, true);
            bytes = BytesOf([&] { QTest::mouseClick(e.bcmdSave, Qt::LeftButton); });
            EXPECT_FALSE(e.HasUnsavedWork()) << messages.join('\n').toStdString();
        }));
        ASSERT_EQ(stored(QStringLiteral("Calibra Trading")), QStringLiteral("1"));
        ASSERT_GT(bytes, 1);
        // The save is the first part of what the first one sent; the reads after it the rest.
        stall = "hold-after " + QByteArray::number(bytes / 4);
    }
    const QString typed = QStringLiteral("Daemang Trading");
    bool keptTyped = false;
    QString keptDetail;
    bool left = true;
    Pulse pulse;
    const bool ran = edit([&](TfrmEditdata &e, QLineEdit *box) {
        type(box, typed);
        typePhones(e, false);
        ASSERT_TRUE(e.HasUnsavedWork());
        if (row.moment == Moment::AtCommit)
            HoldAtTheCommit(proxy, ServerDatabase());
        else
            ASSERT_TRUE(proxy.Command(stall));
        pulse.Start();
        QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        EXPECT_TRUE(ToldAfter(pulse)) << (notices + messages).join('\n').toStdString();
        if (row.moment == Moment::BetweenRoundTrips) {
            EXPECT_TRUE(proxy.HeldAfter()) << "the save never sent the second half of its bytes";
        }
        if (row.moment == Moment::AtCommit) {
            EXPECT_TRUE(proxy.HeldByWatch()) << "the network was not held at the commit";
        }
        QTest::qWait(500);
        RecordProperty("longest_ping_ms", std::to_string(pulse.Longest()));
        EXPECT_LE(pulse.Longest(), Bound()) << "the window was held by the save";
        // Held after its commit went through, the save is done; else what was typed stays.
        keptTyped = (box->text() == typed && e.HasUnsavedWork()) || stored(typed) == QStringLiteral("1");
        keptDetail = QStringLiteral("the box holds \"%1\", unsaved work %2; told: %3")
                         .arg(box->text(), e.HasUnsavedWork() ? QStringLiteral("yes") : QStringLiteral("no"),
                              (notices + messages).join(QLatin1Char('\n')));
        ASSERT_TRUE(proxy.Command("resume"));
        ASSERT_TRUE(Reconnected()) << "never reconnected";
        messages.clear();
        notices.clear();
        if (e.HasUnsavedWork())
            QTest::mouseClick(e.bcmdSave, Qt::LeftButton);
        left = e.HasUnsavedWork();
    });
    ASSERT_TRUE(ran) << "no editor opened";
    EXPECT_TRUE(keptTyped) << "what was typed was lost: " << keptDetail.toStdString();
    EXPECT_FALSE(left) << "saved again once the server was back, the save was not done: "
                       << (messages + notices).join('\n').toStdString();
    EXPECT_EQ(stored(typed), QStringLiteral("1")) << "not stored once";
    if (phones) {
        // Each number of the contact is found by its search keys once: a key for every tail of
        // its digits, none missing and none twice.
        int keys = 0;
        for (const auto &[shown, digits] : numbers)
            keys += int(digits.size());
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT COUNT(*) FROM ADDRSEEK S JOIN ADDR A ON A.OID = S.ADDROID "
                                            "WHERE A.NAME = ? AND S.KIND = 'T'"),
                             {typed}),
                  QString::number(keys))
            << "the numbers' search keys are not there once each";
        // Laid out by the office's phone rule, each number keeps its digits.
        EXPECT_EQ(StoredTextOn(ServerDatabase(), QStringLiteral("SELECT HPHONE || '|' || TEL1 || '|' || TEL2 FROM ADDR WHERE NAME = ?"), {typed})
                      .remove(QRegularExpression(QStringLiteral("[^0-9|]"))),
                  numbers[0].second + QLatin1Char('|') + numbers[1].second + QLatin1Char('|') + numbers[2].second)
            << "the numbers typed are not the numbers stored";
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return ListNames().size() == (newContact ? 4u : 3u) + (row.moment == Moment::BetweenRoundTrips && newContact ? 1u : 0u); }, 15000))
        << "the list does not show the contacts once each";
}

TEST_P(StallTable, TheWindowAnswersTheUserIsToldAndNothingShownOrTypedIsLost)
{
    if (GetParam().typed)
        TypedRow();
    else
        ReadRow();
}

INSTANTIATE_TEST_SUITE_P(Rows, StallTable, ::testing::ValuesIn(Rows()), RowName());

// ------------------------------------------------------------------ the ends

// The program's part of the ends below, run by them as a process of its own: logged in on the
// server of its program folder, the list open, the work of TARNWICK_TEST_END_WORK done as the
// user does it (a contact's company typed over in the record editor and saved, a new contact
// named and saved, a quick search, the schedule's next month, a new work log entry titled and
// saved), the request sent once the test has stopped the server's bytes (the file "go" in the
// program folder) unless TARNWICK_TEST_END_IDLE says the end comes with nothing asked, the
// main loop with its quit signals.
TEST(StallTableEndChild, DoesTheWorkUnderTheMainLoop)
{
    const QString home = EnvOrEmpty("TARNWICK_TEST_END_HOME");
    if (home.isEmpty())
        GTEST_SKIP() << "run by StallTableEnds as a process of its own";
    qputenv("TARNWICK_HOME", QFile::encodeName(home));
    const QString work = EnvOrEmpty("TARNWICK_TEST_END_WORK");
    const QString text = EnvOrEmpty("TARNWICK_TEST_END_TEXT");
    const bool idle = !EnvOrEmpty("TARNWICK_TEST_END_IDLE").isEmpty();
    TDm dm;
    dm.connectErrorNotice = [] {};
    ASSERT_TRUE(dm.ConnectDatabase(false)) << dm.LastConnectError.toStdString();
    LoadUserSettings(dm.UserSettings);
    UserSettings &s = dm.UserSettings;
    s.user_id = QStringLiteral("admin");
    s.officeid = QStringLiteral("HQ");
    s.READOK = s.WRITEOK = s.DELETEOK = 1;
    s.is_daily_show_month = 1;
    platform::QuitSignals quit;
    ASSERT_TRUE(quit.Install());
    QObject::connect(&quit, &platform::QuitSignals::QuitRequested, [] { CloseProgramOnSignal(); });
    const auto say = [](const char *line) {
        std::fputs(line, stdout);
        std::fputs("\n", stdout);
        std::fflush(stdout);
    };
    // Runs `request` once the test says the server's bytes are stopped; idle, the work stays as
    // it is, typed and not asked for.
    const auto whenHeld = [&](QObject *context, const std::function<void()> &request) {
        auto *poll = new QTimer(context);
        QObject::connect(poll, &QTimer::timeout, context, [poll, home, request, say, idle] {
            if (!QFile::exists(home + QStringLiteral("/go")))
                return;
            poll->stop();
            if (idle) {
                say("IDLE");
                return;
            }
            say("ASKED");
            request();
        });
        poll->start(50);
    };

    auto *list = new TfrmListdata;
    list->setAttribute(Qt::WA_DeleteOnClose);
    list->resize(1280, 760);
    list->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(list));
    if (work == QStringLiteral("QuickSearch")) {
        say("READY");
        whenHeld(list, [list] {
            list->edName->setFocus();
            list->edName->setText(U("강"));
            QTest::keyClick(list->edName, Qt::Key_Return);
        });
    } else if (work == QStringLiteral("ScheduleMonth")) {
        auto *schedule = new TfrmDaily;
        schedule->setAttribute(Qt::WA_DeleteOnClose);
        schedule->resize(1100, 720);
        schedule->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(schedule));
        schedule->ShowMonth({2024, 3, 15});
        say("READY");
        whenHeld(schedule, [schedule] { QTest::mouseClick(schedule->sbMonth_next1, Qt::LeftButton); });
    } else if (work == QStringLiteral("WorkLogEntry")) {
        auto *log = new TfrmDailyDoc;
        log->setAttribute(Qt::WA_DeleteOnClose);
        log->resize(1100, 720);
        log->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
        QTest::mouseClick(log->sbAppend, Qt::LeftButton);
        log->dbeTitle->setFocus();
        log->dbeTitle->selectAll();
        QTest::keyClicks(log->dbeTitle, text);
        log->rdbMemo->setFocus();
        QTest::keyClicks(log->rdbMemo, text);
        if (!log->HasUnsavedWork()) {
            say("NOT TYPED");
        } else {
            say("READY");
            whenHeld(log, [log] { QTest::mouseClick(log->sbSave, Qt::LeftButton); });
        }
    } else {
        const bool newContact = work == QStringLiteral("NewContact");
        QTimer::singleShot(0, list, [list, newContact, text, say, whenHeld] {
            // Inside the editor's own loop, once it is up.
            QTimer::singleShot(300, [newContact, text, say, whenHeld] {
                TfrmEditdata *e = frmEditdata;
                if (!e) {
                    say("NO EDITOR");
                    return;
                }
                QLineEdit *box = newContact ? static_cast<QLineEdit *>(e->dbeName) : static_cast<QLineEdit *>(e->dbeOffice);
                box->setFocus();
                box->selectAll();
                QTest::keyClicks(box, text);
                if (!e->HasUnsavedWork()) {
                    say("NOT TYPED");
                    return;
                }
                say("READY");
                whenHeld(e, [e] { QTest::mouseClick(e->bcmdSave, Qt::LeftButton); });
            });
            list->fqrData->First();
            QTest::mouseClick(newContact ? list->sbAppend : list->sbEdit, Qt::LeftButton);
        });
    }
    EXPECT_EQ(RunMainLoop(), 0);
}

// The ends that cannot ask, come while the work's request waits on a server whose bytes stopped
// (its process held, its packets dropped), or with the work typed and nothing asked of that
// server yet: the program ends within 5 s with status 0, and what was typed is there at the next
// start, kept as a draft or stored, once.
enum class End { Sigterm, Sighup, DisplayGone };
enum class EndWork { ContactSave, NewContact, QuickSearch, ScheduleMonth, WorkLogEntry };
enum class EndMoment { Waiting, Idle };

struct EndWorkName
{
    EndWork work;
    const char *name;
    const char *draftKind; // the kind of draft its typed text is kept as; null for a read
    const char *stored;    // the count of rows that hold its typed text once stored
};

const EndWorkName kEndWorks[] = {
    {EndWork::ContactSave, "ContactSave", "contact", "SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?"},
    {EndWork::NewContact, "NewContact", "contact", "SELECT COUNT(*) FROM ADDR WHERE NAME = ?"},
    {EndWork::QuickSearch, "QuickSearch", nullptr, nullptr},
    {EndWork::ScheduleMonth, "ScheduleMonth", nullptr, nullptr},
    {EndWork::WorkLogEntry, "WorkLogEntry", "worklog", "SELECT COUNT(*) FROM DAILYDOC WHERE TITLE = ?"},
};

struct EndRow
{
    std::string what;
    EndWorkName work;
    EndMoment moment;
    End end;
};

std::vector<EndRow> EndRows()
{
    const std::pair<End, const char *> ends[] = {{End::Sigterm, "Sigterm"}, {End::Sighup, "Sighup"}, {End::DisplayGone, "DisplayGone"}};
    const std::pair<EndMoment, const char *> moments[] = {{EndMoment::Waiting, "Held"}, {EndMoment::Idle, "HeldIdle"}};
    std::vector<EndRow> rows;
    for (const EndWorkName &work : kEndWorks) {
        for (const auto &[moment, momentName] : moments) {
            // A read not asked for is no work of its own.
            if (moment == EndMoment::Idle && !work.draftKind)
                continue;
            for (const auto &[end, endName] : ends)
                rows.push_back({std::string(work.name) + "_" + momentName + "_" + endName, work, moment, end});
        }
    }
    return rows;
}

void PrintTo(const EndRow &row, std::ostream *os)
{
    *os << row.what;
}

struct EndRowName
{
    std::string operator()(const ::testing::TestParamInfo<EndRow> &info) const { return info.param.what; }
};

class StallTableEnds : public StallTableBase, public ::testing::WithParamInterface<EndRow>
{
protected:
    void TearDown() override
    {
        for (const QString &kind : {QStringLiteral("contact"), QStringLiteral("worklog")}) {
            for (const WorkDraft &d : workdraft::Waiting(kind, QStringLiteral("admin")))
                workdraft::Remove(d.id);
        }
        StallTableBase::TearDown();
    }
};

TEST_P(StallTableEnds, TheProgramEndsWithinFiveSecondsWithWhatWasTypedThereAtTheNextStart)
{
    const EndRow &row = GetParam();
    OwnXServer x;
    QString display;
    if (row.end == End::DisplayGone) {
        display = x.Start();
        if (display.isEmpty())
            GTEST_SKIP() << "needs Xvfb";
    }
    const bool typed = row.work.draftKind != nullptr;
    const bool idle = row.moment == EndMoment::Idle;
    const QString text = QStringLiteral("Kept %1").arg(QString::fromStdString(row.what).remove(QLatin1Char('_')));
    dm->DisconnectDatabase();
    std::vector<std::pair<QString, QString>> env = {{QStringLiteral("TARNWICK_TEST_END_HOME"), folder->Path()},
                                                    {QStringLiteral("TARNWICK_TEST_END_WORK"), QString::fromLatin1(row.work.name)},
                                                    {QStringLiteral("TARNWICK_TEST_END_TEXT"), text}};
    if (idle)
        env.emplace_back(QStringLiteral("TARNWICK_TEST_END_IDLE"), QStringLiteral("1"));
    if (!display.isEmpty()) {
        env.emplace_back(QStringLiteral("DISPLAY"), display);
        env.emplace_back(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    }
    ChildCase program;
    ASSERT_TRUE(program.Start(QStringLiteral("StallTableEndChild.DoesTheWorkUnderTheMainLoop"), env));
    ASSERT_TRUE(program.WaitForLine("READY")) << program.output.toStdString();
    ASSERT_TRUE(proxy.Command("hold 60"));
    QFile go(folder->Path() + QStringLiteral("/go"));
    ASSERT_TRUE(go.open(QIODevice::WriteOnly));
    go.close();
    ASSERT_TRUE(program.WaitForLine(idle ? "IDLE" : "ASKED")) << program.output.toStdString();
    // The request is on its way and waits (or the typed work waits for nothing).
    QTest::qWait(1500);
    ASSERT_EQ(program.process.state(), QProcess::Running) << program.output.toStdString();
    const qint64 ms = row.end == End::DisplayGone ? program.EndBy([&x] { x.Kill(); })
                                                  : program.EndBy(row.end == End::Sigterm ? SIGTERM : SIGHUP);
    const std::string output = program.output.toStdString();
    RecordProperty("end_ms", std::to_string(ms));
    ASSERT_GE(ms, 0) << "the program did not end: " << output;
    EXPECT_LE(ms, 5000) << output;
    EXPECT_TRUE(program.EndedWell()) << output;
    EXPECT_FALSE(program.output.contains("did not end")) << "a worker was left inside the client library: " << output;

    ASSERT_TRUE(proxy.Command("resume"));
    if (!typed)
        return;
    // The next start: the text is kept for its window to offer, or the server took it; not both.
    int drafts = 0;
    for (const WorkDraft &d : workdraft::Waiting(QString::fromLatin1(row.work.draftKind), QStringLiteral("admin"))) {
        if (QString::fromUtf8(QJsonDocument(d.fields).toJson()).contains(text) || d.title.contains(text))
            ++drafts;
    }
    const int stored = StoredTextOn(ServerDatabase(), QString::fromLatin1(row.work.stored), {text}).toInt();
    EXPECT_EQ(drafts + stored, 1) << "kept " << drafts << " times and stored " << stored << " times: " << output;
}

INSTANTIATE_TEST_SUITE_P(Ends, StallTableEnds, ::testing::ValuesIn(EndRows()), EndRowName());

} // namespace
