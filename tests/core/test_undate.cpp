// Tests of unit Undate: the lunar month table, the solar/lunar converters and
// the date-text helpers.
#include "core/date/Undate.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

using Row = std::array<int, 13>;

// Copies one table row into an array that can be compared and iterated. The year is turned into an
// index without a check, so it must lie within kFirstLunarYear to kLastLunarYear.
Row tableRow(int lunarYear)
{
    Row row{};
    for (int i = 0; i < 13; ++i)
        row[static_cast<std::size_t>(i)] = sunDate_::LunarYearTable[lunarYear - sunDate_::kFirstLunarYear][i];
    return row;
}

// Length of a month from its table code: 1 and 2 are regular months of 29 and 30 days, 3 and 4
// leap months of 29 and 30 days, and 0 fills the unused thirteenth place of a year without a leap
// month.
int codeDays(int code)
{
    return code == 0 ? 0 : (code == 1 || code == 3) ? 29 : 30;
}

// Google Test prints a std::string as readable text, so failed comparisons show the dates
// themselves.
std::string str(const QString &s)
{
    return s.toStdString();
}

// ---------------------------------------------------------------- the table

TEST(LunarYearTable, ReferenceRowsByteForByte)
{
    // Entries stand in calendar order, with the leap month right after the month whose number it
    // repeats. In 2020 the 3 at index 4 follows four regular entries, so it is a leap 4th month of
    // 29 days, and month 5 moves to index 5.
    const std::vector<std::pair<int, Row>> rows = {
        {1881, {1, 2, 1, 2, 1, 2, 2, 3, 2, 2, 1, 2, 1}},
        {1947, {2, 2, 3, 1, 2, 1, 1, 2, 1, 2, 1, 2, 2}},
        {1984, {2, 1, 2, 2, 1, 1, 2, 1, 1, 2, 3, 2, 2}},
        {2000, {2, 2, 1, 1, 2, 1, 1, 2, 1, 2, 2, 1, 0}},
        {2020, {2, 1, 2, 2, 3, 2, 1, 1, 2, 1, 2, 1, 2}},
        {2023, {1, 2, 3, 2, 1, 2, 1, 2, 2, 1, 2, 1, 2}},
        {2043, {1, 2, 1, 1, 2, 1, 1, 2, 2, 1, 2, 2, 0}},
    };
    for (const auto &[year, expected] : rows)
        EXPECT_EQ(tableRow(year), expected) << "lunar year " << year;
}

TEST(LunarYearTable, CodeCountsAndThirtyDayLeapYears)
{
    std::array<int, 5> counts{};
    std::vector<int> leap30;
    for (int y = sunDate_::kFirstLunarYear; y <= sunDate_::kLastLunarYear; ++y) {
        for (int code : tableRow(y)) {
            // Both bounds are asserted before the code is used as an index into counts.
            ASSERT_GE(code, 0);
            ASSERT_LE(code, 4);
            ++counts[static_cast<std::size_t>(code)];
            if (code == 4)
                leap30.push_back(y);
        }
    }
    EXPECT_EQ(sunDate_::kLunarYearCount, 163);
    // The counts check each other: together they make 163 * 13 = 2119 entries, and 163 - 103 = 60
    // years have a leap month, which are the 49 short and 11 long ones below.
    EXPECT_EQ(counts[0], 103);
    EXPECT_EQ(counts[1], 897);
    EXPECT_EQ(counts[2], 1059);
    EXPECT_EQ(counts[3], 49);
    EXPECT_EQ(counts[4], 11);
    // The years are gathered in ascending order, so the list can be compared as a whole.
    EXPECT_EQ(leap30, (std::vector<int>{1906, 1933, 1936, 1938, 1941, 1944, 1952, 1955, 1979, 2012, 2036}));
}

