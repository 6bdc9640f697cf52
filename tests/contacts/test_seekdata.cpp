// Tests of the detailed search: the month-day runs of a date range on both calendars (across
// 31 December, across the lunar new year, in and around a leap month), and the condition
// object of every criterion run against a real copy of the database with known contacts,
// checked by the keys of the rows it finds. Then the dialog as the contact list and a user
// drive it: the criteria typed into its controls, the message of a wrong date, cancel.
#include "contacts/Unseekdata.h"

#include "contacts/Unlistdata.h"
#include "core/data/Undataset.h"
#include "core/ui/Undialogrun.h"

#include "ContactFixture.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QToolButton>

#include <functional>
#include <set>

namespace {

// ---------------------------------------------------------------- month-day runs

struct RangeCase
{
    const char *what;
    const char *start;
    const char *end;
    // Compared element by element, so the order counts: runs are listed from January on. A range
    // from 2023-12-20 to 2024-01-10 therefore expects 01-01 to 01-10 before 12-20 to 12-31,
    // although the December days come first in time.
    QList<MonthDayRange> solar;
    // An empty list means no lunar day can match: the cases expect it for dates outside the lunar
    // table, where the solar runs still stand, and for an end before the start, where both lists
    // are empty.
    QList<MonthDayRange> lunar;
};

// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of RangeCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const RangeCase &c, std::ostream *os)
{
    *os << c.what;
}

MonthDayRange R(const char *from, const char *to)
{
    return {QLatin1String(from), QLatin1String(to)};
}

class MonthDayRuns : public ::testing::TestWithParam<RangeCase>
{
};

TEST_P(MonthDayRuns, CoverTheDaysOfTheRange)
{
    const RangeCase &c = GetParam();
    const QDate start = QDate::fromString(QLatin1String(c.start), Qt::ISODate);
    const QDate end = QDate::fromString(QLatin1String(c.end), Qt::ISODate);
    // Both calendars are checked with EXPECT, so a wrong solar result does not hide what the lunar
    // one gave for the same case.
    EXPECT_EQ(SolarMonthDayRanges(start, end), c.solar);
    EXPECT_EQ(LunarMonthDayRanges(start, end), c.lunar);
}

// Lunar new years: 2023-01-22 and 2024-02-10. 2023 repeats its second month: the regular
// second month runs 2023-02-20 to 03-21 (30 days), the leap one 03-22 to 04-19.
INSTANTIATE_TEST_SUITE_P(
    DetailedSearch, MonthDayRuns,
    ::testing::Values(
        RangeCase{"within a month of each calendar", "2024-02-10", "2024-03-10", {R("02-10", "03-10")},
                  {R("01-01", "02-01")}},
        RangeCase{"across 31 December", "2023-12-20", "2024-01-10", {R("01-01", "01-10"), R("12-20", "12-31")},
                  {R("11-08", "11-29")}},
        RangeCase{"across the lunar new year", "2024-01-25", "2024-02-20", {R("01-25", "02-20")},
                  {R("01-01", "01-11"), R("12-15", "12-30")}},
        RangeCase{"from the regular into the leap month", "2023-03-15", "2023-03-25", {R("03-15", "03-25")},
                  {R("02-01", "02-04"), R("02-24", "02-30")}},
        RangeCase{"inside the leap month", "2023-03-25", "2023-04-05", {R("03-25", "04-05")}, {R("02-04", "02-15")}},
        RangeCase{"two whole years", "2023-01-01", "2024-12-31", {R("01-01", "12-31")}, {R("01-01", "12-30")}},
        RangeCase{"one day", "2024-03-01", "2024-03-01", {R("03-01", "03-01")}, {R("01-21", "01-21")}},
        RangeCase{"outside the lunar table", "2045-01-01", "2045-01-10", {R("01-01", "01-10")}, {}},
        RangeCase{"end before start", "2024-03-10", "2024-02-10", {}, {}}),
    NameFromWhat());

// ---------------------------------------------------------------- conditions on rows

// The contacts of the fixture by key; every row has WDATE 2023-06-01 unless it says otherwise.
struct Row
{
    const char *oid;
    // Holds what sets the contact apart. SetUp adds OID, USERID and OFFICEID itself, so none of
    // them may be listed here, or the INSERT would name a column twice.
    std::map<QString, QVariant> columns;
};

// The rows differ in notation as well as in value. SEX appears as +, -, the Korean words, an empty
// text (D) and not at all (E); birthdays as yyyy-mm-dd, mm-dd (C) and yy-mm-dd (J); BIRTHCHK tells
// solar (+) from lunar (-). Changing a value here can move a row into or out of several expected
// sets of SeekCases.
std::vector<Row> FixtureRows()
{
    return {
        {"A", {{"NAME", U("김철수")}, {"NAMECODE", "A-100"}, {"OFFICE", U("삼성전자")}, {"BRANCH", U("영업부")},
               {"DUTY", U("과장")}, {"SEX", "+"}, {"HPHONE", " 010)1234-5678"}, {"EMAIL", "kim@example.com"},
               {"DDNAME", U("관리자")}, {"CONCERN1", U("고객")}, {"CONCERN2", "VIP"},
               {"ADD11", U("서울특별시 강남구 역삼동")}, {"ZIP1", "06234"}, {"PICTURE", "A"}, {"SELEC", U("☞")},
               {"BIRTHDAY", "1975-03-01"}, {"BIRTHCHK", "+"}, {"MARRYDAY", "2000-05-05"}, {"MARRDCHK", "+"},
               {"SEEKSTR", U("골프")}, {"WDATE", "2024-01-15"}, {"EDATE", "2024-02-01"}, {"EXT1", "2024-06-01"},
               {"EXTSTR2", U("VIP회원")}, {"MEMO", U("첫 거래 100% 할인")}}},
        {"B", {{"NAME", "Kim Young"}, {"SEX", U("여")}, {"TEL1", "  02)555-9999"}, {"ADD21", U("경기도 성남시")},
               {"BIRTHDAY", "1980-01-15"}, {"BIRTHCHK", "-"}, {"SELEC", ""}, {"EXT1", ""}}},
        {"C", {{"NAME", U("이영희")}, {"SEX", "-"}, {"BIRTHDAY", "12-25"}, {"BIRTHCHK", "+"},
               {"CONCERNS", U("동창\n골프")}, {"MEMO", U("100 할인")}}},
        {"D", {{"NAME", U("박민수")}, {"SEX", ""}, {"BIRTHDAY", "1990-01-05"}, {"BIRTHCHK", "+"}}},
        {"E", {{"NAME", U("최")}, {"BIRTHDAY", "1985-02-10"}, {"BIRTHCHK", "-"}}},
        {"F", {{"NAME", U("정_아")}, {"SEX", U("남")}, {"BIRTHDAY", "1970-12-28"}, {"BIRTHCHK", "+"}}},
        {"G", {{"NAME", U("한")}, {"SEX", "+"}, {"PICTURE", "          "}, {"BIRTHDAY", "1960-12-20"},
               {"BIRTHCHK", "-"}}},
        {"H", {{"NAME", U("윤")}, {"SEX", "-"}, {"BIRTHDAY", "1955-02-28"}, {"BIRTHCHK", "-"}}},
        {"I", {{"NAME", U("서")}, {"SEX", "+"}, {"BIRTHDAY", "1965-06-10"}, {"BIRTHCHK", "-"}}},
        {"J", {{"NAME", U("정민아")}, {"SEX", "-"}, {"BIRTHDAY", "95-07-07"}, {"BIRTHCHK", "+"}}},
    };
}

// The expected result of criteria that exclude no one. It follows FixtureRows by itself when a row
// is added, whereas the sets written out with Keys, such as the one for unmarked contacts, have to
// be extended by hand.
std::set<QString> All()
{
    std::set<QString> all;
    for (const Row &r : FixtureRows())
        all.insert(QLatin1String(r.oid));
    return all;
}

struct SeekCase
{
    const char *what;
    // Called on freshly constructed criteria, so a case sets just the fields it is about and the
    // others keep their defaults.
    std::function<void(SeekCriteria &)> fill;
    // Compared as a whole set: a contact missing and a contact too many both fail the case.
    std::set<QString> expected;
};

std::set<QString> Keys(std::initializer_list<const char *> keys)
{
    std::set<QString> s;
    for (const char *k : keys)
        s.insert(QLatin1String(k));
    return s;
}

// Birthday cases rest on two sets of runs at once. For 2024-02-10 to 2024-03-10 the solar runs are
// 02-10 to 03-10 and take A (03-01, solar); the lunar ones are 01-01 to 02-01 and take B (01-15,
// lunar). E has 02-10 but is lunar, so the solar run must not take it.
std::vector<SeekCase> SeekCases()
{
    const auto birth = [](const char *from, const char *to) {
        // Captures the two pointers by value, because the returned function runs long after this
        // call has ended. They stay valid since the callers pass string literals.
        return [=](SeekCriteria &c) {
            c.birthStart = QLatin1String(from);
            c.birthEnd = QLatin1String(to);
        };
    };
    return {
        {"name trimmed and upper-cased", [](SeekCriteria &c) { c.name = " kim "; }, Keys({"B"})},
        {"name with an underscore taken literally", [](SeekCriteria &c) { c.name = U("정_"); }, Keys({"F"})},
        {"management number", [](SeekCriteria &c) { c.namecode = "a-1"; }, Keys({"A"})},
        {"company", [](SeekCriteria &c) { c.office = U("삼성"); }, Keys({"A"})},
        {"department", [](SeekCriteria &c) { c.branch = U("영업"); }, Keys({"A"})},
        {"title", [](SeekCriteria &c) { c.duty = U("과장"); }, Keys({"A"})},
        {"men", [](SeekCriteria &c) { c.sex = 1; }, Keys({"A", "F", "G", "I"})},
        {"women", [](SeekCriteria &c) { c.sex = 2; }, Keys({"B", "C", "H", "J"})},
        {"other sex also without a value", [](SeekCriteria &c) { c.sex = 3; }, Keys({"D", "E"})},
        {"mobile number ending", [](SeekCriteria &c) { c.tel = "5678"; }, Keys({"A"})},
        {"office number ending", [](SeekCriteria &c) { c.tel = "9999"; }, Keys({"B"})},
        {"e-mail", [](SeekCriteria &c) { c.email = "example"; }, Keys({"A"})},
        {"person in charge", [](SeekCriteria &c) { c.user = U("관리"); }, Keys({"A"})},
        {"relation in the first level", [](SeekCriteria &c) { c.concern1 = U("고객"); }, Keys({"A"})},
        {"relation among the groups", [](SeekCriteria &c) { c.concern1 = U("동창"); }, Keys({"C"})},
        {"chosen groups alone",
         [](SeekCriteria &c) { c.groupCondition = SqlCondition(" CONCERNS LIKE ? ", {U("%골프%")}); }, Keys({"C"})},
        {"relation or chosen groups",
         [](SeekCriteria &c) {
             // Relation and groups widen each other: A comes from the relation and C from the
             // group text in CONCERNS. Joined by AND the two would find no one, as no fixture row
             // meets both.
             c.concern1 = U("고객");
             c.groupCondition = SqlCondition(" CONCERNS LIKE ? ", {U("%골프%")});
         },
         Keys({"A", "C"})},
        {"second level", [](SeekCriteria &c) { c.concern2 = "VIP"; }, Keys({"A"})},
        {"home address part", [](SeekCriteria &c) { c.dong = U("역삼"); }, Keys({"A"})},
        {"office address part", [](SeekCriteria &c) { c.dong = U("성남"); }, Keys({"B"})},
        {"zip code", [](SeekCriteria &c) { c.zip = "062"; }, Keys({"A"})},
        {"with a picture, blanks are none", [](SeekCriteria &c) { c.withPicture = true; }, Keys({"A"})},
        {"only marked", [](SeekCriteria &c) { c.mask = 1; }, Keys({"A"})},
        {"without the marked, never marked included", [](SeekCriteria &c) { c.mask = 2; },
         Keys({"B", "C", "D", "E", "F", "G", "H", "I", "J"})},
        {"birthdays in a month of both calendars", birth("2024-02-10", "2024-03-10"), Keys({"A", "B"})},
        {"birthdays across 31 December, mm-dd included", birth("2023-12-20", "2024-01-10"), Keys({"C", "D", "F"})},
        {"birthdays with the ends exchanged", birth("2024-01-10", "2023-12-20"), Keys({"C", "D", "F"})},
        {"lunar birthdays across the lunar new year", birth("2024-01-25", "2024-02-20"), Keys({"G"})},
        {"lunar birthdays into the leap month", birth("2023-03-15", "2023-03-25"), Keys({"H"})},
        {"lunar birthdays inside the leap month", birth("2023-03-25", "2023-04-05"), Keys({"E"})},
        {"yy-mm-dd birthdays", birth("2024-07-01", "2024-07-10"), Keys({"J"})},
        {"birthdays of two whole years", birth("2023-01-01", "2024-12-31"), All()},
        {"one end of a birthday range is none", birth("2024-02-10", ""), All()},
        {"birth dates with the year",
         [](SeekCriteria &c) {
             // With the year compared, only A (1975-03-01) lies between the ends. Taken as
             // month-days, a range of two years would cover the whole solar calendar and let in
             // the other solar birthdays too.
             c.birthStart = "1974-01-01";
             c.birthEnd = "1976-01-01";
             c.birthFullDate = true;
         },
         Keys({"A"})},
        {"wedding days",
         [](SeekCriteria &c) {
             // A married on 2000-05-05, so the match shows that the year is left out here as well.
             // The other rows have no MARRYDAY and must not be found.
             c.marryStart = "2024-05-01";
             c.marryEnd = "2024-05-10";
         },
         Keys({"A"})},
        {"search word", [](SeekCriteria &c) { c.seekstr = U("골프"); }, Keys({"A"})},
        {"registered from a day", [](SeekCriteria &c) { c.wdateStart = "2024-01-01"; }, Keys({"A"})},
        {"registration date of nine characters is none", [](SeekCriteria &c) { c.wdateStart = "2024-1-01"; }, All()},
        {"registration date in another layout", [](SeekCriteria &c) { c.wdateEnd = "2023.06.01"; },
         Keys({"B", "C", "D", "E", "F", "G", "H", "I", "J"})},
        {"changed within a year",
         [](SeekCriteria &c) {
             // The other contacts fall out through the EDATE of 2023-06-01 that SetUp gives to
             // rows without their own.
             c.edateStart = "2024-01-01";
             c.edateEnd = "2024-12-31";
         },
         Keys({"A"})},
        {"user date until a day, empty dates not before it", [](SeekCriteria &c) { c.ext1End = "2024-12-31"; },
         Keys({"A"})},
        {"user text field", [](SeekCriteria &c) {
             // Item 2 is matched against the column EXTSTR2, which only A fills.
             c.extstrItem = 2;
             c.extstrDoc = "VIP";
         },
         Keys({"A"})},
        {"memo with a percent sign", [](SeekCriteria &c) { c.memo = "100%"; }, Keys({"A"})},
        {"name and sex together",
         [](SeekCriteria &c) {
             // Lower case on purpose: B is stored as "Kim Young" and has to be found whatever the
             // case, then pass the second criterion by the Korean word in its SEX.
             c.name = "kim";
             c.sex = 2;
         },
         Keys({"B"})},
        {"every criterion filled to its length",
         [](SeekCriteria &c) {
             // The lengths the dialog's controls allow.
             const auto wide = [](int n) { return QString(n, QChar(0xAC00)); };
             // Filled with a Hangul syllable, three bytes in UTF-8, so that a parameter too narrow
             // for the longest input shows up. No row is expected; what counts is that Found can
             // prepare and execute the statement with all conditions joined.
             c.name = c.branch = c.duty = c.user = c.concern2 = c.dong = c.seekstr = c.memo = wide(20);
             c.namecode = c.concern1 = wide(10);
             c.office = wide(26);
             c.email = wide(40);
             c.zip = wide(7);
             c.extstrDoc = wide(30);
             c.tel = "1234";
             c.sex = 3;
             c.withPicture = true;
             c.mask = 2;
             c.groupCondition = SqlCondition(" CONCERNS LIKE ? ", {wide(20)});
             c.birthStart = c.marryStart = c.wdateStart = c.edateStart = c.ext1Start = c.ext2Start = "2024-01-01";
             c.birthEnd = c.marryEnd = c.wdateEnd = c.edateEnd = c.ext1End = c.ext2End = "2024-12-31";
             c.extstrItem = 5;
         },
         {}},
        {"nothing asked", [](SeekCriteria &) {}, All()},
    };
}

class DetailedSearchTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the inserts below need its database.
        ContactDatabaseTest::SetUp();
        for (const Row &r : FixtureRows()) {
            std::map<QString, QVariant> columns = r.columns;
            // emplace leaves an existing key alone: A keeps its WDATE of 2024-01-15, and a row
            // without one gets 2023-06-01. Assigning with [] would overwrite A's date and break
            // the registration date cases. The same holds for EDATE below.
            columns.emplace("WDATE", "2023-06-01");
            columns.emplace("EDATE", "2023-06-01");
            QStringList names = {"OID", "USERID", "OFFICEID"};
            QVariantList values = {QLatin1String(r.oid), "admin", "HQ"};
            // Name and value are appended in the same turn, which keeps the two lists aligned for
            // the positional placeholders.
            for (const auto &[name, value] : columns) {
                names << name;
                values << value;
            }
            // One placeholder per column name. D, for example, brings four columns, gets two dates
            // and three keys, and so is inserted with nine question marks.
            Exec(QStringLiteral("INSERT INTO ADDR (%1) VALUES (%2)")
                     .arg(names.join(','), QStringList(names.size(), QStringLiteral("?")).join(',')),
                 values);
        }
    }

    // Runs a condition by itself, without the contact list, and returns the OIDs it finds.
    // GoogleTest's ASSERT macros cannot be used in a function that returns a value, so a failed
    // statement is reported by EXPECT and the function goes on to return an empty set.
    std::set<QString> Found(const SqlCondition &condition)
    {
        QSqlQuery q(db);
        // An empty condition needs the statement without WHERE, as the keyword with nothing after
        // it would be a syntax error.
        const QString sql = condition.IsEmpty() ? QStringLiteral("SELECT OID FROM ADDR")
                                                : QStringLiteral("SELECT OID FROM ADDR WHERE ") + condition.where;
        EXPECT_TRUE(q.prepare(sql)) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        // The placeholders are positional, so the values have to be stored in the order in which
        // their question marks stand in the text.
        for (const QVariant &v : condition.values)
            q.addBindValue(v);
        EXPECT_TRUE(q.exec()) << q.lastError().text().toStdString() << "\n" << sql.toStdString();
        std::set<QString> keys;
        while (q.next())
            keys.insert(q.value(0).toString());
        return keys;
    }
};

