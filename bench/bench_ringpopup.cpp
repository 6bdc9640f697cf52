// A ring on the IP-PBX link on 100,000 contacts and 1,000,000 call rows (embedded engine, a
// fresh copy of the empty database): from the ring event arriving on the socket of the
// scripted manager peer to the known-caller pop-up shown (offscreen), beside the bare caller
// look-up statements on a connection of its own: the plain condition over every contact and
// the statement the ring runs through the phone search keys.
#include "AmiPeer.h"
#include "BenchSupport.h"

#include "core/data/Undm.h"
#include "core/data/Unsubdatabase.h"
#include "telephony/ami/Unamilink.h"
#include "telephony/engine/Unctiengine.h"
#include "telephony/ui/Unctifront.h"
#include "telephony/Untelephony.h"
#include "telephony/ui/Unctipopup.h"

#include <benchmark/benchmark.h>

#include <QApplication>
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

// A contact list as the data module sees it (the pop-up needs one open).
class NoList : public ContactListWindow
{
public:
    void ShowCustomer(const CustomerSummary &) override {}
    void NewCustomerFromCall(const CurrentCallRecord &, const CustomerSummary &) override {}
};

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
    QSqlDatabase bare;
    std::unique_ptr<AmiPeer> peer;
    std::unique_ptr<TAmiLink> link;
    NoList list;
};

Fixture &Setup()
{
    static Fixture f = [] {
        Fixture s;
        s.program = OpenFilledBenchDatabase(QStringLiteral("bench_ringpopup_filled.fdb"), Fill, [](QSqlDatabase db) {
            return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM ADDR"), kContacts)
                && CountIs(db, QStringLiteral("SELECT COUNT(*) FROM CTI"), kCallRows);
        });
        s.bare = OpenTestDatabase(s.program.path, "bench-bare");
        RegisterTelephonySubsystem();
        auto *front = new TCtiFront();
        SetCtiFront(front);
        front->inTray = [] { return false; };
        CtiSettings &cti = Dm->CtiSettings;
        cti.is_info_save = 1;
        cti.autorun = 1;
        cti.view_time = 0;
        cti.device_offset = 16;
        cti.cti_keyphoneno = "201";
        s.peer = std::make_unique<AmiPeer>();
        cti.cti_mypbx_ip = "127.0.0.1";
        cti.cti_mypbx_port = s.peer->Port();
        cti.cti_mypbx_id = s.peer->user;
        cti.cti_mypbx_pwd = s.peer->secret;
        Dm->frmListdata = &s.list;
        s.link = std::make_unique<TAmiLink>();
        s.link->Events = &CtiEngine();
        s.link->Start();
        if (!s.peer->WaitLoggedIn() || !AmiPeer::WaitFor([&] { return s.link->IsLoggedIn(); }))
            qFatal("the link did not log in");
        return s;
    }();
    return f;
}

constexpr int kCaller = 54321; // a contact in the middle of the table

void BM_BareLookupCaller(benchmark::State &state)
{
    EnsureBenchApp();
    Fixture &f = Setup();
    const SqlCondition c = CallerLookupCondition(Mobile(kCaller));
    int rows = 0;
    for (auto _ : state) {
        QSqlQuery q(f.bare);
        q.setForwardOnly(true);
        q.prepare("SELECT * FROM ADDR WHERE " + c.where);
        for (const QVariant &v : c.values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("bare look-up failed: %s", qUtf8Printable(q.lastError().text()));
        rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_BareLookupCaller)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_RingToPopup(benchmark::State &state)
{
    EnsureBenchApp();
    Fixture &f = Setup();
    int call = 0;
    const QString caller = Mobile(kCaller).remove(')').remove('-');
    for (auto _ : state) {
        const QString id = QString::number(900000 + call++);
        f.peer->Send(AmiPeer::Event("Dial", {{"SubEvent", "Begin"}, {"Channel", "SIP/trunk1-" + id},
                                             {"Destination", "SIP/201-" + id}, {"CallerIDNum", caller},
                                             {"UniqueID", id + ".1"}, {"DestUniqueID", id + ".2"}, {"Dialstring", "201"}}));
        const bool shown = AmiPeer::WaitFor([&] { return Dm->frmCtiViewManinfo && Dm->frmCtiViewManinfo->isVisible(); }, 10000);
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
BENCHMARK(BM_RingToPopup)->Unit(benchmark::kMillisecond)->Iterations(20);

// The statement the ring runs: the candidates of the contact book's phone search keys and
// the condition on them.
void BM_KeyedBareLookupCaller(benchmark::State &state)
{
    EnsureBenchApp();
    Fixture &f = Setup();
    int rows = 0;
    for (auto _ : state) {
        const SqlCondition c = CallerLookupConditionOn(f.bare, Mobile(kCaller));
        QSqlQuery q(f.bare);
        q.setForwardOnly(true);
        q.prepare("SELECT * FROM ADDR WHERE " + c.where);
        for (const QVariant &v : c.values)
            q.addBindValue(v);
        if (!q.exec())
            qFatal("keyed look-up failed: %s", qUtf8Printable(q.lastError().text()));
        rows = 0;
        while (q.next())
            ++rows;
        benchmark::DoNotOptimize(rows);
    }
    state.counters["rows"] = rows;
}
BENCHMARK(BM_KeyedBareLookupCaller)->Unit(benchmark::kMillisecond)->Iterations(20);

} // namespace