// Every row is either 12 months and a 0, or 13 months with exactly one leap
// month that follows a regular month; the years are 354 to 385 days long.
TEST(LunarYearTable, RowShape)
{
    for (int y = sunDate_::kFirstLunarYear; y <= sunDate_::kLastLunarYear; ++y) {
        const Row row = tableRow(y);
        int leaps = 0;
        int zeros = 0;
        for (std::size_t i = 0; i < 13; ++i) {
            leaps += (row[i] == 3 || row[i] == 4) ? 1 : 0;
            zeros += row[i] == 0 ? 1 : 0;
        }
        SCOPED_TRACE("lunar year " + std::to_string(y));
        EXPECT_LE(leaps, 1);
        // A leap month fills the thirteenth place, so a row has either a leap month or a zero, not
        // both and not neither.
        EXPECT_EQ(zeros, 1 - leaps);
        if (zeros == 1) {
            // The zero may stand nowhere but at the end; earlier it would shift the months behind
            // it.
            EXPECT_EQ(row[12], 0);
        }
        // A leap month takes the number of the month before it, so it cannot open a year.
        EXPECT_NE(row[0], 3);
        EXPECT_NE(row[0], 4);
        int days = 0;
        for (int code : row)
            days += codeDays(code);
        EXPECT_GE(days, 354);
        EXPECT_LE(days, 385);
    }
}

// Lunar 1881-01-01 is solar 1881-01-30 (day number 686686) and the table's
// days end exactly on solar 2044-01-29, the last day of lunar 2043.
TEST(LunarYearTable, SpansLunar1881To2043)
{
    // Day numbers count from 1 on 0001-01-01. The epoch constant is tied to a known calendar day
    // here, because the lunar day counts are added to it.
    EXPECT_EQ(sunDate_::DayNumber(1881, 1, 30), 686686);
    EXPECT_EQ(sunDate_::kLunarEpochDayNumber, 686686);
    EXPECT_EQ(sunDate_::DayNumber(1, 1, 1), 1);
    // The difference is 2 because 2000 has a February 29, the 400-year exception to the century
    // rule.
    EXPECT_EQ(sunDate_::DayNumber(2000, 3, 1) - sunDate_::DayNumber(2000, 2, 28), 2);

    int total = 0;
    for (int y = sunDate_::kFirstLunarYear; y <= sunDate_::kLastLunarYear; ++y)
        for (int code : tableRow(y))
            total += codeDays(code);
    // Agrees with the code counts above: (897 + 49) * 29 + (1059 + 11) * 30 = 27434 + 32100 =
    // 59534.
    EXPECT_EQ(total, 59534);
    // The epoch is itself the first day of the table, hence the minus one for the last day.
    EXPECT_EQ(686686 + total - 1, sunDate_::DayNumber(2044, 1, 29));

    QString out;
    EXPECT_EQ(sunDate.SolarToLunar(QStringLiteral("2044-01-29"), out), 1);
    EXPECT_EQ(str(out), "2043-12-30");
    EXPECT_TRUE(sunDate.LunarToSolar(QStringLiteral("2043-12-30"), out));
    EXPECT_EQ(str(out), "2044-01-29");
}

// ---------------------------------------------------------------- conversions

struct ConversionCase
{
    const char *input;
    const char *expected;
    const char *why;
};

TEST(SolarToLunar, KnownDays)
{
    // The output does not mark leap months. In 2020 solar May 22 and June 20 are 29 days apart in
    // two different months, yet both lie in a lunar month numbered 4.
    const ConversionCase cases[] = {
        {"2020-01-25", "2020-01-01", "new year 2020"},
        {"2023-09-29", "2023-08-15", "chuseok 2023"},
        {"1984-02-02", "1984-01-01", "new year 1984"},
        {"1882-01-01", "1881-11-12", "first supported solar day"},
        {"2020-06-20", "2020-04-29", "last day of the leap 4th month, no leap mark"},
        {"2020-06-21", "2020-05-01", "the month after the leap month"},
        {"2020-12-31", "2020-11-17", "year end"},
        {"1947-12-31", "1947-11-20", "year end 1947"},
        {"1948-01-01", "1947-11-21", "new solar year inside a lunar year"},
        {"2044-01-29", "2043-12-30", "last day of the table"},
        {"1900-01-31", "1900-01-01", "new year 1900"},
        {"2024-02-10", "2024-01-01", "new year 2024"},
        {"2043-02-10", "2043-01-01", "new year of the last table year"},
        {"2012-05-20", "2012-03-30", "day 30 of the 30-day leap 3rd month"},
        {"23.3.4", "2023-02-13", "free-form input is normalised first"},
        {"20230304", "2023-02-13", "bare digits"},
        {"230304", "2023-02-13", "six digits are 20yy"},
    };
    for (const auto &c : cases) {
        QString lunar;
        // SolarToLunar answers with three values, so success is compared with 1; a plain truth
        // test would also accept the -1 for an unsupported date.
        EXPECT_EQ(sunDate.SolarToLunar(QString::fromLatin1(c.input), lunar), 1) << c.input << ": " << c.why;
        EXPECT_EQ(str(lunar), c.expected) << c.input << ": " << c.why;
    }
}

