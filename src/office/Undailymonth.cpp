/*
 * Builds the content of a month calendar: date steps and key moves for navigation, the grid of day
 * numbers, and the items shown in each day's cell. LoadMonth runs four loaders over one MonthCells
 * object; each one selects its rows, works out the day and hands the item to MonthCells::Add,
 * which refuses days the month lacks. Three of the loaders also set the per-day marks that HasMark
 * reads. BuildMonthGrid then sorts a copy of the cells and lays them out as table rows, so it
 * belongs after the loading. Lunar dates are handled by converting each solar day of the month
 * once, in LunarDaysOf.
 */
#include "office/Undailymonth.h"

#include "core/data/Undataset.h"
#include "core/date/Undate.h"
#include "core/text/Uncodec.h"
#include "core/text/Uncp949encoder.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Unrtf.h"
#include "core/ui/Unmessage.h"

#include <QDate>
#include <QHash>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <numeric>
#include <optional>

namespace daily {

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// Texts as the dataset layer gives them: trailing blanks of padded columns removed.
QString Text(const QSqlQuery &q, int column)
{
    QString s = q.value(column).toString();
    while (s.endsWith(QLatin1Char(' ')))
        s.chop(1);
    return s;
}

// Runs a select with bound values. A failure goes to the database error handler (a lost
// connection is restored there, silently) and otherwise is shown; the loader then adds
// nothing and the refresh shows what the others could read.
bool RunSelect(QSqlQuery &q, const QString &sql, const QVariantList &values)
{
    // Has to come before exec: Qt applies the forward-only mode to the result set that exec
    // creates. The loaders just step with next(), so nothing needs to be cached for going back.
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        // Binding is by position, so the list must follow the order of the question marks in the
        // statement.
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && !ReportDatabaseError(q.lastError()))
        ShowMessage(q.lastError().text());
    return ok;
}

} // namespace

// An impossible year or month gives 0, which callers use as "no days": loops from 1 to the result
// do not run, and CellOfDay refuses every day.
int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12 || year < 1)
        return 0;
    return sunDate.DaysInMonth(year, month);
}

int FirstWeekdayOfMonth(int year, int month)
{
    const QDate first(year, month, 1);
    // Qt counts Monday as 1 to Sunday as 7; the remainder by 7 turns Sunday into 0 and leaves the
    // others, so the columns run from Sunday to Saturday.
    return first.isValid() ? first.dayOfWeek() % 7 : 0;
}

ShownDate ClampDay(ShownDate date)
{
    const int days = DaysInMonth(date.year, date.month);
    // The upper bound is at least 1 because std::clamp needs its low bound not above its high one,
    // and DaysInMonth may be 0. Stepping from January 31 to a February of 28 days lands on the
    // 28th.
    date.day = std::clamp(date.day, 1, std::max(1, days));
    return date;
}

bool IsOfferedYear(int year)
{
    return year >= kFirstYear && year <= kLastYear;
}

ShownDate PrevMonth(ShownDate date)
{
    if (date.month <= 1) {
        // January of the first offered year has no month before it: the date stays, apart from the
        // day being clamped. NextMonth does the same at December of the last year.
        if (!IsOfferedYear(date.year - 1))
            return ClampDay(date);
        date.month = 12;
        --date.year;
    } else {
        --date.month;
    }
    return ClampDay(date);
}

ShownDate NextMonth(ShownDate date)
{
    if (date.month >= 12) {
        if (!IsOfferedYear(date.year + 1))
            return ClampDay(date);
        date.month = 1;
        ++date.year;
    } else {
        ++date.month;
    }
    return ClampDay(date);
}

ShownDate ShiftYear(ShownDate date, int delta)
{
    // A step past either end stops at that end instead of being refused. February 29 moved to a
    // year without that day becomes February 28.
    date.year = std::clamp(date.year + delta, kFirstYear, kLastYear);
    return ClampDay(date);
}

// Reads the leading digits and ignores what follows, so "2024abc" is taken as 2024. The answer is
// 0 when there are no digits or the year is not offered.
int ParseTypedYear(const QString &text)
{
    int year = 0;
    int digits = 0;
    for (QChar c : text.trimmed()) {
        // The limit of six digits keeps the number at 999999 or less, so a long run of typed
        // digits cannot overflow the int.
        if (!c.isDigit() || digits >= 6)
            break;
        year = year * 10 + c.digitValue();
        ++digits;
    }
    return IsOfferedYear(year) ? year : 0;
}

