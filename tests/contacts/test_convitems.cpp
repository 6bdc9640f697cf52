// The bulk change of one contact column, on a real database with known rows.
#include "contacts/Unconvitems.h"

#include "contacts/Uncontactrules.h"
#include "contacts/Unlistdata.h"

#include "ContactFixture.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTest>

#include <set>

namespace {

// Changes one column of many contacts at once and checks which rows were written and with what. A
// ConvRequest goes through BuildConvStatement, which either refuses it with an error text or gives
// a statement for CountConvRows and RunConvStatement. The last test drives the same work through
// the dialog, with an open contact list and a scripted answer to its question. The four rows start
// with a foreign owner and an old date, so a row that now belongs to "admin" is one the statement
// wrote.
const QString kMark = U("☞");

// Collects the questions asked and answers them with `answer`, while the base collects the
// messages. The rows are added before a test begins.
class ConvitemsTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        AddRows();
        SetQuestionAnswerer([this](const QString &q) {
            questions << q;
            return answer;
        });
    }
    void TearDown() override
    {
        // The answerer refers to this fixture, so it is removed before the fixture goes away.
        SetQuestionAnswerer({});
        ContactDatabaseTest::TearDown();
    }
    // Four companies, two of them marked, one with no company at all.
    void AddRows()
    {
        Add("c1", U("김하나"), U("대망"), kMark);
        Add("c2", U("이둘"), U("대망"), QString());
        Add("c3", U("박셋"), U("대성"), kMark);
        Add("c4", U("최넷"), QString(), QString());
        // Makes the company truly NULL, however the null text above was bound, because an empty
        // old value has to find NULL as well as ''.
        Exec(QStringLiteral("UPDATE ADDR SET OFFICE = NULL WHERE OID = 'c4'"));
    }
    void Add(const QString &oid, const QString &name, const QString &office, const QString &mark)
    {
        // The owner 'other' and the date 2001-01-01 are marks: a written row loses both to the
        // rules.
        Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME, OFFICE, SELEC, EDATE) "
                            "VALUES (?, 'other', 'HQ', ?, ?, ?, '2001-01-01')"),
             {oid, name, office, mark});
    }
    QString Value(const QString &oid, const QString &column)
    {
        // NULL and '' both come back as an empty text, so this cannot tell them apart.
        return Scalar(QStringLiteral("SELECT %1 FROM ADDR WHERE OID = ?").arg(AddrColumnName(column)), {oid}).toString();
    }
    // The rows the user and date rules touched, i.e. the rows the statement wrote.
    std::set<QString> Changed()
    {
        std::set<QString> oids;
        // Reads through the connection on which the tests run their statements.
        QSqlQuery q(updateDb);
        q.exec(QStringLiteral("SELECT OID FROM ADDR WHERE USERID = 'admin'"));
        while (q.next())
            oids.insert(q.value(0).toString().trimmed());
        return oids;
    }
    ConvItem Item(const char *fname)
    {
        for (const ConvItem &item : LoadConvItems(db))
            if (item.fname == QLatin1String(fname))
                return item;
        // A column that is not offered still gets an item, so a test can send OID or NOPE and see
        // the refusal come from BuildConvStatement and not from the lookup.
        return {QString::fromLatin1(fname), QString::fromLatin1(fname), 40};
    }
    ContactRuleSettings Rules()
    {
        // User and office are given by hand, independent of the loaded settings; the phone layout
        // is switched on.
        ContactRuleSettings s;
        s.userId = QStringLiteral("admin");
        s.officeId = QStringLiteral("HQ");
        s.isTelAutoform = 1;
        return s;
    }

    QStringList questions;
    bool answer = true;
};

TEST_F(ConvitemsTest, OffersOnlyEditableColumns)
{
    const QList<ConvItem> items = LoadConvItems(db);
    ASSERT_FALSE(items.isEmpty());
    QStringList names;
    for (const ConvItem &i : items)
        names << i.fname;
    EXPECT_TRUE(names.contains(QStringLiteral("OFFICE")));
    EXPECT_TRUE(names.contains(QStringLiteral("HPHONE")));
    for (const char *never : {"OID", "USERID", "OFFICEID", "EDATE"}) {
        EXPECT_FALSE(names.contains(QLatin1String(never))) << never;
        // The check stands apart from the offered list, so a request that did not come from the
        // dialog is refused too.
        EXPECT_FALSE(IsConvertibleColumn(QString::fromLatin1(never))) << never;
    }
    // The column name becomes part of the statement's text, so anything beyond a plain known name
    // is refused; case does not matter, as the next line shows.
    EXPECT_FALSE(IsConvertibleColumn(QStringLiteral("OFFICE = 'x'; --")));
    EXPECT_TRUE(IsConvertibleColumn(QStringLiteral("office")));
}