TEST(LunarToSolar, KnownDays)
{
    // Lunar 2020 starts on January 25, and its months 1 to 4 have 30, 29, 30 and 30 days. Day 15
    // of the leap 4th month is thus 119 + 14 = 133 days later, on June 6. Day 30 does not fit the
    // 29-day leap month, so the regular month gives 89 + 29 = 118 days, May 22.
    const ConversionCase cases[] = {
        {"2020-04-15", "2020-06-06", "leap 4th month follows and day fits: leap month wins"},
        {"2020-04-30", "2020-05-22", "day 30 does not fit the 29-day leap month: regular month"},
        {"2023-02-01", "2023-03-22", "leap 2nd month wins"},
        {"2023-01-01", "2023-01-22", "new year 2023"},
        {"2020-11-17", "2020-12-31", "year end"},
        {"1947-11-20", "1947-12-31", "last solar day of 1947"},
        {"1947-11-21", "1948-01-01", "first solar day of 1948"},
        {"1882-01-01", "1882-02-18", "first supported lunar year"},
        {"2043-12-30", "2044-01-29", "last day of the table"},
        {"2023-08-15", "2023-09-29", "chuseok 2023"},
        {"2020-05-01", "2020-06-21", "the month right after the leap month counts it"},
        {"1884-06-01", "1884-07-22", "the month right after the leap 5th month counts it"},
        {"2012-03-01", "2012-04-21", "30-day leap 3rd month wins"},
        {"2012-03-30", "2012-05-20", "day 30 fits the 30-day leap month"},
        {"1955-03-30", "1955-05-21", "regular 3rd month has 29 days, but the 30-day leap month takes day 30"},
    };
    for (const auto &c : cases) {
        QString solar;
        EXPECT_TRUE(sunDate.LunarToSolar(QString::fromLatin1(c.input), solar)) << c.input << ": " << c.why;
        EXPECT_EQ(str(solar), c.expected) << c.input << ": " << c.why;
    }
}

TEST(SolarToLunar, RefusalsLeaveTheOutputAlone)
{
    const struct
    {
        const char *input;
        // 0 means the text is not accepted as a date, -1 that it is a date outside the supported
        // range.
        int expected;
        const char *why;
    } cases[] = {
        {"2044-01-30", -1, "after the table"},
        {"1881-12-31", -1, "solar 1881 is not supported"},
        {"1700-01-01", -1, "far before the table"},
        {"9999-12-31", -1, "far after the table"},
        {"12/25", 0, "month-day text is no full date (must not convert today)"},
        {"12-25", 0, "month-day text with the separator"},
        {"2002-29-05", 0, "month 29 (contains 02-29)"},
        {"1902-29-01", 0, "month 29 (contains 02-29)"},
        {"2023-13-01", 0, "month 13"},
        {"2023-04-31", 0, "April 31"},
        {"2023-02-30", 0, "February 30"},
        {"", 0, "empty"},
        {"hello", 0, "no digits"},
        {"2023034", 0, "seven digits"},
    };
    for (const auto &c : cases) {
        // A preset text shows that a refusal does not write to the output, not even an empty
        // string.
        QString lunar = QStringLiteral("untouched");
        EXPECT_EQ(sunDate.SolarToLunar(QString::fromLatin1(c.input), lunar), c.expected) << c.input << ": " << c.why;
        EXPECT_EQ(str(lunar), "untouched") << c.input;
    }
}

