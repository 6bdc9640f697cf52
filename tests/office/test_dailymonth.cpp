// The schedule's month as data: the calendar arithmetic, the month table's layout, and the
// four loaders on a real database with solar and lunar anniversaries (leap months, the late
// lunar months of the year before), appointments, memos and holidays.
#include "office/schedule/Undailymonth.h"
#include "core/ui/Unmessage.h"

#include "core/date/Undate.h"
#include "core/text/Uncodec.h"
#include "core/text/Unfixedtext.h"
#include "core/text/Unsubfunction.h"

#include "TestSupport.h"

#include <QDate>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>

#include <algorithm>

namespace {

using namespace daily;

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The items of one day as "kind:text" in cell order.
QStringList DayItems(const MonthCells &cells, int day)
{
    QStringList out;
    const int cell = cells.CellOfDay(day);
    if (cell < 0)
        return out;
    for (const MonthItem &item : cells.Cell(cell))
        out << QStringLiteral("%1:%2").arg(item.kind).arg(item.text);
    return out;
}

// Every day that has items, as "day=items" lines.
QStringList AllItems(const MonthCells &cells)
{
    QStringList out;
    for (int d = 1; d <= cells.Days(); ++d) {
        const QStringList items = DayItems(cells, d);
        if (!items.isEmpty())
            out << QStringLiteral("%1=%2").arg(d).arg(items.join(QLatin1Char('|')));
    }
    return out;
}

// ------------------------------------------------------------------ calendar arithmetic

TEST(DailyCalendar, DaysAndFirstWeekdays)
{
    const struct
    {
        int year, month, days, first;
    } cases[] = {{2015, 2, 28, 0}, {2016, 2, 29, 1}, {2024, 1, 31, 1}, {2024, 12, 31, 0},
                 {1900, 2, 28, 4}, {2000, 2, 29, 2}, {2023, 4, 30, 6}, {2024, 13, 0, 0}};
    for (const auto &c : cases) {
        EXPECT_EQ(DaysInMonth(c.year, c.month), c.days) << c.year << "-" << c.month;
        if (c.days > 0) {
            EXPECT_EQ(FirstWeekdayOfMonth(c.year, c.month), c.first) << c.year << "-" << c.month;
        }
    }
}

TEST(DailyCalendar, NavigationKeepsOrClampsTheDay)
{
    const struct
    {
        const char *name;
        ShownDate from;
        ShownDate (*step)(ShownDate);
        ShownDate to;
    } cases[] = {
        {"31 Jan -> next", {2023, 1, 31}, NextMonth, {2023, 2, 28}},
        {"31 Jan leap -> next", {2024, 1, 31}, NextMonth, {2024, 2, 29}},
        {"28 Feb -> prev keeps 28", {2023, 2, 28}, PrevMonth, {2023, 1, 28}},
        {"Dec -> next year", {2023, 12, 31}, NextMonth, {2024, 1, 31}},
        {"Jan -> previous year", {2024, 1, 15}, PrevMonth, {2023, 12, 15}},
        {"29 Feb 2016 -> next year", {2016, 2, 29}, [](ShownDate d) { return ShiftYear(d, 1); }, {2017, 2, 28}},
        {"last offered month stays", {kLastYear, 12, 20}, NextMonth, {kLastYear, 12, 20}},
        {"first offered month stays", {kFirstYear, 1, 20}, PrevMonth, {kFirstYear, 1, 20}},
        {"year after the last stays", {kLastYear, 5, 1}, [](ShownDate d) { return ShiftYear(d, 1); }, {kLastYear, 5, 1}},
        {"year before the first stays", {kFirstYear, 5, 1}, [](ShownDate d) { return ShiftYear(d, -1); }, {kFirstYear, 5, 1}},
    };
    for (const auto &c : cases) {
        const ShownDate got = c.step(c.from);
        EXPECT_EQ(got, c.to) << c.name << ": " << got.year << "-" << got.month << "-" << got.day;
    }
}

TEST(DailyCalendar, TypedYearsAgreeWithTheOfferedRange)
{
    const struct
    {
        const char *text;
        int year;
    } cases[] = {{"2024", 2024}, {"1882", 1882}, {"2043", 2043}, {"2044", 0}, {"1881", 0}, {"20", 0},
                 {"2024x", 2024}, {" 2030 ", 2030}, {"", 0}, {"abcd", 0}, {"99999999", 0}};
    for (const auto &c : cases)
        EXPECT_EQ(ParseTypedYear(QString::fromLatin1(c.text)), c.year) << c.text;
    // Every offered year converts on each of its days, so no day gets the failed-conversion path.
    for (int year : {kFirstYear, kLastYear}) {
        for (int month : {1, 12}) {
            const LunarMonthDays lunar = LunarDaysOf(year, month);
            for (int d = 1; d <= DaysInMonth(year, month); ++d)
                EXPECT_FALSE(lunar.monthDay[std::size_t(d)].isEmpty()) << year << "-" << month << "-" << d;
        }
    }
}

TEST(DailyCalendar, ArrowKeysChangeTheMonthAtTheEdges)
{
    const struct
    {
        int key, day, column, days;
        CalendarMove move;
    } cases[] = {
        {Qt::Key_Left, 1, 3, 30, CalendarMove::PrevMonth},
        {Qt::Key_Left, 8, 0, 30, CalendarMove::EndOfRowAbove},
        {Qt::Key_Left, 9, 1, 30, CalendarMove::Default},
        {Qt::Key_Right, 30, 2, 30, CalendarMove::NextMonth},
        {Qt::Key_Right, 7, 6, 30, CalendarMove::StartOfRowBelow},
        {Qt::Key_Right, 8, 0, 30, CalendarMove::Default},
        {Qt::Key_Up, 7, 6, 30, CalendarMove::PrevMonth},
        {Qt::Key_Up, 8, 0, 30, CalendarMove::Default},
        {Qt::Key_Down, 24, 3, 30, CalendarMove::NextMonth}, // 24 April
        {Qt::Key_Down, 23, 3, 30, CalendarMove::Default},
        {Qt::Key_Home, 1, 0, 30, CalendarMove::Default},
    };
    for (const auto &c : cases)
        EXPECT_EQ(int(CalendarKeyMove(c.key, c.day, c.column, c.days)), int(c.move)) << c.key << " on " << c.day;
}

TEST(DailyCalendar, DayGridOfAMonthStartingOnSunday)
{
    const DayGrid grid = MakeDayGrid(2015, 2);
    EXPECT_EQ(grid[1][0], 1);
    EXPECT_EQ(grid[4][6], 28);
    for (int j = 0; j < 7; ++j) {
        EXPECT_EQ(grid[0][std::size_t(j)], 0);
        EXPECT_EQ(grid[5][std::size_t(j)], 0);
        EXPECT_EQ(grid[6][std::size_t(j)], 0);
    }
}

// ------------------------------------------------------------------ the month table

TEST(DailyMonthTable, CellsAreBoundsChecked)
{
    MonthCells cells(2015, 2); // 1st is a Sunday, 28 days
    for (int day : {0, -1, 29, 31, 45, 100000})
        EXPECT_FALSE(cells.Add(day, {QStringLiteral("x"), QString(), kSpecday})) << day;
    EXPECT_TRUE(cells.Add(28, {QStringLiteral("x"), QString(), kSpecday}));
    EXPECT_EQ(cells.CellOfDay(28), 27);
    for (int c = 0; c < 49; ++c)
        EXPECT_EQ(cells.Cell(c).size(), c == 27 ? 1 : 0);
}

TEST(DailyMonthTable, SixHeaderRowsAndItemRowsForTheBusiestDay)
{
    MonthCells cells(2015, 2);
    cells.Add(3, {QStringLiteral("14:30  b"), QStringLiteral("o1"), kEntry});
    cells.Add(3, {QStringLiteral("09:00  a"), QStringLiteral("o2"), kEntry});
    cells.Add(3, {U("나 생일"), QStringLiteral("o3"), kBirthday});
    cells.Add(3, {U("가 생일"), QStringLiteral("o4"), kBirthday});
    cells.Add(7, {U("설날"), QStringLiteral("o5"), kSpecday});
    cells.Add(28, {QString(100, QLatin1Char('x')), QStringLiteral("123456789012345678901234567"), kMemo});

    const QVector<MonthRow> rows = cells.BuildMonthGrid();
    // Week 0: header + 4 item rows; weeks 1-3: header + (week 3) 1 row; weeks 4, 5 empty.
    QStringList shape;
    for (const MonthRow &r : rows)
        shape << QStringLiteral("%1/%2").arg(r.tag0).arg(r.tag1);
    EXPECT_EQ(shape.join(QLatin1Char(' ')),
              QStringLiteral("1000/0 1/1 1/2 1/3 1/4 2000/5 3000/6 4000/7 4/8 5000/9 6000/10"));

    EXPECT_EQ(rows[0].text[0], QStringLiteral("1"));
    EXPECT_EQ(rows[0].text[6], QStringLiteral("7"));
    EXPECT_EQ(rows[7].text[6], QStringLiteral("28"));
    for (int k = 0; k < 7; ++k) {
        EXPECT_TRUE(rows[9].text[std::size_t(k)].isEmpty());
        EXPECT_TRUE(rows[10].text[std::size_t(k)].isEmpty());
    }
    // Day 3 (Tuesday): bytes order, times first and Hangul by their CP949 codes.
    QStringList day3;
    for (int i = 1; i <= 4; ++i)
        day3 << rows[i].text[2];
    EXPECT_EQ(day3, (QStringList{QStringLiteral("09:00  a"), QStringLiteral("14:30  b"), U("가 생일"), U("나 생일")}));
    EXPECT_EQ(rows[1].oid[2], QStringLiteral("o2"));
    EXPECT_EQ(rows[1].kind[2], kEntry);
    EXPECT_EQ(rows[1].text[6], U("설날"));
    EXPECT_EQ(rows[2].kind[6], -1);
    EXPECT_EQ(rows[1].kind[0], -1);
    // The table's fields hold 80 and 22 bytes.
    EXPECT_EQ(rows[8].text[6].size(), 80);
    EXPECT_EQ(rows[8].oid[6].size(), 22);
}

TEST(DailyMonthTable, SortComparesCp949Bytes)
{
    QVector<MonthItem> items = {{U("하"), {}, 0}, {QStringLiteral("b"), {}, 0}, {U("가"), {}, 0},
                                {QStringLiteral("B"), {}, 0}, {U("똠"), {}, 0}};
    SortCellItems(items);
    QStringList texts;
    for (const MonthItem &i : items)
        texts << i.text;
    // "똠" is 8C63 in CP949: below "가" (B0A1), above ASCII.
    EXPECT_EQ(texts, (QStringList{QStringLiteral("B"), QStringLiteral("b"), U("똠"), U("가"), U("하")}));
}

TEST(DailyMonthTable, EqualTextsEndInTheOrderOfTheExchangeSort)
{
    // Cells of many equal texts (one name for several contacts): the order of their keys must
    // be the one the plain exchange sort gives, compared here with that sort itself.
    const QString texts[] = {U("김민수 생일"), U("김민수 결혼기념일"), U("이서연 생일"), QStringLiteral("Kim"), U("똠방 생일"), U("가")};
    QRandomGenerator r(77);
    for (const int size : {0, 1, 2, 3, 17, 150, 400}) {
        SCOPED_TRACE(size);
        QVector<MonthItem> items;
        for (int i = 0; i < size; ++i)
            items.push_back({texts[r.bounded(int(std::size(texts)))], QString::number(i), 0});
        QVector<MonthItem> expected = items;
        for (qsizetype i = 0; i + 1 < expected.size(); ++i) {
            for (qsizetype j = i + 1; j < expected.size(); ++j) {
                if (ToCp949(expected[i].text) > ToCp949(expected[j].text))
                    std::swap(expected[i], expected[j]);
            }
        }
        SortCellItems(items);
        QStringList got, want;
        for (qsizetype i = 0; i < items.size(); ++i) {
            got << items[i].text + QLatin1Char('/') + items[i].oid;
            want << expected[i].text + QLatin1Char('/') + expected[i].oid;
        }
        EXPECT_EQ(got, want);
    }
}

// ------------------------------------------------------------------ the loaders

class DailyMonthDb : public DatabaseTest
{
protected:
    void AddContact(const QString &oid, const QString &name, const QString &birthday, const QString &birthchk,
                    const QString &marryday = QString(), const QString &marrdchk = QString(),
                    const QString &ext1 = QString(), const QString &ext2 = QString())
    {
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK, EXT1, EXT2) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, ?)"),
             {oid, name, birthday, birthchk, marryday, marrdchk, ext1, ext2});
    }
    void AddSpecday(const QString &oid, const QString &specdate, const QString &title, const QString &ismoon)
    {
        Exec(QStringLiteral("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES (?, ?, ?, ?, 'T')"),
             {oid, specdate, title, ismoon});
    }
    MonthCells Load(int year, int month, const MonthViewOptions &options = Options())
    {
        MonthCells cells(year, month);
        LoadMonth(db, cells, options);
        return cells;
    }
    static MonthViewOptions Options()
    {
        MonthViewOptions o;
        o.userday0Caption = U("입사일");
        o.userday1Caption = U("창립일");
        return o;
    }
};

