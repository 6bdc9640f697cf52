/*
 * Looks for news on the update server and decides when to remind the user of a backup.
 * CheckUpdateServerAsync lists the server's file names on a worker thread, has JudgeUpdateListing
 * weigh them and delivers the answer on the calling thread. The reminder half runs without a
 * thread: FindLastBackupDate scans a folder, IsBackupReminderDue weighs the age of the newest
 * copy, and AskBackup asks and stores the day, which silences the reminder until the next one.
 * Fetcher and BackupAnswerer replace the network and the dialog while they are set.
 */
#include "core/shell/Unupdatecheck.h"

#include "core/date/Undate.h"
#include "core/platform/LibCurl.h"
#include "core/settings/Unsettings.h"
#include "core/text/Uncodec.h"
#include "core/text/Unnetworktext.h"
#include "core/text/Unsubfunction.h"
#include "core/users/Unrights.h"
#include "core/platform/WorkerThreads.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QThread>
#include <QTimeZone>
#include <QVBoxLayout>


#include <cstring>
#include <memory>

namespace {

// Byte-wise comparison of the first n bytes, a shorter text ending in a NUL as in C.
int CompareBytes(const QByteArray &a, const QByteArray &b, int n)
{
    return std::strncmp(a.constData(), b.constData(), size_t(n));
}

QByteArray DigitsOf(const QString &text)
{
    return GetDigits(text).left(24).toLatin1();
}

std::function<bool(const FtpAccount &, QStringList &)> &Fetcher()
{
    static std::function<bool(const FtpAccount &, QStringList &)> fetcher;
    return fetcher;
}

std::function<bool(const QString &)> &BackupAnswerer()
{
    static std::function<bool(const QString &)> answerer;
    return answerer;
}

size_t AppendBounded(char *data, size_t size, size_t count, void *target)
{
    // libcurl calls this for each chunk it receives. Returning fewer bytes than offered makes the
    // transfer fail, so an oversized listing is rejected as a whole and not cut short.
    auto *buffer = static_cast<QByteArray *>(target);
    const size_t n = size * count;
    // A listing is a few names; anything much larger is not an update server.
    if (buffer->size() + qsizetype(n) > 1024 * 1024)
        return 0;
    buffer->append(data, qsizetype(n));
    return n;
}

} // namespace

UpdateServerAnswer JudgeUpdateListing(const QStringList &names, const QString &installedVersion,
                                      const QString &lastNoticeStamp, const QString &now)
{
    UpdateServerAnswer answer;
    const QByteArray installed = DigitsOf(installedVersion);
    const QByteArray lastNotice = DigitsOf(lastNoticeStamp);
    const QByteArray nowBytes = now.toLatin1();
    bool newVersion = false;
    bool newNotice = false;
    for (const QString &name : names) {
        const int last = name.indexOf(QLatin1String("last_"));
        if (last >= 0) {
            answer.versionSuffix = name.mid(last + 5);
            // The comparison covers as many characters as the installed version has digits.
            // Installed "1.2.3" gives "123": "last_124.zip" is newer, "last_1234.zip" counts as
            // equal. Without an installed version the length is 0 and nothing is newer.
            if (CompareBytes(ToCp949(answer.versionSuffix), installed, int(installed.size())) > 0)
                newVersion = true;
            continue;
        }
        const int notice = name.indexOf(QLatin1String("notice_"));
        if (notice >= 0) {
            // Cut to the length of now, which drops a file extension: with twelve digits,
            // "notice_202601051200.txt" gives "202601051200".
            answer.noticeStamp = name.mid(notice + 7).left(int(nowBytes.size()));
            const QByteArray stamp = ToCp949(answer.noticeStamp);
            const int n = int(stamp.size());
            // Stamps of equal length sort as text in time order. With a last notice of
            // 202601010000 and now 202601100900, the stamp 202601051200 is new, while 202601101000
            // still lies ahead and does not count.
            if (CompareBytes(stamp, lastNotice, n) > 0 && CompareBytes(stamp, nowBytes, n) < 0)
                newNotice = true;
        }
    }
    // 1 is a new version, 2 a new notice, 3 both and -1 neither.
    answer.result = newVersion && newNotice ? 3 : newVersion ? 1 : newNotice ? 2 : -1;
    return answer;
}