TEST(LunarToSolar, RefusalsLeaveTheOutputAlone)
{
    // Some of these are valid solar dates and so pass the text check: 2020-05-31 and 2020-06-30
    // can be refused only by the month lengths in the table.
    const struct
    {
        const char *input;
        const char *why;
    } cases[] = {
        {"2044-01-01", "after the table"},
        {"1881-05-05", "lunar 1881 is not supported"},
        {"1881-12-30", "lunar 1881 is not supported"},
        {"12/25", "month-day text is no full date (must not convert today)"},
        {"2002-29-05", "month 29 would index past the row"},
        {"1902-29-01", "month 29 would index past the row"},
        {"2023-13-01", "month 13"},
        {"2020-06-30", "lunar 2020-06 has 29 days and no leap month follows it"},
        {"2000-12-30", "lunar 2000-12 has 29 days"},
        {"2020-05-31", "day 31"},
        {"", "empty"},
    };
    for (const auto &c : cases) {
        // This direction returns a plain yes or no, so a bad text and a year outside the range
        // look the same to the caller.
        QString solar = QStringLiteral("untouched");
        EXPECT_FALSE(sunDate.LunarToSolar(QString::fromLatin1(c.input), solar)) << c.input << ": " << c.why;
        EXPECT_EQ(str(solar), "untouched") << c.input;
    }
}

// A lunar February 29 passes validation although no solar year has it every
// year; lunar month 2 of 2000 has 30 days.
TEST(LunarToSolar, LunarFebruary29And30)
{
    // Reused for both conversions; the second must overwrite what the first left.
    QString solar;
    EXPECT_TRUE(sunDate.LunarToSolar(QStringLiteral("2023-02-29"), solar));
    // Lunar 2023: a leap 2nd month of 29 days follows month 2, so day 29 is
    // taken in the leap month: new year 2023-01-22 + 29 + 30 + 28 days.
    EXPECT_EQ(str(solar), "2023-04-19");
    // Lunar 2000 has no leap month and starts on solar 2000-02-05. Its first month has 30 days, so
    // day 29 of month 2 is 30 + 28 = 58 days later, on April 3.
    EXPECT_TRUE(sunDate.LunarToSolar(QStringLiteral("2000-02-29"), solar));
    EXPECT_EQ(str(solar), "2000-04-03");
}

// Every solar day of the range: consecutive days step through the lunar
// calendar one day at a time, and converting back (from lunar 1882 on) lands
// on the same day, or,
// for a day of a regular month followed by its leap month that also fits the
// leap month, on the leap month's day of the same number (the leap month wins).
TEST(Conversion, EverySolarDayOfTheRange)
{
    // Solar 1882 starts in the middle of lunar 1881, and the last day is the end of lunar 2043, so
    // the walk crosses 162 lunar new years.
    const QDate first(1882, 1, 1);
    const QDate last(2044, 1, 29);
    QString previous;
    int shifted = 0;
    int newYears = 0;
    int february30 = 0;
    for (QDate d = first; d <= last; d = d.addDays(1)) {
        const QString solar = d.toString(QStringLiteral("yyyy-MM-dd"));
        QString lunar;
        ASSERT_EQ(sunDate.SolarToLunar(solar, lunar), 1) << str(solar);
        // The result has the fixed form yyyy-mm-dd, so the parts are cut out by position.
        const int ly = lunar.left(4).toInt();
        const int lm = lunar.mid(5, 2).toInt();
        const int ld = lunar.mid(8, 2).toInt();

        // The first day has no predecessor to compare with.
        if (!previous.isEmpty()) {
            const int py = previous.left(4).toInt();
            const int pm = previous.mid(5, 2).toInt();
            const int pd = previous.mid(8, 2).toInt();
            const bool nextDay = ly == py && lm == pm && ld == pd + 1;
            // A month may end after day 29 or 30. The next one has the following number, or the
            // same number when a leap month begins, or is month 1 of the next year after month 12.
            const bool newMonth = ld == 1 && pd >= 29
                                  && ((ly == py && (lm == pm + 1 || lm == pm)) || (ly == py + 1 && lm == 1 && pm == 12));
            ASSERT_TRUE(nextDay || newMonth) << str(previous) << " -> " << str(lunar) << " at " << str(solar);
            // Counts steps into a new lunar year; the check above has already limited a change of
            // year to the following one.
            if (ly != py)
                ++newYears;
        }
        previous = lunar;

        QString back;
        if (ly == 1881) {
            // Solar 1882 begins in lunar 1881, whose dates are not converted back.
            ASSERT_FALSE(sunDate.LunarToSolar(lunar, back)) << str(lunar);
            continue;
        }
        if (lm == 2 && ld == 30) {
            // Validation knows only solar dates plus February 29, so the 30th
            // of a 30-day lunar 2nd month cannot be entered or converted back.
            ASSERT_FALSE(sunDate.LunarToSolar(lunar, back)) << str(lunar);
            ++february30;
            continue;
        }
        ASSERT_TRUE(sunDate.LunarToSolar(lunar, back)) << str(lunar);
        const QDate backDate = QDate::fromString(back, QStringLiteral("yyyy-MM-dd"));
        // The usual case: the round trip came back to the starting day. What follows deals with
        // days that moved into the leap month.
        if (backDate == d)
            continue;
        // Only a regular month with a leap month right after it may move.
        const Row row = tableRow(ly);
        // lm counts from 1, so index lm is the entry after regular month lm, provided no leap
        // month came earlier in the row. That entry must be a leap month, and lm < 13 keeps the
        // index inside the row.
        ASSERT_TRUE(lm < 13 && (row[static_cast<std::size_t>(lm)] == 3 || row[static_cast<std::size_t>(lm)] == 4))
            << str(solar) << " -> " << str(lunar) << " -> " << str(back);
        // The leap month wins only if it has a day of this number.
        ASSERT_LE(ld, codeDays(row[static_cast<std::size_t>(lm)]));
        // The same day number one month later lies exactly the length of the regular month ahead,
        // so 29 or 30 days.
        const qint64 gap = d.daysTo(backDate);
        ASSERT_TRUE(gap == 29 || gap == 30) << str(solar) << " -> " << str(back);
        // Since the lunar text has no leap mark, the later day must give the same text again. This
        // proves that it really is the twin.
        QString again;
        ASSERT_EQ(sunDate.SolarToLunar(back, again), 1);
        ASSERT_EQ(again, lunar) << "the leap twin of " << str(solar);
        ++shifted;
    }
    EXPECT_EQ(newYears, 2043 - 1881);
    EXPECT_GT(february30, 0);
    // Each of the 60 leap months shadows the regular month before it, at most
    // on 30 days each; lunar 1881's leap month lies before solar 1882.
    EXPECT_GE(shifted, 59 * 29);
    EXPECT_LE(shifted, 59 * 30);
}

