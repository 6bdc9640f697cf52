#include "office/schedule/Undailymonth.h"

#include "core/data/Undataset.h"
#include "core/data/Unfirebird.h"
#include "core/platform/QuitSignals.h"
#include "core/platform/WorkerThreads.h"
#include "core/date/Undate.h"
#include "core/text/Uncodec.h"
#include "core/text/Uncp949encoder.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Unrtf.h"
#include "core/ui/Unmessage.h"
#include "core/text/Untext.h"

#include <QDate>
#include <QDeadlineTimer>
#include <QEventLoop>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QScopeGuard>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <numeric>
#include <utility>
#include <vector>

namespace daily {

namespace {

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
    q.setForwardOnly(true);
    bool ok = q.prepare(sql);
    if (ok) {
        for (const QVariant &v : values)
            q.addBindValue(v);
        ok = q.exec();
    }
    if (!ok && !ReportDatabaseError(q.lastError()))
        ShowMessage(q.lastError().text());
    return ok;
}

} // namespace

int DaysInMonth(int year, int month)
{
    if (month < 1 || month > 12 || year < 1)
        return 0;
    return sunDate.DaysInMonth(year, month);
}

int FirstWeekdayOfMonth(int year, int month)
{
    const QDate first(year, month, 1);
    return first.isValid() ? first.dayOfWeek() % 7 : 0;
}

ShownDate ClampDay(ShownDate date)
{
    const int days = DaysInMonth(date.year, date.month);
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
    date.year = std::clamp(date.year + delta, kFirstYear, kLastYear);
    return ClampDay(date);
}

int ParseTypedYear(const QString &text)
{
    int year = 0;
    int digits = 0;
    for (QChar c : text.trimmed()) {
        if (!c.isDigit() || digits >= 6)
            break;
        year = year * 10 + c.digitValue();
        ++digits;
    }
    return IsOfferedYear(year) ? year : 0;
}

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

