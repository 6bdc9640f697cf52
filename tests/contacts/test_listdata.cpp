// Tests of the contact list: the conditions of the quick search and the index tabs, the
// statement each load runs (start limit, condition, order) and the rows it lists on a real
// copy of the empty database, the count against the start limit, the sort clicks with their
// title marks, the grid layout kept in griddata.ini, the cell colours, and a picture of the
// window with Korean contacts.
#include "contacts/Unlistdata.h"
#include "contacts/Unliststart.h"
#include "contacts/Uneditdata.h"
#include "contacts/Unseekdata.h"
#include "core/ui/Undbedit.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unsubdatabase.h"
#include "core/services/OpenWindows.h"
#include "core/services/Printing.h"
#include "core/shell/Unaddrmain.h"
#include "core/shell/Unhandoff.h"
#include "core/ui/Undatadelete_mode.h"
#include "core/ui/Undialogrun.h"
#include "core/ui/Unmessage.h"

#include "ContactFixture.h"

#include <QSet>
#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QRadioButton>
#include <QSemaphore>
#include <QTimer>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QSqlRecord>
#include <QLabel>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabBar>
#include <QTableView>
#include <QToolButton>
#include <QTest>

#include <memory>
#include <optional>
#include <set>

namespace {

// ---------------------------------------------------------------- conditions

struct TabCase
{
    int tab;
    const char *column;
    const char *where; // empty: no condition
    QVariantList values;
};

void PrintTo(const TabCase &c, std::ostream *os)
{
    *os << "tab " << c.tab << " on " << c.column;
}

class IndexTabs : public ::testing::TestWithParam<TabCase>
{
};

TEST_P(IndexTabs, ConditionOfTheTab)
{
    const TabCase &c = GetParam();
    const auto condition = IndexTabCondition(c.tab, QLatin1String(c.column));
    if (QByteArray(c.where).isEmpty()) {
        EXPECT_FALSE(condition.has_value()) << "tab " << c.tab;
        return;
    }
    ASSERT_TRUE(condition.has_value()) << "tab " << c.tab;
    EXPECT_EQ(condition->where, QLatin1String(c.where));
    EXPECT_EQ(condition->values, c.values);
}

INSTANTIATE_TEST_SUITE_P(
    Tabs, IndexTabs,
    ::testing::Values(TabCase{2, "NAME", " CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) >= ? AND "
                                         "CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) <= ? ", {U("가"), U("나")}},
                      TabCase{3, "NAME", " CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) >= ? AND "
                                         "CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) <= ? ", {U("나"), U("다")}},
                      TabCase{14, "NAME", " CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) >= ? AND "
                                          "CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) <= ? ", {U("파"), U("하")}},
                      TabCase{15, "NAME", " CAST(NAME AS VARCHAR(160) CHARACTER SET UTF8) >= ? ", {U("하")}},
                      TabCase{16, "NAME", " ( NAME LIKE ? OR NAME LIKE ? ) ", {"a%", "A%"}},
                      TabCase{41, "OFFICE", " ( OFFICE LIKE ? OR OFFICE LIKE ? ) ", {"z%", "Z%"}},
                      TabCase{42, "NAME", " ( NAME LIKE ? OR NAME LIKE ? ) ", {"(%", "(%"}},
                      TabCase{2, "office", " CAST(OFFICE AS VARCHAR(160) CHARACTER SET UTF8) >= ? AND "
                                           "CAST(OFFICE AS VARCHAR(160) CHARACTER SET UTF8) <= ? ", {U("가"), U("나")}},
                      TabCase{0, "NAME", "", {}}, TabCase{1, "NAME", "", {}}, TabCase{43, "NAME", "", {}},
                      TabCase{2, "NAME) OR (1=1", "", {}}),
    [](const ::testing::TestParamInfo<TabCase> &info) {
        return ParamName(QStringLiteral("Tab%1_%2").arg(info.param.tab).arg(QLatin1String(info.param.column)), info.index);
    });

TEST(IndexTabTexts, FortyFourTabsWithTheirRangeStarts)
{
    ASSERT_EQ(IndexTabTable().size(), kIndexTabCount);
    ASSERT_EQ(IndexTabCaptions().size(), kIndexTabCount);
    EXPECT_EQ(IndexTabCaptions()[0], U("전체자료"));
    EXPECT_EQ(IndexTabCaptions()[2], U("ㄱ"));
    EXPECT_EQ(IndexTabTable()[2], U("가"));
    EXPECT_EQ(IndexTabCaptions()[15], U("ㅎ"));
    EXPECT_EQ(IndexTabTable()[16], "A");
    EXPECT_EQ(IndexTabTable()[41], "Z");
    EXPECT_EQ(IndexTabTable()[43], " ");
}

struct QuickCase
{
    const char *what;
    QuickSearchFields fields;
    int autoform;
    const char *where;
    QVariantList values;
};

void PrintTo(const QuickCase &c, std::ostream *os)
{
    *os << c.what;
}

class QuickSearch : public ::testing::TestWithParam<QuickCase>
{
};

TEST_P(QuickSearch, OneGroupPerFilledField)
{
    const QuickCase &c = GetParam();
    const SqlCondition condition = QuickSearchCondition(c.fields, c.autoform);
    EXPECT_EQ(condition.where, QLatin1String(c.where)) << c.what;
    EXPECT_EQ(condition.values, c.values) << c.what;
}

QuickSearchFields Fields(std::initializer_list<std::pair<const char *, QString>> items)
{
    QuickSearchFields f;
    for (const auto &[name, value] : items) {
        const QByteArray n(name);
        if (n == "name") f.name = value;
        if (n == "namecode") f.namecode = value;
        if (n == "user") f.user = value;
        if (n == "concern1") f.concern1 = value;
        if (n == "concern2") f.concern2 = value;
        if (n == "tel") f.tel = value;
        if (n == "seekstr") f.seekstr = value;
    }
    return f;
}

#define NAME_GROUP " ( UPPER(NAME) LIKE ? ESCAPE '\\' OR UPPER(OFFICE) LIKE ? ESCAPE '\\' ) "
#define PHONE_GROUP                                                                                                  \
    " ( HPHONE LIKE ? ESCAPE '\\' OR TEL1 LIKE ? ESCAPE '\\' OR TEL2 LIKE ? ESCAPE '\\' OR TEL3 LIKE ? ESCAPE '\\' OR "   \
    "FAX2 LIKE ? ESCAPE '\\' ) "

INSTANTIATE_TEST_SUITE_P(
    Fields, QuickSearch,
    ::testing::Values(
        QuickCase{"nothing filled", Fields({}), 1, "", {}},
        QuickCase{"name kim", Fields({{"name", "kim"}}), 1, NAME_GROUP, {"%KIM%", "%KIM%"}},
        QuickCase{"an apostrophe is a value, not SQL", Fields({{"name", "o'neil"}}), 1, NAME_GROUP,
                  {"%O'NEIL%", "%O'NEIL%"}},
        QuickCase{"typed wildcards are characters", Fields({{"name", "100%_a\\b"}}), 1, NAME_GROUP,
                  {"%100\\%\\_A\\\\B%", "%100\\%\\_A\\\\B%"}},
        QuickCase{"phone laid out before the search", Fields({{"tel", " 010-1234-5678 "}}), 1, PHONE_GROUP,
                  {"%010)1234-5678%", "%010)1234-5678%", "%010)1234-5678%", "%010)1234-5678%", "%010)1234-5678%"}},
        QuickCase{"a few digits stay digits", Fields({{"tel", "5678"}}), 1, PHONE_GROUP,
                  {"%5678%", "%5678%", "%5678%", "%5678%", "%5678%"}},
        QuickCase{"relation also searches the groups, trimmed", Fields({{"concern1", U("  친구 ")}}), 1,
                  " ( CONCERN1 LIKE ? ESCAPE '\\' OR CONCERNS LIKE ? ESCAPE '\\' ) ", {U("%친구%"), U("%친구%")}},
        QuickCase{"several fields joined by AND",
                  Fields({{"namecode", "a_1"}, {"user", U("관리자")}, {"concern2", U("동창")}, {"seekstr", "vip"}}), 1,
                  " UPPER(NAMECODE) LIKE ? ESCAPE '\\'  AND  DDNAME LIKE ? ESCAPE '\\'  AND  CONCERN2 LIKE ? ESCAPE '\\'  AND "
                  " UPPER(SEEKSTR) LIKE ? ESCAPE '\\' ",
                  {"%A\\_1%", U("%관리자%"), U("%동창%"), "%VIP%"}}),
    NameFromWhat{});

TEST(QuickSearchKey, NameFirstThenThePhonesDigits)
{
    const struct
    {
        const char *what;
        QuickSearchFields fields;
        std::optional<ContactSeekKey> key;
    } cases[] = {
        {"nothing", Fields({}), std::nullopt},
        {"name upper-cased", Fields({{"name", "kim"}}), ContactSeekKey{"N", "KIM"}},
        {"name before phone", Fields({{"name", U("김민")}, {"tel", "5678"}}), ContactSeekKey{"N", U("김민")}},
        {"a long name keeps its first 16", Fields({{"name", "abcdefghijklmnopqrs"}}),
         ContactSeekKey{"N", "ABCDEFGHIJKLMNOP"}},
        {"phone digits whatever the layout", Fields({{"tel", "010-1234-5678"}}), ContactSeekKey{"T", "01012345678"}},
        {"phone without digits has no key", Fields({{"tel", ")-"}}), std::nullopt},
        {"other fields have no key", Fields({{"seekstr", "vip"}}), std::nullopt},
    };
    for (const auto &c : cases)
        EXPECT_EQ(QuickSearchSeekKey(c.fields, 1), c.key) << c.what;
}

TEST(ServerOrder, UnderAConditionTheServerSortsTheMatches)
{
    EXPECT_EQ(ServerOrderLine("ORDER BY NAME", false), "ORDER BY NAME");
    EXPECT_EQ(ServerOrderLine("ORDER BY NAME", true), "ORDER BY NAME || ''");
    EXPECT_EQ(ServerOrderLine("ORDER BY name", true), "ORDER BY NAME || ''");
    EXPECT_EQ(ServerOrderLine("ORDER BY OFFICE DESC", true), "ORDER BY OFFICE || '' DESC");
    EXPECT_EQ(ServerOrderLine("ORDER BY EXT1M", true), "ORDER BY EXT1M");
    EXPECT_EQ(ServerOrderLine("", true), "");
}

TEST(SortOfOrderLine, ColumnAndDirectionOfTheTableOnly)
{
    const struct
    {
        const char *line;
        std::optional<SortField> sort;
    } cases[] = {
        {"ORDER BY NAME", SortField{"NAME", false}},
        {"ORDER BY name", SortField{"NAME", false}},
        {"ORDER BY OFFICE DESC", SortField{"OFFICE", true}},
        {"", std::nullopt},
        {"ORDER BY NOSUCH", std::nullopt},
        {"ORDER BY NAME; DROP", std::nullopt},
        {"ORDER BY NAME ASC", std::nullopt},
        {"ORDER BY MEMO", std::nullopt},
    };
    for (const auto &c : cases) {
        const std::optional<SortField> got = SortOf(c.line);
        EXPECT_EQ(got.has_value(), c.sort.has_value()) << c.line;
        if (got && c.sort) {
            EXPECT_EQ(got->field, c.sort->field) << c.line;
            EXPECT_EQ(got->descending, c.sort->descending) << c.line;
        }
    }
}

TEST(StartLimitSetting, OnlyAPositiveNumberLimits)
{
    EXPECT_EQ(StartLimit("2000"), 2000);
    EXPECT_EQ(StartLimit(" 50 "), 50);
    EXPECT_EQ(StartLimit(U("전체자료")), std::nullopt);
    EXPECT_EQ(StartLimit("0"), std::nullopt);
    EXPECT_EQ(StartLimit("-5"), std::nullopt);
    EXPECT_EQ(StartLimit("10 * FROM USERINFO --"), std::nullopt);
    EXPECT_EQ(StartLimit("99999999999"), std::nullopt);
    EXPECT_EQ(StartLimit(""), std::nullopt);
}

TEST(ContactCellColours, ByFieldAndState)
{
    UserSettings s;
    s.NAME_FCOLOR = 0x0000FF;   // red text ($BBGGRR)
    s.NAME_BCOLOR = 0xFFFFFF;
    s.HPHONE_FCOLOR = 0;
    s.HPHONE_BCOLOR = 0x00FFFF; // yellow
    const QColor focus(124, 222, 255);
    EXPECT_EQ(ContactCellColoursFor("NAME", "", false, false, s), (ContactCellColours{QColor(255, 0, 0), Qt::white}));
    EXPECT_EQ(ContactCellColoursFor("HPHONE", "", false, false, s), (ContactCellColours{Qt::black, QColor(255, 255, 0)}));
    EXPECT_EQ(ContactCellColoursFor("BIRTHDAY", U("여"), false, false, s),
              (ContactCellColours{Qt::black, QColor(255, 255, 191)}));
    EXPECT_EQ(ContactCellColoursFor("BIRTHDAY", "-", false, false, s), (ContactCellColours{Qt::black, QColor(255, 255, 191)}));
    EXPECT_EQ(ContactCellColoursFor("BIRTHDAY", "+", false, false, s), (ContactCellColours{Qt::white, QColor(99, 102, 237)}));
    EXPECT_EQ(ContactCellColoursFor("ADD11", "", false, false, s), (ContactCellColours{Qt::black, Qt::white}));
    EXPECT_EQ(ContactCellColoursFor("NAME", "", true, false, s), (ContactCellColours{Qt::black, QColor(212, 244, 255)}));
    EXPECT_EQ(ContactCellColoursFor("SELEC", "", true, false, s).background,
              ContactCellColoursFor("SELEC", "", false, false, s).background);
    EXPECT_EQ(ContactCellColoursFor("BIRTHDAY", "+", true, true, s), (ContactCellColours{Qt::black, focus}));
}

// ---------------------------------------------------------------- the window

class ContactListTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        WriteUserInfo("list_starting_maxlist", "2000");
        WriteUserInfo("list_sort_mode", "1");
    }
    void TearDown() override
    {
        list.reset();
        ContactDatabaseTest::TearDown();
    }

    TfrmListdata &Open()
    {
        list = std::make_unique<TfrmListdata>();
        list->resize(1280, 760);
        list->show();
        return *list;
    }
    void Reopen()
    {
        list.reset();
        Open();
    }

    // The names the list shows, in its order (all rows fetched).
    QStringList Names()
    {
        SqlDataSet *ds = list->fqrData;
        ds->FetchAll();
        QStringList names;
        for (int r = 0; r < ds->RecordCount(); ++r)
            names << ds->ValueAt(r, ds->FieldIndex("NAME")).toString();
        return names;
    }
    std::set<QString> NameSet()
    {
        const QStringList n = Names();
        return {n.begin(), n.end()};
    }
    void AddNamed(std::initializer_list<const char *> names)
    {
        int i = 0;
        for (const char *n : names)
            AddContact(QStringLiteral("240101:000000:%1").arg(i++, 6, 10, QChar('0')), U(n));
    }
    int Column(const QString &field)
    {
        const auto &columns = list->dsData->Columns();
        for (int i = 0; i < columns.size(); ++i)
            if (columns[i].field == field)
                return i;
        return -1;
    }
    QString Title(const QString &field) { return list->dsData->Columns()[Column(field)].title; }

    std::unique_ptr<TfrmListdata> list;
};

