// The dataset layer on a real copy of the empty database: every later form stands on it.
#include "TestSupport.h"

#include "core/data/Undataset.h"
#include "core/data/Undatasetmodel.h"
#include "core/data/Unrecordoid.h"

#include <QSignalSpy>
#include <QSqlQuery>

namespace {

const QString kSelect = QStringLiteral("SELECT OID, NAME, OFFICE, HPHONE, MEMO FROM ADDR ORDER BY NAME");

class DataSetTest : public DatabaseTest
{
protected:
    std::unique_ptr<SqlDataSet> Open(const QString &sql = kSelect, const QVariantList &values = {})
    {
        auto ds = std::make_unique<SqlDataSet>(db, updateDb, QStringLiteral("ADDR"));
        ds->SetSelectSql(sql, values);
        EXPECT_TRUE(ds->Open()) << ds->LastError().toStdString();
        return ds;
    }
    void AddContact(const QString &oid, const QString &name, const QString &memo = QString())
    {
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, MEMO) VALUES (?, ?, ?)"), {oid, name, memo});
    }
};

TEST_F(DataSetTest, InsertEditDeleteReachTheTable)
{
    auto ds = Open();
    ASSERT_TRUE(ds->IsEmpty());

    ASSERT_TRUE(ds->Append());
    ds->SetValue("OID", "k1");
    ds->SetValue("NAME", QString::fromUtf8("홍길동똠"));
    ds->SetValue("MEMO", QString::fromUtf8("첫 줄\n둘째 줄 '따옴표'"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = ?", {"k1"}).toString(), QString::fromUtf8("홍길동똠"));

    // Reopened, the text and the memo come back as they went in.
    ds->Close();
    ds = Open();
    ASSERT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(ds->AsString("NAME"), QString::fromUtf8("홍길동똠"));
    EXPECT_EQ(ds->AsString("MEMO"), QString::fromUtf8("첫 줄\n둘째 줄 '따옴표'"));

    ASSERT_TRUE(ds->Edit());
    ds->SetValue("OFFICE", QString::fromUtf8("본사"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT OFFICE FROM ADDR WHERE OID = ?", {"k1"}).toString(), QString::fromUtf8("본사"));

    ASSERT_TRUE(ds->Delete()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
    EXPECT_TRUE(ds->IsEmpty());
}

TEST_F(DataSetTest, EditIsKeyedByTheKeyTheRowWasReadWith)
{
    AddContact("old-key", "A");
    AddContact("other", "B");
    auto ds = Open();
    ASSERT_TRUE(ds->Locate("OID", "old-key"));
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("OID", "new-key");
    ds->SetValue("NAME", "A2");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE OID = 'old-key'").toInt(), 0);
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'new-key'").toString(), "A2");
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'other'").toString(), "B");
}

TEST_F(DataSetTest, QuotesInValuesAreData)
{
    const QString name = QStringLiteral("x' OR '1'='1");
    AddContact("k1", "plain");
    auto ds = Open(QStringLiteral("SELECT OID, NAME FROM ADDR WHERE NAME = ?"), {name});
    EXPECT_TRUE(ds->IsEmpty());
    ds = Open();
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("NAME", name);
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString(), name);
}

TEST_F(DataSetTest, HooksRunAndBeforeHooksCanRefuse)
{
    auto ds = Open();
    int afterPost = 0, afterDelete = 0;
    bool refuse = true;
    ds->OnNewRecord = [](SqlDataSet &d) { d.SetValue("OID", "hooked"); };
    ds->BeforePost = [&](SqlDataSet &d) {
        d.SetValue("OFFICE", "set-before-post");
        return !refuse;
    };
    ds->AfterPost = [&](SqlDataSet &) { ++afterPost; };
    ds->BeforeDelete = [](SqlDataSet &d) { return d.AsString("NAME") != "keep"; };
    ds->AfterDelete = [&](SqlDataSet &) { ++afterDelete; };

    ASSERT_TRUE(ds->Append());
    EXPECT_EQ(ds->AsString("OID"), "hooked");
    ds->SetValue("NAME", "keep");
    EXPECT_FALSE(ds->Post());
    EXPECT_EQ(ds->GetState(), SqlDataSet::State::Insert); // the user can correct and post again
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
    refuse = false;
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(afterPost, 1);
    EXPECT_EQ(Scalar("SELECT OFFICE FROM ADDR WHERE OID = 'hooked'").toString(), "set-before-post");

    EXPECT_FALSE(ds->Delete());
    EXPECT_EQ(afterDelete, 0);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 1);
}

TEST_F(DataSetTest, CancelLeavesTableAndRowAlone)
{
    AddContact("k1", "A");
    auto ds = Open();
    ds->Edit();
    ds->SetValue("NAME", "changed");
    ds->Cancel();
    EXPECT_EQ(ds->AsString("NAME"), "A");
    ds->Append();
    ds->SetValue("OID", "k2");
    ds->Cancel();
    EXPECT_EQ(ds->RecordCount(), 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 1);
}

TEST_F(DataSetTest, RefreshSeesOtherWritersAndKeepsTheRow)
{
    AddContact("a", "A");
    AddContact("c", "C");
    auto ds = Open();
    ASSERT_TRUE(ds->Locate("OID", "c"));
    const auto bookmark = ds->GetBookmark();
    AddContact("b", "B"); // another window or PC
    Exec("UPDATE ADDR SET OFFICE = 'x' WHERE OID = 'c'");
    ASSERT_TRUE(ds->Refresh());
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(ds->AsString("OID"), "c");
    EXPECT_EQ(ds->AsString("OFFICE"), "x");
    ds->First();
    EXPECT_TRUE(ds->GotoBookmark(bookmark));
    EXPECT_EQ(ds->RecNo(), 2);
}

TEST_F(DataSetTest, EditOfARowDeletedElsewhereFailsLoudly)
{
    AddContact("gone", "A");
    auto ds = Open();
    Exec("DELETE FROM ADDR WHERE OID = 'gone'");
    ds->Edit();
    ds->SetValue("NAME", "B");
    EXPECT_FALSE(ds->Post());
    EXPECT_FALSE(ds->LastError().isEmpty());
}

TEST_F(DataSetTest, FetchesInBatchesAndLocatesBeyondThem)
{
    for (int i = 0; i < 50; ++i)
        AddContact(QStringLiteral("k%1").arg(i, 3, 10, QChar('0')), QStringLiteral("N%1").arg(i, 3, 10, QChar('0')));
    auto ds = std::make_unique<SqlDataSet>(db, updateDb, "ADDR");
    ds->SetFetchBatch(10);
    ds->SetSelectSql(kSelect);
    ASSERT_TRUE(ds->Open());
    EXPECT_EQ(ds->RecordCount(), 10);
    EXPECT_TRUE(ds->CanFetchMore());
    ASSERT_TRUE(ds->Locate("NAME", "N042"));
    EXPECT_EQ(ds->RecNo(), 42);
    ASSERT_TRUE(ds->Locate("NAME", "n04", true, true));
    EXPECT_EQ(ds->RecNo(), 40);
    EXPECT_FALSE(ds->Locate("NAME", "missing"));
    ds->Last();
    EXPECT_EQ(ds->RecordCount(), 50);
    EXPECT_FALSE(ds->CanFetchMore());

    int walked = 0;
    for (ds->First(); !ds->Eof(); ds->Next())
        ++walked;
    EXPECT_EQ(walked, 50);
}

TEST_F(DataSetTest, OverlongTextIsCutToTheColumnOnAWholeCharacter)
{
    // A KSC_5601 column accepts more bytes than it can give back; a value that went in
    // uncut would make the whole row unreadable.
    auto ds = Open("SELECT OID, NAME, HPHONE FROM ADDR");
    ds->Append();
    ds->SetValue("OID", "k1");
    ds->SetValue("NAME", QString(30, QChar(0xAC00)) + "abc"); // 63 bytes into VARCHAR(40)
    ds->SetValue("HPHONE", QString(40, '1'));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    const QString stored = Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString();
    EXPECT_EQ(stored, QString(20, QChar(0xAC00)));
    EXPECT_EQ(ds->AsString("NAME"), stored);
    EXPECT_EQ(Scalar("SELECT HPHONE FROM ADDR WHERE OID = 'k1'").toString().size(), 26);
}

TEST_F(DataSetTest, KeyClashIsRetriedOnceWithAFreshKey)
{
    AddContact("dup", "first");
    auto ds = Open();
    int conflicts = 0;
    ds->OnKeyConflict = [&](SqlDataSet &d) {
        ++conflicts;
        d.SetValue("OID", NewRecordOid());
    };
    ds->Append();
    ds->SetValue("OID", "dup");
    ds->SetValue("NAME", "second");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(conflicts, 1);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 2);
    EXPECT_NE(ds->AsString("OID"), "dup");
}

TEST_F(DataSetTest, ModelFollowsTheDataSet)
{
    AddContact("a", "A");
    AddContact("b", "B");
    auto ds = Open();
    DataSetModel model(ds.get());
    model.SetColumns({{"NAME", QString::fromUtf8("이름")}, {"HPHONE", QString::fromUtf8("휴대폰")}});
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), QString::fromUtf8("이름"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "B");

    ds->Append();
    ds->SetValue("OID", "c");
    ds->SetValue("NAME", "C");
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(model.rowCount(), 3);
    ds->Locate("OID", "a");
    ASSERT_TRUE(ds->Delete());
    EXPECT_EQ(model.rowCount(), 2);
    EXPECT_EQ(model.data(model.index(0, 0)).toString(), "B");
}

} // namespace