TEST_F(DailyMonthDb, SolarAndLunarContactDatesAcrossTheYearEnd)
{
    AddContact(QStringLiteral("c1"), U("김철수"), QStringLiteral("1980-01-15"), QStringLiteral("+"),
               QStringLiteral("2010-01-15"), QStringLiteral("+"));
    AddContact(QStringLiteral("c2"), U("이음력"), QStringLiteral("1970-12-15"), QStringLiteral("-")); // lunar 12-15
    AddContact(QStringLiteral("c3"), U("짧은날"), QStringLiteral("01-20"), QStringLiteral("+"));       // 5 characters
    AddContact(QStringLiteral("c4"), U("가나다라마바사"), QStringLiteral("1990-01-03"), QStringLiteral("+"));
    AddContact(QStringLiteral("c5"), U("입사"), QString(), QString(), QString(), QString(), QStringLiteral("2024-01-10"));
    // Taken by its birthday; its user date of another year then matches on the month-day too.
    AddContact(QStringLiteral("c6"), U("겸사"), QStringLiteral("1985-01-11"), QStringLiteral("+"), QString(), QString(),
               QStringLiteral("2020-01-11"));
    // Only a user date of another year: the exact-date search does not take it.
    AddContact(QStringLiteral("c7"), U("지난해"), QString(), QString(), QString(), QString(), QStringLiteral("2020-01-12"));
    AddContact(QStringLiteral("c8"), U("음력결혼"), QString(), QString(), QStringLiteral("2000-11-20"), QStringLiteral("-"));
    AddContact(QStringLiteral("c9"), U("표시없음"), QStringLiteral("1980-01-16"), QString());
    // Two contacts of one day come in name order (CP949 bytes), whatever order the table has.
    AddContact(QStringLiteral("c10"), U("하나"), QStringLiteral("1975-01-20"), QStringLiteral("+"));
    AddContact(QStringLiteral("c11"), U("가나"), QStringLiteral("1976-01-20"), QStringLiteral("+"));

    const MonthCells jan = Load(2024, 1);
    // Lunar 2023-11-20 is 1 January 2024; lunar 2023-12-15 is 25 January 2024.
    EXPECT_EQ(AllItems(jan), (QStringList{
                                 U("1=2:음력결혼 결혼기념일"),
                                 U("3=0:가나다라마 생일"),
                                 U("10=4:입사 입사일"),
                                 U("11=0:겸사 생일|4:겸사 입사일"),
                                 U("15=0:김철수 생일|2:김철수 결혼기념일"),
                                 U("20=0:가나 생일|0:하나 생일"),
                                 U("25=0:이음력 생일"),
                             }));
    EXPECT_EQ(jan.anniversaries[15], 1);
    EXPECT_EQ(jan.anniversaries[16], 0);
    EXPECT_TRUE(jan.HasMark(25));
    EXPECT_FALSE(jan.HasMark(21));
    // The cross-check with the single-day test the rest of the system uses.
    EXPECT_TRUE(MatchesMarkedDay(QStringLiteral("2024-01-25"), QStringLiteral("1970-12-15"), QStringLiteral("-")));

    // The boxes: nothing of a kind whose box is off, nothing at all with all four off.
    MonthViewOptions noBirth = Options();
    noBirth.birthday = false;
    EXPECT_EQ(DayItems(Load(2024, 1, noBirth), 15), (QStringList{U("2:김철수 결혼기념일")}));
    MonthViewOptions none = Options();
    none.birthday = none.marryday = none.userday0 = none.userday1 = false;
    EXPECT_TRUE(AllItems(Load(2024, 1, none)).isEmpty());
}