TEST_F(ContactListTest, FirstLoadUsesTheStartLimitAndTheSavedOrder)
{
    AddNamed({"나영", "가영"});
    TfrmListdata &w = Open();
    const ContactListQuery &q = w.LastQuery();
    EXPECT_EQ(q.selectLine, "SELECT FIRST 2000 * ");
    EXPECT_EQ(q.fromLine, "FROM ADDR ");
    EXPECT_EQ(q.whereLine, "");
    EXPECT_EQ(q.orderLine, "ORDER BY NAME");
    EXPECT_EQ(w.tsIndex->currentIndex(), kIndexTabStart);
    EXPECT_EQ(w.tsIndex->tabText(1), "2000");
    EXPECT_EQ(Names(), (QStringList{U("가영"), U("나영")}));
    EXPECT_EQ(Title("NAME"), U("이름 [▲]"));
    EXPECT_EQ(Forms()->frmListdata, static_cast<ContactListWindow *>(&w));
    list.reset();
    EXPECT_EQ(Forms()->frmListdata, nullptr);
}

TEST_F(ContactListTest, StartTabTakesOnlyANumberOrAllRows)
{
    for (const QString &setting : {U("전체자료"), QStringLiteral("5 * FROM USERINFO --"), QStringLiteral("0")}) {
        WriteUserInfo("list_starting_maxlist", setting);
        Reopen();
        EXPECT_EQ(list->LastQuery().selectLine, "SELECT * ") << setting.toStdString();
        // The tab before it reads "전체자료": the start tab reads otherwise, and every tab's
        // text is its own.
        EXPECT_EQ(list->tsIndex->tabText(1), U("처음목록")) << setting.toStdString();
        QStringList texts;
        for (int t = 0; t < list->tsIndex->count(); ++t)
            texts << list->tsIndex->tabText(t);
        EXPECT_EQ(QSet<QString>(texts.cbegin(), texts.cend()).size(), texts.size()) << texts.join(u'|').toStdString();
        // Clicked, it loads the whole list again.
        list->tsIndex->setCurrentIndex(3);
        list->tsIndex->setCurrentIndex(kIndexTabStart);
        EXPECT_EQ(list->LastQuery().selectLine, "SELECT * ") << setting.toStdString();
    }
}

TEST_F(ContactListTest, CountIsTheServersCountUnderTheLimit)
{
    for (int i = 0; i < 30; ++i)
        AddContact(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')),
                   (i < 3 ? U("김") : U("이")) + QString::number(100 + i));
    WriteUserInfo("list_starting_maxlist", "10");
    TfrmListdata &w = Open();
    EXPECT_EQ(w.RecordCountShown(), 10);
    EXPECT_EQ(Names().size(), 10);

    w.tsIndex->setCurrentIndex(kIndexTabAll);
    EXPECT_EQ(w.LastQuery().selectLine, "SELECT * ");
    EXPECT_EQ(w.RecordCountShown(), 30);
    EXPECT_EQ(w.tsIndex->currentIndex(), kIndexTabAll);

    w.edName->setText(U("김"));
    QTest::keyClick(w.edName, Qt::Key_Return);
    EXPECT_EQ(w.RecordCountShown(), 3);

    // A new contact counts at once.
    w.fqrData->Append();
    w.fqrData->SetValue("NAME", U("김신입"));
    ASSERT_TRUE(w.fqrData->Post()) << w.fqrData->LastError().toStdString();
    EXPECT_EQ(w.RecordCountShown(), 4);
}

TEST_F(ContactListTest, QuickSearchFindsByNameOrCompanyAndShowsTheBlankTab)
{
    AddContact("240101:000000:000001", "Kimberly", "");
    AddContact("240101:000000:000002", U("박지성"), "KIM & Partners");
    AddContact("240101:000000:000003", "O'Neil", "");
    AddContact("240101:000000:000004", "Oneil", "");
    TfrmListdata &w = Open();

    w.edName->setText("kim");
    QTest::keyClick(w.edName, Qt::Key_Return);
    EXPECT_EQ(w.LastQuery().whereLine, "WHERE " NAME_GROUP " ");
    // The rows come through the name's search keys; the condition still decides.
    EXPECT_EQ(w.LastQuery().selectLine, "SELECT ADDR.* ");
    EXPECT_EQ(w.LastQuery().joinValues, (QVariantList{"N", "KIM"}));
    EXPECT_EQ(w.tsIndex->currentIndex(), kIndexTabBlank);
    EXPECT_EQ(NameSet(), (std::set<QString>{"Kimberly", U("박지성")}));

    // A typed apostrophe finds its row and widens nothing.
    w.edName->setText("o'neil");
    QTest::keyClick(w.edName, Qt::Key_Return);
    EXPECT_EQ(Names(), QStringList{"O'Neil"});
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListTest, QuickSearchByPhoneDigitsMatchesTheStoredLayout)
{
    AddContact("240101:000000:000001", U("휴대폰"), "", "010)1234-5678");
    AddContact("240101:000000:000002", U("집전화"), "", "", "  02)5678-1234");
    AddContact("240101:000000:000003", U("없음"), "", "010)9999-0000");
    TfrmListdata &w = Open();
    w.edTel->setText("01012345678");
    QTest::keyClick(w.edTel, Qt::Key_Return);
    EXPECT_EQ(Names(), QStringList{U("휴대폰")});
    w.edTel->setText("5678");
    QTest::keyClick(w.edTel, Qt::Key_Return);
    // The matches still come in the list's order.
    EXPECT_EQ(Names(), (QStringList{U("집전화"), U("휴대폰")}));
    EXPECT_EQ(w.LastQuery().orderLine, "ORDER BY NAME");
}

