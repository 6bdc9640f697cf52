#include "Undate.h"

#include <QChar>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Lengths of the codes of LunarYearTable.
int lunarMonthLength(std::uint8_t code)
{
    switch (code) {
    case 1:
    case 3:
        return 29;
    case 2:
    case 4:
        return 30;
    default:
        return 0;
    }
}

bool isLeapCode(std::uint8_t code)
{
    return code == 3 || code == 4;
}

int lunarYearLength(const std::uint8_t (&row)[13])
{
    int days = 0;
    for (std::uint8_t code : row)
        days += lunarMonthLength(code);
    return days;
}

// Reads up to `maxDigits` digits from `pos` and then skips one character,
// whatever it is: the free-form dates users type ("23.3.4", "2023/3/4") have
// exactly one separator between the groups. `taken` receives the digit count.
int readGroup(const QString &text, qsizetype &pos, int maxDigits, int &taken)
{
    int value = 0;
    taken = 0;
    while (pos < text.size() && taken < maxDigits && isAsciiDigit(text.at(pos))) {
        value = value * 10 + (text.at(pos).unicode() - '0');
        ++pos;
        ++taken;
    }
    if (pos < text.size())
        ++pos;
    return value;
}

constexpr int kSolarMonthDays[13] = {0, 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};

} // namespace

const std::uint8_t sunDate_::LunarYearTable[sunDate_::kLunarYearCount][13] =
#include "LunarYearTable.inc"
    ;

constinit sunDate_ sunDate;

QString sunDate_::StripSeparators(const QString &text) const
{
    QString out = text;
    out.remove(Separator());
    return out;
}

QString sunDate_::InsertSeparators(const QString &digits) const
{
    const QChar sep = Separator();
    if (digits.size() == 6)
        return digits.left(2) + sep + digits.mid(2, 2) + sep + digits.mid(4, 2);
    return digits.left(4) + sep + digits.mid(4, 2) + sep + digits.mid(6, 2);
}

QString sunDate_::FormatDate(int year, int month, int day) const
{
    return QString::asprintf("%04d%c%02d%c%02d", year, m_separator, month, m_separator, day);
}

QString sunDate_::NormalizeDate(const QString &text)
{
    bool digitsOnly = true;
    for (QChar c : text) {
        if (!isAsciiDigit(c)) {
            digitsOnly = false;
            break;
        }
    }
    if (digitsOnly)
        return text;

    qsizetype pos = 0;
    int yearDigits = 0;
    int ignored = 0;
    const int year = readGroup(text, pos, 4, yearDigits);
    const int month = readGroup(text, pos, 2, ignored);
    const int day = readGroup(text, pos, 2, ignored);

    if (yearDigits <= 2) {
        // A two-digit year below 30 is of this century, from 30 on of the last
        // (29 -> 2029, 30 -> 1930); an empty year group counts as 0.
        return QString::asprintf(year < 30 ? "20%02d%02d%02d" : "19%02d%02d%02d", year, month, day);
    }
    return QString::asprintf("%04d%02d%02d", year, month, day);
}

void sunDate_::ParseDate(const QString &text, DateRecord &out)
{
    // The digit buffer of the original held 19 digits; longer runs are cut.
    QString digits;
    for (QChar c : text) {
        if (digits.size() >= 19)
            break;
        if (isAsciiDigit(c))
            digits.append(c);
    }
    if (digits.size() == 6)
        digits.prepend(QLatin1String("20"));
    if (digits.size() != 8) {
        const QDate today = QDate::currentDate();
        out.year = today.year();
        out.month = static_cast<std::uint8_t>(today.month());
        out.day = static_cast<std::uint8_t>(today.day());
        return;
    }
    out.year = digits.left(4).toInt();
    out.month = static_cast<std::uint8_t>(digits.mid(4, 2).toInt());
    out.day = static_cast<std::uint8_t>(digits.mid(6, 2).toInt());
}

bool sunDate_::ParseFullDate(const QString &text, DateRecord &out)
{
    qsizetype digits = 0;
    for (QChar c : text) {
        if (isAsciiDigit(c))
            ++digits;
    }
    if (digits != 6 && digits != 8)
        return false;
    ParseDate(text, out);
    return true;
}

bool sunDate_::SplitSeparated(const QString &text, int &year, int &month, int &day) const
{
    const qsizetype yearLen = text.size() - 6;
    if (yearLen != 2 && yearLen != 4)
        return false;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const bool sepPos = i == yearLen || i == yearLen + 3;
        if (sepPos ? text.at(i) != Separator() : !isAsciiDigit(text.at(i)))
            return false;
    }
    year = text.left(yearLen).toInt();
    if (yearLen == 2)
        year += 2000;
    month = text.mid(yearLen + 1, 2).toInt();
    day = text.mid(yearLen + 4, 2).toInt();
    return true;
}

