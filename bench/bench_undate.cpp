// Cost of one conversion each way. Every conversion walks the month table from
// lunar 1881 (nothing is cached), so a late date is the expensive case; the
// schedule's month view converts every shown day.
#include "core/date/Undate.h"

#include <benchmark/benchmark.h>

#include <QString>

namespace {

void BM_SolarToLunar(benchmark::State &state)
{
    const QString solar = QStringLiteral("2043-06-15");
    QString lunar;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sunDate.SolarToLunar(solar, lunar));
        benchmark::DoNotOptimize(lunar);
    }
}
BENCHMARK(BM_SolarToLunar);

void BM_LunarToSolar(benchmark::State &state)
{
    const QString lunar = QStringLiteral("2043-06-15");
    QString solar;
    for (auto _ : state) {
        benchmark::DoNotOptimize(sunDate.LunarToSolar(lunar, solar));
        benchmark::DoNotOptimize(solar);
    }
}
BENCHMARK(BM_LunarToSolar);

} // namespace