TEST_F(ContactListTest, RelationSearchLooksIntoTheGroupsToo)
{
    AddContact("240101:000000:000001", U("가"));
    AddContact("240101:000000:000002", U("나"));
    AddContact("240101:000000:000003", U("다"));
    Exec("UPDATE ADDR SET CONCERN1 = ? WHERE OID = '240101:000000:000001'", {U("고객")});
    Exec("UPDATE ADDR SET CONCERNS = ? WHERE OID = '240101:000000:000002'", {U("동호회\n고객모임\n")});
    TfrmListdata &w = Open();
    w.cbConcern1->setEditText(U("고객"));
    QTest::keyClick(w.cbConcern1->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(NameSet(), (std::set<QString>{U("가"), U("나")}));
}

TEST_F(ContactListTest, IndexTabsListTheirInitialRanges)
{
    // 똠, 갂 and 힣 lie outside the 2,350 syllables of the older standard: they still fall
    // under their initial's tab.
    AddNamed({"가방", "강감찬", "나", "나래", "다", "다솜", "하늘", "힣", "apple", "Alpha", "banana", "(주)한빛", "똠방",
              "갂"});
    TfrmListdata &w = Open();
    const struct
    {
        int tab;
        std::set<QString> names;
    } cases[] = {
        {2, {U("가방"), U("강감찬"), U("나"), U("갂")}},
        {3, {U("나"), U("나래"), U("다")}},
        {4, {U("다"), U("다솜"), U("똠방")}},
        {15, {U("하늘"), U("힣")}},
        {16, {"apple", "Alpha"}},
        {42, {U("(주)한빛")}},
    };
    for (const auto &c : cases) {
        w.tsIndex->setCurrentIndex(c.tab);
        EXPECT_EQ(NameSet(), c.names) << "tab " << c.tab;
        EXPECT_EQ(w.tsIndex->currentIndex(), c.tab);
        EXPECT_EQ(w.LastQuery().selectLine, "SELECT * ");
    }
    // The blank tab changes nothing.
    const ContactListQuery before = w.LastQuery();
    w.tsIndex->setCurrentIndex(kIndexTabBlank);
    EXPECT_EQ(w.LastQuery().whereLine, before.whereLine);
    EXPECT_EQ(NameSet(), std::set<QString>{U("(주)한빛")});
    // The start tab brings back the limited list without condition.
    w.tsIndex->setCurrentIndex(kIndexTabStart);
    EXPECT_EQ(w.LastQuery().selectLine, "SELECT FIRST 2000 * ");
    EXPECT_EQ(w.LastQuery().whereLine, "");
    EXPECT_EQ(Names().size(), 14);
}

TEST_F(ContactListTest, TabsFollowTheColumnMovedToSecondPlace)
{
    AddContact("240101:000000:000001", U("하나"), U("가온상사"));
    AddContact("240101:000000:000002", U("가나"), U("하늘상사"));
    TfrmListdata &w = Open();
    QHeaderView *header = w.rdgData->horizontalHeader();
    header->moveSection(header->visualIndex(Column("OFFICE")), 1);
    EXPECT_EQ(w.VisualColumnField(1), "OFFICE");
    w.tsIndex->setCurrentIndex(2);
    EXPECT_TRUE(w.LastQuery().whereLine.startsWith("WHERE  CAST(OFFICE AS")) << w.LastQuery().whereLine.toStdString();
    EXPECT_EQ(Names(), QStringList{U("하나")});
}

TEST_F(ContactListTest, TitleClicksSortAndMarkTheColumn)
{
    TIniFile(folder->File("system/Tarnwick.ini")).WriteString("SORT_FIELD", "SORT_FILED_NAME", "");
    AddContact("240101:000000:000001", U("나"), "B");
    AddContact("240101:000000:000002", U("가"), "A");
    AddContact("240101:000000:000003", U("다"), "C");
    TfrmListdata &w = Open();
    EXPECT_EQ(w.LastQuery().orderLine, "ORDER BY name");

    // A real click on the title of NAME.
    QHeaderView *header = w.rdgData->horizontalHeader();
    const int name = Column("NAME");
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(name) + 10, header->height() / 2));
    EXPECT_EQ(w.LastQuery().orderLine, "ORDER BY NAME");
    EXPECT_EQ(Title("NAME"), U("이름 [▲]"));
    EXPECT_EQ(Names(), (QStringList{U("가"), U("나"), U("다")}));

    w.rdgDataTitleClick(name);
    EXPECT_EQ(w.LastQuery().orderLine, "ORDER BY NAME DESC");
    EXPECT_EQ(Title("NAME"), U("이름 [▼]"));
    EXPECT_EQ(Names(), (QStringList{U("다"), U("나"), U("가")}));

    w.rdgDataTitleClick(Column("OFFICE"));
    EXPECT_EQ(w.LastQuery().orderLine, "ORDER BY OFFICE DESC");
    EXPECT_EQ(Title("OFFICE"), U("회사명 [▼]"));
    EXPECT_EQ(Title("NAME"), U("이름"));

    // A user column sorts the same way, keeping the direction.
    w.rdgDataTitleClick(Column("EXT1"));
    EXPECT_EQ(w.LastQuery().orderLine, "ORDER BY EXT1 DESC");

    // The order is kept for the next start.
    Reopen();
    EXPECT_EQ(list->LastQuery().orderLine, "ORDER BY EXT1 DESC");
    EXPECT_EQ(list->SortDescending, 1);
}

TEST_F(ContactListTest, WithoutASavedColumnTheSortModeDecidesTheOrder)
{
    TIniFile(folder->File("system/Tarnwick.ini")).WriteString("SORT_FIELD", "SORT_FILED_NAME", "");
    WriteUserInfo("list_sort_mode", "0");
    Open();
    EXPECT_EQ(list->LastQuery().orderLine, "");
    EXPECT_EQ(list->LastQuery().Sql(), "SELECT FIRST 2000 * \nFROM ADDR ");
}

TEST_F(ContactListTest, ReloadsKeepTheSearchUntilANewConditionReplacesIt)
{
    AddContact("240101:000000:000001", U("김하나"));
    AddContact("240101:000000:000002", U("이둘"));
    TfrmListdata &w = Open();
    w.edName->setText(U("김"));
    QTest::keyClick(w.edName, Qt::Key_Return);
    ASSERT_EQ(Names(), QStringList{U("김하나")});

    // An edit through the list keeps the user's search on the next reload.
    ASSERT_TRUE(w.fqrData->Edit());
    w.fqrData->SetValue("OFFICE", U("새회사"));
    ASSERT_TRUE(w.fqrData->Post());
    w.LoadList(std::nullopt, std::nullopt);
    EXPECT_EQ(Names(), QStringList{U("김하나")});

    // An empty condition lists every row again.
    w.LoadList(SqlCondition(), std::nullopt);
    EXPECT_EQ(Names().size(), 2);
    EXPECT_TRUE(w.SavedWhere.IsEmpty());

    // The main window's refresh clears the quick search too.
    w.edName->setText(U("이"));
    QTest::keyClick(w.edName, Qt::Key_Return);
    w.RefreshList();
    EXPECT_TRUE(w.edName->text().isEmpty());
    EXPECT_EQ(Names().size(), 2);
    EXPECT_EQ(w.tsIndex->currentIndex(), kIndexTabStart);
}

TEST_F(ContactListTest, AJumpToAContactShowsItAlone)
{
    AddContact("240101:000000:000001", U("김하나"));
    AddContact("240101:000000:000002", U("이둘"));
    TfrmListdata &w = Open();
    CustomerSummary summary;
    summary.OID = "240101:000000:000002";
    Forms()->frmListdata->ShowCustomer(summary);
    EXPECT_EQ(Names(), QStringList{U("이둘")});
    EXPECT_EQ(w.tsIndex->currentIndex(), kIndexTabBlank);
    w.N22Click();
    EXPECT_EQ(Names().size(), 2);
}

TEST_F(ContactListTest, GridLayoutRoundTripsThroughTheLayoutFile)
{
    TfrmListdata &w = Open();
    QHeaderView *header = w.rdgData->horizontalHeader();
    header->moveSection(header->visualIndex(Column("TEL1")), 1);
    header->resizeSection(Column("NAME"), 150);
    w.N1Click();
    const QByteArray file = folder->ReadFile("system/griddata.ini");
    EXPECT_TRUE(file.contains("[NORMAL_DATA]")) << file.toStdString();
    EXPECT_TRUE(file.contains("TEL1:")) << file.toStdString();

    Reopen();
    QHeaderView *again = list->rdgData->horizontalHeader();
    EXPECT_EQ(list->VisualColumnField(0), "SELEC");
    EXPECT_EQ(list->VisualColumnField(1), "TEL1");
    EXPECT_EQ(list->VisualColumnField(2), "NAME");
    EXPECT_EQ(again->sectionSize(Column("NAME")), 150);
    EXPECT_TRUE(again->isSectionHidden(Column("MEMO")));

    // A damaged file leaves the designed layout for what it cannot name.
    folder->WriteFile("system/griddata.ini", "[NORMAL_DATA]\r\nColumns=NOSUCH:10,OFFICE:abc,,\r\n");
    Reopen();
    EXPECT_EQ(list->VisualColumnField(0), "OFFICE");
    EXPECT_EQ(list->VisualColumnField(1), "SELEC");
    EXPECT_EQ(list->rdgData->horizontalHeader()->sectionSize(Column("OFFICE")), 124);
}

TEST_F(ContactListTest, ListOptionsAreStoredWhenTheWindowCloses)
{
    WriteUserInfo("list_pc_mode", "2");
    TfrmListdata &w = Open();
    EXPECT_EQ(w.pcMemo->currentWidget(), w.tsCti);
    w.pcMemo->setCurrentWidget(w.tsConcerns);
    list.reset();
    EXPECT_EQ(TIniFile(folder->File("system/Tarnwick.ini")).ReadInteger("USER_INFO", "list_pc_mode", -1), 3);
}

class ContactListScreenTest : public ContactListTest
{
};

