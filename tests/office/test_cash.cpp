// The cash book on a real database: the search conditions, the sums read back after posts,
// refused posts and deletes, entries with and without a contact, the entry dialog and the
// item list, the window's rights and print, the record editor's cash page, and its picture.
#include "office/cash/Uncash.h"

#include "core/data/Undataset.h"
#include "core/data/Undm.h"
#include "core/settings/Unsettings.h"
#include "core/ui/Undbedit.h"
#include "core/ui/Unsubgrid.h"
#include "core/ui/Ununsavedwork.h"
#include "office/cash/Uncashedit.h"
#include "office/cash/Uncashitem.h"
#include "office/cash/Uncashledger.h"
#include "office/cash/Uncashpage.h"
#include "office/Unofficetools.h"
#include "printing/Unprnother.h"

#include "core/ui/Undatatoexcel.h"

#include "SheetReaders.h"
#include "TestSupport.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTableView>
#include <QTest>
#include <QTimer>

namespace {

QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// One entry as it is inserted into CASH. `in` and `out` are the income and expense amounts; in the
// rows below one of them is 0, which the amount searches rely on.
struct Row
{
    const char *oid;
    const char *day;
    const char *inout;
    const char *cash;
    const char *item;
    const char *doc;
    const char *name;
    const char *office;
    double in;
    double out;
    const char *addroid; // nullptr: no contact
};

// Ten entries over two months, two of them linked to contact "C1".
const Row kRows[] = {
    {"A01", "2024-01-01", "수입", "현금", "매출", "물품 판매", "김철수", "가나상사", 50000, 0, "C1"},
    {"A02", "2024-01-05", "지출", "카드", "식대", "점심 식사", "이영희", "다라商事", 0, 12000, nullptr},
    {"A03", "2024-01-10", "지출", "이체", "임대료", "1월 임대료", "", "", 0, 800000, nullptr},
    {"A04", "2024-01-15", "수입", "이체", "용역", "O'Neil 자문", "박민수", "마바", 10000, 0, "C1"},
    {"A05", "2024-01-20", "지출", "현금", "소모품", "100% 할인 볼펜", "", "", 0, 9000, nullptr},
    {"A06", "2024-01-31", "수입", "모바일", "매출", "온라인 판매", "최지우", "", 30000, 0, nullptr},
    {"A07", "2024-02-01", "지출", "기타", "식대", "저녁 식사", "", "", 0, 25000, nullptr},
    {"A08", "2024-02-10", "수입", "현금", "매출_기타", "잡수입", "", "", 5000, 0, nullptr},
    {"A09", "2024-02-20", "지출", "카드", "교통비", "택시", "", "", 0, 10000, nullptr},
    {"A10", "2024-02-29", "수입", "이체", "매출", "2월 정산", "김철수", "가나상사", 3000000000.0, 0, nullptr},
};

class CashTest : public DataModuleTest
{
protected:
    // Grants the rights before any test runs; tests about refused actions take them away again.
    // The user id set here is expected later as the USERID of a new entry. BALANCE and TOTMONEY
    // are left out of the insert, so the balances shown for these rows can't come from stored
    // figures. A null addroid becomes an empty QVariant, which is stored as NULL and not as an
    // empty text.
    void SetUp() override
    {
        DataModuleTest::SetUp();
        LoadUserSettings(dm->UserSettings);
        UserSettings &s = dm->UserSettings;
        s.user_id = QStringLiteral("kim");
        s.officeid = QStringLiteral("HQ");
        s.WRITEOK = s.DELETEOK = s.DUTY = 1;
        for (const Row &r : kRows)
            Exec(QStringLiteral("INSERT INTO CASH (OID, INOUTDAY, INOUT, CASH, CASHITEM, DOC, NAME, OFFICE, INMONEY, "
                                "OUTMONEY, ADDROID, PRICE, EA) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0, 1)"),
                 {QString::fromLatin1(r.oid), QString::fromLatin1(r.day), U(r.inout), U(r.cash), U(r.item), U(r.doc),
                  U(r.name), U(r.office), r.in, r.out, r.addroid ? QVariant(QString::fromLatin1(r.addroid)) : QVariant()});
    }

    // A search that covers all ten rows; 2024 is a leap year, so February 29 is a real day. Tests
    // start from it and narrow one condition at a time.
    cash::CashSearch Whole() const
    {
        cash::CashSearch s;
        s.from = QDate(2024, 1, 1);
        s.to = QDate(2024, 2, 29);
        return s;
    }

    // Collects the keys in list order. It reads rows by their number instead of stepping through
    // them, so the cursor stays where the search put it, and a caller may still check its place
    // afterwards.
    QStringList Listed(cash::CashLedger &ledger)
    {
        QStringList oids;
        SqlDataSet *ds = ledger.fqrCash;
        for (int r = 0; r < ds->RecordCount(); ++r)
            oids << ds->ValueAt(r, ds->FieldIndex(QStringLiteral("OID"))).toString();
        return oids;
    }

