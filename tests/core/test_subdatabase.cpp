// The database helpers on a real copy of the delivered database, reached through the data
// module as the forms reach it.
#include "TestSupport.h"

#include "core/text/Uncodec.h"
#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Undm.h"
#include "core/ui/Unmessage.h"
#include "core/data/Unsubdatabase.h"

#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

namespace {

// Pasted between quotes into a condition, this value would give NAME = 'x' OR '1'='1', which is
// true for every row. The tests store it as an ordinary name or office and expect it to match only
// itself, so it shows whether values are bound or written into the statement text.
const QString kInjection = QStringLiteral("x' OR '1'='1");

// Decodes to UTF-16, where each Korean syllable used here is one QChar. Lengths and left()
// therefore count syllables, while the width checks below count two bytes for each of them.
QString Korean(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

class SubDatabaseTest : public DataModuleTest
{
protected:

    // An omitted argument is a null string and not an empty one.
    // UpdateColumnChangesOnlyTheRowsOfItsCondition relies on this when it expects the OFFICE of a
    // row added without one to read back as NULL.
    void AddContact(const QString &oid, const QString &name, const QString &office = QString(),
                    const QString &hphone = QString(), const QString &concern1 = QString())
    {
        // The marks are positional, so the value list must keep the order of the column list.
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE, CONCERN1) VALUES (?, ?, ?, ?, ?)"),
             {oid, name, office, hphone, concern1});
    }
    int Count(const QString &sql, const QVariantList &values = {})
    {
        return Scalar(sql, values).toInt();
    }

};

// ---------------------------------------------------------------- FindCustomer

TEST_F(SubDatabaseTest, FindCustomerByPhoneEndListsTheFurtherRows)
{
    // Three numbers end in 5678, while c4 has the same digits in the middle. The search by ending
    // must leave c4 out, and the search for digits anywhere must find it.
    AddContact("c1", Korean("홍길동"), Korean("본사"), "010-1111-5678");
    AddContact("c2", Korean("김철수"), "ACME", "010-2222-5678");
    AddContact("c3", Korean("이영희"), "", "02-333-5678");
    AddContact("c4", Korean("박민수"), "", "010-5678-0000");

    CustomerSummary summary;
    FoundCustomerQuery query;
    // The first row found fills the summary and only the rows after it are returned as lines.
    // Three matches therefore give a list of two, and a single match gives an empty list that
    // still has a value.
    const auto others = FindCustomer(Dm->fdbAddr, "ADDR", "HPHONE", "5678", summary, kFindEndsWith, &query);
    ASSERT_TRUE(others.has_value());
    EXPECT_EQ(others->size(), 2);
    // This search names no order, so whichever of the three rows comes first is accepted.
    EXPECT_TRUE(QStringList({"c1", "c2", "c3"}).contains(summary.OID)) << summary.OID.toStdString();
    // The query handed back finds the same rows when run again.
    QStringList again;
    {
        // The statement carries positional marks and its values travel separately in the
        // condition. It has to be prepared first, and the values then bound in the order in which
        // they are listed.
        QSqlQuery q(Dm->fdbAddr);
        ASSERT_TRUE(q.prepare(query.sql)) << q.lastError().text().toStdString();
        for (const QVariant &v : query.condition.values)
            q.addBindValue(v);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        while (q.next())
            again << q.value(q.record().indexOf("OID")).toString();
    }
    // Sorting makes the comparison independent of the order in which the database returns the
    // rows.
    again.sort();
    EXPECT_EQ(again, QStringList({"c1", "c2", "c3"}));

    // The same rows through a whole condition, as the telephony side looks callers up.
    const auto byAnyPhone = FindCustomer(Dm->fdbAddr, "ADDR", PhoneContainsCondition("5678"), summary);
    ASSERT_TRUE(byAnyPhone.has_value());
    // Now c4 counts as well: four rows match, one goes to the summary and three remain.
    EXPECT_EQ(byAnyPhone->size(), 3);
    // None of the stored numbers contains an underscore or a percent sign. A result here would
    // mean that the character had worked as a LIKE wildcard, which would match all four contacts.
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", PhoneContainsCondition("_"), summary).has_value());
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", PhoneContainsCondition("%"), summary).has_value());
}