CalendarMove CalendarKeyMove(int key, int day, int column, int daysInMonth)
{
    switch (key) {
    case Qt::Key_Left:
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

QString MonthCells::Prefix() const
{
    return QStringLiteral("%1-%2").arg(year_, 4, 10, QLatin1Char('0')).arg(month_, 2, 10, QLatin1Char('0'));
}

QString MonthCells::DayText(int day) const
{
    return Prefix() + QStringLiteral("-%1").arg(day, 2, 10, QLatin1Char('0'));
}

int MonthCells::CellOfDay(int day) const
{
    if (day < 1 || day > days_)
        return -1;
    const int cell = firstWeekday_ + day - 1;
    return cell >= 0 && cell < 42 ? cell : -1;
}

bool MonthCells::Add(int day, const MonthItem &item)
{
    const int cell = CellOfDay(day);
    if (cell < 0)
        return false;
    cells_[std::size_t(cell)].push_back(item);
    return true;
}

void MonthCells::Append(const MonthCells &other)
{
    for (std::size_t c = 0; c < cells_.size(); ++c)
        cells_[c] += other.cells_[c];
    for (std::size_t d = 0; d < entries.size(); ++d) {
        entries[d] += other.entries[d];
        memos[d] = std::max(memos[d], other.memos[d]);
        anniversaries[d] = std::max(anniversaries[d], other.anniversaries[d]);
    }
}

bool MonthCells::HasMark(int day) const
{
    if (day < 1 || day > 31)
        return false;
    const auto d = std::size_t(day);
    return entries[d] > 0 || memos[d] > 0 || anniversaries[d] > 0;
}

namespace {

// The smallest key of each range of positions, to find the first position from a given one
// whose key is below a value in logarithmic time.
class MinTree
{
public:
    explicit MinTree(const QVector<qsizetype> &keys) : n_(keys.size()), min_(std::size_t(4 * std::max<qsizetype>(n_, 1)))
    {
        if (n_ > 0)
            Build(1, 0, n_ - 1, keys);
    }
    void Set(qsizetype position, qsizetype key) { Set(1, 0, n_ - 1, position, key); }
    // The first position at or after `from` whose key is below `key`; -1 when none is.
    qsizetype FirstBelow(qsizetype from, qsizetype key) const
    {
        return from < n_ ? FirstBelow(1, 0, n_ - 1, from, key) : -1;
    }

private:
    void Build(std::size_t node, qsizetype lo, qsizetype hi, const QVector<qsizetype> &keys)
    {
        if (lo == hi) {
            min_[node] = keys[lo];
            return;
        }
        const qsizetype mid = (lo + hi) / 2;
        Build(2 * node, lo, mid, keys);
        Build(2 * node + 1, mid + 1, hi, keys);
        min_[node] = std::min(min_[2 * node], min_[2 * node + 1]);
    }
    void Set(std::size_t node, qsizetype lo, qsizetype hi, qsizetype position, qsizetype key)
    {
        if (lo == hi) {
            min_[node] = key;
            return;
        }
        const qsizetype mid = (lo + hi) / 2;
        if (position <= mid)
            Set(2 * node, lo, mid, position, key);
        else
            Set(2 * node + 1, mid + 1, hi, position, key);
        min_[node] = std::min(min_[2 * node], min_[2 * node + 1]);
    }
    qsizetype FirstBelow(std::size_t node, qsizetype lo, qsizetype hi, qsizetype from, qsizetype key) const
    {
        if (hi < from || min_[node] >= key)
            return -1;
        if (lo == hi)
            return lo;
        const qsizetype mid = (lo + hi) / 2;
        const qsizetype left = FirstBelow(2 * node, lo, mid, from, key);
        return left >= 0 ? left : FirstBelow(2 * node + 1, mid + 1, hi, from, key);
    }

    qsizetype n_;
    std::vector<qsizetype> min_;
};

} // namespace

void SortCellItems(QVector<MonthItem> &items)
{
    // Each text's rank among the cell's distinct CP949 texts (QByteArray compares as
    // unsigned bytes): the exchange sort then compares numbers, with the same outcome.
    Cp949Encoder encode;
    QVector<QByteArray> texts;
    texts.reserve(items.size());
    for (const MonthItem &item : items)
        texts.push_back(encode(item.text));
    QVector<QByteArray> distinct = texts;
    std::sort(distinct.begin(), distinct.end());
    distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
    QVector<qsizetype> keys;
    keys.reserve(items.size());
    for (const QByteArray &t : std::as_const(texts))
        keys.push_back(std::lower_bound(distinct.cbegin(), distinct.cend(), t) - distinct.cbegin());
    // The exchange sort (position i swaps with every later one that is smaller) without its
    // comparisons that swap nothing: the next swap of pass i is with the first later position
    // below what i holds now, which the tree finds. A day of hundreds of birthdays sorts in
    // far less than the square of its size.
    MinTree tree(keys);
    for (qsizetype i = 0; i + 1 < items.size(); ++i) {
        for (qsizetype j = tree.FirstBelow(i + 1, keys[i]); j >= 0; j = tree.FirstBelow(j + 1, keys[i])) {
            std::swap(keys[i], keys[j]);
            std::swap(items[i], items[j]);
            tree.Set(j, keys[j]);
        }
    }
}

QVector<MonthRow> MonthCells::BuildMonthGrid() const
{
    std::array<QVector<MonthItem>, 49> sorted = cells_;
    for (QVector<MonthItem> &cell : sorted)
        SortCellItems(cell);

    QVector<MonthRow> rows;
    int running = 0;
    for (int w = 0; w < 6; ++w) {
        MonthRow header;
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

int DayAt(const QString &text, int position)
{
    if (text.size() < position + 2)
        return 0;
    const QChar a = text.at(position);
    const QChar b = text.at(position + 1);
    if (!a.isDigit() || !b.isDigit() || a.unicode() > '9' || b.unicode() > '9')
        return 0;
    return (a.unicode() - '0') * 10 + (b.unicode() - '0');
}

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
        if (sunDate.SolarToLunar(day.addDays(-lunarDay).toString(QStringLiteral("yyyy-MM-dd")), before) == 1)
            out.leap[std::size_t(d)] = before.mid(5, 2) == lunar.mid(5, 2);
    }
    return out;
}

// ---------------------------------------------------------------------------------------
// Contacts.

QString MonthDayKeyExpression(const QString &dateColumn, const QString &markColumn)
{
    return QStringLiteral("CASE %1 WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(%2, 5)").arg(markColumn, dateColumn);
}

namespace {

// "mm-dd" as a number (month * 32 + day), -1 unless it is two digits, '-', two digits.
int MonthDayNumber(QStringView md)
{
    auto digit = [&md](int i) { return md.at(i) >= QLatin1Char('0') && md.at(i) <= QLatin1Char('9') ? md.at(i).unicode() - '0' : -1; };
    if (md.size() != 5 || md.at(2) != QLatin1Char('-'))
        return -1;
    const int m1 = digit(0), m2 = digit(1), d1 = digit(3), d2 = digit(4);
    if (m1 < 0 || m2 < 0 || d1 < 0 || d2 < 0)
        return -1;
    const int month = m1 * 10 + m2;
    const int day = d1 * 10 + d2;
    return month < 32 && day < 32 ? month * 32 + day : -1;
}

} // namespace

MonthQuery BuildAnniversaryQuery(int year, int month, const MonthViewOptions &options, int firstDay, int lastDay)
{
    MonthQuery q;
    firstDay = std::max(firstDay, 1);
    lastDay = std::min(lastDay, DaysInMonth(year, month));
    if (firstDay > lastDay)
        return q;
    const QString mm = QStringLiteral("%1").arg(month, 2, 10, QLatin1Char('0'));
    const auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };
    // The lunar month-days of the days as ranges of keys: a new range wherever the next
    // day's month-day comes before the last in text order (the lunar year's end, or a leap
    // month that repeats its month's number).
    const LunarMonthDays lunar = LunarDaysOf(year, month);
    QList<std::pair<QString, QString>> lunarRanges;
    for (int d = firstDay; d <= lastDay; ++d) {
        const QString &md = lunar.monthDay[std::size_t(d)];
        if (md.isEmpty())
            continue;
        if (lunarRanges.isEmpty() || md < lunarRanges.last().second)
            lunarRanges.push_back({md, md});
        else
            lunarRanges.last().second = md;
    }

    // Each calendar's month-days as ranges of the date's key (the expression indexes
    // IX_ADDR_BIRTH_MONTHDAY and IX_ADDR_MARRY_MONTHDAY): the engine reads only the rows of
    // those keys. The ranges hold every row a day of the month takes and may hold a few odd
    // texts more; the loader decides each day itself.
    QStringList clauses;
    auto dated = [&](const QString &dateColumn, const QString &markColumn) {
        const QString key = MonthDayKeyExpression(dateColumn, markColumn);
        clauses << QStringLiteral("%1 BETWEEN ? AND ?").arg(key);
        q.values << QStringLiteral("+%1-%2").arg(mm, two(firstDay)) << QStringLiteral("+%1-%2").arg(mm, two(lastDay));
        for (const auto &range : std::as_const(lunarRanges)) {
            clauses << QStringLiteral("%1 BETWEEN ? AND ?").arg(key);
            q.values << QStringLiteral("-") + range.first << QStringLiteral("-") + range.second;
        }
    };
    if (options.birthday)
        dated(QStringLiteral("BIRTHDAY"), QStringLiteral("BIRTHCHK"));
    if (options.marryday)
        dated(QStringLiteral("MARRYDAY"), QStringLiteral("MARRDCHK"));
    // A user date is taken on the day it names: the whole date, blanks after it ignored.
    const QString monthStart = QStringLiteral("%1-%2-").arg(year, 4, 10, QLatin1Char('0')).arg(mm);
    if (options.userday0) {
        clauses << QStringLiteral("EXT1 BETWEEN ? AND ?");
        q.values << monthStart + two(firstDay) << monthStart + two(lastDay);
    }
    if (options.userday1) {
        clauses << QStringLiteral("EXT2 BETWEEN ? AND ?");
        q.values << monthStart + two(firstDay) << monthStart + two(lastDay);
    }
    if (clauses.isEmpty()) {
        q.values.clear();
        return q;
    }
    q.sql = QStringLiteral("SELECT NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK, EXT1, EXT2, OID FROM ADDR WHERE ")
            + clauses.join(QStringLiteral(" OR "));
    return q;
}

namespace {

// The days of the shown month as bits (bit d for day d).
using DayMask = quint32;

// What a month needs to place a contact: its days' solar and lunar month-days as numbers.
class MonthDays
{
public:
    MonthDays(const MonthCells &cells) : days_(cells.Days()), month_(cells.Month()), prefix_(cells.Prefix() + QLatin1Char('-'))
    {
        lunarByNumber_.fill(0);
        const LunarMonthDays lunar = LunarDaysOf(cells.Year(), cells.Month());
        for (int d = 1; d <= days_; ++d) {
            const int n = MonthDayNumber(lunar.monthDay[std::size_t(d)]);
            if (n < 0)
                continue; // a day the lunar calendar cannot convert gets no contact items
            lunarByNumber_[std::size_t(n)] |= DayMask(1) << d;
            convertible_ |= DayMask(1) << d;
        }
    }

    // Days with a lunar date: the others take no contact.
    DayMask Convertible() const { return convertible_; }

    // The day whose solar month-day is `md`.
    DayMask Solar(QStringView md) const
    {
        const int n = MonthDayNumber(md);
        if (n < 0 || n / 32 != month_ || n % 32 < 1 || n % 32 > days_)
            return 0;
        return DayMask(1) << (n % 32);
    }
    // The days whose lunar month-day is `md` (two when a leap month repeats it).
    DayMask Lunar(QStringView md) const
    {
        const int n = MonthDayNumber(md);
        return n < 0 ? 0 : lunarByNumber_[std::size_t(n)];
    }
    // The day whose whole date is `date`.
    DayMask Exact(const QString &date) const
    {
        if (date.size() != 10 || !date.startsWith(prefix_))
            return 0;
        return Solar(QStringView(date).mid(5));
    }

    // The days a search of one day takes a contact on by this date: its mark (blanks after
    // it ignored) '+' with the stored text ending in the day's solar "mm-dd", or '-' with it
    // ending in the day's lunar one.
    DayMask Taken(const QString &stored, const QString &mark) const
    {
        if (stored.size() < 5)
            return 0;
        const QStringView tail = QStringView(stored).right(5);
        if (mark == QLatin1String("+"))
            return Solar(tail);
        if (mark == QLatin1String("-"))
            return Lunar(tail);
        return 0;
    }
    // The days that show an item of this date: a whole date of 10 characters whose
    // month-day is the day's lunar one under a mark beginning with '-', else its solar one.
    DayMask Shown(const QString &stored, const QString &mark) const
    {
        if (stored.size() != 10)
            return 0;
        const QStringView md = QStringView(stored).mid(5);
        return mark.startsWith(QLatin1Char('-')) ? Lunar(md) : Solar(md);
    }

private:
    int days_;
    int month_;
    QString prefix_; // "yyyy-mm-"
    std::array<DayMask, 32 * 32> lunarByNumber_;
    DayMask convertible_ = 0;
};

// A contact with an item in the month: its name, key and the days of each kind of item.
struct MonthContact
{
    QString name;
    QString oid;
    QByteArray nameKey; // CP949 bytes of the name: the order of a day's search
    QString shortName;  // as items show it
    DayMask birth = 0;
    DayMask marry = 0;
    DayMask user0 = 0;
    DayMask user1 = 0;
};

// Days first..last as bits.
DayMask DaysBetween(int first, int last)
{
    DayMask mask = 0;
    for (int d = first; d <= last; ++d)
        mask |= DayMask(1) << d;
    return mask;
}

// Reads the rows of one contact statement. Each row is decided as the search of each single
// day decides it: a day takes the contact when one of its ticked dates falls on that day
// (the month-day of a marked date, the whole user date), and then shows every ticked date
// whose month-day is that day's. A contact with an item is kept when its first taken day is
// one of `keep`: of two statements over parts of the month, the one of that day has it for
// sure, and the other leaves it out. Failures are reported on the caller's connection only.
bool ReadMonthContacts(QSqlDatabase db, const MonthQuery &mq, const MonthDays &month, const MonthViewOptions &options,
                       DayMask keep, bool report, QVector<MonthContact> &out)
{
    QSqlQuery q(db);
    if (report) {
        if (!RunSelect(q, mq.sql, mq.values))
            return false;
    } else {
        q.setForwardOnly(true);
        if (!q.prepare(mq.sql))
            return false;
        for (const QVariant &v : mq.values)
            q.addBindValue(v);
        if (!q.exec())
            return false;
    }
    Cp949Encoder encode;
    while (q.next()) {
        // The LIKE of a day's search sees the stored text as it is, blanks after it too;
        // the item test sees it without them.
        const QString rawBirthday = q.value(1).toString();
        const QString rawMarryday = q.value(3).toString();
        const QString birthchk = Text(q, 2);
        const QString marrdchk = Text(q, 4);
        const QString ext1 = Text(q, 5);
        const QString ext2 = Text(q, 6);
        DayMask taken = 0;
        if (options.birthday)
            taken |= month.Taken(rawBirthday, birthchk);
        if (options.marryday)
            taken |= month.Taken(rawMarryday, marrdchk);
        if (options.userday0)
            taken |= month.Exact(ext1);
        if (options.userday1)
            taken |= month.Exact(ext2);
        taken &= month.Convertible();
        if (!(taken & (~taken + 1) & keep))
            continue;
        auto chopped = [](QString s) {
            while (s.endsWith(QLatin1Char(' ')))
                s.chop(1);
            return s;
        };
        MonthContact c;
        c.birth = options.birthday ? month.Shown(chopped(rawBirthday), birthchk) & taken : 0;
        c.marry = options.marryday ? month.Shown(chopped(rawMarryday), marrdchk) & taken : 0;
        c.user0 = options.userday0 ? month.Shown(ext1, QStringLiteral("+")) & taken : 0;
        c.user1 = options.userday1 ? month.Shown(ext2, QStringLiteral("+")) & taken : 0;
        if (!(c.birth | c.marry | c.user0 | c.user1))
            continue;
        c.name = Text(q, 0);
        c.oid = Text(q, 7);
        c.nameKey = encode(c.name);
        c.shortName = CutTextBytes(c.name, 10);
        out.push_back(std::move(c));
    }
    return true;
}

} // namespace

// ---------------------------------------------------------------------------------------
// The helper connection.

struct MonthReadHelper::Shared
{
    mutable std::mutex mutex;
    std::condition_variable wake;
    std::function<bool(QSqlDatabase)> job;
    AttachmentSource source;
    QString sourceKey;
    bool busy = false;
    bool stop = false;
    // The caller's loop while it waits for the job: the thread wakes it when done.
    QPointer<QEventLoop> waiter;
    std::chrono::steady_clock::time_point posted;
};

namespace {

// What makes two connections reach the same database as the same user.
QString ConnectionKey(const QSqlDatabase &db)
{
    return QStringList{db.driverName(), db.hostName(), QString::number(db.port()), db.databaseName(), db.userName(),
                       db.connectOptions()}
        .join(QChar(0));
}

void DropConnection(const QString &name)
{
    EndAttachment(name);
}

} // namespace

MonthReadHelper::MonthReadHelper() : shared_(std::make_shared<Shared>())
{
    static std::atomic<int> serial{0};
    const QString name = QStringLiteral("month-helper-%1").arg(serial++);
    thread_ = QThread::create([shared = shared_, name] { ServeJobs(shared, name); });
    thread_->setObjectName(name);
    platform::TrackWorker(thread_, [shared = shared_] {
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->stop = true;
        shared->wake.notify_all();
    });
    thread_->start();
}

// The connection lives on the helper's thread from its first job to the end: a copy of the
// caller's, made again when the caller's names another database or user. A copy that cannot
// be opened is not tried again for the same database; one whose statement failed is made
// afresh for the next job. Once the program ends no copy is opened.
void MonthReadHelper::ServeJobs(const std::shared_ptr<Shared> &shared, const QString &name)
{
    QString openedKey;
    QString refusedKey;
    for (;;) {
        std::function<bool(QSqlDatabase)> job;
        AttachmentSource source;
        QString sourceKey;
        {
            std::unique_lock<std::mutex> lock(shared->mutex);
            shared->wake.wait(lock, [&shared] { return shared->stop || shared->job; });
            if (shared->stop)
                break;
            job = std::move(shared->job);
            shared->job = nullptr;
            source = shared->source;
            sourceKey = shared->sourceKey;
        }
        if (sourceKey != openedKey) {
            DropConnection(name);
            openedKey.clear();
            if (sourceKey != refusedKey && !platform::WorkersEnding()) {
                if (OpenAttachmentLike(name, source))
                    openedKey = sourceKey;
                else if (!platform::WorkersEnding())
                    refusedKey = sourceKey;
            }
        }
        const bool done = job(openedKey.isEmpty() ? QSqlDatabase() : QSqlDatabase::database(name, false));
        job = nullptr; // what it owns goes here, not under the lock
        if (!done && !openedKey.isEmpty()) {
            DropConnection(name);
            openedKey.clear();
        }
        std::lock_guard<std::mutex> lock(shared->mutex);
        shared->busy = false;
        shared->wake.notify_all();
        if (QEventLoop *loop = shared->waiter.data())
            QMetaObject::invokeMethod(loop, &QEventLoop::quit, Qt::QueuedConnection);
    }
    DropConnection(name);
}

MonthReadHelper::~MonthReadHelper()
{
    {
        std::lock_guard<std::mutex> lock(shared_->mutex);
        shared_->stop = true;
        shared_->wake.notify_all();
    }
    if (thread_->wait(QDeadlineTimer(kJoinBoundMs))) {
        delete thread_;
        return;
    }
    // Held in the client library by a server that does not answer: the thread keeps only
    // what it shares with the helper, and the end of the program waits for it within its
    // bound.
    QObject::connect(thread_, &QThread::finished, thread_, &QObject::deleteLater);
    if (thread_->isFinished())
        thread_->deleteLater();
}

bool MonthReadHelper::Busy() const
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    return shared_->busy;
}