TEST_F(DailyMonthDb, LunarBirthdayInALeapMonthShowsOnBothMonthsOfThatNumber)
{
    // 2023 repeats its second lunar month: lunar 02-10 is 1 March and, in the leap month,
    // 31 March 2023.
    AddContact(QStringLiteral("c1"), U("윤달"), QStringLiteral("1960-02-10"), QStringLiteral("-"));
    const MonthCells march = Load(2023, 3);
    EXPECT_EQ(AllItems(march), (QStringList{U("1=0:윤달 생일"), U("31=0:윤달 생일")}));
}

TEST_F(DailyMonthDb, HolidaysSolarLunarAndBroken)
{
    AddSpecday(QStringLiteral("s1"), QStringLiteral("01-01"), U("신정"), QStringLiteral("F"));
    AddSpecday(QStringLiteral("s2"), QStringLiteral("01-01"), U("설날"), QStringLiteral("T"));
    AddSpecday(QStringLiteral("s3"), QStringLiteral("12-30"), U("섣달그믐"), QStringLiteral("T"));
    AddSpecday(QStringLiteral("s4"), QStringLiteral("12-15"), U("음력보름"), QStringLiteral("T"));
    AddSpecday(QStringLiteral("s5"), QStringLiteral("02-29"), U("윤일"), QStringLiteral("F"));
    AddSpecday(QStringLiteral("s6"), QStringLiteral("01-45"), U("없는날"), QStringLiteral("F"));
    AddSpecday(QStringLiteral("s7"), QStringLiteral("01-00"), U("영일"), QStringLiteral("F"));
    AddSpecday(QStringLiteral("s8"), QStringLiteral("xx-00"), U("글자"), QStringLiteral("F"));
    AddSpecday(QStringLiteral("s9"), QStringLiteral("8-5"), U("짧음"), QStringLiteral("F"));
    AddSpecday(QStringLiteral("s10"), QStringLiteral("04-08"), U("부처님오신날"), QStringLiteral("T"));
    AddSpecday(QStringLiteral("s11"), QStringLiteral("13-45"), U("이상"), QStringLiteral("T"));

    // January 2024: solar New Year; lunar 2023-12-15 on the 25th. Lunar 12-30 of 2023 is
    // 9 February, so January has none.
    EXPECT_EQ(AllItems(Load(2024, 1)), (QStringList{U("1=9:신정"), U("25=9:음력보름")}));
    // February 2024: the last day of lunar 2023 and Seollal; 29 February exists.
    EXPECT_EQ(AllItems(Load(2024, 2)), (QStringList{U("9=9:섣달그믐"), U("10=9:설날"), U("29=9:윤일")}));
    // February 2023 has no 29th: the row lands nowhere.
    const MonthCells feb2023 = Load(2023, 2);
    for (const QString &line : AllItems(feb2023))
        EXPECT_FALSE(line.contains(U("윤일"))) << line.toStdString();
    // Lunar 2024-12 has 29 days: no 12-30 in January 2025 (Seollal is 29 January 2025).
    EXPECT_EQ(AllItems(Load(2025, 1)), (QStringList{U("1=9:신정"), U("14=9:음력보름"), U("29=9:설날")}));
    // 2020 repeats the fourth lunar month: the holiday keeps to the regular one (30 April).
    EXPECT_EQ(AllItems(Load(2020, 4)), (QStringList{U("30=9:부처님오신날")}));
    EXPECT_TRUE(AllItems(Load(2020, 5)).isEmpty());

    MonthViewOptions off = Options();
    off.specdate = false;
    EXPECT_TRUE(AllItems(Load(2024, 2, off)).isEmpty());
}

