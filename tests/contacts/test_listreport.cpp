// Tests of the customer statistics: the groups and counts of the groupings on a real copy of
// the database (address segments by characters, months in order, rows without a value apart
// from empty ones), the segment rules with the settings file they write, the captions, the
// filter of the detailed search, the label modes, and a picture of the window.
#include "contacts/Unlistreport.h"
#include "printing/Unreport.h"

#include "contacts/Unlistdata.h"
#include "contacts/Unseekdata.h"
#include "core/settings/Uninifile.h"
#include "core/data/Undataset.h"
#include "core/data/Unsubdatabase.h"
#include "core/picklists/Unconcern.h"
#include "core/ui/Undialogrun.h"

#include "ContactFixture.h"

#include <QBarSet>
#include <QButtonGroup>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QImage>
#include <QLineEdit>
#include <QLineSeries>
#include <QPieSeries>
#include <QPieSlice>
#include <QProgressDialog>
#include <QPushButton>
#include <QSemaphore>
#include <QTest>
#include <QTimer>
#include <QRadioButton>
#include <QStackedBarSeries>
#include <QTabBar>
#include <QToolButton>
#include <QValueAxis>

#include <cmath>

#include <utility>

namespace {

using Groups = QList<std::pair<QVariant, int>>;

// Reduces the rows to plain pairs of title and count, so that a query's result or the window's
// rows can be compared with a literal list in one EXPECT_EQ, order included.
Groups GroupsOf(const QList<GroupCount> &rows)
{
    Groups g;
    for (const GroupCount &r : rows)
        g.push_back({r.title, r.count});
    return g;
}

// Holds six contacts whose addresses, dates and relations give a different spread for each kind of
// grouping. The expected numbers in the tests below are counted from these rows, so an added or
// changed row shifts many of them.
class StatisticsTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        int n = 0;
        // The edit date gets the same value as the entry date, and SEX alternates from "+":
        // contacts 1, 3 and 5 have "+", the others "-". The braced list is evaluated from left to
        // right, so ++n takes effect before the later uses of n.
        const auto add = [&](const char *add11, const char *add21, const char *wdate, const QVariant &concern1) {
            Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, ADD11, ADD21, WDATE, EDATE, CONCERN1, SEX) "
                 "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?)",
                 {QStringLiteral("S%1").arg(++n), QStringLiteral("N%1").arg(n), U(add11), U(add21), wdate, wdate,
                  concern1, n % 2 ? "+" : "-"});
        };
        add("서울특별시 강남구", "경기도 성남시", "2024-02-03", U("고객"));
        add("서울특별시 종로구", "서울특별시 중구", "2024-01-20", U("고객"));
        add("서울 마포구", "", "2024-02-11", U("친구"));
        // One contact with an empty relation text and two with NULL: the groupings must put all
        // three together.
        add("경기도 수원시", "", "2024-01-05", QString(""));
        add("경기도 용인시", "", "2023-12-31", QVariant());
        add("부산광역시 해운대구", "", "2024-02-28", QVariant());
    }
    void TearDown() override
    {
        // The hook is set through a static call and so outlives the test object; left in place, it
        // would act on the search dialog of a later test. The window is destroyed before the base
        // class takes down what it set up.
        DialogTestHook<TfrmSeekdata>::Set({});
        window.reset();
        ContactDatabaseTest::TearDown();
    }

    // Runs the grouping's SQL directly on the test database, without the window or its count
    // thread. Start and length count characters from 1 and matter to the address groupings; the
    // others are called with the defaults.
    Groups Run(int grouping, int start = 1, int length = 2, const SqlCondition &filter = {})
    {
        const GroupingQuery q = BuildGroupingQuery(grouping, start, length, filter);
        QSqlQuery query(db);
        EXPECT_TRUE(query.prepare(q.sql)) << query.lastError().text().toStdString() << q.sql.toStdString();
        // The values are bound by position, so their order must be that of the question marks in
        // the SQL, those of the filter included.
        for (const QVariant &v : q.values)
            query.addBindValue(v);
        // EXPECT instead of ASSERT, because gtest's ASSERT macros return without a value and
        // cannot be used in a function that returns one. A failed query therefore goes on and
        // gives an empty list.
        EXPECT_TRUE(query.exec()) << query.lastError().text().toStdString();
        QList<GroupCount> rows;
        while (query.next())
            rows.push_back({query.value(0), query.value(1).toInt()});
        return GroupsOf(rows);
    }

    // The fixture owns the window. The reference is good until TearDown or a second Open, which
    // replaces the window.
    TfrmListReport &Open()
    {
        window = std::make_unique<TfrmListReport>();
        window->resize(1000, 640);
        window->show();
        return *window;
    }

    std::unique_ptr<TfrmListReport> window;
};