    // Sums the table itself, past the ledger, as an independent figure to compare with. It has no
    // condition, so it equals the ledger's sums only when the search covers every row. A column
    // name can't be bound as a parameter, so it goes into the text; pass constants only.
    qint64 StoredSum(const char *column)
    {
        return qint64(Scalar(QStringLiteral("SELECT SUM(%1) FROM CASH").arg(QLatin1String(column))).toDouble());
    }
};

// `set` changes a copy of the full search, and `expected` lists the keys separated by spaces. An
// empty text means that no row may be found.
struct SearchCase
{
    const char *what;
    std::function<void(cash::CashSearch &)> set;
    const char *expected; // OIDs in list order
};

void PrintTo(const SearchCase &c, std::ostream *os)
{
    *os << c.what;
}

class CashSearchTest : public CashTest, public ::testing::WithParamInterface<SearchCase>
{
};

// The expected sums are worked out from kRows for the rows found, so a new case needs just its
// keys. The cursor check also covers the empty list: with 0 rows, RecNo has to be -1.
TEST_P(CashSearchTest, ListsTheRowsTheConditionsSelectWithTheirSums)
{
    cash::CashSearch s = Whole();
    GetParam().set(s);
    cash::CashLedger ledger(dm->fdbAddr, dm->fdbAddr_update);
    ASSERT_TRUE(ledger.Search(cash::BuildCashCondition(s)));
    const QStringList listed = Listed(ledger);
    EXPECT_EQ(listed.join(QLatin1Char(' ')), QString::fromLatin1(GetParam().expected));
    // The sums are those of the listed rows and the cursor stands on the last one.
    qint64 in = 0, out = 0;
    for (const Row &r : kRows) {
        if (listed.contains(QString::fromLatin1(r.oid))) {
            in += qint64(r.in);
            out += qint64(r.out);
        }
    }
    EXPECT_EQ(ledger.sums.income, in);
    EXPECT_EQ(ledger.sums.expense, out);
    EXPECT_EQ(ledger.fqrCash->RecNo(), listed.size() - 1);
}

// The text cases check that LIKE wildcards are escaped. "출_" finds just A08, whose item contains a
// real underscore; for "매_" a wildcard would match the plain item of A01, so the empty result
// proves it is taken literally. With an upper limit alone, both sides must lie below it: each row
// has a 0 on one side, so accepting either side would let all ten through. With a lower limit
// alone, one side reaching it is enough.
INSTANTIATE_TEST_SUITE_P(
    Conditions, CashSearchTest,
    ::testing::Values(
        SearchCase{"no amounts, both kinds", [](cash::CashSearch &) {}, "A01 A02 A03 A04 A05 A06 A07 A08 A09 A10"},
        SearchCase{"period ends belong to it",
                   [](cash::CashSearch &s) {
                       // Both limits are dates of entries, A03 and A06, so a comparison that left
                       // out either end would lose a row.
                       s.from = QDate(2024, 1, 10);
                       s.to = QDate(2024, 1, 31);
                   },
                   "A03 A04 A05 A06"},
        SearchCase{"reversed amounts are a range",
                   [](cash::CashSearch &s) {
                       // Start and end are swapped, and the search still takes 10000 to 50000. A04
                       // and A09 with 10000 and A01 with 50000 lie on the limits and belong to it;
                       // A05 with 9000 falls out.
                       s.moneyStart = 50000;
                       s.moneyEnd = 10000;
                   },
                   "A01 A02 A04 A06 A07 A09"},
        SearchCase{"only an upper amount", [](cash::CashSearch &s) { s.moneyEnd = 10000; }, "A04 A05 A08 A09"},
        SearchCase{"upper amount keeps rows whose both sides are below it",
                   [](cash::CashSearch &s) { s.moneyEnd = 9000; }, "A05 A08"},
        SearchCase{"only a lower amount", [](cash::CashSearch &s) { s.moneyStart = 30000; }, "A01 A03 A06 A10"},
        SearchCase{"amounts beyond 32 bits",
                   [](cash::CashSearch &s) {
                       // The start is 2^31, one more than a signed 32-bit number holds. Cut to 32
                       // bits the limits would turn into -2147483648 and -294967296, and A10 with
                       // its three thousand million would be missed.
                       s.moneyStart = 2147483648LL;
                       s.moneyEnd = 4000000000LL;
                   },
                   "A10"},
        SearchCase{"income only", [](cash::CashSearch &s) { s.expense = false; }, "A01 A04 A06 A08 A10"},
        SearchCase{"expense only", [](cash::CashSearch &s) { s.income = false; }, "A02 A03 A05 A07 A09"},
        SearchCase{"neither ticked lists both",
                   [](cash::CashSearch &s) { s.income = s.expense = false; },
                   "A01 A02 A03 A04 A05 A06 A07 A08 A09 A10"},
        SearchCase{"pay mode", [](cash::CashSearch &s) { s.payMode = U("이체"); }, "A03 A04 A10"},
        SearchCase{"item all", [](cash::CashSearch &s) { s.item = U("모두"); }, "A01 A02 A03 A04 A05 A06 A07 A08 A09 A10"},
        SearchCase{"item part", [](cash::CashSearch &s) { s.item = U("매출"); }, "A01 A06 A08 A10"},
        SearchCase{"underscore in an item is literal", [](cash::CashSearch &s) { s.item = U("출_"); }, "A08"},
        SearchCase{"underscore matches no other character", [](cash::CashSearch &s) { s.item = U("매_"); }, ""},
        SearchCase{"quote in a description", [](cash::CashSearch &s) { s.doc = U("O'Neil"); }, "A04"},
        SearchCase{"percent in a description is literal", [](cash::CashSearch &s) { s.doc = U("0% 할"); }, "A05"},
        SearchCase{"office", [](cash::CashSearch &s) { s.office = U("商事"); }, "A02"},
        SearchCase{"name and kind",
                   [](cash::CashSearch &s) {
                       s.name = U("김철");
                       s.expense = false;
                   },
                   "A01 A10"},
        SearchCase{"one contact",
                   [](cash::CashSearch &s) {
                       // The flag and the key go together: byContact switches the condition on,
                       // contactOid says whose entries are wanted.
                       s.byContact = true;
                       s.contactOid = QStringLiteral("C1");
                   },
                   "A01 A04"},
        SearchCase{"empty period",
                   [](cash::CashSearch &s) {
                       s.from = QDate(2023, 1, 1);
                       s.to = QDate(2023, 12, 31);
                   },
                   ""}),
    NameFromWhat());

TEST(CashAmounts, TypedAmountsAndTheirText)
{
    struct Case
    {
        const char *typed;
        qint64 won;
    } cases[] = {{"12,345", 12345}, {"99.9", 99}, {"", 0}, {"abc", 0}, {" 3 000 000 000 ", 3000000000LL}, {"-500", -500}};
    // Commas and spaces between digits are ignored, fractions are cut and not rounded (99.9 gives
    // 99), and text without a number counts as 0. The case of three thousand million needs the
    // 64-bit result.
    for (const Case &c : cases)
        EXPECT_EQ(cash::ParseWon(QString::fromLatin1(c.typed)), c.won) << c.typed;
    EXPECT_EQ(cash::WonText(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(cash::WonText(-1000), QStringLiteral("-1,000"));
    // The quantity comes as typed text, the price as a number: "3" times 15000 is 45000. A
    // quantity that can't be read gives 0 and no error.
    EXPECT_EQ(cash::AmountOf(QStringLiteral("3"), 15000), 45000);
    EXPECT_EQ(cash::AmountOf(QStringLiteral("0"), 15000), 0);
    EXPECT_EQ(cash::AmountOf(QStringLiteral("x"), 15000), 0);
}

// ---------------------------------------------------------------------------------------
// Changes of entries and the sums after them.

TEST_F(CashTest, EntriesWithAndWithoutAContactAreChangedAndDeletedByTheirKey)
{
    cash::CashLedger ledger(dm->fdbAddr, dm->fdbAddr_update);
    ASSERT_TRUE(ledger.Search(cash::BuildCashCondition(Whole())));
    SqlDataSet *ds = ledger.fqrCash;
    // Runs the same steps for a row with a contact and one without. ADDROID of A02 is NULL, and in
    // SQL nothing equals NULL, so a key that compared this column as well would find no row to
    // change or delete.
    for (const char *oid : {"A01", "A02"}) { // with contact C1, without contact
        SCOPED_TRACE(oid);
        ASSERT_TRUE(ds->Locate(QStringLiteral("OID"), QString::fromLatin1(oid)));
        ASSERT_TRUE(ds->Edit());
        ds->SetValue(QStringLiteral("DOC"), U("고친 내역"));
        ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT DOC FROM CASH WHERE OID = ?"), {QString::fromLatin1(oid)}).toString(),
                  U("고친 내역"));
        // Sought again, so that the delete doesn't depend on where the post left the cursor.
        ASSERT_TRUE(ds->Locate(QStringLiteral("OID"), QString::fromLatin1(oid)));
        ASSERT_TRUE(ds->Delete());
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE OID = ?"), {QString::fromLatin1(oid)}).toInt(), 0);
    }
    // The contact's other entry is untouched.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE ADDROID = 'C1'")).toInt(), 1);
}

TEST_F(CashTest, SumsFollowPostsRefusedPostsAndDeletes)
{
    cash::CashLedger ledger(dm->fdbAddr, dm->fdbAddr_update);
    QLabel in, out, balance;
    // The labels are handed over before the search, so the search itself has to fill them.
    ledger.ShowSumsIn(&in, &out, &balance);
    ASSERT_TRUE(ledger.Search(cash::BuildCashCondition(Whole())));
    // By the fixture's rows these are 3,000,095,000 in and 856,000 out. They are read from the
    // table once, and the later checks add to or take from them.
    const qint64 startIn = StoredSum("INMONEY");
    const qint64 startOut = StoredSum("OUTMONEY");
    EXPECT_EQ(ledger.sums.income, startIn);
    EXPECT_EQ(in.text(), cash::WonText(double(startIn)));
    EXPECT_EQ(balance.text(), cash::WonText(double(startIn - startOut)));

    SqlDataSet *ds = ledger.fqrCash;
    // A new expense: the sums are read again after the post.
    ASSERT_TRUE(ds->Append());
    // Append fills defaults before anything is typed: quantity 1, the current user and today's
    // date.
    EXPECT_EQ(ds->AsInteger(QStringLiteral("EA")), 1);
    EXPECT_EQ(ds->AsString(QStringLiteral("USERID")), QStringLiteral("kim"));
    EXPECT_EQ(ds->AsString(QStringLiteral("INOUTDAY")), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    // Moved into the searched period. With today's date the new entry would lie outside it and
    // wouldn't count in sums taken over January and February 2024.
    ds->SetValue(QStringLiteral("INOUTDAY"), QStringLiteral("2024-02-15"));
    ds->SetValue(QStringLiteral("INOUT"), cash::Expense());
    ds->SetValue(QStringLiteral("OUTMONEY"), 7000.0);
    ASSERT_TRUE(ds->Post());
    EXPECT_EQ(ledger.sums.expense, startOut + 7000);
    EXPECT_EQ(out.text(), cash::WonText(double(startOut + 7000)));
    // The row's own figures follow its amounts.
    const QString oid = ds->AsString(QStringLiteral("OID"));
    // The test sets just the amount, and the row's other figures are derived at the post: income 0
    // less expense 7000 gives a balance of -7000, and the total is 7000.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT BALANCE FROM CASH WHERE OID = ?"), {oid}).toDouble(), -7000.0);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT TOTMONEY FROM CASH WHERE OID = ?"), {oid}).toDouble(), 7000.0);

    // A post the rights refuse changes neither the table nor the sums.
    SetAllowedUpdateKinds(*ds, 0, 1);
    // With the switches 0 and 1 set above, a change is refused while the delete further down still
    // goes through.
    ASSERT_TRUE(ds->Locate(QStringLiteral("OID"), QStringLiteral("A01")));
    ASSERT_TRUE(ds->Edit());
    ds->SetValue(QStringLiteral("INMONEY"), 999999.0);
    EXPECT_FALSE(ds->Post());
    // A refused post leaves the row being edited. It has to be cancelled before the test can move
    // on to another row.
    ds->Cancel();
    EXPECT_EQ(ledger.sums.income, startIn);
    EXPECT_EQ(StoredSum("INMONEY"), startIn);

    // A delete takes its amount out of the sums.
    ASSERT_TRUE(ds->Locate(QStringLiteral("OID"), QStringLiteral("A03")));
    ASSERT_TRUE(ds->Delete());
    // A03 was 800,000, so the expense is now 856,000 + 7,000 - 800,000 = 63,000. The next line
    // compares it with the table, so a ledger that merely did the arithmetic without deleting
    // would be caught.
    EXPECT_EQ(ledger.sums.expense, startOut + 7000 - 800000);
    EXPECT_EQ(ledger.sums.expense, StoredSum("OUTMONEY"));
}

TEST_F(CashTest, RunningBalanceFollowsTheListedRows)
{
    cash::CashLedger ledger(dm->fdbAddr, dm->fdbAddr_update);
    // The test picks its own columns, so the column numbers below follow this list: 1 is the
    // balance, 2 the income.
    ledger.model->SetColumns({{QStringLiteral("OID"), QStringLiteral("OID")}, {QStringLiteral("BALANCE"), U("잔액")},
                              {QStringLiteral("INMONEY"), U("수입")}});
    cash::CashSearch s = Whole();
    s.to = QDate(2024, 1, 10);
    ASSERT_TRUE(ledger.Search(cash::BuildCashCondition(s)));
    ASSERT_EQ(ledger.model->rowCount(), 3);
    EXPECT_EQ(ledger.model->data(ledger.model->index(0, 1)).toString(), QStringLiteral("50,000"));
    // The balance is carried from row to row: 50,000 for A01, less 12,000 is 38,000 after A02,
    // less 800,000 is -762,000 after A03. The fixture stores no balances, so these are computed
    // from the rows listed.
    EXPECT_EQ(ledger.model->data(ledger.model->index(2, 1)).toString(), QStringLiteral("-762,000"));
    // A zero amount shows nothing.
    EXPECT_EQ(ledger.model->data(ledger.model->index(1, 2)).toString(), QString());
    EXPECT_EQ(ledger.model->data(ledger.model->index(0, 2)).toString(), QStringLiteral("50,000"));
}

// ---------------------------------------------------------------------------------------
// The entry dialog.

class CashEditTest : public CashTest
{
protected:
    // The ledger is opened over all rows before the dialog is made, since the tests bind the
    // dialog to the ledger's data set.
    void SetUp() override
    {
        CashTest::SetUp();
        ledger = std::make_unique<cash::CashLedger>(dm->fdbAddr, dm->fdbAddr_update);
        ASSERT_TRUE(ledger->Search(cash::BuildCashCondition(Whole())));
        dialog = std::make_unique<TfrmCashEdit>();
    }
    // The dialog goes first, as it is bound to the ledger's data set. The ledger has to follow
    // before the base class takes down the data module whose connections it uses.
    void TearDown() override
    {
        dialog.reset();
        ledger.reset();
        CashTest::TearDown();
    }
    // The ledger owns this data set, so the pointer is good only while the ledger lives.
    SqlDataSet *Ds() { return ledger->fqrCash; }
    // Starts an entry the way the window does: flag 1 is an expense, 0 an income. The kind goes
    // into the row before the dialog is bound, and InoutFlag is set before ApplyInoutLayout, which
    // arranges the fields by it. The data set must not have another row pending, so callers in a
    // loop cancel or save the last one first.
    void NewEntry(int flag)
    {
        ASSERT_TRUE(Ds()->Append());
        Ds()->SetValue(QStringLiteral("INOUT"), flag ? cash::Expense() : cash::Income());
        dialog->Bind(Ds());
        dialog->InoutFlag = flag;
        dialog->ApplyInoutLayout();
        dialog->Refresh();
        dialog->show();
    }
    // Sends real key presses, because typing makes a line edit emit textEdited while setText
    // doesn't. Selecting everything first makes the new text replace the old.
    void TypeQuantity(const QString &text)
    {
        QLineEdit *e = dialog->dbcbUnit->lineEdit();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // The same for an amount field. An empty text sends no key at all, so the field then keeps
    // what it had.
    void TypeAmount(QLineEdit *e, const QString &text)
    {
        e->selectAll();
        QTest::keyClicks(e, text);
    }

    std::unique_ptr<cash::CashLedger> ledger;
    std::unique_ptr<TfrmCashEdit> dialog;
};

TEST_F(CashEditTest, AmountIsQuantityTimesPriceOnTheEntrysSide)
{
    struct Case
    {
        int flag;
        const char *quantity;
        const char *price;
        double in, out;
    } cases[] = {{1, "3", "15000", 0, 45000}, {0, "3", "15,000", 45000, 0}, {1, "0", "15000", 0, 0}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.quantity);
        NewEntry(c.flag);
        // isVisibleTo asks whether the field would show inside the dialog, whatever the state of
        // the dialog itself. Just the amount field of the entry's own side may be there.
        EXPECT_EQ(dialog->rxdbcOutMoney->isVisibleTo(dialog.get()), c.flag == 1);
        EXPECT_EQ(dialog->rxdbcInMoney->isVisibleTo(dialog.get()), c.flag == 0);
        EXPECT_EQ(dialog->bcmdClose->text(), U("취소"));
        TypeAmount(dialog->rxdbcPrice, QString::fromLatin1(c.price));
        TypeQuantity(QString::fromLatin1(c.quantity));
        // Both columns are checked, so an amount that landed on the wrong side would show. 3 times
        // 15000 is 45000, also when the price is typed with a comma, and quantity 0 gives 0.
        EXPECT_EQ(Ds()->AsFloat(QStringLiteral("INMONEY")), c.in);
        EXPECT_EQ(Ds()->AsFloat(QStringLiteral("OUTMONEY")), c.out);
        // Drops the unsaved row, so that the next case can append its own.
        Ds()->Cancel();
    }
}

TEST_F(CashEditTest, TypedAmountHoldsAgainstLaterPriceOrQuantity)
{
    NewEntry(0);
    TypeAmount(dialog->rxdbcPrice, QStringLiteral("1000"));
    TypeQuantity(QStringLiteral("2"));
    EXPECT_EQ(Ds()->AsFloat(QStringLiteral("INMONEY")), 2000.0);
    // Up to here the amount follows the fields: 2 times 1000 is 2000. From the moment it is typed
    // by hand it stays: 4 times 3000 would be 12000, but 2500 remains. The quantity itself is
    // still stored.
    TypeAmount(dialog->rxdbcInMoney, QStringLiteral("2500"));
    TypeQuantity(QStringLiteral("4"));
    TypeAmount(dialog->rxdbcPrice, QStringLiteral("3000"));
    EXPECT_EQ(Ds()->AsFloat(QStringLiteral("INMONEY")), 2500.0);
    EXPECT_EQ(Ds()->AsInteger(QStringLiteral("EA")), 4);
}

TEST_F(CashEditTest, SaveRefusesAnEntryWithoutDateItemOrAmount)
{
    struct Case
    {
        const char *what;
        const char *day;
        const char *item;
        const char *amount;
        bool saved;
    } cases[] = {{"no date", "", "식대", "5000", false},
                 {"broken date", "2024-02-30", "식대", "5000", false},
                 {"no item", "2024-03-01", "", "5000", false},
                 {"no amount", "2024-03-01", "식대", "", false},
                 {"complete, typed date", "2024.2.3", "식대", "5000", true}};
    const qint64 before = ledger->sums.expense;
    // The day "2024-02-30" has the right form but doesn't exist, so the form alone isn't enough.
    // The last case shows that a date with dots and single digits is accepted and stored as
    // 2024-02-03.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Cleared for each case, so that the first message belongs to this one.
        messages.clear();
        NewEntry(1);
        dialog->dbeDay->setText(QString::fromUtf8(c.day));
        dialog->dbeItem->setText(U(c.item));
        TypeAmount(dialog->rxdbcOutMoney, QString::fromLatin1(c.amount));
        dialog->rbCard->setChecked(true);
        EXPECT_EQ(dialog->bcmdSaveClick(), c.saved);
        if (!c.saved) {
            EXPECT_EQ(messages.value(0), U("날짜, 계정, 금액은 반드시 입력되어야 합니다."));
            EXPECT_EQ(ledger->sums.expense, before);
            // A refused save keeps the row open with what was typed. Here it is dropped to make
            // room for the next case.
            Ds()->Cancel();
        }
    }
    EXPECT_EQ(ledger->sums.expense, before + 5000);
    // The fixture has this item with 12,000 and 25,000, so the amount of 5000 singles out the row
    // just saved.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT INOUTDAY || '/' || CASH || '/' || INOUT FROM CASH WHERE CASHITEM = ? "
                                    "AND OUTMONEY = 5000"),
                     {U("식대")})
                  .toString(),
              U("2024-02-03/카드/지출"));
}