TEST_F(DetailedSearchTest, EachCriterionFindsItsContacts)
{
    for (const SeekCase &c : SeekCases()) {
        // All cases run inside one test, so the name of the case has to be attached to each
        // failure here.
        SCOPED_TRACE(c.what);
        SeekCriteria criteria;
        c.fill(criteria);
        QString error;
        const std::optional<DetailedSearch> search = BuildDetailedSearch(criteria, 1, &error);
        // A refused case ends the whole loop, because the next lines dereference the result. A
        // wrong set of rows is only an EXPECT, and the remaining cases still run.
        ASSERT_TRUE(search.has_value()) << error.toStdString();
        EXPECT_TRUE(error.isEmpty());
        EXPECT_EQ(Found(search->condition), c.expected) << search->condition.where.toStdString();
    }
}

// BuildDetailedSearch changes the criteria handed to it: the dates come back with hyphens and with
// the earlier one as the start. The dialog test below sees the same exchange in its edit boxes.
TEST_F(DetailedSearchTest, DateRangesAreReadBackInOrderOrRefused)
{
    SeekCriteria c;
    // Two things are wrong with this range, the slashes and the order. It comes back as 2023-12-20
    // to 2024-01-10.
    c.birthStart = "2024/01/10";
    c.birthEnd = "2023-12-20";
    c.marryStart = "2024-05-10";
    c.marryEnd = "2024-05-01";
    QString error;
    ASSERT_TRUE(BuildDetailedSearch(c, 1, &error).has_value());
    EXPECT_EQ(c.birthStart, "2023-12-20");
    EXPECT_EQ(c.birthEnd, "2024-01-10");
    EXPECT_EQ(c.marryStart, "2024-05-01");
    EXPECT_EQ(c.marryEnd, "2024-05-10");

    struct Wrong
    {
        std::function<void(SeekCriteria &)> fill;
        QString message;
    };
    for (const Wrong &w : {Wrong{[](SeekCriteria &s) {
                                     // Ten characters long but no date, which is an error. A
                                     // shorter text such as 2024-1-01 counts as no date at all and
                                     // is passed over, as the registration case in SeekCases
                                     // shows.
                                     s.birthStart = "2024-13-45";
                                     s.birthEnd = "2024-03-01";
                                 },
                                 BirthdayRangeError()},
                           Wrong{[](SeekCriteria &s) {
                                     s.marryStart = "2024-05-01";
                                     s.marryEnd = "abcdefghij";
                                 },
                                 MarrydayRangeError()}}) {
        // New criteria and a new message for each turn, so the birthday error cannot be mistaken
        // for the wedding day's.
        SeekCriteria s;
        w.fill(s);
        QString message;
        EXPECT_FALSE(BuildDetailedSearch(s, 1, &message).has_value());
        EXPECT_EQ(message, w.message);
    }
}