TEST_F(DailyMonthDb, AppointmentsAndMemosOfTheMonth)
{
    auto addEntry = [this](const QString &oid, const QString &sdate, const QString &stime, const QString &title) {
        Exec(QStringLiteral("INSERT INTO DAILY (OID, SOID, SDATE, STIME, TITLE) VALUES (?, ?, ?, ?, ?)"),
             {oid, QString(sdate).remove(QLatin1Char('-')) + QLatin1Char('_') + stime, sdate, stime, title});
    };
    addEntry(QStringLiteral("d1"), QStringLiteral("2024-01-31"), QStringLiteral("14:30"), U("회의"));
    addEntry(QStringLiteral("d2"), QStringLiteral("2024-01-31"), QStringLiteral("09:00"), U("출장"));
    addEntry(QStringLiteral("d3"), QStringLiteral("2024-01-05"), QStringLiteral("10:00"), U("점검"));
    addEntry(QStringLiteral("d4"), QStringLiteral("2024-02-01"), QStringLiteral("10:00"), U("다음달"));
    addEntry(QStringLiteral("d5"), QStringLiteral("2024-01-5"), QStringLiteral("10:00"), U("깨진날"));
    addEntry(QStringLiteral("d6"), QStringLiteral("2024-01-32"), QStringLiteral("10:00"), U("없는날"));

    const QString rtf = QStringLiteral("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0\\fnil\\fcharset129 \\'b1\\'bc\\'b8\\'b2;}}"
                                       "\\pard\\b \\'c8\\'b8\\'c0\\'c7\\b0  ")
                        + QString(70, QLatin1Char('x')) + QStringLiteral("\\par}");
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES (?, ?, ?)"),
         {QStringLiteral("m1"), QStringLiteral("2024-01-05"), rtf});
    Exec(QStringLiteral("INSERT INTO DAILYMM (OID, SDATE, MEMO) VALUES (?, ?, ?)"),
         {QStringLiteral("m2"), QStringLiteral("2024-01-06"), U("평문 메모")});

    const MonthCells jan = Load(2024, 1);
    EXPECT_EQ(DayItems(jan, 31), (QStringList{U("7:09:00  출장"), U("7:14:30  회의")}));
    EXPECT_EQ(jan.entries[31], 2);
    EXPECT_EQ(jan.entries[5], 1);
    // The memo's plain text, cut to 60 CP949 bytes: "회의 " is 5 bytes, then 55 x.
    const QStringList day5 = DayItems(jan, 5);
    ASSERT_EQ(day5.size(), 2);
    EXPECT_EQ(day5[1], U("8:회의 ") + QString(55, QLatin1Char('x')));
    EXPECT_EQ(DayItems(jan, 6), (QStringList{U("8:평문 메모")}));
    EXPECT_EQ(jan.memos[5], 1);
    EXPECT_EQ(jan.memos[7], 0);
    EXPECT_TRUE(DayItems(jan, 1).isEmpty());

    // With the helper reading half of the contacts, the other loaders run meanwhile: every
    // day has the same items in the same order, and the same marks.
    AddContact(QStringLiteral("c1"), U("생일자"), QStringLiteral("1980-01-05"), QStringLiteral("+"));
    AddContact(QStringLiteral("c2"), U("늦은생일"), QStringLiteral("1980-01-31"), QStringLiteral("+"));
    Exec(QStringLiteral("INSERT INTO SPECDAY (OID, SPECDATE, TITLE, ISMOON, ISOFF) VALUES ('s1', '01-31', ?, 'F', 'T')"), {U("기념일")});
    const MonthCells alone = Load(2024, 1);
    MonthReadHelper helper;
    MonthCells helped(2024, 1);
    LoadMonth(db, helped, Options(), &helper);
    EXPECT_EQ(AllItems(helped), AllItems(alone));
    EXPECT_EQ(DayItems(helped, 31), (QStringList{U("0:늦은생일 생일"), U("7:09:00  출장"), U("7:14:30  회의"), U("9:기념일")}));
    EXPECT_EQ(helped.entries, alone.entries);
    EXPECT_EQ(helped.memos, alone.memos);
    EXPECT_EQ(helped.anniversaries, alone.anniversaries);
    EXPECT_EQ(helped.anniversaries[31], 1);
}

