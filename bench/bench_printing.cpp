// Report printing to PDF: 10,000 small address labels and a 10,000-row phone list, with the
// process's peak memory.
#include "printing/Prnmode.h"

#include "BenchSupport.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <sys/resource.h>

namespace {
ContactRows Rows(int n)
{
    ContactRows rows;
    rows.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        ContactRow r;
        r.Set("OID", QString::number(i));
        r.Set("NAME", QString::fromUtf8("홍길동"));
        r.Set("PRN_ADR", QString::fromUtf8(i % 2 ? "집" : "직"));
        r.Set("ZIP1", QStringLiteral("123456"));
        r.Set("ADD11", QString::fromUtf8("서울시 종로구 청운동"));
        r.Set("ADD12", QStringLiteral("%1").arg(i));
        r.Set("ZIP2", QStringLiteral("135-080"));
        r.Set("ADD21", QString::fromUtf8("서울시 강남구 역삼동"));
        r.Set("ADD22", QStringLiteral("%1").arg(i));
        r.Set("OFFICE", QString::fromUtf8("대한상사"));
        r.Set("BRANCH", QString::fromUtf8("영업부"));
        r.Set("DUTY", QString::fromUtf8("과장"));
        r.Set("JONCHING", QString::fromUtf8("님"));
        r.Set("HPHONE", QStringLiteral("010-1234-%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
        r.Set("TEL1", QStringLiteral("02-111-2222"));
        r.Set("TEL2", QStringLiteral("02-555-6666"));
        r.Set("TEL3", QStringLiteral("02-555-0000"));
        r.Set("FAX2", QStringLiteral("02-555-0001"));
        rows.push_back(r);
    }
    return rows;
}

double PeakMb()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void Run(benchmark::State &state, int mode)
{
    EnsureBenchApp();
    TempProgramFolder folder;
    QTemporaryDir dir;
    const ContactRows rows = Rows(10000);
    PrintContext ctx;
    LoadPrintTitles(ctx.titles);
    int pages = 0;
    for (auto _ : state) {
        auto r = MakeModeReport(mode, rows, ctx);
        const report::ReportDocument doc = r->Report().Run();
        pages = int(doc.pages.size());
        doc.WritePdf(dir.filePath(QStringLiteral("out.pdf")));
    }
    state.counters["pages"] = pages;
    state.counters["peak_MB"] = PeakMb();
}

void BM_SmallLabels10k(benchmark::State &state) { Run(state, 2); }
void BM_PhoneList10k(benchmark::State &state) { Run(state, 1); }
BENCHMARK(BM_SmallLabels10k)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_PhoneList10k)->Unit(benchmark::kMillisecond)->Iterations(1);
} // namespace

