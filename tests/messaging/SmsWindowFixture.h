/*
 * Puts a message window on a prepared program folder and takes over the result dialog that would
 * block a test. SetUp writes the ini file with connection, account and sender number, then creates
 * the server tables if the environment names a server; otherwise the ini points at port 1 of the
 * loopback address. A test may change the ini through SetAccountValue or SetInfoValue and then
 * calls Open(), whose window reports its batch totals into summary. TearDown frees the window
 * before the tables and the data module.
 */
#pragma once
// The message window's fixture: the data module on a fresh database, a program folder whose
// smsclient.ini points at the test message server (when there is one) with an account, and
// the boxes and questions answered by the test.
#include "MessageServerFixture.h"

#include "messaging/Unsmsmain.h"
#include "messaging/Unsmssettings.h"

#include "core/data/Undm.h"
#include "core/settings/Uninifile.h"

#include <QFile>

class SmsWindowTest : public DataModuleTest
{
public:
    using DataModuleTest::dm;
    using DatabaseTest::folder;

    void SetUp() override
    {
        DataModuleTest::SetUp();
        // A skip or a fatal failure in the base returns from the base's SetUp alone, so it has to
        // be asked for here.
        if (HasFailure() || IsSkipped())
            return;
        hasServer = !EnvOrEmpty("TARNWICK_TEST_MYSQL_PORT").isEmpty();
        const SmsSettings env = ServerSettingsFromEnv();
        QByteArray ini = "[SMS_INFO]\r\n";
        // The comma at the end of the serverip and dbport keys is part of the key name; a test
        // that overrides them must write it too.
        if (hasServer)
            ini += "sms_kestrelon_serverip,=" + env.host.toUtf8() + "\r\nsms_kestrelon_dbport,=" + env.port.toUtf8()
                   + "\r\nsms_kestrelon_dbname=" + env.database.toUtf8() + "\r\nsms_kestrelon_serverid=" + env.user.toUtf8()
                   + "\r\nsms_kestrelon_serverpwd=" + env.password.toUtf8() + "\r\n";
        else
            ini += "sms_kestrelon_serverip,=127.0.0.1\r\nsms_kestrelon_dbport,=1\r\n";
        if (!EnvOrEmpty("TARNWICK_TEST_FTP_PORT").isEmpty())
            ini += "sms_kestrelon_ftpport=" + EnvOrEmpty("TARNWICK_TEST_FTP_PORT").toUtf8() + "\r\nsms_kestrelon_ftpid="
                   + EnvOrEmpty("TARNWICK_TEST_FTP_USER").toUtf8() + "\r\nsms_kestrelon_ftppwd="
                   + EnvOrEmpty("TARNWICK_TEST_FTP_PASSWORD").toUtf8() + "\r\n";
        ini += "KESTRELON_ID=tester\r\nSMS_AGREE=1\r\nRTEL1=02-1234-5678\r\n"
               "[MessagingAccount]\r\naccount_code=ACC-1\r\nsms_id=sid1\r\nsw_key=SWKEY\r\nprice_sms=20\r\nprice_lms=50\r\n"
               "price_mms=200\r\nmax_sms=100\r\nmax_lms=100\r\nmax_mms=100\r\n";
        folder->WriteFile(QStringLiteral("system/smsclient.ini"), ini);
        if (hasServer) {
            server = std::make_unique<ServerTables>();
            server->SetUp();
        }
    }
    void TearDown() override
    {
        window.reset();
        if (server) {
            server->TearDown();
            server.reset();
        }
        DataModuleTest::TearDown();
    }
    void SetAccountValue(const char *key, const QString &value)
    {
        TIniFile(folder->File(QStringLiteral("system/smsclient.ini"))).WriteString(QStringLiteral("MessagingAccount"), QLatin1String(key), value);
    }
    void SetInfoValue(const char *key, const QString &value)
    {
        TIniFile(folder->File(QStringLiteral("system/smsclient.ini"))).WriteString(QStringLiteral("SMS_INFO"), QLatin1String(key), value);
    }
    TfrmSmsMain *Open()
    {
        // The new window is built before the old one is released, so for a moment two exist; a
        // test that needs the first one gone resets the pointer itself. The unique_ptr owns the
        // window, hence no deletion on close.
        window = std::make_unique<TfrmSmsMain>();
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->showSendResult = [this](int total, int sent, int failed) { summary = {total, sent, failed}; };
        window->resize(980, 650);
        window->show();
        return window.get();
    }
    // The message-server tables of the fixture, reached through its own connection.
    struct ServerTables : MessageServerTest
    {
        // ::testing::Test is abstract through TestBody; the empty body lets the fixture create
        // this object by hand and drive its SetUp and TearDown.
        void TestBody() override {}
        using MessageServerTest::CreateResultTable;
        using MessageServerTest::month;
        using MessageServerTest::Rows;
        using MessageServerTest::Run;
        using MessageServerTest::db;
        using MessageServerTest::SetUp;
        using MessageServerTest::TearDown;
    };

    bool hasServer = false;
    std::unique_ptr<ServerTables> server;
    std::unique_ptr<TfrmSmsMain> window;
    // Total, sent and failed of the last batch; -1 means that no result was reported.
    std::array<int, 3> summary{-1, -1, -1};
};