TEST_F(CashEditTest, CloseAndCancelFlows)
{
    // "취소" on a new entry drops it and keeps the dialog open with "닫기".
    const int rows = Ds()->RecordCount();
    NewEntry(0);
    // The row was never posted, so dropping it brings the list back to its old length and leaves
    // the table alone.
    dialog->bcmdClose->click();
    EXPECT_EQ(Ds()->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(Ds()->RecordCount(), rows);
    EXPECT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->bcmdClose->text(), U("닫기"));

    // A pending edit with "닫기" asks; no leaves the row as it was, yes saves it.
    for (bool yes : {false, true}) {
        // The answer no comes first on purpose: that pass has to leave the stored text alone, so
        // the second pass starts from the same row and can then save it.
        ASSERT_TRUE(Ds()->Locate(QStringLiteral("OID"), QStringLiteral("A02")));
        dialog->Bind(Ds());
        dialog->InoutFlag = 1;
        dialog->show();
        // Changing the field is enough to put the row into edit; the test doesn't call Edit
        // itself.
        dialog->dbeDoc->setText(U("바뀐 내역"));
        ASSERT_EQ(Ds()->GetState(), SqlDataSet::State::Edit);
        questions.clear();
        answer = yes;
        // The button reads "취소" while editing; the window's own close asks.
        dialog->close();
        EXPECT_EQ(questions.value(0), U("작업중인 내용이 있습니다\n작업한 내용을 저장 하시겠습니까 ? "));
        EXPECT_EQ(Scalar(QStringLiteral("SELECT DOC FROM CASH WHERE OID = 'A02'")).toString(),
                  yes ? U("바뀐 내역") : U("점심 식사"));
    }
}

