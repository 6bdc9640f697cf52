// Tests of the contact row's rules: the values a new contact starts with, the clean-up every
// save makes (phones, owner and dates, the mail-label address, dates, the married flag), the
// key that follows the old key values, and the linking of earlier calls after a save. Rows
// are posted through the contact dataset into a real copy of the empty database and read
// back from the table.
#include "contacts/Uncontactrules.h"
#include "telephony/Untelephony.h"

#include "core/data/Undataset.h"

#include "ContactFixture.h"

#include <map>
#include <optional>

namespace {

// Posts contact rows through the dataset with the rules installed and reads the stored columns
// back with separate queries, so that the table and not the dataset's memory is judged. The clock
// is fixed at this moment, which makes keys and dates predictable: a key starts with 240301:153012
// and a date is 2024-03-01. A test opens the dataset on a key, calls Append or Edit, sets values
// and posts; the rules act on the new row and again on the save. Two tests also register the
// telephony to see earlier calls linked to the saved contact.
const QDateTime kNow(QDate(2024, 3, 1), QTime(15, 30, 12));

class ContactRulesTest : public ContactDatabaseTest
{
protected:
    // The clock and the change counter are set before Install, and Install comes before a test
    // opens the dataset, so the rules are in place for the first Append.
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        ds = CreateContactDataSet(Dm->fdbAddr, Dm->fdbAddr_update);
        rules.now = [] { return kNow; };
        rules.afterChange = [this] { ++afterChanges; };
        rules.Install(*ds);
    }
    void TearDown() override
    {
        // The dataset is destroyed while the rules it was given to and the database connections
        // still exist.
        ds.reset();
        // Undoes the registration made by the call-linking tests, so that the telephony does not
        // stay registered for the tests that follow.
        RegisterTelephony(nullptr);
        ContactDatabaseTest::TearDown();
    }

    // The key "none" matches no row and gives an empty, open dataset ready for Append. A failed
    // assertion here leaves this helper but not the test that called it.
    void OpenOn(const QString &oid)
    {
        ds->SetSelectSql(QStringLiteral("SELECT * FROM ADDR WHERE OID = ?"), {oid});
        ASSERT_TRUE(ds->Open()) << ds->LastError().toStdString();
    }

    // The stored value of a column of the row.
    QString Stored(const QString &oid, const QString &column)
    {
        // A column name cannot be a bound value, so it is put into the statement's text; pass
        // column names from the test's own code here.
        return Scalar(QStringLiteral("SELECT %1 FROM ADDR WHERE OID = ?").arg(column), {oid}).toString();
    }

    std::unique_ptr<SqlDataSet> ds;
    ContactRecordRules rules;
    int afterChanges = 0;
};

