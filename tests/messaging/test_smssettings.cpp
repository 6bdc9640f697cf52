// The messaging settings files: the saver's exact bytes, the loader's defaults, the
// multi-line keys, the last automatic result and the account section.
#include "messaging/Unsmssettings.h"

#include "core/settings/Uninifile.h"
#include "core/text/Uncodec.h"

#include "TestSupport.h"

#include <QFile>
#include <QFileInfo>

namespace {
// Decodes the literals explicitly as UTF-8, so the Korean texts do not depend on the locale.
QString U(const char *utf8)
{
    return QString::fromUtf8(utf8);
}

// The load and save functions take no path, so the folder object decides which files they see.
// GoogleTest builds a new fixture for each test, so none inherits another's files.
class SmsSettingsTest : public ::testing::Test
{
protected:
    TempProgramFolder folder;
    QString ini() const { return folder.File(QStringLiteral("system/smsclient.ini")); }
};

// Saves over a file that already holds server keys, compares every byte, then loads it into a
// fresh object to show that the loader understands what the saver wrote.
TEST_F(SmsSettingsTest, SaverWritesTheUserKeysByteExactAndLeavesTheServerKeys)
{
    // The comma is part of the first two key names. The saver must leave these lines as they are,
    // while the loader takes the host and port from them.
    const QByteArray server = "[SMS_INFO]\r\nsms_kestrelon_serverip,=db.example\r\nsms_kestrelon_dbport,=3307\r\n"
                              "sms_kestrelon_dbname=qdb\r\nsms_kestrelon_serverid=quser\r\nsms_kestrelon_serverpwd=qpw\r\n";
    folder.WriteFile(QStringLiteral("system/smsclient.ini"), server);
    SmsSettings s;
    // Loading first fills what the test does not set, which is why the expected file holds the
    // default titles 0 to 8 and ANY_PASSWORD=0.
    LoadSmsSettings(s);
    s.KESTRELON_ID = QStringLiteral("myid");
    // The quote and the backslash must reach the file and come back without any escaping.
    s.KESTRELON_PWD = QStringLiteral("pw'\\1");
    s.SMS_AGREE = 1;
    s.RTEL = {QStringLiteral("0212345678"), QStringLiteral("01099998888"), QString(), QString()};
    s.autosend_firstcall = 0;
    s.autosend_already_seek_days = U("전체");
    s.autosend_callback_tel = QStringLiteral("0212345678");
    // The members are flag, text, title and picture path. The empty line in the middle of the text
    // becomes an empty numbered key and must survive the round trip.
    s.autosend_callring = {1, U("안녕하세요\r\n\r\n감사합니다"), U("인사"), QString()};
    // This text ends in a line break, which adds no empty key of its own: a, b and the marker are
    // written.
    s.autosend_ringafter = {1, QStringLiteral("a\r\nb\r\n"), QString(), QStringLiteral("/x/map.jpg")};
    s.EXAMTITLE[9] = U("기타2");
    ASSERT_TRUE(SaveSmsSettings(s));

    // The old lines come first and the user keys follow in a fixed order with CRLF endings. Korean
    // values are CP949 bytes, so the same text saved as UTF-8 would fail.
    const QByteArray expected = server
        + "KESTRELON_ID=myid\r\nKESTRELON_PWD=pw'\\1\r\nSMS_AGREE=1\r\nANY_PASSWORD=0\r\n"
          "RTEL1=0212345678\r\nRTEL2=01099998888\r\nRTEL3=\r\nRTEL4=\r\n"
          "URL_MMS_WEBIMAGE=http://www.kestrelon.co.kr/bd_image\r\n"
        + ToCp949(U("EXAMTITLE0=사랑\r\nEXAMTITLE1=우정\r\nEXAMTITLE2=축하\r\nEXAMTITLE3=사과\r\nEXAMTITLE4=안부\r\n"
                    "EXAMTITLE5=감사\r\nEXAMTITLE6=기념\r\nEXAMTITLE7=유머\r\nEXAMTITLE8=종교\r\nEXAMTITLE9=기타2\r\n"))
        + ToCp949(U("[SMS_URLCALLBACK_INFO]\r\nautosend_firstcall=0\r\nautosend_already_seek_mode=1\r\n"
                    "autosend_already_seek_days=전체\r\nautosend_callback_tel=0212345678\r\n"
                    "autosend_callring=1\r\nautosend_callring_title=인사\r\nautosend_callring_img=\r\n"
                    "autosend_callring_0=안녕하세요\r\nautosend_callring_1=\r\nautosend_callring_2=감사합니다\r\n"
                    "autosend_callring_3=END_OF_ITEM\r\n"
                    "autosend_callafter=0\r\nautosend_callafter_title=\r\nautosend_callafter_img=\r\n"
                    "autosend_callafter_0=END_OF_ITEM\r\n"
                    "autosend_ringafter=1\r\nautosend_ringafter_title=\r\nautosend_ringafter_img=/x/map.jpg\r\n"
                    "autosend_ringafter_0=a\r\nautosend_ringafter_1=b\r\nautosend_ringafter_2=END_OF_ITEM\r\n"));
    const QByteArray actual = folder.ReadFile(QStringLiteral("system/smsclient.ini"));
    EXPECT_EQ(actual.toStdString(), expected.toStdString());
    // It holds passwords: the owner's alone.
    EXPECT_EQ(QFileInfo(ini()).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup
                                                | QFileDevice::WriteOther),
              QFileDevice::Permissions());