// Each request on the same four rows: which rows change, or the refusal.
TEST_F(ConvitemsTest, RequestsChangeTheRightRowsOrAreRefused)
{
    struct Case
    {
        const char *name;
        ConvRequest request;
        // Three states: nullopt means that no list is open, an empty condition that the list shows
        // all contacts, and a filled one that it shows the matching rows.
        std::optional<SqlCondition> list;
        std::set<QString> changed; // empty with an error
        const char *error;         // part of the refusal, or empty
    };
    // The three flags are, in order: any old value, on screen, marked.
    auto req = [&](const char *col, const QString &oldV, const QString &newV, bool anyOld, bool screen, bool marked) {
        return ConvRequest{Item(col), oldV, newV, anyOld, screen, marked};
    };
    const SqlCondition firstTwo(QStringLiteral("NAME IN (?, ?)"), {U("김하나"), U("이둘")});
    // The conditions narrow each other. 대망 is the company of c1 and c2, the mark is on c1 and c3,
    // and the list condition names c1 and c2, so old value, mark and screen together leave c1.
    // With any old value and a list of all contacts the mark alone decides: c1 and c3.
    const Case cases[] = {
        {"old value, all rows", req("OFFICE", U("대망"), U("대성"), false, false, false), std::nullopt, {"c1", "c2"}, ""},
        {"old value, marked", req("OFFICE", U("대망"), U("대성"), false, false, true), std::nullopt, {"c1"}, ""},
        {"any value, every row", req("OFFICE", {}, U("새회사"), true, false, false), std::nullopt, {"c1", "c2", "c3", "c4"}, ""},
        {"any value, marked", req("OFFICE", {}, U("새회사"), true, false, true), std::nullopt, {"c1", "c3"}, ""},
        {"empty old value finds empty and NULL", req("OFFICE", {}, U("무소속"), false, false, false), std::nullopt, {"c4"}, ""},
        {"on screen, list condition", req("OFFICE", {}, U("새회사"), true, true, false), firstTwo, {"c1", "c2"}, ""},
        {"on screen, condition, old value and mark", req("OFFICE", U("대망"), U("x"), false, true, true), firstTwo, {"c1"}, ""},
        {"on screen, list shows all", req("OFFICE", {}, U("x"), true, true, true), SqlCondition(), {"c1", "c3"}, ""},
        {"on screen without a list", req("OFFICE", {}, U("x"), true, true, false), std::nullopt, {}, "주소록"},
        {"same old and new", req("OFFICE", U("대망"), U("대망"), false, false, false), std::nullopt, {}, "변경환 내용이 없습니다."},
        {"key column", req("OID", U("c1"), U("c9"), false, false, false), std::nullopt, {}, "할 수 없습니다"},
        {"owner column", req("USERID", {}, U("x"), true, false, false), std::nullopt, {}, "할 수 없습니다"},
        {"unknown column", req("NOPE", {}, U("x"), true, false, false), std::nullopt, {}, "할 수 없습니다"},
        {"too long for the column", req("OFFICE", {}, QString(27, QChar(0xAC00)), true, false, false), std::nullopt, {}, "너무 깁니다"},
        {"impossible date", req("BIRTHDAY", {}, U("2023-02-30"), true, false, false), std::nullopt, {}, "날짜"},
        {"quote in the values", req("OFFICE", U("대망"), U("O'Neil & Co"), false, false, false), std::nullopt, {"c1", "c2"}, ""},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A case changes owners and companies, so the next one needs the four rows as they were.
        Exec(QStringLiteral("DELETE FROM ADDR"));
        AddRows();
        const ConvStatement s = BuildConvStatement(c.request, c.list, Rules(), QDate(2026, 12, 13));
        if (*c.error) {
            // Compares a part of the text, so the rest of the message may change. A refused
            // request is neither counted nor run.
            EXPECT_TRUE(s.error.contains(U(c.error))) << s.error.toStdString();
            continue;
        }
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        // The count comes before the run: once 대망 has been replaced, the same condition would find
        // nothing.
        EXPECT_EQ(CountConvRows(updateDb, s), int(c.changed.size()));
        EXPECT_EQ(RunConvStatement(updateDb, s), int(c.changed.size()));
        // Compares the set of keys as well as its size, since two wrong rows would give the same
        // number as two right ones.
        EXPECT_EQ(Changed(), c.changed);
        for (const QString &oid : c.changed) {
            EXPECT_EQ(Value(oid, c.request.item.fname), c.request.newValue);
            EXPECT_EQ(Value(oid, QStringLiteral("EDATE")), QStringLiteral("2026-12-13"));
        }
    }
}