// ------------------------------------------------------------------ the month keys

// The contact search of one day the way the contact book's per-day search states it (one
// statement per day, LIKE on the month-day, the exact user date, names in order) and the
// single-day test of the rest of the system; the month loader must give every day exactly
// these items.
QStringList DayByDayItems(QSqlDatabase db, int year, int month, const MonthViewOptions &o)
{
    QStringList out;
    MonthCells cells(year, month);
    for (int d = 1; d <= cells.Days(); ++d) {
        const QString day = cells.DayText(d);
        QString lunar;
        if (sunDate.SolarToLunar(day, lunar) != 1)
            continue;
        QStringList where;
        QVariantList values;
        if (o.birthday) {
            where << QStringLiteral("( BIRTHDAY LIKE ? AND BIRTHCHK = '+' ) OR ( BIRTHDAY LIKE ? AND BIRTHCHK = '-' )");
            values << QStringLiteral("%") + day.mid(5) << QStringLiteral("%") + lunar.mid(5);
        }
        if (o.marryday) {
            where << QStringLiteral("( MARRYDAY LIKE ? AND MARRDCHK = '+' ) OR ( MARRYDAY LIKE ? AND MARRDCHK = '-' )");
            values << QStringLiteral("%") + day.mid(5) << QStringLiteral("%") + lunar.mid(5);
        }
        if (o.userday0) {
            where << QStringLiteral("EXT1 = ?");
            values << day;
        }
        if (o.userday1) {
            where << QStringLiteral("EXT2 = ?");
            values << day;
        }
        if (where.isEmpty())
            return out;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        EXPECT_TRUE(q.prepare(QStringLiteral("SELECT NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK, EXT1, EXT2, OID FROM ADDR WHERE ")
                              + where.join(QStringLiteral(" OR ")) + QStringLiteral(" ORDER BY NAME")));
        for (const QVariant &v : std::as_const(values))
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString();
        QStringList items;
        while (q.next()) {
            auto text = [&q](int c) { return q.value(c).toString().trimmed(); };
            const QString name = CutTextBytes(text(0), 10);
            if (o.birthday && MatchesMarkedDay(day, text(1), text(2)))
                items << QStringLiteral("0:%1 %2:%3").arg(name, U("생일"), text(7));
            if (o.marryday && MatchesMarkedDay(day, text(3), text(4)))
                items << QStringLiteral("2:%1 %2:%3").arg(name, U("결혼기념일"), text(7));
            if (o.userday0 && MatchesMarkedDay(day, text(5), QStringLiteral("+")))
                items << QStringLiteral("4:%1 %2:%3").arg(name, o.userday0Caption, text(7));
            if (o.userday1 && MatchesMarkedDay(day, text(6), QStringLiteral("+")))
                items << QStringLiteral("5:%1 %2:%3").arg(name, o.userday1Caption, text(7));
        }
        // Contacts of equal names may come in either order: compare the day's items as a set.
        items.sort();
        if (!items.isEmpty())
            out << QStringLiteral("%1=%2").arg(d).arg(items.join(QLatin1Char('|')));
    }
    return out;
}