TEST_F(ContactRulesTest, NewRowStartsWithTheDefaultsAndTheWindowsCounter)
{
    Dm->UserSettings.is_ddname_autoadd = 1;
    Dm->UserSettings.prn_label_default = U("직장");
    Dm->UserSettings.prn_jonching_default = U("님");
    // With oidCounter set, the rules number new rows from this variable, so the test can see how
    // many keys were drawn.
    int counter = 0;
    rules.oidCounter = &counter;
    OpenOn(QStringLiteral("none"));

    ASSERT_TRUE(ds->Append());
    // Date and time of the fixed clock, then the counter in six digits: 2024-03-01 15:30:12 with
    // counter 0.
    EXPECT_EQ(ds->AsString("OID"), "240301:153012:000000");
    EXPECT_EQ(ds->AsString("USERID"), "admin");
    EXPECT_EQ(ds->AsString("OFFICEID"), "HQ");
    EXPECT_EQ(ds->AsString("DDNAME"), U("관리자"));
    EXPECT_EQ(ds->AsString("WDATE"), "2024-03-01");
    EXPECT_EQ(ds->AsString("EDATE"), "2024-03-01");
    EXPECT_EQ(ds->AsString("PRN_ADR"), U("직장"));
    EXPECT_EQ(ds->AsString("JONCHING"), U("님"));
    EXPECT_EQ(ds->AsString("BIRTHCHK"), "+");
    EXPECT_EQ(ds->AsString("MARRDCHK"), "+");
    EXPECT_EQ(ds->AsString("MARRYCHK"), "F");
    EXPECT_EQ(ds->AsInteger("EXT1M"), 0);
    EXPECT_EQ(ds->AsInteger("EXT2M"), 0);
    ds->SetValue("NAME", U("홍길동"));
    // The home label has no home address to print, so the save moves it on.
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();

    // The clock stands still, so the counter alone keeps the second key apart from the first.
    ASSERT_TRUE(ds->Append());
    EXPECT_EQ(ds->AsString("OID"), "240301:153012:000001");
    ds->Cancel();
    // Cancel does not give a number back: two Appends drew 0 and 1, and the next would draw 2.
    EXPECT_EQ(counter, 2);

    // Stored as written: empty texts as '' (not NULL), the user as owner.
    const QString oid = QStringLiteral("240301:153012:000000");
    EXPECT_EQ(Stored(oid, "NAME"), U("홍길동"));
    // In SQL a comparison with '' is not true for NULL, so a count of 1 proves that all three
    // columns hold empty texts.
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR WHERE OID = ? AND PICTURE = '' AND EXT1 = '' AND SEX = ''", {oid}).toInt(), 1);
    EXPECT_EQ(Stored(oid, "USERLV"), "5");
    // The Post counts as a change, the cancelled row does not.
    EXPECT_EQ(afterChanges, 1);
}

TEST_F(ContactRulesTest, PersonInChargeIsLeftEmptyUnlessTheSettingAsks)
{
    Dm->UserSettings.is_ddname_autoadd = 0;
    OpenOn(QStringLiteral("none"));
    ASSERT_TRUE(ds->Append());
    // The user has a name in the settings, so the empty field comes from the switch and not from a
    // missing name.
    EXPECT_EQ(ds->AsString("DDNAME"), "");
    ds->Cancel();
}

// The label address and the honorific of a new contact come from the settings file as
// stored: a missing key gives the defaults, a key the user emptied gives an empty value.
TEST_F(ContactRulesTest, NewRowTakesLabelAndHonorificFromTheSettingsAsStored)
{
    const struct
    {
        const char *what;
        // An engaged optional with an empty text writes the key without a value; nullopt leaves
        // the key out of the file.
        std::optional<QString> label, honorific; // nothing: the key is not in the file
        QString expectLabel, expectHonorific;
    } cases[] = {
        {"keys missing", std::nullopt, std::nullopt, U("집"), U("귀하")},
        {"keys stored empty", QString(""), QString(""), "", ""},
        {"keys with values", U("직장"), U("님"), U("직장"), U("님")},
        {"label empty, honorific set", QString(""), U("선생님"), "", U("선생님")},
    };
    for (const auto &c : cases) {
        const QString file = folder->File(QStringLiteral("system/Tarnwick.ini"));
        // The file is written anew for each case, as a key left by the case before would hide the
        // "missing" state.
        folder->WriteFile(QStringLiteral("system/Tarnwick.ini"), "[USER_INFO]\r\nbackup_days=7\r\n");
        TIniFile ini(file);
        if (c.label)
            ini.WriteString("USER_INFO", "prn_label_default", *c.label);
        if (c.honorific)
            ini.WriteString("USER_INFO", "prn_jonching_default", *c.honorific);
        // The settings are loaded after the keys are written and before Append, which takes the
        // new row's values from the loaded settings.
        LoadUserSettings(Dm->UserSettings);
        OpenOn(QStringLiteral("none"));
        ASSERT_TRUE(ds->Append()) << c.what;
        EXPECT_EQ(ds->AsString("PRN_ADR"), c.expectLabel) << c.what;
        EXPECT_EQ(ds->AsString("JONCHING"), c.expectHonorific) << c.what;
        // The row is dropped unsaved, so the next case opens the dataset without a pending insert.
        ds->Cancel();
    }
}