bool MonthReadHelper::Post(const QSqlDatabase &source, std::function<bool(QSqlDatabase)> job)
{
    std::lock_guard<std::mutex> lock(shared_->mutex);
    if (shared_->busy || shared_->stop)
        return false;
    shared_->job = std::move(job);
    shared_->source = SourceOfConnection(source);
    shared_->sourceKey = ConnectionKey(source);
    shared_->busy = true;
    shared_->posted = std::chrono::steady_clock::now();
    shared_->wake.notify_all();
    return true;
}

bool MonthReadHelper::Wait(int boundMs)
{
    // The helper may go while its caller waits (the window closed from the loop below).
    const std::shared_ptr<Shared> shared = shared_;
    std::unique_lock<std::mutex> lock(shared->mutex);
    const auto deadline = shared->posted + std::chrono::milliseconds(boundMs);
    // Most jobs end while the caller builds its half: no loop for those.
    const auto quick = std::min(deadline, std::chrono::steady_clock::now() + std::chrono::milliseconds(50));
    if (shared->wake.wait_until(lock, quick, [&shared] { return !shared->busy; }))
        return true;
    if (std::chrono::steady_clock::now() >= deadline)
        return false;
    QEventLoop loop;
    QTimer bound;
    bound.setSingleShot(true);
    QObject::connect(&bound, &QTimer::timeout, &loop, &QEventLoop::quit);
    shared->waiter = &loop;
    while (shared->busy && std::chrono::steady_clock::now() < deadline && !platform::WorkersEnding()
           && !platform::QuitSignalArrived()) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        bound.start(int(std::max<qint64>(1, left.count())));
        lock.unlock();
        loop.exec();
        lock.lock();
    }
    shared->waiter = nullptr;
    return !shared->busy;
}