// The month loader's contact items, in the same form.
QStringList MonthContactItems(QSqlDatabase db, int year, int month, const MonthViewOptions &o, MonthReadHelper *helper = nullptr)
{
    MonthCells cells(year, month);
    LoadMonthAnniversaries(db, cells, o, helper);
    QStringList out;
    for (int d = 1; d <= cells.Days(); ++d) {
        QStringList items;
        for (const MonthItem &item : cells.Cell(cells.CellOfDay(d)))
            items << QStringLiteral("%1:%2:%3").arg(item.kind).arg(item.text, item.oid);
        items.sort();
        if (!items.isEmpty())
            out << QStringLiteral("%1=%2").arg(d).arg(items.join(QLatin1Char('|')));
    }
    return out;
}

// Stored dates as the contact book holds them, well formed or not.
const char *const kOddDates[] = {"01-15", "12-30", "xx-00", "1", "", "01-45", "1980-13-45", "1980-02-30",
                                 "1980-01-15 ", "19800115", "1980-1-5", "생일모름", "한글한글-01-15", "-01-__"};
const char *const kMarks[] = {"+", "-", "", "T", "+ ", "- ", "--"};

TEST_F(DailyMonthDb, OddDatesAndMarksInsertAndUpdateUnderTheMonthKeys)
{
    // The month keys are computed on every insert and update of a contact: no stored text
    // may make the expression fail.
    ASSERT_TRUE(updateDb.transaction());
    int n = 0;
    for (const char *date : kOddDates) {
        for (const char *mark : kMarks) {
            const QString oid = QStringLiteral("odd%1").arg(n++);
            AddContact(oid, U("이상"), U(date), U(mark), U(date), U(mark), U(date), U(date));
            Exec(QStringLiteral("UPDATE ADDR SET BIRTHDAY = ?, MARRYDAY = ?, MARRDCHK = ? WHERE OID = ?"),
                 {U(kOddDates[n % std::size(kOddDates)]), QVariant(), U(mark), oid});
        }
    }
    AddContact(QStringLiteral("null"), U("널"), QString(), QString(), QString(), QString());
    ASSERT_TRUE(updateDb.commit());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR")).toInt(), n + 1);
}