TEST_F(DetailedSearchTest, NameOrPhoneGiveTheListASearchKey)
{
    SeekCriteria c;
    c.name = " kim ";
    c.dong = U("성남");
    // No error text is wanted here, and a null pointer is accepted in its place.
    const auto byName = BuildDetailedSearch(c, 1, nullptr);
    ASSERT_TRUE(byName && byName->seek);
    // The key carries the name in the form the search uses, trimmed and upper-cased: " kim "
    // becomes KIM under N. The address typed beside it does not stop the key from being given.
    EXPECT_EQ(*byName->seek, (ContactSeekKey{"N", "KIM"}));
    SeekCriteria t;
    t.tel = "5678";
    const auto byPhone = BuildDetailedSearch(t, 1, nullptr);
    ASSERT_TRUE(byPhone && byPhone->seek);
    EXPECT_EQ(*byPhone->seek, (ContactSeekKey{"T", "5678"}));
    SeekCriteria none;
    // An address part alone yields no key, so the search has to rest on its condition.
    none.dong = U("성남");
    EXPECT_FALSE(BuildDetailedSearch(none, 1, nullptr)->seek.has_value());
}

// ---------------------------------------------------------------- the dialog

class SeekDialogTest : public DetailedSearchTest
{
protected:
    void TearDown() override
    {
        // The hook is static and outlives the test, while the function in it may refer to the
        // test's local variables. It is cleared even when an ASSERT has left the test early.
        DialogTestHook<TfrmSeekdata>::Set({});
        // The list works on the fixture's database and so has to be gone before the base class
        // takes that down.
        list.reset();
        DetailedSearchTest::TearDown();
    }
    std::set<QString> ListedKeys()
    {
        std::set<QString> keys;
        SqlDataSet *ds = list->fqrData;
        ds->FetchAll();
        for (int r = 0; r < ds->RecordCount(); ++r)
            keys.insert(ds->ValueAt(r, ds->FieldIndex("OID")).toString());
        return keys;
    }
    std::unique_ptr<TfrmListdata> list;
};