TEST_F(StatisticsTest, GroupsAndCountsOfTheGroupings)
{
    // Segments count characters: two of them are the first two syllables.
    EXPECT_EQ(Run(kGroupingHomeRegion, 1, 2), (Groups{{U("서울"), 3}, {U("경기"), 2}, {U("부산"), 1}}));
    // A blank counts as a character: "서울 마포구" gives "서울 마" and stands apart from the two "서울특별".
    // Groups with the same count follow in the order of their titles, as "경기도 " before "서울특별".
    EXPECT_EQ(Run(kGroupingHomeRegion, 1, 4),
              (Groups{{U("경기도 "), 2}, {U("서울특별"), 2}, {U("부산광역"), 1}, {U("서울 마"), 1}}));
    // Characters 4 to 6 of "서울특별시 강남구" are "별시 " with its blank. Two contacts share it and each
    // other segment occurs once, so it comes first.
    EXPECT_EQ(Run(kGroupingHomeRegion, 4, 3).first().first.toString(), U("별시 "));
    // The office address: the empty ones form their own group (NULL, as every group of
    // contacts without the value).
    const Groups offices = Run(kGroupingOfficeRegion, 1, 2);
    // Four of the six contacts have no office address. The size is asserted because the next lines
    // index into the list.
    ASSERT_EQ(offices.size(), 3);
    EXPECT_TRUE(offices[0].first.isNull());
    EXPECT_EQ(offices[0].second, 4);
    EXPECT_EQ(offices.mid(1), (Groups{{U("경기"), 1}, {U("서울"), 1}}));
    // Months and days in ascending order of the text.
    EXPECT_EQ(Run(4), (Groups{{"2023-12", 1}, {"2024-01", 2}, {"2024-02", 3}}));
    // The edit dates fall into the same three months as the entry dates; a grouping by day would
    // give six groups, since the six dates all differ.
    EXPECT_EQ(Run(6).size(), 3);
    EXPECT_EQ(Run(5).first(), (std::pair<QVariant, int>{"2023-12-31", 1}));
    // Rows without a value and rows with an empty text are one group.
    const Groups relations = Run(0);
    ASSERT_EQ(relations.size(), 3);
    // The groups are sorted by what their title is, NULL, empty or a text, so that a separate
    // group for the empty text would show up as a count in empties.
    int nulls = 0, empties = 0, customers = 0;
    for (const auto &[title, count] : relations) {
        if (title.isNull())
            nulls = count;
        else if (title.toString().isEmpty())
            empties = count;
        else if (title.toString() == U("고객"))
            customers = count;
    }
    // Two NULL relations and one empty text make 3.
    EXPECT_EQ(nulls, 3);
    EXPECT_EQ(empties, 0);
    EXPECT_EQ(customers, 2);
    EXPECT_EQ(relations.last().second, 1) << "the largest groups first";
    // A filter narrows the rows counted.
    EXPECT_EQ(Run(4, 1, 2, SqlCondition(" SEX = ? ", {"+"})), (Groups{{"2023-12", 1}, {"2024-02", 2}}));
}