TEST_F(ContactListScreenTest, ContactListWithKoreanContacts)
{
    const struct
    {
        const char *name, *office, *hphone, *tel1, *concern1, *birthday, *sex;
    } rows[] = {
        {"홍길동", "한빛상사", "010)1234-5678", "  02)555-1234", "고객", "1975-03-08", "+"},
        {"김영희", "가온무역", "010)9876-5432", " 031)777-8888", "거래처", "1982-11-02", "-"},
        {"이순신", "", "011) 234-5678", "", "친구", "", "+"},
        {"박지성", "KIM & Partners", "010)5555-0000", "  02)3333-4444", "고객", "12-25", "여"},
        {"최민수", "다솜전자", "", "  02)1111-2222", "", "1990-01-01", "+"},
    };
    int i = 0;
    for (const auto &r : rows) {
        Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, HPHONE, TEL1, CONCERN1, BIRTHDAY, SEX, MEMO) "
             "VALUES (?, 'admin', 'HQ', ?, ?, ?, ?, ?, ?, ?, ?)",
             {QStringLiteral("240101:000000:%1").arg(i++, 6, 10, QChar('0')), U(r.name), U(r.office), U(r.hphone),
              U(r.tel1), U(r.concern1), U(r.birthday), U(r.sex), U("메모: ") + U(r.name)});
    }
    TfrmListdata &w = Open();
    w.resize(1280, 700);
    QTest::qWait(50);
    const QImage image = SaveScreenshot(&w, QStringLiteral("contacts.png"));
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), w.size() * w.devicePixelRatio());
    EXPECT_EQ(w.RecordCountShown(), 5);

    // What the picture shows: every contact's name, office and mobile number in the grid,
    // under the columns' captions.
    const QAbstractItemModel *model = w.rdgData->model();
    ASSERT_EQ(model->rowCount(), 5);
    std::set<QString> shown, wanted;
    for (int r = 0; r < model->rowCount(); ++r) {
        QStringList cells;
        for (const char *field : {"NAME", "OFFICE", "HPHONE"})
            cells << model->index(r, Column(QLatin1String(field))).data(Qt::DisplayRole).toString().trimmed();
        shown.insert(cells.join(QLatin1Char('|')));
    }
    for (const auto &r : rows)
        wanted.insert(U(r.name) + '|' + U(r.office) + '|' + U(r.hphone));
    EXPECT_EQ(shown, wanted);
    for (const char *field : {"NAME", "OFFICE", "HPHONE"}) {
        const int column = Column(QLatin1String(field));
        EXPECT_EQ(model->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString(), Title(QLatin1String(field)));
        EXPECT_FALSE(w.rdgData->isColumnHidden(column)) << field;
    }
}

TEST_F(ContactListTest, TypedWildcardsAreCharacters)
{
    AddContact("240101:000000:000001", U("100%할인"));
    AddContact("240101:000000:000002", U("1000원"));
    AddContact("240101:000000:000003", "a_b");
    AddContact("240101:000000:000004", "axb");
    AddContact("240101:000000:000005", U("박지성"), U("50%상사"));
    AddContact("240101:000000:000006", "back\\slash");
    Exec("UPDATE ADDR SET SEEKSTR = ? WHERE OID = '240101:000000:000004'", {"vip_1"});
    Exec("UPDATE ADDR SET SEEKSTR = ? WHERE OID = '240101:000000:000003'", {"vipx1"});
    TfrmListdata &w = Open();
    const struct
    {
        QLineEdit *field;
        const char *typed;
        std::set<QString> names;
    } cases[] = {
        {w.edName, "100%", {U("100%할인")}},
        {w.edName, "a_b", {"a_b"}},
        {w.edName, "%", {U("100%할인"), U("박지성")}},
        {w.edName, "_", {"a_b"}},
        {w.edName, "k\\s", {"back\\slash"}},
        {w.edSeekstr, "vip_", {"axb"}},
    };
    for (const auto &c : cases) {
        c.field->setText(QString::fromUtf8(c.typed));
        QTest::keyClick(c.field, Qt::Key_Return);
        EXPECT_EQ(NameSet(), c.names) << c.typed;
        c.field->clear();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The database keeps the search keys of every contact however it was written (here by plain
// statements, as an import writes), and the list finds through them exactly the rows its
// condition finds on its own.
TEST_F(ContactListTest, SearchKeysFindExactlyTheRowsOfTheCondition)
{
    AddContact("240101:000000:000001", "Kimberly", "", "010)1234-5678");
    AddContact("240101:000000:000002", U("박지성"), "KIM & Partners", "", "  02)5678-1234");
    AddContact("240101:000000:000003", U("김민수"), U("한빛상사"), "011) 234-5678");
    AddContact("240101:000000:000004", U("이민김"), "", "010)9999-0000");
    AddContact("240101:000000:000005", U("최민"), U("가온김민"), "", "");
    AddContact("240101:000000:000006", U("지워질"), U("김민"), "010)5678-0000");
    Exec("UPDATE ADDR SET FAX2 = ? WHERE OID = '240101:000000:000004'", {" 031)555-6789"});
    Exec("UPDATE ADDR SET NAME = ? WHERE OID = '240101:000000:000005'", {U("최김민")});
    Exec("UPDATE ADDR SET HPHONE = ? WHERE OID = '240101:000000:000001'", {"010)4321-0000"});
    Exec("DELETE FROM ADDR WHERE OID = '240101:000000:000006'");
    // A key search must not leave rows behind, nor keys of rows that are gone.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDRSEEK WHERE ADDROID = '240101:000000:000006'").toInt(), 0);

    TfrmListdata &w = Open();
    const struct
    {
        QLineEdit *field;
        const char *typed;
    } cases[] = {
        {w.edName, "kim"}, {w.edName, "김민"}, {w.edName, "민"},     {w.edName, "M & P"}, {w.edName, "zzz"},
        {w.edTel, "5678"}, {w.edTel, "1234"},  {w.edTel, "02)5678"}, {w.edTel, "6789"},  {w.edTel, "0000"},
        {w.edTel, "4321"},
    };
    for (const auto &c : cases) {
        w.ClearQuickSearch();
        c.field->setText(U(c.typed));
        QTest::keyClick(c.field, Qt::Key_Return);
        QuickSearchFields fields;
        (c.field == w.edName ? fields.name : fields.tel) = U(c.typed);
        const SqlCondition condition = QuickSearchCondition(fields, 1);
        QSqlQuery plain(db);
        ASSERT_TRUE(plain.prepare("SELECT NAME FROM ADDR WHERE " + condition.where));
        for (const QVariant &v : condition.values)
            plain.addBindValue(v);
        ASSERT_TRUE(plain.exec()) << plain.lastError().text().toStdString();
        std::set<QString> expected;
        while (plain.next())
            expected.insert(plain.value(0).toString());
        EXPECT_FALSE(w.LastQuery().joinLine.isEmpty()) << c.typed;
        EXPECT_EQ(NameSet(), expected) << c.typed;
    }
    // The plain condition found something in most cases, so the comparison means something.
    w.ClearQuickSearch();
    w.edName->setText(U("김민"));
    QTest::keyClick(w.edName, Qt::Key_Return);
    EXPECT_EQ(NameSet(), (std::set<QString>{U("김민수"), U("최김민")}));
}

TEST_F(ContactListTest, ALargeListIsCountedByTheServerAndHeldAPageAtATime)
{
    db.transaction();
    for (int i = 0; i < 900; ++i)
        AddContact(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')),
                   (i < 500 ? U("김") : U("한")) + QString::number(1000 + i));
    db.commit();
    WriteUserInfo("list_starting_maxlist", U("전체자료"));
    TfrmListdata &w = Open();
    EXPECT_EQ(w.RecordCountShown(), 900);
    EXPECT_TRUE(w.fqrData->IsWindowed());
    EXPECT_LE(w.fqrData->PagesInMemory(), 2);
    // The last row is read where it is, in the list's order.
    w.rdgData->scrollToBottom();
    EXPECT_EQ(w.fqrData->ValueAt(899, w.fqrData->FieldIndex("NAME")).toString(), U("한1899"));
    // Those who walk the whole list on their own (the spreadsheet export) get it as one
    // statement, in the same order.
    {
        QSqlQuery whole(db);
        ASSERT_TRUE(whole.prepare(w.fqrData->SelectSql())) << w.fqrData->SelectSql().toStdString();
        for (const QVariant &v : w.fqrData->SelectValues())
            whole.addBindValue(v);
        ASSERT_TRUE(whole.exec());
        QStringList names;
        while (whole.next())
            names << whole.value(whole.record().indexOf("NAME")).toString();
        EXPECT_EQ(names.size(), 900);
        EXPECT_EQ(names.value(0), U("김1000"));
        EXPECT_EQ(names.value(899), U("한1899"));
    }

    // The tabs page too, and count their own rows.
    const struct
    {
        int tab;
        int count;
        const char *first;
    } tabs[] = {{2, 500, "김1000"}, {15, 400, "한1500"}, {kIndexTabAll, 900, "김1000"}};
    for (const auto &t : tabs) {
        w.tsIndex->setCurrentIndex(t.tab);
        EXPECT_EQ(w.RecordCountShown(), t.count) << t.tab;
        EXPECT_TRUE(w.fqrData->IsWindowed()) << t.tab;
        EXPECT_EQ(w.fqrData->ValueAt(0, w.fqrData->FieldIndex("NAME")).toString(), U(t.first)) << t.tab;
    }
    // A search reads its few rows at once.
    w.edName->setText("1899");
    QTest::keyClick(w.edName, Qt::Key_Return);
    EXPECT_EQ(w.RecordCountShown(), 1);
    EXPECT_FALSE(w.fqrData->IsWindowed());
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// The program reads at its start, before its main window shows, the pages the list shows first
// and at its end, so that a cold file of a million contacts is read while the splash and the
// login take their turn. Pages of another order would leave the first show as slow as without
// them, and a start read that sorts or scans would read the whole book at every start.
TEST_F(ContactListTest, TheStartReadsAreTheListsFirstAndLastPagesByAnIndex)
{
    db.transaction();
    for (int i = 0; i < 450; ++i)
        AddContact(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')),
                   U("김") + QString::number(1000 + (i * 37) % 450));
    db.commit();
    WriteUserInfo("list_starting_maxlist", U("전체자료"));
    const struct
    {
        const char *column;
        bool descending;
        bool warmed;
    } orders[] = {{"NAME", false, true}, {"NAME", true, true},  {"HPHONE", true, true},
                  {"EXT1", false, true},  {"WDATE", true, true}, {"MEMO", false, false}};
    for (const auto &o : orders) {
        SCOPED_TRACE(std::string(o.column) + (o.descending ? " DESC" : " ASC"));
        SaveSortSetting(QString::fromLatin1(o.column), o.descending);
        const QList<StartRead> reads = ContactListStartReads();
        if (!o.warmed) {
            EXPECT_TRUE(reads.isEmpty());
            continue;
        }
        ASSERT_EQ(reads.size(), 2);
        for (const StartRead &r : reads)
            EXPECT_FALSE(StatementScansTable(db, r.sql, QStringLiteral("ADDR"))) << r.sql.toStdString();
        Reopen();
        SqlDataSet *ds = list->fqrData;
        EXPECT_EQ(reads[0].sql, ds->FirstPageSql());
        ASSERT_EQ(list->RecordCountShown(), 450);
        list->rdgData->setFocus();
        QTest::keyClick(list->rdgData, Qt::Key_End, Qt::ControlModifier);
        ASSERT_EQ(ds->RecNo(), 449);
        // The end page read at the start holds the rows Ctrl+End shows, from the last one up.
        QSqlQuery end(db);
        end.setForwardOnly(true);
        ASSERT_TRUE(end.exec(reads[1].sql)) << reads[1].sql.toStdString();
        int k = 0;
        while (end.next() && k < 450) {
            EXPECT_EQ(end.value(end.record().indexOf("OID")).toString(),
                      ds->ValueAt(449 - k, ds->FieldIndex("OID")).toString())
                << k;
            ++k;
        }
        EXPECT_EQ(k, 200);
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListTest, SizesFromTheSettingsStayInsideTheWindow)
{
    WriteUserInfo("list_pnbottom_height", "5000");
    WriteUserInfo("list_photo_width", "9000");
    folder->WriteFile("system/griddata.ini", "[NORMAL_DATA]\r\nColumns=SELEC:16,NAME:3999,OFFICE:120\r\n");
    TfrmListdata &w = Open();
    QTest::qWait(20);
    EXPECT_GE(w.rdgData->height(), 60);
    EXPECT_LT(w.pnBottom->height(), w.height() - 60);
    EXPECT_GE(w.pcMemo->width(), 60);
    EXPECT_LT(w.pnPhoto->width(), w.width());
    EXPECT_LE(w.rdgData->horizontalHeader()->sectionSize(Column("NAME")), w.width());
    EXPECT_EQ(w.rdgData->horizontalHeader()->sectionSize(Column("OFFICE")), 120);
}

} // namespace

namespace {
TEST_F(ContactListTest, ExportButtonHandsTheGridOnAndUnbuiltActionsAreDisabled)
{
    TfrmListdata &w = Open();
    QTableView *seen = nullptr;
    QString title;
    SetExcelExportHandler([&](QTableView *grid, const QString &t, bool, bool) {
        seen = grid;
        title = t;
    });
    w.tbToExcel->click();
    SetExcelExportHandler({});
    EXPECT_EQ(seen, w.rdgData);
    EXPECT_EQ(title, U("주소 리스트"));
    for (QToolButton *b : {w.sbAppend, w.sbCopy, w.sbEdit, w.sbDelete, w.sbSeekview})
        EXPECT_TRUE(b->isEnabled()) << b->text().toStdString();
}
} // namespace

// ---------------------------------------------------------------- search and add by the buttons

// The detailed search as a person runs it: the modal dialog over the list, answered once it is
// up by `answer`; true when a detailed search came up at all.
static bool RunsDetailedSearch(const std::function<void()> &trigger, const std::function<void(TfrmSeekdata &)> &answer)
{
    bool opened = false;
    QTimer::singleShot(0, [&] {
        if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 3000))
            return;
        if (auto *dialog = qobject_cast<TfrmSeekdata *>(QApplication::activeModalWidget())) {
            opened = true;
            answer(*dialog);
        } else if (QWidget *other = QApplication::activeModalWidget()) {
            other->close();
        }
    });
    trigger();
    return opened;
}

static bool RunsDetailedSearch(QAbstractButton *button, const std::function<void(TfrmSeekdata &)> &answer)
{
    return RunsDetailedSearch([button] { button->click(); }, answer);
}

// The pop-up menu's item of that caption, as the grid's right click shows it.
static QAction *PopupItem(TfrmListdata &w, const QString &caption)
{
    for (QAction *a : w.pmMain->actions())
        if (a->text() == caption)
            return a;
    return nullptr;
}

TEST_F(ContactListTest, EveryWayToTheDetailedSearchOpensItAgainAfterAnEscape)
{
    AddNamed({"가영", "나영", "다영"});
    TfrmListdata &w = Open();
    const auto escape = [](TfrmSeekdata &d) { QTest::keyClick(&d, Qt::Key_Escape); };
    const auto searchNa = [](TfrmSeekdata &d) {
        d.edName->setText(U("나"));
        d.btnOk->click();
    };
    QAction *popupSearch = PopupItem(w, U("검색"));
    ASSERT_TRUE(popupSearch) << "the list's pop-up menu has no 검색";
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w, 3000)); // a key goes to the active window
    const struct
    {
        const char *way;
        std::function<void()> trigger;
    } ways[] = {
        {"the tool button", [&] { w.sbSeekview->click(); }},
        {"the quick-search button", [&] { w.btnSeekrun->click(); }},
        {"F4 in the grid", [&] {
             w.rdgData->setFocus();
             QTest::keyClick(w.rdgData, Qt::Key_F4);
         }},
        {"F4 in a quick-search field", [&] {
             w.edName->setFocus();
             QTest::keyClick(w.edName, Qt::Key_F4);
         }},
        {"the pop-up menu", [&] { popupSearch->trigger(); }},
    };
    for (const auto &way : ways) {
        SCOPED_TRACE(way.way);
        EXPECT_TRUE(RunsDetailedSearch(way.trigger, escape));
        EXPECT_EQ(Names(), (QStringList{U("가영"), U("나영"), U("다영")})); // Escape changed nothing
        EXPECT_TRUE(RunsDetailedSearch(way.trigger, searchNa));
        EXPECT_EQ(Names(), QStringList{U("나영")});
        w.N22Click(); // all rows again
    }
    EXPECT_EQ(popupSearch->shortcut(), QKeySequence(Qt::Key_F4));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListTest, AddStartsOnANewEmptyRowAndLeavesTheCurrentContactAlone)
{
    AddNamed({"가영", "나영"});
    TfrmListdata &w = Open();
    w.rdgData->setFocus();
    QTest::keyClick(w.rdgData, Qt::Key_Down); // 나영 is the current contact
    ASSERT_EQ(w.fqrData->AsString("NAME"), U("나영"));
    const QString current = w.fqrData->AsString("OID");
    // The search escaped first, as the clerk did.
    ASSERT_TRUE(RunsDetailedSearch(w.btnSeekrun, [](TfrmSeekdata &d) { QTest::keyClick(&d, Qt::Key_Escape); }));

    bool ran = false;
    SetEditorRunner([&](TfrmEditdata &e) {
        ran = true;
        EXPECT_EQ(e.ContactDataSet()->GetState(), SqlDataSet::State::Insert);
        EXPECT_EQ(e.dbeName->text(), QString());
        EXPECT_EQ(e.dbeOffice->text(), QString());
        e.dbeName->setFocus();
        QTest::keyClicks(e.dbeName, QStringLiteral("Kim"));
        e.bcmdSave->click();
        // A second add while this editor is open is refused with a word, not shown on this row.
        w.sbAppend->click();
    });
    QTest::mouseClick(w.sbAppend, Qt::LeftButton);
    SetEditorRunner({});
    EXPECT_TRUE(ran);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME FROM ADDR WHERE OID = ?"), {current}).toString(), U("나영"));
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR")).toInt(), 3);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR WHERE NAME = 'Kim'")).toInt(), 1);
    EXPECT_EQ(messages, QStringList{AddRefusedText(true)});
}

