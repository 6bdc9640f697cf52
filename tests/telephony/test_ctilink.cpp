// Tests of linking earlier calls to a contact: which numbers take part, and what the call log
// of a real copy of the empty database holds afterwards (rows of the contact's numbers that
// belonged to nobody are given the contact; others stay as they were).
#include "telephony/Untelephony.h"
#include "telephony/calllog/Unctilink.h"

#include "../contacts/ContactFixture.h"
#include "core/services/Telephony.h"

namespace {

// ---------------------------------------------------------------- the statement

struct NumbersCase
{
    const char *what;
    QStringList numbers;
    QVariantList patterns; // the LIKE values, in order
};

void PrintTo(const NumbersCase &c, std::ostream *os)
{
    *os << c.what;
}

class CallLinkNumbers : public ::testing::TestWithParam<NumbersCase>
{
};

TEST_P(CallLinkNumbers, OnlyNumbersLongerThanSevenCharactersTakePart)
{
    const NumbersCase &c = GetParam();
    const CallLinkStatement st = BuildCallLinkStatement("oid", "name", "office", c.numbers);
    if (c.patterns.isEmpty()) {
        EXPECT_TRUE(st.sql.isEmpty()) << c.what;
        return;
    }
    EXPECT_EQ(st.values.mid(3), c.patterns) << c.what;
    EXPECT_EQ(st.sql.count(QStringLiteral("TELNO LIKE ?")), c.patterns.size()) << c.what;
    // The empty-contact test covers every number, not only the first.
    EXPECT_TRUE(st.sql.contains(QStringLiteral("WHERE ADDROID = '' AND (")));
    EXPECT_TRUE(st.sql.endsWith(QLatin1Char(')')));
}

INSTANTIATE_TEST_SUITE_P(
    Statement, CallLinkNumbers,
    ::testing::Values(
        NumbersCase{"mobile and a 7-character number", {"010)1234-5678", "1234567", "", "", ""}, {"%010)1234-5678%"}},
        NumbersCase{"all empty, as a contact without phones", {"", "", "", "", ""}, {}},
        NumbersCase{"blanks around a laid-out number are trimmed", {"  02) 123-4567", "", "", "", ""}, {"%02) 123-4567%"}},
        NumbersCase{"8 characters take part", {"", "12345678", "", "", ""}, {"%12345678%"}},
        NumbersCase{"blanks do not count toward the length", {"   1234567   ", "", "", "", ""}, {}},
        NumbersCase{"at most five numbers", {"", "", "", "", "", "010)1111-2222"}, {}},
        NumbersCase{"several numbers", {"010)1234-5678", "  02)1234-5678", "", " 031) 123-4567", ""},
                    {"%010)1234-5678%", "%02)1234-5678%", "%031) 123-4567%"}}),
    NameFromWhat{});

TEST(CallLinkStatementValues, ContactValuesAreBoundAndCutToTheColumns)
{
    const QString longName = QString(30, QChar(0xD55C)); // 60 CP949 bytes
    const CallLinkStatement st = BuildCallLinkStatement("240301:153012:000000", longName, "O'Reilly & Co", {"010)1234-5678"});
    ASSERT_EQ(st.values.size(), 4);
    EXPECT_EQ(st.values[0].toString(), "240301:153012:000000");
    EXPECT_EQ(st.values[1].toString(), QString(20, QChar(0xD55C)));
    EXPECT_EQ(st.values[2].toString(), "O'Reilly & Co");
    EXPECT_FALSE(st.sql.contains(QLatin1Char('\'') + QStringLiteral("O")));
}

// ---------------------------------------------------------------- on the database

class CallLinkTest : public ContactDatabaseTest
{
protected:
    void SetUp() override
    {
        ContactDatabaseTest::SetUp();
        RegisterTelephonySubsystem();
        Dm->CtiSettings.autorun = 1;
        AddCall("c-mobile", "010)1234-5678");
        AddCall("c-mobile-owned", "010)1234-5678", "240101:000000:000009");
        AddCall("c-home", "02)555-1234");
        AddCall("c-other", "031)999-0000");
        AddCall("c-extension", "1234567");
        AddCall("c-empty", "");
    }
    void TearDown() override
    {
        RegisterTelephony(nullptr);
        ContactDatabaseTest::TearDown();
    }
    void Link(const QString &name, const QString &office, const QStringList &numbers)
    {
        Telephony().LinkCallsToCustomer("240301:153012:000000", name, office, numbers);
    }
};

TEST_F(CallLinkTest, LinksTheUnownedCallsOfTheNumbersOnly)
{
    Link(U("홍길동"), U("한국상사"), {"010)1234-5678", "02)555-1234", "", "", ""});
    EXPECT_EQ(CallOwner("c-mobile"), "240301:153012:000000");
    EXPECT_EQ(CallOwner("c-home"), "240301:153012:000000");
    EXPECT_EQ(CallOwner("c-mobile-owned"), "240101:000000:000009");
    EXPECT_EQ(CallOwner("c-other"), "");
    EXPECT_EQ(CallOwner("c-extension"), "");
    EXPECT_EQ(CallOwner("c-empty"), "");
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE OID = 'c-mobile'").toString(), U("홍길동"));
    EXPECT_EQ(Scalar("SELECT OFFICE FROM CTI WHERE OID = 'c-home'").toString(), U("한국상사"));
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE OID = 'c-mobile-owned'").toString(), U("미확인"));
}

TEST_F(CallLinkTest, EmptyAndShortNumbersNeverLinkEveryCall)
{
    // The contact list passes an empty fifth number; a contact with only an extension-like
    // number links nothing.
    Link(U("홍길동"), "", {"", "1234567", "", "", ""});
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CTI WHERE ADDROID = ''").toInt(), 5);
}

TEST_F(CallLinkTest, ANameOrCompanyWithAnApostropheStillLinks)
{
    Link(U("O'Brien"), U("Kim's 상사"), {"010)1234-5678", "", "", "", ""});
    EXPECT_EQ(CallOwner("c-mobile"), "240301:153012:000000");
    EXPECT_EQ(Scalar("SELECT NAME FROM CTI WHERE OID = 'c-mobile'").toString(), "O'Brien");
    EXPECT_EQ(Scalar("SELECT OFFICE FROM CTI WHERE OID = 'c-mobile'").toString(), U("Kim's 상사"));
    EXPECT_EQ(Scalar("SELECT COUNT(*) FROM CTI").toInt(), 6);
}

TEST_F(CallLinkTest, NothingWhenTheLinkIsNotSetToRunOrTheDatabaseIsGone)
{
    Dm->CtiSettings.autorun = 0;
    Link(U("홍길동"), "", {"010)1234-5678"});
    EXPECT_EQ(CallOwner("c-mobile"), "");

    Dm->CtiSettings.autorun = 1;
    Dm->DisconnectDatabase();
    Link(U("홍길동"), "", {"010)1234-5678"});
    EXPECT_EQ(CallOwner("c-mobile"), "");
}

TEST_F(CallLinkTest, AFailingStatementReportsAndChangesNothing)
{
    // The update connection is gone, but not as a lost server: the failure is reported to
    // the caller, not swallowed as a connection loss.
    QSqlDatabase closed = updateDb;
    closed.close();
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext &, const QString &text) {
        if (type == QtWarningMsg)
            warnings << text;
    });
    EXPECT_EQ(LinkCallsOn(closed, "x", "y", "z", {"010)1234-5678"}), -1);
    qInstallMessageHandler(previous);
    ASSERT_EQ(warnings.size(), 1);
    EXPECT_TRUE(warnings[0].startsWith("Linking earlier calls to a contact failed: ")) << warnings[0].toStdString();
    EXPECT_EQ(CallOwner("c-mobile"), "");
    // A second link on the program's connection still works afterwards.
    EXPECT_EQ(LinkCallsOn(Dm->fdbAddr_update, "x", "y", "z", {"010)1234-5678"}), 1);
    EXPECT_EQ(CallOwner("c-mobile"), "x");
}

} // namespace
