#include "Undate.h"

#include <QChar>

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// Lengths of the codes of LunarYearTable.
constexpr int lunarMonthLength(std::uint8_t code)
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

// Days of a common year before month 1..12; [13] is the whole year.
constexpr int kDaysBeforeMonth[14] = {0, 0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};

constexpr std::uint8_t kLunarRows[sunDate_::kLunarYearCount][13] =
#include "LunarYearTable.inc"
    ;

// Where every lunar year and month starts, counted in days from lunar 1881-01-01 (= 0),
// computed from the table when the program is built.
struct LunarIndex
{
    int yearStart[sunDate_::kLunarYearCount + 1] = {};      // [count]: the day after the table
    int monthStart[sunDate_::kLunarYearCount][14] = {};     // within the year, per entry
    std::uint8_t monthOfEntry[sunDate_::kLunarYearCount][13] = {}; // regular month number
    std::uint8_t entryOfMonth[sunDate_::kLunarYearCount][13] = {}; // entry of regular month 1..12
};

constexpr LunarIndex buildLunarIndex()
{
    LunarIndex index;
    for (int row = 0; row < sunDate_::kLunarYearCount; ++row) {
        int days = 0;
        int month = 0;
        for (int i = 0; i < 13; ++i) {
            const std::uint8_t code = kLunarRows[row][i];
            if (code == 1 || code == 2)
                index.entryOfMonth[row][++month] = std::uint8_t(i);
            index.monthOfEntry[row][i] = std::uint8_t(month);
            index.monthStart[row][i] = days;
            days += lunarMonthLength(code);
        }
        index.monthStart[row][13] = days;
        index.yearStart[row + 1] = index.yearStart[row] + days;
    }
    return index;
}

constexpr LunarIndex kLunar = buildLunarIndex();

// The row of the lunar year holding day `offset` (0 = lunar 1881-01-01), by binary search.
int lunarRowOf(int offset)
{
    int lo = 0;
    int hi = sunDate_::kLunarYearCount - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (kLunar.yearStart[mid] <= offset)
            lo = mid;
        else
            hi = mid - 1;
    }
    return lo;
}

// Gregorian year, month and day of a day number (DayNumber's count, 0001-01-01 = 1).
void civilFromDayNumber(int dayNumber, int &year, int &month, int &day)
{
    // Days counted from 0000-03-01 (= 0), so that the leap day ends each 4-, 100- and
    // 400-year cycle.
    const int z = dayNumber + 305;
    const int era = z / 146097;
    const int doe = z - era * 146097;
    const int yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int mp = (5 * doy + 2) / 153;
    day = doy - (153 * mp + 2) / 5 + 1;
    month = mp < 10 ? mp + 3 : mp - 9;
    year = yoe + era * 400 + (month <= 2 ? 1 : 0);
}

// Reads exactly four, two and two digits around two separators; false for another shape.
bool readIsoShape(const QString &text, QChar sep, int &year, int &month, int &day)
{
    if (text.size() != 10)
        return false;
    const QChar *p = text.constData();
    if (p[4] != sep || p[7] != sep)
        return false;
    int digits[8];
    static constexpr int kAt[8] = {0, 1, 2, 3, 5, 6, 8, 9};
    for (int i = 0; i < 8; ++i) {
        const char16_t c = p[kAt[i]].unicode();
        if (c < u'0' || c > u'9')
            return false;
        digits[i] = c - u'0';
    }
    year = digits[0] * 1000 + digits[1] * 100 + digits[2] * 10 + digits[3];
    month = digits[4] * 10 + digits[5];
    day = digits[6] * 10 + digits[7];
    return true;
}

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
    // A date holds at most 19 digits; longer runs are cut.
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
    const int m = month < 1 ? 1 : month > 13 ? 13 : month;
    n += kDaysBeforeMonth[m] + (m > 2 && IsLeapYear(year) ? 1 : 0);
    return n + day;
}

bool sunDate_::ReadFullDate(const QString &text, int &year, int &month, int &day) const
{
    if (readIsoShape(text, Separator(), year, month, day)) {
        // The rule IsValidDate applies, including a lunar February 29 of any year.
        if (year < 1 || month < 1 || month > 12 || day < 1)
            return false;
        return day <= DaysInMonth(year, month) || (month == 2 && day == 29);
    }
    QString normalised = text;
    if (!IsValidDate(normalised))
        return false;
    DateRecord date;
    if (!ParseFullDate(normalised, date))
        return false;
    year = date.year;
    month = date.month;
    day = date.day;
    return true;
}

void sunDate_::WriteDate(QString &out, int year, int month, int day) const
{
    if (year < 0 || year > 9999)
        year = 0; // never within the table's range; keeps the four digits
    out.resize(10);
    QChar *p = out.data();
    p[0] = QLatin1Char(char('0' + year / 1000));
    p[1] = QLatin1Char(char('0' + year / 100 % 10));
    p[2] = QLatin1Char(char('0' + year / 10 % 10));
    p[3] = QLatin1Char(char('0' + year % 10));
    p[4] = Separator();
    p[5] = QLatin1Char(char('0' + month / 10));
    p[6] = QLatin1Char(char('0' + month % 10));
    p[7] = Separator();
    p[8] = QLatin1Char(char('0' + day / 10));
    p[9] = QLatin1Char(char('0' + day % 10));
}

int sunDate_::SolarToLunar(const QString &solar, QString &lunar) const
{
    int year = 0, month = 0, day = 0;
    if (!ReadFullDate(solar, year, month, day))
        return 0;
    static const int kFirst = DayNumber(1882, 1, 1);
    static const int kLast = DayNumber(2044, 1, 29);
    const int dayNumber = DayNumber(year, month, day);
    if (dayNumber < kFirst || dayNumber > kLast)
        return -1;

    const int offset = dayNumber - kLunarEpochDayNumber;
    const int row = lunarRowOf(offset);
    const int inYear = offset - kLunar.yearStart[row];
    const int *starts = kLunar.monthStart[row];
    int entry = 0;
    while (entry < 12 && starts[entry + 1] <= inYear)
        ++entry;
    WriteDate(lunar, kFirstLunarYear + row, kLunar.monthOfEntry[row][entry], inYear - starts[entry] + 1);
    return 1;
}

bool sunDate_::LunarToSolar(const QString &lunar, QString &solar) const
{
    int year = 0, month = 0, day = 0;
    if (!ReadFullDate(lunar, year, month, day))
        return false;
    if (year < 1882 || year > kLastLunarYear || month < 1 || month > 12 || day < 1)
        return false;

    const int row = year - kFirstLunarYear;
    const std::uint8_t(&codes)[13] = LunarYearTable[row];
    // The leap month wins when it follows month m directly and the day fits.
    const bool inLeap = codes[12] != 0 && isLeapCode(codes[month]) && day <= lunarMonthLength(codes[month]);
    const int entry = kLunar.entryOfMonth[row][month];
    const int regularLength = lunarMonthLength(codes[entry]);
    if (!inLeap && day > regularLength)
        return false;

    const int offset = kLunar.yearStart[row] + kLunar.monthStart[row][entry] + (inLeap ? regularLength : 0) + day - 1;
    int solarYear = 0, solarMonth = 0, solarDay = 0;
    civilFromDayNumber(kLunarEpochDayNumber + offset, solarYear, solarMonth, solarDay);
    WriteDate(solar, solarYear, solarMonth, solarDay);
    return true;
}

int sunDate_::SolarToLunarByTableWalk(const QString &solar, QString &lunar) const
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

bool sunDate_::LunarToSolarByTableWalk(const QString &lunar, QString &solar) const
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