TEST_F(SubDatabaseTest, FindCustomerModesAndQuotedValues)
{
    AddContact("n1", Korean("홍길동"), Korean("본사"), "010-1234-5678");
    // From here on the names hold characters that mean something in SQL: quotes in n2, a percent
    // sign in n4, and an underscore with a single backslash in n5. Each must be found by typing
    // exactly what is stored.
    AddContact("n2", kInjection, "", "011-999-0000");
    AddContact("n3", Korean("홍길순"), "", "");
    AddContact("n4", "100%", "", "");
    AddContact("n5", "a_b\\c", "", "");

    // Each case is one search. With wildcards at work, "___0000" would match the last seven
    // characters of n2's number, "99-0000"; taken literally it matches nothing, while plain "0000"
    // does find n2.
    struct Case
    {
        const char *column;
        QString value;
        int mode;
        const char *oid; // nullptr: nothing found
        // Counts the rows beyond the one in the summary. "홍길" as a beginning finds n1 and n3,
        // hence 1.
        int others;
    } cases[] = {
        {"NAME", Korean("홍길동"), kFindEquals, "n1", 0},
        {"NAME", Korean("홍길"), kFindStartsWith, "n1", 1},
        {"NAME", kInjection, kFindEquals, "n2", 0},         // the quotes are data
        {"NAME", "x' OR '1'='2", kFindEquals, nullptr, 0},   // widens nothing
        {"HPHONE", "011", kFindStartsWith, "n2", 0},
        {"NAME", Korean("없는사람"), kFindEquals, nullptr, 0},
        // A typed wildcard is the character itself, never "anything".
        {"NAME", "%", kFindStartsWith, nullptr, 0},
        {"NAME", "_", kFindStartsWith, nullptr, 0},
        {"HPHONE", "%", kFindEndsWith, nullptr, 0},
        {"HPHONE", "___0000", kFindEndsWith, nullptr, 0},
        {"HPHONE", "0000", kFindEndsWith, "n2", 0},
        {"NAME", "100%", kFindStartsWith, "n4", 0},
        {"NAME", "a_b\\c", kFindEndsWith, "n5", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value.toStdString());
        CustomerSummary summary;
        const auto others = FindCustomer(Dm->fdbAddr, "ADDR", c.column, c.value, summary, c.mode);
        if (!c.oid) {
            EXPECT_FALSE(others.has_value());
            // A search that ran and found nothing marks the summary with this name and leaves OID
            // empty. Callers can tell it from a refused empty value, which leaves the name empty
            // too.
            EXPECT_EQ(summary.NAME, Korean("미확인"));
            EXPECT_TRUE(summary.OID.isEmpty());
            continue;
        }
        ASSERT_TRUE(others.has_value());
        EXPECT_EQ(others->size(), c.others);
        // With more than one match the first row is not fixed, so the OID is compared only when
        // the match is unique.
        if (c.others == 0) {
            EXPECT_EQ(summary.OID, c.oid);
        }
    }
    // Finding nothing is a normal outcome and must not bring up a message.
    EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
}

