// The day view: which contacts fall on a day (solar and lunar, leap months, year ends, a day
// the lunar table does not cover) on a real database, the appointments and the memo, the
// drawing rule, the keys written on close, the hand-over in both directions with a fake
// clock, and the print-out read back from its PDF.
#include "TestSupport.h"
#include "../printing/PdfFixture.h"

#include "core/app/Unstartup.h"
#include "core/data/Undm.h"
#include "core/date/Undate.h"
#include "core/platform/ProgramStart.h"
#include "core/settings/Uninifile.h"
#include "dayview/Undayview.h"
#include "dayview/unPrnTidewatch.h"
#include "dayview/unTidewatchmain.h"

#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QTextCursor>
#include <QTextEdit>

#include <cmath>

#include <csignal>

#include <sys/stat.h>

namespace {

// The Hangul literals stand in the source as UTF-8 bytes, so the conversion to a QString is
// spelled out here.
QString U(const char *s) { return QString::fromUtf8(s); }

// --- Pure rules ------------------------------------------------------------------------

TEST(DayViewSearch, ConditionTable)
{
    // The key is the mark followed by the last five characters of the date: '+' and 1975-03-22
    // give "+03-22". The CASE has no ELSE, so another mark gives NULL, the joined key is NULL as
    // well, and the row matches no IN list.
    const QString birth = "CASE BIRTHCHK WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(BIRTHDAY, 5)";
    const QString marry = "CASE MARRDCHK WHEN '+' THEN '+' WHEN '-' THEN '-' END || RIGHT(MARRYDAY, 5)";
    // Each kind takes two placeholders, the solar key and then the lunar key, and the birthday
    // part comes first. The values have to be bound in that same order.
    const QString both = "WHERE ( " + birth + " IN (?, ?) ) OR ( " + marry + " IN (?, ?) )";
    // With nothing to look for the statement still needs a valid WHERE, so the condition asks for
    // a birthday that no contact in these fixtures has.
    const QString nothing = "WHERE ( BIRTHDAY = '9999-12-31' )";
    struct Case
    {
        const char *what;
        const char *day;
        bool birthday, marryday;
        QString condition;
        QVariantList values;
        // The day and the lunar day that the search remembers, later passed to FallsOnDay. An
        // empty lunar day means the table has no entry for the date; both are empty when there is
        // no search at all.
        const char *storedDay, *storedLunar;
    } cases[] = {
        {"both kinds", "2023-03-22", true, true, both, {"+03-22", "-02-01", "+03-22", "-02-01"}, "2023-03-22", "2023-02-01"},
        {"birthday only", "2023-03-22", true, false, "WHERE ( " + birth + " IN (?, ?) )", {"+03-22", "-02-01"},
         "2023-03-22", "2023-02-01"},
        {"wedding only starts with WHERE", "2023-03-22", false, true, "WHERE ( " + marry + " IN (?, ?) )",
         {"+03-22", "-02-01"}, "2023-03-22", "2023-02-01"},
        {"no kind finds nothing and stores nothing", "2023-03-22", false, false, nothing, {}, "", ""},
        {"outside the lunar table keeps the solar half", "2044-06-01", true, true,
         "WHERE ( " + birth + " = ? ) OR ( " + marry + " = ? )", {"+06-01", "+06-01"}, "2044-06-01", ""},
        {"not a date finds nothing", "2023-13-40", true, true, nothing, {}, "", ""},
        {"wildcards never reach a key", "2023-%_-22", true, true, nothing, {}, "", ""},
    };
    for (const Case &c : cases) {
        // For 2023-03-22 the solar key is "+03-22" and the lunar key comes from 2023-02-01, which
        // gives "-02-01". With both kinds ticked the pair is bound twice, four values in all.
        const AnniversarySearch s = BuildAnniversarySearch(c.day, c.birthday, c.marryday);
        EXPECT_EQ(s.condition, c.condition) << c.what;
        EXPECT_EQ(s.values, c.values) << c.what;
        EXPECT_EQ(s.day, QString(c.storedDay)) << c.what;
        EXPECT_EQ(s.lunarDay, QString(c.storedLunar)) << c.what;
        // The whole statement is compared character by character, the two blanks before FROM
        // included, so a change of column order or spacing shows up here.
        EXPECT_EQ(AnniversarySelect(s), "SELECT NAME, OFFICE, BIRTHDAY, BIRTHCHK, MARRYCHK, MARRYDAY, MARRDCHK, HPHONE, "
                                        "TEL1, TEL2, TEL3, EXT1  FROM addr " + c.condition + " ORDER BY NAME ")
            << c.what;
    }
}

// FallsOnDay applies in memory the rule the query applies in SQL: the mark chooses the solar or
// the lunar day, and the last five characters of the stored date must equal that day's month and
// day. The rows run against solar 2023-03-22 and lunar 2023-02-01.
TEST(DayViewSearch, FallsOnDayTable)
{
    struct Case
    {
        const char *stored, *mark;
        bool falls;
    } cases[] = {
        {"1975-03-22", "+", true},   // solar
        {"1960-02-01", "-", true},   // lunar
        {"1980-03-22", "-", false},  // the solar month-day with the lunar mark
        {"1960-02-01", "+", false},  // the lunar month-day with the solar mark
        {"03-22", "+", true},        // a year-less date, as the query's LIKE finds it
        {" 1975-03-22 ", "+ ", true},
        {"1975-03-23", "+", false},
        {"1975-03-22", "", false},   // no mark
        {"", "+", false},
        {"2-01", "-", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(FallsOnDay(c.stored, c.mark, "2023-03-22", "2023-02-01"), c.falls) << c.stored << " " << c.mark;
    // Without a lunar day (outside the table) nothing lunar falls on the day.
    EXPECT_FALSE(FallsOnDay("1960-06-01", "-", "2044-06-01", ""));
    // The solar half does not depend on the lunar day, so a '+' contact is still found on a date
    // the lunar table does not cover.
    EXPECT_TRUE(FallsOnDay("1960-06-01", "+", "2044-06-01", ""));
    // Without a search (no kind ticked) nothing falls.
    EXPECT_FALSE(FallsOnDay("1975-03-22", "+", "", ""));
}

// A style is the fill, the text colour and whether the text is drawn at all. A date that does not
// fall on the day keeps its fill but loses its text, and yellow text appears just where a date
// both falls on the day and lies in the selected row.
TEST(DayViewDrawing, CellStyleTable)
{
    const QColor white(255, 255, 255), black(0, 0, 0), dateFill(236, 255, 236), selected(124, 223, 255),
        yellow(255, 255, 0);
    // Only the wedding day of this contact falls on 03-22; the birthday on 07-07 does not. One row
    // therefore covers both the drawn and the undrawn date cell.
    DayContact wedding;
    wedding.NAME = U("다결혼");
    wedding.BIRTHDAY = "1970-07-07";
    wedding.BIRTHCHK = "+";
    wedding.MARRYDAY = "2000-03-22";
    wedding.MARRDCHK = "+";
    // The wedding day is left empty on purpose: the last row of the table checks that an empty
    // date is filled like a date cell but not drawn.
    DayContact lunar;
    lunar.BIRTHDAY = "1960-02-01";
    lunar.BIRTHCHK = "-";
    struct Case
    {
        const char *what;
        // A reference, so the two contacts above must outlive the table.
        const DayContact &contact;
        int column;
        bool selected;
        DayCellStyle style;
    } cases[] = {
        {"name cell", wedding, colNAME, false, {white, black, true}},
        {"name cell selected", wedding, colNAME, true, {selected, black, true}},
        {"mark cell is drawn", wedding, colBIRTHCHK, false, {white, black, true}},
        {"wedding day falls", wedding, colMARRYDAY, false, {dateFill, black, true}},
        {"wedding day falls, selected row", wedding, colMARRYDAY, true, {selected, yellow, true}},
        {"birthday of a wedding-only row is not drawn", wedding, colBIRTHDAY, false, {dateFill, black, false}},
        {"not drawn on the selected row either", wedding, colBIRTHDAY, true, {selected, black, false}},
        {"lunar birthday falls", lunar, colBIRTHDAY, false, {dateFill, black, true}},
        {"empty wedding day", lunar, colMARRYDAY, false, {dateFill, black, false}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(DataCellStyle(c.contact, c.column, c.selected, "2023-03-22", "2023-02-01"), c.style) << c.what;
    // Appointment cells have no date rule, so the selection alone decides their style.
    EXPECT_EQ(TimeCellStyle(false), (DayCellStyle{white, black, true}));
    EXPECT_EQ(TimeCellStyle(true), (DayCellStyle{selected, black, true}));
}

// --- A real database -------------------------------------------------------------------

struct ContactRow
{
    // The marks are "+" for a solar date and "-" for a lunar one. An empty marryday means not
    // married, and SetUp then stores "F" in MARRYCHK instead of "T".
    const char *name, *birthday, *birthchk, *marryday, *marrdchk;
};

// Search day 2023-03-22 is lunar 2023-02-01 of the leap second month; 2023-02-20 is lunar
// 2023-02-01 of the regular one; 2024-02-09 is lunar 2023-12-30, the last day of the year.
const ContactRow kContacts[] = {
    {"가양력", "1975-03-22", "+", "", ""},
    {"나음력", "1960-02-01", "-", "", ""},
    {"다결혼", "1970-07-07", "+", "2000-03-22", "+"},
    {"라음력결혼", "1971-08-08", "+", "1999-02-01", "-"},
    {"마표시틀림", "1980-03-22", "-", "", ""},
    {"바없음", "1980-05-05", "+", "", ""},
    {"사연없음", "03-22", "+", "", ""},
    {"아그믐", "1950-12-30", "-", "", ""},
    {"자섣달", "1981-12-31", "+", "", ""},
    {"차정월", "1982-01-01", "+", "", ""},
    {"카표밖", "1990-06-01", "+", "", ""},
    {"타표밖음력", "1990-06-01", "-", "", ""},
};

// Fixture for the window tests: it fills a real database with the contacts above, three
// appointments and one memo, and hands out windows whose clock, messages and program starts are
// replaced, so a test can read what the window would have told the user or started.
class DayViewDatabase : public DatabaseTest
{
protected:
    void SetUp() override
    {
        // The base class goes first: the folder and the database used by the lines below come from
        // it.
        DatabaseTest::SetUp();
        // Both kinds are stored as ticked, so a window opens with both boxes on unless a test
        // writes other settings.
        WriteIni("[USER_INFO]\r\nis_daily_tidewatch_birthday=1\r\nis_daily_tidewatch_marryday=1\r\n");
        int n = 0;
        for (const ContactRow &c : kContacts) {
            // The braced values are evaluated from left to right, so ++n in the OID happens before
            // n is read for the phone number. The first contact gets 230101:000000:000001 and
            // 010-1234-0001.
            Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, BIRTHDAY, BIRTHCHK, MARRYCHK, MARRYDAY, "
                 "MARRDCHK) VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?, ?)",
                 {QString("230101:000000:%1").arg(++n, 6, 10, QChar('0')), U(c.name), U("한빛상사"),
                  QString("010-1234-%1").arg(n, 4, 10, QChar('0')), c.birthday, c.birthchk,
                  QString(c.marryday).isEmpty() ? "F" : "T", c.marryday, c.marrdchk});
        }
        // The later appointment goes in first, so the time order seen in the grid and in the
        // print-out cannot come from the order of insertion.
        AddAppointment("d1", "2023-03-22", "14:00", U("거래처 회의"));
        AddAppointment("d2", "2023-03-22", "09:30", U("은행 방문"));
        AddAppointment("d3", "2023-03-23", "10:00", U("다른 날"));
        // The name in the memo is written as RTF hex escapes in code page 949 and the rest as
        // plain letters, so one memo tests both the decoding and the line break made by \par.
        Exec("INSERT INTO DAILYMM (OID, USERID, OFFICEID, SDATE, MEMO) VALUES ('m1', 'admin', 'HQ', '2023-03-22', ?)",
             {QString("{\\rtf1\\ansi\\ansicpg949{\\fonttbl{\\f0 Gulim;}}\\f0 \\'c8\\'ab\\'b1\\'e6\\'b5\\'bf "
                      "memo\\par second line\\par}")});
    }
    void AddAppointment(const char *oid, const char *day, const char *time, const QString &title)
    {
        Exec("INSERT INTO DAILY (OID, USERID, OFFICEID, SOID, SDATE, STIME, TITLE) VALUES (?, 'admin', 'HQ', '', ?, ?, ?)",
             {oid, day, time, title});
    }
    // The bytes are put straight after the database path settings, so the argument has to begin
    // with its own section header.
    void WriteIni(const QByteArray &userInfo)
    {
        folder->WriteFile("system/Tarnwick.ini", DatabasePathIni(*folder) + userInfo);
    }
    // A window on the fixture, its messages collected and nothing started for real.
    std::unique_ptr<TfrmTidewatchmain> Window(const QDate &today, const QString &param = QString())
    {
        // The clock copies the date instead of referring to it, because the window calls it long
        // after this function has returned.
        auto w = std::make_unique<TfrmTidewatchmain>(param, [today] { return today; });
        // These hooks write into the fixture's lists through this. The windows are locals of the
        // tests and are gone before the fixture is.
        w->connectErrorNotice = [this](const QString &detail) { notices << detail; };
        w->showMessage = [this](const QString &text) { messages << text; };
        // A start is recorded as the program name, a blank and the arguments, so a hand-back reads
        // "Tarnwick PARAM_TODAY". Nothing is launched, and the returned number is made up.
        w->startProgram = [this](const QString &program, const QStringList &args) {
            started << program + " " + args.join(' ');
            return qint64(4242);
        };
        // The window has not been opened yet. A test can still replace hooks before it calls
        // FormShow, which is where the connection is made and the first search runs.
        return w;
    }
    // Reads the rows the window holds, not the grid's cells, so a date left blank by the drawing
    // rule makes no difference.
    static QStringList Names(const TfrmTidewatchmain &w)
    {
        QStringList names;
        for (const DayContact &c : w.fqrData->Rows())
            names << c.NAME;
        return names;
    }

    // These lists grow over all windows of one test, so a test that loops over cases clears them
    // itself before it counts entries.
    QStringList notices, messages, started;
};

// Runs the search and the query without a window. 나음력 is stored as lunar 02-01 and is expected
// both on 2023-03-22 and on 2023-02-20, because the lunar month 2 of 2023 is repeated and both
// days convert to 2023-02-01.
TEST_F(DayViewDatabase, TheDaysListTable)
{
    struct Case
    {
        const char *what;
        const char *day;
        bool birthday, marryday;
        QStringList names;
    } cases[] = {
        {"leap month day, both kinds", "2023-03-22", true, true,
         {U("가양력"), U("나음력"), U("다결혼"), U("라음력결혼"), U("사연없음")}},
        {"birthdays only", "2023-03-22", true, false, {U("가양력"), U("나음력"), U("사연없음")}},
        {"wedding days only", "2023-03-22", false, true, {U("다결혼"), U("라음력결혼")}},
        {"no kind", "2023-03-22", false, false, {}},
        {"the regular month of the same lunar day", "2023-02-20", true, true, {U("나음력"), U("라음력결혼")}},
        {"last day of the lunar year", "2024-02-09", true, true, {U("아그믐")}},
        {"last day of the solar year", "2026-12-31", true, true, {U("자섣달")}},
        {"first day of the solar year", "2027-01-01", true, true, {U("차정월")}},
        {"outside the lunar table: solar still found", "2044-06-01", true, true, {U("카표밖")}},
    };
    for (const Case &c : cases) {
        // The same search object feeds the query and the check on each row, so the SQL rule and
        // the FallsOnDay rule are held against each other here.
        const AnniversarySearch s = BuildAnniversarySearch(c.day, c.birthday, c.marryday);
        std::vector<DayContact> rows;
        QSqlError error;
        ASSERT_TRUE(QueryContacts(db, s, rows, error)) << c.what << ": " << error.text().toStdString();
        QStringList names;
        for (const DayContact &r : rows) {
            names << r.NAME;
            // Every listed row has at least one date that falls on the day.
            EXPECT_TRUE(FallsOnDay(r.BIRTHDAY, r.BIRTHCHK, s.day, s.lunarDay)
                        || FallsOnDay(r.MARRYDAY, r.MARRDCHK, s.day, s.lunarDay))
                << c.what << " " << r.NAME.toStdString();
        }
        // The order counts as well: the statement sorts by NAME, and the expected lists are
        // written in that order.
        EXPECT_EQ(names, c.names) << c.what;
    }
}

// The day's query reads the month-day keys; it must list exactly the rows of the plain
// statement that compares every contact's date with LIKE, odd stored texts included.
TEST_F(DayViewDatabase, TheKeyedQueryListsTheRowsOfThePlainStatement)
{
    // The columns are birthday, its mark, wedding day and its mark. Among them are a letter before
    // the month and day, a blank after it, unknown or missing marks, months without the leading
    // zero and texts shorter than five characters.
    const char *const odd[][4] = {
        {"03-22", "+", "", ""},          {"x03-22", "+", "", ""},       {"1975-03-22 ", "+", "", ""},
        {"1975-03-22", "+ ", "", ""},     {"1975-03-22", "", "", ""},    {"1975-03-22", "*", "", ""},
        {"2-01", "-", "", ""},            {"", "+", "1999-02-01", "-"},  {"1999-02-01", "-", "1999-03-22", "+"},
        {"1975-3-22", "+", "", ""},       {"22", "+", "03-22", "+"},     {"1975-03-22", "-", "1975-02-01", "+"},
    };
    // Counting goes on from 100, so the first odd row gets number 101 and does not collide with
    // the OIDs of the twelve fixture contacts.
    int n = 100;
    // An empty wedding day is stored here as NULL, while the fixture contacts store an empty text.
    // The two statements must agree on both forms.
    for (const auto &r : odd)
        Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, BIRTHDAY, BIRTHCHK, MARRYDAY, MARRDCHK) "
             "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?)",
             {QString("230101:000000:%1").arg(++n, 6, 10, QChar('0')), QString("odd%1").arg(n), r[0], r[1],
              QString(r[2]).isEmpty() ? QVariant() : QVariant(r[2]), r[3]});
    // Takes the first column of a query that has already been executed and reads it to its end.
    auto names = [](QSqlQuery &q) {
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    };
    for (const char *day : {"2023-03-22", "2023-02-20", "2024-02-09", "2026-12-31", "2044-06-01", "2023-05-05"}) {
        // The pair with both kinds off is left out: the plain statement would then have nothing
        // between WHERE and ORDER BY.
        for (const auto &[birthday, marryday] : {std::pair{true, true}, {true, false}, {false, true}}) {
            SCOPED_TRACE(testing::Message() << day << " birthday " << birthday << " marryday " << marryday);
            QString lunar;
            // SolarToLunar answers 1 when the table covers the day. Otherwise lunar must not be
            // used, and the plain statement leaves out its lunar half, as on 2044-06-01.
            const bool withLunar = sunDate.SolarToLunar(day, lunar) == 1;
            QStringList plain;
            QVariantList values;
            // Adds the condition of one kind together with its values, so placeholders and values
            // stay in step. For 2023-03-22, mid(5) gives "03-22", the pattern is "%03-22", and the
            // lunar pattern is "%02-01".
            auto kind = [&](const char *date, const char *mark) {
                QString k = QString("( %1 LIKE ? AND %2 = '+' )").arg(date, mark);
                values << QString("%") + QString(day).mid(5);
                if (withLunar) {
                    k += QString(" OR ( %1 LIKE ? AND %2 = '-' )").arg(date, mark);
                    values << QString("%") + lunar.mid(5);
                }
                plain << "( " + k + " )";
            };
            if (birthday)
                kind("BIRTHDAY", "BIRTHCHK");
            if (marryday)
                kind("MARRYDAY", "MARRDCHK");
            QSqlQuery q(db);
            ASSERT_TRUE(q.prepare("SELECT NAME FROM ADDR WHERE " + plain.join(" OR ") + " ORDER BY NAME"));
            // Binding is by position, so the values must go in exactly as kind collected them.
            for (const QVariant &v : values)
                q.addBindValue(v);
            ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
            const QStringList want = names(q);

            std::vector<DayContact> rows;
            QSqlError error;
            ASSERT_TRUE(QueryContacts(db, BuildAnniversarySearch(day, birthday, marryday), rows, error))
                << error.text().toStdString();
            QStringList got;
            for (const DayContact &r : rows)
                got << r.NAME;
            // Comparing the lists in order is sound because both statements sort by NAME and no
            // two contacts share a name.
            EXPECT_EQ(got, want);
        }
    }
}

// The expected names in the other tests rest on these conversions. If the lunar table changes,
// this test points at the cause, while the others would just show wrong lists.
TEST_F(DayViewDatabase, LunarFactsTheFixtureStandsOn)
{
    struct Case
    {
        const char *solar, *lunar;
    } cases[] = {{"2023-03-22", "2023-02-01"}, {"2023-02-20", "2023-02-01"}, {"2024-02-09", "2023-12-30"},
                 {"2024-02-10", "2024-01-01"}};
    for (const Case &c : cases) {
        QString lunar;
        ASSERT_EQ(sunDate.SolarToLunar(c.solar, lunar), 1) << c.solar;
        EXPECT_EQ(lunar, QString(c.lunar)) << c.solar;
    }
    QString lunar;
    // The day outside the table is pinned too: -1 is the answer on which the solar-only search for
    // 2044-06-01 rests.
    EXPECT_EQ(sunDate.SolarToLunar("2044-06-01", lunar), -1);
}

TEST_F(DayViewDatabase, WindowShowsTheDayThenAnotherPickedDay)
{
    // Nothing is picked or typed before the first checks: the day comes from the replaced clock
    // alone.
    auto w = Window(QDate(2023, 3, 22));
    ASSERT_TRUE(w->FormShow());
    EXPECT_TRUE(notices.isEmpty());
    EXPECT_EQ(w->edDate->text(), "2023-03-22");
    EXPECT_TRUE(w->cbBirthday->isChecked());
    EXPECT_TRUE(w->cbMarryday->isChecked());
    EXPECT_EQ(Names(*w), QStringList({U("가양력"), U("나음력"), U("다결혼"), U("라음력결혼"), U("사연없음")}));
    EXPECT_EQ(w->StoredDay(), "2023-03-22");
    EXPECT_EQ(w->StoredLunarDay(), "2023-02-01");

    // The grid shows a date only where it falls on the day.
    const QAbstractItemModel *m = w->rdgData->model();
    // Returns the text the grid displays. The rows follow the name order: 1 is the lunar birthday,
    // 2 the wedding-only contact, 3 the lunar wedding day and 4 the date stored without a year.
    auto cell = [m](int row, int column) { return m->index(row, column).data().toString(); };
    EXPECT_EQ(cell(1, colBIRTHDAY), "1960-02-01"); // lunar
    EXPECT_EQ(cell(1, colBIRTHCHK), "-");
    EXPECT_EQ(cell(2, colBIRTHDAY), "");           // wedding-only row
    // The cell shows nothing, yet the model still gives the stored date under UserRole, so hiding
    // a date loses no data.
    EXPECT_EQ(m->index(2, colBIRTHDAY).data(Qt::UserRole).toString(), "1970-07-07");
    EXPECT_EQ(cell(2, colMARRYDAY), "2000-03-22");
    EXPECT_EQ(cell(3, colMARRYDAY), "1999-02-01"); // lunar wedding day
    EXPECT_EQ(cell(3, colBIRTHDAY), "");
    EXPECT_EQ(cell(4, colBIRTHDAY), "03-22");

    // Appointments in time order, the memo's text.
    ASSERT_EQ(w->fqrTime->Rows().size(), 2u);
    EXPECT_EQ(w->rdgTime->model()->index(0, 0).data().toString(), "09:30");
    EXPECT_EQ(w->rdgTime->model()->index(0, 1).data().toString(), U("은행 방문"));
    EXPECT_EQ(w->rdgTime->model()->index(1, 0).data().toString(), "14:00");
    // The first \par becomes the line break, while the one at the very end adds no empty line.
    EXPECT_EQ(w->rdgMemo->toPlainText(), U("홍길동 memo\nsecond line"));
    EXPECT_TRUE(w->rdgMemo->isReadOnly());

    // A day picked in the picker (which gets the shown day) runs the search again.
    QString offered;
    // Stands in for the date dialog: 1 means a day was picked and is in result, 0 means cancelled.
    // The offered day is noted so that the test can see what the dialog was opened with.
    w->pickDate = [&offered](QWidget *, const QString &initial, QString &result) {
        offered = initial;
        result = "2023-03-23";
        return 1;
    };
    w->sbDateClick();
    EXPECT_EQ(offered, "2023-03-22");
    EXPECT_EQ(w->edDate->text(), "2023-03-23");
    // No contact has solar 03-23 or the lunar day that belongs to it, so the list must become
    // empty and not keep the rows of the day before.
    EXPECT_TRUE(Names(*w).isEmpty());
    ASSERT_EQ(w->fqrTime->Rows().size(), 1u);
    EXPECT_EQ(w->fqrTime->Rows()[0].TITLE, U("다른 날"));
    // The new day has no memo, so the text of the day shown earlier has to be cleared.
    EXPECT_EQ(w->rdgMemo->toPlainText(), "");

    // A cancelled picker changes nothing.
    w->pickDate = [](QWidget *, const QString &, QString &result) {
        // The result is emptied on purpose: the window has to go by the return value, or the shown
        // day would turn blank.
        result.clear();
        return 0;
    };
    w->sbDateClick();
    EXPECT_EQ(w->edDate->text(), "2023-03-23");

    // Both boxes off: no contacts, while appointments and memo still load.
    w->SetDay("2023-03-22");
    w->cbBirthday->setChecked(false);
    w->cbMarryday->setChecked(false);
    // The boxes are changed first and the search is then run by its own button handler; the checks
    // below look at the state after that search.
    w->sbSeekClick();
    EXPECT_TRUE(Names(*w).isEmpty());
    // With no kind ticked the stored day is empty, which also makes FallsOnDay refuse every date.
    EXPECT_EQ(w->StoredDay(), "");
    EXPECT_EQ(w->fqrTime->Rows().size(), 2u);
    EXPECT_EQ(w->rdgMemo->toPlainText(), U("홍길동 memo\nsecond line"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(DayViewDatabase, LocalFolderThatDoesNotExistFallsBackToTheProgramFolder)
{
    DatabasePathSettings s;
    // A folder that exists, one that does not and an empty setting must all lead to the same file,
    // because the database of the fixture lies in the program folder's own Database folder.
    s.database_address_path = folder->File("Database");
    EXPECT_EQ(DayViewDatabaseName(s), folder->File("Database/tarnwickdb.fdb"));
    s.database_address_path = folder->File("Nowhere");
    EXPECT_EQ(DayViewDatabaseName(s), folder->File("Database/tarnwickdb.fdb"));
    s.database_address_path.clear();
    EXPECT_EQ(DayViewDatabaseName(s), folder->File("Database/tarnwickdb.fdb"));

    // And the window opens through it.
    folder->WriteFile("system/Tarnwick.ini", "[DATABASE_PATH]\r\ndatabase_address_path=" +
                                                 folder->File("Nowhere").toUtf8() + "\r\n");
    // The window is made only after the settings file has been replaced, so it has to find the
    // database with the missing folder as its configured path.
    auto w = Window(QDate(2023, 3, 22));
    EXPECT_TRUE(w->FormShow());
    EXPECT_TRUE(notices.isEmpty());
}

// --- Leaving: settings and the hand-back ---------------------------------------------

QMap<QString, QString> UserInfo(const QString &ini)
{
    // A sorted map makes two readings comparable whatever the order of the keys in the file.
    QMap<QString, QString> keys;
    TIniFile file(ini);
    for (const QString &key : file.ReadSection("USER_INFO"))
        keys[key] = file.ReadString("USER_INFO", key, QString());
    return keys;
}

// A memo of tens of megabytes for the day: the window shows only its beginning, as plain
// text, with the notice beside it, and prints the same; the database keeps it whole.
TEST_F(DayViewDatabase, AHugeMemoShowsItsBeginningWithTheNotice)
{
    struct Case
    {
        const char *what;
        const char *day;
        QString rtf;
        bool partial;
        const char *begins;
    };
    // One paragraph with no break for tens of megabytes. The blank after the last hex escape is
    // text and not a separator, which is why the expected beginning has a blank between the Hangul
    // letter and the first x.
    QString longParagraph = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 \\'c8\\'ab ");
    longParagraph += QString(54 * 1024 * 1024, QLatin1Char('x'));
    // The text in front of the x's has 32 characters and this ending has 5. That makes the 37
    // added to 54 * 1024 * 1024 in the length check at the end of the test.
    longParagraph += QStringLiteral("\\par}");
    QString manyParagraphs = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    // Each paragraph adds nine characters, so ten per paragraph covers the 18 million without
    // growing the string again on the way.
    manyParagraphs.reserve(2'000'000 * 10 + 40);
    for (int i = 0; i < 2'000'000; ++i)
        manyParagraphs += QStringLiteral("line\\par ");
    manyParagraphs += QLatin1Char('}');
    QString underTheBound = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    // A round adds 15 characters and the loop stops at 262,104 or just above it. The finished text
    // has at most 262,119 characters with its closing brace, under 256 * 1024 = 262,144.
    while (underTheBound.size() < 256 * 1024 - 40)
        underTheBound += QStringLiteral("\\b bold\\b0\\par ");
    underTheBound += QLatin1Char('}');
    const Case cases[] = {
        {"54 MB in one paragraph", "2023-04-01", longParagraph, true, "\xed\x99\x8d xxxx"},
        {"2 million paragraphs", "2023-04-02", manyParagraphs, true, "line\nline\nline"},
        {"just under the bound stays rich text", "2023-04-03", underTheBound, false, "bold\nbold"},
    };
    for (const Case &c : cases)
        Exec("INSERT INTO DAILYMM (OID, USERID, OFFICEID, SDATE, MEMO) VALUES (?, 'admin', 'HQ', ?, ?)",
             {QString("big-%1").arg(c.day), c.day, c.rtf});
    longParagraph.clear();
    manyParagraphs.clear();

    // Finds the notice by its words among all labels of the window and gives null when there is
    // none, so the test needs no name for the label.
    auto notice = [](const TfrmTidewatchmain &w) -> const QLabel * {
        for (const QLabel *label : w.findChildren<QLabel *>())
            if (label->text().contains(U("메모가 너무 커서")))
                return label;
        return nullptr;
    };
    // Taken after the memos are stored, so the growth measured at the end comes from the windows
    // and print-outs and not from building the texts.
    const qint64 rssBefore = ProcessStatusKb("VmRSS");
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        auto w = Window(QDate::fromString(c.day, "yyyy-MM-dd"));
        ASSERT_TRUE(w->FormShow());
        // A child widget counts as visible only when its window is shown, so isVisible on the
        // notice would be false without this.
        w->show();
        const QString shown = w->rdgMemo->toPlainText();
        EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.begins))) << shown.left(40).toStdString();
        const QLabel *label = notice(*w);
        if (c.partial) {
            // The beginning only: no more than the bound's 64 K characters were read.
            EXPECT_LE(shown.size(), 64 * 1024);
            // An assertion and not an expectation, because the lines below use the pointer.
            ASSERT_NE(label, nullptr);
            EXPECT_TRUE(label->isVisible());
            EXPECT_TRUE(label->text().contains(" MB)")) << label->text().toStdString();
            // The notice does not cover the memo.
            EXPECT_FALSE(label->geometry().intersects(w->rdgMemo->geometry()));
        } else {
            EXPECT_TRUE(label == nullptr || !label->isVisible());
            QTextCursor cursor(w->rdgMemo->document());
            // A cursor's character format is that of the character before it, so position 1 gives
            // the format of the first letter. If it is bold, the memo was read as rich text and
            // not cut down to plain text.
            cursor.setPosition(1);
            EXPECT_TRUE(cursor.charFormat().font().bold());
        }
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();

        // The print-out carries the same beginning and the notice.
        if (c.partial) {
            const QString pdf = folder->File("bigmemo.pdf");
            ASSERT_TRUE(w->MakePrintOut()->qrDoc.WritePdf(pdf));
            const QString text = PdfText(pdf);
            EXPECT_TRUE(PdfHas(text, U("메모가 너무 커서"))) << text.left(400).toStdString();
            EXPECT_TRUE(PdfHas(text, "MEMO"));
            // Only the first line of the expected beginning is looked up: "line" from the text
            // with three lines, since line breaks may come out differently in the text of a PDF.
            EXPECT_TRUE(PdfHas(text, QString::fromUtf8(c.begins).section('\n', 0, 0)));
        }
        // Each window is closed before the next case opens its own, so the memory check does not
        // add up three open windows.
        w->close();
    }
    // Where the memory figure cannot be read it is not above zero, and the check is left out.
    if (rssBefore > 0) {
        EXPECT_LT(ProcessStatusKb("VmRSS") - rssBefore, 600 * 1024) << "kB grown";
    }
    // Nothing of it is lost: the stored memo is whole.
    EXPECT_EQ(Scalar("SELECT CHAR_LENGTH(MEMO) FROM DAILYMM WHERE SDATE = '2023-04-01'").toLongLong(),
              54LL * 1024 * 1024 + 37);
}

// The real program on a day with a huge memo: it comes to rest waiting for the user at
// once, and a SIGTERM then closes it as its button does (the settings written).
TEST_F(DayViewDatabase, TheProgramOnAHugeMemoDayAnswersSigterm)
{
    // The path is put in at build time. A build without the program skips the test instead of
    // failing it.
    const QString program = QStringLiteral(TARNWICK_PROGRAM_DIR "/Tidewatch");
    if (!QFile::exists(program))
        GTEST_SKIP() << "the program is not built";
    // The real program has no replaced clock and shows the current day, so the memo has to be
    // stored under today's date.
    const QString today = QDate::currentDate().toString("yyyy-MM-dd");
    QString memo = QStringLiteral("{\\rtf1\\ansi\\ansicpg949 ");
    memo += QString(54 * 1024 * 1024, QLatin1Char('y'));
    memo += QStringLiteral("\\par}");
    Exec("INSERT INTO DAILYMM (OID, USERID, OFFICEID, SDATE, MEMO) VALUES ('huge', 'admin', 'HQ', ?, ?)", {today, memo});
    memo.clear();
    // Without the two keys: the program writes them when it leaves.
    WriteIni("[USER_INFO]\r\nuser_id=admin\r\n");
    // The embedded engine keeps a database file to one process.
    db.close();
    updateDb.close();

    QProcess tidewatch;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The child process gets the fixture's folder as its home, so it reads and writes the test's
    // settings and database. The offscreen platform lets it run without a display.
    env.insert("TARNWICK_HOME", folder->Path());
    env.insert("QT_QPA_PLATFORM", "offscreen");
    tidewatch.setProcessEnvironment(env);
    tidewatch.setProcessChannelMode(QProcess::ForwardedChannels);
    tidewatch.start(program, {});
    ASSERT_TRUE(tidewatch.waitForStarted(10000));
    // At rest: no processor time used over half a second (the window waits for the user).
    auto cpuTicks = [&tidewatch]() -> qint64 {
        QFile stat(QString("/proc/%1/stat").arg(tidewatch.processId()));
        if (!stat.open(QIODevice::ReadOnly))
            return -1;
        // The program name in the stat line is enclosed in parentheses, so the line is cut at the
        // closing one. What follows begins with field 3, the state, and index 11 and 12 are then
        // fields 14 and 15, the user and system time.
        const QList<QByteArray> fields = stat.readAll().split(')').value(1).trimmed().split(' ');
        return fields.value(11).toLongLong() + fields.value(12).toLongLong(); // utime + stime
    };
    QElapsedTimer clock;
    clock.start();
    qint64 last = cpuTicks();
    // Restarted whenever the processor time has moved, so it measures the unbroken quiet time,
    // while the other clock measures the whole wait.
    QElapsedTimer still;
    still.start();
    bool rested = false;
    while (clock.elapsed() < 30000 && tidewatch.state() == QProcess::Running) {
        // Sampled every 100 ms: at rest means the count stayed the same until half a second had
        // passed. After 30 seconds, or when the program ends, the loop gives up and rested stays
        // false.
        QTest::qWait(100);
        const qint64 now = cpuTicks();
        if (now != last) {
            last = now;
            still.restart();
        } else if (still.elapsed() >= 500) {
            rested = true;
            break;
        }
    }
    EXPECT_TRUE(rested) << "still busy after " << clock.elapsed() << " ms";
    // This must hold before the signal is sent: processId is 0 once the program has ended, and
    // kill with 0 would signal the test's own process group.
    ASSERT_EQ(tidewatch.state(), QProcess::Running);
    // The memo was not taken in whole on the way: all of it read and laid out swelled the
    // program past a gigabyte (a measure that does not hang on the machine's speed).
    QFile status(QString("/proc/%1/status").arg(tidewatch.processId()));
    // Stays -1 if the file cannot be read or has no VmHWM line, and the check for a value above
    // zero then fails instead of passing on a missing figure.
    qint64 peakKb = -1;
    if (status.open(QIODevice::ReadOnly))
        for (const QByteArray &line : status.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peakKb = line.mid(6).trimmed().split(' ').value(0).toLongLong();
    EXPECT_GT(peakKb, 0);
    EXPECT_LT(peakKb, 400 * 1024) << "peak resident kB; at rest after " << clock.elapsed() << " ms";
    ::kill(pid_t(tidewatch.processId()), SIGTERM);
    const bool ended = tidewatch.waitForFinished(10000);
    // A program that ignored the signal is ended by force before the assertion leaves the test, so
    // it does not go on running on the fixture's folder.
    if (!ended) {
        tidewatch.kill();
        tidewatch.waitForFinished(5000);
    }
    ASSERT_TRUE(ended) << "SIGTERM not answered within 10 s";
    // A process killed by SIGTERM itself would be reported as a crash exit. A normal exit with
    // code 0 shows that the program handled the signal and left by its usual way.
    EXPECT_EQ(tidewatch.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(tidewatch.exitCode(), 0);
    const QMap<QString, QString> keys = UserInfo(folder->File("system/Tarnwick.ini"));
    EXPECT_TRUE(keys.contains("is_daily_tidewatch_birthday")) << "the settings were not written on leaving";
}

// The settings file is shared with the main program, so the day view may change its own keys on
// closing but must keep what others wrote while it was open.
TEST_F(DayViewDatabase, ClosingWritesOnlyItsOwnKeys)
{
    struct Case
    {
        const char *what;
        bool notAgainToday, birthday, marryday;
    } cases[] = {
        {"not again today, wedding days off", true, true, false},
        {"shown again later, birthdays off", false, false, true},
    };
    for (const Case &c : cases) {
        // Written anew for each case, with an old last date and two keys that are not the day
        // view's, so any stray change is visible in the comparison.
        WriteIni("[USER_INFO]\r\nis_daily_tidewatch_birthday=1\r\nis_daily_tidewatch_marryday=1\r\n"
                 "tide_watch_lastdate=2023-03-01\r\nbackup_lastdate=2023-01-01\r\nuser_id=admin\r\n");
        // The file is then given mode 0600, so that the permission check after closing can tell
        // whether rewriting it opened it to others.
        const QString ini = folder->File("system/Tarnwick.ini");
        ::chmod(QFile::encodeName(ini).constData(), 0600);
        auto w = Window(QDate(2023, 3, 22));
        ASSERT_TRUE(w->FormShow());
        // Meanwhile the main program changes its own keys.
        {
            // The window has already read the settings at this point. If it wrote back everything
            // it had read, these two changes would be undone. The block ends the object before the
            // window closes.
            TIniFile main(ini);
            main.WriteString("USER_INFO", "backup_lastdate", "2023-03-21");
            main.WriteString("USER_INFO", "is_daily_tidewatch_show", "0");
        }
        // Read after the main program's changes, so the expectation is the file as it stands now
        // plus the day view's own keys.
        QMap<QString, QString> expected = UserInfo(ini);
        w->cbNotshow->setChecked(c.notAgainToday);
        w->cbBirthday->setChecked(c.birthday);
        w->cbMarryday->setChecked(c.marryday);
        EXPECT_TRUE(w->close()) << c.what;
        EXPECT_TRUE(w->HasLeft());

        expected["is_daily_tidewatch_birthday"] = c.birthday ? "1" : "0";
        expected["is_daily_tidewatch_marryday"] = c.marryday ? "1" : "0";
        // The last date moves only when the box is ticked. In the second case 2023-03-01 has to
        // stay.
        if (c.notAgainToday)
            expected["tide_watch_lastdate"] = "2023-03-22";
        EXPECT_EQ(UserInfo(ini), expected) << c.what;
        QFileInfo info(ini);
        // Keeps just the rights of group and others from the permissions; none of them may be set.
        EXPECT_EQ(info.permissions() & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  QFile::Permissions()) << c.what;
        EXPECT_FALSE(w->IsConnected());
        EXPECT_TRUE(started.isEmpty()) << c.what; // started by hand: the main program is not started
    }
}

// The parameter is compared whole and with its case, so neither lower-case letters nor an added
// character counts as having been started by the main program.
TEST_F(DayViewDatabase, HandBackOnlyForTheExactParameter)
{
    struct Case
    {
        const char *param;
        bool startsMain;
    } cases[] = {{"PARAM_TODAY", true}, {"", false}, {"param_today", false}, {"PARAM_TODAY2", false}, {"RECALL", false}};
    for (const Case &c : cases) {
        // The list is shared by all cases, and the check compares it as a whole.
        started.clear();
        auto w = Window(QDate(2023, 3, 22), c.param);
        ASSERT_TRUE(w->FormShow());
        w->close();
        w->SaveAndLeave(); // leaving twice starts nothing twice
        EXPECT_EQ(started, c.startsMain ? QStringList{"Tarnwick PARAM_TODAY"} : QStringList()) << c.param;
    }
}

TEST_F(DayViewDatabase, FailedConnectTellsSavesAndHandsBackOnce)
{
    // The folder exists but holds no database. A missing folder would not do, since the window
    // would fall back to the program folder and connect.
    QDir().mkpath(folder->File("Empty"));
    WriteIni("[USER_INFO]\r\nis_daily_tidewatch_birthday=1\r\nis_daily_tidewatch_marryday=0\r\n");
    // Has to come after WriteIni, which sets the working database path that this line replaces.
    TIniFile(folder->File("system/Tarnwick.ini")).WriteString("DATABASE_PATH", "database_address_path", folder->File("Empty"));
    auto w = Window(QDate(2023, 3, 22), "PARAM_TODAY");
    // FormShow does everything on a failed connection by itself: it tells the user, saves, hands
    // back and returns false. The window counts as left before anyone closes it.
    EXPECT_FALSE(w->FormShow());
    ASSERT_EQ(notices.size(), 1);
    EXPECT_FALSE(notices[0].isEmpty()); // the engine's words reach the notice
    EXPECT_TRUE(w->HasLeft());
    EXPECT_EQ(started, QStringList{"Tarnwick PARAM_TODAY"});
    // The stored choice survives (the boxes were never shown to the user).
    const QMap<QString, QString> keys = UserInfo(folder->File("system/Tarnwick.ini"));
    // One kind is stored as 1 and the other as 0, so writing a fixed default or the state of
    // unfilled boxes would change at least one of them.
    EXPECT_EQ(keys.value("is_daily_tidewatch_birthday"), "1");
    EXPECT_EQ(keys.value("is_daily_tidewatch_marryday"), "0");
    // A day view that never appeared must not mark the day as done, or it would not be shown again
    // that day.
    EXPECT_FALSE(keys.contains("tide_watch_lastdate"));
    // The leaving has already happened, so this close must not start the main program a second
    // time.
    w->close();
    EXPECT_EQ(started.size(), 1);
    EXPECT_TRUE(w->fqrData->Rows().empty());
}

// A server gone from the network (its packets dropped, or a listener that never says a
// word): the day view gives up within its bound with the connection notice, the window's
// thread live all along; a quit while it waits ends the wait at once, with no notice, and
// hands back as a close does.
TEST_F(DayViewDatabase, VanishedServerIsToldWithinTheBoundAndAQuitEndsTheWait)
{
    // The longest wait is the time to connect plus the time to answer; the 3 seconds on top are
    // slack for a slow machine.
    constexpr qint64 kBoundMs = kServerConnectTimeoutMs + kServerAnswerTimeoutMs + 3000;
    struct Case
    {
        const char *what;
        UnansweringServer::Kind kind;
        bool quit;          // a quit signal 300 ms into the wait
        const char *notice; // what the connection notice must name
    } cases[] = {
        {"packets dropped", UnansweringServer::DropsConnects, false, "127.0.0.1"},
        {"connects and never answers", UnansweringServer::AcceptsSilently, false, "127.0.0.1"},
        {"packets dropped, quit while waiting", UnansweringServer::DropsConnects, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Lives for one case and picks the port that goes into the settings below as address/port.
        // It has to exist until FormShow has returned.
        UnansweringServer server(c.kind);
        folder->WriteFile("system/Tarnwick.ini",
                          "[DATABASE_PATH]\r\nclientserver_mode=1\r\ndatabase_server_ip=127.0.0.1/"
                              + QByteArray::number(server.Port())
                              + "\r\ndatabasecs_address_path=/srv/tarnwick\r\n[USER_INFO]\r\n"
                                "is_daily_tidewatch_birthday=1\r\nis_daily_tidewatch_marryday=0\r\n");
        notices.clear();
        started.clear();
        auto w = Window(QDate(2023, 3, 22), "PARAM_TODAY");
        QElapsedTimer clock;
        int ticks = 0;
        QTimer ticker;
        // The ticks can arrive because FormShow keeps handling events while it waits; on a blocked
        // thread the counter would stand still. The quit runs from the same timer, and the HasLeft
        // check keeps later ticks from closing the window again.
        QObject::connect(&ticker, &QTimer::timeout, [&] {
            ++ticks;
            // What the program's quit handler does on SIGTERM.
            if (c.quit && clock.elapsed() >= 300 && !w->HasLeft()) {
                w->close();
                QCoreApplication::exit(0);
            }
        });
        // A wait of 10,000 ms would give about 200 ticks at this rate. The check below asks for
        // half of them, 100, so some late ticks do no harm.
        ticker.start(50);
        clock.start();
        EXPECT_FALSE(w->FormShow());
        const qint64 ms = clock.elapsed();
        ticker.stop();
        EXPECT_TRUE(w->HasLeft());
        // All three cases end in exactly one hand-back, whether the wait ran out or was cut short.
        EXPECT_EQ(started, QStringList{"Tarnwick PARAM_TODAY"});
        // 50 ms ticks all along: the window's thread was never held.
        EXPECT_GE(ticks, ms / 50 / 2) << "waited " << ms << " ms";
        if (c.quit) {
            // The quit comes about 300 ms into the wait, so 2 seconds shows that neither server
            // timeout was waited out.
            EXPECT_LE(ms, 2000);
            EXPECT_TRUE(notices.isEmpty()) << notices.join('\n').toStdString();
        } else {
            EXPECT_LE(ms, kBoundMs);
            ASSERT_EQ(notices.size(), 1);
            EXPECT_TRUE(notices[0].contains(QLatin1String(c.notice))) << notices[0].toStdString();
            // Whichever way the server failed, the notice says which server it was.
            EXPECT_TRUE(notices[0].contains(QString::number(server.Port()))) << notices[0].toStdString();
        }
        // The stored choice survives.
        const QMap<QString, QString> keys = UserInfo(folder->File("system/Tarnwick.ini"));
        EXPECT_EQ(keys.value("is_daily_tidewatch_birthday"), "1");
        EXPECT_EQ(keys.value("is_daily_tidewatch_marryday"), "0");
    }
}

// The main program hands over once a day and never when the companion hands back; the
// companion hands back through the platform layer from the program folder.
class HandOverBothWays : public DayViewDatabase
{
protected:
    // Puts two small shell scripts in the fixture's folder under the names of the two programs.
    // Each writes down its working folder and its arguments, so a real start can be checked
    // without running the real programs.
    void SetUp() override
    {
        DayViewDatabase::SetUp();
        // Kept so that TearDown can put the working folder back, whatever a test has changed it
        // to.
        oldDir_ = QDir::currentPath();
        dm = std::make_unique<TDm>();
        dm->connectErrorNotice = [] {};
        // The working folder first: the arguments' file tells that the script has run.
        const char *script = "#!/bin/sh\npwd > \"$(dirname \"$0\")/%1-cwd.txt\"\n"
                             "printf '%s\\n' \"$@\" > \"$(dirname \"$0\")/%1-args.txt\"\n";
        for (const char *program : {"Tidewatch", "Tarnwick"}) {
            // One call of arg fills in both %1 marks with the program name. The %s for the shell's
            // printf is left alone, since a Qt place mark needs a digit after the percent sign.
            folder->WriteFile(program, QString::fromLatin1(script).arg(program).toUtf8());
            // Without the execute right the script could not be started.
            QFile::setPermissions(folder->File(program), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    void TearDown() override
    {
        // The working folder is put back first, and the base class, which set up the fixture's
        // folder, is taken down last.
        QDir::setCurrent(oldDir_);
        dm.reset();
        DayViewDatabase::TearDown();
    }
    // The arguments the program was started with, once it has written them.
    QByteArray RanWith(const QString &program)
    {
        // The script runs as a process of its own, so its file may appear some time after the
        // start was reported. The file is polled for up to 5 seconds.
        QElapsedTimer t;
        t.start();
        const QString file = program + "-args.txt";
        while (t.elapsed() < 5000) {
            const QByteArray args = folder->ReadFile(file);
            // The script ends its output with a line feed, so a file without one is still being
            // written and is read again.
            if (args.endsWith('\n')) {
                // Removed once read, so the next call can only see a new start and not the one
                // already checked.
                QFile::remove(folder->File(file));
                return args;
            }
            QTest::qWait(20);
        }
        // Nothing ran in time: the empty answer fails the caller's comparison.
        return {};
    }
    // Turns the daily showing on and sets the day on which it was last dismissed; RunDailyHandOver
    // is then tried against both.
    void SetMainSettings(const char *lastDate)
    {
        TIniFile ini(folder->File("system/Tarnwick.ini"));
        ini.WriteString("USER_INFO", "is_daily_tidewatch_show", "1");
        ini.WriteString("USER_INFO", "tide_watch_lastdate", lastDate);
    }
    // The companion started as the main program starts it, closed by the user.
    void RunCompanion(const QDate &today, bool notAgainToday)
    {
        // startProgram is not replaced here, so closing really starts the script named Tarnwick.
        // The message hooks turn any notice into a test failure.
        TfrmTidewatchmain w("PARAM_TODAY", [today] { return today; });
        w.connectErrorNotice = [](const QString &) { ADD_FAILURE() << "no connection"; };
        w.showMessage = [](const QString &text) { ADD_FAILURE() << text.toStdString(); };
        ASSERT_TRUE(w.FormShow());
        w.cbNotshow->setChecked(notAgainToday);
        w.close();
    }
    std::unique_ptr<TDm> dm;
    QString oldDir_;
};

TEST_F(HandOverBothWays, OnceADayAndNeverInALoop)
{
    const QDate day(2023, 3, 22);
    // The last date is the day before, so the day view is still due on the 22nd.
    SetMainSettings("2023-03-21");

    // Morning: the main program hands over.
    ASSERT_TRUE(RunDailyHandOver("", day));
    EXPECT_EQ(RanWith("Tidewatch"), "PARAM_TODAY\n");

    // The companion closes without the box: it hands back, and the main program it starts
    // does not hand over again.
    RunCompanion(day, false);
    EXPECT_EQ(RanWith("Tarnwick"), "PARAM_TODAY\n");
    // Both paths are resolved before they are compared, because the temporary folder may be
    // reached through a symbolic link. The hand-back has to run the main program in the program
    // folder.
    EXPECT_EQ(QDir(QString::fromUtf8(folder->ReadFile("Tarnwick-cwd.txt").trimmed())).canonicalPath(),
              QDir(folder->Path()).canonicalPath());
    // This parameter marks a main program started by the day view. It must not hand over even
    // though the stored date would allow it, or the two programs would start each other without
    // end.
    EXPECT_FALSE(RunDailyHandOver("PARAM_TODAY", day));
    // Without the box a plain start later that day shows the day view again.
    EXPECT_TRUE(RunDailyHandOver("", day));
    EXPECT_EQ(RanWith("Tidewatch"), "PARAM_TODAY\n");

    // With "not again today" ticked, the day is done: no hand-over for the rest of it.
    RunCompanion(day, true);
    EXPECT_EQ(RanWith("Tarnwick"), "PARAM_TODAY\n");
    EXPECT_FALSE(RunDailyHandOver("PARAM_TODAY", day));
    // Now the stored date is the 22nd, so a plain start is refused too, not only the one that
    // carries the parameter.
    EXPECT_FALSE(RunDailyHandOver("", day));
    EXPECT_FALSE(RunDailyHandOver("RECALL", day));

    // The next morning it hands over again.
    EXPECT_TRUE(RunDailyHandOver("", day.addDays(1)));
    EXPECT_EQ(RanWith("Tidewatch"), "PARAM_TODAY\n");
}

TEST_F(HandOverBothWays, MissingMainProgramIsTold)
{
    QFile::remove(folder->File("Tarnwick"));
    auto w = Window(QDate(2023, 3, 22), "PARAM_TODAY");
    // Puts the real start in place of the recording one, so the missing file makes the start fail.
    // The message hook still collects what the user would be told.
    w->startProgram = [](const QString &program, const QStringList &args) { return RunProgram(program, args, false); };
    ASSERT_TRUE(w->FormShow());
    w->close();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("Tarnwick"));
}

// --- The print-out ---------------------------------------------------------------------

class DayViewPrint : public DayViewDatabase
{
protected:
    // Writes to one fixed path in the fixture's folder, so a second call replaces the first PDF.
    // Read the text of the first before making another.
    QString Pdf(TfrmPrnTidewatch &prn)
    {
        const QString path = folder->File("dayview.pdf");
        EXPECT_TRUE(prn.qrDoc.WritePdf(path));
        return path;
    }
    // Both texts go through Squeezed before counting, so differences in spacing between the layout
    // and the expected words do not matter.
    static int Count(const QString &text, const QString &what) { return Squeezed(text).count(Squeezed(what)); }
};

TEST_F(DayViewPrint, WhatTheWindowShowsOnOnePage)
{
    auto w = Window(QDate(2023, 3, 22));
    ASSERT_TRUE(w->FormShow());
    const auto prn = w->MakePrintOut();
    const QString pdf = Pdf(*prn);
    EXPECT_EQ(PdfPageCount(pdf), 1);
    const QString text = PdfText(pdf);
    EXPECT_TRUE(PdfHas(text, U("검색일: 2023-03-22"))) << text.toStdString();
    for (const char *caption : {"이름", "회사", "휴대폰", "결혼기념일"})
        EXPECT_EQ(Count(text, U(caption)), 1) << caption;
    // There are two mark columns, one for the birthday and one for the wedding day, so this
    // caption appears twice.
    EXPECT_EQ(Count(text, U("음양")), 2);
    // The lunar birthday prints its date and mark; the wedding-only row prints no birthday.
    const std::vector<PdfWord> words = PdfWords(pdf);
    const PdfWord *lunar = FindWord(words, "1960-02-01");
    ASSERT_NE(lunar, nullptr);
    bool markBeside = false;
    // The mark counts when it lies on the same line, less than 2 units apart in height, and starts
    // to the right of the date. A "-" anywhere else on the page does not satisfy the test.
    for (const PdfWord &word : words)
        markBeside |= word.text == "-" && std::abs(word.yMin - lunar->yMin) < 2 && word.xMin > lunar->xMax;
    EXPECT_TRUE(markBeside);
    // A date that does not fall on the day is left out of the print-out just as the grid leaves it
    // blank, while the same row still prints its wedding day.
    EXPECT_FALSE(PdfHas(text, "1970-07-07"));
    EXPECT_TRUE(PdfHas(text, "2000-03-22"));
    EXPECT_FALSE(PdfHas(text, "1971-08-08"));
    EXPECT_TRUE(PdfHas(text, "1999-02-01"));
    EXPECT_TRUE(PdfHas(text, "010-1234-0001"));
    // Then the appointments in time order, then the memo, each once.
    const QString flat = Squeezed(text);
    const qsizetype schedule = flat.indexOf(Squeezed(U("시간별 일정")));
    const qsizetype early = flat.indexOf(Squeezed(U("09:30 은행 방문")));
    const qsizetype late = flat.indexOf(Squeezed(U("14:00 거래처 회의")));
    const qsizetype memo = flat.indexOf("MEMO");
    const qsizetype memoText = flat.indexOf(Squeezed(U("홍길동 memo")));
    // 사연없음 is the last contact by name, so its position marks the end of the contact list. The
    // schedule, both appointments, the memo heading and its text have to follow in this order.
    EXPECT_TRUE(flat.indexOf(U("사연없음")) < schedule && schedule < early && early < late && late < memo && memo < memoText)
        << text.toStdString();
    EXPECT_EQ(Count(text, U("시간별 일정")), 1);
    EXPECT_EQ(Count(text, "MEMO"), 1);
    EXPECT_TRUE(PdfHas(text, "second line"));
}

TEST_F(DayViewPrint, EverySectionOnceWhateverTheContactCount)
{
    struct Case
    {
        const char *what;
        // These are added to the fixture's contacts. With birthdays only, the second case lists 90
        // guests and the three fixture birthdays, 93 rows.
        int extraContacts;
        bool birthday;
        int minPages;
    } cases[] = {
        {"no contacts", 0, false, 1},
        {"contacts over several pages", 90, true, 2},
    };
    for (const Case &c : cases) {
        // The number in the name is padded to three digits, so no guest's name is part of
        // another's: "Guest1" would also be counted inside "Guest10".
        for (int i = 0; i < c.extraContacts; ++i)
            Exec("INSERT INTO ADDR (OID, NAME, BIRTHDAY, BIRTHCHK) VALUES (?, ?, '1990-03-22', '+')",
                 {QString("x%1").arg(i), QString("Guest%1").arg(i, 3, 10, QChar('0'))});
        auto w = Window(QDate(2023, 3, 22));
        ASSERT_TRUE(w->FormShow());
        // The first case gets its empty list by switching both kinds off; the contacts are still
        // in the database.
        w->cbBirthday->setChecked(c.birthday);
        w->cbMarryday->setChecked(false);
        w->sbSeekClick();
        // The print-out is a temporary that lives to the end of this statement, which is long
        // enough for Pdf to write the file.
        const QString pdf = Pdf(*w->MakePrintOut());
        const int pages = PdfPageCount(pdf);
        EXPECT_GE(pages, c.minPages) << c.what;
        const QString text = PdfText(pdf);
        // The column captions come once at the head of the list and are not repeated on later
        // pages, unlike the line with the search day.
        EXPECT_EQ(Count(text, U("이름")), 1) << c.what;
        EXPECT_EQ(Count(text, U("시간별 일정")), 1) << c.what;
        EXPECT_EQ(Count(text, "MEMO"), 1) << c.what;
        EXPECT_EQ(Count(text, U("은행 방문")), 1) << c.what;
        EXPECT_EQ(Count(text, U("홍길동 memo")), 1) << c.what;
        EXPECT_EQ(Count(text, U("검색일: 2023-03-22")), pages) << c.what; // the page header on every page
        for (int i = 0; i < c.extraContacts; ++i)
            EXPECT_EQ(Count(text, QString("Guest%1").arg(i, 3, 10, QChar('0'))), 1) << c.what << " " << i;
        const QStringList pageTexts = PdfPageTexts(pdf);
        // The memo closes the print-out, so its heading must be on the last page however many
        // pages the contacts take.
        EXPECT_TRUE(PdfHas(pageTexts.last(), "MEMO")) << c.what;
    }
}

TEST_F(DayViewPrint, PrintButtonHidesTheWindowWhileThePreviewIsOpen)
{
    auto w = Window(QDate(2023, 3, 22));
    ASSERT_TRUE(w->FormShow());
    w->show();
    // The day is changed before printing, so the print-out can be seen to follow the day now shown
    // and not the one the window opened with.
    w->pickDate = [](QWidget *, const QString &, QString &result) {
        result = "2023-02-20";
        return 1;
    };
    w->sbDateClick();
    bool hiddenDuringPreview = false;
    QString text;
    // Takes the place of the preview dialog. The PDF is written inside the hook, while the report
    // is there to use, and only its text is kept for the checks after the click.
    w->previewReport = [&](report::TReport &report, QWidget *owner) {
        hiddenDuringPreview = !owner->isVisible();
        const QString path = folder->File("preview.pdf");
        ASSERT_TRUE(report.WritePdf(path));
        text = PdfText(path);
    };
    w->bcmdPrintClick();
    EXPECT_TRUE(hiddenDuringPreview);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(PdfHas(text, U("검색일: 2023-02-20")));
    EXPECT_TRUE(PdfHas(text, "1960-02-01"));
    // 2023-02-20 has no appointments, so one from the day shown at the start would mean that old
    // rows were printed.
    EXPECT_FALSE(PdfHas(text, U("은행 방문")));
}

// --- Picture ---------------------------------------------------------------------------

class TidewatchScreen : public DayViewDatabase
{
};

TEST_F(TidewatchScreen, Window)
{
    auto w = Window(QDate(2023, 3, 22));
    ASSERT_TRUE(w->FormShow());
    // Selecting a row puts the selected colours into the picture; row 1 is the contact with the
    // lunar birthday.
    w->rdgData->selectRow(1);
    const QImage image = SaveScreenshot(w.get(), "tidewatch.png");
    // On a scaled screen the image has more pixels than the window has units, so its size is
    // divided by the ratio before the comparison.
    EXPECT_EQ(image.size() / image.devicePixelRatio(), QSize(845, 501));
    EXPECT_EQ(w->windowTitle(), U("오늘 기념일과 할 일들"));
    EXPECT_EQ(w->rdgData->model()->rowCount(), 5);
    EXPECT_EQ(w->rdgData->model()->index(0, colNAME).data().toString(), U("가양력"));
    EXPECT_EQ(w->rdgData->model()->index(2, colBIRTHDAY).data().toString(), "");
    EXPECT_EQ(w->rdgTime->model()->rowCount(), 2);
    EXPECT_EQ(w->cbNotshow->text(), U("오늘은 더 이상 이창을 표시하지 않습니다."));
    EXPECT_TRUE(w->rdgMemo->toPlainText().startsWith(U("홍길동")));
}

} // namespace