namespace {

TEST_F(DataSetTest, RowsWithEmptyKeyColumnsCanBeSaved)
{
    // Rows imported by other tools may carry NULL in a key column; they must stay editable.
    Exec("INSERT INTO ADDR (OID, USERID, OFFICEID, NAME) VALUES ('k1', NULL, NULL, 'A')");
    SqlDataSet ds(db, updateDb, "ADDR", {"OID", "USERID", "OFFICEID"});
    ds.SetSelectSql("SELECT OID, USERID, OFFICEID, NAME FROM ADDR");
    ASSERT_TRUE(ds.Open());
    ASSERT_TRUE(ds.Edit());
    ds.SetValue("NAME", "B");
    ASSERT_TRUE(ds.Post()) << ds.LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString(), "B");
    ASSERT_TRUE(ds.Delete()) << ds.LastError().toStdString();
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
}

TEST_F(DataSetTest, AppendDoesNotFetchTheWholeTable)
{
    for (int i = 0; i < 30; ++i)
        AddContact(QStringLiteral("k%1").arg(i, 2, 10, QChar('0')), QStringLiteral("N%1").arg(i, 2, 10, QChar('0')));
    SqlDataSet ds(db, updateDb, "ADDR");
    ds.SetFetchBatch(10);
    ds.SetSelectSql(kSelect);
    ASSERT_TRUE(ds.Open());
    ASSERT_TRUE(ds.Append());
    ds.SetValue("OID", "new");
    ds.SetValue("NAME", "zz");
    ASSERT_TRUE(ds.Post());
    EXPECT_EQ(ds.RecordCount(), 11);
    EXPECT_EQ(ds.AsString("OID"), "new");
    EXPECT_TRUE(ds.CanFetchMore());
}

} // namespace