TEST_F(SubDatabaseTest, FindCustomerRefusesEmptyValuesAndForeignNames)
{
    AddContact("r1", "A", "", "010-1234-5678");
    CustomerSummary summary;
    // Filled beforehand so that the check below can tell a cleared summary from one that was never
    // touched.
    summary.NAME = "stale";

    // An empty value: nothing, and a summary cleared rather than marked unknown.
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", "NAME", "", summary, kFindEquals).has_value());
    EXPECT_TRUE(summary.NAME.isEmpty());
    // A condition without text is refused here and is not taken as a request for all rows.
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", SqlCondition(), summary).has_value());

    // Names that are no column of the table never reach a statement.
    for (const char *column : {"NOSUCH", "NAME = NAME OR 1", "NAME--", "OID FROM ADDR"}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", column, "A", summary, kFindEquals).has_value());
    }
    // The table name is checked like the column name: neither extra text after a real table nor an
    // unknown table is accepted.
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR X", "NAME", "A", summary, kFindEquals).has_value());
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "NOTABLE", "NAME", "A", summary, kFindEquals).has_value());
    // A condition whose marks and values disagree is refused too.
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", SqlCondition("NAME = ? OR OID = ?", {"A"}), summary).has_value());
    // Refusals are silent. Only a statement that reaches the database and fails there is shown, as
    // FindCustomerShowsAFailedStatement checks.
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SubDatabaseTest, FindCustomerCutsTheSummaryAndLinesOnWholeCharacters)
{
    // Eleven syllables: 22 bytes, more than the 21 of the summary's relation field and the
    // 20 of the list line's name column.
    const QString eleven = Korean("가나다라마바사아자차카");
    Exec("INSERT INTO ADDR (OID, NAME, OFFICE, HPHONE, CONCERN1, DDNAME, EMAIL) VALUES (?, ?, ?, ?, ?, ?, ?)",
         {"w1", "first", Korean("본사"), "010-0000-0000", eleven, Korean("담당"), "a@b.c"});
    AddContact("w2", eleven, "ACME", "010)1234-5678");

    CustomerSummary summary;
    // Both OIDs begin with "w", so w1 is expected in the summary and w2 as the single line.
    const auto others = FindCustomer(Dm->fdbAddr, "ADDR", "OID", "w", summary, kFindStartsWith);
    ASSERT_TRUE(others.has_value());
    ASSERT_EQ(others->size(), 1);
    EXPECT_EQ(summary.OID, "w1");
    // Ten syllables take 20 bytes. The eleventh would need bytes 21 and 22, and since half a
    // syllable must not be kept, the last of the 21 bytes stays unused.
    EXPECT_EQ(summary.CONCERN1, eleven.left(10));
    EXPECT_EQ(summary.DDNAME, Korean("담당"));
    EXPECT_EQ(summary.EMAIL, "a@b.c");
    EXPECT_EQ(summary.HPHONE, "010-0000-0000");
    // "%-20.20s  %-26.26s  %13s" in bytes: ten syllables fill the name column exactly.
    EXPECT_EQ(others->at(0), eleven.left(10) + "  " + QString("ACME").leftJustified(26) + "  " + "010)1234-5678");
    // The widths are byte widths, so the line is measured in CP949. It comes to 63 bytes although
    // it has only 53 characters, because the ten syllables count double. The phone number has
    // exactly 13 characters and needs no padding.
    EXPECT_EQ(ToCp949(others->at(0)).size(), 20 + 2 + 26 + 2 + 13);
}

TEST_F(SubDatabaseTest, FindCustomerShowsAFailedStatement)
{
    CustomerSummary summary;
    // A condition on a column the table lacks fails in the database and is shown.
    EXPECT_FALSE(FindCustomer(Dm->fdbAddr, "ADDR", SqlCondition("NOSUCHCOLUMN = ?", {"1"}), summary).has_value());
    // The text of a whole condition is not checked against the table's columns, unlike a column
    // passed by name, so the error comes from the database. UpdateColumn, DeleteRows and CountRows
    // meet the same kind of failure without a message.
    EXPECT_EQ(messages.size(), 1);
}

// ---------------------------------------------------------------- pick lists

TEST_F(SubDatabaseTest, FillDistinctListGivesEachValueOnceInOrder)
{
    // Two contacts share an office, so four rows hold three different values.
    AddContact("d1", "a", Korean("한국상사"));
    AddContact("d2", "b", "ACME");
    AddContact("d3", "c", Korean("한국상사"));
    AddContact("d4", "d", kInjection);

    QStringList list{"old"};
    // The last argument is an optional first entry. An empty string still counts as an entry; only
    // leaving the argument out gives a list without one.
    ASSERT_TRUE(FillDistinctList("ADDR", "OFFICE", list, QString("")));
    ASSERT_EQ(list.size(), 4); // the empty first entry, then three values
    EXPECT_EQ(list[0], "");
    EXPECT_TRUE(list.contains(Korean("한국상사")));
    EXPECT_TRUE(list.contains(kInjection));
    EXPECT_EQ(list.count(Korean("한국상사")), 1);

    // The list still holds four entries from the call before. Getting three shows that it is
    // replaced and not appended to.
    ASSERT_TRUE(FillDistinctList("ADDR", "OFFICE", list));
    EXPECT_EQ(list.size(), 3);

    EXPECT_FALSE(FillDistinctList("ADDR", "OFFICE FROM USERINFO --", list));
    // A refused column also empties the list, so no values from an earlier call stay behind to be
    // offered.
    EXPECT_TRUE(list.isEmpty());
}