// The database as delivered has no captions of the user's (ADDRINFO.FTITLE empty): every
// grouping still has a name, the list's own, and the contacts without a value are one
// bar with a label.
TEST_F(StatisticsTest, OnTheDeliveredDatabaseEveryGroupingAndBarHasAName)
{
    // The premise of the test: with a caption of the user's in the table, the names checked below
    // could come from there and prove nothing about the list's own.
    ASSERT_EQ(Scalar("SELECT COUNT(*) FROM ADDRINFO WHERE ISTITLE = 'T' AND FTITLE > ''").toInt(), 0);
    LoadFieldTitles();
    TfrmListReport &w = Open();
    ASSERT_EQ(w.cbItem->count(), kGroupingCount);
    // The leading blank is checked as well because the date captions are a name followed by " (월별
    // 합계)": an empty name would leave a caption that is not empty but starts with the blank.
    for (int i = 0; i < w.cbItem->count(); ++i)
        EXPECT_FALSE(w.cbItem->itemText(i).trimmed().isEmpty() || w.cbItem->itemText(i).startsWith(' ')) << i;
    EXPECT_EQ(w.cbItem->itemText(0), U("관계(1)"));
    EXPECT_EQ(w.cbItem->itemText(1), U("관계(2)"));
    EXPECT_EQ(w.cbItem->itemText(8), U("사용자지정 1"));
    EXPECT_EQ(w.cbItem->itemText(13), U("사용자지정일 1 (월별 합계)"));
    // Button 4 is the mode with title and count, so each label shows both the group's name and its
    // number.
    w.rgValuemode->button(4)->click();
    w.cbItem->setCurrentIndex(kGroupingOfficeRegion);
    EXPECT_EQ(w.PointLabels(), QStringList({U("(입력 없음) 4"), U("경기 1"), U("서울 1")}));
    w.cbItem->setCurrentIndex(0);
    EXPECT_EQ(w.PointLabels(), QStringList({U("(입력 없음) 3"), U("고객 2"), U("친구 1")}));

    // The relation editor's two headings.
    TfrmConcern relations;
    relations.show();
    relations.FormShow();
    EXPECT_EQ(relations.labConcern1->text(), U("관계(1)"));
    EXPECT_EQ(relations.labConcern2->text(), U("관계(2)"));
}

// Both numbers are valid from 1 to 20, the limits included. Anything else, be it empty, text or
// out of range, is replaced by 1 for the start and by 4 for the length. Each is judged on its own:
// "3" with "25" keeps the 3 and becomes "3" and "4".
TEST(StatisticsRules, AddressSegmentTakesNumbersFromOneToTwenty)
{
    struct Case
    {
        const char *start, *length, *expectStart, *expectLength;
    };
    for (const Case &c : {Case{"1", "2", "1", "2"}, Case{"20", "20", "20", "20"}, Case{"0", "2", "1", "2"},
                          Case{"21", "2", "1", "2"}, Case{"x", "2", "1", "2"}, Case{"", "", "1", "4"},
                          Case{"3", "0", "3", "4"}, Case{"3", "25", "3", "4"}, Case{"3", "-1", "3", "4"}}) {
        SCOPED_TRACE(std::string(c.start) + "/" + c.length);
        const AddressSegment s = ValidateAddressSegment(c.start, c.length);
        EXPECT_EQ(s.start, c.expectStart);
        EXPECT_EQ(s.length, c.expectLength);
    }
}

// The percentage is the count's share of the total with one decimal: 3 of 8 is 37.5%. The last
// check covers a total of 0, which must give "0.0%" and not the result of a division by zero.
TEST(StatisticsRules, LabelsOfEachMode)
{
    struct Case
    {
        ValueLabelMode mode;
        const char *expected;
    };
    for (const Case &c : {Case{ValueLabelMode::Hidden, ""}, Case{ValueLabelMode::Value, "3"},
                          Case{ValueLabelMode::Percent, "37.5%"}, Case{ValueLabelMode::Title, "서울"},
                          Case{ValueLabelMode::TitleValue, "서울 3"}, Case{ValueLabelMode::TitlePercent, "서울 37.5%"}})
        EXPECT_EQ(ValueLabel(c.mode, U("서울"), 3, 8), U(c.expected));
    EXPECT_EQ(ValueLabel(ValueLabelMode::Percent, "x", 0, 0), "0.0%");
}