TEST_F(CashEditTest, PayModeOfTheRowChoosesItsButton)
{
    struct Case
    {
        const char *oid;
        // A pointer to a member names the button before any dialog exists. It is applied to a
        // fresh dialog for each row, so no button can remain checked from the row before.
        QRadioButton *TfrmCashEdit::*button;
    } cases[] = {{"A01", &TfrmCashEdit::rbMoney}, {"A02", &TfrmCashEdit::rbCard}, {"A03", &TfrmCashEdit::rbPay},
                 {"A06", &TfrmCashEdit::rbMobile}, {"A07", &TfrmCashEdit::rbEtc}};
    Exec(QStringLiteral("UPDATE CASH SET CASH = NULL WHERE OID = 'A08'"));
    // The change above went straight to the table. The list has to be read again, or it would
    // still hold the old pay mode.
    ledger->Search(cash::BuildCashCondition(Whole()));
    for (const Case &c : cases) {
        SCOPED_TRACE(c.oid);
        ASSERT_TRUE(Ds()->Locate(QStringLiteral("OID"), QString::fromLatin1(c.oid)));
        TfrmCashEdit d;
        d.Bind(Ds());
        d.show();
        EXPECT_TRUE((d.*c.button)->isChecked());
    }
    // An empty pay mode opens as "기타" and is saved so.
    ASSERT_TRUE(Ds()->Locate(QStringLiteral("OID"), QStringLiteral("A08")));
    TfrmCashEdit d;
    d.Bind(Ds());
    d.show();
    EXPECT_TRUE(d.rbEtc->isChecked());
    d.rbEtc->click(); // puts the browsing row into edit
    ASSERT_EQ(Ds()->GetState(), SqlDataSet::State::Edit);
    ASSERT_TRUE(d.bcmdSaveClick());
    EXPECT_EQ(Scalar(QStringLiteral("SELECT CASH FROM CASH WHERE OID = 'A08'")).toString(), U("기타"));
}