    // A separate object, so a value the loader failed to read cannot be hidden by what was set
    // above.
    SmsSettings back;
    LoadSmsSettings(back);
    EXPECT_EQ(back.host, QStringLiteral("db.example"));
    EXPECT_EQ(back.port, QStringLiteral("3307"));
    EXPECT_EQ(back.KESTRELON_PWD, QStringLiteral("pw'\\1"));
    EXPECT_EQ(back.autosend_callring.text, U("안녕하세요\r\n\r\n감사합니다"));
    // The final line break is not restored: a and b come back joined by one break, with none at
    // the end.
    EXPECT_EQ(back.autosend_ringafter.text, QStringLiteral("a\r\nb"));
    EXPECT_EQ(back.autosend_already_seek_days, U("전체"));
    EXPECT_EQ(back.EXAMTITLE[9], U("기타2"));
    EXPECT_EQ(back.SMS_AGREE, 1);
}

TEST_F(SmsSettingsTest, MissingFilesGiveTheDefaults)
{
    SmsSettings s;
    // Both members start with values other than their defaults, so the checks below prove that the
    // loader resets them and does not merely leave them alone.
    s.autosend_firstcall = 0;
    s.last_auto_result = -2;
    LoadSmsSettings(s);
    EXPECT_EQ(s.host, DefaultSmsServerHost());
    EXPECT_EQ(s.port, QStringLiteral("3306"));
    EXPECT_EQ(s.database, QStringLiteral("kestrelonsmsdb"));
    EXPECT_EQ(s.user, QStringLiteral("kestrelonsms"));
    EXPECT_EQ(s.password, QStringLiteral("[kolt!wen]"));
    EXPECT_EQ(s.ftp_port, 2002);
    EXPECT_EQ(s.ftp_user, QStringLiteral("DytTvpyofwysHl"));
    EXPECT_EQ(s.ftp_password, QStringLiteral("PenKorbEsa"));
    EXPECT_EQ(s.SMS_AGREE, 0);
    EXPECT_EQ(s.ANY_PASSWORD, QStringLiteral("0"));
    EXPECT_EQ(s.autosend_firstcall, 1);
    EXPECT_EQ(s.autosend_already_seek_mode, 1);
    EXPECT_EQ(s.autosend_already_seek_days, QStringLiteral("60"));
    // All three automatic messages must start switched off and empty, so nothing is set to go out
    // before the user has configured it.
    for (const SmsAutoMessage *m : {&s.autosend_callring, &s.autosend_callafter, &s.autosend_ringafter}) {
        EXPECT_EQ(m->flag, 0);
        EXPECT_TRUE(m->text.isEmpty());
    }
    EXPECT_EQ(s.EXAMTITLE[0], U("사랑"));
    EXPECT_EQ(s.EXAMTITLE[9], U("기타"));
    EXPECT_EQ(s.last_auto_result, 1); // no smspay.ini: no failure notice
    EXPECT_TRUE(s.last_auto_text.isEmpty());
}

TEST_F(SmsSettingsTest, KeysMatchWithoutCaseAndLongValuesAreCutOnACharacter)
{
    // Section and key names are written in the opposite case to the saver's, and two values are
    // longer than their limits.
    folder.WriteFile(QStringLiteral("system/smsclient.ini"),
                     ToCp949(U("[sms_info]\r\nkestrelon_id=") + QString(50, QLatin1Char('x')) + U("\r\nrtel1=")
                             + QString(30, QChar(0xAC00)) + U("\r\n[sms_urlcallback_info]\r\nAUTOSEND_CALLRING=1\r\n")));
    SmsSettings s;
    LoadSmsSettings(s);
    // Fifty characters are cut to 40 without an error.
    EXPECT_EQ(s.KESTRELON_ID, QString(40, QLatin1Char('x')));
    EXPECT_EQ(s.RTEL[0], QString(10, QChar(0xAC00))); // 20 of 21 bytes, never half a character
    EXPECT_EQ(s.autosend_callring.flag, 1);
}