TEST_F(ConvitemsTest, SaveRulesApplyToTheNewValue)
{
    const struct
    {
        const char *column;
        QString typed;
        QString stored;
    } cases[] = {
        {"HPHONE", U("01012345678"), U("010)1234-5678")},
        {"BIRTHDAY", U("1975-3-8"), U("1975-03-08")},
        {"EXT1", U("2024/1/2"), U("2024-01-02")},
        {"NAME", U("  "), QString()},
        {"MARRYDAY", U("2000-5-5"), U("2000-05-05")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column);
        // Any old value, without screen or mark, reaches all four rows each time, so the rows need
        // not be restored between the cases.
        ConvRequest r{Item(c.column), {}, c.typed, true, false, false};
        const ConvStatement s = BuildConvStatement(r, std::nullopt, Rules(), QDate(2026, 12, 13));
        ASSERT_TRUE(s.error.isEmpty()) << s.error.toStdString();
        ASSERT_EQ(RunConvStatement(updateDb, s), 4);
        EXPECT_EQ(Value(QStringLiteral("c2"), QString::fromLatin1(c.column)), c.stored);
        EXPECT_EQ(Value(QStringLiteral("c2"), QStringLiteral("USERID")), QStringLiteral("admin"));
    }
    // The last case wrote a valid wedding day, and the statement set the married mark in the same
    // run.
    EXPECT_EQ(Value(QStringLiteral("c3"), QStringLiteral("MARRYCHK")), QStringLiteral("T"));
}

TEST_F(ConvitemsTest, DialogShowsTheCountAsksAndReloadsTheList)
{
    // The list is opened before the dialog, which finds it by itself when it is made; it is also
    // destroyed after the dialog that points to it.
    TfrmListdata list;
    list.show();
    // Leaves c1, c3 and c4 on screen. c2 has the same company as c1 and shows later whether the
    // dialog keeps to the list.
    list.LoadList(SqlCondition(QStringLiteral("NAME <> ?"), {U("이둘")}), std::nullopt);

    TfrmConvitems dialog;
    // The checks with isVisible below need a shown window, as a child of a hidden one counts as
    // not visible.
    dialog.show();
    EXPECT_EQ(dialog.frmListdata, &list);
    EXPECT_TRUE(dialog.rbSelect->isChecked());
    EXPECT_TRUE(dialog.cbMask->isVisible());

    // Left at "선택": nothing at all.
    dialog.bcmdSaveClick();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_TRUE(messages.isEmpty());

    dialog.rdbluItems->setCurrentText(Item("OFFICE").fdoc);
    dialog.edOlddata->setText(U("대망"));
    dialog.edNewdata->setText(U("대성"));
    // The answer "no" comes first: the question must name the count of 1, which is c1 alone, and
    // the table must stay as it was.
    answer = false;
    dialog.bcmdSaveClick();
    ASSERT_EQ(questions.size(), 1);
    EXPECT_TRUE(questions[0].startsWith(U("1건의 자료가 바뀝니다."))) << questions[0].toStdString();
    EXPECT_EQ(Value(QStringLiteral("c1"), QStringLiteral("OFFICE")), U("대망"));

    answer = true;
    dialog.bcmdSaveClick();
    EXPECT_EQ(dialog.lastChanged, 1);
    EXPECT_EQ(Value(QStringLiteral("c1"), QStringLiteral("OFFICE")), U("대성"));
    EXPECT_EQ(Value(QStringLiteral("c2"), QStringLiteral("OFFICE")), U("대망")); // not on screen
    // For an empty list value() returns an empty text, so a missing message fails the comparison
    // instead of ending the program.
    EXPECT_EQ(messages.value(messages.size() - 1), U("작업이 완료 되었습니다."));

    // "전체" hides the old value; emptying the column then works; nothing left to change
    // says so instead of asking.
    dialog.cbAll->setChecked(true);
    EXPECT_FALSE(dialog.edOlddata->isVisible());
    dialog.edNewdata->clear();
    dialog.bcmdSaveClick();
    // The three rows on screen, c1, c3 and c4; c4 counts although its company was NULL already.
    EXPECT_EQ(dialog.lastChanged, 3);
    EXPECT_EQ(Value(QStringLiteral("c3"), QStringLiteral("OFFICE")), QString());
    EXPECT_EQ(Value(QStringLiteral("c2"), QStringLiteral("OFFICE")), U("대망"));

    dialog.cbAll->setChecked(false);
    dialog.edOlddata->setText(U("없는회사"));
    dialog.edNewdata->setText(U("x"));
    // Emptied so that the check below speaks of this click alone. The company does not exist, the
    // count is 0, and a message takes the place of the question.
    questions.clear();
    dialog.bcmdSaveClick();
    EXPECT_TRUE(questions.isEmpty());
    EXPECT_EQ(messages.value(messages.size() - 1), U("바꿀 자료가 없습니다."));
}

} // namespace