TEST_F(DailyMonthDb, MonthLoaderGivesTheItemsOfTheDayByDaySearch)
{
    // Solar and lunar birthdays and wedding days of every month-day (with 02-29, 12-30 and
    // days lunar months lack), user dates of this and other years, odd texts and marks.
    QRandomGenerator r(1905);
    const QString names[] = {U("김민수"), U("이서연"), U("가나다라마바사"), U("박"),    QStringLiteral("Kim"),
                             U("김민수"), U(" 공백 "), U("똠방각하"),      U("漢字名"), QStringLiteral("Kim\\Lee~")};
    auto someDate = [&r]() -> QString {
        switch (r.bounded(10)) {
        case 0:
            return U(kOddDates[r.bounded(int(std::size(kOddDates)))]);
        case 1:
            return QStringLiteral("%1-%2").arg(r.bounded(1, 13), 2, 10, QChar('0')).arg(r.bounded(1, 32), 2, 10, QChar('0'));
        default:
            return QStringLiteral("%1-%2-%3")
                .arg(r.bounded(1930, 2026))
                .arg(r.bounded(1, 13), 2, 10, QChar('0'))
                .arg(r.bounded(1, 32), 2, 10, QChar('0'));
        }
    };
    auto someMark = [&r]() { return U(r.bounded(4) == 0 ? kMarks[r.bounded(int(std::size(kMarks)))] : r.bounded(2) ? "+" : "-"); };
    ASSERT_TRUE(updateDb.transaction());
    for (int i = 0; i < 600; ++i) {
        const bool userDate = r.bounded(4) == 0;
        AddContact(QStringLiteral("r%1").arg(i), names[r.bounded(int(std::size(names)))], someDate(), someMark(),
                   r.bounded(2) ? someDate() : QString(), someMark(),
                   userDate ? QStringLiteral("%1-%2-%3").arg(r.bounded(2022, 2026)).arg(r.bounded(1, 13), 2, 10, QChar('0')).arg(r.bounded(1, 29), 2, 10, QChar('0')) : QString(),
                   userDate && r.bounded(2) ? QStringLiteral("2024-02-29") : QString());
    }
    // The leap second month of 2023, the last lunar days before Seollal, a solar 29 February.
    AddContact(QStringLiteral("f1"), U("윤달"), QStringLiteral("1960-02-10"), QStringLiteral("-"));
    AddContact(QStringLiteral("f2"), U("섣달"), QStringLiteral("1950-12-29"), QStringLiteral("-"), QStringLiteral("1999-12-30"), QStringLiteral("-"));
    AddContact(QStringLiteral("f3"), U("윤일"), QStringLiteral("1996-02-29"), QStringLiteral("+"));
    AddContact(QStringLiteral("f4"), U("연말"), QStringLiteral("1980-12-31"), QStringLiteral("+"), QStringLiteral("2001-01-01"), QStringLiteral("+"));
    // A blank after the date: a day's LIKE does not take it, though its item shows once
    // another date of the contact takes that day.
    AddContact(QStringLiteral("f5"), U("공백뒤"), QStringLiteral("1980-01-15 "), QStringLiteral("+"), QString(), QString(), QStringLiteral("2024-01-15"));
    AddContact(QStringLiteral("f6"), U("공백만"), QStringLiteral("1980-01-16 "), QStringLiteral("+"), QString(), QString(), QStringLiteral("2024-01-20"));
    ASSERT_TRUE(updateDb.commit());

    MonthViewOptions birthOnly = Options();
    birthOnly.marryday = birthOnly.userday0 = birthOnly.userday1 = false;
    MonthViewOptions noBirth = Options();
    noBirth.birthday = false;
    noBirth.userday0 = false;
    const struct
    {
        int year;
        int month;
        MonthViewOptions options;
    } cases[] = {
        {2024, 1, Options()},  {2024, 2, Options()},  {2023, 12, Options()}, {2025, 1, Options()},
        {2023, 3, Options()},  {2023, 4, Options()},  {2020, 5, Options()},  {2024, 2, birthOnly},
        {2023, 2, noBirth},    {2024, 12, noBirth},   {2024, 7, Options()},  {2043, 12, Options()},
    };
    // Read in one statement, and in two halves with the second on a helper connection.
    MonthReadHelper helper;
    int items = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(QStringLiteral("%1-%2").arg(c.year).arg(c.month).toStdString());
        const QStringList expected = DayByDayItems(db, c.year, c.month, c.options);
        EXPECT_EQ(MonthContactItems(db, c.year, c.month, c.options), expected);
        EXPECT_EQ(MonthContactItems(db, c.year, c.month, c.options, &helper), expected);
        items += int(expected.size());
    }
    // The fixture is no empty comparison.
    EXPECT_GT(items, 200);
}