bool FetchFtpNameList(const FtpAccount &account, QStringList &names, QString *errorText)
{
    // Names are added only after a complete transfer, so the list is empty whenever false is
    // returned.
    names.clear();
    const platform::CurlApi *lib = platform::Curl(errorText);
    if (!lib)
        return false;
    CURL *curl = lib->easy_init();
    if (!curl)
        return false;
    // An IPv6 address needs brackets, or its colons would run into the port: "::1" on port 21
    // becomes "[::1]:21".
    const QString host = account.host.contains(u':') ? u'[' + account.host + u']' : account.host;
    const QByteArray url = QStringLiteral("ftp://%1:%2/").arg(host).arg(account.port).toUtf8();
    const QByteArray user = account.user.toUtf8();
    const QByteArray password = account.password.toUtf8();
    QByteArray listing;
    lib->easy_setopt(curl, CURLOPT_URL, url.constData());
    lib->easy_setopt(curl, CURLOPT_DIRLISTONLY, 1L);
    lib->easy_setopt(curl, CURLOPT_USERNAME, user.constData());
    lib->easy_setopt(curl, CURLOPT_PASSWORD, password.constData());
    lib->easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, long(account.timeoutSeconds));
    lib->easy_setopt(curl, CURLOPT_TIMEOUT, long(account.timeoutSeconds));
    // Keeps libcurl from using signals for its timeouts, which do not go together with a worker
    // thread.
    lib->easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    lib->easy_setopt(curl, CURLOPT_WRITEFUNCTION, &AppendBounded);
    lib->easy_setopt(curl, CURLOPT_WRITEDATA, &listing);
    const CURLcode code = lib->easy_perform(curl);
    lib->easy_cleanup(curl);
    if (code != CURLE_OK) {
        if (errorText)
            *errorText = QString::fromUtf8(lib->easy_strerror(code));
        return false;
    }
    for (QByteArray line : listing.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            names << FromCp949(line);
    }
    return true;
}

FtpAccount UpdateServerAccount(const UserSettings &settings)
{
    FtpAccount account;
    account.host = ResolveHostAddress(settings.upgrade_host);
    bool ok = false;
    const int port = GetDigits(settings.port).toInt(&ok);
    // Empty, zero and out-of-range ports, such as 70000, fall back to 21, the standard FTP port.
    account.port = ok && port > 0 && port < 65536 ? port : 21;
    account.user = settings.userid;
    account.password = settings.userpwd;
    return account;
}

QString DefaultNoticeStamp(const QDateTime &now)
{
    // With no earlier check on record, notices of the last ten days can count as new: at 09:30 on
    // 2026-01-15 this gives "202601050930".
    return now.addDays(-10).toString(QStringLiteral("yyyyMMddHHmm"));
}

void SetFtpNameListFetcher(std::function<bool(const FtpAccount &, QStringList &)> fetcher)
{
    Fetcher() = std::move(fetcher);
}

// Returns without waiting; done runs later on the calling thread, which needs an event loop for
// it. A failed look-up still calls done, with the default answer. What the thread needs, the
// fetcher included, is copied first, since the caller's settings may change or go before it ends.
void CheckUpdateServerAsync(QObject *context, const UserSettings &settings, const QDateTime &now,
                            std::function<void(const UpdateServerAnswer &)> done)
{
    const UserSettings copy = settings;
    const QString installed = settings.version;
    const QString lastNotice =
        settings.notice_lastcheckdate.isEmpty() ? DefaultNoticeStamp(now) : settings.notice_lastcheckdate;
    const QString nowStamp = now.toString(QStringLiteral("yyyyMMddHHmm"));
    auto fetcher = Fetcher();
    auto result = std::make_shared<UpdateServerAnswer>();
    QThread *thread = QThread::create([=] {
        // The host name is resolved here too: a dead name server must not hold the window.
        const FtpAccount account = UpdateServerAccount(copy);
        QStringList names;
        const bool reached = fetcher ? fetcher(account, names) : FetchFtpNameList(account, names);
        // No server, no network, a refused login: nothing new.
        if (reached)
            *result = JudgeUpdateListing(names, installed, lastNotice, nowStamp);
    });
    QPointer<QObject> guard(context);
    // The thread object lives on the calling thread, so this runs there once the look-up ends.
    QObject::connect(thread, &QThread::finished, thread, [thread, guard, result, done] {
        // A context destroyed in the meantime gets no answer, but the thread object is released in
        // both cases.
        if (guard)
            done(*result);
        thread->deleteLater();
    });
    platform::TrackWorker(thread);
    thread->start();
}

// ---------------------------------------------------------------------------------------