namespace {

TEST_F(DataSetTest, GeneratedKeyClashIsRetriedWithoutAHook)
{
    const QString taken = "261213:090507:000041";
    AddContact(taken, "first");
    auto ds = Open();
    ds->Append();
    ds->SetValue("OID", taken);
    ds->SetValue("NAME", "second");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_NE(ds->AsString("OID"), taken);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 2);

    // A key the program did not make up is the caller's: the clash is reported.
    ds->Append();
    ds->SetValue("OID", "admin_oid-like");
    ASSERT_TRUE(ds->Post());
    ds->Append();
    ds->SetValue("OID", "admin_oid-like");
    EXPECT_FALSE(ds->Post());
    EXPECT_TRUE(IsUniqueKeyViolation(ds->LastSqlError()));
    ds->Cancel();
}

} // namespace

namespace {

TEST_F(DataSetTest, RightsHoldWhateverHooksAreSetLater)
{
    AddContact("k1", "A");
    auto ds = Open();
    ds->SetAllowedChanges(false, false);
    ds->BeforePost = [](SqlDataSet &) { return true; }; // a form setting its hooks afterwards
    ds->BeforeDelete = [](SqlDataSet &) { return true; };
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("NAME", "B");
    EXPECT_FALSE(ds->Post());
    ds->Cancel();
    EXPECT_FALSE(ds->Delete());
    EXPECT_EQ(Scalar("SELECT NAME FROM ADDR WHERE OID = 'k1'").toString(), "A");
}

} // namespace