// Runs four searches on one list, each starting from what the last one left. The order matters:
// the cancelled search is only meaningful while the list still shows F.
TEST_F(SeekDialogTest, ListShowsTheContactsOfTheTypedCriteria)
{
    // Stored before the dialog opens, so that it can be offered there. The numbering is shifted by
    // one: item 2 of the field box, searched in EXTSTR2, takes its values from USERFLD1.
    Exec("INSERT INTO USERFLD (OID, SORTNO, DOC) VALUES ('u1', 'USERFLD1', 'VIP')");
    list = std::make_unique<TfrmListdata>();
    list->show();
    ASSERT_TRUE(list->sbSeekview->isEnabled());
    int shown = 0;
    // The hook plays the user while the button's click is still running. By the time that click
    // returns, the dialog is done and the list can be checked.
    DialogTestHook<TfrmSeekdata>::Set([&](TfrmSeekdata &d) {
        ++shown;
        EXPECT_EQ(d.Done, 0);
        EXPECT_TRUE(d.edName->text().isEmpty()) << "every search starts empty";
        // Button 1 stands for men. The birthday range alone finds C, D and F, and of these only F
        // is a man, which gives the single row expected below.
        d.rgSex->button(1)->click();
        d.edBirthdays->setText("2024-01-10");
        d.edBirthdaye->setText("2023-12-20");
        // Choosing a field brings up the box for its value. That value is left empty, so the field
        // does not narrow the search: F has no EXTSTR2 and is still found.
        d.cbExtstr->setCurrentIndex(2);
        EXPECT_FALSE(d.cbExtstrDoc->isHidden());
        EXPECT_EQ(d.cbExtstrDoc->count(), 2) << "an empty item and the value of USERFLD1";
        d.btnOk->click();
        EXPECT_EQ(d.Done, 1);
        EXPECT_EQ(d.edBirthdays->text(), "2023-12-20");
    });
    list->sbSeekview->click();
    // The checks inside the hook run only if the dialog opened. Without this count a dialog that
    // never came up would leave them silently unchecked.
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(ListedKeys(), Keys({"F"}));
    EXPECT_FALSE(list->SavedWhere.IsEmpty());

    // Cancelled after typing: the list keeps what it showed.
    DialogTestHook<TfrmSeekdata>::Set([](TfrmSeekdata &d) {
        // This name would find A, so a cancel that searched all the same would show at once in the
        // listed keys.
        d.edName->setText(U("김"));
        d.btnCancel->click();
        EXPECT_EQ(d.Done, 0);
    });
    list->sbSeekview->click();
    EXPECT_EQ(ListedKeys(), Keys({"F"}));

    // A name searched through the search keys lists the same rows as the condition alone.
    DialogTestHook<TfrmSeekdata>::Set([](TfrmSeekdata &d) {
        d.edName->setText("kim");
        d.btnOk->click();
    });
    list->sbSeekview->click();
    EXPECT_EQ(ListedKeys(), Keys({"B"}));
    // The join line shows that this search went by the search keys; the same rows could also have
    // come from the plain condition.
    EXPECT_FALSE(list->LastQuery().joinLine.isEmpty());

    // No criterion: every contact again.
    DialogTestHook<TfrmSeekdata>::Set([](TfrmSeekdata &d) { d.btnOk->click(); });
    list->sbSeekview->click();
    EXPECT_EQ(ListedKeys(), All());
    EXPECT_TRUE(list->SavedWhere.IsEmpty());
}