QString FindLastBackupDate(const QString &folder)
{
    // Every copy in the folder counts, however it was made: the backup program's
    // "B20261215.ZIP", a gbak file "tarnwick-2026-12-15.fbk", a database file copied by hand.
    // A date in the name is the day of the copy (a copy moved in later keeps it); without
    // one, the day it was written.
    static const QRegularExpression kStamp(QStringLiteral("(?<!\\d)((?:19|20)\\d\\d)-?(\\d\\d)-?(\\d\\d)(?!\\d)"));
    QDate best;
    const QFileInfoList files = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QFileInfo &file : files) {
        QDate day;
        // Matches are tried until one is a real date: in "19991399-2026-12-15" the first has month
        // 13 and is passed over. A date inside a longer run of digits, as in 202612150830, does
        // not match, and the file's modification date is used.
        for (auto it = kStamp.globalMatch(file.completeBaseName()); it.hasNext() && !day.isValid();) {
            const QRegularExpressionMatch m = it.next();
            day = QDate(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
        }
        if (!day.isValid())
            day = file.lastModified().date();
        // A null best is earlier than a valid date, so the first dated file is taken.
        if (day.isValid() && day > best)
            best = day;
    }
    return best.isValid() ? best.toString(QStringLiteral("yyyy-MM-dd")) : QString();
}

int WholeDaysSince(const QString &day, const QDateTime &now)
{
    const QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        return -1;
    // Counted from midnight in the time zone of now, dropping part days: from 2026-01-10 to 18:00
    // on 2026-01-12 is 64 hours, so 2. The absolute value keeps -1 free for an unreadable day.
    const qint64 seconds = QDateTime(date, QTime(0, 0), now.timeZone()).secsTo(now);
    return int(qAbs(seconds / 86400));
}

bool IsBackupReminderDue(const UserSettings &settings, int clientserverMode, const QString &lastBackup,
                         const QDateTime &now)
{
    if (clientserverMode == 2 || !Rights::Of(settings).Administrator() || settings.backup_days <= 0)
        return false;
    // An empty or unreadable date gives -1 here, not 0, so a first reminder is not held back.
    if (WholeDaysSince(settings.backup_lastdate, now) == 0)
        return false; // reminded today already
    // Ten characters is the length of yyyy-MM-dd. An unknown backup counts as 365 days old. With
    // backup_days 7, a copy 6 days old is not yet due and one of 7 days is.
    int age = lastBackup.size() == 10 ? WholeDaysSince(lastBackup, now) : 365;
    if (age < 0)
        age = 365;
    return age >= settings.backup_days;
}

TfrmSelectBackup::TfrmSelectBackup(QWidget *owner) : QDialog(owner, Qt::Dialog | Qt::FramelessWindowHint)
{
    setWindowTitle(QString::fromUtf8("자료 백업"));
    setStyleSheet(QStringLiteral("TfrmSelectBackup { background: white; }"));
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::white);
    setPalette(p);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    row->addWidget(new QLabel(QString::fromUtf8("최근 백업한 날짜 :"), this));
    labBackupdate = new QLabel(this);
    row->addWidget(labBackupdate, 1);
    layout->addLayout(row);
    layout->addWidget(new QLabel(QString::fromUtf8("* 백업 환경 : [환경]-[사용자기초환경]-[백업]에서 하세요 !"), this));
    auto *buttons = new QHBoxLayout;
    sbBackup = new QPushButton(QString::fromUtf8("백업시작"), this);
    sbClose = new QPushButton(QString::fromUtf8("백업취소"), this);
    buttons->addStretch(1);
    buttons->addWidget(sbBackup);
    buttons->addWidget(sbClose);
    layout->addLayout(buttons);
    connect(sbBackup, &QPushButton::clicked, this, [this] {
        // AskBackup reads this flag, so leaving the dialog in another way counts as a refusal.
        BackupChosen = 1;
        accept();
    });
    connect(sbClose, &QPushButton::clicked, this, &QDialog::reject);
}

void SetBackupAnswerer(std::function<bool(const QString &)> answerer)
{
    BackupAnswerer() = std::move(answerer);
}

bool AskBackup(QWidget *owner, UserSettings &settings, const QString &last, const QDate &today)
{
    const QString shown = last.size() == 10 ? last : QString::fromUtf8("최근 백업한 자료가 없습니다.");
    bool chosen = false;
    if (BackupAnswerer()) {
        chosen = BackupAnswerer()(shown);
    } else {
        TfrmSelectBackup dialog(owner);
        dialog.labBackupdate->setText(shown);
        dialog.exec();
        chosen = dialog.BackupChosen == 1;
    }
    // Stored whatever the answer, so a refusal also uses up today's reminder. This changes the
    // caller's settings object too; starting the backup is left to the caller.
    settings.backup_lastdate = today.toString(QStringLiteral("yyyy-MM-dd"));
    SaveUserSettings(settings);
    return chosen;
}