TEST(ContactOid, CounterRunsFromZeroAndWrapsAtAMillion)
{
    int counter = 0;
    EXPECT_EQ(NextContactOid(counter, kNow), "240301:153012:000000");
    EXPECT_EQ(NextContactOid(counter, kNow), "240301:153012:000001");
    // The largest number that fits six digits is still used; the one after it starts again at
    // zero. Within one second a key therefore repeats after a million draws.
    counter = 999999;
    EXPECT_EQ(NextContactOid(counter, kNow), "240301:153012:999999");
    EXPECT_EQ(NextContactOid(counter, kNow), "240301:153012:000000");
}

// Each case posts a new row with the given values and compares what the table then holds.
struct SaveCase
{
    const char *what;
    // Goes into is_tel_autoform: 1 stores phones in the office layout, 0 leaves them as typed.
    int autoform;
    // A map is walked in the order of its field names, so BIRTHCHK is set before BIRTHDAY however
    // the case lists them.
    std::map<QString, QString> input;
    // Columns that are not named here are not compared.
    std::map<QString, QString> stored;
};

// GoogleTest calls this for failure messages; without it the case would be printed as raw bytes.
void PrintTo(const SaveCase &c, std::ostream *os)
{
    *os << c.what;
}

// The fixture already derives from GoogleTest's Test, so the parameter comes through
// WithParamInterface; TestWithParam would bring in a second Test base.
class ContactSaveRulesTest : public ContactRulesTest, public ::testing::WithParamInterface<SaveCase>
{
};

TEST_P(ContactSaveRulesTest, StoresTheCleanedRow)
{
    const SaveCase &c = GetParam();
    Dm->UserSettings.is_tel_autoform = c.autoform;
    OpenOn(QStringLiteral("none"));
    ASSERT_TRUE(ds->Append());
    // The key can be read before the post because the table has no other contact; a taken key
    // would be replaced during the save.
    const QString oid = ds->AsString("OID");
    ds->SetValue("NAME", U("김철수"));
    for (const auto &[field, value] : c.input)
        ASSERT_TRUE(ds->SetValue(field, value)) << field.toStdString();
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    for (const auto &[field, value] : c.stored)
        EXPECT_EQ(Stored(oid, field), value) << c.what << ": " << field.toStdString();
}