TEST_F(ContactListTest, CtrlEndAndCtrlHomeKeepTheColumnBeingRead)
{
    for (int i = 0; i < 30; ++i)
        AddContact(QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')),
                   U("김") + QStringLiteral("%1").arg(i, 2, 10, QChar('0')), U("회사"));
    TfrmListdata &w = Open();
    const int office = Column("OFFICE");
    const QModelIndex start = w.dsData->index(2, office);
    w.rdgData->scrollTo(start);
    QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, {}, w.rdgData->visualRect(start).center());
    ASSERT_EQ(w.rdgData->currentIndex(), start);
    const struct
    {
        Qt::Key key;
        int row;
    } cases[] = {{Qt::Key_End, 29}, {Qt::Key_Home, 0}, {Qt::Key_End, 29}};
    for (const auto &c : cases) {
        QTest::keyClick(w.rdgData, c.key, Qt::ControlModifier);
        EXPECT_EQ(w.rdgData->currentIndex().row(), c.row);
        EXPECT_EQ(w.rdgData->currentIndex().column(), office);
        EXPECT_EQ(w.fqrData->RecNo(), c.row);
    }
}

// ---------------------------------------------------------------- first page first, count later

namespace {

// The list of a large table shows its first page before the server has counted; the count
// comes in from a connection of its own. The contacts are "김0000", "김0001", ... in the
// list's order (by name), and the main window's label shows the count.
class ContactListCountLater : public ContactListTest
{
protected:
    void SetUp() override
    {
        ContactListTest::SetUp();
        WriteUserInfo("list_starting_maxlist", U("전체자료"));
        main = std::make_unique<TfrmAddrmain>();
    }
    void TearDown() override
    {
        list.reset();
        main.reset();
        ContactListTest::TearDown();
    }
    void AddMany(int count)
    {
        // One statement on the server (run as it is: its variables are no placeholders);
        // the rows are those of Oid(i) and Name(i).
        QSqlQuery q(updateDb);
        ASSERT_TRUE(q.exec(U("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (:I < %1) DO BEGIN "
                             "INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES "
                             "('240101:000000:' || LPAD(:I, 6, '0'), 'admin', 'HQ', '김' || LPAD(:I, 4, '0'), ''); "
                             "I = :I + 1; END END")
                               .arg(count)))
            << q.lastError().text().toStdString();
    }
    static QString Oid(int i) { return QStringLiteral("240101:000000:%1").arg(i, 6, 10, QChar('0')); }
    static QString Name(int i) { return U("김") + QStringLiteral("%1").arg(i, 4, 10, QChar('0')); }
    QString Label() const { return main->labTotalcount->text(); }
    static QString CountText(int n) { return QStringLiteral(" %1 ").arg(n) + U("건"); }
    bool WaitForLabel(const QString &text)
    {
        return QTest::qWaitFor([&] { return Label() == text; }, 10000);
    }
    // What the grid shows in a column, row by row, as the view asks for it.
    QStringList GridColumn(const QString &field)
    {
        QStringList values;
        const int column = Column(field);
        for (int r = 0; r < list->dsData->rowCount(); ++r)
            values << list->dsData->data(list->dsData->index(r, column)).toString();
        return values;
    }
    QString CurrentName()
    {
        const QModelIndex current = list->rdgData->currentIndex();
        return list->dsData->data(list->dsData->index(current.row(), Column("NAME"))).toString();
    }
    std::unique_ptr<TfrmAddrmain> main;
};

TEST_F(ContactListCountLater, FirstPageAtOnceThenTheCount)
{
    // A page is 200 rows: a table that fills less than a page is counted by reading it.
    const struct
    {
        int rows;
        bool pendingAtFirst;
    } cases[] = {{0, false}, {199, false}, {200, true}, {201, true}, {650, true}};
    for (const auto &c : cases) {
        Exec(QStringLiteral("DELETE FROM ADDR"));
        AddMany(c.rows);
        list.reset();
        TfrmListdata &w = Open();
        const int page = std::min(c.rows, 200);
        EXPECT_EQ(w.dsData->rowCount(), page) << c.rows;
        if (c.pendingAtFirst) {
            // Never a final-looking total before the server has counted.
            EXPECT_EQ(Label(), QStringLiteral(" %1+ ").arg(page) + U("건")) << c.rows;
            EXPECT_TRUE(WaitForLabel(CountText(c.rows))) << c.rows << " " << Label().toStdString();
        } else {
            EXPECT_EQ(Label(), CountText(c.rows)) << c.rows;
        }
        EXPECT_EQ(w.dsData->rowCount(), c.rows) << c.rows;
        EXPECT_EQ(w.rdgData->verticalScrollBar()->maximum() > 0, c.rows > 40) << c.rows;
        if (c.rows > 0) {
            const QStringList names = GridColumn("NAME");
            EXPECT_EQ(names.first(), Name(0)) << c.rows;
            EXPECT_EQ(names.last(), Name(c.rows - 1)) << c.rows;
        }
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

struct FakePrinting : PrintingService
{
    QList<ContactPrintRows> prints;
    bool Available() const override { return true; }
    void PrintContactList(QWidget *, const ContactPrintRows &rows) override { prints << rows; }
};

// Rows of any table that a connection has read, one after another or through an index, from
// the server's own statistics of its attachment.
// Rows of the program's own tables: the engine's reads of its catalogue (the descriptions
// of a table's indexes when a statement is prepared) grow with the indexes a table has and
// are no rows the window reads.
qint64 RecordsRead(QSqlDatabase db)
{
    const bool own = db.transaction(); // a fresh snapshot of the statistics
    qint64 reads = -1;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (q.exec("SELECT COALESCE(SUM(r.MON$RECORD_SEQ_READS + r.MON$RECORD_IDX_READS), 0) FROM MON$ATTACHMENTS a "
                   "JOIN MON$TABLE_STATS t ON t.MON$STAT_ID = a.MON$STAT_ID "
                   "JOIN MON$RECORD_STATS r ON r.MON$STAT_ID = t.MON$RECORD_STAT_ID "
                   "WHERE a.MON$ATTACHMENT_ID = CURRENT_CONNECTION "
                   "AND t.MON$TABLE_NAME NOT STARTING WITH 'RDB$' AND t.MON$TABLE_NAME NOT STARTING WITH 'MON$'")
            && q.next())
            reads = q.value(0).toLongLong();
    }
    if (own)
        db.commit();
    return reads;
}

// A save of a new contact and Ctrl+End on a large list: the window's own connection reads
// the rows it shows and no more (never a count of the rows before the new one, nor every row
// to reach the last); the place and the last page come from the count thread, which the
// server here keeps busy until the gesture is done. Then the new contact is current at its
// place in the order, and Ctrl+End is on the last contact.
TEST_F(ContactListCountLater, ASaveAndTheJumpToTheEndNeverCountOnTheWindowsThread)
{
    static constexpr int kRows = 5000;
    AddMany(kRows);
    const QString typed = Name(kRows - 10) + QStringLiteral("a"); // its place: near the end
    const QString early = Name(5) + QStringLiteral("a");           // its place: on the first page
    // "신규", a name typed, "저장".
    const auto save = [](TfrmListdata &w, const QString &name) {
        SetEditorRunner([&name](TfrmEditdata &e) {
            e.dbeName->setFocus();
            e.dbeName->insert(name); // Hangul comes from the input method, not from keys
            e.bcmdSave->click();
        });
        QTest::mouseClick(w.sbAppend, Qt::LeftButton);
        SetEditorRunner({});
    };
    // The count thread's hold of the case that runs.
    std::shared_ptr<QSemaphore> hold;
    // "저장" with the editor left open (to add the next contact) until the new one takes its
    // place: the editor's fields, bound to the list, read the current row as the list is laid
    // out again.
    const auto saveKeepingTheEditor = [this, &hold](TfrmListdata &w, const QString &name, int place) {
        SetEditorRunner([&](TfrmEditdata &e) {
            e.dbeName->setFocus();
            e.dbeName->insert(name);
            e.bcmdSave->click();
            hold->release();
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.fqrData->RecNo() == place && CurrentName() == name; }, 20000));
            EXPECT_EQ(e.dbeName->text(), name);
        });
        QTest::mouseClick(w.sbAppend, Qt::LeftButton);
        SetEditorRunner({});
    };
    const auto savedInPlace = [this, &typed](TfrmListdata &w, int added) {
        return w.fqrData->RecNo() == kRows - 10 + added && CurrentName() == typed &&
               w.dsData->rowCount() == kRows + added;
    };
    const struct
    {
        const char *what;
        bool counted; // the list's count is in before the gesture
        std::function<void(TfrmListdata &)> gesture;
        std::function<bool(TfrmListdata &)> done;
        std::function<void(TfrmListdata &)> before = {}; // once the list counted, not measured
    } cases[] = {
        {"a new contact saved, the list counted", true,
         [&](TfrmListdata &w) {
             save(w, typed);
             EXPECT_EQ(w.fqrData->AsString("NAME"), typed) << "the saved contact is the current one at once";
         },
         [&](TfrmListdata &w) { return savedInPlace(w, 1); }},
        {"a new contact saved while the list counts", false, [&](TfrmListdata &w) { save(w, typed); },
         [&](TfrmListdata &w) { return savedInPlace(w, 1); }},
        // The second save finds the first still waiting for its place.
        {"two new contacts saved while the list counts", false,
         [&](TfrmListdata &w) {
             save(w, early);
             save(w, typed);
         },
         [&](TfrmListdata &w) {
             return savedInPlace(w, 2) && w.dsData->data(w.dsData->index(6, Column("NAME"))).toString() == early;
         }},
        // Ctrl+End before the new contact's place came: the last page is read from the end
        // at once, the new contact among the rows in the server's order.
        {"a new contact saved, then Ctrl+End before its place comes", true,
         [&](TfrmListdata &w) {
             save(w, typed);
             QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
             EXPECT_EQ(CurrentName(), Name(kRows - 1)) << "at once";
         },
         [this](TfrmListdata &w) {
             return w.fqrData->RecNo() == kRows && CurrentName() == Name(kRows - 1) && w.dsData->rowCount() == kRows + 1;
         }},
        // The later gesture is the one the list follows.
        {"Ctrl+End, then a new contact saved, while the list counts", false,
         [&](TfrmListdata &w) {
             QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
             save(w, typed);
         },
         [&](TfrmListdata &w) { return savedInPlace(w, 1); }},
        {"Ctrl+End, then a click on a contact, while the list counts", false,
         [this](TfrmListdata &w) {
             QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
             const QModelIndex third = w.dsData->index(3, Column("NAME"));
             QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, {}, w.rdgData->visualRect(third).center());
         },
         [this](TfrmListdata &w) {
             // The count is in (the label is final) and the list stayed where it was clicked.
             return Label() == CountText(kRows) && w.fqrData->RecNo() == 3 && CurrentName() == Name(3);
         }},
        // Far from the first page: the rows around the new one and around its place are
        // known only by their number in the order.
        {"a new contact saved at the end of the list", true, [&](TfrmListdata &w) { save(w, typed); },
         [&](TfrmListdata &w) { return savedInPlace(w, 1); },
         [this](TfrmListdata &w) {
             QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
             ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentName() == Name(kRows - 1); }, 10000));
         }},
        // The order by name has its index backwards too: with the count in, the last page is
        // read from the end by key, at once, while the count thread is still held.
        {"Ctrl+End, the list counted", true,
         [this](TfrmListdata &w) {
             QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
             EXPECT_EQ(CurrentName(), Name(kRows - 1)) << "at once";
             EXPECT_EQ(w.rdgData->currentIndex().row(), kRows - 1) << "at once";
         },
         [this](TfrmListdata &w) {
             return w.fqrData->RecNo() == kRows - 1 && w.rdgData->currentIndex().row() == kRows - 1
                    && CurrentName() == Name(kRows - 1);
         }},
        {"Ctrl+End while the list counts", false,
         [](TfrmListdata &w) { QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier); },
         [this](TfrmListdata &w) {
             return w.fqrData->RecNo() == kRows - 1 && w.rdgData->currentIndex().row() == kRows - 1
                    && CurrentName() == Name(kRows - 1) && w.dsData->rowCount() == kRows;
         }},
        // The last page holds one contact: the screen shows the end of the page before it too.
        {"Ctrl+End after a new contact took its place", true,
         [](TfrmListdata &w) { QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier); },
         [this](TfrmListdata &w) {
             return w.fqrData->RecNo() == kRows && CurrentName() == Name(kRows - 1) && w.dsData->rowCount() == kRows + 1;
         },
         [&](TfrmListdata &w) {
             save(w, early);
             ASSERT_TRUE(QTest::qWaitFor([&] { return w.fqrData->RecNo() == 6 && CurrentName() == early; }, 10000));
         }},
        // Saved from a contact in the middle, its place on the first page: the index the
        // middle contact had is no row the count thread brought, and far from either end.
        {"a new contact saved from the middle with the editor open until its place comes", true,
         [&](TfrmListdata &w) { saveKeepingTheEditor(w, early, 6); },
         [&](TfrmListdata &w) { return w.fqrData->RecNo() == 6 && CurrentName() == early; },
         [this](TfrmListdata &w) {
             const QModelIndex middle = w.dsData->index(kRows / 2, Column("NAME"));
             w.rdgData->scrollTo(middle);
             QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, {}, w.rdgData->visualRect(middle).center());
             ASSERT_EQ(CurrentName(), Name(kRows / 2));
         }},
        // Last: the contact deleted is one of those the other cases count on.
        {"a contact deleted at the end of the list", true,
         [](TfrmListdata &w) {
             SetQuestionAnswerer([](const QString &) { return true; });
             DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
                 d.rbAlone->setChecked(true);
                 d.bcmdDeleteClick();
             });
             QTest::mouseClick(w.sbDelete, Qt::LeftButton);
             SetQuestionAnswerer({});
             DialogTestHook<TfrmDatadelete_mode>::Set({});
         },
         [this](TfrmListdata &w) {
             return w.dsData->rowCount() == kRows - 1 && w.fqrData->RecNo() == kRows - 4 &&
                    CurrentName() == Name(kRows - 3);
         },
         [this](TfrmListdata &w) {
             QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
             ASSERT_TRUE(QTest::qWaitFor([&] { return CurrentName() == Name(kRows - 1); }, 10000));
             for (int i = 0; i < 3; ++i)
                 QTest::keyClick(w.rdgData, Qt::Key_Up);
             ASSERT_EQ(CurrentName(), Name(kRows - 4));
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Exec(QStringLiteral("DELETE FROM ADDR WHERE OID NOT LIKE '240101:000000:%'"));
        list.reset();
        const auto held = std::make_shared<QSemaphore>();
        hold = held;
        struct Release
        {
            QSemaphore &s;
            ~Release() { s.release(); }
        } release{*held};
        if (!c.counted)
            RunOnCountThread([held] { held->acquire(); });
        TfrmListdata &w = Open();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
        if (c.counted) {
            ASSERT_TRUE(WaitForLabel(CountText(kRows))) << Label().toStdString();
            if (c.before)
                c.before(w);
            RunOnCountThread([held] { held->acquire(); });
        }
        w.rdgData->setFocus();
        QTest::qWait(50);
        const qint64 before = RecordsRead(Dm->fdbAddr);
        c.gesture(w);
        QTest::qWait(50); // the grid paints what it shows now
        const qint64 read = RecordsRead(Dm->fdbAddr) - before;
        EXPECT_LT(read, 1000) << "rows read on the window's connection";
        held->release();
        EXPECT_TRUE(QTest::qWaitFor([&] { return c.done(w); }, 20000))
            << "row " << w.fqrData->RecNo() << " " << CurrentName().toStdString();
        QTest::qWait(50);
        EXPECT_LT(RecordsRead(Dm->fdbAddr) - before, 1000) << "rows read on the window's connection until it settled";
        // The grid shows the rows in order around the current one.
        const int at = w.fqrData->RecNo();
        const QString before1 = w.dsData->data(w.dsData->index(at - 1, Column("NAME"))).toString();
        EXPECT_LT(before1, CurrentName());
        EXPECT_TRUE(WaitForLabel(CountText(w.dsData->rowCount()))) << Label().toStdString();
    }
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// Every order the list offers, as the user picks it (a click on a column title, a second
// click for the other way, a saved order at the next start): the first screen and Ctrl+End
// read a page or two on the window's connection, down an index each way, and never have
// the server sort the table; the count comes from the count thread, which is held while
// Ctrl+End runs. The columns hold repeated values, empty texts and NULLs, so the row's key
// decides between equal values and the NULLs come first going up and last going down.
TEST_F(ContactListCountLater, EveryOrderReadsItsFirstAndLastPageByAnIndex)
{
    static constexpr int kRows = 3000;
    // Every column of the grid that sorts; a value per row, repeated every 97 rows, empty every
    // 11th, NULL every 7th (the name only empty: a contact has a name column always shown).
    QStringList columns;
    for (const DataSetModel::Column &c : Open().dsData->Columns()) {
        if (c.field.size() > 2 && HasPageIndexes(c.field))
            columns << c.field;
    }
    list.reset();
    ASSERT_GE(columns.size(), 40);
    {
        QStringList values;
        for (const QString &c : std::as_const(columns)) {
            if (c == QLatin1String("NAME"))
                values << QStringLiteral("IIF(MOD(:I, 11) = 0, '', '%1' || MOD(:I * 7919, 97))").arg(U("김"));
            else
                values << QStringLiteral("IIF(MOD(:I, 7) = 0, NULL, IIF(MOD(:I, 11) = 0, '', MOD(:I * 7919, 97)))");
        }
        QSqlQuery q(updateDb);
        ASSERT_TRUE(q.exec(QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 0; BEGIN WHILE (:I < %1) DO BEGIN "
                                          "INSERT INTO ADDR (OID, USERID, OFFICEID, %2) VALUES "
                                          "('240101:000000:' || LPAD(:I, 6, '0'), 'admin', 'HQ', %3); "
                                          "I = :I + 1; END END")
                               .arg(kRows)
                               .arg(columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")))))
            << q.lastError().text().toStdString();
    }
    // The row that comes first in an order, by the server.
    const auto firstOf = [this](const QString &column, bool descending) {
        const QString way = descending ? QStringLiteral(" DESC NULLS LAST") : QStringLiteral(" ASC NULLS FIRST");
        return Scalar(QStringLiteral("SELECT FIRST 1 OID FROM ADDR ORDER BY %1%2, OID%2").arg(column, way)).toString();
    };
    // The first screen, then Ctrl+End with the count thread held: both at once, both read
    // little on the window's connection.
    const auto check = [&](const QString &column, bool descending, const std::function<void()> &pick) {
        SCOPED_TRACE((column + (descending ? QStringLiteral(" DESC") : QStringLiteral(" ASC"))).toStdString());
        qint64 before = RecordsRead(Dm->fdbAddr);
        pick();
        TfrmListdata &w = *list;
        QTest::qWait(20); // the grid paints its first screen
        EXPECT_LT(RecordsRead(Dm->fdbAddr) - before, 1000) << "rows read on the window's connection for the first screen";
        EXPECT_EQ(w.LastQuery().orderLine, QStringLiteral("ORDER BY %1").arg(column) + (descending ? QStringLiteral(" DESC") : QString()));
        EXPECT_EQ(w.fqrData->RecNo(), 0);
        EXPECT_EQ(w.fqrData->AsString("OID"), firstOf(column, descending));
        EXPECT_TRUE(WaitForLabel(CountText(kRows))) << Label().toStdString();
        const auto held = std::make_shared<QSemaphore>();
        RunOnCountThread([held] { held->acquire(); });
        w.rdgData->setFocus();
        before = RecordsRead(Dm->fdbAddr);
        QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(w.fqrData->RecNo(), kRows - 1) << "at once";
        EXPECT_EQ(w.rdgData->currentIndex().row(), kRows - 1) << "at once";
        EXPECT_EQ(w.fqrData->AsString("OID"), firstOf(column, !descending)) << "at once";
        QTest::qWait(20);
        EXPECT_LT(RecordsRead(Dm->fdbAddr) - before, 1000) << "rows read on the window's connection for Ctrl+End";
        held->release();
    };
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Open()));
    const auto clickTitle = [this](const QString &field) {
        TfrmListdata &w = *list;
        QHeaderView *header = w.rdgData->horizontalHeader();
        const int column = Column(field);
        w.rdgData->scrollTo(w.dsData->index(0, column));
        QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                          QPoint(header->sectionViewportPosition(column) + header->sectionSize(column) / 2,
                                 header->height() / 2));
    };
    bool descending = list->SortDescending != 0;
    for (const QString &column : std::as_const(columns)) {
        // A click on another column keeps the direction, a second click turns it.
        const bool first = column == list->SortColumn ? !descending : descending;
        check(column, first, [&] { clickTitle(column); });
        check(column, !first, [&] { clickTitle(column); });
        descending = !first;
        if (HasFailure())
            break;
    }
    // The order saved by the last click, and name-descending saved by two clicks on 이름, at
    // the next start.
    const QString last = list->SortColumn;
    check(last, descending, [this] { Reopen(); });
    clickTitle(QStringLiteral("NAME"));
    if (list->SortDescending == 0)
        clickTitle(QStringLiteral("NAME"));
    ASSERT_EQ(list->LastQuery().orderLine, "ORDER BY NAME DESC");
    check(QStringLiteral("NAME"), true, [this] { Reopen(); });
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

