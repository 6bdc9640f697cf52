// A ring on the IP-PBX link on 100,000 contacts and 1,000,000 call rows (embedded engine, a
// copy of the empty database filled once and kept, forced writes as delivered), with the
// contact list open as the user keeps it: from the ring event arriving on the socket of the
// scripted manager peer to the known-caller pop-up shown (offscreen). Beside it, on a
// connection of its own, the bare statements: the plain caller condition over every contact,
// the statement the ring runs through the phone search keys, and that look-up followed by
// the call row the ring writes (committed on its own, as the ring commits it).
#include "AmiPeer.h"
#include "BenchSupport.h"

#include "contacts/Unlistdata.h"

#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "core/services/OpenWindows.h"
#include "telephony/ami/Unamilink.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/ui/Unctifront.h"
#include "telephony/Untelephony.h"
#include "telephony/ui/Unctipopup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLabel>
#include <QTest>
#include <QDateTime>
#include <QTableView>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <memory>

namespace {

constexpr int kContacts = 100000;
constexpr int kCallRows = 1000000;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

QString Mobile(int i)
{
    return QStringLiteral("010)%1-%2").arg(1000 + i / 10000, 4, 10, QChar('0')).arg(i % 10000, 4, 10, QChar('0'));
}

void Fill(QSqlDatabase db)
{
    QRandomGenerator random(20261213);
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL1, TEL2, SEX) "
              "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, '')");
    for (int i = 0; i < kContacts; ++i) {
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(U("고객%1").arg(i));
        q.addBindValue(U("한빛상사"));
        q.addBindValue(Mobile(i));
        q.addBindValue(QStringLiteral("02)%1-%2").arg(random.bounded(100, 1000)).arg(random.bounded(0, 10000), 4, 10, QChar('0')));
        q.addBindValue(QString());
        if (!q.exec())
            qFatal("contact insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    db.commit();
    const QString insertCall = "INSERT INTO CTI (OID, USERID, OFFICEID, SUBAL, NAME, GUBUN, TELNO, ADDROID, CSTIME, "
                               "CETIME, CALLERSID) VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?, ?)";
    for (int i = 0; i < kCallRows; ++i) {
        // A prepared statement lives in its transaction: one per batch.
        if (i % 100000 == 0) {
            q = QSqlQuery(db);
            db.transaction();
            q.prepare(insertCall);
        }
        const int c = int(random.bounded(kContacts));
        const QString t = QStringLiteral("2025-%1-%2 10:%3:00").arg(1 + i % 12, 2, 10, QChar('0')).arg(1 + i % 28, 2, 10, QChar('0')).arg(i % 60, 2, 10, QChar('0'));
        q.addBindValue(QStringLiteral("250101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        q.addBindValue(U("수신"));
        q.addBindValue(U("고객%1").arg(c));
        q.addBindValue(U("통화"));
        q.addBindValue(Mobile(c));
        q.addBindValue(QStringLiteral("240101:000000:%1").arg(c, 6, 10, QChar('0')));
        q.addBindValue(t);
        q.addBindValue(t);
        q.addBindValue(QStringLiteral("17000.%1").arg(i));
        if (!q.exec())
            qFatal("call insert failed: %s", qUtf8Printable(q.lastError().text()));
        if (i % 100000 == 99999) {
            q.finish();
            db.commit();
        }
    }
}

struct Fixture
{
    BenchDatabase program;
    QString bareName = QStringLiteral("bench-ring-bare");
    TCtiFront *front = nullptr;
    std::unique_ptr<TfrmListdata> list;
    std::unique_ptr<AmiPeer> peer;
    std::unique_ptr<TAmiLink> link;
};
Fixture *fixture = nullptr;

void Setup()
{
    fixture = new Fixture;
    Fixture &s = *fixture;
    s.program = OpenFilledBenchDatabase(QStringLiteral("bench_ringpopup_filled.fdb"), Fill, [](QSqlDatabase db) {
        return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), kContacts)
            && CountIs(db, QStringLiteral("SELECT COUNT(*) FROM CTI"), kCallRows);
    });
    OpenTestDatabase(s.program.path, s.bareName);
    RegisterTelephonySubsystem();
    s.front = new TCtiFront();
    SetCtiFront(s.front);
    s.front->inTray = [] { return false; };
    CtiSettings &cti = Dm->CtiSettings;
    cti.is_info_save = 1;
    cti.autorun = 1;
    cti.view_time = 0;
    cti.device_offset = 16;
    cti.cti_keyphoneno = "201";
    // The contact list, open on every contact, is where the pop-up comes up over.
    s.list = std::make_unique<TfrmListdata>();
    s.list->resize(1280, 760);
    s.list->show();
    QCoreApplication::processEvents();
    if (Forms()->frmListdata != s.list.get())
        qFatal("the contact list did not take its slot");
    s.peer = std::make_unique<AmiPeer>();
    cti.cti_mypbx_ip = "127.0.0.1";
    cti.cti_mypbx_port = s.peer->Port();
    cti.cti_mypbx_id = s.peer->user;
    cti.cti_mypbx_pwd = s.peer->secret;
    s.link = std::make_unique<TAmiLink>();
    s.link->Events = &CtiEngine();
    s.link->Start();
    if (!s.peer->WaitLoggedIn() || !AmiPeer::WaitFor([&] { return s.link->IsLoggedIn(); }))
        qFatal("the link did not log in");
}

void Teardown()
{
    if (!fixture)
        return;
    CloseCallerPopups();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fixture->link.reset();
    fixture->peer.reset();
    fixture->list.reset();
    SetCtiFront(nullptr);
    delete fixture->front;
    DropConnection(fixture->bareName);
    fixture->program.dm.reset();
    delete fixture;
    fixture = nullptr;
}

constexpr int kCaller = 54321; // a contact in the middle of the table

// Runs the look-up statement forward-only and reads every value of the rows; the row count.
int RunLookup(QSqlDatabase db, const SqlCondition &c)
{
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.prepare("SELECT * FROM ADDR WHERE " + c.where);
    for (const QVariant &v : c.values)
        q.addBindValue(v);
    if (!q.exec())
        qFatal("bare look-up failed: %s", qUtf8Printable(q.lastError().text()));
    int rows = 0;
    const int columns = q.record().count();
    while (q.next()) {
        for (int col = 0; col < columns; ++col)
            benchmark::DoNotOptimize(q.value(col));
        ++rows;
    }
    return rows;
}

void BM_BareLookupCaller(benchmark::State &state)
{
    const SqlCondition c = CallerLookupCondition(Mobile(kCaller));
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int rows = 0;
    for (auto _ : state)
        rows = RunLookup(bare, c);
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareLookupCaller)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

void BM_RingToPopup(benchmark::State &state)
{
    Fixture &f = *fixture;
    int call = 0;
    const QString caller = Mobile(kCaller).remove(')').remove('-');
    for (auto _ : state) {
        const QString id = QString::number(900000 + call++);
        f.peer->Send(AmiPeer::Event("Dial", {{"SubEvent", "Begin"}, {"Channel", "SIP/trunk1-" + id},
                                             {"Destination", "SIP/201-" + id}, {"CallerIDNum", caller},
                                             {"UniqueID", id + ".1"}, {"DestUniqueID", id + ".2"}, {"Dialstring", "201"}}));
        const bool shown = AmiPeer::WaitFor([&] { return Forms()->frmCtiViewManinfo && Forms()->frmCtiViewManinfo->isVisible(); }, 10000);
        if (!shown)
            qFatal("no pop-up");
        state.PauseTiming();
        f.peer->Send(AmiPeer::Event("Dial", {{"SubEvent", "End"}, {"Channel", "SIP/trunk1-" + id}, {"UniqueID", id + ".1"},
                                             {"DialStatus", "NOANSWER"}}));
        AmiPeer::WaitFor([&] { return f.link->Extensions[0].key.isEmpty(); }, 10000);
        CloseCallerPopups();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RingToPopup)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// The statement the ring runs: the candidates of the contact book's phone search keys and
// the condition on them.
void BM_KeyedBareLookupCaller(benchmark::State &state)
{
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    int rows = 0;
    for (auto _ : state)
        rows = RunLookup(bare, CallerMatchCondition(bare, Mobile(kCaller)));
    state.counters["rows"] = rows;
}
BENCHMARK(BM_KeyedBareLookupCaller)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

// A ring without the program around it: the keyed look-up, the call row with the columns the
// ring fills, committed on its own, and a plain window with the caller's name, shown and
// painted as a pop-up is.
void BM_BareRingWork(benchmark::State &state)
{
    QSqlDatabase bare = QSqlDatabase::database(fixture->bareName);
    const QString number = Mobile(kCaller);
    int call = 0;
    for (auto _ : state) {
        if (RunLookup(bare, CallerMatchCondition(bare, number)) != 1)
            qFatal("the bare look-up did not find the caller");
        const QString id = QString::number(800000 + call++);
        const QString now = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QSqlQuery q(bare);
        q.prepare("INSERT INTO CTI (OID, CIDOID, USERID, OFFICEID, SUBAL, NAME, GUBUN, OFFICE, TELNO, ADDROID, CSTIME, "
                  "CETIME, CTIMES, CALLER, CALLEE, CALLERSID, CALLEESID, CALLERCHANNEL, CALLEECHANNEL) "
                  "VALUES (?, '', 'admin', 'HQ', ?, ?, '', ?, ?, ?, ?, ?, 0, ?, '201', ?, ?, ?, ?)");
        for (const QVariant &v : QVariantList{QStringLiteral("bare:%1").arg(id), U("수신"), U("고객%1").arg(kCaller), U("한빛상사"),
                                              number, QStringLiteral("240101:000000:%1").arg(kCaller, 6, 10, QChar('0')), now, now,
                                              number, id + ".1", id + ".2", "SIP/trunk1-" + id, "SIP/201-" + id})
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare call row failed: %s", qUtf8Printable(q.lastError().text()));
        QLabel window(U("고객%1  %2").arg(kCaller).arg(number));
        window.setWindowTitle(U("발신자 정보 확인"));
        window.resize(360, 240);
        window.show();
        if (!QTest::qWaitForWindowExposed(&window))
            qFatal("the bare window was not shown");
        window.repaint();
    }
}
BENCHMARK(BM_BareRingWork)->Unit(benchmark::kMillisecond)->Iterations(20)->UseRealTime();

} // namespace

int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, Setup, Teardown);
}