// In the office layout the TEL and FAX numbers here are padded on the left to fourteen characters:
// "02-123-4567" becomes "  02) 123-4567" and "1588-1234" gets five blanks, while the mobile number
// has no padding. Dates accept '-', '/' and '.', gain leading zeros, and become empty when they
// are no date. MARRYCHK follows the cleaned MARRYDAY, whatever was set. An address of blanks
// counts as empty, so the label moves to the other address, or to "No" when neither is filled.
INSTANTIATE_TEST_SUITE_P(
    Rules, ContactSaveRulesTest,
    ::testing::Values(
        SaveCase{"phones in the office layout", 1,
                 {{"HPHONE", "010-1234-5678"}, {"TEL1", "02-123-4567"}, {"TEL2", "0212345678"},
                  {"TEL3", "1588-1234"}, {"FAX2", "031-123-4567"}},
                 {{"HPHONE", "010)1234-5678"}, {"TEL1", "  02) 123-4567"}, {"TEL2", "  02)1234-5678"},
                  {"TEL3", "     1588-1234"}, {"FAX2", " 031) 123-4567"}}},
        SaveCase{"phones as typed without the layout", 0,
                 {{"HPHONE", "010-1234-5678"}, {"TEL1", "02 123 4567"}},
                 {{"HPHONE", "010-1234-5678"}, {"TEL1", "02 123 4567"}}},
        SaveCase{"a birthday is normalised, its calendar mark untouched", 1,
                 {{"BIRTHDAY", "1975-3-8"}, {"BIRTHCHK", "-"}},
                 {{"BIRTHDAY", "1975-03-08"}, {"BIRTHCHK", "-"}}},
        SaveCase{"a birthday of letters is cleared", 1, {{"BIRTHDAY", U("생일모름")}}, {{"BIRTHDAY", ""}}},
        SaveCase{"a month-day stays a month-day", 1, {{"BIRTHDAY", "12/25"}}, {{"BIRTHDAY", "12-25"}}},
        SaveCase{"a valid wedding day marks the contact married", 1,
                 {{"MARRYDAY", "2001.5.20"}, {"MARRYCHK", "F"}},
                 {{"MARRYDAY", "2001-05-20"}, {"MARRYCHK", "T"}}},
        SaveCase{"an empty wedding day clears the mark", 1, {{"MARRYDAY", ""}, {"MARRYCHK", "T"}},
                 {{"MARRYDAY", ""}, {"MARRYCHK", "F"}}},
        SaveCase{"an impossible wedding day is cleared", 1, {{"MARRYDAY", "2001-13-40"}, {"MARRYCHK", "T"}},
                 {{"MARRYDAY", ""}, {"MARRYCHK", "F"}}},
        SaveCase{"user dates follow the same rule", 1, {{"EXT1", "2024/1/5"}, {"EXT2", "tomorrow"}},
                 {{"EXT1", "2024-01-05"}, {"EXT2", ""}}},
        SaveCase{"home label without a home address goes to the company", 1,
                 {{"PRN_ADR", U("집")}, {"ADD11", ""}, {"ADD21", U("서울시 중구 세종대로 1")}},
                 {{"PRN_ADR", U("직장")}}},
        SaveCase{"company label without a company address goes home", 1,
                 {{"PRN_ADR", U("직장")}, {"ADD11", U("부산시 해운대구 우동 1")}, {"ADD21", "  "}},
                 {{"PRN_ADR", U("집")}}},
        SaveCase{"no address at all", 1, {{"PRN_ADR", U("직장")}, {"ADD11", ""}, {"ADD21", ""}},
                 {{"PRN_ADR", "No"}}},
        SaveCase{"a label with both addresses stays", 1,
                 {{"PRN_ADR", U("집")}, {"ADD11", U("서울")}, {"ADD21", U("부산")}}, {{"PRN_ADR", U("집")}}},
        SaveCase{"no label stays no label", 1, {{"PRN_ADR", "No"}, {"ADD11", U("서울")}, {"ADD21", U("부산")}},
                 {{"PRN_ADR", "No"}}}),
    NameFromWhat{});