// A caption is chosen in three steps: the user's own text if it has at least four bytes, then the
// title of the database field, then the list's own name. A Hangul syllable counts as two bytes
// here, not three as in UTF-8, so two syllables are just enough.
TEST(StatisticsRules, CaptionsTakeUserCaptionsOfFourBytesOrMore)
{
    UserSettings s;
    // The titles are matched by field name, not by position: EXT2 in slot 1 serves captions 15 and
    // 16, and EXTSTR1 in slot 2 serves caption 8, while captions 1 and 2 keep the list's own
    // names.
    s.field_titles[0] = {"CONCERN1", U("관계")};
    s.field_titles[1] = {"EXT2", U("계약일")};
    s.field_titles[2] = {"EXTSTR1", U("취미")};
    s.userdate_1 = U("기념");  // 4 bytes
    s.userdate_0 = U("생");    // 2 bytes: the title of EXT1, which has none
    s.userfield_0 = "ABC";    // 3 bytes
    s.userfield_1 = "ABCD";
    const QStringList c = GroupingCaptions(s);
    ASSERT_EQ(c.size(), kGroupingCount);
    EXPECT_EQ(c.at(0), U("관계"));
    EXPECT_EQ(c.at(1), U("관계(2)")); // no caption: the list's own name
    EXPECT_EQ(c.at(2), U("지역별(집주소)    (도/광역시)"));
    EXPECT_EQ(c.at(7), U("수정일자별(일별집계)"));
    // "ABC" is one byte short, so the title of EXTSTR1 takes its place; "ABCD" in the next line is
    // just long enough.
    EXPECT_EQ(c.at(8), U("취미"));
    EXPECT_EQ(c.at(9), "ABCD");
    EXPECT_EQ(c.at(13), U("사용자지정일 1 (월별 합계)"));
    EXPECT_EQ(c.at(15), U("기념 (월별 합계)"));
    EXPECT_EQ(c.at(16), U("기념 (일별 합계)"));
    // With only two bytes the user's text drops out, and the title of EXT2 moves up in its place.
    s.userdate_1 = "AB";
    EXPECT_EQ(GroupingCaptions(s).at(16), U("계약일 (일별 합계)"));
}

TEST_F(StatisticsTest, SegmentChangesAreCheckedStoredAndCounted)
{
    // Written before the window opens, so that the first count uses a stored length of 2 and not
    // the 4 that replaces a bad value.
    TIniFile(folder->File("system/Tarnwick.ini")).WriteString("GRAPH_REPORT_INFO", "graph_addr_start", "1");
    TIniFile(folder->File("system/Tarnwick.ini")).WriteString("GRAPH_REPORT_INFO", "graph_addr_gugan", "2");
    TfrmListReport &w = Open();
    EXPECT_TRUE(w.gbAddr->isHidden());
    w.cbItem->setCurrentIndex(kGroupingHomeRegion);
    EXPECT_FALSE(w.gbAddr->isHidden());
    EXPECT_EQ(GroupsOf(w.Rows()).first(), (std::pair<QVariant, int>{U("서울"), 3}));

    // 25 is above the limit of 20. The box itself is set to the replacement 4, the count runs
    // again with it, and the file gets the 4 and not what was typed.
    w.cbAddrend->setEditText("25");
    EXPECT_EQ(w.cbAddrend->currentText(), "4");
    EXPECT_EQ(GroupsOf(w.Rows()).first(), (std::pair<QVariant, int>{U("경기도 "), 2}));
    TIniFile ini(folder->File("system/Tarnwick.ini"));
    EXPECT_EQ(ini.ReadString("GRAPH_REPORT_INFO", "graph_addr_gugan", ""), "4");
    w.cbAddrstart->setEditText("0");
    EXPECT_EQ(w.cbAddrstart->currentText(), "1");
    EXPECT_EQ(TIniFile(folder->File("system/Tarnwick.ini")).ReadString("GRAPH_REPORT_INFO", "graph_addr_start", ""),
              "1");

    // Only the address groupings have a segment, so its box disappears again with the months.
    w.cbItem->setCurrentIndex(4);
    EXPECT_TRUE(w.gbAddr->isHidden());
    EXPECT_EQ(w.Chart()->title(), U("등록일자별(월별집계)"));
}