// A text is stored as numbered keys closed by END_OF_ITEM, and each case checks both the keys and
// the text read back, since the two can differ.
TEST_F(SmsSettingsTest, MultiLineKeysRoundTrip)
{
    struct Case
    {
        const char *name;
        QString before; // stored first under the same key
        QString text;
        QStringList keys; // <key>_0, _1, ... as written
        QString readBack;
    };
    const QString end = QStringLiteral("END_OF_ITEM");
    // Two texts do not come back whole. A leading empty line is written but dropped on reading,
    // and a line equal to the marker ends the reading early: b is stored as k_2, yet only a
    // returns.
    const QList<Case> cases = {
        {"two lines ending in a break", {}, QStringLiteral("a\r\nb\r\n"), {"a", "b", end}, QStringLiteral("a\r\nb")},
        {"shorter over longer", QStringLiteral("1\r\n2\r\n3"), QStringLiteral("one\r\n"), {"one", end}, QStringLiteral("one")},
        {"empty over longer", QStringLiteral("1\r\n2"), QString(), {end}, QString()},
        {"leading empty line", {}, QStringLiteral("\r\nx"), {"", "x", end}, QStringLiteral("x")},
        {"a line that is the marker", {}, QStringLiteral("a\r\nEND_OF_ITEM\r\nb"), {"a", end, "b", end}, QStringLiteral("a")},
        {"korean", {}, U("가나\r\n다"), {U("가나"), U("다"), end}, U("가나\r\n다")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.File(QStringLiteral("system/lines.ini"));
        // Starts each case without a file, so keys left by a longer earlier case cannot satisfy
        // the checks.
        QFile::remove(path);
        TIniFile ini(path);
        // Stores a longer text first. Writing "one" over three lines puts the marker at k_1, and
        // reading must stop there, so nothing of the old text shows through.
        if (!c.before.isEmpty()) {
            ASSERT_TRUE(WriteIniLines(ini, QStringLiteral("S"), QStringLiteral("k"), c.before));
        }
        ASSERT_TRUE(WriteIniLines(ini, QStringLiteral("S"), QStringLiteral("k"), c.text));
        // The default "?" separates a missing key from one that is present but empty, as in the
        // leading empty line case.
        for (int i = 0; i < c.keys.size(); ++i)
            EXPECT_EQ(ini.ReadString(QStringLiteral("S"), QStringLiteral("k_%1").arg(i), QStringLiteral("?")), c.keys[i]) << i;
        // The old content must be replaced even when the stored text is empty, and the return
        // value is 1 in that case too.
        QString back = QStringLiteral("old");
        EXPECT_EQ(ReadIniLines(ini, QStringLiteral("S"), QStringLiteral("k"), back), 1);
        EXPECT_EQ(back, c.readBack);
    }
}

// The result lives in smspay.ini, apart from the settings, so saving settings from an object with
// an outdated result cannot overwrite the latest one.
TEST_F(SmsSettingsTest, LastAutomaticResultHasItsOwnFile)
{
    SmsSettings s;
    s.last_auto_result = -2;
    s.last_auto_text = U("서버 연결 실패");
    ASSERT_TRUE(SaveSmsAutoSendResult(s));
    EXPECT_EQ(folder.ReadFile(QStringLiteral("system/smspay.ini")),
              ToCp949(U("[SMS_INFO]\r\nautosend_last_result=-2\r\nautosend_last_result_doc=서버 연결 실패\r\n")));
    SmsSettings back;
    // The general loader reads this second file as well, so one call fills both the settings and
    // the last result.
    LoadSmsSettings(back);
    EXPECT_EQ(back.last_auto_result, -2);
    EXPECT_EQ(back.last_auto_text, U("서버 연결 실패"));
    // The settings saver never touches it.
    back.last_auto_result = 1;
    // The object now says 1 while the file says -2, and the reload below must still find -2.
    ASSERT_TRUE(SaveSmsSettings(back));
    SmsSettings again;
    LoadSmsAutoSendResult(again);
    EXPECT_EQ(again.last_auto_result, -2);
}

// Prices and maximums are read from separate keys into arrays in the order SMS, LMS, MMS.
TEST_F(SmsSettingsTest, AccountSectionIsRead)
{
    folder.WriteFile(QStringLiteral("system/smsclient.ini"),
                     "[MessagingAccount]\r\naccount_code=AC1\r\nsms_id=SID\r\nsw_key=KEY-9\r\nprice_sms=18.5\r\n"
                     "price_lms=45\r\nprice_mms=200\r\nmax_sms=1000\r\nmax_lms=300\r\nmax_mms=0\r\n");
    MessagingAccount a;
    LoadMessagingAccount(a);
    EXPECT_EQ(a.account_code, QStringLiteral("AC1"));
    EXPECT_EQ(a.sms_id, QStringLiteral("SID"));
    EXPECT_EQ(a.sw_key, QStringLiteral("KEY-9"));
    EXPECT_FLOAT_EQ(a.price[0], 18.5f);
    EXPECT_FLOAT_EQ(a.price[2], 200.f);
    EXPECT_EQ(a.monthly_max, (std::array<int, 3>{1000, 300, 0}));
    // Loads an empty file into the same object: the earlier values must be cleared, not kept. The
    // maximums become 0, and with those MonthlyQuotaAllows refuses any message.
    folder.WriteFile(QStringLiteral("system/smsclient.ini"), "");
    LoadMessagingAccount(a);
    EXPECT_TRUE(a.account_code.isEmpty());
    EXPECT_EQ(a.monthly_max, (std::array<int, 3>{0, 0, 0}));
}
} // namespace