TEST_F(DailyMonthDb, HelperThatCannotOpenItsCopyLeavesTheHalfToTheCaller)
{
    ASSERT_TRUE(updateDb.transaction());
    // One contact in each half, and one with a date in each.
    AddContact(QStringLiteral("a"), U("앞달"), QStringLiteral("1980-01-03"), QStringLiteral("+"));
    AddContact(QStringLiteral("b"), U("뒷달"), QStringLiteral("1980-01-25"), QStringLiteral("+"), QStringLiteral("2001-01-27"),
               QStringLiteral("+"));
    AddContact(QStringLiteral("c"), U("양쪽"), QStringLiteral("1980-01-04"), QStringLiteral("+"), QStringLiteral("2001-01-26"),
               QStringLiteral("+"));
    ASSERT_TRUE(updateDb.commit());
    const QStringList whole = MonthContactItems(db, 2024, 1, Options());
    ASSERT_EQ(whole.size(), 5);
    {
        MonthReadHelper helper;
        EXPECT_EQ(MonthContactItems(db, 2024, 1, Options(), &helper), whole);
    }

    // A connection that stays open while it names a file no copy can open.
    QSqlDatabase own = OpenTestDatabase(dbPath, QStringLiteral("month-helper-source"));
    own.setDatabaseName(folder->Path() + QStringLiteral("missing.fdb"));
    std::vector<QString> shown;
    SetMessageSink([&shown](const QString &text) { shown.push_back(text); });
    {
        MonthReadHelper helper;
        EXPECT_EQ(MonthContactItems(own, 2024, 1, Options(), &helper), whole);
        // Not tried again for the same database, and still right.
        EXPECT_EQ(MonthContactItems(own, 2024, 1, Options(), &helper), whole);
    }
    SetMessageSink({});
    EXPECT_TRUE(shown.empty()) << shown.front().toStdString();
    own.close();
    own = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("month-helper-source"));
}

TEST_F(DailyMonthDb, HelperFollowsTheCallersDatabase)
{
    // Two databases, each with a contact in the second half of January.
    ASSERT_TRUE(updateDb.transaction());
    AddContact(QStringLiteral("x"), U("첫째"), QStringLiteral("1980-01-20"), QStringLiteral("+"));
    ASSERT_TRUE(updateDb.commit());
    TempProgramFolder otherFolder;
    const QString otherPath = CopyEmptyDatabase(otherFolder.Path());
    {
        QSqlDatabase other = OpenTestDatabase(otherPath, QStringLiteral("month-other"));
        QSqlQuery q(other);
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK) VALUES ('y', 'Two', '1990-01-28', '+')")));
        MonthReadHelper helper;
        EXPECT_EQ(MonthContactItems(db, 2024, 1, Options(), &helper), (QStringList{U("20=0:첫째 생일:x")}));
        EXPECT_EQ(MonthContactItems(other, 2024, 1, Options(), &helper), (QStringList{U("28=0:Two 생일:y")}));
        EXPECT_EQ(MonthContactItems(db, 2024, 1, Options(), &helper), (QStringList{U("20=0:첫째 생일:x")}));
        other.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("month-other"));
}

TEST_F(DailyMonthDb, ContactStatementUsesTheMonthKeys)
{
    // On an empty table the engine rightly reads the table itself; from a few hundred rows
    // on, the keys must serve every branch.
    ASSERT_TRUE(updateDb.transaction());
    for (int i = 0; i < 300; ++i)
        AddContact(QStringLiteral("p%1").arg(i), U("이름"), QStringLiteral("1980-%1-15").arg(i % 12 + 1, 2, 10, QChar('0')),
                   i % 3 ? QStringLiteral("+") : QStringLiteral("-"), QStringLiteral("2005-05-05"), QStringLiteral("+"),
                   QStringLiteral("2024-01-%1").arg(i % 28 + 1, 2, 10, QChar('0')));
    ASSERT_TRUE(updateDb.commit());
    const MonthQuery mq = BuildAnniversaryQuery(2024, 1, Options());
    QSqlQuery q(db);
    q.setForwardOnly(true);
    ASSERT_TRUE(q.prepare(mq.sql)) << q.lastError().text().toStdString();
    const QString plan = StatementPlan(q);
    if (plan.isEmpty())
        GTEST_SKIP() << "the client library gives no plan";
    // Every branch of the OR is served by an index, so the engine never reads the whole table.
    EXPECT_FALSE(plan.contains(QStringLiteral("NATURAL"))) << plan.toStdString();
    // January 2024: the solar month and one run of lunar days (11-20 to 12-20).
    EXPECT_EQ(plan.count(QStringLiteral("IX_ADDR_BIRTH_MONTHDAY")), 2) << plan.toStdString();
    EXPECT_EQ(plan.count(QStringLiteral("IX_ADDR_MARRY_MONTHDAY")), 2) << plan.toStdString();
    EXPECT_TRUE(plan.contains(QStringLiteral("IX_ADDR_EXT1")) && plan.contains(QStringLiteral("IX_ADDR_EXT2"))) << plan.toStdString();

    for (const MonthQuery &other : {BuildScheduleQuery(2024, 1), BuildMemoQuery(2024, 1)}) {
        QSqlQuery o(db);
        ASSERT_TRUE(o.prepare(other.sql)) << o.lastError().text().toStdString();
        EXPECT_TRUE(StatementPlan(o).contains(QStringLiteral("_SDATE"))) << StatementPlan(o).toStdString();
    }
}

} // namespace