// Goes through the three ways out of the search dialog: OK with a condition sets the filter,
// Cancel keeps the one in force, and OK without any input clears it.
TEST_F(StatisticsTest, DetailedSearchSetsClearsOrKeepsTheFilter)
{
    TfrmListReport &w = Open();
    w.cbItem->setCurrentIndex(4);
    EXPECT_EQ(w.Rows().size(), 3);

    // The hook gets the dialog that the button opens and operates it in the user's place; without
    // it the click would wait for input. It has to be set before the click.
    DialogTestHook<TfrmSeekdata>::Set([](TfrmSeekdata &d) {
        d.edDong->setText(U("경기"));
        d.btnOk->click();
    });
    w.sbSeek->click();
    EXPECT_FALSE(w.StatisticsFilter.IsEmpty());
    // The search covers the office address too: contact 1 lives in Seoul but has its office in
    // "경기도 성남시", and it is the one counted in 2024-02.
    EXPECT_EQ(GroupsOf(w.Rows()), (Groups{{"2023-12", 1}, {"2024-01", 1}, {"2024-02", 1}}));

    // The cancelled text would give other numbers, one contact in January and two in February for
    // "서울", so unchanged rows show that it was not applied.
    DialogTestHook<TfrmSeekdata>::Set([](TfrmSeekdata &d) {
        d.edDong->setText(U("서울"));
        d.btnCancel->click();
    });
    w.sbSeek->click();
    EXPECT_EQ(GroupsOf(w.Rows()), (Groups{{"2023-12", 1}, {"2024-01", 1}, {"2024-02", 1}}));

    DialogTestHook<TfrmSeekdata>::Set([](TfrmSeekdata &d) { d.btnOk->click(); });
    w.sbSeek->click();
    EXPECT_TRUE(w.StatisticsFilter.IsEmpty());
    EXPECT_EQ(GroupsOf(w.Rows()), (Groups{{"2023-12", 1}, {"2024-01", 2}, {"2024-02", 3}}));
}