// The fast conversions (year found by binary search in day counts built from the table)
// must agree with the walk through the table on every input: every solar day of the range
// and a little beyond, every lunar year, month and day number 0..31 (valid or not), and the
// other text shapes the validation accepts.
TEST(Conversion, FastPathAgreesWithTheTableWalkEverywhere)
{
    // Both ways of one direction on one text: same result, same output (or none).
    auto agree = [](auto fast, auto walk, const QString &text) {
        // Both outputs start with the same marker, so a path that writes on refusal differs from
        // one that does not.
        QString fastOut = QStringLiteral("untouched");
        QString walkOut = fastOut;
        // The two conversions arrive as member function pointers, so one lambda serves both
        // directions, with an int result for one and a bool for the other.
        const auto fastResult = (sunDate.*fast)(text, fastOut);
        const auto walkResult = (sunDate.*walk)(text, walkOut);
        EXPECT_EQ(fastResult, walkResult) << str(text);
        EXPECT_EQ(fastOut, walkOut) << str(text);
        // The lambda returns a value, and ASSERT macros need a void function. It therefore reports
        // with EXPECT and returns the verdict, and the long loops stop at the first mismatch by
        // asserting on that.
        return fastResult == walkResult && fastOut == walkOut;
    };
    auto compareSolar = [&](const QString &solar) {
        return agree(&sunDate_::SolarToLunar, &sunDate_::SolarToLunarByTableWalk, solar);
    };
    auto compareLunar = [&](const QString &lunar) {
        return agree(&sunDate_::LunarToSolar, &sunDate_::LunarToSolarByTableWalk, lunar);
    };

    int converted = 0;
    // Starts a month before the first supported day and ends about a month after the last, so
    // refusals on both sides are compared as well.
    for (QDate d(1881, 12, 1); d <= QDate(2044, 3, 1); d = d.addDays(1)) {
        const QString solar = d.toString(QStringLiteral("yyyy-MM-dd"));
        ASSERT_TRUE(compareSolar(solar));
        QString lunar;
        if (sunDate.SolarToLunar(solar, lunar) == 1)
            ++converted;
    }
    // Both end days convert, hence the plus one. Agreement alone would not notice two paths that
    // refuse the same day.
    EXPECT_EQ(converted, QDate(1882, 1, 1).daysTo(QDate(2044, 1, 29)) + 1);

    int lunarConverted = 0;
    // 1880, 1881 and 2044 lie outside the supported lunar years, and months 0 and 13 and days 0
    // and 31 do not exist, so the loops cross each limit.
    for (int year = 1880; year <= 2044; ++year) {
        for (int month = 0; month <= 13; ++month) {
            for (int day = 0; day <= 31; ++day) {
                // Built as plain text because many of these combinations, such as month 0, could
                // not be held in a QDate.
                const QString lunar = QString::asprintf("%04d-%02d-%02d", year, month, day);
                ASSERT_TRUE(compareLunar(lunar));
                QString solar;
                if (sunDate.LunarToSolar(lunar, solar))
                    ++lunarConverted;
            }
        }
    }
    // A lower bound: the 162 lunar years 1882 to 2043 have at least 12 months of at least 29 days,
    // and the 30-day months push the count above it.
    EXPECT_GT(lunarConverted, 162 * 12 * 29);

    // Shapes other than "yyyy-mm-dd", and texts that are no date at all.
    const char *const others[] = {"20230304", "230304", "23.3.4", "2023/03/04", "1999-2-28", "2000-02-29",
                                  "2023-02-29", "2023-02-30", "0000-01-01", "2023-13-01", "2023-00-10",
                                  "12/25", "", "abcd-ef-gh", "2023-03-04 ", " 2023-03-04", "2023-3-04",
                                  "2043-12-30", "2044-01-29", "2044-01-30", "1882-01-01", "1881-12-31",
                                  "9999-12-31", "2023_03_04"};
    for (const char *text : others) {
        // The results need no check here, as a mismatch is already reported inside the helper and
        // the remaining texts should still run.
        compareSolar(QString::fromLatin1(text));
        compareLunar(QString::fromLatin1(text));
    }
}