TEST_F(SubDatabaseTest, FillItemsListKeepsTheListOrder)
{
    // The rows go in against their SORTNO, so returning them in the order of insertion would fail
    // the test. ITEMOID says which list a row belongs to; i3 belongs to list 4 and must not show
    // up in list 3.
    Exec("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('i1', 3, ?, 2)", {Korean("부장")});
    Exec("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('i2', 3, ?, 1)", {Korean("과장")});
    Exec("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('i3', 4, ?, 1)", {Korean("영업부")});

    QStringList list;
    ASSERT_TRUE(FillItemsList(list, 3, QString("")));
    EXPECT_EQ(list, QStringList({"", Korean("과장"), Korean("부장")}));
    // A list without rows is a success with an empty result, not a failure.
    ASSERT_TRUE(FillItemsList(list, 9));
    EXPECT_TRUE(list.isEmpty());
    // The first entry stands even when the list has no rows.
    ASSERT_TRUE(FillItemsList(list, 9, Korean("전체")));
    EXPECT_EQ(list, QStringList{Korean("전체")});
}

TEST_F(SubDatabaseTest, FillListFromQueryRefusesOrderTextsAndMarksThatDoNotFit)
{
    Exec("INSERT INTO ITEMS (OID, ITEMOID, DOC, SORTNO) VALUES ('i1', 1, 'a', 1)");
    QStringList list;
    const QString select = "SELECT DOC FROM ITEMS";
    EXPECT_TRUE(FillListFromQuery(select, SqlCondition("ITEMOID = ?", {1}), "ORDER BY SORTNO DESC, DOC", "DOC", list));
    EXPECT_EQ(list, QStringList{"a"});
    // An ORDER BY clause cannot be bound as a value, so its text has to be checked before it joins
    // the statement. Columns with DESC pass, while a semicolon followed by a second statement does
    // not.
    EXPECT_FALSE(FillListFromQuery(select, {}, "ORDER BY 1; DELETE FROM ITEMS", "DOC", list));
    // One mark and no value for it.
    EXPECT_FALSE(FillListFromQuery(select, SqlCondition("ITEMOID = ?"), "", "DOC", list));
    EXPECT_FALSE(FillListFromQuery(select, {}, "", "OID", list)); // not a column of the statement
    // The row is still there, so the DELETE in the refused order text never ran.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ITEMS"), 1);
}

// ---------------------------------------------------------------- changes and counts

TEST_F(SubDatabaseTest, UpdateColumnChangesOnlyTheRowsOfItsCondition)
{
    AddContact("u1", kInjection);
    AddContact("u2", "other");

    // The quoted name is the search value here. Were it read as SQL, u2 would be changed as well,
    // which the NULL check below would reveal.
    EXPECT_TRUE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("NAME = ?", {kInjection}), "OFFICE", Korean("본사")));
    EXPECT_EQ(Scalar("SELECT OFFICE FROM ADDR WHERE OID = 'u1'").toString(), Korean("본사"));
    EXPECT_TRUE(Scalar("SELECT OFFICE FROM ADDR WHERE OID = 'u2'").isNull());

    // A value with quotes is stored as it is.
    EXPECT_TRUE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("OID = ?", {"u2"}), "OFFICE", kInjection));
    EXPECT_EQ(Scalar("SELECT OFFICE FROM ADDR WHERE OID = 'u2'").toString(), kInjection);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR WHERE OFFICE = ?", {kInjection}), 1);
}

TEST_F(SubDatabaseTest, UpdateColumnNeedsAConditionOrAllRows)
{
    AddContact("u1", "a");
    AddContact("u2", "b");

    // A condition that is empty or only blanks is refused, so one that was forgotten cannot change
    // the whole table. Changing every row has to be asked for with AllRows().
    EXPECT_FALSE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition(), "SELEC", "*"));
    EXPECT_FALSE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("   "), "SELEC", "*"));
    // Checked before the AllRows() call, since afterwards both rows carry the mark.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR WHERE SELEC = '*'"), 0);

    EXPECT_TRUE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition::AllRows(), "SELEC", "*"));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR WHERE SELEC = '*'"), 2);
}