// Row 0 and the cells outside the month stay 0; the weeks fill rows 1 to 6. With the 1st in column
// 3 and 31 days, day 1 is at row 1, column 3, and day 31 has e = 33, which is row 5, column 5. Six
// weeks are enough: the latest possible cell is 6 + 30 = 36 of 0 to 41.
DayGrid MakeDayGrid(int year, int month)
{
    DayGrid grid{};
    const int days = DaysInMonth(year, month);
    const int first = FirstWeekdayOfMonth(year, month);
    for (int i = 0; i < 6; ++i) {
        for (int j = 0; j < 7; ++j) {
            const int e = i * 7 + j;
            if (e >= first && e - first < days)
                grid[std::size_t(i + 1)][std::size_t(j)] = e - first + 1;
        }
    }
    return grid;
}

// Decides what an arrow key does at the edges of the month or of a row; Default means that no
// special move is needed.
CalendarMove CalendarKeyMove(int key, int day, int column, int daysInMonth)
{
    switch (key) {
    case Qt::Key_Left:
        // The month edge is tested before the row edge: a 1st in column 0 must go to the previous
        // month, as there is no day in a row above.
        if (day == 1)
            return CalendarMove::PrevMonth;
        return column == 0 ? CalendarMove::EndOfRowAbove : CalendarMove::Default;
    case Qt::Key_Right:
        if (day >= daysInMonth)
            return CalendarMove::NextMonth;
        return column == 6 ? CalendarMove::StartOfRowBelow : CalendarMove::Default;
    case Qt::Key_Up:
        return day <= 7 ? CalendarMove::PrevMonth : CalendarMove::Default;
    case Qt::Key_Down:
        // In a month of 30 days, Down from the 23rd stays inside (23 + 7 = 30) while from the 24th
        // it leaves the month. Up leaves it from days 1 to 7.
        return day + 7 > daysInMonth ? CalendarMove::NextMonth : CalendarMove::Default;
    default:
        return CalendarMove::Default;
    }
}

// ---------------------------------------------------------------------------------------

MonthCells::MonthCells(int year, int month)
    : year_(year), month_(month), days_(DaysInMonth(year, month)), firstWeekday_(FirstWeekdayOfMonth(year, month))
{
}

// Zero-padded to the form "2024-03". The month queries bind it as the start of a stored date, so
// the padding must match the way the dates are stored.
QString MonthCells::Prefix() const
{
    return QStringLiteral("%1-%2").arg(year_, 4, 10, QLatin1Char('0')).arg(month_, 2, 10, QLatin1Char('0'));
}

QString MonthCells::DayText(int day) const
{
    return Prefix() + QStringLiteral("-%1").arg(day, 2, 10, QLatin1Char('0'));
}

// Cells count from 0 by week and weekday: with the 1st in column 3, day 1 is cell 3 and day 12 is
// cell 14, the first of the third week. The answer is -1 for a day the month does not have.
int MonthCells::CellOfDay(int day) const
{
    if (day < 1 || day > days_)
        return -1;
    const int cell = firstWeekday_ + day - 1;
    return cell >= 0 && cell < 42 ? cell : -1;
}

// The loaders rely on the refusal: a date whose day cannot be read gives day 0, and a day 30 in
// February has no cell, so neither reaches the list. They index their per-day marks just after a
// true answer.
bool MonthCells::Add(int day, const MonthItem &item)
{
    const int cell = CellOfDay(day);
    if (cell < 0)
        return false;
    cells_[std::size_t(cell)].push_back(item);
    return true;
}

// Special days are not counted here, because their loader adds items without setting any of these
// three arrays.
bool MonthCells::HasMark(int day) const
{
    if (day < 1 || day > 31)
        return false;
    const auto d = std::size_t(day);
    return entries[d] > 0 || memos[d] > 0 || anniversaries[d] > 0;
}

