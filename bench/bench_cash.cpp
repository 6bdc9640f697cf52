// The cash book on 200,000 entries over ten years (embedded engine, a copy of the empty
// database filled once and kept, forced writes as delivered): one year's search with its sums as the window runs it (the rows read
// into the dataset, the sums read back), beside the bare statements executed and fetched
// on a connection of their own; and the same with a description filter.
#include "BenchSupport.h"

#include "core/data/Undataset.h"
#include "office/cash/Uncashledger.h"

#include <benchmark/benchmark.h>

#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

namespace {

constexpr int kRows = 200000;

struct Fixture
{
    BenchDatabase db;
    QSqlDatabase bare;
};

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Writes kRows entries on the given connection. The generator is drawn from in a fixed order, so
// another or an extra draw changes every entry after it.
void Fill(QSqlDatabase db)
{
    static const char *items[] = {"매출", "식대", "교통비", "임대료", "소모품", "용역", "통신비", "광고비"};
    static const char *modes[] = {"현금", "카드", "이체", "모바일", "기타"};
    // The fixed seed gives the same entries on every fill, which keeps runs on separately filled
    // databases comparable.
    QRandomGenerator r(20240301);
    // One transaction spans all the inserts, so the forced writes are not paid for at a commit per
    // row.
    db.transaction();
    QSqlQuery q(db);
    q.prepare("INSERT INTO CASH (OID, USERID, INOUTDAY, INOUT, CASH, CASHITEM, DOC, NAME, OFFICE, INMONEY, OUTMONEY, "
              "PRICE, EA) VALUES (?, 'kim', ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
    for (int i = 0; i < kRows; ++i) {
        const bool income = r.bounded(3) == 0;
        // The upper bound is exclusive: amounts run from 500 to 999,500 in steps of 500.
        const qint64 amount = qint64(r.bounded(1, 2000)) * 500;
        // The key is unique and rises with i: entry 123456 gets 240101:000000:123456.
        q.addBindValue(QStringLiteral("240101:%1:%2").arg(i / 1000000, 6, 10, QChar('0')).arg(i % 1000000, 6, 10, QChar('0')));
        // Years run from 2015 to 2024, and days stop at 28 so that every month has them. About a
        // tenth of the entries, some 20,000, fall in one year.
        q.addBindValue(QStringLiteral("%1-%2-%3")
                           .arg(r.bounded(2015, 2025))
                           .arg(r.bounded(1, 13), 2, 10, QChar('0'))
                           .arg(r.bounded(1, 29), 2, 10, QChar('0')));
        q.addBindValue(income ? U("수입") : U("지출"));
        q.addBindValue(U(modes[r.bounded(5)]));
        q.addBindValue(U(items[r.bounded(8)]));
        q.addBindValue(U("거래 내역 %1").arg(i % 5000));
        q.addBindValue(U("거래처%1").arg(i % 300));
        q.addBindValue(U("상사%1").arg(i % 120));
        // The side that does not apply gets zero, not NULL.
        q.addBindValue(income ? double(amount) : 0.0);
        q.addBindValue(income ? 0.0 : double(amount));
        q.addBindValue(double(amount));
        if (!q.exec())
            qFatal("insert failed: %s", qUtf8Printable(q.lastError().text()));
    }
    db.commit();
}

std::unique_ptr<Fixture> fixture;
const QString kBareName = QStringLiteral("bench-cash-bare");

// Made by the first case; taken down by main, before static destruction.
Fixture &Setup()
{
    if (!fixture) {
        fixture = std::make_unique<Fixture>();
        // The check looks at the row count alone, so a change in the values Fill writes does not
        // show in it.
        fixture->db = OpenFilledBenchDatabase(QStringLiteral("bench_cash.fdb"), Fill, [](QSqlDatabase db) {
            return CountIs(db, QStringLiteral("SELECT COUNT(*) FROM CASH"), kRows);
        });
        fixture->bare = OpenTestDatabase(fixture->db.path, kBareName);
    }
    return *fixture;
}

void Teardown()
{
    if (!fixture)
        return;
    // Qt wants no live handle on a connection that is being removed, so this copy is emptied
    // before the drop.
    fixture->bare = QSqlDatabase();
    DropConnection(kBareName);
    fixture->db.dm.reset();
    fixture.reset();
}

cash::CashSearch Year(bool withDoc)
{
    cash::CashSearch s;
    s.from = QDate(2023, 1, 1);
    s.to = QDate(2023, 12, 31);
    if (withDoc)
        s.doc = U("내역 12");
    return s;
}

void RunLedger(benchmark::State &state, bool withDoc)
{
    // Needed before Dm is used below; being outside the loop, a first fill is not timed.
    Setup();
    cash::CashLedger ledger(Dm->fdbAddr, Dm->fdbAddr_update);
    const SqlCondition condition = cash::BuildCashCondition(Year(withDoc));
    int rows = 0;
    for (auto _ : state) {
        if (!ledger.Search(condition))
            qFatal("search failed");
        rows = ledger.fqrCash->RecordCount();
        // Keeps the sums observed, so the compiler cannot drop work done for them.
        benchmark::DoNotOptimize(ledger.sums);
    }
    state.counters["rows"] = rows;
}

void RunBare(benchmark::State &state, bool withDoc)
{
    const Fixture &f = Setup();
    const SqlCondition condition = cash::BuildCashCondition(Year(withDoc));
    int rows = 0;
    for (auto _ : state) {
        rows = FetchAll(f.bare, QStringLiteral("SELECT * FROM CASH WHERE ") + condition.where + QStringLiteral(" ORDER BY INOUTDAY, OID"),
                        condition.values);
        // The sums come back as a single row; its count is left out of rows, which reports the
        // entries.
        FetchAll(f.bare, QStringLiteral("SELECT SUM(INMONEY), SUM(OUTMONEY) FROM CASH WHERE ") + condition.where, condition.values);
    }
    state.counters["rows"] = rows;
}

void BM_CashYearSearchWithSums(benchmark::State &state)
{
    RunLedger(state, false);
}
BENCHMARK(BM_CashYearSearchWithSums)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CashYearBareSql(benchmark::State &state)
{
    RunBare(state, false);
}
BENCHMARK(BM_CashYearBareSql)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CashYearDocSearchWithSums(benchmark::State &state)
{
    RunLedger(state, true);
}
BENCHMARK(BM_CashYearDocSearchWithSums)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CashYearDocBareSql(benchmark::State &state)
{
    RunBare(state, true);
}
BENCHMARK(BM_CashYearDocBareSql)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace

// No setup is passed, as the cases call Setup() themselves; if none is run, Teardown finds no
// fixture and returns.
int main(int argc, char **argv)
{
    return RunBenchmarks(argc, argv, {}, Teardown);
}