TEST_F(CashEditTest, ChosenItemFillsNamePriceUnitAndRecomputes)
{
    NewEntry(1);
    TypeQuantity(QStringLiteral("3"));
    int shownTab = -1;
    // Stands in for running the item list as a modal dialog, which would block the test. It plays
    // the user: it notes the tab it was opened on, fills in the chosen item and returns true as if
    // the choice had been confirmed.
    dialog->runItemDialog = [&](TfrmCashItem &items) {
        shownTab = items.tcItem->currentIndex();
        items.ChosenName = U("사무용품");
        items.ChosenUnit = U("박스");
        items.ChosenPrice = 12000;
        items.ItemChosen = 1;
        return true;
    };
    dialog->sbItemClick();
    EXPECT_EQ(shownTab, 1);
    EXPECT_EQ(Ds()->AsString(QStringLiteral("CASHITEM")), U("사무용품"));
    EXPECT_EQ(Ds()->AsString(QStringLiteral("ITEMUNIT")), U("박스"));
    // The new price works with the quantity typed before: 3 times 12000 is 36000, on the expense
    // side because the entry is an expense.
    EXPECT_EQ(Ds()->AsFloat(QStringLiteral("OUTMONEY")), 36000.0);
}

TEST_F(CashEditTest, CustomerButtonLinksTheContact)
{
    NewEntry(0);
    // Replaces the contact search. The three texts are filled through the references, and true
    // means that a contact was chosen. The key goes into the row, while the name and company also
    // show in the fields.
    dialog->chooseCustomer = [](QString &oid, QString &office, QString &name) {
        oid = QStringLiteral("C9");
        office = U("한빛");
        name = U("정하나");
        return true;
    };
    dialog->sbSeekuserClick();
    EXPECT_EQ(Ds()->AsString(QStringLiteral("ADDROID")), QStringLiteral("C9"));
    EXPECT_EQ(dialog->dbeName->text(), U("정하나"));
    EXPECT_EQ(dialog->dbeOffice->text(), U("한빛"));
}

// ---------------------------------------------------------------------------------------
// The item list.

TEST_F(CashTest, ItemListByKindSaveSelectAndDelete)
{
    Exec(QStringLiteral("INSERT INTO CASHITEM (OID, INOUT, CASHITEM, ITEMUNIT, PRICE) VALUES ('I1', ?, ?, ?, 1500)"),
         {U("수입"), U("매출"), U("건")});
    Exec(QStringLiteral("INSERT INTO CASHITEM (OID, INOUT, CASHITEM, ITEMUNIT, PRICE) VALUES ('I2', ?, ?, ?, 8000)"),
         {U("지출"), U("식대"), U("인")});
    TfrmCashItem items;
    items.show();
    // Tab 0 lists the income items and tab 1 the expense items, so one of the two rows shows at a
    // time.
    ASSERT_EQ(items.fqrCashItem->RecordCount(), 1);
    EXPECT_EQ(items.fqrCashItem->AsString(QStringLiteral("CASHITEM")), U("매출"));
    items.tcItem->setCurrentIndex(1);
    ASSERT_EQ(items.fqrCashItem->RecordCount(), 1);
    EXPECT_EQ(items.fqrCashItem->AsString(QStringLiteral("CASHITEM")), U("식대"));

    // A new expense item: an empty name keeps the row open; Enter in the unit saves.
    items.sbAppendClick();
    items.sbSaveClick();
    EXPECT_EQ(items.fqrCashItem->GetState(), SqlDataSet::State::Insert);
    items.dbeCashItem->setText(U("교통비"));
    items.DBEdit1->setText(U("회"));
    QTest::keyClick(items.DBEdit1, Qt::Key_Return);
    EXPECT_EQ(items.fqrCashItem->GetState(), SqlDataSet::State::Browse);
    // The kind was not typed; it comes from the tab that was open when the row was added.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT INOUT FROM CASHITEM WHERE CASHITEM = ?"), {U("교통비")}).toString(), U("지출"));

    // The delete asks first; no keeps the item.
    ASSERT_TRUE(items.fqrCashItem->Locate(QStringLiteral("OID"), QStringLiteral("I2")));
    answer = false;
    items.sbDeleteClick();
    EXPECT_EQ(questions.size(), 1);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CASHITEM WHERE OID = 'I2'")).toInt(), 1);

    // Copies the current row into the Chosen fields, where the entry dialog picks them up. The
    // refused delete has left the cursor on I2.
    items.sbSelectClick();
    EXPECT_EQ(items.ItemChosen, 1);
    EXPECT_EQ(items.ChosenName, U("식대"));
    EXPECT_EQ(items.ChosenUnit, U("인"));
    EXPECT_EQ(items.ChosenPrice, 8000.0);

    // Deleting an item leaves the entries that carry its name.
    TfrmCashItem again;
    again.tcItem->setCurrentIndex(1);
    ASSERT_TRUE(again.fqrCashItem->Locate(QStringLiteral("OID"), QStringLiteral("I2")));
    answer = true;
    again.sbDeleteClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CASHITEM WHERE OID = 'I2'")).toInt(), 0);
    // An entry stores the item's name and no link to the item list, so A02 and A07 keep it after
    // the item is gone.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CASH WHERE CASHITEM = ?"), {U("식대")}).toInt(), 2);
}