// The order of equal texts follows from the exchanges and is not the order of insertion: b1, b2, a
// (b1 and b2 with the same text) ends as a, b2, b1. A library sort in its place could order such
// items differently.
void SortCellItems(QVector<MonthItem> &items)
{
    // Each text's rank among the cell's distinct CP949 texts (QByteArray compares as
    // unsigned bytes): the exchange sort then compares numbers, with the same outcome.
    Cp949Encoder encode;
    QVector<QByteArray> texts;
    texts.reserve(items.size());
    for (const MonthItem &item : items)
        texts.push_back(encode(item.text));
    // The texts b, a, b give the distinct list a, b and so the ranks 1, 0, 1. Equal texts share a
    // rank, and the strict comparison below never exchanges them directly.
    QVector<QByteArray> distinct = texts;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QVector<qsizetype> keys;
    keys.reserve(items.size());
    for (const QByteArray &t : std::as_const(texts))
        keys.push_back(std::lower_bound(distinct.cbegin(), distinct.cend(), t) - distinct.cbegin());
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        for (qsizetype j = i + 1; j < items.size(); ++j) {
            if (keys[i] > keys[j]) {
                std::swap(keys[i], keys[j]);
                // The ranks and the items are parallel lists; both must be exchanged together or
                // the later comparisons would look at the wrong item.
                std::swap(items[i], items[j]);
            }
        }
    }
}

// Gives each of the six weeks a header row with the day numbers, even a week without days,
// followed by as many item rows as its fullest cell has items. Row j holds the j-th item of every
// weekday, and shorter cells leave blanks.
QVector<MonthRow> MonthCells::BuildMonthGrid() const
{
    // Sorting a copy keeps this method const and the stored cells in loading order, so repeated
    // calls give the same rows. The sort sees the full texts, as they are cut to the field width
    // just when a row is filled.
    std::array<QVector<MonthItem>, 49> sorted = cells_;
    for (QVector<MonthItem> &cell : sorted)
        SortCellItems(cell);

    QVector<MonthRow> rows;
    int running = 0;
    for (int w = 0; w < 6; ++w) {
        MonthRow header;
        // tag0 tells header from item rows: 1000 to 6000 for headers, 1 to 6 for items. tag1
        // numbers all rows in sequence. If the fullest cell of the first week has two items, the
        // rows start 1000/0, 1/1, 1/2 and the second week's header is 2000/3.
        header.tag0 = (w + 1) * 1000;
        header.tag1 = running++;
        qsizetype busiest = 0;
        for (int k = 0; k < 7; ++k) {
            const int c = w * 7 + k;
            if (c - firstWeekday_ < days_ && c >= firstWeekday_)
                header.text[std::size_t(k)] = QString::number(c - firstWeekday_ + 1);
            busiest = std::max(busiest, sorted[std::size_t(c)].size());
        }
        rows.push_back(header);
        for (qsizetype j = 0; j < busiest; ++j) {
            MonthRow row;
            row.tag0 = w + 1;
            row.tag1 = running++;
            for (int k = 0; k < 7; ++k) {
                const QVector<MonthItem> &cell = sorted[std::size_t(w * 7 + k)];
                if (cell.size() > j) {
                    // The table's fields: text 80 and OID 22 bytes.
                    row.text[std::size_t(k)] = CutToBytes(cell.at(j).text, 80);
                    row.oid[std::size_t(k)] = CutToBytes(cell.at(j).oid, 22);
                    row.kind[std::size_t(k)] = cell.at(j).kind;
                }
            }
            rows.push_back(row);
        }
    }
    return rows;
}