TEST_F(SubDatabaseTest, UpdateColumnRefusesNamesOutsideTheTable)
{
    AddContact("u1", "a");
    const SqlCondition one("OID = ?", {"u1"});
    // An unknown name, a name that brings a second assignment along, one followed by a comment
    // mark, and an empty one.
    for (const char *column : {"NOSUCH", "NAME = 'x', OFFICE", "NAME--", ""}) {
        SCOPED_TRACE(column);
        EXPECT_FALSE(UpdateColumn(Dm->fdbAddr, "ADDR", one, column, "x"));
    }
    EXPECT_FALSE(UpdateColumn(Dm->fdbAddr, "ADDR; DELETE FROM ADDR", one, "NAME", "x"));
    // Two marks but one value: refused, although u1 would satisfy the first half.
    EXPECT_FALSE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("OID = ? OR OID = ?", {"u1"}), "NAME", "x"));
    // Read back after all the refusals, since a false result alone would not prove that nothing
    // was written.
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'u1'").toString(), "a");
    // A failing statement returns false and shows nothing.
    EXPECT_FALSE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("NOSUCHCOLUMN = ?", {"1"}), "NAME", "x"));
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SubDatabaseTest, UpdateColumnCutsTextsToTheColumnWidth)
{
    AddContact("u1", "a");
    // NAME is VARCHAR(40): 25 syllables (50 bytes) would be accepted by the database and then
    // fail to read back; 20 syllables are kept.
    const QString longName = QString(25, QChar(0xAC00));
    // Each syllable takes two bytes, so the 40 bytes of the column hold 20 of the 25.
    ASSERT_TRUE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("OID = ?", {"u1"}), "NAME", longName));
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'u1'").toString(), longName.left(20));
    // An odd width cuts before a syllable that would not fit: 7 bytes of "A" + syllables.
    ASSERT_TRUE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("OID = ?", {"u1"}), "TEL301", "A" + Korean("가나다라")));
    // "A" and three syllables make 1 + 3 * 2 = 7 bytes; a fourth syllable would bring them to 9.
    EXPECT_EQ(Scalar("SELECT TEL301 FROM ADDR WHERE OID = 'u1'").toString(), "A" + Korean("가나다"));
    // Numbers go in as numbers.
    ASSERT_TRUE(UpdateColumn(Dm->fdbAddr, "ADDR", SqlCondition("OID = ?", {"u1"}), "EXT1M", 1234));
    EXPECT_EQ(Scalar("SELECT EXT1M FROM ADDR WHERE OID = 'u1'").toInt(), 1234);
}

