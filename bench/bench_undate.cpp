// Cost of one conversion each way. The conversions find the lunar year by binary search in
// day counts built from the month table; the table walk they are checked against is
// measured beside them. A late date is the walk's expensive case; the sweep converts one
// day of each month of the whole range, as the schedule's month views do.
#include "core/date/Undate.h"

#include <benchmark/benchmark.h>

#include <QDate>
#include <QString>

#include <vector>

namespace {

using SolarFn = int (sunDate_::*)(const QString &, QString &) const;
using LunarFn = bool (sunDate_::*)(const QString &, QString &) const;

template<SolarFn fn>
void BM_SolarToLunar(benchmark::State &state)
{
    const QString solar = QStringLiteral("2043-06-15");
    QString lunar;
    for (auto _ : state) {
        benchmark::DoNotOptimize((sunDate.*fn)(solar, lunar));
        benchmark::DoNotOptimize(lunar);
    }
}
BENCHMARK_TEMPLATE(BM_SolarToLunar, &sunDate_::SolarToLunar)->Name("BM_SolarToLunar");
BENCHMARK_TEMPLATE(BM_SolarToLunar, &sunDate_::SolarToLunarByTableWalk)->Name("BM_SolarToLunarByTableWalk");

template<LunarFn fn>
void BM_LunarToSolar(benchmark::State &state)
{
    const QString lunar = QStringLiteral("2043-06-15");
    QString solar;
    for (auto _ : state) {
        benchmark::DoNotOptimize((sunDate.*fn)(lunar, solar));
        benchmark::DoNotOptimize(solar);
    }
}
BENCHMARK_TEMPLATE(BM_LunarToSolar, &sunDate_::LunarToSolar)->Name("BM_LunarToSolar");
BENCHMARK_TEMPLATE(BM_LunarToSolar, &sunDate_::LunarToSolarByTableWalk)->Name("BM_LunarToSolarByTableWalk");

std::vector<QString> MonthlyDates()
{
    std::vector<QString> dates;
    for (QDate d(1882, 2, 15); d < QDate(2043, 12, 1); d = d.addMonths(1))
        dates.push_back(d.toString(QStringLiteral("yyyy-MM-dd")));
    return dates;
}

// Both directions over the range; items per second is conversions per second.
template<SolarFn toLunar, LunarFn toSolar>
void BM_RoundTripSweep(benchmark::State &state)
{
    const std::vector<QString> dates = MonthlyDates();
    QString lunar, solar;
    for (auto _ : state) {
        for (const QString &date : dates) {
            benchmark::DoNotOptimize((sunDate.*toLunar)(date, lunar));
            benchmark::DoNotOptimize((sunDate.*toSolar)(lunar, solar));
        }
    }
    state.SetItemsProcessed(state.iterations() * qint64(dates.size()) * 2);
}
BENCHMARK_TEMPLATE(BM_RoundTripSweep, &sunDate_::SolarToLunar, &sunDate_::LunarToSolar)->Name("BM_RoundTripSweep");
BENCHMARK_TEMPLATE(BM_RoundTripSweep, &sunDate_::SolarToLunarByTableWalk, &sunDate_::LunarToSolarByTableWalk)
    ->Name("BM_RoundTripSweepByTableWalk");

} // namespace