// ---------------------------------------------------------------------------------------

bool LoadMonthAnniversaries(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options, MonthReadHelper *helper,
                            const std::function<void()> &meanwhile)
{
    // `meanwhile` runs once: while the helper reads, or else at the end.
    std::function<void()> pending = meanwhile;
    const auto runPending = [&pending] {
        if (pending)
            std::exchange(pending, nullptr)();
    };
    const auto atEnd = qScopeGuard(runPending);

    const int days = cells.Days();
    if (days <= 0)
        return true;
    const MonthDays month(cells);
    QVector<MonthContact> contacts;
    if (helper && days > 1) {
        // The month in two halves, the second read on the helper's connection meanwhile (the
        // larger one: this side has the month to build afterwards); a half the helper could
        // not read is read here.
        const int split = days / 2;
        const MonthQuery first = BuildAnniversaryQuery(cells.Year(), cells.Month(), options, 1, split);
        const MonthQuery second = BuildAnniversaryQuery(cells.Year(), cells.Month(), options, split + 1, days);
        if (first.sql.isEmpty())
            return true;
        // What the helper reads it keeps in a part of its own: the wait below is bounded, and
        // a read that outlasts it must find its part still there.
        struct HelperPart
        {
            MonthQuery query;
            MonthDays month;
            MonthViewOptions options;
            DayMask keep = 0;
            QVector<MonthContact> contacts;
            bool read = false;
        };
        auto part = std::make_shared<HelperPart>(HelperPart{second, month, options, DaysBetween(split + 1, days), {}, false});
        const bool posted = helper->Post(db, [part](QSqlDatabase helperDb) {
            part->read = helperDb.isOpen()
                         && ReadMonthContacts(helperDb, part->query, part->month, part->options, part->keep, false,
                                              part->contacts);
            return part->read;
        });
        runPending();
        if (!ReadMonthContacts(db, first, month, options, DaysBetween(1, split), true, contacts))
            return false;
        QVector<MonthContact> helped;
        if (posted && helper->Wait() && part->read) {
            helped = std::move(part->contacts);
        } else if (!ReadMonthContacts(db, second, month, options, DaysBetween(split + 1, days), true, helped)) {
            return false;
        }
        contacts += helped;
    } else {
        const MonthQuery all = BuildAnniversaryQuery(cells.Year(), cells.Month(), options);
        if (all.sql.isEmpty())
            return true;
        if (!ReadMonthContacts(db, all, month, options, DaysBetween(1, days), true, contacts))
            return false;
    }
    if (contacts.isEmpty())
        return true;

    // The contacts in name order, as a day's search gives them (the engine's order of the
    // KSC_5601 names is their byte order); sorting here spares the engine a sort.
    QVector<int> order(contacts.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&contacts](int a, int b) { return contacts.at(a).nameKey < contacts.at(b).nameKey; });

    const QString birthdayText = U(" 생일");
    const QString marrydayText = U(" 결혼기념일");
    const QString user0Text = QLatin1Char(' ') + options.userday0Caption;
    const QString user1Text = QLatin1Char(' ') + options.userday1Caption;
    for (int i : std::as_const(order)) {
        const MonthContact &c = contacts.at(i);
        const QString &name = c.shortName;
        const DayMask any = c.birth | c.marry | c.user0 | c.user1;
        for (int d = 1; d <= cells.Days(); ++d) {
            const DayMask bit = DayMask(1) << d;
            if (!(any & bit))
                continue;
            if (c.birth & bit)
                cells.Add(d, {name + birthdayText, c.oid, kBirthday});
            if (c.marry & bit)
                cells.Add(d, {name + marrydayText, c.oid, kMarryday});
            if (c.user0 & bit)
                cells.Add(d, {name + user0Text, c.oid, kUserday0});
            if (c.user1 & bit)
                cells.Add(d, {name + user1Text, c.oid, kUserday1});
            cells.anniversaries[std::size_t(d)] = 1;
        }
    }
    return true;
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
    // The month shows 60 bytes of each memo: the beginning of a huge memo is enough, and the
    // rest is not read (a 50 MB memo would hold the month for seconds).
    return {QStringLiteral("SELECT OID, SDATE, SUBSTRING(MEMO FROM 1 FOR 65536) FROM DAILYMM WHERE SDATE STARTING WITH ?"),
            {MonthCells(year, month).Prefix()}};
}