// Counting the contacts by a grouping reads the whole table (seconds at a million contacts):
// the count runs on the count thread, held here as a server busy with a large table holds it,
// while the window answers; after a moment a box says so, and its "중지" stops the count and
// leaves the chart as it was. Let go, the count comes in and the chart shows it.
TEST_F(StatisticsTest, CountingRunsOffTheWindowsThreadWithAWayToStop)
{
    TfrmListReport &w = Open();
    w.cbItem->setCurrentIndex(4);
    const Groups months = GroupsOf(w.Rows());
    ASSERT_EQ(months, (Groups{{"2023-12", 1}, {"2024-01", 2}, {"2024-02", 3}}));
    const struct
    {
        const char *what;
        bool stop;
    } cases[] = {{"stopped", true}, {"waited for", false}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // Made anew for each case and holding the count until Release, so that the count cannot
        // finish before the box has been seen.
        HeldCountThread countThread;
        // The ticker shows that the window's event loop keeps running: more than five ticks at 20
        // ms need over 100 ms of handled events, which a blocked window would not deliver.
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        bool boxSeen = false;
        QString boxText;
        // Queued before the grouping changes, because setCurrentIndex returns only when the count
        // is in or stopped. The steps inside run from the event loop that is active during that
        // wait.
        QTimer::singleShot(0, [&] {
            QProgressDialog *box = nullptr;
            boxSeen = QTest::qWaitFor(
                [&] {
                    box = w.findChild<QProgressDialog *>(QStringLiteral("awayWait"));
                    return box && box->isVisible();
                },
                5000);
            if (box)
                boxText = box->labelText();
            // The click comes before the release, otherwise the count could come in first and
            // there would be nothing left to stop. The release follows in both cases, also when no
            // box appeared, so that the thread is not held for good.
            if (c.stop && box)
                QTest::mouseClick(box->findChild<QPushButton *>(), Qt::LeftButton);
            countThread.Release();
        });
        w.cbItem->setCurrentIndex(0);
        ticker.stop();
        EXPECT_TRUE(boxSeen);
        EXPECT_FALSE(boxText.isEmpty());
        EXPECT_GT(ticks, 5) << "the window's timers ran while it counted";
        if (c.stop) {
            EXPECT_EQ(GroupsOf(w.Rows()), months) << "the chart as it was";
            // Back to the months, because a combo box reports only a real change: the next case
            // selects index 0 again and needs a different one before it.
            w.cbItem->setCurrentIndex(4);
        } else {
            const Groups relations = GroupsOf(w.Rows());
            ASSERT_EQ(relations.size(), 3);
            EXPECT_EQ(relations.last().second, 1);
        }
        EXPECT_TRUE(w.dcGraph->isEnabled());
    }
    // Neither stopping nor waiting may bring up a message of its own.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(StatisticsTest, TabsAndLabelModesSwitchTheSeriesWithoutANewQuery)
{
    TfrmListReport &w = Open();
    w.cbItem->setCurrentIndex(4);
    // With a set for each bar the bars can have different colours, so the count of sets is the
    // number of groups and not 1.
    ASSERT_EQ(w.sBar->count(), 3) << "one set, one colour, per bar";
    EXPECT_TRUE(w.sBar->isVisible());
    // No mode has been chosen yet, and labels are hidden at the start.
    EXPECT_EQ(w.PointLabels(), QStringList({"", "", ""}));
    w.rgValuemode->button(4)->click();
    EXPECT_EQ(w.PointLabels(), QStringList({"2023-12 1", "2024-01 2", "2024-02 3"}));
    // Tab 2 is the pie and tab 1 the line. The series share the same groups, so the label mode
    // chosen on the bars also applies to the slices.
    w.tcGraph->setCurrentIndex(2);
    EXPECT_FALSE(w.sBar->isVisible());
    EXPECT_TRUE(w.sPie->isVisible());
    ASSERT_EQ(w.sPie->count(), 3);
    EXPECT_EQ(w.sPie->slices().at(2)->label(), "2024-02 3");
    w.rgValuemode->button(2)->click();
    // February has 3 of the 6 contacts.
    EXPECT_EQ(w.sPie->slices().at(2)->label(), "50.0%");
    w.tcGraph->setCurrentIndex(1);
    EXPECT_TRUE(w.sLine->isVisible());
    EXPECT_EQ(w.sLine->count(), 3);
    EXPECT_EQ(w.Rows().size(), 3);
}

// A count axis must not show fractions. From 0 to 13 with five ticks the step would be 3.25 and
// the test would fail; from 0 to 16 it is 4.
TEST_F(StatisticsTest, CountAxisTicksOnWholeNumbers)
{
    // Thirteen contacts entered in February: the tallest bar is 13.
    for (int i = 0; i < 10; ++i)
        Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, WDATE, EDATE, SEX) VALUES (?, 'admin', 'HQ', ?, ?, ?, '+')",
             {QStringLiteral("F%1").arg(i), QStringLiteral("F%1").arg(i), "2024-02-10", "2024-02-10"});
    TfrmListReport &w = Open();
    w.cbItem->setCurrentIndex(4);
    ASSERT_EQ(w.PointLabels().size(), 3);
    int tallest = 0;
    for (const auto &r : w.Rows())
        tallest = std::max(tallest, r.count);
    ASSERT_EQ(tallest, 13);
    // Takes the first vertical axis that is a value axis; axes of another type give null in the
    // cast and are passed over.
    QValueAxis *axis = nullptr;
    for (QAbstractAxis *a : w.Chart()->axes(Qt::Vertical))
        axis = axis ? axis : qobject_cast<QValueAxis *>(a);
    ASSERT_NE(axis, nullptr);
    EXPECT_GE(axis->max(), tallest);
    // tickCount includes both ends, so there is one interval fewer than there are ticks.
    const double step = (axis->max() - axis->min()) / (axis->tickCount() - 1);
    for (int i = 0; i < axis->tickCount(); ++i)
        EXPECT_DOUBLE_EQ(axis->min() + i * step, std::round(axis->min() + i * step)) << "tick " << i << " of 0.." << axis->max();
}