// ---------------------------------------------------------------- validation

TEST(IsValidDate, NormalisesOrRefuses)
{
    const struct
    {
        const char *input;
        int valid;
        // The text is passed by reference and may be rewritten, so its final form is part of each
        // case. In the refused cases it stays as typed.
        const char *after;
    } cases[] = {
        {"12/25", 1, "12-25"},            // month-day: separator replaced, nothing checked
        {"13/45", 1, "13-45"},            // ... really nothing
        {"23.3.4", 1, "2023-03-04"},
        {"30.3.4", 1, "1930-03-04"},
        {"29.3.4", 1, "2029-03-04"},
        {"2023/3/4", 1, "2023-03-04"},
        {"2023-3-4", 1, "2023-03-04"},
        {"20230304", 1, "2023-03-04"},
        {"230304", 1, "23-03-04"},        // six bare digits keep the short form
        {"2024-02-29", 1, "2024-02-29"},
        {"2023-02-29", 1, "2023-02-29"},  // no solar date, but a lunar one
        {"20230229", 1, "20230229"},      // accepted and left as typed
        {"2023-13-01", 0, "2023-13-01"},
        {"2002-29-05", 0, "2002-29-05"},  // contains "02-29" but month is 29
        {"1902-29-01", 0, "1902-29-01"},
        {"2023-02-30", 0, "2023-02-30"},
        {"2023-04-31", 0, "2023-04-31"},
        {"2023-00-10", 0, "2023-00-10"},
        {"2023-01-00", 0, "2023-01-00"},
        {"2023034", 0, "2023034"},
        {"", 0, ""},
        {"abc", 0, "abc"},
    };
    for (const auto &c : cases) {
        // A fresh copy for each case, since the call can change it.
        QString text = QString::fromLatin1(c.input);
        EXPECT_EQ(sunDate.IsValidDate(text), c.valid) << c.input;
        EXPECT_EQ(str(text), c.after) << c.input;
    }
}