TEST_F(SeekDialogTest, AWrongBirthdayKeepsTheDialogOpenWithItsMessage)
{
    TfrmSeekdata d;
    d.FormShow();
    // Eight characters count as no date, so there is no range to check and even the impossible end
    // beside it passes without a message.
    d.edBirthdays->setText("2024-3-1");
    d.edBirthdaye->setText("2024-99-99");
    d.btnOk->click();
    EXPECT_EQ(d.Done, 1) << "an end of 8 characters is no range";
    EXPECT_TRUE(messages.isEmpty());
    // The same dialog is used again, so the 1 from the accepted search has to be cleared, or the
    // refusal below could not be told from it.
    d.Done = 0;
    // Now both ends have ten characters, which makes a range, and month 99 is reported.
    d.edBirthdays->setText("2024-99-01");
    d.btnOk->click();
    EXPECT_EQ(d.Done, 0);
    EXPECT_EQ(messages, QStringList{BirthdayRangeError()});
    d.edBirthdays->setText("2024-03-01");
    d.edBirthdaye->setText("2024-03-31");
    d.btnOk->click();
    EXPECT_EQ(d.Done, 1);
}

TEST_F(SeekDialogTest, CaptionsAndListsComeFromTheUsersSettings)
{
    Exec("INSERT INTO CONCERN1 (OID, CONCERN1) VALUES ('c1', ?)", {U("고객")});
    // One row belongs to the first relation and the next one to another, so that the second level
    // can be shown to leave out what is not its own.
    Exec("INSERT INTO CONCERN2 (OID, CONCERN1, CONCERN2) VALUES ('c2', ?, 'VIP')", {U("고객")});
    Exec("INSERT INTO CONCERN2 (OID, CONCERN1, CONCERN2) VALUES ('c3', ?, ?)", {U("친구"), U("동창")});
    Dm->UserSettings.userdate_0 = U("기념일");
    // Two bytes, too short to be used as a caption, so the title of EXT2 set below has to take its
    // place.
    Dm->UserSettings.userdate_1 = "AB";
    // These settings count from 0 and the box's items from 1: userfield_1 names item 2, whereas
    // the title of EXTSTR1 names item 1.
    Dm->UserSettings.userfield_1 = U("등급");
    Dm->UserSettings.field_titles[0] = {"EXT2", U("계약일")};
    Dm->UserSettings.field_titles[1] = {"EXTSTR1", U("취미")};
    TfrmSeekdata d;
    d.FormShow();
    EXPECT_EQ(d.labUserdate0->text(), U("기념일"));
    EXPECT_EQ(d.labUserdate1->text(), U("계약일")) << "a caption of 3 bytes or fewer gives way to the title";
    EXPECT_EQ(d.cbExtstr->itemText(1), U("취미"));
    EXPECT_EQ(d.cbExtstr->itemText(2), U("등급"));
    EXPECT_EQ(d.labDdname->text(), U("담당자"));
    EXPECT_TRUE(d.cbExtstrDoc->isHidden());
    // A field the user gave no caption (and the table no title) shows its standing name.
    EXPECT_EQ(d.cbExtstr->itemText(3), U("사용자지정 3"));
    EXPECT_EQ(d.cbExtstr->itemText(5), U("사용자지정 5"));
    Dm->UserSettings.userdate_1.clear();
    // With the caption and the title both gone, only the standing name is left. The captions are
    // set in FormShow, so it has to run again to show the change.
    Dm->UserSettings.field_titles[0] = {};
    d.FormShow();
    EXPECT_EQ(d.labUserdate1->text(), U("사용자지정일 2"));

    // The second level lists what belongs to the first.
    d.cblConcern1->setEditText(U("고객"));
    // Called directly in place of the user entering the control; the list is filled at that moment
    // from the text of the first level.
    d.cblConcern2Enter();
    // One leading item and VIP. The row stored under the other relation would make it three.
    EXPECT_EQ(d.cblConcern2->count(), 2);
    EXPECT_EQ(d.cblConcern2->itemText(1), "VIP");
    d.rbBirthmode1->click();
    EXPECT_EQ(d.labBirthday->text(), U("출생일"));
    // Switched back as well, to show that the caption follows the mode in both directions.
    d.rbBirthmode0->click();
    EXPECT_EQ(d.labBirthday->text(), U("생  일"));
}

} // namespace