// ---------------------------------------------------------------------------------------
// The window.

TEST_F(CashTest, WindowRightsStartDateAndItemCombo)
{
    Exec(QStringLiteral("INSERT INTO CASHITEM (OID, INOUT, CASHITEM) VALUES ('I1', ?, ?)"), {U("수입"), U("매출")});
    Exec(QStringLiteral("INSERT INTO CASHITEM (OID, INOUT, CASHITEM) VALUES ('I2', ?, ?)"), {U("지출"), U("식대")});
    dm->UserSettings.seek_cash_startdate = QStringLiteral("2024-01-01");
    // The window takes its start date from the stored settings, so the date has to be saved before
    // the window is made.
    SaveSeekStartDates(dm->UserSettings);
    dm->UserSettings.DUTY = 0;
    dm->UserSettings.DELETEOK = 0;
    {
        TfrmCash window;
        window.resize(1000, 600);
        window.show();
        EXPECT_FALSE(window.bcmdExcel->isVisible());
        EXPECT_FALSE(window.bcmdDelete->isVisible());
        EXPECT_EQ(window.dtpStart->date(), QDate(2024, 1, 1));
        EXPECT_EQ(window.dtpEnd->date(), QDate::currentDate());
        EXPECT_EQ(window.DataSet()->RecordCount(), 10);
        // Two items and one more entry in front of them. With income unticked the first entry
        // stays and the expense item moves to place 1.
        EXPECT_EQ(window.cbItems->count(), 3);
        window.cbIn->setChecked(false);
        window.FillItemCombo();
        EXPECT_EQ(window.cbItems->count(), 2);
        EXPECT_EQ(window.cbItems->itemText(1), U("식대"));
        // Without the delete right the delete does nothing, even when asked directly.
        answer = true;
        // Hiding the button isn't the only guard: the handler checks the right itself. The
        // question would be answered with yes here, so the ten rows remain because of the right
        // alone.
        window.bcmdDeleteClick();
        EXPECT_EQ(Scalar(QStringLiteral("SELECT COUNT(*) FROM CASH")).toInt(), 10);
        window.dtpStart->setDate(QDate(2024, 2, 1));
        window.close();
    }
    // Closing the window stored the changed start date. It is loaded again here, so the check sees
    // the stored value.
    LoadSeekStartDates(dm->UserSettings);
    EXPECT_EQ(dm->UserSettings.seek_cash_startdate, QStringLiteral("2024-02-01"));
}

TEST_F(CashTest, PrintTakesTheListAndTheLayoutChoice)
{
    dm->UserSettings.seek_cash_startdate = QStringLiteral("2024-01-01");
    SaveSeekStartDates(dm->UserSettings);
    TfrmCash window;
    window.show();
    int previews = 0;
    window.previewReport = [&](TCashReport &) { ++previews; };
    // First the user turns the layout choice down, and no preview may follow. The checks inside
    // pin the choices the dialog opens with.
    window.runPrintMode = [](TfrmPrn_cash_mode &mode) {
        EXPECT_TRUE(mode.cbSum->isChecked());
        EXPECT_FALSE(mode.cbNewpage->isChecked());
        return false;
    };
    window.bcmdPrintClick();
    EXPECT_EQ(previews, 0);
    window.runPrintMode = [](TfrmPrn_cash_mode &) { return true; };
    window.bcmdPrintClick();
    EXPECT_EQ(previews, 1);
    // The rows for the print are built from the listed data set. The month is cut from the entry's
    // date and serves as its own field, and the amounts are already texts with separators.
    const std::vector<CashRecord> rows = cash::CashPrintRows(*window.DataSet());
    ASSERT_EQ(rows.size(), 10u);
    EXPECT_EQ(rows.front().Yearmonth, QStringLiteral("2024-01"));
    EXPECT_EQ(rows.back().INMONEY, QStringLiteral("3,000,000,000"));
}