int sunDate_::IsValidDate(QString &text) const
{
    if (text.size() == 5 && !isAsciiDigit(text.at(2))) {
        text[2] = Separator();
        return 1;
    }

    const QString normalised = InsertSeparators(NormalizeDate(text));
    int year = 0;
    int month = 0;
    int day = 0;
    if (!SplitSeparated(normalised, year, month, day))
        return 0;
    if (year >= 1 && month >= 1 && month <= 12 && day >= 1 && day <= DaysInMonth(year, month)) {
        text = normalised;
        return 1;
    }
    // February 29 of a common year: no solar date, but a lunar one may have it.
    // Only the real month 2 day 29 passes, so "2002-29-05" stays invalid.
    return (month == 2 && day == 29 && year >= 1) ? 1 : 0;
}

bool sunDate_::IsLeapYear(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int sunDate_::DaysInMonth(int year, int month) const
{
    if (month == 2)
        return IsLeapYear(year) ? 29 : 28;
    if (month < 1 || month > 12)
        return 0;
    return m_monthDays[static_cast<std::size_t>(month)];
}

int sunDate_::DayNumber(int year, int month, int day)
{
    const int y = year - 1;
    int n = 365 * y + y / 4 - y / 100 + y / 400;
    for (int m = 1; m < month && m <= 12; ++m)
        n += (m == 2 && IsLeapYear(year)) ? 29 : kSolarMonthDays[m];
    return n + day;
}

int sunDate_::SolarToLunar(const QString &solar, QString &lunar) const
{
    QString text = solar;
    if (!IsValidDate(text))
        return 0;
    DateRecord date;
    if (!ParseFullDate(text, date))
        return 0;

    const int dayNumber = DayNumber(date.year, date.month, date.day);
    if (dayNumber < DayNumber(1882, 1, 1) || dayNumber > DayNumber(2044, 1, 29))
        return -1;

    // Position of the day counted from lunar 1881-01-01 = 1.
    int remaining = dayNumber - kLunarEpochDayNumber + 1;
    int row = 0;
    while (row < kLunarYearCount - 1 && remaining > lunarYearLength(LunarYearTable[row])) {
        remaining -= lunarYearLength(LunarYearTable[row]);
        ++row;
    }

    const std::uint8_t(&codes)[13] = LunarYearTable[row];
    const int entries = codes[12] == 0 ? 12 : 13;
    int month = 0;
    for (int i = 0; i < entries; ++i) {
        if (!isLeapCode(codes[i]))
            ++month;
        const int length = lunarMonthLength(codes[i]);
        if (length >= remaining)
            break;
        remaining -= length;
    }

    lunar = FormatDate(kFirstLunarYear + row, month, remaining);
    return 1;
}

bool sunDate_::LunarToSolar(const QString &lunar, QString &solar) const
{
    QString text = lunar;
    if (!IsValidDate(text))
        return false;
    DateRecord date;
    if (!ParseFullDate(text, date))
        return false;

    const int year = date.year;
    const int month = date.month;
    const int day = date.day;
    if (year < 1882 || year > kLastLunarYear || month < 1 || month > 12 || day < 1)
        return false;

    const std::uint8_t(&codes)[13] = LunarYearTable[year - kFirstLunarYear];

    // The leap month wins when it follows month m directly and the day fits.
    const bool inLeap = codes[12] != 0 && isLeapCode(codes[month])
                        && day <= lunarMonthLength(codes[month]);

    // Days of the lunar years 1881 .. y-1.
    int s = 0;
    for (int row = 0; row < year - kFirstLunarYear; ++row)
        s += lunarYearLength(LunarYearTable[row]);

    // Walk to the entry of regular month m, adding the months before it; a
    // leap month passed on the way (also one directly before month m) pushes
    // that entry one position further.
    int target = 0;
    for (int regular = 0;; ++target) {
        if (!isLeapCode(codes[target]) && ++regular == month)
            break;
        s += lunarMonthLength(codes[target]);
    }
    const int regularLength = lunarMonthLength(codes[target]);
    if (inLeap)
        s += regularLength;
    else if (day > regularLength)
        return false;

    // Position counted from solar 1881-01-01 = 1 (lunar 1881-01-01 is its 30th day).
    s += day + 29;

    int solarYear = 1881;
    for (;;) {
        const int yearLength = IsLeapYear(solarYear) ? 366 : 365;
        if (s <= yearLength)
            break;
        s -= yearLength;
        ++solarYear;
    }
    int solarMonth = 1;
    while (s > DaysInMonth(solarYear, solarMonth)) {
        s -= DaysInMonth(solarYear, solarMonth);
        ++solarMonth;
    }

    solar = FormatDate(solarYear, solarMonth, s);
    return true;
}
