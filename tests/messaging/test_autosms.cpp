// Automatic messages around calls: every check, the recorded result, the three entry points
// under every combination of their on flags, against the real message server.
#include "SmsWindowFixture.h"

#include "messaging/Unsmsservice.h"

#include "core/text/Unsubfunction.h"

#include <QElapsedTimer>
#include <QImage>
#include <QTcpServer>

namespace {

class AutoSmsTest : public SmsWindowTest
{
public:
    // Needs the real server, since the tests read the queue rows a send leaves behind. The
    // sender's two hooks are replaced: failure codes are collected instead of shown, and an upload
    // returns a name chosen by the test without any transfer.
    void SetUp() override
    {
        SmsWindowTest::SetUp();
        if (HasFailure() || IsSkipped())
            return;
        if (!hasServer)
            GTEST_SKIP() << "no MariaDB server: TARNWICK_TEST_MYSQL_* not set (scripts/servers.sh start)";
        SetInfoValue("KESTRELON_ID", QStringLiteral("tester"));
        Reload();
        sender.failureNotice = [this](int result) { failures << result; };
        sender.upload = [this](const QString &path) {
            uploads << path;
            // An empty name stands for an upload the server refused.
            return uploadName.isEmpty() ? TextResult::Failure(QStringLiteral("refused")) : TextResult::Success(uploadName);
        };
    }
    // Puts settings, account and the recorded result back to a known state. The three message
    // groups are set in memory only; the 7 is saved, so that Recorded() still reads 7 when a send
    // stored nothing.
    void Reload()
    {
        LoadSmsSettings(dm->SmsSettings);
        LoadMessagingAccount(dm->MessagingAccount);
        SmsSettings &s = dm->SmsSettings;
        s.autosend_callback_tel = QStringLiteral("02-1234-5678");
        s.autosend_callring = {1, U("전화 주셔서 감사합니다"), U("인사"), QString()};
        s.autosend_callafter = {1, U("통화 감사합니다"), U("통화"), QString()};
        s.autosend_ringafter = {1, U("부재중이라 죄송합니다"), U("부재"), QString()};
        s.last_auto_result = 7;
        SaveSmsAutoSendResult(s);
    }
    // Reads into a fresh object, so the answer is what was stored and not what dm->SmsSettings
    // holds in memory.
    int Recorded()
    {
        SmsSettings s;
        LoadSmsAutoSendResult(s);
        return s.last_auto_result;
    }
    // The file is filler of an exact length, not a real JPEG: the cases using it depend on its
    // size alone.
    QString Picture(const char *name, qint64 size)
    {
        const QString path = folder->File(QLatin1String(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(size, 'j'));
        return path;
    }

    TSmsAutoSender sender;
    QList<int> failures;
    QStringList uploads;
    QString uploadName = QStringLiteral("tester_260101_000000_001.jpg");
};

// Runs one send per case and compares three traces of it: the stored result code, the failure
// notices and the queue rows. A case without msgType expects an empty queue.
TEST_F(AutoSmsTest, EveryCheckAndItsRecordedResult)
{
    struct Case
    {
        const char *name;
        QString number;
        std::function<void(AutoSmsTest &)> prepare;
        int recorded;     // 7: nothing recorded
        QString msgType;  // empty: no row
        QString smsType;
    };
    // The two sizes sit on either side of the limit: 308,223 bytes still goes out as a picture
    // message, one byte more is refused without a recorded result.
    const QString big = Picture("big.jpg", 308224);
    const QString fits = Picture("fits.jpg", 308223);
    // Results are 1 for a queued message, -1 for a failed upload or a used-up quota, -2 for a
    // connection that failed, and 7 where a check stopped the send silently. The 91-byte case is
    // 45 Hangul characters of two bytes plus one '!', which moves the message from type 1/1 to
    // 3/2; a picture gives 3/3. A picture file that is gone does not stop the message, it goes out
    // as plain text.
    const QList<Case> cases = {
        {"11-digit mobile", QStringLiteral("010-1234-5678"), {}, 1, "1", "1"},
        {"10-digit mobile", QStringLiteral("011-123-4567"), {}, 1, "1", "1"},
        {"Seoul landline", QStringLiteral("02-1234-5678"), {}, 7, {}, {}},
        {"070 number", QStringLiteral("070-1234-5678"), {}, 7, {}, {}},
        {"callback of 6 characters", QStringLiteral("01012345678"),
         [](AutoSmsTest &t) { t.dm->SmsSettings.autosend_callback_tel = QStringLiteral("123456"); }, 7, {}, {}},
        {"callback of 7 digits", QStringLiteral("01012345678"),
         [](AutoSmsTest &t) { t.dm->SmsSettings.autosend_callback_tel = QStringLiteral("123-4567"); }, 7, {}, {}},
        {"terms not agreed", QStringLiteral("01012345678"), [](AutoSmsTest &t) { t.dm->SmsSettings.SMS_AGREE = 0; }, 7, {}, {}},
        {"no account code", QStringLiteral("01012345678"), [](AutoSmsTest &t) { t.dm->MessagingAccount.account_code.clear(); }, 7, {}, {}},
        {"91 bytes", QStringLiteral("01012345678"),
         [](AutoSmsTest &t) { t.dm->SmsSettings.autosend_callring.text = QString(45, QChar(0xAC00)) + QLatin1Char('!'); }, 1, "3", "2"},
        {"picture that is gone", QStringLiteral("01012345678"),
         [](AutoSmsTest &t) { t.dm->SmsSettings.autosend_callring.img = t.folder->File(QStringLiteral("gone.jpg")); }, 1, "1", "1"},
        {"picture of 308,224 bytes", QStringLiteral("01012345678"),
         [big](AutoSmsTest &t) { t.dm->SmsSettings.autosend_callring.img = big; }, 7, {}, {}},
        {"picture that fits", QStringLiteral("01012345678"),
         [fits](AutoSmsTest &t) { t.dm->SmsSettings.autosend_callring.img = fits; }, 1, "3", "3"},
        {"upload fails", QStringLiteral("01012345678"),
         [fits](AutoSmsTest &t) {
             // The picture has to pass the size check, or the send would end before the upload
             // that this case makes fail.
             t.dm->SmsSettings.autosend_callring.img = fits;
             t.uploadName.clear();
         },
         -1, {}, {}},
        {"quota used up", QStringLiteral("01012345678"), [](AutoSmsTest &t) { t.dm->MessagingAccount.monthly_max[0] = 0; }, -1, {}, {}},
        {"server unreachable", QStringLiteral("01012345678"), [](AutoSmsTest &t) { t.dm->SmsSettings.port = QStringLiteral("1"); }, -2, {}, {}},
        {"server refuses the login", QStringLiteral("01012345678"),
         [](AutoSmsTest &t) { t.dm->SmsSettings.password = QStringLiteral("wrong"); }, -2, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before prepare, because it overwrites the settings and the account that a
        // case changes.
        Reload();
        // Reload() does not touch this name, and the failed-upload case empties it for whatever
        // follows.
        uploadName = QStringLiteral("tester_260101_000000_001.jpg");
        failures.clear();
        server->Run(QStringLiteral("DELETE FROM msg_queue"));
        if (c.prepare)
            c.prepare(*this);
        // Send accepts the work even when a later check refuses it, so the outcome is read from
        // the stored result after WaitIdle.
        ASSERT_TRUE(sender.Send(c.number, &SmsSettings::autosend_callring));
        ASSERT_TRUE(sender.WaitIdle(20000));
        EXPECT_EQ(Recorded(), c.recorded);
        // Only negative results raise a notice, exactly one each; a silent refusal leaves the list
        // empty.
        EXPECT_EQ(failures, c.recorded < 0 ? QList<int>{c.recorded} : QList<int>{});
        const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
        if (c.msgType.isEmpty()) {
            EXPECT_TRUE(rows.isEmpty());
            continue;
        }
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows[0]["msg_type"].toString(), c.msgType);
        EXPECT_EQ(rows[0]["ext_smstype"].toString(), c.smsType);
        EXPECT_EQ(rows[0]["dstaddr"].toString(), GetDigits(c.number));
        EXPECT_EQ(rows[0]["callback"].toString(), QStringLiteral("0212345678"));
        EXPECT_EQ(rows[0]["ext_smsname"].toString(), QString());
        EXPECT_EQ(rows[0]["text"].toString(), dm->SmsSettings.autosend_callring.text); // "{받는분}" stays
        if (c.smsType == QLatin1String("3")) {
            EXPECT_EQ(rows[0]["fileloc1"].toString(), QStringLiteral("C:\\KestrelonMessage\\_image_\\") + uploadName);
        }
    }
}

// Goes through 8 flag sets times 3 entry points, 24 sends in all. Bit 0 is the ring, bit 1 the
// answered call, bit 2 the missed call: with flags = 5 (binary 101) the ring and missed-call
// entries must send and the after-call entry must not.
TEST_F(AutoSmsTest, EntryPointsFollowTheirFlags)
{
    TSmsService service;
    // The service's sender is used through the entry points; its notices and uploads are the test's.
    service.AutoSender()->failureNotice = [this](int r) { failures << r; };
    struct Entry
    {
        const char *name;
        bool (TSmsService::*send)(const QString &);
        int group;
    };
    const Entry entries[3] = {{"ring", &TSmsService::SendAutoSmsOnRing, 0},
                              {"after call", &TSmsService::SendAutoSmsAfterCall, 1},
                              {"after missed call", &TSmsService::SendAutoSmsAfterMissedCall, 2}};
    const QString texts[3] = {U("전화 주셔서 감사합니다"), U("통화 감사합니다"), U("부재중이라 죄송합니다")};
    for (int flags = 0; flags < 8; ++flags) {
        for (const Entry &e : entries) {
            SCOPED_TRACE(QStringLiteral("flags %1, %2").arg(flags).arg(QLatin1String(e.name)).toStdString());
            Reload();
            // Same order as the group numbers in entries and texts; the three arrays have to be
            // kept in step.
            SmsAutoMessage *groups[3] = {&dm->SmsSettings.autosend_callring, &dm->SmsSettings.autosend_callafter,
                                         &dm->SmsSettings.autosend_ringafter};
            // Reload() has just switched all three groups on, so both the set and the cleared bits
            // are written here.
            for (int g = 0; g < 3; ++g)
                groups[g]->flag = (flags >> g) & 1;
            server->Run(QStringLiteral("DELETE FROM msg_queue"));
            const bool on = (flags >> e.group) & 1;
            // The entry point itself reports whether its flag let the message through. Comparing
            // the text below also shows that it used its own group and not a neighbour's.
            EXPECT_EQ((service.*e.send)(QStringLiteral("010-9876-5432")), on);
            ASSERT_TRUE(service.AutoSender()->WaitIdle(20000));
            const QList<QVariantMap> rows = server->Rows(QStringLiteral("msg_queue"));
            EXPECT_EQ(rows.size(), on ? 1 : 0);
            if (on && !rows.isEmpty()) {
                EXPECT_EQ(rows[0]["text"].toString(), texts[e.group]);
                EXPECT_EQ(rows[0]["dstaddr"].toString(), QStringLiteral("01098765432"));
            }
            // A group that is switched off must leave the stored 7 alone, not write a result of
            // its own.
            EXPECT_EQ(Recorded(), on ? 1 : 7);
        }
    }
    EXPECT_TRUE(failures.isEmpty());
}

TEST_F(AutoSmsTest, SendReturnsBeforeTheServerAnswers)
{
    // A server that accepts the connection and never answers: the send is queued at once
    // and ends on its own timeout, recorded as a failed connection.
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress::LocalHost));
    // Changes the settings in memory only; the send takes its port from there, not from the ini
    // file.
    dm->SmsSettings.port = QString::number(silent.serverPort());
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(sender.Send(QStringLiteral("01012345678"), &SmsSettings::autosend_callring));
    // The bound is far below the connection's own timeout, so a Send that waited for the server
    // would exceed it.
    EXPECT_LT(timer.elapsed(), 2000);
    // The silent server still holds the job at this point, which shows that it was queued and not
    // dropped.
    EXPECT_EQ(sender.Pending(), 1);
    ASSERT_TRUE(sender.WaitIdle(45000));
    EXPECT_EQ(Recorded(), -2);
    EXPECT_EQ(failures, QList<int>{-2});
}

} // namespace
