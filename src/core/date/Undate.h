// Unit Undate: date-text helpers and the converter between the solar
// (Gregorian) calendar and the Korean lunisolar calendar.
//
// Texts are returned by value, so results never alias each other. Nothing in this
// unit needs a QApplication.
#pragma once

#include <QDate>
#include <QString>

#include <array>
#include <cstdint>

class sunDate_
{
public:
    // Year, month and day as the operations pass them between each other.
    struct DateRecord
    {
        std::int32_t year = 0;
        std::uint8_t month = 0;
        std::uint8_t day = 0;
    };

    // LunarYearTable: one row per lunar year kFirstLunarYear .. kLastLunarYear,
    // 13 month codes each: 0 no month (position 13 of a 12-month year), 1 = 29
    // days, 2 = 30 days, 3 = leap month of 29 days, 4 = leap month of 30 days.
    // A leap month stands directly after the regular month it repeats.
    static constexpr int kFirstLunarYear = 1881;
    static constexpr int kLastLunarYear = 2043;
    static constexpr int kLunarYearCount = kLastLunarYear - kFirstLunarYear + 1;
    static const std::uint8_t LunarYearTable[kLunarYearCount][13];

    // Day number of solar 1881-01-30, which is lunar 1881-01-01.
    static constexpr int kLunarEpochDayNumber = 686686;

    // Constant-initialised, so the global instance is usable from any other
    // unit's static initialisation.
    constexpr sunDate_() noexcept = default;

    // Every occurrence of the separator removed.
    QString StripSeparators(const QString &text) const;
    // "yymmdd" -> "yy-mm-dd"; any other text is read as "yyyymmdd" (4, 2 and 2
    // characters) -> "yyyy-mm-dd". Also used for backup file date stamps.
    QString InsertSeparators(const QString &digits) const;
    // "%04d-%02d-%02d" with the separator.
    QString FormatDate(int year, int month, int day) const;

    // Free-form date text -> eight digits "yyyymmdd". A text of digits only is
    // returned unchanged. Otherwise three digit groups (year up to 4 digits,
    // month and day up to 2) each end with one skipped character; a one- or
    // two-digit year below 30 is 20xx, from 30 on 19xx.
    static QString NormalizeDate(const QString &text);

    // Keeps the digits of the text (at most 19): 8 digits are "yyyymmdd", 6
    // digits get "20" in front. Any other count yields today's date.
    static void ParseDate(const QString &text, DateRecord &out);

    // 1 when the text is a date, else 0. A five-character text whose third
    // character is no digit is a month-day ("12/25" becomes "12-25"). Anything
    // else is normalised; a real date rewrites the text to "yyyy-mm-dd" (or
    // "yy-mm-dd" for six bare digits). February 29 of a common year is still
    // accepted, unchanged, because a lunar date may have it.
    int IsValidDate(QString &text) const;

    static bool IsLeapYear(int year);
    // Days of solar month 1..12 (February by IsLeapYear); 0 for other months.
    int DaysInMonth(int year, int month) const;

    // Count of days from solar 0001-01-01 (= 1), proleptic Gregorian. The
    // day is added as given, so February 29 of a common year counts as March 1.
    static int DayNumber(int year, int month, int day);

    // Solar "yyyy-mm-dd" -> lunar "yyyy-mm-dd" in `lunar` (no leap mark: a day
    // of a leap month carries the number of the month it repeats).
    // 1 success; 0 no valid full date; -1 outside solar 1882-01-01..2044-01-29.
    // `lunar` is left untouched unless the result is 1.
    int SolarToLunar(const QString &solar, QString &lunar) const;

    // Lunar "yyyy-mm-dd" (years 1882..2043) -> solar "yyyy-mm-dd" in `solar`.
    // When a leap month follows month m and the day fits into it, the leap
    // month is taken. False, with `solar` untouched, for a text that is no
    // valid full date, a year out of range or a day beyond its month.
    bool LunarToSolar(const QString &lunar, QString &solar) const;

    // The same two conversions done by walking the table from its first row, month code
    // by month code. Slow; the fast ones above are checked against them on every day.
    int SolarToLunarByTableWalk(const QString &solar, QString &lunar) const;
    bool LunarToSolarByTableWalk(const QString &lunar, QString &solar) const;

    QChar Separator() const { return QChar(m_separator); }

private:
    // A full date of either calendar as the conversions accept it: "yyyy-mm-dd" read
    // directly, any other text through IsValidDate. False for no valid full date.
    bool ReadFullDate(const QString &text, int &year, int &month, int &day) const;
    // "yyyy-mm-dd" into `out`, reusing its buffer.
    void WriteDate(QString &out, int year, int month, int day) const;
    // Reads a validated text as a full date; false when ParseDate would have
    // to fall back to today (month-day texts and the like).
    static bool ParseFullDate(const QString &text, DateRecord &out);
    // Reads "yyyy-mm-dd" or "yy-mm-dd" (two-digit years are 20xx, as ParseDate
    // reads six digits); false when the text has another shape.
    bool SplitSeparated(const QString &text, int &year, int &month, int &day) const;

    std::array<std::int32_t, 13> m_monthDays{0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    char m_separator = '-';
};

// The one instance every caller uses.
extern sunDate_ sunDate;