TEST_F(ContactRulesTest, AToggleOnAnOldRowRenewsOwnerAndDateAndKeepsTheRest)
{
    // The row belongs to another user and office and fills columns that the rules have no business
    // with, so the test can tell renewed columns from kept ones.
    Exec(QStringLiteral("INSERT INTO ADDR (OID, USERID, OFFICEID, USERLV, NAME, SELEC, EDATE, WDATE, CUSTOID, "
                        "CUSTREG, CASHPOINT, EMAILSEL, MEMO) VALUES ('230105:090000:000003', 'kim', 'BRANCH2', '1', ?, "
                        "'  ', '2023-01-05', '2023-01-05', 'C-77', 'R1', 12.5, 'x', ?)"),
         {U("이영희"), U("메모 첫 줄\n둘째 줄")});
    OpenOn(QStringLiteral("230105:090000:000003"));
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("SELEC", U("☞"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();

    const QString oid = QStringLiteral("230105:090000:000003");
    EXPECT_EQ(Stored(oid, "SELEC"), U("☞"));
    EXPECT_EQ(Stored(oid, "EDATE"), "2024-03-01");
    // The creation date stays at 2023-01-05 although the change date just above moved to the day
    // of the save.
    EXPECT_EQ(Stored(oid, "WDATE"), "2023-01-05");
    EXPECT_EQ(Stored(oid, "USERID"), "admin");
    EXPECT_EQ(Stored(oid, "OFFICEID"), "HQ");
    EXPECT_EQ(Stored(oid, "USERLV"), "5");
    EXPECT_EQ(Stored(oid, "CUSTOID"), "C-77");
    EXPECT_EQ(Stored(oid, "CUSTREG"), "R1");
    EXPECT_DOUBLE_EQ(Scalar("SELECT CASHPOINT FROM ADDR WHERE OID = ?", {oid}).toDouble(), 12.5);
    EXPECT_EQ(Stored(oid, "EMAILSEL"), "x");
    EXPECT_EQ(Stored(oid, "MEMO"), U("메모 첫 줄\n둘째 줄"));

    // The next save finds the row by its new owner.
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("SELEC", QStringLiteral("  "));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(Stored(oid, "SELEC"), "  ");
}

TEST_F(ContactRulesTest, ASaveDoesNotOverwriteARowAnotherUserTookMeanwhile)
{
    AddContact(QStringLiteral("240101:100000:000001"), U("박민수"));
    OpenOn(QStringLiteral("240101:100000:000001"));
    // Changes the row behind the dataset, which read it with the owner 'admin'. The save looks for
    // that old owner, matches nothing and has to report failure.
    Exec(QStringLiteral("UPDATE ADDR SET USERID = 'lee', NAME = ? WHERE OID = '240101:100000:000001'"), {U("박민수(수정)")});
    ASSERT_TRUE(ds->Edit());
    ds->SetValue("NAME", U("덮어쓰기"));
    EXPECT_FALSE(ds->Post());
    EXPECT_EQ(Stored("240101:100000:000001", "NAME"), U("박민수(수정)"));
}

TEST_F(ContactRulesTest, SaveAndDeleteClearThePendingCallerLink)
{
    AddContact(QStringLiteral("240101:100000:000001"), U("박민수"));
    OpenOn(QStringLiteral("240101:100000:000001"));
    Dm->PendingCallerLink.OID = QStringLiteral("x");
    Dm->PendingCallerLink.TELNO = QStringLiteral("01012345678");
    ASSERT_TRUE(ds->Edit());
    // No field was changed, yet the Post counts as a save: it clears the link and runs
    // afterChange.
    ASSERT_TRUE(ds->Post());
    EXPECT_TRUE(Dm->PendingCallerLink.OID.isEmpty());
    EXPECT_TRUE(Dm->PendingCallerLink.TELNO.isEmpty());
    EXPECT_EQ(afterChanges, 1);

    // Filled again because the save has just cleared it; the delete must clear it on its own.
    Dm->PendingCallerLink.TELNO = QStringLiteral("01012345678");
    ASSERT_TRUE(ds->Delete());
    EXPECT_TRUE(Dm->PendingCallerLink.TELNO.isEmpty());
    EXPECT_EQ(afterChanges, 2);
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM ADDR").toInt(), 0);
}

TEST_F(ContactRulesTest, SavingAContactLinksItsEarlierCallsInTheStoredPhoneLayout)
{
    // The link goes through the registered telephony, so it is registered and autorun is set
    // before the save.
    RegisterTelephonySubsystem();
    Dm->CtiSettings.autorun = 1;
    // The call log keeps numbers in the office layout, trimmed, as the save does.
    AddCall(QStringLiteral("c1"), QStringLiteral("010)1234-5678"));
    AddCall(QStringLiteral("c2"), QStringLiteral("02) 123-4567"));
    // A number the contact does not have; this call must stay without an owner.
    AddCall(QStringLiteral("c3"), QStringLiteral("031) 555-0000"));
    OpenOn(QStringLiteral("none"));
    ASSERT_TRUE(ds->Append());
    // The apostrophe must reach the call log unchanged, so the name cannot end a quoted text in
    // the linking statement.
    ds->SetValue("NAME", U("오'말리"));
    ds->SetValue("OFFICE", U("한국상사"));
    ds->SetValue("HPHONE", QStringLiteral("01012345678"));
    // The save stores this as "  02) 123-4567", while the log has "02) 123-4567". The match with
    // c2 therefore works on the trimmed number; c1 matches through HPHONE in the same way.
    ds->SetValue("TEL1", QStringLiteral("02-123-4567"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    const QString oid = ds->AsString("OID");

    EXPECT_EQ(CallOwner("c1"), oid);
    EXPECT_EQ(CallOwner("c2"), oid);
    EXPECT_EQ(CallOwner("c3"), "");
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE OID = 'c1'").toString(), U("오'말리"));
    EXPECT_EQ(Scalar("SELECT OFFICE FROM CTI WHERE OID = 'c1'").toString(), U("한국상사"));
}

TEST_F(ContactRulesTest, ANewRowWhoseKeyIsTakenGetsAnotherAndTheCallsFollowIt)
{
    RegisterTelephonySubsystem();
    Dm->CtiSettings.autorun = 1;
    // Another PC created a contact in the same second with the same six digits.
    AddContact(QStringLiteral("240301:153012:000000"), U("다른사람"));
    AddCall(QStringLiteral("c1"), QStringLiteral("010)9999-8888"));
    OpenOn(QStringLiteral("none"));
    ASSERT_TRUE(ds->Append());
    ds->SetValue("NAME", U("새고객"));
    ds->SetValue("HPHONE", QStringLiteral("010-9999-8888"));
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    // The key is read after the Post, because the save may replace the one that Append gave.
    const QString oid = ds->AsString("OID");

    EXPECT_NE(oid, "240301:153012:000000");
    EXPECT_EQ(Stored(oid, "NAME"), U("새고객"));
    EXPECT_EQ(Stored("240301:153012:000000", "NAME"), U("다른사람"));
    // The link carries the final key; with the key from Append the call would belong to the other
    // contact.
    EXPECT_EQ(CallOwner("c1"), oid);
}

TEST(ContactRuleHelpers, AddressLabelAndDates)
{
    // The arguments are label, home address, company address. The home label has no address here
    // and the company has one, so the label moves there.
    EXPECT_EQ(FixAddressLabel(U("집"), "", U("회사")), U("직장"));
    EXPECT_EQ(FixAddressLabel("", "", ""), "No");
    EXPECT_EQ(FixAddressLabel(U("직장"), U("집"), ""), U("집"));
    // A label that is neither home, company nor empty is kept, even when one address is missing.
    EXPECT_EQ(FixAddressLabel(U("기타"), "", U("회사")), U("기타"));
    EXPECT_EQ(CheckedDateText(""), "");
    // Eight digits without separators are read as year, month and day.
    EXPECT_EQ(CheckedDateText("19750308"), "1975-03-08");
}

} // namespace

namespace {

TEST_F(ContactRulesTest, AFormsOwnHooksDoNotSwitchTheRulesOff)
{
    int counter = 0;
    rules.oidCounter = &counter;
    OpenOn(QStringLiteral("none"));
    // A form sets every hook for its own needs.
    int formPosts = 0;
    // These assignments come after Install, so they would replace the rules if the rules used the
    // same hooks.
    ds->OnNewRecord = [](SqlDataSet &) {};
    // Counts the call and returns true, which lets the post go on; false would stop it.
    ds->BeforePost = [&](SqlDataSet &) { return ++formPosts > 0; };
    ds->AfterPost = [](SqlDataSet &) {};
    ASSERT_TRUE(ds->Append());
    EXPECT_EQ(ds->AsString("OID"), "240301:153012:000000");
    ds->SetValue("NAME", U("홍길동"));
    ds->SetValue("HPHONE", "01012345678");
    // The rules write the change date after the form's value is set, so the old date must not
    // reach the table.
    ds->SetValue("EDATE", "1999-01-01");
    ASSERT_TRUE(ds->Post()) << ds->LastError().toStdString();
    EXPECT_EQ(formPosts, 1);
    const QString oid = QStringLiteral("240301:153012:000000");
    EXPECT_EQ(Stored(oid, "EDATE"), "2024-03-01");
    EXPECT_EQ(Stored(oid, "USERLV"), "5");
    // The form's empty AfterPost does not keep afterChange from running.
    EXPECT_EQ(afterChanges, 1);
}

} // namespace