MonthQuery BuildSpecialDayQuery()
{
    return {QStringLiteral("SELECT OID, SPECDATE, TITLE, ISMOON FROM SPECDAY ORDER BY SPECDATE"), {}};
}

bool LoadMonthSchedule(QSqlDatabase db, MonthCells &cells)
{
    QSqlQuery q(db);
    const MonthQuery mq = BuildScheduleQuery(cells.Year(), cells.Month());
    if (!RunSelect(q, mq.sql, mq.values))
        return false;
    while (q.next()) {
        const int day = DayAt(Text(q, 1), 8);
        if (!cells.Add(day, {Text(q, 2) + QStringLiteral("  ") + Text(q, 3), Text(q, 0), kEntry}))
            continue;
        ++cells.entries[std::size_t(day)];
    }
    return true;
}

bool LoadMonthMemos(QSqlDatabase db, MonthCells &cells)
{
    QSqlQuery q(db);
    const MonthQuery mq = BuildMemoQuery(cells.Year(), cells.Month());
    if (!RunSelect(q, mq.sql, mq.values))
        return false;
    while (q.next()) {
        const int day = DayAt(Text(q, 1), 8);
        const QVariant memo = q.value(2);
        const QString stored = memo.typeId() == QMetaType::QByteArray ? QString::fromUtf8(memo.toByteArray()) : memo.toString();
        if (!cells.Add(day, {CutToBytes(RtfToPlainText(stored), 60), Text(q, 0), kMemo}))
            continue;
        cells.memos[std::size_t(day)] = 1;
    }
    return true;
}