// Reads two digits at a position: from "2024-03-05", position 8 gives 5. Text that is too short or
// has something else there gives 0, which no caller accepts as a day or month.
int DayAt(const QString &text, int position)
{
    if (text.size() < position + 2)
        return 0;
    const QChar a = text.at(position);
    const QChar b = text.at(position + 1);
    // isDigit alone also accepts the digits of other scripts, for which subtracting '0' would give
    // nonsense; the comparison with '9' leaves just 0 to 9.
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return 0;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

// Indexed by solar day, from 1. A day that cannot be converted keeps an empty month-day and no
// leap flag, so callers have to test for the empty text.
LunarMonthDays LunarDaysOf(int year, int month)
{
    LunarMonthDays out;
    const int days = DaysInMonth(year, month);
    const QDate first(year, month, 1);
    for (int d = 1; d <= days; ++d) {
        const QDate day = first.addDays(d - 1);
        QString lunar;
        if (sunDate.SolarToLunar(day.toString(QStringLiteral("yyyy-MM-dd")), lunar) != 1)
            continue;
        out.monthDay[std::size_t(d)] = lunar.mid(5);
        // The day before the 1st of this lunar month lies in the month before it; when that
        // month has the same number, this one is its leap month.
        const int lunarDay = lunar.mid(8, 2).toInt();
        QString before;
        // 2023-03-26 is lunar 02-05. Five days earlier, 2023-03-21, is lunar 02-30: the same month
        // number, so the 26th lies in the leap second month. In an ordinary month the step back
        // lands in a month with another number.
        if (sunDate.SolarToLunar(day.addDays(-lunarDay).toString(QStringLiteral("yyyy-MM-dd")), before) == 1)
            out.leap[std::size_t(d)] = before.mid(5, 2) == lunar.mid(5, 2);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Contacts.

QString MonthKeyExpression(const QString &dateColumn, const QString &markColumn)
{
    return QStringLiteral("CASE %1 WHEN '+' THEN '+' WHEN '-' THEN '-' END || LEFT(RIGHT(%2, 5), 2)")
        .arg(markColumn, dateColumn);
}

// An empty statement is the answer for an impossible month or when no option asks for contacts;
// callers must test for it before running the query. The clauses are joined by OR, so a contact
// with several matching dates still comes back as one row.
MonthQuery BuildAnniversaryQuery(int year, int month, const MonthViewOptions &options)
{
    MonthQuery q;
    const int days = DaysInMonth(year, month);
    if (days <= 0)
        return q;
    const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    // The lunar months the month's days fall in (two or three, a leap month counting under its
    // number).
    const LunarMonthDays lunar = LunarDaysOf(year, month);
    QStringList lunarMonths;
    for (int d = 1; d <= days; ++d) {
        const QString m = lunar.monthDay[std::size_t(d)].left(2);
        if (!m.isEmpty() && !lunarMonths.contains(m))
            lunarMonths << m;
    }

    // Each calendar's LIKE test is paired with the month key of the date (its expression
    // index in the schema, IX_ADDR_BIRTH_MONTH and IX_ADDR_MARRY_MONTH): a date that ends
    // in "mm-dd" has the key mark + mm, so the pair takes the very rows of the LIKE test
    // while the engine reads only the rows of those keys instead of the whole table.
    QStringList clauses;
    // Appends the clauses for one date column and their values together. The solar clause takes
    // the mark '+' and the shown month; the lunar one takes '-' and any of the lunar months found
    // above, and is left out when no day could be converted.
    auto dated = [&](const QString &dateColumn, const QString &markColumn) {
        const QString key = MonthKeyExpression(dateColumn, markColumn);
        clauses << QStringLiteral("( %1 = '+' AND %2 LIKE ? AND %3 = ? )").arg(markColumn, dateColumn, key);
        q.values << QStringLiteral("%") + mm + QStringLiteral("-__") << QStringLiteral("+") + mm;
        if (!lunarMonths.isEmpty()) {
            QStringList likes;
            QStringList keys;
            for (const QString &m : std::as_const(lunarMonths)) {
                likes << QStringLiteral("%1 LIKE ?").arg(dateColumn);
                q.values << QStringLiteral("%") + m + QStringLiteral("-__");
                keys << QStringLiteral("?");
            }
            // A second loop because the placeholders are positional: all LIKE marks come before
            // the IN list. For the lunar months 01 and 02 the values are "%01-__", "%02-__",
            // "-01", "-02".
            for (const QString &m : std::as_const(lunarMonths))
                q.values << QStringLiteral("-") + m;
            clauses << QStringLiteral("( %1 = '-' AND ( %2 ) AND %3 IN ( %4 ) )")
                           .arg(markColumn, likes.join(QStringLiteral(" OR ")), key, keys.join(QStringLiteral(", ")));
        }
    };
    if (options.birthday)
        dated(QStringLiteral("BIRTHDAY"), QStringLiteral("BIRTHCHK"));
    if (options.marryday)
        dated(QStringLiteral("MARRYDAY"), QStringLiteral("MARRDCHK"));
    // The two user dates are looked up with their year, unlike birthdays and wedding days, which
    // return every year.
    const QString monthStart = QStringLiteral("%1-%2-").arg(year, 4, 10, QLatin1Char('0')).arg(mm);
    if (options.userday0) {
        clauses << QStringLiteral("( EXT1 STARTING WITH ? )");
        q.values << monthStart;
    }
    if (options.userday1) {
        clauses << QStringLiteral("( EXT2 STARTING WITH ? )");
        q.values << monthStart;
    }
    // Without clauses the statement would end in a bare WHERE, so the query is handed back empty.
    if (clauses.isEmpty()) {
        q.values.clear();
        return q;
    }
    q.sql = QStringLiteral("SELECT NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK, EXT1, EXT2, OID FROM ADDR WHERE ")
            + clauses.join(QStringLiteral(" OR "));
    return q;
}

namespace {

// One contact row as read. The members stand in the order of the selected columns, because the
// loader fills them by position.
struct ContactDates
{
    QString name;
    QString birthday;
    QString birthchk;
    QString marryday;
    QString marrdchk;
    QString ext1;
    QString ext2;
    QString oid;
    // The name as items show it: cut to 10 bytes, made once per contact.
    const QString &ShortName() const
    {
        // Filled on the first use, hence mutable: contacts selected for the month but never shown
        // on a day do not pay for the cut, and one shown several times pays once.
        if (!shortName)
            shortName = CutTextBytes(name, 10);
        return *shortName;
    }
    mutable std::optional<QString> shortName;
};

// The month-day test of a stored date against a day: both texts of 10 characters; a lunar
// mark compares with the day's lunar month-day (none when it cannot be converted).
bool MatchesDay(const QString &stored, const QString &mark, const QString &day, const QString &lunarMonthDay)
{
    if (stored.size() != 10 || day.size() != 10)
        return false;
    // A mark that does not begin with '-' is treated as solar. The year is left out on both sides:
    // 1980-03-15 matches 2024-03-15 through "03-15".
    if (mark.startsWith(QLatin1Char('-')))
        return !lunarMonthDay.isEmpty() && QStringView(stored).mid(5) == lunarMonthDay;
    return QStringView(stored).mid(5) == QStringView(day).mid(5);
}

using Buckets = QHash<QString, QVector<int>>;

// Skips empty keys, so contacts without a user date are not collected under an empty text.
void AddBucket(Buckets &buckets, const QString &key, int row)
{
    if (!key.isEmpty())
        buckets[key].push_back(row);
}

} // namespace

// Runs one query for the month and files the row numbers under the day they belong to. Each day
// then looks at its own few contacts instead of testing every row, and MatchesDay decides which
// items they get.
void LoadMonthAnniversaries(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options)
{
    const MonthQuery mq = BuildAnniversaryQuery(cells.Year(), cells.Month(), options);
    if (mq.sql.isEmpty())
        return;
    QSqlQuery q(db);
    if (!RunSelect(q, mq.sql, mq.values))
        return;

    // The rows in name order (the engine's order of the KSC_5601 names is their byte order;
    // sorting here spares the engine a sort of every matching row), and per kind of test the
    // rows by the month-day (or the whole date) a day must have to take them.
    QVector<ContactDates> rows;
    // Column numbers follow the SELECT list of BuildAnniversaryQuery; a change there must be made
    // here as well.
    while (q.next())
        rows.push_back({Text(q, 0), Text(q, 1), Text(q, 2), Text(q, 3), Text(q, 4), Text(q, 5), Text(q, 6), Text(q, 7), {}});
    {
        Cp949Encoder encode;
        QVector<QByteArray> keys;
        keys.reserve(rows.size());
        for (const ContactDates &c : std::as_const(rows))
            keys.push_back(encode(c.name));
        QVector<int> order(rows.size());
        std::iota(order.begin(), order.end(), 0);
        // Sorts row numbers against keys encoded once, not the contacts themselves. Being stable,
        // it leaves contacts with equal names in the order the engine gave them.
        std::stable_sort(order.begin(), order.end(), [&keys](int a, int b) { return keys[a] < keys[b]; });
        QVector<ContactDates> sorted;
        sorted.reserve(rows.size());
        // Each number occurs once in the order list, so no contact is read again after it has been
        // moved out.
        for (int i : std::as_const(order))
            sorted.push_back(std::move(rows[i]));
        rows = std::move(sorted);
    }
    Buckets solarBirth, lunarBirth, solarMarry, lunarMarry, ext1, ext2;
    for (int i = 0; i < rows.size(); ++i) {
        const ContactDates &c = rows.at(i);
        if (options.birthday && c.birthday.size() >= 5) {
            if (c.birthchk == QLatin1String("+"))
                AddBucket(solarBirth, c.birthday.right(5), i);
            else if (c.birthchk == QLatin1String("-"))
                AddBucket(lunarBirth, c.birthday.right(5), i);
        }
        if (options.marryday && c.marryday.size() >= 5) {
            if (c.marrdchk == QLatin1String("+"))
                AddBucket(solarMarry, c.marryday.right(5), i);
            else if (c.marrdchk == QLatin1String("-"))
                AddBucket(lunarMarry, c.marryday.right(5), i);
        }
        // User dates are filed under the whole date, while the buckets above use the last five
        // characters, so a date of another year does not bring a contact in through these buckets.
        if (options.userday0)
            AddBucket(ext1, c.ext1, i);
        if (options.userday1)
            AddBucket(ext2, c.ext2, i);
    }
    // Leaves before the lunar conversion of the month, which is needed just when there are
    // contacts to place.
    if (rows.isEmpty())
        return;

    const LunarMonthDays lunar = LunarDaysOf(cells.Year(), cells.Month());
    const QString birthdayText = U(" 생일");
    const QString marrydayText = U(" 결혼기념일");
    for (int d = 1; d <= cells.Days(); ++d) {
        const QString day = cells.DayText(d);
        const QString solarMd = day.mid(5);
        const QString &lunarMd = lunar.monthDay[std::size_t(d)];
        // A day the lunar calendar cannot convert gets no contact items.
        if (lunarMd.isEmpty())
            continue;
        QVector<int> candidates;
        auto take = [&candidates](const Buckets &b, const QString &key) {
            const auto it = b.constFind(key);
            if (it != b.constEnd())
                candidates += *it;
        };
        take(solarBirth, solarMd);
        take(lunarBirth, lunarMd);
        take(solarMarry, solarMd);
        take(lunarMarry, lunarMd);
        take(ext1, day);
        take(ext2, day);
        if (candidates.isEmpty())
            continue;
        // A contact can come from several buckets, for instance with birthday and wedding day on
        // the same date. Row numbers follow the name order, so sorting them restores it: 4, 7 and
        // 2, 7 become 2, 4, 7.
        std::sort(candidates.begin(), candidates.end());
        candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());

        QString lastOid;
        bool any = false;
        for (int i : std::as_const(candidates)) {
            const ContactDates &c = rows.at(i);
            const bool birth = options.birthday && MatchesDay(c.birthday, c.birthchk, day, lunarMd);
            const bool marry = options.marryday && MatchesDay(c.marryday, c.marrdchk, day, lunarMd);
            const bool user0 = options.userday0 && MatchesDay(c.ext1, QStringLiteral("+"), day, lunarMd);
            const bool user1 = options.userday1 && MatchesDay(c.ext2, QStringLiteral("+"), day, lunarMd);
            // Comparing with the last OID drops a repeated contact just when its rows follow each
            // other among those that gave items.
            if (!(birth || marry || user0 || user1) || c.oid == lastOid)
                continue;
            lastOid = c.oid;
            const QString &name = c.ShortName();
            // The four tests are independent: a contact with two occasions on the day gets two
            // items, each with its own kind.
            if (birth)
                cells.Add(d, {name + birthdayText, c.oid, kBirthday});
            if (marry)
                cells.Add(d, {name + marrydayText, c.oid, kMarryday});
            if (user0)
                cells.Add(d, {name + QLatin1Char(' ') + options.userday0Caption, c.oid, kUserday0});
            if (user1)
                cells.Add(d, {name + QLatin1Char(' ') + options.userday1Caption, c.oid, kUserday1});
            any = true;
        }
        // A flag, set once per day however many contacts matched, unlike the schedule entries,
        // which are counted.
        if (any)
            cells.anniversaries[std::size_t(d)] = 1;
    }
}

// ---------------------------------------------------------------------------------------

// The month's rows of a table dated "yyyy-mm-dd": STARTING WITH the month, which takes the
// rows of LIKE 'yyyy-mm%' and, unlike a LIKE pattern passed as a value, uses the date index.
MonthQuery BuildScheduleQuery(int year, int month)
{
    return {QStringLiteral("SELECT OID, SDATE, STIME, TITLE FROM DAILY WHERE SDATE STARTING WITH ? ORDER BY SDATE, STIME"),
            {MonthCells(year, month).Prefix()}};
}

MonthQuery BuildMemoQuery(int year, int month)
{
    return {QStringLiteral("SELECT OID, SDATE, MEMO FROM DAILYMM WHERE SDATE STARTING WITH ?"),
            {MonthCells(year, month).Prefix()}};
}

// Special days are stored as month and day without a year, so the whole table is read and the
// loader picks what falls in the shown month.
MonthQuery BuildSpecialDayQuery()
{
    return {QStringLiteral("SELECT OID, SPECDATE, TITLE, ISMOON FROM SPECDAY ORDER BY SPECDATE"), {}};
}

void LoadMonthSchedule(QSqlDatabase db, MonthCells &cells)
{
    QSqlQuery q(db);
    const MonthQuery mq = BuildScheduleQuery(cells.Year(), cells.Month());
    if (!RunSelect(q, mq.sql, mq.values))
        return;
    while (q.next()) {
        const int day = DayAt(Text(q, 1), 8);
        // The item text begins with the time, so the text sort in BuildMonthGrid also puts a day's
        // entries in the order of their time texts. An entry without a usable day is not counted
        // either.
        if (!cells.Add(day, {Text(q, 2) + QStringLiteral("  ") + Text(q, 3), Text(q, 0), kEntry}))
            continue;
        ++cells.entries[std::size_t(day)];
    }
}

void LoadMonthMemos(QSqlDatabase db, MonthCells &cells)
{
    QSqlQuery q(db);
    const MonthQuery mq = BuildMemoQuery(cells.Year(), cells.Month());
    if (!RunSelect(q, mq.sql, mq.values))
        return;
    while (q.next()) {
        const int day = DayAt(Text(q, 1), 8);
        const QVariant memo = q.value(2);
        // The driver may hand the memo over as bytes or as text. Bytes are decoded as UTF-8 here,
        // since the RTF conversion takes a string.
        const QString stored = memo.typeId() == QMetaType::QByteArray ? QString::fromUtf8(memo.toByteArray()) : memo.toString();
        // The formatting is removed before the cut, so the 60 bytes hold readable text and not RTF
        // control words.
        if (!cells.Add(day, {CutToBytes(RtfToPlainText(stored), 60), Text(q, 0), kMemo}))
            continue;
        cells.memos[std::size_t(day)] = 1;
    }
}

void LoadMonthSpecialDays(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options)
{
    if (!options.specdate)
        return;
    QSqlQuery q(db);
    const MonthQuery mq = BuildSpecialDayQuery();
    if (!RunSelect(q, mq.sql, mq.values))
        return;
    const QString mm = cells.Prefix().mid(5, 2);
    LunarMonthDays lunar;
    bool lunarReady = false;
    while (q.next()) {
        const QString specdate = Text(q, 1);
        const MonthItem item{Text(q, 2), Text(q, 0), kSpecday};
        // The stored form is "mm-dd": from "03-15" position 0 gives 3 and position 3 gives 15. An
        // unreadable part gives 0 and the row is passed over.
        const int month = DayAt(specdate, 0);
        const int day = DayAt(specdate, 3);
        if (month < 1 || month > 12 || day < 1)
            continue;
        if (Text(q, 3) == QLatin1String("F")) {
            // Solar: the shown year's date, only when the month has that day.
            if (specdate.left(2) == mm)
                cells.Add(day, item);
            continue;
        }
        // Lunar: every day of the shown month whose lunar date (outside a leap month) has
        // this month-day; the late lunar months of the year before fall in January and
        // February, and a day the lunar month lacks that year matches nothing.
        if (!lunarReady) {
            // Converted at the first lunar row and kept for the rest, so a table with solar days
            // alone never pays for it.
            lunar = LunarDaysOf(cells.Year(), cells.Month());
            lunarReady = true;
        }
        const QString md = QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        for (int d = 1; d <= cells.Days(); ++d) {
            if (!lunar.leap[std::size_t(d)] && lunar.monthDay[std::size_t(d)] == md)
                cells.Add(d, item);
        }
    }
}

// Each loader returns on its own failure, so one failed query does not hold back the others. Items
// are appended, so the cells should be fresh: a second call on the same object would show
// everything twice. The order of the calls can affect how items with equal texts end up in a cell.
void LoadMonth(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options)
{
    LoadMonthAnniversaries(db, cells, options);
    LoadMonthSchedule(db, cells);
    LoadMonthMemos(db, cells);
    LoadMonthSpecialDays(db, cells, options);
}

} // namespace daily