TEST(NormalizeDate, FreeFormToEightDigits)
{
    // Text with separators is split into parts: a two-digit year gets its century, a three-digit
    // one is padded to four places, and month and day are padded to two. "123.4.5" gives 0123, 04
    // and 05. Text of digits alone is not interpreted, so "123" passes through.
    const std::pair<const char *, const char *> cases[] = {
        {"20230304", "20230304"}, // digits only: unchanged
        {"123", "123"},
        {"23.3.4", "20230304"},
        {"30.3.4", "19300304"},
        {"29.3.4", "20290304"},
        {"99/12/31", "19991231"},
        {"2023/3/4", "20230304"},
        {"123.4.5", "01230405"},
        {"2023-03-04", "20230304"},
    };
    for (const auto &[in, out] : cases)
        EXPECT_EQ(str(sunDate_::NormalizeDate(QString::fromLatin1(in))), out) << in;
}

TEST(ParseDate, SixOrEightDigitsElseToday)
{
    // One record serves all calls, so each call must overwrite every part.
    sunDate_::DateRecord r;
    sunDate_::ParseDate(QStringLiteral("2023-03-04"), r);
    EXPECT_EQ(r.year, 2023);
    EXPECT_EQ(r.month, 3);
    EXPECT_EQ(r.day, 4);

    // Differs from NormalizeDate, which turns "99/12/31" into 1999. Here the dashes are dropped
    // first, and the six digits left get the fixed century.
    sunDate_::ParseDate(QStringLiteral("99-12-31"), r);
    EXPECT_EQ(r.year, 2099); // six digits always get "20"
    EXPECT_EQ(r.month, 12);
    EXPECT_EQ(r.day, 31);

    // Without separators these have four, five, nine and no digits, so none has the six or eight
    // that are needed. The result is today's date, with no sign of failure, so callers must check
    // the text beforehand.
    for (const char *notADate : {"12/25", "2023-3", "1.2.3.4.5.6.7.8.9", ""}) {
        // Today is read before and after the call, so the test also passes when midnight falls in
        // between.
        const QDate before = QDate::currentDate();
        sunDate_::ParseDate(QString::fromLatin1(notADate), r);
        const QDate after = QDate::currentDate();
        const QDate got(r.year, r.month, r.day);
        EXPECT_TRUE(got == before || got == after) << notADate;
    }
}

TEST(DateText, Helpers)
{
    // The length decides the split: six digits have a two-digit year, eight a four-digit one.
    EXPECT_EQ(str(sunDate.InsertSeparators(QStringLiteral("230304"))), "23-03-04");
    EXPECT_EQ(str(sunDate.InsertSeparators(QStringLiteral("20230304"))), "2023-03-04");
    EXPECT_EQ(str(sunDate.StripSeparators(QStringLiteral("2023-03-04"))), "20230304");
    // Only the unit's own separator is removed, so a text with slashes comes back unchanged.
    EXPECT_EQ(str(sunDate.StripSeparators(QStringLiteral("2023/03/04"))), "2023/03/04");
    EXPECT_EQ(str(sunDate.FormatDate(2020, 1, 25)), "2020-01-25");
    // The year is padded to four places, which keeps the parts at fixed positions.
    EXPECT_EQ(str(sunDate.FormatDate(987, 12, 5)), "0987-12-05");
    EXPECT_EQ(sunDate.Separator(), QLatin1Char('-'));
}

TEST(DateText, DaysInMonthAndLeapYears)
{
    // 1900 is divisible by 100 but not by 400, so its February has 28 days; 2000 is divisible by
    // 400 and has 29.
    EXPECT_EQ(sunDate.DaysInMonth(1900, 2), 28);
    EXPECT_EQ(sunDate.DaysInMonth(2000, 2), 29);
    EXPECT_EQ(sunDate.DaysInMonth(2024, 2), 29);
    EXPECT_EQ(sunDate.DaysInMonth(2023, 2), 28);
    EXPECT_EQ(sunDate.DaysInMonth(2023, 4), 30);
    EXPECT_EQ(sunDate.DaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 gives 0 days, so no day number can fit it.
    EXPECT_EQ(sunDate.DaysInMonth(2023, 13), 0);
    EXPECT_EQ(sunDate.DaysInMonth(2023, 0), 0);
    EXPECT_FALSE(sunDate_::IsLeapYear(1900));
    EXPECT_TRUE(sunDate_::IsLeapYear(2000));
    EXPECT_TRUE(sunDate_::IsLeapYear(2020));
    EXPECT_FALSE(sunDate_::IsLeapYear(2023));
}

} // namespace