TEST_F(SubDatabaseTest, DeleteRowsNeedsTheRightAndACondition)
{
    AddContact("k1", kInjection);
    AddContact("k2", "b");
    AddContact("k3", "c");
    const SqlCondition quoted("NAME = ?", {kInjection});

    // The right to delete is read from the user settings of the data module. Without it, even a
    // valid condition and an explicit AllRows() are turned down.
    Dm->UserSettings.DELETEOK = 0;
    EXPECT_FALSE(DeleteRows(Dm->fdbAddr, "ADDR", quoted));
    EXPECT_FALSE(DeleteRows(Dm->fdbAddr, "ADDR", SqlCondition::AllRows()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR"), 3);

    // With the right given, the next three refusals can only come from the empty condition, the
    // table name and the failing statement.
    Dm->UserSettings.DELETEOK = 1;
    EXPECT_FALSE(DeleteRows(Dm->fdbAddr, "ADDR", SqlCondition()));
    EXPECT_FALSE(DeleteRows(Dm->fdbAddr, "ADDR --", quoted));
    EXPECT_FALSE(DeleteRows(Dm->fdbAddr, "ADDR", SqlCondition("NOSUCHCOLUMN = ?", {"1"})));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR"), 3);

    // Only k1 carries the quoted text as its name, so exactly one row goes.
    EXPECT_TRUE(DeleteRows(Dm->fdbAddr, "ADDR", quoted));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR WHERE OID = 'k1'"), 0);

    EXPECT_TRUE(DeleteRows(Dm->fdbAddr, "ADDR", SqlCondition::AllRows()));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR"), 0);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(SubDatabaseTest, CountRowsCountsTheConditionAndGivesZeroOnFailure)
{
    AddContact("k1", kInjection);
    AddContact("k2", "b");
    // An empty condition counts the whole table here, unlike in UpdateColumn and DeleteRows, where
    // it is refused. The table name matches in either case, but it must be a single table.
    struct Case
    {
        const char *table;
        SqlCondition condition;
        int count;
    } cases[] = {
        {"ADDR", {}, 2},
        {"addr", {}, 2},
        {"ADDR", {"NAME = ?", {kInjection}}, 1},
        {"ADDR", {"NAME = ?", {"x' OR '1'='2"}}, 0},
        {"ADDR", {"NOSUCHCOLUMN = ?", {"1"}}, 0},
        {"NOTABLE", {}, 0},
        {"ADDR A, USERINFO", {}, 0},
        {"ADDR", {"NAME = ?", {}}, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.table) + " " + c.condition.where.toStdString());
        // Zero stands both for "no rows" and for a refused or failed count, so a caller cannot
        // tell them apart by the result.
        EXPECT_EQ(CountRows(c.table, c.condition), c.count);
    }
    EXPECT_TRUE(messages.isEmpty());
}

// ---------------------------------------------------------------- captions

TEST_F(SubDatabaseTest, LoadFieldTitlesTakesTheDeliveredRows)
{
    Exec("UPDATE ADDRINFO SET FTITLE = ? WHERE FNAME = 'NAMECODE'", {Korean("회원번호")});
    // 20 syllables (40 bytes): the table keeps 29 bytes, i.e. 14 syllables.
    Exec("UPDATE ADDRINFO SET FTITLE = ? WHERE FNAME = 'DUTY'", {QString(20, QChar(0xAC00))});

    // A reference to the shared table, because LoadFieldTitles() without an argument fills the one
    // in the data module's user settings.
    FieldTitleTable &titles = Dm->UserSettings.field_titles;
    // Index 14 is the last of the fifteen entries. The comparison of names below fails if loading
    // leaves it as it was.
    titles[14].FNAME = "STALE";
    LoadFieldTitles();

    QSet<QString> names;
    for (const FieldTitleEntry &e : titles)
        names.insert(e.FNAME);
    EXPECT_EQ(names, QSet<QString>({"NAMECODE", "CONCERN1", "CONCERN2", "BRANCH", "DUTY", "UPMOO", "SEEKSTR",
                                    "DDNAME", "EXTSTR1", "EXTSTR2", "EXTSTR3", "EXTSTR4", "EXTSTR5", "EXT1",
                                    "EXT2"}));
    EXPECT_EQ(LookupFieldTitle(titles, "NAMECODE"), Korean("회원번호"));
    // Fourteen syllables take 28 of the 29 bytes, and a fifteenth would need 30.
    EXPECT_EQ(LookupFieldTitle(titles, "DUTY"), QString(14, QChar(0xAC00)));
    EXPECT_EQ(LookupFieldTitle(titles, "BRANCH", nullptr, Korean("부서")), Korean("부서"));
}

TEST_F(SubDatabaseTest, LoadFieldTitlesKeepsTheFirstFifteenAndLeavesNoStaleEntries)
{
    // A sixteenth row whose description sorts before all others takes the first place and
    // pushes the last of the delivered rows out.
    Exec("INSERT INTO ADDRINFO (OID, FNAME, FDOC, FTITLE, ISTITLE) VALUES ('x16', 'EMAIL', '0000', 'mail', 'T')");
    // Loading goes by FDOC upwards, so the first row downwards is the one that drops out once
    // there are sixteen. It is read from the database so that the test does not depend on which
    // column that is.
    const QString lastDelivered =
        Scalar("SELECT FIRST 1 FNAME FROM ADDRINFO WHERE ISTITLE = 'T' ORDER BY FDOC DESC").toString();
    FieldTitleTable titles;
    LoadFieldTitles(titles);
    EXPECT_EQ(titles[0].FNAME, "EMAIL");
    EXPECT_EQ(titles[0].FTITLE, "mail");
    // All fifteen places must be filled, none of them with the row pushed out.
    for (const FieldTitleEntry &e : titles) {
        EXPECT_FALSE(e.FNAME.isEmpty());
        EXPECT_NE(e.FNAME, lastDelivered);
    }

    // Fewer rows than before: the entries beyond them are empty, not left over.
    Exec("UPDATE ADDRINFO SET ISTITLE = 'F' WHERE FNAME NOT IN ('EMAIL', 'DUTY')");
    // The same table is loaded again on purpose: it still holds fifteen names, and only two rows
    // qualify now.
    LoadFieldTitles(titles);
    EXPECT_EQ(titles[0].FNAME, "EMAIL");
    EXPECT_EQ(titles[1].FNAME, "DUTY");
    for (int i = 2; i < 15; ++i)
        EXPECT_TRUE(titles[i].FNAME.isEmpty()) << i;
}

TEST(LookupFieldTitle, CaptionDefaultAndSuffix)
{
    FieldTitleTable titles;
    titles[0] = {"NAMECODE", Korean("회원번호")};
    titles[1] = {"BRANCH", ""};
    // The caption already takes 28 + 1 bytes, so the two-byte suffix of the DUTY case has no room.
    // It is left out whole instead of being cut in half.
    titles[2] = {"DUTY", QString(14, QChar(0xAC00)) + "X"}; // 29 bytes
    struct Case
    {
        const char *column;
        QString def;
        QString suffix;
        QString result;
        // The caption as it stands in the table, without default or suffix. It is empty when there
        // is no entry or its caption is empty, which lets a caller see that the default was used.
        QString caption;
    } cases[] = {
        {"NAMECODE", "", "", Korean("회원번호"), Korean("회원번호")},
        {"NAMECODE", Korean("관리번호"), ":", Korean("회원번호:"), Korean("회원번호")},
        {"BRANCH", Korean("부서"), "", Korean("부서"), ""},         // empty caption: the default
        {"EMAIL", Korean("메일"), " (1)", Korean("메일 (1)"), ""},  // no entry: default and suffix
        {"EMAIL", "", "", "", ""},
        {"namecode", "", "", "", ""},                                // names match exactly
        {"DUTY", "", Korean("가"), QString(14, QChar(0xAC00)) + "X", QString(14, QChar(0xAC00)) + "X"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.column);
        // Holds a leftover text so that a call which failed to write the caption would be noticed.
        QString caption = "old";
        EXPECT_EQ(LookupFieldTitle(titles, c.column, &caption, c.def, c.suffix), c.result);
        EXPECT_EQ(caption, c.caption);
    }
}

TEST_F(SubDatabaseTest, SetGridFieldCaptionsUsesTheUserCaptions)
{
    SqlDataSet ds(Dm->fdbAddr, Dm->fdbAddr_update, "ADDR");
    ds.SetSelectSql("SELECT OID, NAME, NAMECODE, BRANCH, EXT1, EXTSTR2, EXTSTR3 FROM ADDR");
    ASSERT_TRUE(ds.Open());
    DataSetModel model(&ds);
    // These titles are the fallback: a column for which the settings have no usable caption keeps
    // the one given here, as BRANCH does.
    model.SetColumns({{"NAME", Korean("이름")},
                      {"NAMECODE", Korean("관리번호")},
                      {"BRANCH", Korean("부서")},
                      {"EXT1", Korean("사용자지정일 1")},
                      {"EXTSTR2", Korean("사용자지정 2")},
                      {"EXTSTR3", Korean("사용자지정 3")},
                      {"OID", ""}});
    // A settings object of its own keeps the data module's captions out of the result.
    UserSettings settings;
    settings.field_titles[0] = {"NAMECODE", Korean("회원번호")};
    // NAME has a caption, but it is also the column named in the call below, and that column keeps
    // its own title.
    settings.field_titles[1] = {"NAME", Korean("성명")};
    settings.field_titles[2] = {"EXTSTR2", Korean("취미")};
    // A column with an empty title stays untitled even though a caption exists for it.
    settings.field_titles[3] = {"OID", "key"};
    // This becomes the title of EXT1, and userfield_2 would become that of EXTSTR3. Neither column
    // has an entry in the title table. The first text takes 6 bytes and is used; the second is too
    // short, so EXTSTR3 keeps its fallback.
    settings.userdate_0 = Korean("개업일");   // longer than 3 bytes
    settings.userfield_2 = Korean("차");      // 2 bytes: too short to count

    SetGridFieldCaptions(model, "NAME", settings);
    QStringList titles;
    for (const auto &c : model.Columns())
        titles << c.title;
    EXPECT_EQ(titles, QStringList({Korean("이름"), Korean("회원번호"), Korean("부서"), Korean("개업일"), Korean("취미"),
                                   Korean("사용자지정 3"), ""}));
}

// ---------------------------------------------------------------- sort setting

TEST(SortSetting, RoundTripAndDefaults)
{
    // Has to exist before the first load or save, and to stay until the end, because the setting
    // is written to a file in the program folder.
    TempProgramFolder folder;
    QString column;
    // The result is the direction, true for descending, and not a sign of success. Without a saved
    // setting it is false and the column is the default.
    EXPECT_FALSE(LoadSortSetting(column, "NAME"));
    EXPECT_EQ(column, "NAME");

    SaveSortSetting("OFFICE", true);
    const QByteArray file = folder.ReadFile("system/Tarnwick.ini");
    EXPECT_TRUE(file.contains("[SORT_FIELD]"));
    // The key is stored with this spelling. Writing or reading it under another one would lose the
    // settings already saved.
    EXPECT_TRUE(file.contains("SORT_FILED_NAME=OFFICE"));
    EXPECT_TRUE(file.contains("SORT_DESC_MODE=1"));
    EXPECT_TRUE(LoadSortSetting(column, "NAME"));
    EXPECT_EQ(column, "OFFICE");

    SaveSortSetting("HPHONE", false);
    EXPECT_FALSE(LoadSortSetting(column, "NAME"));
    EXPECT_EQ(column, "HPHONE");

    // A hand-edited value that is no column name falls back to the default; blanks go.
    folder.WriteFile("system/Tarnwick.ini", "[SORT_FIELD]\r\nSORT_FILED_NAME=NAME; DROP TABLE ADDR\r\nSORT_DESC_MODE=2\r\n");
    // Name and direction are judged separately: the name is rejected, while the mode 2 still
    // counts as descending.
    EXPECT_TRUE(LoadSortSetting(column, "NAME"));
    EXPECT_EQ(column, "NAME");
    folder.WriteFile("system/Tarnwick.ini", "[SORT_FIELD]\r\nSORT_FILED_NAME=  TEL1  \r\n");
    // Without a mode line the order is ascending.
    EXPECT_FALSE(LoadSortSetting(column, "NAME"));
    EXPECT_EQ(column, "TEL1");
}

// ---------------------------------------------------------------- field setters

TEST_F(SubDatabaseTest, FieldSettersAppendOnAnEmptyDataSetAndEditOtherwise)
{
    SqlDataSet ds(Dm->fdbAddr, Dm->fdbAddr_update, "ADDR");
    ds.SetSelectSql("SELECT OID, NAME, EXT1M, CASHPOINT FROM ADDR ORDER BY OID");
    ASSERT_TRUE(ds.Open());

    // With no row to edit, the first setter opens an insert. The setters after it write into the
    // same new row until Post().
    ASSERT_TRUE(SetFieldString(ds, "OID", "f1"));
    EXPECT_EQ(ds.GetState(), SqlDataSet::State::Insert);
    ASSERT_TRUE(SetFieldString(ds, "NAME", QString(25, QChar(0xAC00))));
    ASSERT_TRUE(SetFieldInteger(ds, "EXT1M", 42));
    // The amount is kept to four decimals, so 1234.56789 is stored as 1234.5679.
    ASSERT_TRUE(SetFieldCurrency(ds, "CASHPOINT", 1234.56789));
    ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'f1'").toString(), QString(20, QChar(0xAC00)));
    EXPECT_EQ(Scalar("SELECT EXT1M FROM ADDR WHERE OID = 'f1'").toInt(), 42);
    EXPECT_DOUBLE_EQ(Scalar("SELECT CASHPOINT FROM ADDR WHERE OID = 'f1'").toDouble(), 1234.5679);

    // Not empty: the current row is edited, no row is added.
    ASSERT_TRUE(SetFieldString(ds, "NAME", "b"));
    EXPECT_EQ(ds.GetState(), SqlDataSet::State::Edit);
    ASSERT_TRUE(ds.Post());
    EXPECT_EQ(Count("SELECT COUNT(*) FROM ADDR"), 1);
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'f1'").toString(), "b");

    // An unknown field leaves the dataset browsing; a closed one takes nothing.
    EXPECT_FALSE(SetFieldString(ds, "NOSUCH", "x"));
    // The field is looked up before the state changes. Otherwise a mistyped name would leave an
    // edit open with nothing in it.
    EXPECT_EQ(ds.GetState(), SqlDataSet::State::Browse);
    ds.Close();
    EXPECT_FALSE(SetFieldInteger(ds, "EXT1M", 1));
}

} // namespace
