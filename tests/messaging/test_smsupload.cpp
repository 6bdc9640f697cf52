// The picture upload against a real FTP server on loopback.
#include "messaging/Unsmsserver.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>

namespace {

// Uploads through FTP but checks the outcome directly on disk, so the server's login folder must
// be reachable as a local path.
class PictureUploadTest : public ::testing::Test
{
protected:
    // Without a configured server the tests are skipped, not failed. GoogleTest leaves out the
    // test body after a skip but still runs TearDown, which then finds no names to remove.
    void SetUp() override
    {
        if (EnvOrEmpty("TARNWICK_TEST_FTP_PORT").isEmpty())
            GTEST_SKIP() << "no FTP server: TARNWICK_TEST_FTP_* not set (scripts/servers.sh start)";
        target.host = EnvOrEmpty("TARNWICK_TEST_FTP_HOST");
        target.port = EnvOrEmpty("TARNWICK_TEST_FTP_PORT").toInt();
        target.user = EnvOrEmpty("TARNWICK_TEST_FTP_USER");
        target.password = EnvOrEmpty("TARNWICK_TEST_FTP_PASSWORD");
        target.connectTimeoutSec = 5;
        // The login folder as the local file system sees it; the stored files are read and deleted
        // here without FTP.
        root = EnvOrEmpty("TARNWICK_TEST_FTP_ROOT");
        QImage image(64, 48, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        // The spaces and the upper-case extension are deliberate: the stored name is built from
        // the id and the time and keeps only the extension, in its own case.
        picture = folder.File(QStringLiteral("MmsSample/Photo Of Me.JPG"));
        QDir().mkpath(folder.File(QStringLiteral("MmsSample")));
        ASSERT_TRUE(image.save(picture, "JPEG"));
        bytes = folder.ReadFile(QStringLiteral("MmsSample/Photo Of Me.JPG"));
    }
    void TearDown() override
    {
        // Removes just the files these tests stored, so other content of the server folder stays.
        for (const QString &name : std::as_const(stored))
            QFile::remove(root + QLatin1Char('/') + name);
    }
    // The stored name, or the empty text when the upload failed; lastError says why.
    QString Upload(const FtpTarget &t, const QString &id, QStringList *log = nullptr)
    {
        // The time is fixed, so the date part of the name is known and two uploads always fall in
        // the same second. Log lines are dropped when the caller passes no list.
        const TextResult result = UploadMmsPicture(t, id, picture, [log](const QString &line) {
            if (log)
                *log << line;
        }, QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)));
        lastError = result.error;
        // Recorded at once, so the file is removed even if a later check ends the test.
        if (result.ok)
            stored << result.value;
        return result.ok ? result.value : QString();
    }

    TempProgramFolder folder;
    FtpTarget target;
    QString root, picture;
    QByteArray bytes;
    QStringList stored;
    QString lastError;
};

TEST_F(PictureUploadTest, StoresThePictureByteForByteUnderAFreshName)
{
    QStringList log;
    const QString first = Upload(target, QStringLiteral("tester"), &log);
    ASSERT_FALSE(first.isEmpty());
    // The name is the id, the date as yyMMdd, the time as HHmmss, three digits and the original
    // extension: tester_260102_030405_ followed by, for example, 001.JPG.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^tester_260102_030405_\\d{3}\\.JPG$")).match(first).hasMatch()) << first.toStdString();
    QFile remote(root + QLatin1Char('/') + first);
    ASSERT_TRUE(remote.open(QIODevice::ReadOnly));
    // Catches a transfer in text mode, which could alter line-ending bytes inside the JPEG.
    EXPECT_EQ(remote.readAll(), bytes);
    EXPECT_EQ(log, (QStringList{QString::fromUtf8("< Image 업로드 서버에 (FTP) 연결중 ... >"), QStringLiteral("Uploading start"),
                                QString::fromUtf8("< Imsge 업로드 서버에 연결됨 >"), QStringLiteral("Upload ok"),
                                QString::fromUtf8("< Image 업로드 작업 완료 >")}));

    // A second upload in the same second never overwrites the first.
    const QString second = Upload(target, QStringLiteral("tester"));
    ASSERT_FALSE(second.isEmpty());
    // Id and time are the same for both uploads, so only the three digits can keep the names
    // apart.
    EXPECT_NE(first, second);
    EXPECT_TRUE(QFile::exists(root + QLatin1Char('/') + first));
    EXPECT_TRUE(QFile::exists(root + QLatin1Char('/') + second));
}

// The id becomes part of the remote file name, so its slashes and dots must not lead to another
// folder. The file has to lie directly in the login folder.
TEST_F(PictureUploadTest, AnIdWithPathCharactersStaysInTheLoginFolder)
{
    const QString name = Upload(target, QStringLiteral("../../evil/x"));
    ASSERT_FALSE(name.isEmpty());
    EXPECT_FALSE(name.contains(QLatin1Char('/')));
    EXPECT_TRUE(QFile::exists(root + QLatin1Char('/') + name));
}

TEST_F(PictureUploadTest, EveryFailureGivesTheEmptyName)
{
    // If a name or state were kept from this upload, the failures below could return it instead of
    // the empty text.
    ASSERT_FALSE(Upload(target, QStringLiteral("tester")).isEmpty()); // an earlier success
    struct Case
    {
        const char *name;
        FtpTarget target;
    };
    // Each copy differs from the working target in one setting, so each case fails for its own
    // reason. The read-only login keeps the normal password and gets as far as the store command.
    FtpTarget down = target, refused = target, readOnly = target, noHost = target;
    down.port = 1;
    refused.password = QStringLiteral("wrong");
    readOnly.user = QStringLiteral("readonly");
    // The .invalid ending is reserved and does not resolve, so this case fails at the name lookup.
    noHost.host = QStringLiteral("no-such-host.invalid");
    for (const Case &c : {Case{"server down", down}, Case{"login refused", refused}, Case{"store refused", readOnly},
                          Case{"unknown host", noHost}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Upload(c.target, QStringLiteral("tester")), QString());
        EXPECT_FALSE(lastError.isEmpty());
    }
    // Upload reads this member, so the working target now gets a file that does not exist; the
    // failure is local and still has to set an error text.
    picture = folder.File(QStringLiteral("MmsSample/missing.jpg"));
    EXPECT_EQ(Upload(target, QStringLiteral("tester")), QString());
    EXPECT_FALSE(lastError.isEmpty());
}

} // namespace