// A detailed search by a part of the address reads the whole table (no index holds a word
// inside an address): it runs on the count thread, held here as a server busy with a large
// table holds it, while the window answers and the list shows what it showed; after a moment a
// box says how far it is. "중지" leaves the list, its search and its tab as they were; waited
// for, the rows found are listed; the list's window closed meanwhile takes the search with it.
TEST_F(ContactListCountLater, ASearchThatReadsTheWholeTableRunsOffTheWindowsThreadWithAWayToStop)
{
    static constexpr int kRows = 650;
    AddMany(kRows);
    Exec(U("UPDATE ADDR SET ADD11 = '서울 강남구 역삼동 ' || NAME WHERE MOD(CAST(SUBSTRING(NAME FROM 2) AS INTEGER), 50) = 7"));
    const int found = kRows / 50; // 7, 57, ..., 607
    const auto searchByAddress = [](TfrmSeekdata &d) {
        d.edDong->setText(U("역삼"));
        d.btnOk->click();
    };
    enum class End { Stop, Wait, CloseWindow };
    const struct
    {
        const char *what;
        End end;
    } cases[] = {{"stopped", End::Stop}, {"waited for", End::Wait}, {"the window closed meanwhile", End::CloseWindow}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        list.reset();
        TfrmListdata &w = Open();
        ASSERT_TRUE(WaitForLabel(CountText(kRows))) << Label().toStdString();
        const int tab = w.tsIndex->currentIndex();
        HeldCountThread countThread;
        int ticks = 0;
        QTimer ticker;
        ticker.setInterval(20);
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start();
        bool boxSeen = false;
        QString boxText;
        QString shownMeanwhile;
        // Looks for the box from whatever event loop runs; lets the count thread go at the
        // latest after 5 s.
        QElapsedTimer since;
        since.start();
        QTimer look;
        look.setInterval(20);
        QObject::connect(&look, &QTimer::timeout, [&] {
            auto *box = list ? list->findChild<QProgressDialog *>(QStringLiteral("awayWait")) : nullptr;
            if (!(box && box->isVisible()) && since.elapsed() < 5000)
                return;
            look.stop();
            boxSeen = box && box->isVisible();
            if (box)
                boxText = box->labelText();
            if (list)
                shownMeanwhile = list->dsData->data(list->dsData->index(0, Column("NAME"))).toString();
            if (c.end == End::Stop && box)
                QTest::mouseClick(box->findChild<QPushButton *>(), Qt::LeftButton);
            if (c.end == End::CloseWindow)
                list.reset();
            countThread.Release();
        });
        look.start();
        EXPECT_TRUE(RunsDetailedSearch(w.sbSeekview, searchByAddress));
        look.stop();
        ticker.stop();
        EXPECT_TRUE(boxSeen);
        EXPECT_TRUE(boxText.contains(U("찾"))) << boxText.toStdString();
        EXPECT_GT(ticks, 5) << "the window's timers ran while it searched";
        EXPECT_EQ(shownMeanwhile, Name(0)) << "the list showed what it showed";
        if (c.end == End::CloseWindow) {
            EXPECT_FALSE(list);
            continue;
        }
        if (c.end == End::Stop) {
            EXPECT_EQ(w.dsData->rowCount(), kRows);
            EXPECT_TRUE(w.LastQuery().whereLine.isEmpty()) << w.LastQuery().whereLine.toStdString();
            EXPECT_EQ(w.tsIndex->currentIndex(), tab);
            EXPECT_EQ(Label(), CountText(kRows));
            // The next load is the whole list, as before the search.
            w.LoadList(std::nullopt, std::nullopt);
            EXPECT_TRUE(WaitForLabel(CountText(kRows))) << Label().toStdString();
        } else {
            EXPECT_EQ(w.dsData->rowCount(), found);
            EXPECT_EQ(GridColumn("NAME").first(), Name(7));
            EXPECT_EQ(w.tsIndex->currentIndex(), kIndexTabBlank);
            EXPECT_EQ(Label(), CountText(found));
        }
    }
    // With the count thread free the same search answers at once, with no box.
    list.reset();
    TfrmListdata &w = Open();
    EXPECT_TRUE(RunsDetailedSearch(w.sbSeekview, searchByAddress));
    EXPECT_EQ(w.dsData->rowCount(), found);
    EXPECT_FALSE(w.findChild<QProgressDialog *>(QStringLiteral("awayWait")));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListCountLater, WhatNeedsEveryRowWaitsForTheCount)
{
    static constexpr int kRows = 650;
    AddMany(kRows);
    auto printing = std::make_unique<FakePrinting>();
    FakePrinting *printed = printing.get();
    RegisterPrinting(std::move(printing));
    // Each gesture right after the list opened, before its count came in.
    const struct
    {
        const char *what;
        std::function<void(TfrmListdata &)> gesture;
        std::function<void(TfrmListdata &)> check;
    } cases[] = {
        {"Ctrl+End goes to the last contact (once the count thread has it)",
         [](TfrmListdata &w) { QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier); },
         [this](TfrmListdata &w) {
             EXPECT_TRUE(QTest::qWaitFor([&] { return w.rdgData->currentIndex().row() == kRows - 1; }, 10000));
             EXPECT_EQ(w.rdgData->currentIndex().row(), kRows - 1);
             EXPECT_EQ(CurrentName(), Name(kRows - 1));
             EXPECT_EQ(w.fqrData->AsString("NAME"), Name(kRows - 1));
         }},
        {"the scroll bar dragged to its end shows the last contact",
         [](TfrmListdata &w) {
             QScrollBar *bar = w.rdgData->verticalScrollBar();
             for (int i = 0; i < 3 && bar->value() != bar->maximum(); ++i) {
                 bar->setValue(bar->maximum());
                 QTest::qWait(1);
             }
         },
         [](TfrmListdata &w) {
             const QRect last = w.rdgData->visualRect(w.dsData->index(kRows - 1, 1));
             EXPECT_TRUE(w.rdgData->viewport()->rect().intersects(last));
         }},
        {"Ctrl+A selects every contact",
         [](TfrmListdata &w) { QTest::keyClick(w.rdgData, Qt::Key_A, Qt::ControlModifier); },
         [](TfrmListdata &w) {
             EXPECT_EQ(w.rdgData->selectionModel()->selectedRows().size(), kRows);
             EXPECT_EQ(w.BlockSelection().size(), kRows);
         }},
        {"printing hands every contact",
         [](TfrmListdata &w) { w.sbPrint->click(); },
         [printed](TfrmListdata &) {
             ASSERT_EQ(printed->prints.size(), 1);
             const auto &rows = printed->prints.first().listed;
             ASSERT_EQ(rows.size(), kRows);
             EXPECT_EQ(rows.last().value("NAME"), Name(kRows - 1));
             printed->prints.clear();
         }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        list.reset();
        TfrmListdata &w = Open();
        w.rdgData->setFocus();
        ASSERT_TRUE(w.fqrData->CountPending());
        c.gesture(w);
        c.check(w);
        EXPECT_EQ(Label(), CountText(kRows));
        EXPECT_EQ(w.dsData->rowCount(), kRows);
    }
    RegisterPrinting(nullptr);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListCountLater, ChangesByOthersWhileCountingAreNeitherLostNorDoubled)
{
    static constexpr int kRows = 650;
    AddMany(kRows);
    QSqlDatabase other = OpenTestDatabase(dbPath, QStringLiteral("other-pc"));
    ASSERT_TRUE(other.isOpen());
    auto run = [&](const QString &sql, const QVariantList &values) {
        if (!other.transaction())
            return false;
        bool ok = false;
        {
            QSqlQuery q(other);
            q.prepare(sql);
            for (const QVariant &v : values)
                q.addBindValue(v);
            ok = q.exec();
        }
        return other.commit() && ok;
    };
    int serial = 10000;
    // Another PC changes the table after the list read its first page and before the count.
    const struct
    {
        const char *what;
        const char *name; // a new contact, or nothing
        int removed;      // the row of the first contact removed, or -1
    } cases[] = {
        {"a contact added into the first page", "가나다", -1},
        {"a contact added after the first page", "하늘", -1},
        {"a contact of the first page removed", nullptr, 3},
        {"one added and one removed in the first page", "가가", 5},
    };
    QStringList expected;
    for (int i = 0; i < kRows; ++i)
        expected << Name(i);
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        list.reset();
        TfrmListdata &w = Open();
        ASSERT_TRUE(w.fqrData->CountPending());
        if (c.name) {
            const QString oid = QStringLiteral("240102:000000:%1").arg(serial++, 6, 10, QChar('0'));
            ASSERT_TRUE(run(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, SEX) VALUES (?, 'admin', 'HQ', ?, '')"),
                            {oid, U(c.name)}));
            expected << U(c.name);
        }
        if (c.removed >= 0) {
            const QString name = expected.at(c.removed);
            expected.removeAt(c.removed);
            ASSERT_TRUE(run(QStringLiteral("DELETE FROM ADDR WHERE NAME = ?"), {name}));
        }
        std::sort(expected.begin(), expected.end());
        ASSERT_TRUE(WaitForLabel(CountText(int(expected.size())))) << Label().toStdString();
        // Every contact once, in order, to the last row; the grid and the label agree.
        EXPECT_EQ(GridColumn("NAME"), expected);
        QStringList oids; // not a column of the grid: the rows' keys behind it
        for (int r = 0; r < w.dsData->rowCount(); ++r)
            oids << w.fqrData->ValueAt(r, w.fqrData->FieldIndex("OID")).toString();
        EXPECT_EQ(std::set<QString>(oids.begin(), oids.end()).size(), size_t(expected.size()));
        QTest::keyClick(w.rdgData, Qt::Key_End, Qt::ControlModifier);
        EXPECT_EQ(CurrentName(), expected.last());
        QTest::keyClick(w.rdgData, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(CurrentName(), expected.first());
    }
    other.close();
    other = {};
    QSqlDatabase::removeDatabase(QStringLiteral("other-pc"));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListCountLater, AClickOnARowWhileTheServerCountsTakesEffectAtOnce)
{
    static constexpr int kRows = 650;
    AddMany(kRows);
    // The server is slow to count: the count thread is held until the click has been seen.
    QSemaphore held;
    struct Release
    {
        QSemaphore &s;
        ~Release() { s.release(); }
    } release{held};
    RunOnCountThread([&held] { held.acquire(); });
    TfrmListdata &w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    QTest::qWait(50); // the first screen is painted and the count has started
    const QString pending = QStringLiteral(" 200+ ") + U("건");
    ASSERT_EQ(Label(), pending);
    const QModelIndex row = w.dsData->index(7, Column("NAME"));
    QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, {}, w.rdgData->visualRect(row).center());
    // The click took effect before the count came in.
    EXPECT_EQ(Label(), pending);
    EXPECT_EQ(w.fqrData->AsString("NAME"), Name(7));
    EXPECT_EQ(CurrentName(), Name(7));
    held.release();
    EXPECT_TRUE(WaitForLabel(CountText(kRows))) << Label().toStdString();
    EXPECT_EQ(w.dsData->rowCount(), kRows);
    EXPECT_EQ(w.fqrData->AsString("NAME"), Name(7));
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(ContactListCountLater, TheRecountAfterASaveOrADeleteLeavesTheWindowAnswering)
{
    static constexpr int kRows = 650;
    AddMany(kRows);
    SetQuestionAnswerer([](const QString &) { return true; });
    DialogTestHook<TfrmDatadelete_mode>::Set([](TfrmDatadelete_mode &d) {
        d.rbAlone->setChecked(true);
        d.bcmdDeleteClick();
    });
    const struct
    {
        const char *what;
        std::function<void(TfrmListdata &)> gesture;
        int count;
    } cases[] = {
        {"a new contact saved in the editor",
         [](TfrmListdata &w) {
             SetEditorRunner([](TfrmEditdata &e) {
                 e.dbeName->setFocus();
                 QTest::keyClicks(e.dbeName, QStringLiteral("Kim"));
                 e.bcmdSave->click();
             });
             QTest::mouseClick(w.sbAppend, Qt::LeftButton);
             SetEditorRunner({});
         },
         kRows + 1},
        {"the current contact deleted", [](TfrmListdata &w) { QTest::mouseClick(w.sbDelete, Qt::LeftButton); }, kRows},
    };
    TfrmListdata &w = Open();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    ASSERT_TRUE(WaitForLabel(CountText(kRows))) << Label().toStdString();
    int shown = kRows;
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // The server is slow to count: the count thread is held until the click has been seen
        // (the semaphore lives as long as the work that waits on it, whatever the test does).
        const auto held = std::make_shared<QSemaphore>();
        struct Release
        {
            QSemaphore &s;
            ~Release() { s.release(); }
        } release{*held};
        RunOnCountThread([held] { held->acquire(); });
        w.rdgData->setFocus();
        QTest::keyClick(w.rdgData, Qt::Key_Home, Qt::ControlModifier);
        c.gesture(w);
        // The label keeps the last count while the server counts, and a click on a row takes
        // effect at once.
        EXPECT_EQ(Label(), CountText(shown));
        const QModelIndex row = w.dsData->index(7, Column("NAME"));
        QTest::mouseClick(w.rdgData->viewport(), Qt::LeftButton, {}, w.rdgData->visualRect(row).center());
        EXPECT_EQ(w.fqrData->RecNo(), 7);
        const QString clicked = CurrentName();
        EXPECT_EQ(w.fqrData->AsString("NAME"), clicked);
        held->release();
        EXPECT_TRUE(WaitForLabel(CountText(c.count))) << Label().toStdString();
        EXPECT_EQ(w.fqrData->AsString("NAME"), clicked);
        shown = c.count;
    }
    SetQuestionAnswerer({});
    DialogTestHook<TfrmDatadelete_mode>::Set({});
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM ADDR")).toInt(), kRows);
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

} // namespace