TEST_F(StatisticsTest, TheMainWindowFindsTheStatisticsUnderItsTag)
{
    // Empties the tag first, so that the factory found below can only come from
    // RegisterContactBook.
    RegisterListWindow(listwindow::kCustomerStatistics, {});
    RegisterContactBook();
    const ListWindowFactory factory = FindListWindow(listwindow::kCustomerStatistics);
    ASSERT_TRUE(factory);
    QWidget panel;
    // The window is a child of the panel and also owned here. Declared after the panel, it is
    // destroyed first and leaves its parent, so it is not deleted twice.
    std::unique_ptr<QWidget> opened(factory(&panel));
    EXPECT_NE(dynamic_cast<TfrmListReport *>(opened.get()), nullptr);
}

// Adds nothing to the fixture; the separate suite name lets the gtest filter select the picture
// test on its own.
class StatisticsScreenTest : public StatisticsTest
{
};

TEST_F(StatisticsScreenTest, CustomerStatisticsByRegionWithItsChart)
{
    TfrmListReport &w = Open();
    w.cbItem->setCurrentIndex(kGroupingHomeRegion);
    w.rgValuemode->button(4)->click();
    const QImage picture = SaveScreenshot(&w, "customer_statistics.png");
    EXPECT_FALSE(picture.isNull());
    EXPECT_EQ(w.Chart()->title(), U("지역별(집주소)    (도/광역시)"));
    // This test sets no segment itself, so the labels rely on the window starting with the first
    // two characters; with four, the first label would be "경기도 " with 2.
    EXPECT_EQ(w.PointLabels(), QStringList({U("서울 3"), U("경기 2"), U("부산 1")}));
    ASSERT_EQ(w.sBar->count(), 3);
    // Each bar is a set of its own, and the first set has the largest group's count at the first
    // position.
    EXPECT_EQ(w.sBar->barSets().at(0)->at(0), 3);
    EXPECT_FALSE(w.gbAddr->isHidden());
    EXPECT_TRUE(w.bcmdPrint->isEnabled());
}

// The print-out carries the grouping's title and one numbered line per group.
TEST_F(StatisticsTest, PrintOutListsTheGroupsUnderTheTitle)
{
    TfrmListReport &w = Open();
    w.cbItem->setCurrentIndex(kGroupingHomeRegion);
    // The report is built as a document in memory, so its texts can be checked without printing.
    const report::ReportDocument doc = w.GraphReport()->Run();
    ASSERT_EQ(doc.pages.size(), 1u);
    const QStringList texts = doc.Texts(0);
    EXPECT_EQ(doc.title, U("데이타 (그래프)  출력"));
    EXPECT_TRUE(texts.contains(U("지역별(집주소)    (도/광역시)"))) << texts.join('|').toStdString();
    // The list is searched for whole texts, so a title such as "서울" must be printed as a text of
    // its own and not as part of a longer one.
    for (const QString &expected : {U("구분"), U("집계"), U("서울"), U("경기"), U("부산"), QStringLiteral("3")})
        EXPECT_TRUE(texts.contains(expected)) << expected.toStdString();
}

} // namespace