TEST_F(CashTest, WindowEntryThroughTheDialogUpdatesListAndSums)
{
    dm->UserSettings.seek_cash_startdate = QStringLiteral("2024-01-01");
    SaveSeekStartDates(dm->UserSettings);
    TfrmCash window;
    window.show();
    const QString before = window.labInsum->text();
    window.runEntryDialog = [](TfrmCashEdit &d) {
        EXPECT_EQ(d.InoutFlag, 0);
        EXPECT_TRUE(d.sbSeekuser->isVisibleTo(&d));
        d.dbeItem->setText(U("매출"));
        // setText alone doesn't count as typing. The signal is sent by hand, so that the dialog
        // takes the amount over as it would from a user.
        d.rxdbcInMoney->setText(QStringLiteral("1000"));
        Q_EMIT d.rxdbcInMoney->textEdited(QStringLiteral("1000"));
        EXPECT_TRUE(d.bcmdSaveClick());
    };
    window.bcmdNewincomeClick();
    // The new entry keeps today's date and still shows, because the window's period ends today.
    EXPECT_EQ(window.DataSet()->RecordCount(), 11);
    EXPECT_NE(window.labInsum->text(), before);
    EXPECT_EQ(cash::ParseWon(window.labInsum->text()), cash::ParseWon(before) + 1000);
    // A dialog closed without saving leaves nothing behind.
    window.runEntryDialog = [](TfrmCashEdit &) {};
    window.bcmdNewoutgoClick();
    EXPECT_EQ(window.DataSet()->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(window.DataSet()->RecordCount(), 11);
}

// "엑셀로 저장" in both kinds, read back by the programs a bookkeeper opens the file with: an
// amount past the 24 bits of a single-precision number keeps every won (the balance too, which
// the grid hides), and a text of digits keeps its leading 0.
TEST_F(CashTest, ExportsKeepEveryAmountToTheWonAndEveryTextWhole)
{
    // The amounts are chosen so that single precision would change them. Past 2^24 = 16777216 it
    // can't hold odd numbers: 16777217 would become 16777216 and 17385431 would become 17385432.
    // The balance lies where the steps are 16 wide and would become 140842224.
    Exec(QStringLiteral("INSERT INTO CASH (OID, INOUTDAY, INOUT, CASH, CASHITEM, DOC, NAME, OFFICE, INMONEY, "
                        "OUTMONEY, BALANCE, PRICE, EA) VALUES ('B01', '2024-02-15', ?, ?, ?, '01012345678', ?, '', "
                        "17385431, 0, 140842220, 16777217, 1)"),
         {U("수입"), U("현금"), U("매출"), U("김철수")});
    dm->UserSettings.seek_cash_startdate = QStringLiteral("2024-01-01");
    SaveSeekStartDates(dm->UserSettings);
    TfrmCash window;
    window.resize(1000, 600);
    window.show();
    ASSERT_EQ(window.DataSet()->RecordCount(), 11);
    // Keeps the finished file from being opened on the desktop, and the next line answers the
    // folder question with the test folder. Both hooks belong to the class and not to one dialog,
    // so they are taken out again at the end of the test.
    TfrmDataToExcel::SetFileOpener([](const QString &) { return true; });
    TfrmDataToExcel::SetFolderChooser([&](QWidget *, const QString &) { return folder->Path(); });
    const struct
    {
        const char *what;
        bool html;
        const char *file, *infilter;
    } cases[] = {{"worksheet", false, "excel_temp.xls", ""}, {"html page", true, "excel_temp.htm", "HTML (StarCalc)"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        // A file left from an earlier run would make the check for its existence pass without an
        // export.
        QFile::remove(folder->File(QString::fromLatin1(c.file)));
        // The click on the export button doesn't return while the modal dialog is open, so the
        // dialog has to be operated from inside its own event loop. The timer is therefore set
        // before the click.
        QTimer::singleShot(0, [&] {
            if (!QTest::qWaitFor([] { return QApplication::activeModalWidget() != nullptr; }, 5000))
                return;
            auto *dialog = qobject_cast<TfrmDataToExcel *>(QApplication::activeModalWidget());
            if (!dialog) {
                // Some other modal window came up. It is closed, so that the click below can
                // return and the test fails on the missing file instead of hanging.
                QApplication::activeModalWidget()->close();
                return;
            }
            (c.html ? dialog->rbHtml : dialog->rbExcel)->setChecked(true);
            QTest::mouseClick(dialog->sbPhoto_path_option, Qt::LeftButton);
            QTest::mouseClick(dialog->bcmdOk, Qt::LeftButton);
        });
        QTest::mouseClick(window.bcmdExcel, Qt::LeftButton);
        const QString file = folder->File(QString::fromLatin1(c.file));
        ASSERT_TRUE(QFile::exists(file));
        QList<std::pair<const char *, QList<QStringList>>> readings;
        // xlrd reads just the worksheet, LibreOffice both kinds. A reader that isn't installed is
        // left out.
        if (!c.html && XlrdInstalled()) {
            QString error;
            readings.append({"xlrd", XlrdCells(file, &error)});
            EXPECT_TRUE(error.isEmpty()) << error.toStdString();
        }
        if (LibreOfficeInstalled())
            readings.append({"LibreOffice", LibreOfficeCells(file, QLatin1String(c.infilter), folder->Path())});
        for (const auto &[reader, rows] : readings) {
            SCOPED_TRACE(reader);
            // The field names head the columns; the entry is found by its text.
            QStringList header;
            for (const QStringList &r : rows)
                if (r.contains(QStringLiteral("INMONEY"))) {
                    header = r;
                    break;
                }
            ASSERT_FALSE(header.isEmpty());
            // Finds a value by the name of its column, so the order of the columns doesn't matter.
            // For an unknown field the index is -1, and value() then gives an empty text instead
            // of failing.
            const auto cell = [&](const QStringList &row, const char *field) {
                return row.value(int(header.indexOf(QLatin1String(field))));
            };
            QStringList entry;
            // The name alone isn't enough, since A01 and A10 carry it too; the date decides.
            for (const QStringList &r : rows)
                if (cell(r, "NAME") == U("김철수") && cell(r, "INOUTDAY") == QStringLiteral("2024-02-15"))
                    entry = r;
            ASSERT_FALSE(entry.isEmpty());
            EXPECT_EQ(cell(entry, "DOC"), QStringLiteral("01012345678"));
            EXPECT_EQ(cell(entry, "INMONEY"), QStringLiteral("17385431"));
            EXPECT_EQ(cell(entry, "BALANCE"), QStringLiteral("140842220"));
            EXPECT_EQ(cell(entry, "PRICE"), QStringLiteral("16777217"));
            // The ten entries of the fixture come whole as well: three thousand million won.
            bool large = false;
            for (const QStringList &r : rows)
                large = large || cell(r, "INMONEY") == QStringLiteral("3000000000");
            EXPECT_TRUE(large);
        }
    }
    TfrmDataToExcel::SetFileOpener({});
    TfrmDataToExcel::SetFolderChooser({});
}

// ---------------------------------------------------------------------------------------
// The record editor's cash page.

class CashPageTest : public CashTest
{
protected:
    // The contact's data set has to stand on the row of C1 before it is attached, because the page
    // takes the contact from it. EditorShown then tells the page that the editor is open, as the
    // editor would.
    void SetUp() override
    {
        CashTest::SetUp();
        Exec(QStringLiteral("INSERT INTO ADDR (OID, NAME, OFFICE) VALUES ('C1', ?, ?)"), {U("김철수"), U("가나상사")});
        contact = std::make_unique<SqlDataSet>(dm->fdbAddr, dm->fdbAddr_update, QStringLiteral("ADDR"));
        contact->SetSelectSql(QStringLiteral("SELECT * FROM ADDR WHERE OID = ?"), {QStringLiteral("C1")});
        ASSERT_TRUE(contact->Open());
        page = std::make_unique<TCashPage>();
        page->AttachContact(contact.get());
        page->EditorShown();
    }
    // The page uses the contact's data set without owning it, so the page goes first.
    void TearDown() override
    {
        page.reset();
        contact.reset();
        CashTest::TearDown();
    }
    std::unique_ptr<SqlDataSet> contact;
    std::unique_ptr<TCashPage> page;
};

TEST_F(CashPageTest, ListsTheContactsEntriesAndAddsEntriesOfItsOwn)
{
    RegisterOfficeTools();
    ASSERT_TRUE(FindEditorPage(QStringLiteral("tsCash")));
    // Entering the page opens the list for the attached contact: A01 with 50,000 and A04 with
    // 10,000, together 60,000.
    page->EnterPage();
    SqlDataSet *ds = page->Ledger()->fqrCash;
    ASSERT_EQ(ds->RecordCount(), 2);
    EXPECT_EQ(cash::ParseWon(page->labInsum->text()), 60000);

    page->runEntryDialog = [](TfrmCashEdit &d) {
        // The button for choosing a contact is hidden here, as the entry belongs to the contact
        // being edited. In the cash window the same dialog shows it.
        EXPECT_FALSE(d.sbSeekuser->isVisibleTo(&d));
        EXPECT_EQ(d.InoutFlag, 1);
        d.dbeItem->setText(U("식대"));
        d.rxdbcOutMoney->setText(QStringLiteral("4000"));
        Q_EMIT d.rxdbcOutMoney->textEdited(QStringLiteral("4000"));
        EXPECT_TRUE(d.bcmdSaveClick());
    };
    page->bcmdOutgoClick();
    EXPECT_EQ(ds->RecordCount(), 3);
    EXPECT_EQ(cash::ParseWon(page->labOutsum->text()), 4000);
    // Nobody typed the name or the company; the page took them from the contact's row.
    EXPECT_EQ(Scalar(QStringLiteral("SELECT NAME || '/' || OFFICE FROM CASH WHERE ADDROID = 'C1' AND OUTMONEY = 4000"))
                  .toString(),
              U("김철수/가나상사"));

    // Edit through the dialog, then delete after "확인".
    ASSERT_TRUE(ds->Locate(QStringLiteral("OID"), QStringLiteral("A04")));
    // The flag is 0 because A04 is an income, so the dialog follows the kind of the row it edits.
    page->runEntryDialog = [](TfrmCashEdit &d) {
        EXPECT_EQ(d.InoutFlag, 0);
        d.dbeDoc->setText(U("자문료"));
        EXPECT_TRUE(d.bcmdSaveClick());
    };
    page->bcmdEditcashClick();
    EXPECT_EQ(Scalar(QStringLiteral("SELECT DOC FROM CASH WHERE OID = 'A04'")).toString(), U("자문료"));
    ASSERT_TRUE(ds->Locate(QStringLiteral("OID"), QStringLiteral("A04")));
    answer = true;
    page->bcmdDeletecashClick();
    // A04 took its 10,000 with it, and 50,000 from A01 remains.
    EXPECT_EQ(cash::ParseWon(page->labInsum->text()), 50000);

    // Leaving closes the list and sets the labels back to 0, so no sums of this contact remain for
    // the next one.
    page->LeavePage();
    EXPECT_FALSE(ds->IsActive());
    EXPECT_EQ(page->labInsum->text(), QStringLiteral("0"));
}

TEST_F(CashPageTest, AnUnsavedContactIsSavedFirstUnderTheNameRule)
{
    // A contact being typed without name and company is refused for both kinds.
    ASSERT_TRUE(contact->Edit());
    contact->SetValue(QStringLiteral("NAME"), QString());
    contact->SetValue(QStringLiteral("OFFICE"), QString());
    int dialogs = 0;
    page->runEntryDialog = [&](TfrmCashEdit &) { ++dialogs; };
    // Both buttons have to refuse, each with its own message, hence the clearing in every turn.
    // The contact stays in edit, so nothing typed is lost.
    for (bool expense : {false, true}) {
        messages.clear();
        expense ? page->bcmdOutgoClick() : page->bcmdIncomeClick();
        EXPECT_EQ(messages.value(0), U("둘(이름과 회사명)중에 하나는 반드시 입력되어야 합니다."));
    }
    EXPECT_EQ(dialogs, 0);
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Edit);
    // With a company it is posted, then the entry dialog opens.
    contact->SetValue(QStringLiteral("OFFICE"), U("새회사"));
    // An entry needs a contact that is stored, so the pending change is posted before the dialog
    // opens. A company without a name satisfies the rule.
    page->bcmdOutgoClick();
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(contact->GetState(), SqlDataSet::State::Browse);
    EXPECT_EQ(Scalar(QStringLiteral("SELECT OFFICE FROM ADDR WHERE OID = 'C1'")).toString(), U("새회사"));
}

TEST_F(CashPageTest, NoContactRowLeavesTheListClosedAndSumsZero)
{
    contact->Close();
    // Reopens the contact with a key that doesn't exist, so the data set is open but has no row.
    // The page then has no contact to list or to link an entry to, and the button opens no dialog.
    contact->SetSelectSql(QStringLiteral("SELECT * FROM ADDR WHERE OID = ?"), {QStringLiteral("none")});
    ASSERT_TRUE(contact->Open());
    page->EnterPage();
    EXPECT_FALSE(page->Ledger()->fqrCash->IsActive());
    EXPECT_EQ(page->labBalance->text(), QStringLiteral("0"));
    int dialogs = 0;
    page->runEntryDialog = [&](TfrmCashEdit &) { ++dialogs; };
    page->bcmdIncomeClick();
    EXPECT_EQ(dialogs, 0);
}

// ---------------------------------------------------------------------------------------

class CashScreenTest : public CashTest
{
};

TEST_F(CashScreenTest, CashBook)
{
    dm->UserSettings.seek_cash_startdate = QStringLiteral("2024-01-01");
    SaveSeekStartDates(dm->UserSettings);
    TfrmCash window;
    window.resize(1280, 640);
    window.show();
    QTableView *grid = window.rdgCash;
    ASSERT_EQ(grid->model()->rowCount(), 10);
    EXPECT_EQ(grid->model()->headerData(0, Qt::Horizontal).toString(), U("날짜"));
    // These column numbers are the window's own layout, 2 for the item and 6 for the income.
    // Moving a column in the window means changing them here.
    EXPECT_EQ(grid->model()->data(grid->model()->index(0, 2)).toString(), U("매출"));
    EXPECT_EQ(grid->model()->data(grid->model()->index(9, 6)).toString(), QStringLiteral("3,000,000,000"));
    // The five expenses of the fixture: 12,000 + 800,000 + 9,000 + 25,000 + 10,000 = 856,000.
    EXPECT_EQ(window.labOutsum->text(), QStringLiteral("856,000"));
    const QImage shot = SaveScreenshot(&window, QStringLiteral("cash_book.png"));
    EXPECT_FALSE(shot.isNull());
}

} // namespace