bool LoadMonthSpecialDays(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options)
{
    if (!options.specdate)
        return true;
    QSqlQuery q(db);
    const MonthQuery mq = BuildSpecialDayQuery();
    if (!RunSelect(q, mq.sql, mq.values))
        return false;
    const QString mm = cells.Prefix().mid(5, 2);
    LunarMonthDays lunar;
    bool lunarReady = false;
    while (q.next()) {
        const QString specdate = Text(q, 1);
        const MonthItem item{Text(q, 2), Text(q, 0), kSpecday};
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
            lunar = LunarDaysOf(cells.Year(), cells.Month());
            lunarReady = true;
        }
        const QString md = QStringLiteral("%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'));
        for (int d = 1; d <= cells.Days(); ++d) {
            if (!lunar.leap[std::size_t(d)] && lunar.monthDay[std::size_t(d)] == md)
                cells.Add(d, item);
        }
    }
    return true;
}

bool LoadMonth(QSqlDatabase db, MonthCells &cells, const MonthViewOptions &options, MonthReadHelper *helper)
{
    // The other three read on this connection while the helper reads its half; their items
    // follow the contacts' in each day, as when the four run one after another. Once one
    // statement has failed the others are not tried: a connection found gone answers none.
    MonthCells others(cells.Year(), cells.Month());
    bool othersRead = true;
    const bool contactsRead = LoadMonthAnniversaries(db, cells, options, helper, [&] {
        othersRead = LoadMonthSchedule(db, others) && LoadMonthMemos(db, others) && LoadMonthSpecialDays(db, others, options);
    });
    cells.Append(others);
    return contactsRead && othersRead;
}

} // namespace daily
